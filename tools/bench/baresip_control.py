"""baresip run for the SIP bench: a private configuration folder, the program,
and its ctrl_tcp module (JSON in netstrings) to give commands and read events.
"""

import json
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "operator"))
import peers  # noqa: E402

MODULES = "/usr/lib/baresip/modules"


def write_config(folder, sip_port, ctrl_port):
    """Plain SIP on loopback, G.711 offered, no sound device, commands over TCP."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config"), "w") as f:
        f.write("poll_method\tepoll\n"
                "sip_listen\t127.0.0.1:%d\n"
                "module_path\t%s\n"
                "module\t\tg711.so\n"
                "module\t\taufile.so\n"
                "module_app\tmenu.so\n"
                "module_app\tctrl_tcp.so\n"
                "ctrl_tcp_listen\t127.0.0.1:%d\n"
                "audio_player\taufile,/dev/null\n"
                "audio_alert\taufile,/dev/null\n"
                % (sip_port, MODULES, ctrl_port))
    for name in ("accounts", "contacts"):
        open(os.path.join(folder, name), "w").close()


class Baresip:
    def __init__(self, folder, sip_port, ctrl_port):
        self.folder = folder
        self.sip_port = sip_port
        write_config(os.path.join(folder, "baresip"), sip_port, ctrl_port)
        self.child = peers.Child("baresip", ["baresip", "-f", os.path.join(folder, "baresip")],
                                 os.path.join(folder, "baresip.log"), cwd=folder)
        self.sock = None
        deadline = time.monotonic() + 10
        while self.sock is None:
            try:
                self.sock = socket.create_connection(("127.0.0.1", ctrl_port), timeout=1)
            except OSError:
                if time.monotonic() > deadline or not self.child.alive():
                    self.child.stop()
                    raise RuntimeError("baresip did not start; see %s" % self.child.log_path)
                time.sleep(0.1)
        self.buffer = b""
        self.pending = []

    def command(self, name, params=""):
        body = json.dumps({"command": name, "params": params, "token": name}).encode()
        self.sock.sendall(b"%d:%s," % (len(body), body))

    def _read_one(self, deadline):
        while True:
            colon = self.buffer.find(b":")
            if colon > 0:
                size = int(self.buffer[:colon])
                if len(self.buffer) >= colon + size + 2:
                    message = json.loads(self.buffer[colon + 1:colon + 1 + size])
                    self.buffer = self.buffer[colon + size + 2:]
                    return message
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.sock.settimeout(left)
            # Acknowledge at once: baresip writes an answer and an event back to
            # back, and a delayed ACK would hold the second for 40 ms (Nagle).
            self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
            try:
                data = self.sock.recv(65536)
            except socket.timeout:
                return None
            if not data:
                raise RuntimeError("baresip closed its control connection")
            self.buffer += data

    def wait_event(self, types, timeout=10.0):
        """The next event of one of `types` (others are dropped); raises on time-out."""
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_one(deadline)
            if message is None:
                raise RuntimeError("baresip: no %s within %.0f s" % ("/".join(types), timeout))
            if message.get("event") and message.get("type") in types:
                return message

    def stop(self):
        if self.sock:
            self.sock.close()
        return self.child.stop()
