#!/usr/bin/env python3
"""The loopback capture of the side-by-side bench keeps exactly the UDP
datagrams from or to its ports, each once, with their ports and payload
(needs root or CAP_NET_RAW; skipped without)."""

import os
import socket
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "operator"))

import watchdog  # noqa: E402
from loopback_capture import LoopbackCapture  # noqa: E402


def udp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    return s


class Capture(unittest.TestCase):
    def capture(self, ports):
        try:
            return LoopbackCapture(ports).start()
        except PermissionError:
            self.skipTest("no capture rights on the loopback interface")

    def test_keeps_the_datagrams_of_its_ports_once_each(self):
        # Two ports watched (each one's place in the filter), two not.
        a, b, x, y = udp_socket(), udp_socket(), udp_socket(), udp_socket()
        port = {s: s.getsockname()[1] for s in (a, b, x, y)}
        tcp = socket.socket()
        tcp.bind(("127.0.0.1", port[a]))  # TCP has numbers of its own
        tcp.listen(1)
        capture = self.capture([port[a], port[b]])
        try:
            # Left out: neither end watched, and TCP on a watched port's number.
            x.sendto(b"x to y", ("127.0.0.1", port[y]))
            with socket.create_connection(("127.0.0.1", port[a]), timeout=2) as c:
                c.sendall(b"tcp")
            kept = {(x, a, b"x to a"), (x, b, b"x to b"), (a, y, b"a to y"), (b, y, b"b to y"),
                    (a, b, b"a to b")}
            for src, dst, payload in sorted(kept, key=lambda k: k[2]):
                src.sendto(payload, ("127.0.0.1", port[dst]))
            deadline = time.monotonic() + 5
            while len(capture.datagrams) < len(kept) and time.monotonic() < deadline:
                time.sleep(0.01)
            time.sleep(0.1)  # anything more would have come by now
        finally:
            datagrams = capture.stop()
            tcp.close()
            for s in (a, b, x, y):
                s.close()
        seen = sorted((d.src_port, d.dst_port, d.payload) for d in datagrams)
        self.assertEqual(seen, sorted((port[s], port[d], p) for s, d, p in kept))
        self.assertTrue(all(d.time > 0 for d in datagrams))


if __name__ == "__main__":
    watchdog.arm(50)
    unittest.main()
