"""Outside programs the double starts and stops: openssl (test CA and server
certificate), kamailio (registrar with digest authentication) and sipp (far
end answering calls and echoing RTP). Each child is started in a session of
its own, told to end with its parent (PR_SET_PDEATHSIG), and stopped by its
own process id: SIGTERM, a bounded wait, then SIGKILL of that child's group.
"""

import ctypes
import os
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PR_SET_PDEATHSIG = 1


def _die_with_parent():
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except OSError:
        pass


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Child:
    """A started program, its log file and how to stop it."""

    def __init__(self, name, argv, log_path, cwd=None, die_with_parent=True):
        self.name = name
        self.argv = argv
        self.log_path = log_path
        self.log = open(log_path, "ab")
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                     cwd=cwd, start_new_session=True,
                                     preexec_fn=_die_with_parent if die_with_parent else None)

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def stop(self, timeout=5.0):
        if self.proc.poll() is None:
            try:
                self.proc.send_signal(signal.SIGTERM)
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(self.proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.proc.wait(timeout)
        self.log.close()
        return self.proc.returncode


def wait_udp_answer(port, payload, timeout):
    """Sends payload to 127.0.0.1:port until something answers (bounded)."""
    deadline = time.monotonic() + timeout
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.settimeout(0.3)
    try:
        while time.monotonic() < deadline:
            try:
                s.sendto(payload, ("127.0.0.1", port))
                s.recvfrom(65535)
                return True
            except socket.timeout:
                continue
            except OSError:
                time.sleep(0.1)
        return False
    finally:
        s.close()


def make_test_ca(folder, log_path):
    """A throw-away CA and a server certificate for 127.0.0.1 and localhost.
    Returns (ca.pem, server.pem, server.key)."""
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    key = os.path.join(folder, "server.key")
    csr = os.path.join(folder, "server.csr")
    pem = os.path.join(folder, "server.pem")
    ext = os.path.join(folder, "server.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
    steps = [
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
         "-days", "2", "-subj", "/CN=Tarvo test CA", "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"],
        ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
         "-subj", "/CN=127.0.0.1"],
        ["openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
         "-out", pem, "-days", "2", "-extfile", ext],
    ]
    with open(log_path, "ab") as log:
        for argv in steps:
            subprocess.run(argv, check=True, stdin=subprocess.DEVNULL, stdout=log, stderr=log, timeout=60)
    os.chmod(ca_key, 0o600)
    os.chmod(key, 0o600)
    return ca_pem, pem, key


def start_kamailio(folder, kamailio_port, relay_port, far_port, caller_port, uid, sip_password,
                   invite_auth=True, realm="tarvo.test", timeout=10.0, min_expires=0, uid2=None, sip_password2=None):
    """uid2, sip_password2: a second account the registrar accepts (by default the first again)."""
    with open(os.path.join(HERE, "kamailio.cfg.in")) as f:
        cfg = f.read()
    for name, value in {"KAMAILIO_PORT": kamailio_port, "RELAY_PORT": relay_port, "FAR_PORT": far_port,
                        "CALLER_PORT": caller_port,
                        "UID": uid, "SIP_PASSWORD": sip_password, "REALM": realm,
                        "UID2": uid2 or uid, "SIP_PASSWORD2": sip_password2 or sip_password,
                        "INVITE_AUTH": 1 if invite_auth else 0,
                        # min_expires 0: periods below 10 s are raised to 10 s, at most 3600 s;
                        # else shorter periods are refused with 423 and Min-Expires.
                        "MIN_EXPIRES": min_expires or 10,
                        "MAX_EXPIRES": max(3600, min_expires),
                        "MIN_EXPIRES_MODE": 1 if min_expires else 0}.items():
        cfg = cfg.replace("@@%s@@" % name, str(value))
    path = os.path.join(folder, "kamailio.cfg")
    with open(path, "w") as f:
        f.write(cfg)
    os.chmod(path, 0o600)
    run_dir = os.path.join(folder, "kamailio-run")
    os.makedirs(run_dir, exist_ok=True)
    argv = ["kamailio", "-f", path, "-DD", "-E", "-m", "32", "-M", "8", "-Y", run_dir, "-w", run_dir]
    child = Child("kamailio", argv, os.path.join(folder, "kamailio.log"), cwd=run_dir)
    options = ("OPTIONS sip:127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKprobe%d\r\n"
               "From: <sip:probe@127.0.0.1>;tag=1\r\nTo: <sip:127.0.0.1:%d>\r\nCall-ID: probe%d@127.0.0.1\r\n"
               "CSeq: 1 OPTIONS\r\nMax-Forwards: 5\r\nContent-Length: 0\r\n\r\n"
               % (kamailio_port, os.getpid(), kamailio_port, os.getpid())).encode()
    if not wait_udp_answer(kamailio_port, options, timeout) or not child.alive():
        child.stop()
        raise RuntimeError("kamailio did not start; see %s" % child.log_path)
    return child


def start_sipp(folder, far_port, media_port, scenario=None):
    scenario = scenario or os.path.join(HERE, "uas.xml")
    argv = ["sipp", "-sf", scenario, "-i", "127.0.0.1", "-p", str(far_port), "-mp", str(media_port),
            "-rtp_echo", "-nostdin", "-trace_err", "-error_file", os.path.join(folder, "sipp-errors.log"),
            "-screen_file", os.path.join(folder, "sipp-screen.log"), "-max_recv_loops", "100"]
    child = Child("sipp", argv, os.path.join(folder, "sipp.log"), cwd=folder)
    time.sleep(0.3)
    if not child.alive():
        child.stop()
        raise RuntimeError("sipp did not start; see %s" % child.log_path)
    return child


def start_silk_far_end(folder, far_port, media_port, tool):
    """The far end that speaks only SILK (silk_far_end.py), in place of sipp;
    tool is the silk_packets program it codes with."""
    argv = [sys.executable or "python3", os.path.join(HERE, "silk_far_end.py"), "--sip-port", str(far_port),
            "--rtp-port", str(media_port), "--tool", tool, "--dir", folder]
    child = Child("silk far end", argv, os.path.join(folder, "silk-far-end.log"), cwd=folder)
    # It codes its tone before it listens: wait until it answers.
    options = ("OPTIONS sip:127.0.0.1:%d SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKsilk%d\r\n"
               "From: <sip:probe@127.0.0.1>;tag=1\r\nTo: <sip:127.0.0.1:%d>\r\nCall-ID: silkprobe%d@127.0.0.1\r\n"
               "CSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n" % (far_port, os.getpid(), far_port, os.getpid())).encode()
    if not wait_udp_answer(far_port, options, 30) or not child.alive():
        child.stop()
        raise RuntimeError("the SILK far end did not start; see %s" % child.log_path)
    return child


def start_caller(folder, caller_port, kamailio_port, callee, caller="02000", ring_ms=3000, seq=0):
    """One call from sipp to a registered user through kamailio, cancelled after ring_ms."""
    with open(os.path.join(HERE, "uac.xml")) as f:
        text = f.read().replace("@@RING_MS@@", str(max(1, int(ring_ms))))
    scenario = os.path.join(folder, "uac-%d.xml" % seq)
    with open(scenario, "w") as f:
        f.write(text)
    argv = ["sipp", "127.0.0.1:%d" % kamailio_port, "-sf", scenario, "-s", callee,
            "-key", "caller", caller, "-i", "127.0.0.1", "-p", str(caller_port), "-m", "1", "-l", "1",
            "-timeout", "%ds" % (int(ring_ms / 1000) + 30), "-timeout_error",
            "-nostdin", "-mp", str(free_udp_port()),
            "-error_file", os.path.join(folder, "caller-errors.log"),
            "-screen_file", os.path.join(folder, "caller-screen-%d.log" % seq)]
    # The parent-death signal follows the starting thread, and a control
    # request's thread ends at once: the caller is bounded by -timeout instead.
    return Child("caller", argv, os.path.join(folder, "caller.log"), cwd=folder, die_with_parent=False)
