"""UDP datagrams on the loopback interface with the kernel's receive times.

A packet socket on "lo" (needs root or CAP_NET_RAW) sees every datagram twice,
once leaving and once arriving; only the arriving copy is kept, and a socket
filter leaves in the kernel whatever is not a UDP datagram of the watched
ports, so that the reader wakes only for what it keeps. The time of each
datagram is the kernel's (SO_TIMESTAMPNS), so a slow reader does not stretch
the intervals measured between datagrams.
"""

import ctypes
import socket
import struct
import threading

ETH_P_ALL = 0x0003
PACKET_OUTGOING = 4
SOL_PACKET = 263
PACKET_IGNORE_OUTGOING = 23
SO_ATTACH_FILTER = 26
SO_TIMESTAMPNS = 35
ETH_HEADER = 14  # the loopback device carries an Ethernet-shaped header


def port_filter(ports):
    """A socket filter (classic BPF) that passes only unfragmented IPv4 UDP
    datagrams from or to one of `ports`, as struct sock_fprog's instructions."""
    ports = sorted(ports)
    n = len(ports)
    # (code, jt, jf, k); jumps count the instructions that follow.
    prog = [(0x28, 0, 0, 12),                 # ldh [12]: EtherType
            (0x15, 0, 7 + 2 * n, 0x0800),     # IPv4, else drop
            (0x30, 0, 0, 23),                 # ldb [23]: protocol
            (0x15, 0, 5 + 2 * n, 17),         # UDP, else drop
            (0x28, 0, 0, 20),                 # ldh [20]: flags and fragment offset
            (0x45, 3 + 2 * n, 0, 0x1fff),     # a later fragment: drop
            (0xb1, 0, 0, 14)]                 # ldxb 4*([14]&0xf): IP header length
    for offset in (14, 16):                   # source port, then destination port
        prog.append((0x48, 0, 0, offset))     # ldh [x+offset]
        for i, port in enumerate(ports):
            left = n - 1 - i + (n + 1 if offset == 14 else 0)
            prog.append((0x15, left + 1, 0, port))   # a port of ours: accept
    prog += [(0x06, 0, 0, 0),                 # drop
             (0x06, 0, 0, 0x40000)]           # accept the whole frame
    return prog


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
        # The kernel keeps back what would only be thrown away here (every
        # datagram's leaving copy, the rest of the loopback traffic): each of
        # those woke this thread, on the CPUs the user agents and the server
        # are pinned to, while they were timed.
        try:
            self._sock.setsockopt(SOL_PACKET, PACKET_IGNORE_OUTGOING, 1)
        except OSError:
            pass  # older kernels: the copies are dropped below
        code = b"".join(struct.pack("HBBI", *insn) for insn in port_filter(self.ports))
        buf = ctypes.create_string_buffer(code)
        prog = struct.pack("HL", len(code) // 8, ctypes.addressof(buf))
        self._sock.setsockopt(socket.SOL_SOCKET, SO_ATTACH_FILTER, prog)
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
