#!/usr/bin/env python3
"""Self-test of the double's servers on loopback, without the SIP peers:
API over HTTP and HTTPS with its fault knobs, token renewal and nonce memory,
the error-report service, the update server, the push server and the UDP
relay's checks. Every socket wait is bounded."""

import json
import os
import shutil
import socket
import ssl
import struct
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import double  # noqa: E402
import watchdog  # noqa: E402
import wire  # noqa: E402
from selftest_wire import KEYS as KEYS_FOR_RELAY, client_query  # noqa: E402

TIMEOUT = 5.0


def http_exchange(port, request, tls_ca=None, timeout=TIMEOUT):
    """Sends raw request bytes, reads until the server closes. Returns the bytes."""
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    if tls_ca is not None:
        ctx = ssl.create_default_context(cafile=tls_ca) if tls_ca else ssl.create_default_context()
        s = ctx.wrap_socket(s, server_hostname="127.0.0.1")
    try:
        s.sendall(request)
        out = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return out
            out += chunk
    finally:
        s.close()


class Servers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tarvo-double-unit-")
        cls.double = double.Double(cls.dir, ttl=120, sip_peers=False)
        cls.state = cls.double.start()
        cls.ports = cls.state["ports"]
        cls.ctl = double.Control(cls.state["urls"]["control"])
        cls.pwd = cls.state["account"]["password_md5"].encode()
        cls.nonce = 0

    @classmethod
    def tearDownClass(cls):
        cls.double.stop()
        assert not os.path.exists(os.path.join(cls.dir, "state.json"))
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.ctl.post("/reset")

    # --- helpers -----------------------------------------------------------------

    def signed(self, path, auth=b"uid", data=b"", token=b"", key_no=1, sign_type=1, nonce=None):
        Servers.nonce += 1
        params = {"auth_type": auth, "data": data, "nonce": nonce or b"%016X" % Servers.nonce, "pv": b"mini",
                  "ts": str(int(time.time())).encode(), "uid": b"1001", "v": b"1.0.0"}
        _, query = client_query(params, auth, token, key_no, sign_type, self.pwd)
        return ("GET /tarvo%s?%s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\nuser-agent:selftest\r\n\r\n"
                % (path, query, self.ports["http"])).encode()

    def api(self, request, port=None, tls_ca=None):
        raw = http_exchange(port or self.ports["http"], request, tls_ca)
        head, _, body = raw.partition(b"\r\n\r\n")
        return head, body

    # --- API -----------------------------------------------------------------------

    def test_signed_request_gets_json_and_the_connection_closes(self):
        head, body = self.api(self.signed("/user/wallet"))
        self.assertTrue(head.startswith(b"HTTP/1.0 200 OK"))
        self.assertIn(b"Content-Length: %d" % len(body), head)
        answer = json.loads(body)
        self.assertEqual((answer["result"], answer["basicbalance"]), (0, "12.50"))
        rec = self.ctl.get("/requests?kind=api")[-1]
        self.assertEqual((rec["path"], rec["sign_ok"], rec["outcome"]), ("/user/wallet", True, "ok"))
        self.assertIn("user-agent:selftest", rec["headers"])

    def test_an_update_is_offered_only_when_a_knob_asks(self):
        ask = lambda: json.loads(self.api(self.signed("/config/update", b"key", b"package_name=&netmode="))[1])
        self.ctl.post("/reset")
        self.assertEqual((ask()["new_version"], ask()["update_addr"]), ("", ""))
        self.ctl.post("/knobs", {"update_offer": True})
        offer = ask()
        self.assertEqual(offer["new_version"], "9.9.9")
        self.assertTrue(offer["update_addr"].endswith("/update/tarvo-setup.bin"))
        self.ctl.post("/knobs", {"update_offer": {"new_version": "2.0.0", "update_info": "x"}})
        self.assertEqual((ask()["new_version"], ask()["update_info"]), ("2.0.0", "x"))
        self.ctl.post("/reset")

    def test_every_task_path_answers_zero_with_a_good_signature(self):
        key_paths = {"/account/login": b"account=1001&passwd=" + self.pwd + b"&ptype=&netmode=",
                     "/statistic/cpc": b"", "/config/update": b"package_name=&netmode=",
                     "/statistic/install": b"ptype=pc&device_id=00-11", "/contacts/backup": b"vcard_contacts",
                     "/config/app": b"flag=0"}
        import service
        for path in sorted(set(service.TASKS)):
            with self.subTest(path):
                if path in key_paths:
                    req = self.signed(path, b"key", key_paths[path])
                else:
                    data = {"/call": b"callee=013912345678", "/fn/add": b"number=1", "/user/show_num": b"operate=search",
                            "/user/bind_submit": b"new_phone=1&code=1234",
                            "/user/bind_req": b"passwd=" + self.pwd + b"&new_phone=1",
                            "/fn/modify": b"old_number=13900000002&new_number=13900000009",
                            "/user/change_pwd": ("old_passwd=%s&new_passwd=%s" % (
                                wire.rc4(b"fkm_lirc_wmvtzb&*#094", b"tarvo123").hex(),
                                wire.rc4(b"fkm_lirc_wmvtzb&*#094", b"tarvo123").hex())).encode()}.get(path, b"")
                    self.ctl.post("/reset")
                    req = self.signed(path, b"uid", data)
                answer = json.loads(self.api(req)[1])
                self.assertIn(answer["result"], (0, "ok"), answer)
        conf = json.loads(self.api(self.signed("/config/app", b"key", b"flag=0"))[1])
        boot = conf["defaultconfig"]["bootini"]
        self.assertEqual(boot["driect_call"]["sip_port"], [self.ports["sip_relay"]])
        self.assertEqual(boot["push_connect_url"]["port"], [self.ports["push"]])

    def test_the_daily_sign_on_credits_once_a_day(self):
        check_in = lambda: json.loads(self.api(self.signed("/check_in"))[1])
        self.assertEqual(check_in()["result"], 0)
        again = check_in()
        self.assertEqual((again["result"], again["reason"]), (1, "\u60a8\u5df2\u7b7e\u5230"))
        self.ctl.post("/reset")
        self.assertEqual(check_in()["result"], 0, "a fresh service has no sign-on yet")

    def test_a_reset_brings_back_the_accounts_first_password(self):
        key = b"fkm_lirc_wmvtzb&*#094"
        change = ("old_passwd=%s&new_passwd=%s" % (wire.rc4(key, b"tarvo123").hex(),
                                                   wire.rc4(key, b"other789").hex())).encode()
        self.assertEqual(json.loads(self.api(self.signed("/user/change_pwd", b"uid", change))[1])["result"], 0)
        # Signed with the old password now: refused.
        self.assertNotEqual(json.loads(self.api(self.signed("/user/wallet"))[1])["result"], 0)
        self.ctl.post("/reset")
        self.assertEqual(json.loads(self.api(self.signed("/user/wallet"))[1])["result"], 0)

    def test_notice_answer_fits_the_clients_cut(self):
        raw = self.api(self.signed("/config/sysmsg", b"uid", b"flag=0"))[1].decode("ascii")
        # The client cuts the content out of the raw text: before "redirect_type",
        # from "content", from the first colon, minus 3 and 4 characters.
        text = raw.split("redirect_type")[0]
        text = text[text.index("content"):]
        text = text[text.index(":"):][3:-4]
        self.assertEqual(text.replace("\\n", "\r\n"), "Welcome to the demo service.\r\nEnjoy your calls.")
        self.assertEqual(json.loads(raw)["syslist"][0]["redirect_type"], "out")

    def test_reused_nonce_and_bad_signature_are_refused(self):
        first = self.signed("/user/credits", nonce=b"SAMENONCE0000001")
        self.assertEqual(json.loads(self.api(first)[1])["result"], 0)
        self.assertEqual(json.loads(self.api(first)[1])["result"], 409)
        tampered = self.signed("/user/credits").replace(b"v=1.0.0", b"v=1.0.1")
        answer = json.loads(self.api(tampered)[1])
        self.assertEqual(answer["result"], 403)

    def test_token_renewal_after_403(self):
        self.ctl.post("/knobs", {"token_403": {"count": 1, "tk": "T0KEN", "an": 2, "kn": 9}})
        answer = json.loads(self.api(self.signed("/user/wallet"))[1])
        self.assertEqual((answer["result"], answer["tk"], answer["an"], answer["kn"]), (403, "T0KEN", 2, 9))
        self.assertEqual(json.loads(self.api(self.signed("/user/wallet"))[1])["result"], 403)
        renewed = self.signed("/user/wallet", token=b"T0KEN", key_no=9, sign_type=2)
        self.assertEqual(json.loads(self.api(renewed)[1])["result"], 0)

    def test_fault_knobs(self):
        cases = [
            ({"mode": "close_before_head"}, lambda raw: self.assertEqual(raw, b"")),
            ({"mode": "partial_head"}, lambda raw: self.assertNotIn(b"\r\n\r\n", raw)),
            ({"mode": "empty"}, lambda raw: self.assertTrue(raw.endswith(b"\r\n\r\n"))),
            ({"mode": "not_json"}, lambda raw: self.assertTrue(raw.endswith(b"<html>abc</html>"))),
            ({"mode": "code", "code": 7, "reason": "x"},
             lambda raw: self.assertEqual(json.loads(raw.partition(b"\r\n\r\n")[2]), {"result": 7, "reason": "x"})),
            ({"mode": "no_answer", "delay_ms": 300}, lambda raw: self.assertEqual(raw, b"")),
            ({"mode": "status", "status": 500}, lambda raw: self.assertTrue(raw.startswith(b"HTTP/1.0 500"))),
            ({"mode": "cut_body", "cut": 5}, lambda raw: (
                self.assertIn(b"Content-Length: ", raw),
                self.assertEqual(raw.partition(b"\r\n\r\n")[2], b'{"res'))),
        ]
        for fault, check in cases:
            with self.subTest(fault["mode"]):
                self.ctl.post("/knobs", {"api_faults": {"/user/wallet": dict(fault, count=1)}})
                request = self.signed("/user/wallet")
                check(http_exchange(self.ports["http"], request))
                # count 1: the next request is answered normally again; the client
                # retries an unanswered request with the same address and nonce
                retry = request if fault["mode"] in ("close_before_head", "partial_head", "no_answer") \
                    else self.signed("/user/wallet")
                self.assertEqual(json.loads(self.api(retry)[1])["result"], 0)
        self.ctl.post("/knobs", {"api_faults": {"*": {"mode": "slow", "delay_ms": 300}}})
        t0 = time.monotonic()
        self.assertEqual(json.loads(self.api(self.signed("/fn/query"))[1])["result"], 0)
        self.assertGreaterEqual(time.monotonic() - t0, 0.25)

    def test_the_family_limit_knob_is_the_checks_max_num_and_the_adds_limit(self):
        query = lambda: json.loads(self.api(self.signed("/fn/query"))[1])
        add = lambda n: json.loads(self.api(self.signed("/fn/add", data=b"number=" + n))[1])
        self.assertEqual(query()["max_num"], 3)
        self.ctl.post("/knobs", {"family_max": 2})
        self.assertEqual((query()["max_num"], query()["number_list"]), (2, ["13900000002"]))
        self.assertEqual(add(b"13900000005")["result"], 0)
        refused = add(b"13900000006")
        self.assertEqual(refused["result"], 3)
        self.assertIn(" 2 ", refused["reason"])
        self.assertEqual(query()["number_list"], ["13900000002", "13900000005"])

    def test_https_with_and_without_the_test_ca(self):
        req = self.signed("/account/login", b"key", b"account=13800000001&passwd=" + self.pwd + b"&ptype=&netmode=")
        head, body = self.api(req, self.ports["https"], tls_ca=self.state["ca_file"])
        self.assertEqual(json.loads(body)["uid"], "1001")
        self.assertEqual(self.ctl.get("/requests?kind=api")[-1]["scheme"], "https")
        with self.assertRaises(ssl.SSLError):
            self.api(req, self.ports["https"], tls_ca="")

    # --- error reports, updates, web ---------------------------------------------

    def test_error_report_config_and_upload(self):
        self.ctl.post("/knobs", {"errlog_config": {"upflag": 0, "size": 4096}})
        raw = http_exchange(self.ports["errreport"],
                            b"GET /reportcontrol.action?bid=tarvo&pv=mini&v=1.0.0&sipv=z_v2 HTTP/1.0\r\n\r\n")
        self.assertEqual(json.loads(raw.partition(b"\r\n\r\n")[2]), {"result": 0, "upflag": 0, "size": 4096})
        body = (b'content={"bid":"tarvo","call":"","called":"","pv":"mini","sipv":"z","uid":"1001","v":"1.0.0"}\n'
                b'&list=[{"category":"mini_sip_error","detail":"d","src":"s","summary":"x"}\n]')
        req = (b"POST /reportlist.action HTTP/1.0\r\nContent-Length: %d\r\n"
               b"Content-Type: application/x-www-form-urlencoded\r\n\r\n" % len(body)) + body
        raw = http_exchange(self.ports["errreport"], req)
        self.assertEqual(json.loads(raw.partition(b"\r\n\r\n")[2])["result"], 0)
        rec = self.ctl.get("/requests?kind=errreport")[-1]
        self.assertEqual(rec["list"][0]["category"], "mini_sip_error")
        self.assertEqual(rec["content"]["uid"], "1001")

    def test_update_downloads(self):
        self.ctl.post("/update/file", {"name": "f.bin", "size": 2048})
        want = double.servers.demo_update_file(2048)
        for query, has_length in (("", True), ("?nolength=1", False), ("?chunk=1024&delay_ms=50", True)):
            with self.subTest(query):
                raw = http_exchange(self.ports["update"], b"GET /update/f.bin%s HTTP/1.0\r\n\r\n" % query.encode())
                head, _, body = raw.partition(b"\r\n\r\n")
                self.assertEqual(body, want)
                self.assertEqual(b"Content-Length: 2048" in head, has_length)
        raw = http_exchange(self.ports["update"], b"GET /update/f.bin?cut=1000 HTTP/1.0\r\n\r\n")
        self.assertEqual(len(raw.partition(b"\r\n\r\n")[2]), 1000)
        self.assertTrue(http_exchange(self.ports["update"], b"GET /update/none HTTP/1.0\r\n\r\n")
                        .startswith(b"HTTP/1.0 404"))

    def test_update_port_speaks_https_too_and_records_which(self):
        self.ctl.post("/update/file", {"name": "s.bin", "size": 300})
        for tls_ca, scheme in ((self.state["ca_file"], "https"), (None, "http")):
            with self.subTest(scheme):
                raw = http_exchange(self.ports["update"], b"GET /update/s.bin HTTP/1.0\r\n\r\n", tls_ca=tls_ca)
                self.assertEqual(raw.partition(b"\r\n\r\n")[2], double.servers.demo_update_file(300))
                rec = [r for r in self.ctl.get("/requests?kind=update") if r["path"] == "/update/s.bin"][-1]
                self.assertEqual(rec["scheme"], scheme)

    def test_advert_pictures_are_pictures(self):
        for path, size in (("/img/000101_1.png", (280, 80)), ("/img/000102_1.png?w=120&h=30", (120, 30))):
            with self.subTest(path):
                raw = http_exchange(self.ports["web"], b"GET %s HTTP/1.0\r\n\r\n" % path.encode())
                head, _, body = raw.partition(b"\r\n\r\n")
                self.assertTrue(head.startswith(b"HTTP/1.0 200"))
                self.assertIn(b"image/png", head.lower())
                self.assertEqual(body[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", body[16:24]), size)
                self.assertEqual(zlib.crc32(body[12:29]) & 0xFFFFFFFF, struct.unpack(">I", body[29:33])[0])
        # Two adverts do not look alike.
        one = http_exchange(self.ports["web"], b"GET /img/000101_1.png HTTP/1.0\r\n\r\n")
        two = http_exchange(self.ports["web"], b"GET /img/000101_2.png HTTP/1.0\r\n\r\n")
        self.assertNotEqual(one.partition(b"\r\n\r\n")[2], two.partition(b"\r\n\r\n")[2])

    # --- push ------------------------------------------------------------------------

    def push_connect(self, password="tarvo123"):
        s = socket.create_connection(("127.0.0.1", self.ports["push"]), timeout=TIMEOUT)
        self.addCleanup(s.close)
        s.sendall(wire.push_login_packet("tarvo", "00-11-22-33-44-55", "1.0.0", "1001", password))
        return s

    @staticmethod
    def read_packet(s):
        buf = b""
        while len(buf) < 8:
            chunk = s.recv(8 - len(buf))
            if not chunk:
                return None
            buf += chunk
        length = wire.push_header(buf)[2]
        while len(buf) < 8 + length:
            buf += s.recv(8 + length - len(buf))
        return buf

    def test_push_login_heartbeat_message_offline_and_drop(self):
        s = self.push_connect()
        answer = self.read_packet(s)
        self.assertEqual(answer[:4], b"\x20\x01\xc0\x01")
        self.assertEqual(json.loads(wire.rc4(wire.PUSH_KEY, answer[8:])), {"result": 0})
        login = [r for r in self.ctl.get("/requests?kind=push") if r["event"] == "login"][-1]
        self.assertEqual((login["body"]["brandid"], login["body"]["password_ok"], login["compact"]), ("2", True, True))
        s.sendall(wire.push_packet(0, wire.PUSH_HEARTBEAT))
        self.assertEqual(self.read_packet(s), b"\x20\x01\xc0\x02\x00\x00\x00\x00")
        msg = {"title": "t", "content": "\u4f60\u597d", "push_id": "77"}
        self.assertEqual(self.ctl.post("/push/message", {"message": msg, "coalesce": True, "repeat": 2})["connections"], 1)
        for _ in range(2):
            pkt = self.read_packet(s)
            self.assertEqual(pkt[2:4], b"\x06\x01")
            self.assertEqual(json.loads(pkt[8:]), msg)
            self.assertIn(b"\\u4f60", pkt)
        self.ctl.post("/knobs", {"push_split_ms": 50})
        self.ctl.post("/push/message", {"message": msg})
        self.assertEqual(json.loads(self.read_packet(s)[8:]), msg)
        self.ctl.post("/push/offline", {})
        self.assertEqual(self.read_packet(s)[:8], b"\x20\x01\xc0\x03\x00\x00\x00\x00")
        self.ctl.post("/push/drop", {})
        self.assertIsNone(self.read_packet(s))
        self.assertEqual(self.ctl.get("/counters")["push_heartbeats"], 1)

    def test_push_login_refusals(self):
        s = self.push_connect(password="wrong")
        self.assertNotEqual(json.loads(wire.rc4(wire.PUSH_KEY, self.read_packet(s)[8:]))["result"], 0)
        self.ctl.post("/knobs", {"push_login_result": 3, "push_heartbeat_answer": False})
        s = self.push_connect()
        self.assertEqual(json.loads(wire.rc4(wire.PUSH_KEY, self.read_packet(s)[8:])), {"result": 3})
        s.sendall(wire.push_packet(0, wire.PUSH_HEARTBEAT))
        s.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            s.recv(8)

    def test_push_one_session_ends_the_older_one(self):
        first = self.push_connect()
        self.assertEqual(json.loads(wire.rc4(wire.PUSH_KEY, self.read_packet(first)[8:])), {"result": 0})
        # Without the knob two sessions of one account live side by side.
        second = self.push_connect()
        self.read_packet(second)
        self.ctl.post("/knobs", {"push_one_session": True})
        third = self.push_connect()
        self.assertEqual(json.loads(wire.rc4(wire.PUSH_KEY, self.read_packet(third)[8:])), {"result": 0})
        for older in (first, second):
            self.assertEqual(self.read_packet(older)[:8], b"\x20\x01\xc0\x03\x00\x00\x00\x00")
            self.assertIsNone(self.read_packet(older))
        # Only this test's sessions: an earlier test's closed connection that
        # the double has not yet seen close (a loaded machine) is ended too.
        ours = {"%s:%d" % s.getsockname() for s in (first, second)}
        ended = [r for r in self.ctl.get("/requests?kind=push")
                 if r["event"] == "forced_offline" and r.get("peer") in ours]
        self.assertEqual(len(ended), 2)

    def test_push_down_refuses_connections_until_up(self):
        s = self.push_connect()
        self.read_packet(s)
        self.assertEqual(self.ctl.post("/push/down", {})["connections"], 1)
        self.assertIsNone(self.read_packet(s))
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", self.ports["push"]), timeout=TIMEOUT)
        self.ctl.post("/push/up", {})
        again = self.push_connect()
        self.assertEqual(json.loads(wire.rc4(wire.PUSH_KEY, self.read_packet(again)[8:])), {"result": 0})
        self.assertEqual([r["event"] for r in self.ctl.get("/requests?kind=push") if r["event"] in ("down", "up")],
                         ["down", "up"])
        # A reset brings a server that is down back up.
        self.ctl.post("/push/down", {})
        self.ctl.post("/reset", {})
        self.push_connect()

    # --- UDP ---------------------------------------------------------------------------

    def udp(self):
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(u.close)
        u.bind(("127.0.0.1", 0))
        u.settimeout(1.0)
        return u

    def test_relay_checks_datagrams_and_counts_keepalives(self):
        u = self.udp()
        relay = ("127.0.0.1", self.ports["sip_relay"])
        good = wire.sip_frame(b"OPTIONS sip:x SIP/2.0\r\nCall-ID: abc\r\n\r\n")
        for data in (good, good[:-1] + b"\x07", good[:12] + b"\x00" + good[13:], b"OPTIONS sip:x SIP/2.0\r\n\r\n",
                     wire.SIP_KEEPALIVE, wire.SIP_KEEPALIVE, b"xy"):
            u.sendto(data, relay)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            snap = self.ctl.get("/sip")
            if snap["stats"]["keepalives"] == 2 and snap["stats"]["frame_errors"] == 4:
                break
            time.sleep(0.05)
        self.assertEqual(snap["stats"]["framed_from_client"], 1)
        self.assertEqual(snap["stats"]["keepalives"], 2)
        self.assertEqual(snap["stats"]["frame_errors"], 4, snap["errors"])
        self.assertEqual([e["error"].split(" ")[0] for e in snap["errors"]], ["trailing", "length", "unframed", "short"])
        self.assertEqual(snap["messages"][0]["call_id"], "abc")

    def test_probe_echo_and_its_knobs(self):
        u = self.udp()
        echo = self.ports["echo"][0]
        probe = b"pong from zq softphone to 127.0.0.1:%d\x00" % echo
        u.sendto(probe, ("127.0.0.1", self.ports["sip_relay"]))
        self.assertEqual(u.recvfrom(256)[0], probe)
        self.ctl.post("/knobs", {"probe_faults": {str(echo): {"drop": 1, "mangle": True, "delay_ms": 200}}})
        u.sendto(probe, ("127.0.0.1", echo))
        u.settimeout(0.5)
        with self.assertRaises(socket.timeout):
            u.recvfrom(256)
        u.settimeout(2.0)
        t0 = time.monotonic()
        u.sendto(probe, ("127.0.0.1", echo))
        reply = u.recvfrom(256)[0]
        self.assertGreaterEqual(time.monotonic() - t0, 0.15)
        self.assertEqual(len(reply), len(probe))
        self.assertNotEqual(reply, probe)

    def test_knobs_file_is_applied(self):
        with open(self.state["knobs_file"], "w") as f:
            json.dump({"errlog_config": {"upflag": 1, "size": 9}}, f)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and self.ctl.get("/knobs")["errlog_config"]["size"] != 9:
            time.sleep(0.05)
        self.assertEqual(self.ctl.get("/knobs")["errlog_config"], {"upflag": 1, "size": 9})
        os.remove(self.state["knobs_file"])


class RelayForwarding(unittest.TestCase):
    """The relay between a client and a registrar played by this test."""

    def setUp(self):
        import service
        import sip
        self.svc = service.Service(KEYS_FOR_RELAY)
        self.registrar = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.registrar.bind(("127.0.0.1", 0))
        self.registrar.settimeout(TIMEOUT)
        self.stop = double.servers.Stop()
        self.udp = sip.UdpSide(self.svc, self.stop, registrar_port=self.registrar.getsockname()[1], echo_ports=[])
        self.udp.start()
        self.client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.client.bind(("127.0.0.1", 0))
        self.client.settimeout(1.0)
        self.relay = ("127.0.0.1", self.udp.relay_port)

    def tearDown(self):
        self.stop.event.set()
        self.udp.join()
        self.registrar.close()
        self.client.close()

    def test_unframes_towards_the_registrar_and_frames_back(self):
        request = b"REGISTER sip:127.0.0.1 SIP/2.0\r\nCall-ID: r1\r\n\r\n"
        self.client.sendto(wire.sip_frame(request), self.relay)
        got, upstream = self.registrar.recvfrom(65535)
        self.assertEqual(got, request)
        answer = b"SIP/2.0 401 Unauthorized\r\nCall-ID: r1\r\n\r\n"
        self.registrar.sendto(answer, upstream)
        framed, sender = self.client.recvfrom(65535)
        self.assertEqual(sender, self.relay)
        self.assertEqual(wire.sip_unframe(framed), answer)
        # The knobs: one answer dropped, then answers sent unframed.
        self.svc.set_knobs({"sip_drop_to_client": 1, "sip_plain_to_client": True})
        self.registrar.sendto(answer, upstream)
        self.registrar.sendto(answer + b"x", upstream)
        self.assertEqual(self.client.recvfrom(65535)[0], answer + b"x")
        stats = self.udp.snapshot()["stats"]
        self.assertEqual((stats["dropped_to_client"], stats["to_client"]), (1, 2))

    def test_refused_registers_are_answered_by_the_relay(self):
        request = (b"REGISTER sip:127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK1\r\n"
                   b"From: <sip:1001@127.0.0.1>;tag=a\r\nTo: <sip:1001@127.0.0.1>\r\nCall-ID: r2\r\n"
                   b"CSeq: 1 REGISTER\r\nContent-Length: 0\r\n\r\n")
        self.svc.set_knobs({"sip_refuse_register": 1})
        self.client.sendto(wire.sip_frame(request), self.relay)
        framed, sender = self.client.recvfrom(65535)
        self.assertEqual(sender, self.relay)
        answer = wire.sip_unframe(framed)
        self.assertTrue(answer.startswith(b"SIP/2.0 403 Forbidden\r\n"), answer)
        for line in (b"Via: SIP/2.0/UDP 127.0.0.1:5060;branch=z9hG4bK1", b"From: <sip:1001@127.0.0.1>;tag=a",
                     b"Call-ID: r2", b"CSeq: 1 REGISTER", b"Content-Length: 0"):
            self.assertIn(line + b"\r\n", answer)
        self.assertIn(b"To: <sip:1001@127.0.0.1>;tag=", answer)
        self.registrar.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            self.registrar.recvfrom(65535)
        # The count used up, the next REGISTER reaches the registrar.
        self.client.sendto(wire.sip_frame(request), self.relay)
        self.registrar.settimeout(TIMEOUT)
        self.assertEqual(self.registrar.recvfrom(65535)[0], request)
        self.assertEqual(self.udp.snapshot()["stats"]["refused_registers"], 1)
        # Out of service instead: 503.
        self.svc.set_knobs({"sip_refuse_register": 1, "sip_refuse_register_status": 503})
        self.client.sendto(wire.sip_frame(request), self.relay)
        answer = wire.sip_unframe(self.client.recvfrom(65535)[0])
        self.assertTrue(answer.startswith(b"SIP/2.0 503 Service Unavailable\r\n"), answer)
        self.assertEqual(self.udp.snapshot()["stats"]["refused_registers"], 2)

    def test_unframed_sip_is_dropped_unless_allowed(self):
        plain = b"OPTIONS sip:127.0.0.1 SIP/2.0\r\n\r\n"
        self.client.sendto(plain, self.relay)
        self.registrar.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            self.registrar.recvfrom(65535)
        self.svc.set_knobs({"sip_accept_unframed": True})
        self.client.sendto(plain, self.relay)
        self.registrar.settimeout(TIMEOUT)
        self.assertEqual(self.registrar.recvfrom(65535)[0], plain)
        self.assertEqual(self.udp.snapshot()["stats"]["unframed_from_client"], 2)


class TimeToLive(unittest.TestCase):
    def test_double_stops_itself_at_its_ttl(self):
        folder = tempfile.mkdtemp(prefix="tarvo-double-ttl-")
        d = double.Double(folder, ttl=1, sip_peers=False)
        state = d.start()
        try:
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and os.path.exists(os.path.join(folder, "state.json")):
                time.sleep(0.1)
            self.assertFalse(os.path.exists(os.path.join(folder, "state.json")))
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", state["ports"]["http"]), timeout=1).close()
        finally:
            d.stop()
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    watchdog.arm(90)
    unittest.main(verbosity=2)
