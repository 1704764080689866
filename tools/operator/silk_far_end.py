#!/usr/bin/env python3
"""A far end that speaks only SILK: answers every call with SILK/8000 as
payload type 106 and nothing else, sends a SILK-coded tone to the caller's
RTP address all through the call, and keeps the SILK payloads it gets. When
the call ends (BYE) it decodes them with tools/silk's silk_packets, which
codes straight over the SILK SDK, and leaves for each call N in its folder:

  silk-call-N.raw   what it heard, 8 kHz s16le (lost packets concealed)
  silk-call-N.json  the offer's payload types, the packets received by
                    payload type, and the packets sent

The double starts it in place of sipp (double.py --silk-far-end TOOL)."""

import argparse
import json
import math
import os
import random
import socket
import struct
import subprocess
import sys
import threading
import time

COMPACT = {"v": "via", "f": "from", "t": "to", "i": "call-id", "m": "contact", "l": "content-length",
           "c": "content-type"}


def parse(data):
    """(first line, [(lower name, raw line)], body) of a SIP message."""
    text = data.decode("utf-8", "replace")
    head, _, body = text.partition("\r\n\r\n")
    lines = head.split("\r\n")
    headers = []
    for line in lines[1:]:
        name, _, _value = line.partition(":")
        name = name.strip().lower()
        headers.append((COMPACT.get(name, name), line))
    return lines[0], headers, body


def values(headers, name):
    return [line.partition(":")[2].strip() for n, line in headers if n == name]


def offered_media(body):
    """(address, port, payload types) of the offer's audio stream."""
    addr, port, types = None, None, []
    for line in body.splitlines():
        if line.startswith("c=IN IP4 "):
            addr = line.split()[2]
        elif line.startswith("m=audio "):
            parts = line.split()
            port, types = int(parts[1]), [int(p) for p in parts[3:] if p.isdigit()]
    return addr, port, types


class Call:
    def __init__(self, number, call_id, remote):
        self.number = number
        self.call_id = call_id
        self.remote = remote
        self.offer_types = []
        self.received = {}     # payload type -> count
        self.payloads = []     # (sequence, payload) of payload type 106
        self.sequences = set() # of every packet, whatever its payload type
        self.sent = 0
        self.ended = False
        self.answer = None


class FarEnd:
    def __init__(self, args):
        self.args = args
        self.sip = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sip.bind(("127.0.0.1", args.sip_port))
        self.rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rtp.bind(("127.0.0.1", args.rtp_port))
        self.rtp.settimeout(0.2)
        self.lock = threading.Lock()
        self.calls = {}
        self.current = None
        self.count = 0
        self.packets = self.tone_packets()
        self.stop = threading.Event()

    def log(self, text):
        print("%.3f %s" % (time.time(), text), flush=True)

    def tone_packets(self):
        """Ten seconds of the far end's tone, coded as 20 ms SILK packets."""
        n = 8000 * 10
        pcm = b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * self.args.tone_hz * i / 8000)))
                       for i in range(n))
        out = subprocess.run([self.args.tool, "encode", "160"], input=pcm, capture_output=True, check=True,
                             timeout=60).stdout
        packets, at = [], 0
        while at + 2 <= len(out):
            length = (out[at] << 8) | out[at + 1]
            packets.append(out[at + 2:at + 2 + length])
            at += 2 + length
        self.log("far end tone: %d packets" % len(packets))
        return packets

    # ---- SIP

    def reply(self, addr, headers, code, reason, to_tag=None, body=""):
        lines = ["SIP/2.0 %d %s" % (code, reason)]
        for name, line in headers:
            if name in ("via", "record-route", "from", "call-id", "cseq"):
                lines.append(line)
            elif name == "to":
                lines.append(line + (";tag=%s" % to_tag if to_tag and ";tag=" not in line else ""))
        lines.append("Contact: <sip:farend@127.0.0.1:%d>" % self.args.sip_port)
        if body:
            lines.append("Content-Type: application/sdp")
        lines.append("Content-Length: %d" % len(body.encode()))
        self.sip.sendto(("\r\n".join(lines) + "\r\n\r\n" + body).encode(), addr)

    def answer_sdp(self):
        return ("v=0\r\no=farend 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                "m=audio %d RTP/AVP 106\r\na=rtpmap:106 SILK/8000\r\n" % self.args.rtp_port)

    def on_sip(self, data, addr):
        first, headers, body = parse(data)
        method = first.split(" ", 1)[0]
        call_id = (values(headers, "call-id") or [""])[0]
        if method == "INVITE":
            with self.lock:
                call = self.calls.get(call_id)
                if call is None:
                    self.count += 1
                    media = offered_media(body)
                    call = Call(self.count, call_id, (media[0], media[1]))
                    call.offer_types = media[2]
                    call.tag = "silk%d" % random.randrange(1 << 30)
                    self.calls[call_id] = call
                    self.current = call
                    self.log("call %d: offer %s, media to %s:%s" % (call.number, media[2], media[0], media[1]))
            self.reply(addr, headers, 100, "Trying")
            self.reply(addr, headers, 200, "OK", to_tag=call.tag, body=self.answer_sdp())
        elif method == "BYE":
            self.reply(addr, headers, 200, "OK")
            with self.lock:
                call = self.calls.get(call_id)
                if call and not call.ended:
                    call.ended = True
                    if self.current is call:
                        self.current = None
            if call:
                self.finish(call)
        elif method == "CANCEL":
            self.reply(addr, headers, 200, "OK")
        elif method in ("OPTIONS", "INFO", "UPDATE", "NOTIFY"):
            self.reply(addr, headers, 200, "OK")
        # ACK and answers need nothing.

    def finish(self, call):
        """Decodes what the call brought and writes its files."""
        with self.lock:
            payloads = sorted(call.payloads)
            seen = set(call.sequences)
        stream, previous = bytearray(), None
        for seq, payload in payloads:
            if previous is not None:
                # Packets that never came are concealed; comfort noise between is left out.
                missing = [s for s in range(previous + 1, seq) if s not in seen]
                stream += b"\x80\x00" * min(len(missing), 50)
            stream += struct.pack(">H", len(payload)) + payload
            previous = seq
        pcm = subprocess.run([self.args.tool, "decode"], input=bytes(stream), capture_output=True, check=True,
                             timeout=60).stdout
        base = os.path.join(self.args.dir, "silk-call-%d" % call.number)
        with open(base + ".raw", "wb") as f:
            f.write(pcm)
        with open(base + ".json.tmp", "w") as f:
            json.dump({"offer": call.offer_types, "received": {str(k): v for k, v in call.received.items()},
                       "sent": call.sent, "samples": len(pcm) // 2}, f)
        os.replace(base + ".json.tmp", base + ".json")
        self.log("call %d ended: received %s, sent %d, %d samples decoded"
                 % (call.number, call.received, call.sent, len(pcm) // 2))

    # ---- RTP

    def receive_rtp(self):
        while not self.stop.is_set():
            try:
                data, _ = self.rtp.recvfrom(65535)
            except socket.timeout:
                continue
            except OSError:
                return
            if len(data) < 12 or data[0] >> 6 != 2:
                continue
            cc, ext, pad = data[0] & 0x0F, data[0] & 0x10, data[0] & 0x20
            pt, seq = data[1] & 0x7F, struct.unpack(">H", data[2:4])[0]
            at = 12 + 4 * cc
            if ext and len(data) >= at + 4:
                at += 4 + 4 * struct.unpack(">H", data[at + 2:at + 4])[0]
            end = len(data) - (data[-1] if pad else 0)
            if at > end:
                continue
            with self.lock:
                call = self.current
                if call is None:
                    continue
                call.received[pt] = call.received.get(pt, 0) + 1
                call.sequences.add(seq)
                if pt == 106:
                    call.payloads.append((seq, data[at:end]))

    def send_rtp(self):
        seq, ts, ssrc = random.randrange(1 << 16), random.randrange(1 << 32), random.randrange(1 << 32)
        index, next_at = 0, time.monotonic()
        while not self.stop.is_set():
            next_at += 0.02
            with self.lock:
                call = self.current
            if call and call.remote[1]:
                payload = self.packets[index % len(self.packets)]
                header = struct.pack(">BBHII", 0x80, 106, seq & 0xFFFF, ts & 0xFFFFFFFF, ssrc)
                try:
                    self.rtp.sendto(header + payload, call.remote)
                    call.sent += 1
                except OSError:
                    pass
                index, seq, ts = index + 1, seq + 1, ts + 160
            delay = next_at - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            else:
                next_at = time.monotonic()

    def run(self):
        for target in (self.receive_rtp, self.send_rtp):
            threading.Thread(target=target, daemon=True).start()
        self.log("silk far end on SIP %d, RTP %d" % (self.args.sip_port, self.args.rtp_port))
        while True:
            data, addr = self.sip.recvfrom(65535)
            try:
                self.on_sip(data, addr)
            except Exception as e:  # one bad message must not end the far end
                self.log("message from %s:%d not handled: %r" % (addr[0], addr[1], e))


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--sip-port", type=int, required=True)
    p.add_argument("--rtp-port", type=int, required=True)
    p.add_argument("--tool", required=True, help="the silk_packets program")
    p.add_argument("--dir", required=True, help="where each call's files go")
    p.add_argument("--tone-hz", type=float, default=1000.0)
    FarEnd(p.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
