"""UDP side of the double: the SIP framing relay and the probe echo servers.

The relay stands where the operator's SIP server would be. Datagrams from a
client are checked strictly (header, length field, trailing zero), unframed
and sent on as plain SIP to the registrar (kamailio) from a socket of their
own per client, so the registrar's answers (sent back to the source address)
come back to that socket; the relay frames them and sends them to the client
from the relay port. Keep-alives are counted, detection probes echoed.

One thread runs every socket through a selector; delayed echoes wait in a
time-ordered queue on the same thread.
"""

import heapq
import re
import selectors
import socket
import threading
import time

import wire

MAX_DATAGRAM = 65535
MESSAGE_MEMORY = 2000  # SIP messages kept for the control endpoint


def _first_line(text):
    return text.split(b"\r\n", 1)[0].decode("latin-1", "replace")


def _header(text, name):
    for line in text.split(b"\r\n"):
        if b":" in line:
            key, _, value = line.partition(b":")
            if key.strip().lower() == name.lower().encode():
                return value.strip().decode("latin-1", "replace")
    return None


def _cut_expires(request, longest):
    """A REGISTER asking for more than `longest` seconds asks for `longest`
    (its Expires header and the Contact's expires parameter), so that the
    registrar grants no more; asking for less, or 0 (a removal), is kept."""
    head, sep, body = request.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    asked = False
    for i, line in enumerate(lines[1:], 1):
        name = line.split(b":", 1)[0].strip().lower()
        if name == b"expires":
            asked = True
            value = line.split(b":", 1)[1].strip()
            if value.isdigit() and int(value) > longest:
                lines[i] = b"Expires: %d" % longest
        elif name in (b"contact", b"m"):
            def cut(m):
                return b";expires=%d" % min(int(m.group(1)), longest)
            lines[i] = re.sub(rb";\s*expires\s*=\s*(\d+)", cut, line, flags=re.I)
            asked = asked or re.search(rb";\s*expires\s*=", line, flags=re.I) is not None
    if not asked:
        lines.append(b"Expires: %d" % longest)
    return b"\r\n".join(lines) + sep + body


def _with_far_end_hangup(request, after_s):
    """An INVITE that opens a call carries the far end's hang-up time, which
    the far end (sipp, uas.xml) reads: it sends BYE that long after its ACK."""
    head, sep, body = request.partition(b"\r\n\r\n")
    return head + b"\r\nX-Far-End-Hangup-Ms: %d" % int(after_s * 1000) + sep + body


REFUSAL_REASONS = {403: "Forbidden", 503: "Service Unavailable"}


def _refusal(request, code, reason):
    """The answer a registrar gives to refuse a request: the request's Via,
    From, Call-ID and CSeq, its To with a tag, no body."""
    head = request.split(b"\r\n\r\n", 1)[0].split(b"\r\n")[1:]
    lines = [b"SIP/2.0 %d %s" % (code, reason.encode())]
    for line in head:
        name = line.split(b":", 1)[0].strip().lower()
        if name in (b"via", b"v", b"from", b"f", b"call-id", b"i", b"cseq"):
            lines.append(line)
        elif name in (b"to", b"t"):
            lines.append(line if b";tag=" in line.lower() else line + b";tag=refused")
    lines.append(b"Content-Length: 0")
    return b"\r\n".join(lines) + b"\r\n\r\n"


class ProbeKnobs:
    """Per-port probe faults: {"delay_ms": n, "drop": n (drop the next n),
    "drop_all": bool, "mangle": bool (echo with one byte changed)}."""

    @staticmethod
    def apply(service, port, data):
        """Returns (reply bytes or None, delay seconds)."""
        with service.lock:
            faults = service.knobs.get("probe_faults") or {}
            f = faults.get(str(port)) or faults.get("*")
            if not f:
                return data, 0.0
            if f.get("drop_all"):
                return None, 0.0
            if f.get("drop", 0) > 0:
                f["drop"] -= 1
                return None, 0.0
            reply = data
            if f.get("mangle") and data:
                reply = data[:-2] + bytes([data[-2] ^ 0x01]) + data[-1:]
            return reply, f.get("delay_ms", 0) / 1000.0


class UdpSide:
    """The relay socket, per-client upstream sockets and the echo sockets."""

    def __init__(self, service, stop, registrar_port=None, relay_port=0, echo_ports=(0, 0)):
        self.service = service
        self.stop = stop
        self.registrar = ("127.0.0.1", registrar_port) if registrar_port else None
        self.sel = selectors.DefaultSelector()
        self.relay = self._bind(relay_port)
        self.sel.register(self.relay, selectors.EVENT_READ, ("relay", None))
        self.echoes = []
        for p in echo_ports:
            s = self._bind(p)
            self.sel.register(s, selectors.EVENT_READ, ("echo", None))
            self.echoes.append(s)
        self.upstream = {}  # client (ip, port) -> socket towards the registrar
        self.timers = []  # (due, seq, sock, data, addr)
        self.seq = 0
        self.lock = threading.Lock()
        self.stats = {"framed_from_client": 0, "frame_errors": 0, "unframed_from_client": 0,
                      "keepalives": 0, "bad_keepalives": 0, "probes": 0, "to_client": 0,
                      "dropped_to_client": 0, "dropped_from_client": 0, "refused_registers": 0}
        self.keepalive_peers = {}
        self.errors = []
        self.messages = []
        self.thread = threading.Thread(target=self._run, name="sip-udp", daemon=True)

    @staticmethod
    def _bind(port):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", port))
        s.setblocking(False)
        return s

    @property
    def relay_port(self):
        return self.relay.getsockname()[1]

    @property
    def echo_ports(self):
        return [s.getsockname()[1] for s in self.echoes]

    def start(self):
        self.thread.start()

    def join(self, timeout=5.0):
        self.thread.join(timeout)
        for key in list(self.sel.get_map().values()):
            key.fileobj.close()
        self.sel.close()

    # --- bookkeeping -------------------------------------------------------------

    def _count(self, name):
        with self.lock:
            self.stats[name] += 1

    def _error(self, peer, why, data):
        with self.lock:
            self.stats["frame_errors"] += 1
            self.errors.append({"peer": "%s:%d" % peer, "error": why, "head": data[:16].hex(),
                                "size": len(data), "time": round(time.time(), 3)})
            del self.errors[:-200]

    def _message(self, direction, peer, text, framed):
        with self.lock:
            self.messages.append({"dir": direction, "peer": "%s:%d" % peer, "first_line": _first_line(text),
                                  "call_id": _header(text, "Call-ID"), "cseq": _header(text, "CSeq"),
                                  "framed": framed, "text": text.decode("latin-1"),
                                  "time": round(time.time(), 3)})
            del self.messages[:-MESSAGE_MEMORY]

    def snapshot(self, since=0, with_text=True):
        with self.lock:
            msgs = [dict(m) for m in self.messages[since:]]
            if not with_text:
                for m in msgs:
                    m.pop("text", None)
            return {"stats": dict(self.stats), "keepalive_peers": dict(self.keepalive_peers),
                    "errors": list(self.errors), "messages": msgs, "message_count": len(self.messages),
                    "clients": ["%s:%d" % c for c in self.upstream]}

    def reset(self):
        with self.lock:
            for k in self.stats:
                self.stats[k] = 0
            self.keepalive_peers.clear()
            self.errors.clear()
            self.messages.clear()

    # --- loop ------------------------------------------------------------------------

    def _later(self, delay, sock, data, addr):
        self.seq += 1
        heapq.heappush(self.timers, (time.monotonic() + delay, self.seq, sock, data, addr))

    def _run(self):
        while not self.stop.event.is_set():
            timeout = 0.2
            if self.timers:
                timeout = max(0.0, min(timeout, self.timers[0][0] - time.monotonic()))
            for key, _ in self.sel.select(timeout):
                role, client = key.data
                try:
                    data, addr = key.fileobj.recvfrom(MAX_DATAGRAM)
                except OSError:
                    continue
                try:
                    if role == "relay":
                        self._from_client(data, addr)
                    elif role == "upstream":
                        self._from_registrar(data, client)
                    else:
                        self._echo(key.fileobj, data, addr)
                except OSError as exc:
                    self._error(addr, "socket error: %s" % exc, data)
            now = time.monotonic()
            while self.timers and self.timers[0][0] <= now:
                _, _, sock, data, addr = heapq.heappop(self.timers)
                try:
                    sock.sendto(data, addr)
                except OSError:
                    pass

    def _echo(self, sock, data, addr):
        self._count("probes")
        port = sock.getsockname()[1]
        reply, delay = ProbeKnobs.apply(self.service, port, data)
        self.service.record("probe", port=port, peer="%s:%d" % addr, text=data.decode("latin-1"),
                            answered=reply is not None, delay_ms=int(delay * 1000))
        if reply is None:
            return
        if delay:
            self._later(delay, sock, reply, addr)
        else:
            sock.sendto(reply, addr)

    def _from_client(self, data, addr):
        if data.startswith(wire.PROBE_PREFIX):
            self._echo(self.relay, data, addr)
            return
        if len(data) < 6:
            if data == wire.SIP_KEEPALIVE:
                with self.lock:
                    self.stats["keepalives"] += 1
                    key = "%s:%d" % addr
                    self.keepalive_peers[key] = self.keepalive_peers.get(key, 0) + 1
            else:
                self._count("bad_keepalives")
                self._error(addr, "short datagram that is not a keep-alive", data)
            return
        if wire.is_framed(data):
            try:
                plain = wire.sip_unframe(data)
            except wire.FrameError as exc:
                self._error(addr, str(exc), data)
                return
            self._count("framed_from_client")
            framed = True
        else:
            self._count("unframed_from_client")
            self._error(addr, "unframed datagram", data)
            if not self.service.knob("sip_accept_unframed"):
                return
            plain, framed = data, False
        self._message("from_client", addr, plain, framed)
        with self.service.lock:
            drop = self.service.knobs.get("sip_drop_from_client", 0)
            if drop:
                self.service.knobs["sip_drop_from_client"] = drop - 1
        if drop:
            self._count("dropped_from_client")
            return
        if plain.startswith(b"REGISTER "):
            with self.service.lock:
                refuse = self.service.knobs.get("sip_refuse_register", 0)
                if refuse:
                    self.service.knobs["sip_refuse_register"] = refuse - 1
                status = self.service.knobs.get("sip_refuse_register_status", 403)
            if refuse:
                # The registrar refuses the account's password (403), or is
                # out of service (503).
                self._count("refused_registers")
                self._from_registrar(_refusal(plain, status, REFUSAL_REASONS.get(status, "Refused")), addr)
                return
        with self.service.lock:
            longest = self.service.knobs.get("registrar_max_expires", 0)
            hangup_s = self.service.knobs.get("far_end_hangup_s", 0)
        if longest and plain.startswith(b"REGISTER "):
            plain = _cut_expires(plain, longest)
        if hangup_s and plain.startswith(b"INVITE ") and ";tag=" not in (_header(plain, "To") or ""):
            plain = _with_far_end_hangup(plain, hangup_s)
        if self.registrar is None:
            return
        up = self.upstream.get(addr)
        if up is None:
            up = self._bind(0)
            self.upstream[addr] = up
            self.sel.register(up, selectors.EVENT_READ, ("upstream", addr))
        up.sendto(plain, self.registrar)

    def _from_registrar(self, data, client):
        self._message("to_client", client, data, True)
        with self.service.lock:
            drop = self.service.knobs.get("sip_drop_to_client", 0)
            if drop:
                self.service.knobs["sip_drop_to_client"] = drop - 1
            plain = self.service.knobs.get("sip_plain_to_client")
        if drop:
            self._count("dropped_to_client")
            return
        self._count("to_client")
        self.relay.sendto(data if plain else wire.sip_frame(data), client)
