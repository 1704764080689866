#!/usr/bin/env python3
"""Known answers for the double's own RC4, signature, push framing and SIP
framing, and the signature check of its API: the client's C++ code must agree
with these bytes, so they are pinned here independently of it."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import service  # noqa: E402
import watchdog  # noqa: E402
import wire  # noqa: E402

KEYS = wire.load_keys()


def client_query(params, auth, token=b"", key_no=1, sign_type=1, password_md5=b"", encode=wire.url_encode):
    """Builds a query the way the client does: sorted common parameters, empty
    ones left out, data raw in the text to sign and form-encoded in the query."""
    text = b""
    query = ""
    for name in sorted(params):
        value = params[name]
        if not value:
            continue
        text += name.encode() + b"=" + value
        shown = encode(value) if name == "data" else value.decode("latin-1")
        query += "%s=%s&" % (name, shown)
    if auth == b"uid":
        text += password_md5
    return text, query + "sign=" + wire.request_sign(KEYS, text, token, key_no, sign_type)


class KnownAnswers(unittest.TestCase):
    def test_push_login_packet_for_the_demo_values(self):
        pkt = wire.push_login_packet("tarvo", "00-11-22-33-44-55", "1.0.0", "1001", "abc")
        self.assertEqual(pkt[:8].hex(" "), "20 01 00 01 00 00 00 79")
        self.assertEqual(pkt[8:16].hex(), "b035e48c9a035c44")
        plain = wire.rc4(wire.PUSH_KEY, pkt[8:])
        self.assertEqual(plain, b'{"body":{"brandid":"2","deviceid":"00-11-22-33-44-55","netmode":"0",'
                                b'"password":"abc","pv":"0","uid":"1001","v":"1.0.0"}}\n')

    def test_push_brand_names(self):
        for brand, want in (("tarvo", b'"brandid":"2"'), ("lumor", b'"brandid":"5"'), ("zq", b'"brandid":"0"')):
            self.assertIn(want, wire.push_login_body(brand, "d", "1", "u", "p"))
        self.assertNotIn(b"brandid", wire.push_login_body("other", "d", "1", "u", "p"))

    def test_sip_framing_of_options(self):
        self.assertEqual(wire.sip_frame(b"OPTIONS").hex(" "),
                         "01 02 01 01 01 00 00 00 00 00 00 00 07 61 1b ca 65 9b f4 90 00")

    def test_sip_framing_of_a_500_byte_message(self):
        framed = wire.sip_frame(b"x" * 500)
        self.assertEqual(len(framed), 514)
        self.assertEqual(framed[11:13], b"\x01\xf4")
        self.assertEqual(framed[513], 0)
        self.assertEqual(wire.sip_unframe(framed), b"x" * 500)

    def test_strict_unframing_names_each_fault(self):
        good = wire.sip_frame(b"REGISTER sip:x SIP/2.0\r\n\r\n")
        cases = {
            "short": good[:10],
            "bad header": b"\x01\x02\x01\x01\x02" + good[5:],
            "length field": good[:12] + bytes([good[12] + 1]) + good[13:],
            "trailing byte": good[:-1] + b"\x01",
            "length field (missing trailer)": good[:-1],
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(wire.FrameError):
                    wire.sip_unframe(data)

    def test_rc4_published_vectors(self):
        self.assertEqual(wire.rc4(b"Key", b"Plaintext").hex(), "bbf316e8d940af0ad3")
        self.assertEqual(wire.rc4(b"Wiki", b"pedia").hex(), "1021bf0420")
        self.assertEqual(wire.rc4(b"Secret", b"Attack at dawn").hex(), "45a01f645fc35b383552544b9bf5")

    def test_md5_rfc_vectors(self):
        self.assertEqual(wire.md5_hex(b""), "d41d8cd98f00b204e9800998ecf8427e")
        self.assertEqual(wire.md5_hex(b"message digest"), "f96b697d7cb7938d525a2f31aaf161d0")

    def test_key_selection(self):
        for n in (0, 14, 99, -1):
            self.assertEqual(wire.select_key(KEYS, n), KEYS[13])
        self.assertEqual(wire.select_key(KEYS, 1), b"ftve4cpk96Rft0Jd")
        self.assertEqual(wire.select_key(KEYS, 13), KEYS[12])

    def test_signature_algorithms(self):
        text = b"auth_type=keynonce=0123456789ABCdefpv=minits=1700000000v=1.0.0"
        key1 = KEYS[0]
        h1 = wire.md5_hex(text + key1).encode()
        self.assertEqual(wire.request_sign(KEYS, text), wire.md5_hex(h1 + key1))
        # A token replaces the key as the secret; the selected key still closes the digest.
        h1t = wire.md5_hex(text + b"tok").encode()
        self.assertEqual(wire.request_sign(KEYS, text, b"tok", 5, 1), wire.md5_hex(h1t + KEYS[4]))
        self.assertEqual(wire.request_sign(KEYS, text, b"", 3, 2), wire.md5_hex(wire.rc4(KEYS[2], text) + KEYS[2]))
        self.assertEqual(wire.request_sign(KEYS, text, b"", 1, 3), "")

    def test_url_encode_and_decode(self):
        self.assertEqual(wire.url_encode("a b/\u4e2d".encode("gbk")), "a+b%2F%D6%D0")
        self.assertEqual(wire.form_decode("callee%3D0139+x%2"), b"callee=0139 x%2")


class SignatureCheck(unittest.TestCase):
    """The service accepts the text to sign that the client builds and refuses any change."""

    def setUp(self):
        self.svc = service.Service(KEYS)
        self.pwd = wire.md5_hex(self.svc.account["password"]).encode()

    def params(self, **extra):
        p = {"auth_type": b"uid", "nonce": b"1A2B3C4D5E6Fa7b8", "pv": b"mini", "ts": b"1700000000",
             "uid": b"1001", "v": b"1.0.0", "invitedby": b"", "invitedway": b"", "data": b""}
        p.update(extra)
        return p

    def test_example_text_to_sign_is_accepted(self):
        text, query = client_query(self.params(), b"uid", password_md5=self.pwd)
        self.assertEqual(text, b"auth_type=uidnonce=1A2B3C4D5E6Fa7b8pv=minits=1700000000uid=1001v=1.0.0" + self.pwd)
        self.assertTrue(query.startswith("auth_type=uid&nonce=1A2B3C4D5E6Fa7b8&pv=mini&ts=1700000000&uid=1001&v=1.0.0&sign="))
        # Pinned values, for the client's own tests to compare with.
        self.assertTrue(query.endswith("sign=54ab222cd6963e8bd5066ec717dc4cc2"))
        self.assertEqual(wire.request_sign(KEYS, text, b"", 1, 2), "93b5492837cc95781a4b64e621ad03e2")
        ok, why, _ = self.svc.check_signature(wire.split_query(query))
        self.assertTrue(ok, why)

    def test_recall_data_is_signed_raw_and_sent_encoded(self):
        text, query = client_query(self.params(data=b"callee=013912345678"), b"uid", password_md5=self.pwd)
        self.assertIn(b"data=callee=013912345678", text)
        self.assertIn("data=callee%3D013912345678&", query)
        self.assertTrue(self.svc.check_signature(wire.split_query(query))[0])

    def test_changed_parameter_or_wrong_secret_is_refused(self):
        _, query = client_query(self.params(data=b"callee=013912345678"), b"uid", password_md5=self.pwd)
        changed = {
            "callee": query.replace("013912345678", "013912345679"),
            "ts": query.replace("ts=1700000000", "ts=1700000001"),
            "added parameter": query.replace("pv=mini&", "pv=mini&invitedway=ad&"),
            "dropped uid": query.replace("uid=1001&", ""),
            "auth type": query.replace("auth_type=uid", "auth_type=key"),
        }
        for name, q in changed.items():
            with self.subTest(name):
                self.assertFalse(self.svc.check_signature(wire.split_query(q))[0])
        for name, kw in {"other key": {"key_no": 2}, "algorithm 2": {"sign_type": 2},
                         "token": {"token": b"t0k"}, "no password digest": {}}.items():
            with self.subTest(name):
                pwd = b"" if name == "no password digest" else self.pwd
                _, q = client_query(self.params(), b"uid", password_md5=pwd, **kw)
                self.assertFalse(self.svc.check_signature(wire.split_query(q))[0])

    def test_issued_token_becomes_the_only_grant(self):
        self.svc.issue_token({"tk": "newtoken", "an": 2, "kn": 7})
        p = self.params(nonce=b"N2")
        _, with_token = client_query(p, b"uid", b"newtoken", 7, 2, self.pwd)
        _, with_key = client_query(p, b"uid", password_md5=self.pwd)
        self.assertTrue(self.svc.check_signature(wire.split_query(with_token))[0])
        self.assertFalse(self.svc.check_signature(wire.split_query(with_key))[0])

    def test_api_answers_and_refusals(self):
        def call(path, auth, data=b"", nonce=b"N"):
            _, q = client_query(self.params(auth_type=auth, data=data, nonce=nonce), auth, password_md5=self.pwd)
            return self.svc.handle_api("tarvo", path, wire.split_query(q), "http")[0]
        self.assertEqual(call("/user/wallet", b"uid", nonce=b"A")["basicbalance"], "12.50")
        self.assertEqual(call("/user/wallet", b"uid", nonce=b"A")["result"], 409)  # nonce reused
        self.assertEqual(call("/user/wallet", b"key", nonce=b"B")["result"], 401)  # wrong auth for the path
        login = call("/account/login", b"key", b"account=1001&passwd=" + self.pwd + b"&ptype=&netmode=", b"C")
        self.assertEqual((login["result"], login["uid"]), (0, "1001"))
        bad = call("/account/login", b"key", b"account=1001&passwd=00&ptype=&netmode=", b"D")
        self.assertNotEqual(bad["result"], 0)
        self.assertIn("reason", bad)
        self.assertEqual(call("/nope", b"uid", nonce=b"E")["result"], 404)

    def test_change_password_deciphers_the_hex_texts(self):
        key = b"fkm_lirc_wmvtzb&*#094"
        old = wire.rc4(key, b"tarvo123").hex()
        new = wire.rc4(key, b"newpass99").hex()
        data = ("old_passwd=%s&new_passwd=%s" % (old, new)).encode()
        _, q = client_query(self.params(data=data), b"uid", password_md5=self.pwd)
        answer = self.svc.handle_api("tarvo", "/user/change_pwd", wire.split_query(q), "http")[0]
        self.assertEqual(answer["result"], 0)
        self.assertEqual(self.svc.account["password"], "newpass99")


if __name__ == "__main__":
    watchdog.arm(45)
    unittest.main(verbosity=2)
