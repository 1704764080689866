"""UDP datagrams on the loopback interface with the kernel's receive times.

A packet socket on "lo" (needs root or CAP_NET_RAW) sees every datagram twice,
once leaving and once arriving; only the arriving copy is kept. The time of
each datagram is the kernel's (SO_TIMESTAMPNS), so a slow reader does not
stretch the intervals measured between datagrams.
"""

import socket
import struct
import threading

ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
SO_TIMESTAMPNS = 35
ETH_HEADER = 14  # the loopback device carries an Ethernet-shaped header


class Datagram:
    __slots__ = ("time", "src_port", "dst_port", "payload")

    def __init__(self, time, src_port, dst_port, payload):
        self.time = time          # seconds (CLOCK_REALTIME of the kernel)
        self.src_port = src_port
        self.dst_port = dst_port
        self.payload = payload    # bytes


def parse_frame(frame):
    """(src_port, dst_port, payload) of an IPv4 UDP frame from lo, or None."""
    if len(frame) < ETH_HEADER + 20 + 8:
        return None
    ip = frame[ETH_HEADER:]
    if ip[0] >> 4 != 4 or ip[9] != socket.IPPROTO_UDP:
        return None
    ihl = (ip[0] & 0x0F) * 4
    total = struct.unpack("!H", ip[2:4])[0]
    if ihl < 20 or total > len(ip) or total < ihl + 8:
        return None
    src, dst, length = struct.unpack("!HHH", ip[ihl:ihl + 6])
    if length < 8 or ihl + length > total:
        return None
    return src, dst, bytes(ip[ihl + 8:ihl + length])


class LoopbackCapture:
    """Records the UDP datagrams to or from any of `ports` until stop()."""

    def __init__(self, ports):
        self.ports = set(ports)
        self.datagrams = []
        self._stop = threading.Event()
        self._sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self._sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        self._sock.bind(("lo", 0))
        self._sock.settimeout(0.2)
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def stop(self):
        self._stop.set()
        self._thread.join()
        self._sock.close()
        return self.datagrams

    def _run(self):
        while not self._stop.is_set():
            try:
                frame, ancillary, _, address = self._sock.recvmsg(65600, 64)
            except socket.timeout:
                continue
            if address[2] == PACKET_OUTGOING:
                continue
            parsed = parse_frame(frame)
            if not parsed or not (parsed[0] in self.ports or parsed[1] in self.ports):
                continue
            when = None
            for level, kind, data in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= 16:
                    sec, nsec = struct.unpack("qq", data[:16])
                    when = sec + nsec / 1e9
            if when is None:
                continue
            self.datagrams.append(Datagram(when, *parsed))
