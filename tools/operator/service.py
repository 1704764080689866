"""The operator's API as a test double: demo account, signature check, nonce
memory, token renewal, fault knobs and one answer per task path.

Pure logic, no sockets: `Service.handle_api(...)` takes a parsed request and
returns what the HTTP layer should do. Everything here is guarded by one lock
because the HTTP, HTTPS, push and SIP threads all read and change it.
"""

import copy
import json
import secrets
import threading
import time

import wire

DEMO_ACCOUNT = {
    "uid": "1001",
    "password": "tarvo123",
    "mobile": "13800000001",
    "email": "demo@tarvo.test",
    "balance": "12.50",
    "vip_validtime": "2027-12-31",
    "credits": 320,
    "first": "0",
    "family_number": "13900000002",
    "family_max": 3,  # family numbers the account may hold, as the family-number form says
    "show_num_status": 1,
    "display_fee": 2500000,
}

DEMO_CONTACTS = [
    {"nickname": "Alice Wang", "mobileGeneral": ["138-0000 0011"], "phoneHome": [],
     "qqGeneral": ["10011"], "emailGeneral": ["alice@tarvo.test"], "company": "Tarvo", "remark": "demo"},
    {"nickname": "Bob", "mobileGeneral": [], "phoneHome": ["010-8888 0000"],
     "qqGeneral": [], "emailGeneral": [], "company": "", "remark": ""},
    {"nickname": "\u5f20\u4e09", "mobileGeneral": ["13900000003"], "phoneHome": [],
     "qqGeneral": [], "emailGeneral": [], "company": "", "remark": "\u670b\u53cb"},
]

# A second account on the same service (a family, a shop: two users of one
# machine), with its own password, balance, contacts and family number. The
# registrar accepts it as well, each account with its own password only.
SECOND_ACCOUNT = {
    "uid": "2002",
    "password": "second456",
    "mobile": "13800000002",
    "email": "second@tarvo.test",
    "balance": "3.75",
    "vip_validtime": "2027-06-30",
    "credits": 80,
    "first": "0",
    "family_number": "13900000020",
    "family_max": 3,
    "show_num_status": 2,
    "display_fee": 2500000,
    "contacts": [
        {"nickname": "Carol", "mobileGeneral": ["13700000021"], "phoneHome": [],
         "qqGeneral": [], "emailGeneral": [], "company": "", "remark": "second"},
    ],
}

DEMO_NOTICE = {
    "title": "\u7cfb\u7edf\u516c\u544a",
    # A real line break: the JSON text carries it as backslash-n, which the
    # client turns into CR LF; "content" must stand right before "redirect_type".
    "content": "Welcome to the demo service.\nEnjoy your calls.",
    "redirect_type": "out",
    "redirect_target": "http://127.0.0.1/notice",
    "redirect_btn_text": "\u67e5\u770b",
}

# Default fault-free knobs; README.md documents each one.
DEFAULT_KNOBS = {
    "brand": "tarvo",
    "require_signature": True,
    "ts_window_s": 0,
    "api_faults": {},
    "token_403": None,
    "errlog_config": {"upflag": 0, "size": 0},
    "push_login_result": None,
    "push_heartbeat_answer": True,
    "push_login_delay_ms": 0,
    "push_split_ms": 0,
    "push_one_session": False,
    "probe_faults": {},
    "sip_accept_unframed": False,
    "sip_plain_to_client": False,
    "sip_drop_to_client": 0,
    "sip_drop_from_client": 0,
    "sip_refuse_register": 0,
    "sip_refuse_register_status": 403,
    "registrar_max_expires": 0,
    "far_end_hangup_s": 0,
    "answers": {},
    "update_offer": None,
    "corner_popups": True,
    "info_showtime": 10,
    "family_max": None,
}

NONCE_MEMORY = 100000
RECORD_MEMORY = 5000


class Service:
    """Shared state of one running double."""

    def __init__(self, keys=None, account=None, brand="tarvo", ports=None):
        self.lock = threading.RLock()
        self.keys = keys if keys is not None else wire.load_keys()
        # The first is the demo account; a request of another account's uid
        # (or a sign-in naming it) is served as that account's.
        self.accounts = [copy.deepcopy(account or DEMO_ACCOUNT), copy.deepcopy(SECOND_ACCOUNT)]
        # What a reset brings the accounts back to (a changed password, the
        # caller-ID display switched, a bound mobile).
        self.first_accounts = copy.deepcopy(self.accounts)
        self.request_account = threading.local()
        self.families = {}
        self.knobs = copy.deepcopy(DEFAULT_KNOBS)
        self.knobs["brand"] = brand
        self.ports = ports or {}
        # Signing grant the service requires: token (bytes), algorithm, key number.
        self.grant = (b"", 1, 1)
        self.issued_tokens = []
        self.nonces = set()
        self.nonce_order = []
        self.records = []
        self.record_seq = 0
        self.counters = {}
        self.reset_families()
        self.fault_uses = {}
        self.checked_in_on = None  # the day of the account's last sign-on, "%Y-%m-%d"

    # --- knobs and records -------------------------------------------------

    def set_knobs(self, changes):
        with self.lock:
            for name, value in changes.items():
                if name not in DEFAULT_KNOBS:
                    raise KeyError("unknown knob: %s" % name)
                self.knobs[name] = value
                if name == "api_faults":
                    self.fault_uses.clear()
            return copy.deepcopy(self.knobs)

    def reset(self):
        """Back to a fresh service: default knobs, no records, default grant."""
        with self.lock:
            brand = self.knobs["brand"]
            self.knobs = copy.deepcopy(DEFAULT_KNOBS)
            self.knobs["brand"] = brand
            self.grant = (b"", 1, 1)
            self.issued_tokens = []
            self.nonces.clear()
            self.nonce_order = []
            self.records = []
            self.counters = {}
            self.fault_uses.clear()
            self.checked_in_on = None
            # In place: a request being served holds its account.
            for live, first in zip(self.accounts, self.first_accounts):
                live.clear()
                live.update(copy.deepcopy(first))
            self.reset_families()

    # --- accounts ----------------------------------------------------------------

    @property
    def account(self):
        """The account of the request being served (the demo account outside one)."""
        return getattr(self.request_account, "account", None) or self.accounts[0]

    @property
    def family(self):
        return self.families[self.account["uid"]]

    @family.setter
    def family(self, numbers):
        self.families[self.account["uid"]] = numbers

    def reset_families(self):
        self.families = {a["uid"]: [a["family_number"]] if a.get("family_number") else [] for a in self.accounts}

    def account_named(self, text):
        """The account whose uid, mobile or e-mail the text is, or None."""
        for a in self.accounts:
            if text in (a["uid"], a["mobile"], a["email"]):
                return a
        return None

    def knob(self, name):
        with self.lock:
            return copy.deepcopy(self.knobs[name])

    def record(self, kind, **fields):
        with self.lock:
            self.record_seq += 1
            rec = {"seq": self.record_seq, "kind": kind, "time": round(time.time(), 3)}
            rec.update(fields)
            self.records.append(rec)
            if len(self.records) > RECORD_MEMORY:
                del self.records[: len(self.records) - RECORD_MEMORY]
            return rec

    def count(self, name, n=1):
        with self.lock:
            self.counters[name] = self.counters.get(name, 0) + n

    def query_records(self, kind=None, since=0, path=None):
        with self.lock:
            out = [r for r in self.records if r["seq"] > since]
        if kind:
            out = [r for r in out if r["kind"] == kind]
        if path:
            out = [r for r in out if r.get("path") == path]
        return copy.deepcopy(out)

    # --- faults ----------------------------------------------------------------

    def take_fault(self, path, scheme):
        """The fault that applies to this request, consuming one use of it."""
        with self.lock:
            faults = self.knobs.get("api_faults") or {}
            for key in (path, "*"):
                fault = faults.get(key)
                if not fault:
                    continue
                if fault.get("scheme") and fault["scheme"] != scheme:
                    continue
                limit = fault.get("count", -1)
                used = self.fault_uses.get(key, 0)
                if 0 <= limit <= used:
                    continue
                self.fault_uses[key] = used + 1
                return dict(fault)
        return None

    # --- signature -------------------------------------------------------------

    def check_signature(self, pairs):
        """Checks a signed request. pairs: ordered (name, raw bytes) of the query.
        Returns (ok, why, params) with params the decoded common parameters."""
        params = {}
        sign = None
        for name, raw in pairs:
            if name == "sign":
                sign = raw.decode("latin-1")
            elif name in wire.COMMON_PARAMS:
                if name in params:
                    return False, "parameter %s given twice" % name, params
                params[name] = wire.form_decode(raw) if name == "data" else raw
            else:
                return False, "unknown parameter %s" % name, params
        for needed in ("auth_type", "nonce", "pv", "ts", "v"):
            if not params.get(needed):
                return False, "missing %s" % needed, params
        auth = params["auth_type"]
        if auth not in (b"key", b"uid"):
            return False, "auth_type must be key or uid", params
        if auth == b"uid":
            named = self.account_named(params.get("uid", b"").decode("latin-1"))
            if named is None or named["uid"] != params.get("uid", b"").decode("latin-1"):
                return False, "uid does not name the account", params
            self.request_account.account = named
        if sign is None:
            return False, "no sign parameter", params
        pwd_md5 = wire.md5_hex(self.account["password"])
        text = wire.text_to_sign(params, auth, pwd_md5)
        with self.lock:
            token, an, kn = self.grant
        expected = wire.request_sign(self.keys, text, token, kn, an)
        if not expected or sign != expected:
            return False, "signature mismatch", params
        return True, "", params

    def remember_nonce(self, nonce, keep=True):
        """False when the nonce was seen before."""
        with self.lock:
            if nonce in self.nonces:
                return False
            if not keep:
                return True
            self.nonces.add(nonce)
            self.nonce_order.append(nonce)
            if len(self.nonce_order) > NONCE_MEMORY:
                old = self.nonce_order.pop(0)
                self.nonces.discard(old)
            return True

    def issue_token(self, spec):
        """A new grant from a token_403 knob: the old grant stops working."""
        tk = spec.get("tk") or secrets.token_hex(8)
        an = int(spec.get("an", 1))
        kn = int(spec.get("kn", 1))
        with self.lock:
            self.grant = (tk.encode("latin-1"), an, kn)
            self.issued_tokens.append(tk)
        return {"result": 403, "reason": "token expired", "tk": tk, "an": an, "kn": kn}

    # --- the API ---------------------------------------------------------------

    def handle_api(self, brand, path, pairs, scheme, keep_nonce=True):
        """Returns (answer dict, record). The HTTP layer applies faults itself.
        keep_nonce False: the nonce is checked but not remembered, for a request
        that a fault leaves unanswered, so the client's retry of the same
        address is not refused as a replay."""
        self.request_account.account = None
        try:
            return self._handle_api(brand, path, pairs, scheme, keep_nonce)
        finally:
            self.request_account.account = None

    def _handle_api(self, brand, path, pairs, scheme, keep_nonce):
        params = {}
        rec = {"scheme": scheme, "brand": brand, "path": path}
        if brand != self.knob("brand"):
            rec.update(outcome="unknown brand")
            return {"result": 404, "reason": "unknown brand"}, rec
        handler = TASKS.get(path)
        if handler is None:
            rec.update(outcome="unknown path")
            return {"result": 404, "reason": "unknown path"}, rec
        ok, why, params = self.check_signature(pairs)
        data = params.get("data", b"")
        rec.update(params={k: v.decode("latin-1") for k, v in params.items()},
                   data=dict((k, v.decode("latin-1")) for k, v in wire.split_query(data)) if data else {},
                   sign_ok=ok)
        if not ok:
            rec.update(outcome=why)
            if self.knob("require_signature"):
                with self.lock:
                    token, an, kn = self.grant
                return {"result": 403, "reason": why, "tk": token.decode("latin-1"), "an": an, "kn": kn}, rec
        expected_auth = b"uid" if path in UID_PATHS else b"key"
        if params.get("auth_type") != expected_auth:
            rec.update(outcome="auth_type %s where %s is expected" % (params.get("auth_type", b"").decode("latin-1"),
                                                                     expected_auth.decode()))
            return {"result": 401, "reason": "wrong auth_type for this path"}, rec
        nonce = params.get("nonce", b"").decode("latin-1")
        if nonce and not self.remember_nonce(nonce, keep_nonce):
            rec.update(outcome="nonce reused")
            return {"result": 409, "reason": "nonce reused"}, rec
        window = self.knob("ts_window_s")
        if window:
            try:
                skew = abs(int(params.get("ts", b"0")) - time.time())
            except ValueError:
                skew = window + 1
            if skew > window:
                rec.update(outcome="ts outside window")
                return {"result": 408, "reason": "time stamp outside window"}, rec
        with self.lock:
            t403 = self.knobs.get("token_403")
            if t403 and t403.get("count", 1) > 0:
                t403["count"] = t403.get("count", 1) - 1
                if t403["count"] <= 0:
                    self.knobs["token_403"] = None
                answer = self.issue_token(t403)
                rec.update(outcome="token renewed")
                return answer, rec
        override = self.knob("answers").get(path)
        if override is not None:
            rec.update(outcome="override")
            return override, rec
        fields = {k: v.decode("latin-1") for k, v in wire.split_query(data)} if data else {}
        if path == "/account/login" and self.account_named(fields.get("account", "")) is not None:
            self.request_account.account = self.account_named(fields.get("account", ""))
        answer = handler(self, fields, params)
        rec.update(outcome="ok" if answer.get("result") in (0, "ok") else "refused")
        return answer, rec

    def demo_static_conf(self):
        p = self.ports
        return {
            "result": 0,
            "defaultconfig": {"bootini": {
                "push_connect_url": {"ip": ["127.0.0.1"], "port": [p.get("push", 0)]},
                "driect_call": {"sip_addr": ["127.0.0.1"], "sip_port": [p.get("sip_relay", 0)]},
                "Info_url": {"url": "http://127.0.0.1:%d/info" % p.get("web", 0), "width": 400,
                             "highth": 300, "on-off": "on" if self.knob("corner_popups") else "off",
                             "showtime": self.knob("info_showtime")},
                "service_phone": "400-800-1234",
            }},
        }


def _ok(**fields):
    out = {"result": 0}
    out.update(fields)
    return out


def _login(svc, f, params):
    acc = svc.account
    if f.get("account") not in (acc["uid"], acc["mobile"], acc["email"]):
        return {"result": 1003, "reason": "\u8d26\u53f7\u4e0d\u5b58\u5728"}
    if f.get("passwd") != wire.md5_hex(acc["password"]):
        return {"result": 1004, "reason": "\u5bc6\u7801\u9519\u8bef"}
    return _ok(uid=acc["uid"], email=acc["email"], mobile=acc["mobile"], first=acc["first"], balance=acc["balance"])


def _change_pwd(svc, f, params):
    key = b"fkm_lirc_wmvtzb&*#094"
    try:
        old = wire.rc4(key, bytes.fromhex(f.get("old_passwd", "")))
        new = wire.rc4(key, bytes.fromhex(f.get("new_passwd", "")))
    except ValueError:
        return {"result": 2, "reason": "bad password text"}
    if old.decode("latin-1") != svc.account["password"]:
        return {"result": 1004, "reason": "\u539f\u5bc6\u7801\u9519\u8bef"}
    if not 6 <= len(new) <= 16:
        return {"result": 2, "reason": "\u5bc6\u7801\u957f\u5ea6\u4e0d\u5bf9"}
    with svc.lock:
        svc.account["password"] = new.decode("latin-1")
    return _ok()


def _show_num(svc, f, params):
    op = f.get("operate")
    with svc.lock:
        if op == "open":
            svc.account["show_num_status"] = 1
        elif op == "stop":
            svc.account["show_num_status"] = 2
        elif op != "search":
            return {"result": 2, "reason": "bad operate"}
        return _ok(status=svc.account["show_num_status"], display_fee=svc.account["display_fee"])


def _family_max(svc):
    """How many family numbers the account may hold: the knob, else the account's own."""
    limit = svc.knobs.get("family_max")
    return limit if limit is not None else svc.account.get("family_max", 1)


def _fn_query(svc, f, params):
    with svc.lock:
        return _ok(number_list=list(svc.family), max_num=_family_max(svc), end_time="2027-12-31")


def _fn_add(svc, f, params):
    number = f.get("number", "")
    if not number.isdigit():
        return {"result": 2, "reason": "\u53f7\u7801\u683c\u5f0f\u4e0d\u5bf9"}
    with svc.lock:
        if number in svc.family:
            return _ok(number=number)
        limit = _family_max(svc)
        if len(svc.family) >= limit:
            # "Each account may hold at most N family numbers."
            return {"result": 3, "reason": "\u6bcf\u4e2a\u8d26\u53f7\u6700\u591a\u53ef\u8bbe\u7f6e %d "
                                           "\u4e2a\u4eb2\u60c5\u53f7\u7801" % limit}
        svc.family.append(number)
    return _ok(number=number)


def _fn_modify(svc, f, params):
    new = f.get("new_number", "")
    with svc.lock:
        if f.get("old_number") not in svc.family:
            return {"result": 4, "reason": "\u539f\u53f7\u7801\u4e0d\u5bf9"}
        if not new.isdigit():
            return {"result": 2, "reason": "\u53f7\u7801\u683c\u5f0f\u4e0d\u5bf9"}
        svc.family[svc.family.index(f.get("old_number"))] = new
    return _ok(number=new)


def _check_in(svc, f, params):
    """The daily sign-on: credit once a day; a second sign-on the same day is
    answered 1, "already signed on today", as the operator answers."""
    today = time.strftime("%Y-%m-%d")
    with svc.lock:
        if svc.checked_in_on == today:
            return {"result": 1, "reason": "\u60a8\u5df2\u7b7e\u5230"}
        svc.checked_in_on = today
    return _ok()


def _recall(svc, f, params):
    callee = f.get("callee", "")
    if len(callee) < 3 or not callee.isdigit():
        return {"result": 405, "reason": "callee too short"}
    return _ok()


def _adverts(svc, f, params):
    web = "http://127.0.0.1:%d" % svc.ports.get("web", 0)
    def ad(pos, n, adtype="out"):
        url = "%s/ad/%s/%d" % (web, pos, n) if adtype == "out" else "page%3D3010"
        return {"adpid": pos, "adid": str(n), "sortid": n, "img": "%s/img/%s_%d.png" % (web, pos, n),
                "adtype": adtype, "url": url, "name": "ad %s %d" % (pos, n)}
    return _ok(data={"000101": [ad("000101", 1), ad("000101", 2, "in")], "000102": [ad("000102", 1)],
                     "000001": [ad("000001", 1)], "100001": [ad("100001", 1)], "300901": [ad("300901", 1)]})


def _update(svc, f, params):
    """No newer version unless knob `update_offer` asks for one: true offers the
    demo package, an object overrides the offer's fields."""
    offer = svc.knob("update_offer")
    if not offer:
        return _ok(update_addr="", mandatory="0", new_version="", update_info="")
    answer = dict(update_addr="http://127.0.0.1:%d/update/tarvo-setup.bin" % svc.ports.get("update", 0),
                  mandatory="0", new_version="9.9.9", update_info="Demo update.")
    if isinstance(offer, dict):
        answer.update(offer)
    return _ok(**answer)


TASKS = {
    "/account/login": _login,
    "/statistic/cpc": lambda s, f, p: _ok(invitedflag="0", invitedway="", channelid="demo", invitedby=""),
    "/user/wallet": lambda s, f, p: _ok(basicbalance=s.account["balance"], vip_validtime=s.account["vip_validtime"]),
    "/config/update": _update,
    "/statistic/install": lambda s, f, p: _ok(),
    "/contacts/info": lambda s, f, p: _ok(contactnum=str(len(s.account.get("contacts", DEMO_CONTACTS)))),
    "/contacts/down": lambda s, f, p: _ok(contactlist=copy.deepcopy(s.account.get("contacts", DEMO_CONTACTS))),
    "/contacts/backup": lambda s, f, p: _ok(),
    "/user/month_calltime": lambda s, f, p: _ok(calltime=125),
    "/call": _recall,
    "/active_money/status": lambda s, f, p: _ok(act_info={"first_login_time": time.strftime("%Y-%m-%d %H:%M:%S"),
                                                          "status": "1", "money": 5, "is_rebind": "n"}),
    "/config/sysmsg": lambda s, f, p: _ok(syslist=[dict(DEMO_NOTICE)] if s.knob("corner_popups") else []),
    "/config/app": lambda s, f, p: s.demo_static_conf(),
    "/user/giftpkg_leftime": lambda s, f, p: _ok(leftime=3600),
    "/user/is_qq_vip": lambda s, f, p: _ok(is_qq_vip=0),
    "/user/change_pwd": _change_pwd,
    "/user/bind_req": lambda s, f, p: (_ok() if f.get("passwd") == wire.md5_hex(s.account["password"])
                                        else {"result": 1004, "reason": "\u5bc6\u7801\u9519\u8bef"}),
    "/user/bind_submit": lambda s, f, p: (_ok() if f.get("code") == "1234"
                                          else {"result": 5, "reason": "\u9a8c\u8bc1\u7801\u9519\u8bef"}),
    "/user/email_bind": lambda s, f, p: _ok(),
    "/user/show_num": _show_num,
    "/fn/query": _fn_query,
    "/fn/add": _fn_add,
    "/fn/modify": _fn_modify,
    "/statistic/act_upload": lambda s, f, p: _ok(),
    "/statistic/feedback": lambda s, f, p: _ok(),
    "/user/credits": lambda s, f, p: _ok(credits_info={"credits": s.account["credits"]}),
    "/config/more": lambda s, f, p: _ok(userstat=1),
    "/check_in": _check_in,
    "/config/ad_conf": _adverts,
    "/statistic/push_notify": lambda s, f, p: {"result": "ok"},
}

# Paths that are signed as 'uid' (the password digest closes the text to sign).
UID_PATHS = {"/user/wallet", "/contacts/info", "/contacts/down", "/user/month_calltime", "/call",
             "/active_money/status", "/config/sysmsg", "/user/giftpkg_leftime", "/user/is_qq_vip",
             "/user/change_pwd", "/user/bind_req", "/user/bind_submit", "/user/email_bind",
             "/user/show_num", "/fn/query", "/fn/add", "/fn/modify", "/statistic/act_upload",
             "/statistic/feedback", "/user/credits", "/config/more", "/check_in", "/config/ad_conf",
             "/statistic/push_notify"}


def json_body(answer):
    """Answers carry non-ASCII as \\u escapes, which the client decodes."""
    return json.dumps(answer, ensure_ascii=True).encode("ascii")
