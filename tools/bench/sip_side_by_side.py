#!/usr/bin/env python3
"""Our SIP user agent and baresip against the same registrar and proxy, in one run.

    tools/bench/sip_side_by_side.py [--build build] [--rounds 200] [--warmup 10]
                                    [--gap-ms 20] [--first tarvo|baresip] [--pairs 1]
                                    [--json FILE] [--keep DIR] [--check]

For each user agent in turn (--first: which one starts) it starts kamailio
with the operator double's configuration (digest on REGISTER, 401, and on
INVITE, 407) and a sipp callee that rings at once, both fresh, so that neither
user agent meets a server the other has warmed up. The user agent, over plain
SIP on loopback, runs `rounds` registrations (new
registration, challenged and answered, then unregistered) and `rounds` calls
(INVITE, challenged and answered, until the 180; then cancelled). Our side is
build/tools/bench/sip_round_trips; baresip is driven through its ctrl_tcp module.

The comparison is taken on the wire: every datagram to or from kamailio is
captured on the loopback interface with kernel times (needs root or
CAP_NET_RAW), and both user agents are measured alike from their first
REGISTER to the 2xx and from their first INVITE to the 180, and for the time
they took to answer each challenge (their own share). The times each
program saw itself (our API call to its event; baresip's command to its
event, which adds the control connection) are printed beside them. Without
capture rights only those are shown.

Below the table, each round's steps on the wire, median per step (which of
them are the user agent's and which the server's or the callee's: the step's
name gives the messages at its ends).

--pairs N: N runs of both, the user agent that starts changing from one pair
to the next; each one's rounds of all its runs (less each run's warm-up) are
counted together. The machine's load moves from one half minute to the next
(the CPUs the bench is pinned to are shared): with our user agent in both
places, the medians of the server's steps of the two runs differed by up to
70 us. One pair of runs cannot tell differences of that size, and always
starting with the same user agent gives it the same place each time. Even
pooled, the server's steps move by 20-60 us from one run to the next on a
shared virtual machine: compare with --pairs 20 at 30 rounds and --pairs 8 at
200 rounds, and repeat a run before reading a difference of that size.

--check: exit 1 unless every round of both user agents was seen (for the test
that keeps this script working).
"""

import argparse
import json
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "operator"))
import peers  # noqa: E402
import sip_rounds  # noqa: E402
from baresip_control import Baresip  # noqa: E402
from loopback_capture import LoopbackCapture  # noqa: E402

UID = "1001"
PASSWORD = "bench-secret"
REALM = "bench.test"
MEASURES = ("register", "invite")


def free_tcp_pair():
    """A TCP port whose next port is free too (baresip listens on both)."""
    for _ in range(50):
        a = socket.socket()
        a.bind(("127.0.0.1", 0))
        port = a.getsockname()[1]
        b = socket.socket()
        try:
            b.bind(("127.0.0.1", port + 1))
            return port
        except OSError:
            continue
        finally:
            a.close()
            b.close()
    raise RuntimeError("no free pair of ports")


def run_ours(binary, kamailio_port, callee, rounds, gap_ms):
    argv = [binary, "--server", "127.0.0.1:%d" % kamailio_port, "--user", UID, "--password", PASSWORD,
            "--realm", REALM, "--callee", callee, "--rounds", str(rounds), "--gap-ms", str(gap_ms)]
    out = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                         timeout=60 + rounds * 2)
    port, seen = None, {m: [] for m in MEASURES}
    for line in out.stdout.splitlines():
        record = json.loads(line)
        if "error" in record:
            raise RuntimeError("sip_round_trips: %s" % record["error"])
        if "port" in record:
            port = record["port"]
        elif "measure" in record:
            seen[record["measure"]].append(record["us"])
    if out.returncode != 0 or port is None:
        raise RuntimeError("sip_round_trips failed (%d): %s" % (out.returncode, out.stderr.strip()))
    return port, seen


def run_baresip(folder, kamailio_port, callee, rounds, gap_ms):
    sip_port = free_tcp_pair()
    b = Baresip(folder, sip_port, peers.free_udp_port())
    seen = {m: [] for m in MEASURES}
    account = "<sip:%s@127.0.0.1:%d>;auth_pass=%s" % (UID, kamailio_port, PASSWORD)
    aor = "sip:%s@127.0.0.1:%d" % (UID, kamailio_port)
    try:
        for _ in range(rounds):
            start = time.monotonic()
            b.command("uanew", account + ";regint=3600")
            event = b.wait_event(("REGISTER_OK", "REGISTER_FAIL"))
            if event["type"] != "REGISTER_OK":
                raise RuntimeError("baresip registration failed: %s" % event.get("param"))
            seen["register"].append((time.monotonic() - start) * 1e6)
            b.command("uadel", aor)
            time.sleep(gap_ms / 1000)
        b.command("uanew", account + ";regint=0")
        # Dial from that user agent: baresip's menu otherwise keeps the last
        # one deleted above as its current one, and after a few hundred of
        # them its dial fails ("ua_connect failed: Cannot allocate memory").
        b.command("uafind", aor)
        for _ in range(rounds):
            start = time.monotonic()
            b.command("dial", callee)
            event = b.wait_event(("CALL_RINGING", "CALL_CLOSED"))
            if event["type"] != "CALL_RINGING":
                raise RuntimeError("baresip call ended before ringing: %s" % event.get("param"))
            seen["invite"].append((time.monotonic() - start) * 1e6)
            b.command("hangup")
            b.wait_event(("CALL_CLOSED",))
            time.sleep(gap_ms / 1000)
    finally:
        b.stop()
    return sip_port, seen


def run_against_fresh_server(ua, folder, binary, args):
    """One user agent's rounds against a kamailio and a sipp callee of its own.

    Each user agent meets a server just started: run one after the other
    against the same kamailio, the second found its memory and tables warmed
    up by the first and was answered faster (the order alone moved 300-400 us
    of the INVITE's round from one to the other).
    Returns (its port, its own samples, kamailio's port, datagrams, captured)."""
    os.makedirs(folder, exist_ok=True)
    children, capture = [], None
    try:
        # A free port may be taken by another program between the look and
        # the bind (tests run side by side): the pair starts again on others.
        for attempt in range(3):
            kamailio_port, callee_port = peers.free_udp_port(), peers.free_udp_port()
            try:
                # Unused ports for the relay and the double's caller: nothing here comes from them.
                children.append(peers.start_kamailio(folder, kamailio_port, peers.free_udp_port(), callee_port,
                                                     peers.free_udp_port(), UID, PASSWORD, realm=REALM))
                children.append(peers.start_sipp(folder, callee_port, peers.free_udp_port(),
                                                 os.path.join(HERE, "ringing-callee.xml")))
                break
            except RuntimeError:
                for child in reversed(children):
                    child.stop()
                children.clear()
                if attempt == 2:
                    raise
        callee = "sip:callee@127.0.0.1:%d" % kamailio_port
        try:
            capture = LoopbackCapture([kamailio_port]).start()
        except PermissionError:
            print("no capture rights on the loopback interface: only the times each program saw",
                  file=sys.stderr)
        if ua == "tarvo":
            port, seen = run_ours(binary, kamailio_port, callee, args.rounds, args.gap_ms)
        else:
            port, seen = run_baresip(folder, kamailio_port, callee, args.rounds, args.gap_ms)
        time.sleep(0.2)  # the last datagrams reach the capture
        captured = capture is not None
        datagrams = capture.stop() if capture else []
        capture = None
        if args.keep and datagrams:
            write_wire_log(os.path.join(folder, "wire.log"), datagrams, {ua: port}, kamailio_port)
        return port, seen, kamailio_port, datagrams, captured
    finally:
        if capture:
            capture.stop()
        for child in reversed(children):
            child.stop()


def write_wire_log(path, datagrams, ports, kamailio_port):
    """Every captured datagram, in order, with its time and who sent it."""
    names = {port: ua for ua, port in ports.items()}
    names[kamailio_port] = "kamailio"
    with open(path, "w", encoding="utf-8", errors="replace") as f:
        for d in sorted(datagrams, key=lambda d: d.time):
            f.write("%.6f %s:%d -> %s:%d\n%s\n" % (
                d.time, names.get(d.src_port, "?"), d.src_port, names.get(d.dst_port, "?"), d.dst_port,
                d.payload.decode("utf-8", "replace")))


def summary(values, warmup):
    values = values[warmup:]
    if not values:
        return None
    ordered = sorted(values)
    return {"n": len(values), "median": statistics.median(values),
            "p90": ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))],
            "min": ordered[0], "mean": statistics.fmean(values)}


def step_summary(rounds, warmup):
    """{step: median us} of the steps seen in at least half the rounds."""
    seen = {}
    for r in rounds[warmup:]:
        for name, us in r.steps:
            seen.setdefault(name, []).append(us)
    counted = len(rounds[warmup:])
    return {name: statistics.median(v) for name, v in seen.items() if counted and len(v) * 2 >= counted}


def print_steps(results):
    for measure in MEASURES:
        names = []
        for ua in ("tarvo", "baresip"):
            names += [n for n in results[ua]["steps"][measure] if n not in names]
        print("%-9s %s" % (measure, "  ".join(
            "%s %s" % (n, "/".join("%.0f" % results[ua]["steps"][measure][n]
                                   if n in results[ua]["steps"][measure] else "-"
                                   for ua in ("tarvo", "baresip")))
            for n in names)))


def print_table(results, wire):
    cols = "%-9s %-8s %5s %10s %10s %10s %10s  %s"
    print(cols % ("measure", "UA", "n", "median us", "p90 us", "min us", "mean us", "taken"))
    for measure in MEASURES:
        for ua in ("tarvo", "baresip"):
            for taken in (("wire",) if wire else ()) + ("program",):
                s = results[ua][taken][measure]
                if s is None:
                    print(cols % (measure, ua, 0, "-", "-", "-", "-", taken))
                    continue
                extra = ""
                if taken == "wire":
                    extra = ", %.1f challenges a round, answered in %.0f us (median)" % (
                        results[ua]["challenges"][measure], results[ua]["own"][measure]["median"])
                print(cols % (measure, ua, s["n"], "%.0f" % s["median"], "%.0f" % s["p90"],
                              "%.0f" % s["min"], "%.0f" % s["mean"], taken + extra))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(HERE, "..", "..", "build"))
    ap.add_argument("--rounds", type=int, default=200)
    ap.add_argument("--warmup", type=int, default=10)
    ap.add_argument("--gap-ms", type=int, default=20)
    ap.add_argument("--json")
    ap.add_argument("--keep", help="folder for configurations, logs and the captured datagrams (kept)")
    ap.add_argument("--first", choices=("tarvo", "baresip"), default="tarvo",
                    help="the user agent that runs first")
    ap.add_argument("--pairs", type=int, default=1,
                    help="runs of both user agents, the one that starts changing from pair to pair; "
                         "each one's rounds of all its runs are counted together")
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    if args.warmup >= args.rounds:
        ap.error("--warmup must be below --rounds")
    if args.pairs < 1:
        ap.error("--pairs must be at least 1")
    binary = os.path.join(args.build, "tools", "bench", "sip_round_trips")
    if not os.access(binary, os.X_OK):
        ap.error("%s is missing: build the target sip_round_trips first" % binary)
    for program in ("kamailio", "sipp", "baresip"):
        if not shutil.which(program):
            ap.error("%s is not installed (scripts/setup-deps installs it)" % program)

    folder = args.keep or tempfile.mkdtemp(prefix="sip-bench-")
    os.makedirs(folder, exist_ok=True)
    # Per user agent, what each of its runs gave after its warm-up rounds.
    program = {ua: {m: [] for m in MEASURES} for ua in ("tarvo", "baresip")}
    wire = {ua: {m: [] for m in MEASURES} for ua in ("tarvo", "baresip")}
    complete, wire_rights, last = True, True, {}
    other = {"tarvo": "baresip", "baresip": "tarvo"}
    try:
        for pair in range(args.pairs):
            first = args.first if pair % 2 == 0 else other[args.first]
            for ua in (first, other[first]):
                sub = os.path.join(folder, ua if args.pairs == 1 else "%s-%d" % (ua, pair + 1))
                port, seen, server, datagrams, captured = run_against_fresh_server(ua, sub, binary, args)
                last[ua] = (port, server)
                wire_rights &= captured
                for m in MEASURES:
                    complete &= len(seen[m]) == args.rounds
                    program[ua][m] += seen[m][args.warmup:]
                if captured:
                    rounds = sip_rounds.rounds(datagrams, port, server)
                    for m in MEASURES:
                        complete &= len(rounds[m]) == args.rounds
                        wire[ua][m] += rounds[m][args.warmup:]
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)

    results = {}
    for ua in ("tarvo", "baresip"):
        results[ua] = {"program": {}, "wire": {}, "own": {}, "challenges": {}, "steps": {}, "port": last[ua][0]}
        for m in MEASURES:
            results[ua]["program"][m] = summary(program[ua][m], 0)
            if wire_rights:
                counted = wire[ua][m]
                results[ua]["wire"][m] = summary([r.us for r in counted], 0)
                results[ua]["own"][m] = summary([r.own_us for r in counted], 0)
                results[ua]["steps"][m] = step_summary(counted, 0)
                results[ua]["challenges"][m] = (sum(r.challenges for r in counted) / len(counted)
                                                if counted else 0)
    print("kamailio on 127.0.0.1:%d (ours) and :%d (baresip)%s; %d rounds each, first %d left out; "
          "%d ms between rounds" % (last["tarvo"][1], last["baresip"][1],
                                    "" if args.pairs == 1 else " in the last of %d pairs of runs, each "
                                    "user agent first in every other pair" % args.pairs,
                                    args.rounds, args.warmup, args.gap_ms))
    print_table(results, wire_rights)
    if wire_rights:
        print("steps on the wire, median us (ours/baresip):")
        print_steps(results)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"rounds": args.rounds, "warmup": args.warmup, "gap_ms": args.gap_ms, "pairs": args.pairs,
                       "wire": wire_rights, "results": results}, f, indent=2)
    if args.check and not complete:
        print("some rounds were not seen", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
