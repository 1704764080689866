"""Calls in the whole program, against the double's far end (sipp, which
echoes the RTP it gets): every way of starting a call reaches the far end,
shows the call-state panel, hangs up with the dial page's button and leaves a
history row that holds the talk time. The keypad call stays up for a minute
on a silent capture device (a private sound server with a null source) with
media both ways all along, as a capture on lo shows."""

import glob
import os
import re
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

from tarvo_program import ROOT, TABS, Program, scaled, xdo

sys.path.insert(0, os.path.join(ROOT, "tools", "bench"))
from loopback_capture import LoopbackCapture  # noqa: E402

# The dial page (main-window coordinates): the keys, the
# call/hang-up button, and where the call-state panel writes the call's state.
KEYS = {"1": (60, 260), "2": (160, 260), "3": (260, 260), "4": (60, 316), "5": (160, 316), "6": (260, 316),
        "7": (60, 372), "8": (160, 372), "9": (260, 372), "*": (60, 428), "0": (160, 428), "#": (260, 428)}
CALL_BUTTON = (160, 495)
RECORD_BUTTON = (172, 431)  # the call-state panel's "开始录音"
STATE_TEXT_RECT = (100, 408, 120, 26)
# The contacts page: the demo account's second contact is the voice test, 8801.
VOICE_TEST_ROW = (75, 327)
VOICE_TEST_CALL_ICON = (245, 327)
# The history page's first row.
FIRST_HISTORY_ROW = (100, 245)

LOG_LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\] zqphone_callback:.*code=(\d+)")


class SoundServer:
    """A PulseAudio of the test's own with a null sink and a null source
    (silence in), as scripts/run-demo starts one on a machine without a
    sound server; the program finds it through PULSE_SERVER."""

    def __init__(self, microphone_hz=None):
        """microphone_hz: the source is a sine of that frequency, not silence."""
        self.dir = tempfile.mkdtemp(prefix="tarvo-pulse-")
        self.socket = os.path.join(self.dir, "native")
        # Off the session bus: a second sound server there (another test's,
        # run at the same time) finds the bus name taken and ends at start.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(XDG_RUNTIME_DIR=self.dir, HOME=self.dir)
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
             # devices first: the socket appears only once they exist
             "-L", "module-null-sink sink_name=tarvo_speaker",
             "-L", ("module-sine-source source_name=tarvo_microphone rate=8000 frequency=%d" % microphone_hz
                    if microphone_hz else "module-null-source source_name=tarvo_microphone"),
             "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.socket):
                break
            time.sleep(0.05)
        self.previous = os.environ.get("PULSE_SERVER")
        os.environ["PULSE_SERVER"] = "unix:" + self.socket
        for what, name in (("sink", "tarvo_speaker"), ("source", "tarvo_microphone")):
            subprocess.run(["pactl", "set-default-" + what, name], check=False, timeout=10,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.previous is None:
            os.environ.pop("PULSE_SERVER", None)
        else:
            os.environ["PULSE_SERVER"] = self.previous
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def call_events(p):
    """(time, code) of every phone event the screens got, in order."""
    out = []
    for line in p.log_text().splitlines():
        m = LOG_LINE.match(line)
        if m:
            out.append((time.mktime(time.strptime(m.group(1), "%Y-%m-%d %H:%M:%S")), int(m.group(2))))
    return out


def history(p):
    """(number, duration) of the History rows, oldest first."""
    rows = []
    for db in glob.glob(os.path.join(p.documents, "**", "contact.db"), recursive=True):
        with sqlite3.connect(db) as c:
            rows += c.execute("SELECT number, duration FROM History ORDER BY id").fetchall()
    return rows


def rest_click(p, x, y, button=1):
    """Clicks after resting on the spot: lists act on the row they painted
    under the pointer."""
    p.move(x, y)
    time.sleep(0.3)
    p.move(x + 1, y)
    time.sleep(0.3)
    xdo("click", button)
    time.sleep(0.4)


def seconds(clock):
    h, m, s = (int(x) for x in clock.split(":"))
    return h * 3600 + m * 60 + s


class Calls(unittest.TestCase):
    def setUp(self):
        self.sound = SoundServer()
        self.addCleanup(self.sound.stop)

    def hang_up_and_check(self, p, way, events_before):
        """Hangs up with the dial page's button; the history row's duration is
        the connected time (log times are whole seconds: 2 s of slack)."""
        p.click(*CALL_BUTTON)
        p.wait_until(lambda: any(c in (2600, 2601) for _, c in call_events(p)[events_before:]),
                     what="the call ended (%s)" % way)
        events = call_events(p)[events_before:]
        answered = next(t for t, c in events if c == 2302)
        ended = next(t for t, c in events if c in (2600, 2601))
        self.assertNotIn(2602, [c for _, c in events], "no RTP time-out (%s)" % way)
        row = p.wait_until(lambda: history(p)[len(self.rows_before):] or None, what="the history row (%s)" % way)
        number, duration = row[-1]
        self.assertEqual(number, "8801", way)
        self.assertLessEqual(abs(seconds(duration) - (ended - answered)), 2, "%s: %s" % (way, duration))
        self.rows_before = history(p)

    def wait_connected(self, p, way, events_before):
        p.wait_until(lambda: 2302 in [c for _, c in call_events(p)[events_before:]], timeout=20,
                     what="the call answered (%s)" % way)
        p.wait_for(lambda s: not s.flat(STATE_TEXT_RECT), what="the call-state panel (%s)" % way)

    def test_every_way_of_starting_a_call(self):
        with Program("calls", corner_popups=False) as p:
            p.sign_in()
            far_rtp = p.state["ports"]["far_end_rtp"]
            self.rows_before = history(p)

            # The keypad, a minute on a silent microphone, with a capture of the media.
            p.click(*TABS["dial"])
            for key in "8801":
                p.click(*KEYS[key], settle=0.3)
            before = len(call_events(p))
            capture = LoopbackCapture([far_rtp]).start()
            p.click(*CALL_BUTTON)
            self.wait_connected(p, "keypad", before)
            connected = time.time()
            rest_click(p, *RECORD_BUTTON)  # record the call into the recording folder
            time.sleep(60)
            self.hang_up_and_check(p, "keypad", before)
            datagrams = capture.stop()
            # The two halves are mixed into the WAV after the call, on a worker of the engine's.
            p.wait_until(lambda: [f for f in p.documents_files("**/*.wav") if os.path.getsize(f) > 44 + 32000 * 30],
                         timeout=20, what="the recorded call's WAV in the recording folder")
            # Media flows both ways the whole minute: no silence of the stream
            # (a restarted sound device stops it for about two seconds). A
            # sanitizer build on a loaded machine may stall a thread longer
            # than a plain one, so the bound scales with the build.
            window = (connected + 1, connected + 59)
            for way, times in (("to the far end", [d.time for d in datagrams if d.dst_port == far_rtp]),
                               ("from the far end", [d.time for d in datagrams if d.src_port == far_rtp])):
                inside = [window[0]] + [t for t in times if window[0] < t < window[1]] + [window[1]]
                gap, at = max((b - a, a) for a, b in zip(inside, inside[1:]))
                self.assertLess(gap, scaled(1.5), "%s: no RTP for %.2f s from %.2f s after the answer"
                                % (way, gap, at - connected))

            # The contact list's call icon, its right-click menu, the history row.
            ways = [
                ("list call icon", lambda: (p.click(*TABS["contacts"]), rest_click(p, *VOICE_TEST_CALL_ICON))),
                ("right-click menu", lambda: (p.click(*TABS["contacts"]), rest_click(p, *VOICE_TEST_ROW, button=3),
                                              p.key("Down", "Return"))),
                ("history row", lambda: (p.click(*TABS["history"]), rest_click(p, *FIRST_HISTORY_ROW),
                                         xdo("click", "--repeat", 2, "--delay", 80, 1))),
            ]
            for way, start in ways:
                before = len(call_events(p))
                start()
                self.wait_connected(p, way, before)
                time.sleep(4)
                self.hang_up_and_check(p, way, before)


if __name__ == "__main__":
    unittest.main()
