#!/usr/bin/env python3
"""End-to-end self-test of the double with its SIP peers: the command starts
kamailio and sipp, a small SIP client of this test's own registers with digest
authentication through the framing relay, calls a number that reaches the far
end, hears its RTP echoed, hangs up; the command then stops every process.
Bounded: every wait has a time-out and the double runs with a short --ttl."""

import hashlib
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import double  # noqa: E402
import watchdog  # noqa: E402
import wire  # noqa: E402

DOUBLE = os.path.join(HERE, "double.py")


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class FramedSipClient:
    """A minimal UDP SIP user agent that frames what it sends and unframes what it gets."""

    def __init__(self, relay_port, uid, password_md5):
        self.server = ("127.0.0.1", relay_port)
        self.uid = uid
        self.password = password_md5
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.5)
        self.port = self.sock.getsockname()[1]
        self.call_id = "%d@2%s" % (random.randint(1, 1 << 30), uid)
        self.tag = str(random.randint(1, 1 << 30))
        self.cseq = 0

    def close(self):
        self.sock.close()

    def send(self, text):
        self.sock.sendto(wire.sip_frame(text.encode("latin-1")), self.server)

    def receive(self, timeout=5.0, want=None):
        """Next message (unframed) whose first line contains `want`; provisional ones are skipped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                data, _ = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            text = wire.sip_unframe(data).decode("latin-1")
            first = text.split("\r\n", 1)[0]
            if want is None or want in first:
                return text
        raise AssertionError("no %s within %.1f s" % (want or "message", timeout))

    def request(self, method, uri, extra="", body="", to_tag="", cseq=None, branch=None):
        if cseq is None:
            self.cseq += 1
            cseq = self.cseq
        branch = branch or "z9hG4bK%d" % random.randint(1, 1 << 30)
        head = ("%s %s SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:%d;rport;branch=%s\r\n"
                "From: <sip:%s@127.0.0.1>;brand=tarvo;tag=%s\r\nTo: <%s>;brand=tarvo%s\r\n"
                "Call-ID: %s\r\nCSeq: %d %s\r\nMax-Forwards: 70\r\n"
                "Contact: <sip:%s@127.0.0.1:%d>\r\nUser-Agent: selftest\r\n%s"
                % (method, uri, self.port, branch, self.uid, self.tag,
                   "sip:%s@127.0.0.1" % self.uid if method == "REGISTER" else uri.split(";")[0],
                   ";tag=" + to_tag if to_tag else "", self.call_id, cseq, method, self.uid, self.port, extra))
        if body:
            head += "Content-Type: application/sdp\r\n"
        self.send(head + "Content-Length: %d\r\n\r\n%s" % (len(body), body))
        return branch

    def reply(self, request, status, to_tag, contact=True):
        """contact=False answers as the phone answers a BYE or a CANCEL, and ends an INVITE with 487."""
        keep = [l for l in request.split("\r\n")
                if l.split(":", 1)[0].strip().lower() in ("via", "from", "call-id", "cseq", "record-route")]
        to = self.header(request, "To")
        if "tag=" not in to:
            to += ";tag=" + to_tag
        contact_line = "Contact: <sip:%s@127.0.0.1:%d>\r\n" % (self.uid, self.port) if contact else ""
        self.send("SIP/2.0 %s\r\n%s\r\nTo: %s\r\n%sContent-Length: 0\r\n\r\n"
                  % (status, "\r\n".join(keep), to, contact_line))

    @staticmethod
    def header(text, name):
        for line in text.split("\r\n"):
            if line.lower().startswith(name.lower() + ":"):
                return line.split(":", 1)[1].strip()
        return None

    def digest(self, challenge, method, uri, header_name):
        fields = dict(p.strip().split("=", 1) for p in challenge.split(" ", 1)[1].split(","))
        fields = {k: v.strip('"') for k, v in fields.items()}
        ha1 = md5("%s:%s:%s" % (self.uid, fields["realm"], self.password))
        ha2 = md5("%s:%s" % (method, uri))
        if "qop" in fields:
            cnonce, nc = "0a4f113b", "00000001"
            resp = md5("%s:%s:%s:%s:auth:%s" % (ha1, fields["nonce"], nc, cnonce, ha2))
            qop = ', qop=auth, nc=%s, cnonce="%s"' % (nc, cnonce)
        else:
            resp = md5("%s:%s:%s" % (ha1, fields["nonce"], ha2))
            qop = ""
        return ('%s: Digest username="%s", realm="%s", nonce="%s", uri="%s", response="%s", algorithm=MD5%s\r\n'
                % (header_name, self.uid, fields["realm"], fields["nonce"], uri, resp, qop))


def sdp(port):
    return ("v=0\r\no=selftest 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=audio %d RTP/AVP 18 101\r\na=rtpmap:18 G729/8000\r\na=rtpmap:101 telephone-event/8000\r\n" % port)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split()[2] != "Z"
    except OSError:
        return False


class DoubleWithPeers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tarvo-double-")
        out = subprocess.run([sys.executable, DOUBLE, "start", "--state-dir", cls.dir, "--ttl", "120"],
                             capture_output=True, text=True, timeout=90)
        if out.returncode != 0:
            raise AssertionError("start failed:\n" + out.stdout + out.stderr)
        cls.state = json.loads(out.stdout)
        cls.ctl = double.Control(cls.state["urls"]["control"])
        watchdog.watch(cls.state["pid"], log=os.path.join(cls.dir, "double.log"))

    @classmethod
    def tearDownClass(cls):
        out = subprocess.run([sys.executable, DOUBLE, "stop", "--state-dir", cls.dir],
                             capture_output=True, text=True, timeout=60)
        pids = [cls.state["pid"]] + list(cls.state["children"].values())
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and any(alive(p) for p in pids):
            time.sleep(0.1)
        left = [p for p in pids if alive(p)]
        assert out.returncode == 0 and not left, "stop left processes %s: %s" % (left, out.stdout + out.stderr)
        if os.environ.get("TARVO_KEEP_DOUBLE_DIR") != "1":
            shutil.rmtree(cls.dir, ignore_errors=True)

    def client(self):
        acc = self.state["account"]
        c = FramedSipClient(self.state["ports"]["sip_relay"], acc["uid"], acc["password_md5"])
        self.addCleanup(c.close)
        return c

    def register(self, c, password=None):
        uri = "sip:127.0.0.1:%d" % self.state["ports"]["sip_relay"]
        c.request("REGISTER", uri, "Expires: 60\r\n")
        challenge = c.receive(want="401")
        if password:
            c.password = password
        auth = c.digest(c.header(challenge, "WWW-Authenticate"), "REGISTER", uri, "Authorization")
        c.request("REGISTER", uri, "Expires: 60\r\n" + auth)
        return c.receive(want="SIP/2.0 ")

    def test_register_with_digest_through_relay(self):
        self.ctl.post("/sip/reset")
        c = self.client()
        answer = self.register(c)
        self.assertTrue(answer.startswith("SIP/2.0 200"), answer)
        c.sock.sendto(wire.SIP_KEEPALIVE, ("127.0.0.1", self.state["ports"]["sip_relay"]))
        time.sleep(0.3)
        snap = self.ctl.get("/sip?text=0")
        self.assertEqual(snap["stats"]["frame_errors"], 0, snap["errors"])
        self.assertEqual(snap["stats"]["keepalives"], 1)
        self.assertGreaterEqual(snap["stats"]["framed_from_client"], 2)
        methods = [m["first_line"] for m in snap["messages"] if m["dir"] == "from_client"]
        self.assertTrue(all(l.startswith("REGISTER") for l in methods), methods)

    def test_wrong_sip_password_is_refused(self):
        c = self.client()
        answer = self.register(c, password=md5("wrong"))
        self.assertFalse(answer.startswith("SIP/2.0 200"), answer)

    def test_call_reaches_far_end_and_echoes_rtp(self):
        c = self.client()
        self.assertTrue(self.register(c).startswith("SIP/2.0 200"))
        rtp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(rtp.close)
        rtp.bind(("127.0.0.1", 0))
        rtp.settimeout(0.3)
        ok, contact, route, to_tag = self._answered_call(c, rtp.getsockname()[1])
        media_port = int(ok.split("m=audio ", 1)[1].split(" ", 1)[0])
        packet = bytes([0x80, 18, 0, 1, 0, 0, 0, 160, 0, 0, 0, 7]) + b"\x55" * 20
        echoed = None
        for _ in range(20):
            rtp.sendto(packet, ("127.0.0.1", media_port))
            try:
                echoed, _ = rtp.recvfrom(2048)
                break
            except socket.timeout:
                continue
        self.assertEqual(echoed, packet)
        c.request("BYE", contact, extra=route, to_tag=to_tag)
        self.assertTrue(c.receive(want="SIP/2.0 ").startswith("SIP/2.0 200"))

    def _answered_call(self, c, rtp_port):
        """Calls the far end and acknowledges its answer: (the 200, its contact, the route, the to-tag)."""
        uri = "sip:013912345678@127.0.0.1:%d" % self.state["ports"]["sip_relay"]
        c.call_id = "%d@2%s" % (random.randint(1, 1 << 30), c.uid)
        body = sdp(rtp_port)
        c.request("INVITE", uri, body=body)
        challenge = c.receive(want="407")
        c.request("ACK", uri, to_tag=self._to_tag(challenge), cseq=c.cseq)
        auth = c.digest(c.header(challenge, "Proxy-Authenticate"), "INVITE", uri, "Proxy-Authorization")
        c.request("INVITE", uri, extra=auth, body=body)
        ok = c.receive(timeout=10, want="200")
        self.assertIn("m=audio", ok)
        to_tag = self._to_tag(ok)
        contact = c.header(ok, "Contact").strip("<>").split(">")[0]
        routes = [l.split(":", 1)[1].strip() for l in ok.split("\r\n") if l.lower().startswith("record-route:")]
        route = "".join("Route: %s\r\n" % r for r in reversed(routes))
        c.request("ACK", contact, extra=route, to_tag=to_tag, cseq=c.cseq)
        return ok, contact, route, to_tag

    def test_registrar_longest_period_and_far_end_hang_up_knobs(self):
        self.addCleanup(self.ctl.post, "/knobs", {"registrar_max_expires": 0, "far_end_hangup_s": 0})
        self.ctl.post("/knobs", {"registrar_max_expires": 20, "far_end_hangup_s": 1})
        c = self.client()
        answer = self.register(c)  # asks for 60 s
        self.assertTrue(answer.startswith("SIP/2.0 200"), answer)
        self.assertIn("expires=20", c.header(answer, "Contact"))
        _, _, _, to_tag = self._answered_call(c, 40000)
        answered = time.monotonic()
        bye = c.receive(timeout=10, want="BYE")
        self.assertGreaterEqual(time.monotonic() - answered, 0.9)
        self.assertIn("tag=" + to_tag, c.header(bye, "From"))
        self.assertEqual(c.header(bye, "Call-ID"), c.call_id)
        # The phone's 200 carries no Contact; it must still reach the far
        # end, which would otherwise send its BYE again after 500 ms.
        c.reply(bye, "200 OK", to_tag, contact=False)
        try:
            again = c.receive(timeout=2.5, want="BYE")
        except AssertionError:
            again = None
        self.assertIsNone(again, "the far end sent its BYE again")
        # Without the knob the far end waits for the caller's BYE again.
        self.ctl.post("/knobs", {"far_end_hangup_s": 0})
        self.test_call_reaches_far_end_and_echoes_rtp()

    def test_far_end_takes_a_cancel_while_ringing(self):
        c = self.client()
        self.assertTrue(self.register(c).startswith("SIP/2.0 200"))
        uri = "sip:013800000000@127.0.0.1:%d" % self.state["ports"]["sip_relay"]
        c.call_id = "%d@2%s" % (random.randint(1, 1 << 30), c.uid)
        body = sdp(40000)
        c.request("INVITE", uri, body=body)
        challenge = c.receive(want="407")
        c.request("ACK", uri, to_tag=self._to_tag(challenge), cseq=c.cseq)
        auth = c.digest(c.header(challenge, "Proxy-Authenticate"), "INVITE", uri, "Proxy-Authorization")
        branch = c.request("INVITE", uri, extra=auth, body=body)
        early = c.receive(want="183")
        self.assertIn("m=audio", early)
        c.request("CANCEL", uri, cseq=c.cseq, branch=branch)
        self.assertTrue(c.receive(want="SIP/2.0 200").startswith("SIP/2.0 200"))
        final = c.receive(want="487")
        # The 487 answers the INVITE: it must come back along the INVITE's Via path.
        self.assertIn("branch=" + branch, c.header(final, "Via") or "")
        c.request("ACK", uri, to_tag=self._to_tag(final), cseq=c.cseq, branch=branch)
        # The far end takes the next call as usual.
        self.test_call_reaches_far_end_and_echoes_rtp()

    def test_incoming_call_from_the_caller_rings_and_is_cancelled(self):
        """The caller's hang-up while it rings: it gets the answers the phone
        gives (no Contact in the 200 to its CANCEL nor in the 487) and ends
        with exit 0."""
        c = self.client()
        self.assertTrue(self.register(c).startswith("SIP/2.0 200"))
        started = self.ctl.post("/sip/call-client", {"ring_ms": 1000, "caller": "02000"})
        invite = c.receive(timeout=10, want="INVITE")
        self.assertIn("sip:02000@", c.header(invite, "From"))
        # As the phone answers: a 101 before its ringing; kamailio's two
        # receivers may pass it on after it, as the second one here comes.
        c.reply(invite, "101 Unknown", "ring1", contact=False)
        c.reply(invite, "180 Ringing", "ring1")
        c.reply(invite, "101 Unknown", "ring1", contact=False)
        cancel = c.receive(timeout=10, want="CANCEL")
        c.reply(cancel, "200 OK", "ring1", contact=False)
        c.reply(invite, "487 Request Terminated", "ring1", contact=False)
        c.receive(timeout=10, want="ACK")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            calls = self.ctl.get("/sip/calls")
            if not calls[started["index"]]["running"]:
                break
            time.sleep(0.2)
        self.assertEqual(calls[started["index"]]["exit"], 0, calls)

    @staticmethod
    def _to_tag(text):
        to = FramedSipClient.header(text, "To")
        return to.split("tag=", 1)[1].split(";")[0] if "tag=" in to else ""


if __name__ == "__main__":
    watchdog.arm(210)
    unittest.main(verbosity=2)
