"""TCP servers of the double: the API over HTTP and HTTPS, the error-report
service, the update file server, the operator's web pages, the control
endpoint and the push server. Each connection runs on its own daemon thread;
every socket read has a time-out and every loop checks the stop event.
"""

import base64
import hashlib
import json
import socket
import socketserver
import ssl
import threading
import struct
import urllib.parse
import zlib

import service as service_mod
import wire

HEAD_LIMIT = 65536  # bytes of request head we accept
BODY_LIMIT = 4 * 1024 * 1024  # bytes of request body we accept
IO_TIMEOUT_S = 30
# Faults after which the client gets no answer and retries the same address.
UNANSWERED_MODES = ("no_answer", "close_before_head", "partial_head")


class Stop:
    """Shared stop flag with bounded sleeps for the connection threads."""

    def __init__(self):
        self.event = threading.Event()

    def sleep(self, seconds):
        """Sleeps, returning early (True) when the double stops."""
        return self.event.wait(max(0.0, seconds))


class _Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False

    def __init__(self, port, handler, **attrs):
        for k, v in attrs.items():
            setattr(self, k, v)
        super().__init__(("127.0.0.1", port), handler)

    @property
    def port(self):
        return self.server_address[1]


def _read_request(conn):
    """Reads one HTTP request. Returns (method, target, headers, body) or None."""
    buf = b""
    while b"\r\n\r\n" not in buf:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        buf += chunk
        if len(buf) > HEAD_LIMIT:
            return None
    head, _, body = buf.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    parts = lines[0].split(b" ")
    if len(parts) != 3:
        return None
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        headers[name.strip().lower().decode("latin-1")] = value.strip().decode("latin-1")
    try:
        length = int(headers.get("content-length", "0"))
    except ValueError:
        return None
    if length < 0 or length > BODY_LIMIT:
        return None
    while len(body) < length:
        chunk = conn.recv(min(65536, length - len(body)))
        if not chunk:
            return None
        body += chunk
    return parts[0].decode("latin-1"), parts[1], headers, body[:length], lines


def _head(status, ctype="application/json", length=None, extra=()):
    reasons = {200: "OK", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error"}
    out = "HTTP/1.0 %d %s\r\nContent-Type: %s\r\n" % (status, reasons.get(status, "Status"), ctype)
    if length is not None:
        out += "Content-Length: %d\r\n" % length
    for line in extra:
        out += line + "\r\n"
    return (out + "Connection: close\r\n\r\n").encode("latin-1")


def _starts_tls(conn):
    """True when the client's first byte opens a TLS handshake (a record of
    type 22): a server that speaks both on one port tells them so."""
    try:
        first = conn.recv(1, socket.MSG_PEEK)
    except OSError:
        return False
    return first == b"\x16"


class HttpHandler(socketserver.BaseRequestHandler):
    """One request per connection, closed after the body (HTTP/1.0)."""

    def handle(self):
        srv = self.server
        conn = self.request
        conn.settimeout(IO_TIMEOUT_S)
        try:
            if srv.tls is not None and (not getattr(srv, "tls_optional", False) or _starts_tls(conn)):
                conn = srv.tls.wrap_socket(conn, server_side=True)
            req = _read_request(conn)
            if req is None:
                return
            method, target, headers, body, lines = req
            getattr(self, "role_" + srv.role)(conn, method, target, headers, body, lines)
        except (OSError, ssl.SSLError, ValueError) as exc:
            srv.service.count("%s_connection_errors" % srv.role)
            srv.service.record("connection_error", role=srv.role, error=str(exc))
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def send(self, conn, status, payload, ctype="application/json", length=True):
        conn.sendall(_head(status, ctype, len(payload) if length else None) + payload)

    # --- API (HTTP and HTTPS) ---------------------------------------------------

    def role_api(self, conn, method, target, headers, body, lines):
        srv = self.server
        svc = srv.service
        scheme = "https" if srv.tls is not None else "http"
        raw_path, _, query = target.partition(b"?")
        path = raw_path.decode("latin-1")
        brand, _, rest = path.lstrip("/").partition("/")
        rest = "/" + rest
        head_lines = [l.decode("latin-1") for l in lines[1:]]
        fault = svc.take_fault(rest, scheme)
        unanswered = bool(fault) and fault.get("mode") in UNANSWERED_MODES
        answer, rec = svc.handle_api(brand, rest, wire.split_query(query), scheme, keep_nonce=not unanswered)
        rec.update(method=method, target=target.decode("latin-1"), headers=head_lines)
        rec["fault"] = fault
        svc.record("api", **rec)
        if method != "GET":
            answer = {"result": 400, "reason": "API requests are GETs"}
        self.apply_fault(conn, fault, service_mod.json_body(answer))

    def apply_fault(self, conn, fault, payload):
        stop = self.server.stop
        if not fault:
            self.send(conn, 200, payload)
            return
        mode = fault.get("mode", "slow")
        delay_s = fault.get("delay_ms", 0) / 1000.0
        if mode != "no_answer" and delay_s and stop.sleep(delay_s):
            return
        if mode == "slow":
            self.send(conn, 200, payload)
        elif mode == "no_answer":
            # Hold the connection open without a byte until the delay (default
            # 120 s) or the stop of the double.
            stop.sleep(delay_s or 120.0)
        elif mode == "close_before_head":
            return
        elif mode == "partial_head":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Ty")
        elif mode == "empty":
            self.send(conn, 200, b"")
        elif mode == "cut_body":
            # The whole answer announced, the first `cut` bytes sent (default
            # half), then the connection closes: the request was carried out.
            cut = max(0, min(len(payload), int(fault.get("cut", len(payload) // 2))))
            conn.sendall(_head(200, "application/json", len(payload)) + payload[:cut])
        elif mode == "not_json":
            self.send(conn, 200, b"<html>abc</html>", "text/html")
        elif mode == "code":
            ans = {"result": fault.get("code", 500)}
            if "reason" in fault:
                ans["reason"] = fault["reason"]
            self.send(conn, 200, service_mod.json_body(ans))
        elif mode == "status":
            self.send(conn, fault.get("status", 500), payload)
        elif mode == "body":
            self.send(conn, 200, fault.get("body", "").encode("utf-8"))
        else:
            self.send(conn, 200, payload)

    # --- error-report service -----------------------------------------------------

    def role_errreport(self, conn, method, target, headers, body, lines):
        svc = self.server.service
        path, _, query = target.partition(b"?")
        path = path.decode("latin-1")
        fields = {k: wire.form_decode(v).decode("latin-1") for k, v in wire.split_query(query)}
        if path == "/reportcontrol.action" and method == "GET":
            cfg = svc.knob("errlog_config")
            answer = {"result": 0, "upflag": cfg.get("upflag", 0), "size": cfg.get("size", 0)}
            svc.record("errreport", path=path, method=method, fields=fields)
        elif path == "/reportlist.action" and method == "POST":
            # The body is "content=<json>&list=<json array>" without form encoding.
            text = body.decode("utf-8", "replace")
            content, lst, ok = None, None, text.startswith("content=") and "&list=" in text
            if ok:
                c_text, _, l_text = text[len("content="):].partition("&list=")
                try:
                    content = json.loads(c_text)
                    lst = json.loads(l_text)
                except ValueError:
                    ok = False
            cfg = svc.knob("errlog_config")
            too_big = cfg.get("size", 0) and len(body) >= cfg["size"]
            svc.record("errreport", path=path, method=method, body=text, content=content, list=lst,
                       headers=[l.decode("latin-1") for l in lines[1:]], parsed=ok)
            if not ok:
                answer = {"result": 2, "reason": "body is not content=...&list=..."}
            elif too_big:
                answer = {"result": 3, "reason": "too large"}
            else:
                answer = {"result": 0}
        else:
            self.send(conn, 404, b'{"result":404}')
            return
        fault = svc.take_fault(path, "http")
        self.apply_fault(conn, fault, service_mod.json_body(answer))

    # --- update file server ---------------------------------------------------------

    def role_update(self, conn, method, target, headers, body, lines):
        """GET /update/<name>[?nolength=1&chunk=N&delay_ms=M&cut=K], over plain HTTP or
        HTTPS on the same port (the record says which)."""
        svc = self.server.service
        path, _, query = target.partition(b"?")
        path = path.decode("latin-1")
        opts = {k: v.decode("latin-1") for k, v in wire.split_query(query)}
        name = path[len("/update/"):] if path.startswith("/update/") else None
        content = self.server.files.get(name) if name else None
        scheme = "https" if isinstance(conn, ssl.SSLSocket) else "http"
        svc.record("update", path=path, options=opts, found=content is not None, scheme=scheme)
        if content is None:
            self.send(conn, 404, b"not found", "text/plain")
            return
        chunk = max(1, int(opts.get("chunk", "65536")))
        delay_s = int(opts.get("delay_ms", "0")) / 1000.0
        cut = int(opts.get("cut", str(len(content))))
        conn.sendall(_head(200, "application/octet-stream", None if opts.get("nolength") else len(content)))
        sent = 0
        while sent < min(cut, len(content)):
            piece = content[sent:min(sent + chunk, cut)]
            conn.sendall(piece)
            sent += len(piece)
            if delay_s and sent < cut and self.server.stop.sleep(delay_s):
                return

    # --- operator web pages -----------------------------------------------------------

    def role_web(self, conn, method, target, headers, body, lines):
        svc = self.server.service
        path, _, query = target.partition(b"?")
        fields = {k: v.decode("latin-1") for k, v in wire.split_query(query)}
        svc.record("web", path=path.decode("latin-1"), fields=fields)
        if path.startswith(b"/img/") and path.endswith(b".png"):
            # The advert pictures of /config/ad_conf: real pictures, one colour
            # per name, sized by ?w=&h= (default 280 x 80).
            picture = demo_picture(path.decode("latin-1"), _int_field(fields, "w", 280),
                                   _int_field(fields, "h", 80))
            self.send(conn, 200, picture, "image/png")
            return
        page = ("<html><head><meta charset='utf-8'><title>Tarvo demo</title></head><body>"
                "<h1>Tarvo demo page</h1><p>%s</p></body></html>" % path.decode("latin-1")).encode("utf-8")
        self.send(conn, 200, page, "text/html; charset=utf-8")

    # --- control endpoint -------------------------------------------------------------

    def role_control(self, conn, method, target, headers, body, lines):
        path, _, query = target.partition(b"?")
        path = path.decode("latin-1")
        q = {k: urllib.parse.unquote(v.decode("latin-1")) for k, v in wire.split_query(query)}
        try:
            arg = json.loads(body.decode("utf-8")) if body.strip() else {}
            status, answer = self.server.control(method, path, q, arg)
        except (KeyError, ValueError, TypeError) as exc:
            status, answer = 400, {"error": str(exc)}
        self.send(conn, status, json.dumps(answer, ensure_ascii=False).encode("utf-8"))


def start_http(role, service, stop, port=0, tls=None, **attrs):
    srv = _Server(port, HttpHandler, role=role, service=service, stop=stop, tls=tls, **attrs)
    threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2}, name="http-" + role,
                     daemon=True).start()
    return srv


# --- push server -------------------------------------------------------------


class PushHandler(socketserver.BaseRequestHandler):
    """One client connection: reads framed packets, answers logins and
    heartbeats; the control side pushes through `PushHub`."""

    def handle(self):
        srv = self.server
        svc = srv.service
        conn = self.request
        conn.settimeout(0.2)
        peer = "%s:%d" % self.client_address
        state = {"peer": peer, "uid": None, "logged_in": False, "conn": conn,
                 "lock": threading.Lock(), "open": True}
        srv.hub.add(state)
        svc.record("push", event="connect", peer=peer)
        svc.count("push_connections")
        buf = b""
        try:
            while not srv.stop.event.is_set() and state["open"]:
                try:
                    chunk = conn.recv(4096)
                except socket.timeout:
                    continue
                if not chunk:
                    svc.record("push", event="closed_by_client", peer=peer)
                    break
                buf += chunk
                while len(buf) >= 8:
                    hdr = wire.push_header(buf)
                    if hdr is None or hdr[0] != wire.PUSH_ORIGIN_CLIENT:
                        svc.record("push", event="bad_packet", peer=peer, bytes=buf[:16].hex())
                        svc.count("push_bad_packets")
                        return
                    origin, ptype, length = hdr
                    if len(buf) < 8 + length:
                        break
                    payload, buf = buf[8:8 + length], buf[8 + length:]
                    self.packet(state, ptype, payload)
        except OSError as exc:
            svc.record("push", event="error", peer=peer, error=str(exc))
        finally:
            state["open"] = False
            srv.hub.remove(state)
            try:
                conn.close()
            except OSError:
                pass

    def packet(self, state, ptype, payload):
        srv = self.server
        svc = srv.service
        peer = state["peer"]
        if ptype == wire.PUSH_LOGIN:
            text = wire.rc4(wire.PUSH_KEY, payload)
            try:
                body = json.loads(text.decode("utf-8"))["body"]
            except (ValueError, KeyError, TypeError, UnicodeDecodeError):
                body = None
            result = 2
            fields = {}
            if isinstance(body, dict):
                fields = {k: v for k, v in body.items() if k != "password"}
                acc = svc.account_named(str(body.get("uid"))) or svc.account
                ok_creds = (body.get("uid") == acc["uid"]
                            and body.get("password") == acc["password"])
                result = 0 if ok_creds else 1
                fields["password_ok"] = body.get("password") == acc["password"]
            forced = svc.knob("push_login_result")
            if forced is not None:
                result = forced
            svc.record("push", event="login", peer=peer, body=fields, compact=text == wire.compact_json(
                {"body": body}) if isinstance(body, dict) else False, result=result, length=len(payload))
            delay = svc.knob("push_login_delay_ms")
            if delay and srv.stop.sleep(delay / 1000.0):
                return
            if result == 0:
                state["uid"] = body.get("uid")
                state["logged_in"] = True
            answer = wire.rc4(wire.PUSH_KEY, json.dumps({"result": result}, separators=(",", ":")).encode())
            srv.hub.send(state, [wire.push_packet(wire.PUSH_ORIGIN_SERVER, wire.PUSH_LOGIN, answer)])
            if result == 0 and svc.knob("push_one_session"):
                srv.hub.end_other_sessions(state)
        elif ptype == wire.PUSH_HEARTBEAT:
            svc.count("push_heartbeats")
            svc.record("push", event="heartbeat", peer=peer, length=len(payload))
            if svc.knob("push_heartbeat_answer"):
                srv.hub.send(state, [wire.push_packet(wire.PUSH_ORIGIN_SERVER, wire.PUSH_HEARTBEAT)])
        elif ptype == wire.PUSH_LOGOUT:
            state["logged_in"] = False
            svc.record("push", event="logout", peer=peer, length=len(payload))
        else:
            svc.record("push", event="unknown_type", peer=peer, type=ptype)


class PushHub:
    """The open push connections, for pushes and faults from the control side."""

    def __init__(self, service, stop):
        self.service = service
        self.stop = stop
        self.lock = threading.Lock()
        self.conns = []

    def add(self, state):
        with self.lock:
            self.conns.append(state)

    def remove(self, state):
        with self.lock:
            if state in self.conns:
                self.conns.remove(state)

    def targets(self, uid=None):
        with self.lock:
            return [c for c in self.conns if c["open"] and (uid is None or c["uid"] == uid)]

    def send(self, state, packets, coalesce=False, split_ms=None):
        """Sends packets on one connection. coalesce: all in one write.
        split_ms: each packet in two writes with a pause between them."""
        if split_ms is None:
            split_ms = self.service.knob("push_split_ms")
        data = [b"".join(packets)] if coalesce else packets
        with state["lock"]:
            try:
                for pkt in data:
                    if split_ms and len(pkt) > 1:
                        cut = min(5, len(pkt) - 1)
                        state["conn"].sendall(pkt[:cut])
                        if self.stop.sleep(split_ms / 1000.0):
                            return False
                        state["conn"].sendall(pkt[cut:])
                    else:
                        state["conn"].sendall(pkt)
                return True
            except OSError:
                return False

    def push(self, message, uid=None, coalesce=False, split_ms=None, repeat=1, logged_in_only=True):
        payload = json.dumps(message, ensure_ascii=True).encode("ascii")
        pkt = wire.push_packet(wire.PUSH_ORIGIN_PUSHED, wire.PUSH_LOGIN, payload)
        sent = 0
        for c in self.targets(uid):
            if logged_in_only and not c["logged_in"]:
                continue
            if self.send(c, [pkt] * repeat, coalesce, split_ms):
                sent += 1
        self.service.record("push", event="pushed", message=message, connections=sent,
                            coalesce=coalesce, split_ms=split_ms, repeat=repeat)
        return sent

    def offline(self, uid=None):
        pkt = wire.push_packet(wire.PUSH_ORIGIN_SERVER, wire.PUSH_OFFLINE)
        n = sum(1 for c in self.targets(uid) if self.send(c, [pkt]))
        self.service.record("push", event="forced_offline", connections=n)
        return n

    def end_other_sessions(self, state):
        """The account signed in on state's connection: its other sessions are
        told they are offline and closed."""
        with self.lock:
            others = [c for c in self.conns if c is not state and c["open"] and c["logged_in"]
                      and c["uid"] == state["uid"]]
        pkt = wire.push_packet(wire.PUSH_ORIGIN_SERVER, wire.PUSH_OFFLINE)
        for c in others:
            # Recorded first: the client may read the close before a record
            # written after it.
            self.service.record("push", event="forced_offline", peer=c["peer"], by=state["peer"])
            self.send(c, [pkt])
            c["open"] = False
            c["logged_in"] = False
            try:
                c["conn"].shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def drop(self, uid=None):
        n = 0
        for c in self.targets(uid):
            c["open"] = False
            try:
                c["conn"].shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            n += 1
        self.service.record("push", event="dropped", connections=n)
        return n


def start_push(service, stop, port=0, hub=None):
    hub = hub or PushHub(service, stop)
    srv = _Server(port, PushHandler, service=service, stop=stop, hub=hub)
    threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2}, name="push",
                     daemon=True).start()
    return srv


def push_down(srv):
    """The push server goes down: its connections are closed and its port
    refuses new ones (nobody listens). Returns the connections closed."""
    srv.shutdown()
    srv.server_close()
    n = srv.hub.drop()
    srv.service.record("push", event="down", connections=n)
    return n


def push_up(srv):
    """The push server comes back on the same port, with the same hub."""
    up = start_push(srv.service, srv.stop, srv.port, hub=srv.hub)
    srv.service.record("push", event="up")
    return up


def _int_field(fields, name, default):
    try:
        return max(1, min(2000, int(fields.get(name, default))))
    except ValueError:
        return default


def demo_picture(name, width=280, height=80):
    """A PNG of width x height: a colour drawn from the name, with a lighter
    band across its middle, so that one picture tells from another."""
    digest = hashlib.md5(name.encode("utf-8")).digest()
    base = bytes((64 + b % 128) for b in digest[:3])
    band = bytes(min(255, c + 80) for c in base)
    rows = []
    for y in range(height):
        colour = band if height // 3 <= y < 2 * height // 3 else base
        rows.append(b"\x00" + colour * width)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows))) +
            chunk(b"IEND", b""))


def demo_update_file(size=4096):
    """Deterministic bytes, every value 0..255 present, so binary faults show."""
    return bytes((i * 7 + (i >> 8)) & 0xFF for i in range(size))


def decode_file_arg(arg):
    if "content_b64" in arg:
        return base64.b64decode(arg["content_b64"])
    return demo_update_file(int(arg.get("size", 4096)))
