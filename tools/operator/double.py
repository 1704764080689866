#!/usr/bin/env python3
"""Operator test double: API (HTTP and HTTPS), error-report service, update
file server, web pages, push server, SIP framing relay with kamailio behind it,
a sipp far end, and UDP echo servers for server detection. Loopback only.

    double.py start --state-dir DIR [--ttl S] [--base-port N] [--no-sip-peers]   # in the background
    double.py stop  --state-dir DIR
    double.py run   --state-dir DIR [--ttl S]                    # in the foreground
    double.py status --state-dir DIR

As a library:  d = Double(state_dir, ttl=300); state = d.start(); ...; d.stop()
See README.md beside this file for the state file, the control endpoint and the knobs.
"""

import argparse
import faulthandler
import json
import os
import signal
import ssl
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import peers  # noqa: E402
import servers  # noqa: E402
import service as service_mod  # noqa: E402
import sip  # noqa: E402
import wire  # noqa: E402

STATE_FILE = "state.json"
KNOBS_FILE = "knobs.json"
DEFAULT_TTL_S = 3600
SIP_REALM = "127.0.0.1"  # the SIP server's address as the configuration answer gives it
START_TIMEOUT_S = 60
# With --base-port B the servers take B, B+1, ... in this order (echo: one port each).
FIXED_PORT_ORDER = ("http", "https", "errreport", "update", "web", "control", "push", "sip_relay", "echo",
                    "kamailio", "far_end", "far_end_rtp", "caller")


class Double:
    """Every server of the double, started and stopped together."""

    def __init__(self, state_dir, ttl=DEFAULT_TTL_S, sip_peers=True, invite_auth=True, brand="tarvo",
                 key_file=wire.DEFAULT_KEY_FILE, echo_count=2, base_port=0, min_expires=0, silk_far_end=None):
        self.state_dir = os.path.abspath(state_dir)
        self.ttl = ttl
        self.sip_peers = sip_peers
        self.invite_auth = invite_auth
        self.brand = brand
        self.key_file = key_file
        self.echo_count = echo_count
        self.base_port = base_port
        self.min_expires = min_expires
        self.silk_far_end = silk_far_end  # the silk_packets program: the far end speaks only SILK
        self.stop_flag = servers.Stop()
        self.service = None
        self.tcp = {}
        self.push_lock = threading.Lock()  # the push server going down and up
        self.push_is_down = False
        self.udp = None
        self.children = []
        self.calls = []  # sipp callers started by the control endpoint; they end by themselves
        self.caller_port = None
        self.state = None
        self.done = threading.Event()
        self.stop_lock = threading.Lock()
        self.threads = []

    # --- start ---------------------------------------------------------------------

    def start(self):
        os.makedirs(self.state_dir, mode=0o700, exist_ok=True)
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self.state

    def _start(self):
        d = self.state_dir
        self.service = service_mod.Service(wire.load_keys(self.key_file), brand=self.brand)
        svc = self.service
        ca, cert, key = peers.make_test_ca(d, os.path.join(d, "openssl.log"))
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        files = {"tarvo-setup.bin": servers.demo_update_file(4096)}
        stop = self.stop_flag
        port = self._port
        self.tcp["http"] = servers.start_http("api", svc, stop, port("http"))
        self.tcp["https"] = servers.start_http("api", svc, stop, port("https"), tls=tls)
        self.tcp["errreport"] = servers.start_http("errreport", svc, stop, port("errreport"))
        # Plain HTTP and HTTPS (the test CA's certificate) on one port: the
        # offered address is http://, which the program asks for over HTTPS.
        self.tcp["update"] = servers.start_http("update", svc, stop, port("update"), tls=tls, tls_optional=True,
                                                files=files)
        self.tcp["web"] = servers.start_http("web", svc, stop, port("web"))
        self.tcp["control"] = servers.start_http("control", svc, stop, port("control"), control=self.control)
        self.tcp["push"] = servers.start_push(svc, stop, port("push"))

        relay_port = port("sip_relay")
        echo_ports = [port("echo", i) for i in range(self.echo_count)]
        kam_port = (port("kamailio") or peers.free_udp_port()) if self.sip_peers else None
        self.udp = sip.UdpSide(svc, stop, registrar_port=kam_port, relay_port=relay_port, echo_ports=echo_ports)
        self.udp.start()
        ports = {name: srv.port for name, srv in self.tcp.items()}
        ports.update(sip_relay=self.udp.relay_port, echo=self.udp.echo_ports, kamailio=None, far_end=None,
                     far_end_rtp=None, caller=None)
        if self.sip_peers:
            far = port("far_end") or peers.free_udp_port()
            rtp = port("far_end_rtp") or peers.free_udp_port()
            self.caller_port = port("caller") or peers.free_udp_port()
            if self.silk_far_end:
                far_end = peers.start_silk_far_end(d, far, rtp, self.silk_far_end)
            else:
                far_end = peers.start_sipp(d, far, rtp)
            self.children.append(far_end)
            acc = svc.account
            # The phone answers a challenge only for the realm that is the server's own
            # address, the one it registers at ("sip_addr" of the configuration answer).
            second = svc.accounts[1]
            kam = peers.start_kamailio(d, kam_port, self.udp.relay_port, far, self.caller_port, acc["uid"],
                                       wire.md5_hex(acc["password"]), self.invite_auth, realm=SIP_REALM,
                                       min_expires=self.min_expires, uid2=second["uid"],
                                       sip_password2=wire.md5_hex(second["password"]))
            self.children.append(kam)
            ports.update(kamailio=kam_port, far_end=far, far_end_rtp=rtp, caller=self.caller_port)
        svc.ports = ports

        base = "http://127.0.0.1:%d/"
        acc = svc.account
        self.state = {
            "pid": os.getpid(),
            "started": int(time.time()),
            "expires": int(time.time() + self.ttl) if self.ttl else None,
            "brand": self.brand,
            "ports": ports,
            "urls": {
                "api_http": base % ports["http"],
                "api_https": "https://127.0.0.1:%d/" % ports["https"],
                "errreport": "http://127.0.0.1:%d" % ports["errreport"],
                "update": "http://127.0.0.1:%d/update/" % ports["update"],
                "web": "http://127.0.0.1:%d" % ports["web"],
                "control": "http://127.0.0.1:%d" % ports["control"],
            },
            "account": {"uid": acc["uid"], "password": acc["password"],
                        "password_md5": wire.md5_hex(acc["password"]), "mobile": acc["mobile"],
                        "email": acc["email"], "sip_realm": SIP_REALM},
            "second_account": {k: svc.accounts[1][k] for k in ("uid", "password", "mobile", "email", "balance",
                                                               "family_number")},
            "ca_file": ca,
            "appconfig": self._write_appconfig(ports, ca),
            "knobs_file": os.path.join(d, KNOBS_FILE),
            "children": {c.name: c.pid for c in self.children},
            "logs": {c.name: c.log_path for c in self.children},
        }
        self._write_state()
        for target, name in ((self._watch, "watch"),):
            t = threading.Thread(target=target, name=name, daemon=True)
            t.start()
            self.threads.append(t)

    def _port(self, name, index=0):
        """The fixed port of a server with --base-port, else 0 (the system chooses)."""
        if not self.base_port:
            return 0
        offset = FIXED_PORT_ORDER.index(name) + (index if name == "echo" else 0)
        if name != "echo" and FIXED_PORT_ORDER.index(name) > FIXED_PORT_ORDER.index("echo"):
            offset += self.echo_count - 1
        return self.base_port + offset

    def _write_appconfig(self, ports, ca):
        with open(os.path.join(HERE, "appconfig.ini.in")) as f:
            text = f.read()
        for name, value in {"BRAND": self.brand, "WEB": "http://127.0.0.1:%d" % ports["web"],
                            "AGW_HTTP": "http://127.0.0.1:%d/" % ports["http"],
                            "AGW_HTTPS": "https://127.0.0.1:%d/" % ports["https"],
                            "ERRLOG": "http://127.0.0.1:%d" % ports["errreport"],
                            "PUSH_PORT": ports["push"], "CA_FILE": ca}.items():
            text = text.replace("@@%s@@" % name, str(value))
        path = os.path.join(self.state_dir, "appconfig.ini")
        with open(path, "w", newline="\r\n") as f:
            f.write(text)
        return path

    def _write_state(self):
        tmp = os.path.join(self.state_dir, STATE_FILE + ".tmp")
        with open(tmp, "w") as f:
            json.dump(self.state, f, indent=2, sort_keys=True)
        os.chmod(tmp, 0o600)
        os.replace(tmp, os.path.join(self.state_dir, STATE_FILE))

    def _watch(self):
        """Applies knobs.json when it changes; ends the double at its time-to-live
        or when a child program dies."""
        path = os.path.join(self.state_dir, KNOBS_FILE)
        seen = None
        deadline = time.monotonic() + self.ttl if self.ttl else None
        while not self.stop_flag.sleep(0.2):
            try:
                mtime = os.stat(path).st_mtime_ns
            except FileNotFoundError:
                mtime = None
            if mtime is not None and mtime != seen:
                seen = mtime
                try:
                    with open(path) as f:
                        self.service.set_knobs(json.load(f))
                    self.service.record("control", action="knobs_file")
                except (ValueError, KeyError, OSError) as exc:
                    self.service.record("control", action="knobs_file", error=str(exc))
            if deadline and time.monotonic() >= deadline:
                self.service.record("control", action="ttl expired")
                self._end()
                return
            for c in self.children:
                if not c.alive():
                    self.service.record("control", action="child ended", child=c.name)
                    self._end()
                    return

    def _end(self):
        """Ends the double from its own watch thread: `run` is woken through
        `done`; a library user who never calls stop() is stopped all the same."""
        self.done.set()
        threading.Thread(target=self.stop, name="expire", daemon=True).start()

    # --- control endpoint -------------------------------------------------------------

    def bring_push_up(self):
        with self.push_lock:
            if self.push_is_down:
                self.tcp["push"] = servers.push_up(self.tcp["push"])
                self.push_is_down = False

    def control(self, method, path, q, arg):
        svc = self.service
        push = self.tcp["push"].hub
        if path == "/state" and method == "GET":
            return 200, self.state
        if path == "/requests" and method == "GET":
            return 200, svc.query_records(q.get("kind"), int(q.get("since", "0")), q.get("path"))
        if path == "/counters" and method == "GET":
            with svc.lock:
                return 200, dict(svc.counters)
        if path == "/knobs":
            if method == "POST":
                return 200, svc.set_knobs(arg)
            with svc.lock:
                return 200, dict(svc.knobs)
        if path == "/reset" and method == "POST":
            self.bring_push_up()
            svc.reset()
            self.udp.reset()
            return 200, {"ok": True}
        if path == "/push/message" and method == "POST":
            n = push.push(arg["message"], arg.get("uid"), bool(arg.get("coalesce")), arg.get("split_ms"),
                          int(arg.get("repeat", 1)), bool(arg.get("logged_in_only", True)))
            return 200, {"connections": n}
        if path == "/push/offline" and method == "POST":
            return 200, {"connections": push.offline(arg.get("uid"))}
        if path == "/push/drop" and method == "POST":
            return 200, {"connections": push.drop(arg.get("uid"))}
        if path == "/push/down" and method == "POST":
            with self.push_lock:
                if self.push_is_down:
                    return 200, {"connections": 0}
                self.push_is_down = True
                return 200, {"connections": servers.push_down(self.tcp["push"])}
        if path == "/push/up" and method == "POST":
            self.bring_push_up()
            return 200, {"ok": True}
        if path == "/push/connections" and method == "GET":
            return 200, [{"peer": c["peer"], "uid": c["uid"], "logged_in": c["logged_in"]}
                         for c in push.targets()]
        if path == "/sip" and method == "GET":
            return 200, self.udp.snapshot(int(q.get("since", "0")), q.get("text", "1") != "0")
        if path == "/sip/reset" and method == "POST":
            self.udp.reset()
            return 200, {"ok": True}
        if path == "/sip/call-client" and method == "POST":
            return self._call_client(arg)
        if path == "/sip/calls" and method == "GET":
            return 200, [{"pid": c.pid, "running": c.alive(), "exit": c.proc.returncode} for c in self.calls]
        if path == "/update/file" and method == "POST":
            self.tcp["update"].files[arg["name"]] = servers.decode_file_arg(arg)
            return 200, {"ok": True, "url": self.state["urls"]["update"] + arg["name"]}
        if path == "/stop" and method == "POST":
            self._end()
            return 200, {"ok": True}
        return 404, {"error": "no such control path: %s %s" % (method, path)}

    def _call_client(self, arg):
        """Starts one call from the sipp caller to the demo account (or arg uid)."""
        if not self.sip_peers:
            return 409, {"error": "started without SIP peers"}
        if any(c.alive() for c in self.calls):
            return 409, {"error": "a call to the client is still running"}
        seq = len(self.calls)
        child = peers.start_caller(self.state_dir, self.caller_port, self.state["ports"]["kamailio"],
                                   arg.get("uid", self.service.account["uid"]), arg.get("caller", "02000"),
                                   int(arg.get("ring_ms", 3000)), seq)
        self.calls.append(child)
        self.service.record("control", action="call-client", pid=child.pid)
        return 200, {"pid": child.pid, "index": seq}

    # --- stop -----------------------------------------------------------------------

    def wait(self):
        """Blocks until stopped by the control endpoint, the time-to-live or a dead child."""
        while not self.done.wait(0.5):
            pass

    def stop(self):
        """Stops everything; safe to call more than once and from any thread."""
        with self.stop_lock:
            self._stop()

    def _stop(self):
        self.stop_flag.event.set()
        for c in self.calls + list(reversed(self.children)):
            c.stop()
        self.children = []
        self.calls = []
        for srv in self.tcp.values():
            srv.shutdown()
            srv.server_close()
        self.tcp = {}
        if self.udp is not None:
            self.udp.join()
            self.udp = None
        for t in self.threads:
            if t is not threading.current_thread():
                t.join(2.0)
        self.threads = []
        try:
            os.remove(os.path.join(self.state_dir, STATE_FILE))
        except FileNotFoundError:
            pass


class Control:
    """Small client of the control endpoint, for Python test harnesses."""

    def __init__(self, url):
        self.url = url.rstrip("/")

    def call(self, method, path, arg=None, timeout=10):
        data = json.dumps(arg).encode() if arg is not None else None
        req = urllib.request.Request(self.url + path, data=data, method=method)
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return json.loads(r.read().decode("utf-8"))

    def get(self, path, timeout=10):
        return self.call("GET", path, timeout=timeout)

    def post(self, path, arg=None, timeout=10):
        return self.call("POST", path, arg if arg is not None else {}, timeout=timeout)


# --- command line -------------------------------------------------------------------


def _read_state(state_dir):
    try:
        with open(os.path.join(state_dir, STATE_FILE)) as f:
            return json.load(f)
    except (FileNotFoundError, ValueError):
        return None


def _is_our_process(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"double.py" in f.read()
    except OSError:
        return False


def cmd_run(args):
    d = Double(args.state_dir, args.ttl, not args.no_sip_peers, not args.no_invite_auth, base_port=args.base_port,
               min_expires=args.min_expires, silk_far_end=args.silk_far_end)
    signal.signal(signal.SIGTERM, lambda *_: d.done.set())
    signal.signal(signal.SIGINT, lambda *_: d.done.set())
    # A test that waits on the double past its bound asks where it stands
    # (tools/operator/watchdog.py); the stacks go to the log.
    faulthandler.register(signal.SIGUSR1, file=sys.stderr, all_threads=True)
    try:
        d.start()
        print(json.dumps(d.state, indent=2, sort_keys=True), flush=True)
        d.wait()
    finally:
        d.stop()
    return 0


def cmd_start(args):
    os.makedirs(args.state_dir, mode=0o700, exist_ok=True)
    old = _read_state(args.state_dir)
    if old and _is_our_process(old["pid"]):
        print("already running, pid %d" % old["pid"], file=sys.stderr)
        return 1
    try:
        os.remove(os.path.join(args.state_dir, STATE_FILE))
    except FileNotFoundError:
        pass
    argv = [sys.executable, os.path.abspath(__file__), "run", "--state-dir", os.path.abspath(args.state_dir),
            "--ttl", str(args.ttl)]
    if args.no_sip_peers:
        argv.append("--no-sip-peers")
    if args.no_invite_auth:
        argv.append("--no-invite-auth")
    if args.base_port:
        argv += ["--base-port", str(args.base_port)]
    if args.min_expires:
        argv += ["--min-expires", str(args.min_expires)]
    if args.silk_far_end:
        argv += ["--silk-far-end", os.path.abspath(args.silk_far_end)]
    log_path = os.path.join(args.state_dir, "double.log")
    import subprocess
    with open(log_path, "ab") as log:
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
    deadline = time.monotonic() + START_TIMEOUT_S
    while time.monotonic() < deadline:
        state = _read_state(args.state_dir)
        if state and state.get("pid") == proc.pid:
            print(json.dumps(state, indent=2, sort_keys=True))
            return 0
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    with open(log_path, "rb") as f:
        sys.stderr.write(f.read()[-4000:].decode("utf-8", "replace"))
    print("the double did not start", file=sys.stderr)
    return 1


def cmd_stop(args):
    state = _read_state(args.state_dir)
    if not state:
        print("not running")
        return 0
    pid = state["pid"]
    if not _is_our_process(pid):
        os.remove(os.path.join(args.state_dir, STATE_FILE))
        print("not running (stale state removed)")
        return 0
    os.kill(pid, signal.SIGTERM)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and _is_our_process(pid):
        time.sleep(0.1)
    if _is_our_process(pid):
        os.kill(pid, signal.SIGKILL)
        print("killed pid %d after 20 s" % pid, file=sys.stderr)
        return 1
    print("stopped")
    return 0


def cmd_status(args):
    state = _read_state(args.state_dir)
    if not state or not _is_our_process(state["pid"]):
        print("not running")
        return 1
    print(json.dumps(state, indent=2, sort_keys=True))
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description="operator test double")
    sub = p.add_subparsers(dest="cmd", required=True)
    for name in ("start", "run", "stop", "status"):
        s = sub.add_parser(name)
        s.add_argument("--state-dir", required=True)
        if name in ("start", "run"):
            s.add_argument("--ttl", type=int, default=DEFAULT_TTL_S,
                           help="seconds before the double stops by itself (0: never)")
            s.add_argument("--no-sip-peers", action="store_true", help="no kamailio and no sipp")
            s.add_argument("--no-invite-auth", action="store_true", help="kamailio does not challenge INVITEs")
            s.add_argument("--base-port", type=int, default=0,
                           help="fixed ports from this one on (see README); default: chosen by the system")
            s.add_argument("--min-expires", type=int, default=0,
                           help="kamailio answers shorter REGISTER periods with 423 and this Min-Expires (s)")
            s.add_argument("--silk-far-end", metavar="TOOL", default=None,
                           help="the far end speaks only SILK (silk_far_end.py, coding with this silk_packets)")
    args = p.parse_args(argv)
    return {"start": cmd_start, "run": cmd_run, "stop": cmd_stop, "status": cmd_status}[args.cmd](args)


if __name__ == "__main__":
    sys.exit(main())
