"""The whole program under test: the real tarvo executable against the operator
double, on the X display of the test run, driven only by X input.

    from tarvo_program import Program
    with Program("signin") as p:          # double + tarvo started, main window found
        p.sign_in()                        # keyboard only: account, Tab, password, Enter
        p.click(40, 160)                   # main-window coordinates
        shot = p.screenshot()              # a Screen of the main window
        assert not shot.flat((0, 169, 320, 462))
        p.quit()                           # close box, quit box, every process gone

Everything is started the way scripts/run-demo starts it: the double with
tools/operator/double.py start (its own state folder and a free port base),
then build/shell/tarvo with TARVO_APP_DIR, TARVO_DOCUMENTS and
TARVO_SHARED_DIR, GDK_BACKEND=x11. The program gets no test switch of any kind.

Each run has an X server of its own (Xvfb, 1280 x 1024, no window manager):
windows of other tests on the test run's display would otherwise take the
keyboard focus, cover the program or move the pointer under it. Set
TARVO_PROGRAM_DISPLAY (":0") to watch a run on a display of your own.

Input goes through xdotool (XTest), screenshots through ImageMagick's import
(read as PPM, so probing needs nothing but the standard library). On failure
the test calls keep(): the last screenshots and the program's logs are copied
to the artefacts folder (TARVO_PROGRAM_ARTEFACTS, default
build/Testing/program/NAME).
"""

import ctypes
import ctypes.util
import glob
import json
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "operator"))
import double  # noqa: E402  (the double's own control client)
import watchdog  # noqa: E402

# Bounded from inside, like the GoogleTest programs (tests/TestWatchdog.cpp):
# a test that runs past TARVO_TEST_WATCHDOG_S (default: CTest's 600 s less a
# margin) prints the stacks of its own threads, of the program (gdb) and of
# the double (its log), then fails, before CTest would kill it without a word.
watchdog.arm(570)

BUILD = os.environ.get("TARVO_BUILD_DIR", os.path.join(ROOT, "build"))
# Sanitizer builds run the program several times slower (cmake/Tarvo.cmake's
# TARVO_TEST_TIME_SCALE, handed over by CMakeLists.txt): every bound of a wait
# below scales with it, as the GoogleTest programs' time-outs do.
TIME_SCALE = max(1.0, float(os.environ.get("TARVO_TEST_TIME_SCALE") or 1))


def scaled(seconds):
    """A bound in seconds, for this build."""
    return seconds * TIME_SCALE


MAIN_SIZE = (320, 676)

# Where things sit in the main window (client coordinates, from the skin).
TABS = {  # tab name: centre of its button on the main panel
    "dial": (27, 122), "history": (80, 122), "contacts": (133, 122),
    "web": (186, 122), "mine": (239, 122), "recall": (292, 122),
}
PAGE_RECT = (0, 169, 320, 462)      # x, y, w, h of the page area
TIP_BAR_RECT = (1, 149, 319, 20)    # where the tip bar sits
TAB_BAR_RECT = (0, 95, 320, 54)     # the six tabs
BLACK_AREA = (24, 16)               # a pure-black block this large is unpainted
QUIT_BOX_QUIT = (175, 211)          # the quit box's quit button, in the box
QUIT_BOX_SIZE = (296, 232)          # the quit box, told by its size from the pop-ups that
                                    # may come up at the same moment (the information pop-up)
SCREEN_SIZE = (1280, 1024)          # the private display (PrivateDisplay.SCREEN)
BUBBLE_SIZE = (306, 227)            # a notice bubble (a 300 x 200 message): the operator's notice,
                                    # the greeting, the sign-on reminder, a pushed message
BUBBLE_CLOSE = (291, 12)            # its close button, in the bubble
INFO_SIZE = (406, 303)              # the information pop-up (the double's 400 x 300 page)
INFO_CLOSE = (389, 16)              # its close button, in the pop-up
# "(tarvo:123): Gtk-CRITICAL **: ...", "(tarvo:123): GLib-GObject-WARNING **: ..."
TOOLKIT_COMPLAINT = re.compile(r"\(\S+:\d+\): (Gtk|Gdk|GdkPixbuf|GLib|GLib-GObject|GLib-GIO|Pango|Atk)-"
                               r"(CRITICAL|WARNING) \*\*")
TITLE_BUTTONS = {"close": (304, 18), "mini": (276, 18), "menu": (248, 18), "help": (220, 18)}

# The main menu's entries in the order the program builds them, with every
# brand switch of the double's appconfig.ini on (separators are skipped by
# the keyboard, so they are not listed).
MAIN_MENU = ["账户充值", "话单详情", "充值记录", "邀请好友送话费", "添加联系人", "下载通讯录", "我的账户",
             "检查更新", "系统设置", "使用帮助", "意见反馈", "QQ客服", "更改账号", "退出软件"]


class ProgramError(AssertionError):
    pass


# ---------------------------------------------------------------- screenshots


class Screen:
    """A screenshot as RGB bytes, in the coordinates it was taken with."""

    def __init__(self, width, height, rgb, origin=(0, 0)):
        self.width, self.height, self.rgb, self.origin = width, height, rgb, origin

    @staticmethod
    def from_ppm(data, origin=(0, 0)):
        # P6 header: magic, width, height, maxval, each separated by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ProgramError("not an 8-bit PPM screenshot")
        w, h = int(fields[1]), int(fields[2])
        pixels = data[pos + 1:pos + 1 + w * h * 3]
        return Screen(w, h, pixels, origin)

    def pixel(self, x, y):
        """(r, g, b) at x, y; raises when outside the shot."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ProgramError("pixel %d,%d outside a %dx%d shot" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def colours(self, rect, step=1):
        """The set of colours in rect (x, y, w, h), every step-th pixel."""
        x0, y0, w, h = rect
        seen = set()
        for y in range(max(0, y0), min(self.height, y0 + h), step):
            row = y * self.width * 3
            for x in range(max(0, x0), min(self.width, x0 + w), step):
                i = row + x * 3
                seen.add(bytes(self.rgb[i:i + 3]))
        return {tuple(c) for c in seen}

    def flat(self, rect, tolerance=0):
        """True when rect holds one colour only (within tolerance per channel)."""
        cols = self.colours(rect, 2)
        if len(cols) <= 1:
            return True
        lo = [min(c[k] for c in cols) for k in range(3)]
        hi = [max(c[k] for c in cols) for k in range(3)]
        return all(hi[k] - lo[k] <= tolerance for k in range(3))

    def count(self, rect, predicate):
        """How many pixels of rect satisfy predicate((r, g, b))."""
        x0, y0, w, h = rect
        n = 0
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if predicate(self.pixel(x, y)):
                    n += 1
        return n

    def dark_pixels(self, rect, below=110):
        """Pixels of rect darker than below in every channel: text and icons."""
        return self.count(rect, lambda c: max(c) < below)

    def differs(self, other, rect, threshold=24):
        """How many pixels of rect differ by more than threshold between two shots."""
        x0, y0, w, h = rect
        n = 0
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                a, b = self.pixel(x, y), other.pixel(x, y)
                if max(abs(a[k] - b[k]) for k in range(3)) > threshold:
                    n += 1
        return n

    def black_area(self, min_w=BLACK_AREA[0], min_h=BLACK_AREA[1]):
        """(x, y, w, h) of a pure-black block at least min_w x min_h, or None.
        Nothing the program paints is a solid black block that large (the
        private display's root window is white): such a block is a window
        shown before it painted."""
        row_bytes = self.width * 3
        run = b"\0" * (3 * (min_w + 1))
        for y in range(min_h - 1, self.height, min_h // 2):
            row = y * row_bytes
            i = self.rgb.find(run, row, row + row_bytes)
            while i >= 0:
                x = (i - row + 2) // 3
                black = lambda yy: yy >= 0 and yy < self.height and \
                    not any(self.rgb[yy * row_bytes + x * 3:yy * row_bytes + (x + min_w) * 3])
                top = y
                while black(top - 1):
                    top -= 1
                bottom = y
                while black(bottom + 1):
                    bottom += 1
                if bottom - top + 1 >= min_h:
                    return (self.origin[0] + x, self.origin[1] + top, min_w, bottom - top + 1)
                i = self.rgb.find(run, i + 3 * min_w, row + row_bytes)
        return None

    def crop(self, rect):
        x0, y0, w, h = rect
        x0, y0 = max(0, x0), max(0, y0)
        w, h = min(w, self.width - x0), min(h, self.height - y0)
        rows = [self.rgb[((y0 + y) * self.width + x0) * 3:((y0 + y) * self.width + x0 + w) * 3] for y in range(h)]
        return Screen(w, h, b"".join(rows), (self.origin[0] + x0, self.origin[1] + y0))

    def save_png(self, path):
        ppm = b"P6 %d %d 255\n" % (self.width, self.height) + bytes(self.rgb)
        subprocess.run(["convert", "ppm:-", path], input=ppm, check=True)


# ---------------------------------------------------------------- processes


def _free_port_base(count=16, tries=200):
    """A base port N with N..N+count-1 free for TCP and UDP on 127.0.0.1."""
    rng = random.Random(os.getpid() ^ int(time.time() * 1000))
    for _ in range(tries):
        base = rng.randrange(20000, 60000 - count)
        ok = True
        for port in range(base, base + count):
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                s = socket.socket(socket.AF_INET, kind)
                try:
                    s.bind(("127.0.0.1", port))
                except OSError:
                    ok = False
                finally:
                    s.close()
                if not ok:
                    break
            if not ok:
                break
        if ok:
            return base
    raise ProgramError("no free port range")


def _pids_mentioning(marker):
    """Processes whose command line or environment names marker (our run folder)."""
    found = []
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        for name in ("cmdline", "environ"):
            try:
                with open("/proc/%s/%s" % (entry, name), "rb") as f:
                    if marker.encode() in f.read():
                        found.append(int(entry))
                        break
            except OSError:
                break
    return found


def _process_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


def xdo(*args, check=True):
    r = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=20)
    if check and r.returncode != 0:
        raise ProgramError("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
    return r.stdout


def pointer_to(sx, sy):
    """Moves the pointer to screen coordinates and waits until it is there.
    xdotool's '--sync' waits for the pointer to leave where it was, so a move
    to where it already is would wait forever: such a move is skipped."""
    out = xdo("getmouselocation", "--shell", check=False)
    here = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if here.get("X") == str(sx) and here.get("Y") == str(sy):
        return
    xdo("mousemove", "--sync", sx, sy)


class PrivateDisplay:
    """An X server for one run (Xvfb on a free display number it picks
    itself); DISPLAY names it while the run lasts."""

    SCREEN = "1280x1024x24"

    def __init__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.SCREEN, "-nolisten", "tcp", "-noreset",
                 # A white root: any pure-black area on the screen is a window of the program.
                 "-wr"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                pass_fds=(write_end,), start_new_session=True)
        finally:
            os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as r:
            # Xvfb writes the display number once it accepts connections.
            number = r.readline().strip()
        if not number.isdigit():
            err = self.proc.stderr.read().decode(errors="replace") if self.proc.poll() is not None else ""
            self.stop()
            raise ProgramError("no X server for the run: %s" % err[-2000:])
        self.name = ":" + number.decode()
        self.previous = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.name

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        if self.proc.stderr:
            self.proc.stderr.close()
        if getattr(self, "name", None) and os.environ.get("DISPLAY") == self.name:
            if self.previous is None:
                os.environ.pop("DISPLAY", None)
            else:
                os.environ["DISPLAY"] = self.previous


class _Xlib:
    """The one X query xdotool has no sane form of: the raw input focus."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                            ctypes.POINTER(ctypes.c_int)]

    def input_focus(self):
        """The window holding the keyboard focus (0: none, 1: whatever is under the pointer)."""
        display = self.lib.XOpenDisplay(None)
        if not display:
            raise ProgramError("cannot open the display %s" % os.environ.get("DISPLAY"))
        try:
            window, revert = ctypes.c_ulong(), ctypes.c_int()
            self.lib.XGetInputFocus(display, ctypes.byref(window), ctypes.byref(revert))
            return window.value
        finally:
            self.lib.XCloseDisplay(display)


_xlib = None


def input_focus():
    global _xlib
    if _xlib is None:
        _xlib = _Xlib()
    return _xlib.input_focus()


# ---------------------------------------------------------------- the program


class SecretService:
    """A secret service of the run's own: a session bus of its own with
    gnome-keyring-daemon on it, its login keyring made and unlocked with a
    known password, its files in the run's folder. The program given its
    address keeps remembered passwords there."""

    KEYRING_PASSWORD = "tarvo-test-keyring"

    def __init__(self, folder):
        home, runtime = os.path.join(folder, "home"), os.path.join(folder, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                     "--address=unix:path=" + os.path.join(runtime, "bus")],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.address = self.bus.stdout.readline().decode().strip()
        if not self.address:
            raise ProgramError("the secret service's bus did not start")
        self.env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        # Ends with the bus.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                       input=self.KEYRING_PASSWORD.encode(), env=self.env, capture_output=True,
                       timeout=scaled(30), check=True)
        deadline = time.monotonic() + scaled(30)
        while not self.running():
            if time.monotonic() > deadline:
                raise ProgramError("no secret service on the bus")
            time.sleep(0.1)

    def running(self):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                            "org.freedesktop.secrets"], env=self.env, capture_output=True, text=True, timeout=30)
        return "true" in r.stdout

    def stop(self):
        if self.bus.poll() is None:
            self.bus.terminate()
            self.bus.wait(10)
        self.bus.stdout.close()


class Program:
    """One run of the double and the program, in a folder of its own."""

    def __init__(self, name, keep_dir=None, account=None, before_start=None, corner_popups=True, session_bus=True,
                 file_override=True, double_args=(), secret_service=False, documents_disk=None):
        """corner_popups=False: the operator announces nothing (no system notice,
        the information pop-up off), so that no pop-up stacks up the desktop's
        corner over the main window's lower part, for the tests that work that
        part with the pointer (the program's own greeting bubble stays below it).
        before_start(program), when given, runs once the double is up and
        before the program starts: to leave files in its documents folder.
        session_bus=False: the program starts without a session bus (as
        under a bare xvfb-run), so that what it starts to get one shows.
        file_override=False: run as root, the program starts without root's
        override of file permissions, so that a folder made read-only (mode
        0555) is read-only to it as to any user.
        double_args: more options of double.py start (such as --silk-far-end).
        secret_service=True: the program's session bus is one of the run's own
        with a secret service on it (SecretService).
        documents_disk="2m": the program's documents folder is a file system of
        that size of its own (a tmpfs in a mount namespace of the program's
        own, made at each start, empty); the test reaches it through the
        program's /proc root (documents_view), and can fill it."""
        self.name = name
        self.before_start = before_start
        self.corner_popups = corner_popups
        self.dir = tempfile.mkdtemp(prefix="tarvo-program-%s-" % name)
        os.chmod(self.dir, 0o700)
        self.double_dir = os.path.join(self.dir, "double")
        self.app_dir = os.path.join(self.dir, "app")
        self.documents = os.path.join(self.dir, "documents")
        for d in (self.double_dir, self.app_dir, self.documents):
            os.makedirs(d)
        self.artefacts = keep_dir or os.environ.get("TARVO_PROGRAM_ARTEFACTS") or os.path.join(
            BUILD, "Testing", "program", name)
        self.state = None
        self.control = None
        self.proc = None
        self.window = None
        self.display = None
        self.shots = []          # (label, Screen) of this run, newest last
        self._mapped = set()     # characters given a key of their own (type())
        self.account = account
        self.session_bus = session_bus
        self.file_override = file_override
        self.double_args = list(double_args)
        self.secret_service = SecretService(os.path.join(self.dir, "secrets")) if secret_service else None
        self.documents_disk = documents_disk

    # ---- start and stop

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.keep("start")
            self.stop(check=False)
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None:
            self.keep(kind.__name__)
        self.stop(check=False)
        return False

    def start_double(self):
        """Starts the operator double as run-demo does (fixed ports from a free base)."""
        py = sys.executable or "python3"
        script = os.path.join(ROOT, "tools", "operator", "double.py")
        for attempt in range(3):
            base = _free_port_base()
            r = subprocess.run([py, script, "start", "--state-dir", self.double_dir, "--base-port", str(base),
                                "--ttl", "900", *self.double_args], capture_output=True, text=True, timeout=120)
            if r.returncode == 0:
                self.state = json.loads(r.stdout)
                self.control = double.Control(self.state["urls"]["control"])
                watchdog.watch(self.state["pid"], log=os.path.join(self.double_dir, "double.log"))
                break
            if attempt == 2:
                raise ProgramError("the double did not start:\n" + r.stderr[-3000:])
        shutil.copy(os.path.join(self.double_dir, "appconfig.ini"), os.path.join(self.app_dir, "appconfig.ini"))
        shutil.copy(os.path.join(ROOT, "tests", "fixtures", "signkeys.txt"), os.path.join(self.app_dir, "signkeys.txt"))
        if self.account is None:
            self.account = self.state["account"]

    def start_program(self):
        exe = os.path.join(BUILD, "shell", "tarvo")
        if not os.access(exe, os.X_OK):
            raise ProgramError("no program at %s (build the tarvo target)" % exe)
        # A session of its own: the program keeps one instance per user session
        # (its lock and socket live in the runtime folder), and other runs of
        # the program on this machine must not answer for this one.
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = dict(os.environ)
        env["XDG_RUNTIME_DIR"] = runtime
        # The user's settings folder of its own: the start-up entry of the
        # settings page lands there, not in the user's log-in.
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")
        env.update({"TARVO_APP_DIR": self.app_dir, "TARVO_DOCUMENTS": self.documents,
                    "TARVO_SHARED_DIR": os.path.join(ROOT, "res", "skin"), "GDK_BACKEND": "x11",
                    "NO_AT_BRIDGE": "1"})
        if not self.session_bus:
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            env.pop("NO_AT_BRIDGE", None)
        if self.secret_service:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.secret_service.address
        self.exe, self.env = exe, env
        self.out = open(os.path.join(self.dir, "program.out"), "wb")
        command = [exe]
        if not self.file_override and os.geteuid() == 0:
            command = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search,-fowner", "--", exe]
        if self.documents_disk:
            command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                       'mount -t tmpfs -o size="$1",mode=0700 tarvo-documents "$2" && shift 2 && exec "$@"',
                       "sh", self.documents_disk, self.documents, *command]
        self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=self.out,
                                     stderr=subprocess.STDOUT, cwd=self.dir, start_new_session=True)
        watchdog.watch(self.proc.pid)
        self.window = self.find_main_window()
        # The pointer starts outside the program, so no hover look is in the first shots.
        self.move_pointer_away()

    def start(self):
        if not os.environ.get("TARVO_PROGRAM_DISPLAY"):
            self.display = PrivateDisplay()
        else:
            os.environ["DISPLAY"] = os.environ["TARVO_PROGRAM_DISPLAY"]
        self.start_double()
        if not self.corner_popups:
            self.control.post("/knobs", {"corner_popups": False})
        if self.before_start:
            self.before_start(self)
        self.start_program()

    def second_start(self, *args, timeout=30):
        """Starts the program again in the same session, as a user would; the
        second copy hands its command line to the running one, which comes to
        the front, and ends. Returns its exit code."""
        r = subprocess.run([self.exe, *args], env=self.env, stdin=subprocess.DEVNULL, stdout=self.out,
                           stderr=subprocess.STDOUT, cwd=self.dir, timeout=timeout)
        return r.returncode

    def find_main_window(self, timeout=60):
        """The program's main window: its visible 320 x 676 top-level window."""
        timeout = scaled(timeout)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise ProgramError("the program ended at start (exit %s)" % self.proc.returncode)
            for wid in xdo("search", "--onlyvisible", "--pid", self.proc.pid, check=False).split():
                if self.window_geometry(wid)[2:] == MAIN_SIZE:
                    return wid
            time.sleep(0.3)
        raise ProgramError("no main window within %d s" % timeout)

    def window_geometry(self, wid=None):
        """(x, y, w, h) of a window on the screen (the main window by default)."""
        out = xdo("getwindowgeometry", "--shell", wid or self.window, check=False)
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])
        except KeyError:
            return (0, 0, 0, 0)

    def windows(self, visible=True):
        """Every top-level window of the program: [(id, x, y, w, h, name)]."""
        args = ["search", "--pid", self.proc.pid] + (["--onlyvisible"] if visible else [])
        result = []
        for wid in xdo(*args, check=False).split():
            g = self.window_geometry(wid)
            name = xdo("getwindowname", wid, check=False).strip()
            result.append((wid, *g, name))
        return result

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(scaled(timeout))
        except subprocess.TimeoutExpired:
            return None

    def leftover_processes(self):
        """Processes of this run still alive: the program, the double and its peers."""
        return [(pid, _process_name(pid)) for pid in _pids_mentioning(self.dir) if _alive(pid)]

    def program_processes(self):
        """Processes the program started, itself included, still alive (they
        carry its environment: its program folder), apart from the double's."""
        mark = ("TARVO_APP_DIR=" + self.app_dir + "\0").encode()
        found = []
        for pid in _pids_mentioning(self.app_dir):
            try:
                with open("/proc/%d/environ" % pid, "rb") as f:
                    if mark in f.read() + b"\0" and _alive(pid):
                        found.append((pid, _process_name(pid)))
            except OSError:
                pass
        return found

    def stop_double(self):
        subprocess.run([sys.executable or "python3", os.path.join(ROOT, "tools", "operator", "double.py"), "stop",
                        "--state-dir", self.double_dir], capture_output=True, timeout=60)

    def stop(self, check=True):
        """Ends the program (if still running) and the double; with check, fails
        when any process of this run is left behind or the program's sanitizer
        reported a fault."""
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            if self.wait_exit(10) is None:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(10)
        self.stop_double()
        if self.proc is not None:
            watchdog.forget(self.proc.pid)
        if self.state:
            watchdog.forget(self.state["pid"])
        if self.display is not None:
            self.display.stop()
            self.display = None
        if self.secret_service is not None:
            self.secret_service.stop()
        left = []
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            left = self.leftover_processes()
            if not left:
                break
            time.sleep(0.2)
        for pid, _ in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if getattr(self, "out", None):
            self.out.close()
            self.out = None
        if check and left:
            raise ProgramError("processes left after the run: %s" % left)
        report = self.sanitizer_report() if check else ""
        if report:
            self.keep("sanitizer")
            raise ProgramError("the program's sanitizer found a fault:\n" + report)
        report = self.toolkit_report() if check else ""
        if report:
            self.keep("toolkit")
            raise ProgramError("the toolkit complained in the program's output:\n" + report)
        if not left and os.environ.get("TARVO_PROGRAM_KEEP_RUN") != "1":
            shutil.rmtree(self.dir, ignore_errors=True)

    # ---- input (XTest only)

    def to_screen(self, x, y):
        gx, gy, _, _ = self.window_geometry()
        return gx + x, gy + y

    def move(self, x, y):
        """Moves the pointer to main-window coordinates."""
        sx, sy = self.to_screen(x, y)
        pointer_to(sx, sy)

    def move_pointer_away(self):
        gx, gy, w, _ = self.window_geometry()
        pointer_to(max(0, gx - 40) if gx >= 40 else gx + w + 40, gy + 300)

    def click(self, x, y, button=1, settle=0.4, hover=0.3):
        """Clicks at main-window coordinates, after resting on the spot for
        hover seconds, as a hand does (buttons and rows show their hover look)."""
        self.move(x, y)
        time.sleep(hover / 2)
        self.move(x + 1, y)
        time.sleep(hover / 2)
        xdo("click", button)
        time.sleep(settle)

    def click_screen(self, sx, sy, button=1, settle=0.4):
        pointer_to(sx, sy)
        time.sleep(0.1)
        xdo("click", button)
        time.sleep(settle)

    def type(self, text, settle=0.2):
        """Types text with the keyboard into whatever has the focus."""
        self._map_keys({c for c in text if ord(c) > 0x7E})
        xdo("type", "--delay", 40, text)
        time.sleep(settle)

    def _map_keys(self, chars):
        """Gives each character a key of its own on the display before it is
        typed. Left to itself xdotool maps a spare key just for the press and
        takes it back at once; a program that reads the new key map only after
        the press (under load) gets nothing, and the character is lost."""
        chars = sorted(c for c in chars if c not in self._mapped)
        if not chars:
            return
        table = subprocess.run(["xmodmap", "-pke"], capture_output=True, text=True, timeout=10).stdout
        free = [int(line.split()[1]) for line in table.splitlines() if line.strip().endswith("=")]
        for c in chars:
            code = free.pop()
            subprocess.run(["xmodmap", "-e", "keycode %d = U%04X" % (code, ord(c))], check=True, timeout=10)
            self._mapped.add(c)
        time.sleep(0.5)  # the program reads the new map

    def key(self, *keys, settle=0.3):
        """Presses keys by X name ("Return", "Tab", "ctrl+a")."""
        xdo("key", "--delay", 60, *keys)
        time.sleep(settle)

    # ---- looking

    def screenshot(self, label="shot"):
        """The main window as it is on the screen (a Screen in its coordinates)."""
        whole = self.screenshot_root(label=None)
        gx, gy, w, h = self.window_geometry()
        shot = whole.crop((gx, gy, w, h))
        self._remember(label, shot)
        return shot

    def screenshot_root(self, label="screen"):
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                              check=True, timeout=30).stdout
        shot = Screen.from_ppm(data)
        if label:
            self._remember(label, shot)
        return shot

    def _remember(self, label, shot):
        self.shots.append((label, shot))
        del self.shots[:-8]
        # No window may show unpainted content, not even for one screenshot.
        black = shot.black_area()
        if black is not None:
            raise ProgramError("a pure-black area %s in the screenshot %r: a window shown before it painted"
                               % (black, label))

    def wait_for(self, condition, timeout=15, what="condition", interval=0.3):
        """Polls condition() (given a fresh screenshot) until it is true;
        timeout scales with the build (scaled())."""
        deadline = time.monotonic() + scaled(timeout)
        shot = None
        while True:
            shot = self.screenshot(what)
            result = condition(shot)
            if result:
                return shot
            if time.monotonic() > deadline:
                raise ProgramError("timed out waiting for %s" % what)
            if not self.running():
                raise ProgramError("the program ended while waiting for %s" % what)
            time.sleep(interval)

    def wait_until(self, predicate, timeout=15, what="condition", interval=0.3):
        """Polls predicate() (no screenshot) until it is true; returns its
        value. timeout scales with the build (scaled())."""
        deadline = time.monotonic() + scaled(timeout)
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise ProgramError("timed out waiting for %s" % what)
            time.sleep(interval)

    def popups(self):
        """Visible top-level windows of the program other than the main window."""
        return [w for w in self.windows() if w[0] != self.window]

    # ---- the pop-ups a signed-in user gets at the desktop's corner
    #
    # Right after sign-in the operator's notice comes up as a bubble, the
    # information pop-up some seconds later (the double's 10 s), and the
    # program queues its greeting (30 s after sign-in) and, until the user
    # signs on for the day, the sign-on reminder (30 s after that). They
    # stack up the corner, over the main window's lower part, and a bubble
    # that closes by its timer brings the main window back from the tray.
    # A test either expects them (waits for them and closes them as a user
    # does: close_bubbles, close_information_pop_up) or starts the double
    # without the operator's ones (Program(corner_popups=False): the greeting
    # alone then sits in the corner, below the main window).

    def corner_popups_now(self):
        """Visible pop-ups at the desktop's right edge (bubbles, the information pop-up)."""
        return [w for w in self.popups() if w[1] + w[3] == SCREEN_SIZE[0]]

    def bubble(self):
        """The notice bubble in the corner, or None."""
        return next((w for w in self.corner_popups_now() if tuple(w[3:5]) == BUBBLE_SIZE), None)

    def close_popup(self, window, close):
        """Clicks a pop-up's close button (close: its place in the pop-up)
        and waits until the pop-up has gone."""
        self.click_screen(window[1] + close[0], window[2] + close[1])
        self.wait_until(lambda: window[0] not in {w[0] for w in self.windows()},
                        what="the pop-up %s closed" % (window[3:5],))

    def close_bubbles(self, timeout=60):
        """Closes the sign-in's notice bubble with its close button, as a
        user does, once the program has queued every bubble of the sign-in:
        the close drops the notices still queued, so from here on no bubble
        comes up by itself, and none closes by its timer later (which brings
        the main window back from the tray). Without the operator's notice
        (corner_popups=False) the bubble is the greeting, 30 s after sign-in."""
        self.wait_until(lambda: "UIMain:taskname=ConfigMoreUI" in self.log_text(), timeout=timeout,
                        what="the sign-in's bubbles queued")
        self.close_popup(self.wait_until(self.bubble, timeout=timeout, what="a notice bubble"), BUBBLE_CLOSE)

    def close_information_pop_up(self, timeout=30):
        """Waits for the information pop-up (it comes some seconds after
        sign-in) and closes it with its close button."""
        info = self.wait_until(lambda: next((w for w in self.corner_popups_now() if tuple(w[3:5]) == INFO_SIZE),
                                            None), timeout=timeout, what="the information pop-up")
        self.close_popup(info, INFO_CLOSE)

    def wait_registered(self, timeout=60):
        """Waits until the phone has registered with the SIP server (the
        program writes "vps注册成功！" to vps.log), so that a call can start."""
        self.wait_until(lambda: "vps注册成功" in self.log_text(), timeout=timeout, what="the phone registered")

    # ---- the double and the program's files

    def requests(self, path=None, kind="api", since=0):
        """Requests the double recorded (newest last), optionally only one API path."""
        q = {"kind": kind, "since": since}
        if path:
            q["path"] = path
        return self.control.get("/requests?" + urllib.parse.urlencode(q))

    def sip(self, since=0):
        return self.control.get("/sip?since=%d" % since)

    def data_folder(self):
        """The brand's data folder under the documents folder (the login store,
        the logs, a folder per user holding its contact store)."""
        brand = self.state["brand"]
        return os.path.join(self.documents_view(), "My " + brand, brand)

    def documents_view(self):
        """The program's documents folder as the test reaches it (through the
        program's own root when it has a file system of its own there)."""
        if self.documents_disk and self.proc is not None:
            return "/proc/%d/root%s" % (self.proc.pid, self.documents)
        return self.documents

    def documents_files(self, pattern="**/*"):
        """Files under the program's documents folder matching a glob pattern."""
        return sorted(glob.glob(os.path.join(self.documents_view(), pattern), recursive=True))

    def log_text(self):
        """The program's log.log files (GBK) joined, decoded."""
        text = []
        for path in self.documents_files("**/log/*.log"):
            with open(path, "rb") as f:
                text.append(f.read().decode("gbk", "replace"))
        return "\n".join(text)

    # ---- the common paths through the program

    def has_keyboard(self, wid=None):
        """True when the keyboard goes to the window (the main window by default):
        it holds the X input focus. Nothing here gives it the focus: with no
        window manager, only the program itself can."""
        return input_focus() == int(wid or self.window)

    def wait_keyboard(self, wid=None, timeout=15, what="the main window"):
        self.wait_until(lambda: self.has_keyboard(wid), timeout, "the keyboard focus on %s" % what, interval=0.1)

    def sign_in(self, account=None, password=None, timeout=40):
        """Signs in with the keyboard only: the page is focused on the account box."""
        self.submit_sign_in(account, password)
        return self.wait_signed_in(timeout)

    def submit_sign_in(self, account=None, password=None):
        """Types the account and password into the sign-in page and presses
        Enter, without waiting for what comes of it."""
        account = account or self.account["uid"]
        password = password or self.account["password"]
        self.wait_for(lambda s: self.showing_sign_in(s), what="the sign-in page")
        # Keys typed before the program took the focus would be lost.
        self.wait_keyboard(what="the sign-in page")
        self.key("ctrl+a", "BackSpace")
        self.type(account)
        self.key("Tab")
        self.key("ctrl+a", "BackSpace")
        self.type(password)
        self.key("Return")

    def wait_signed_in(self, timeout=40):
        return self.wait_for(lambda s: self.showing_main_panel(s), timeout, "the signed-in main panel")

    @staticmethod
    def showing_sign_in(shot):
        # The sign-in look: white below the blue header, the blue sign-in button.
        return shot.pixel(5, 400) == (255, 255, 255) and not shot.flat((32, 358, 256, 44))

    @staticmethod
    def showing_main_panel(shot):
        # The blue header of the main panel, its white tab bar below it with
        # the tabs drawn on it (the sign-in page is blue down to y 186).
        r, g, b = shot.pixel(5, 60)
        return b > 200 and r < 120 and min(shot.pixel(5, TAB_BAR_RECT[1] + 2)) > 235 and \
            not shot.flat(TAB_BAR_RECT)

    def open_main_menu(self):
        """Clicks the title bar's menu button; returns the menu's window."""
        before = {w[0] for w in self.windows()}
        self.click(*TITLE_BUTTONS["menu"], settle=0.2)
        # A tooltip of the button may come too: the menu is the tall one,
        # opening just under the button (a pop-up that comes up at the same
        # moment in the desktop's corner is not it).
        gx, gy = self.window_geometry()[:2]
        under = gy + TITLE_BUTTONS["menu"][1]
        return self.wait_until(lambda: next((w for w in self.windows() if w[0] not in before and w[4] > 100 and
                                             under <= w[2] <= under + 60), None),
                               what="the main menu")

    def choose_main_menu(self, text):
        """Opens the main menu and chooses an entry with the keyboard."""
        index = MAIN_MENU.index(text)
        menu = self.open_main_menu()
        self.key(*(["Down"] * (index + 1)), settle=0.2)
        self.key("Return", settle=0.5)
        self.wait_until(lambda: menu[0] not in {w[0] for w in self.windows()}, what="the menu closed")

    def open_contact_sync_prompt(self):
        """Once the contact count has come, the contacts page's tip bar offers
        the download: clicks it and gives the prompt that asks whether to sync
        (window id, x, y, width, height)."""
        self.wait_until(lambda: self.requests("/contacts/info"), timeout=30, what="the contact count asked for")
        self.click(*TABS["contacts"])
        self.move_pointer_away()
        self.wait_for(lambda s: s.dark_pixels(TIP_BAR_RECT, 120) > 50, timeout=30, what="the tip bar's text")
        before = {w[0] for w in self.windows()}
        self.click(TIP_BAR_RECT[0] + 100, TIP_BAR_RECT[1] + TIP_BAR_RECT[3] // 2)
        return self.wait_until(lambda: next((w for w in self.windows() if w[0] not in before and
                                             200 < w[3] < 320 and 150 < w[4] < 260), None),
                               timeout=20, what="the contact-sync prompt")

    def quit(self, timeout=30):
        """Closes the program with the title bar's close button and, when the
        quit box asks, its quit button; then checks that every process of the
        program ended (the double is stopped by stop())."""
        self.click(*TITLE_BUTTONS["close"], settle=0.5)
        deadline = time.monotonic() + scaled(timeout)
        while self.running() and time.monotonic() < deadline:
            box = self.quit_box()
            if box is not None:
                self.answer_quit_box(box)
            time.sleep(0.3)
        if self.running():
            raise ProgramError("the program did not end after the close button")
        report = self.sanitizer_report() or self.toolkit_report()
        if report:
            raise ProgramError("the program's sanitizer or toolkit found a fault:\n" + report)
        return self.proc.returncode

    def sanitizer_report(self):
        """The first sanitizer report in the program's output (a sanitizer
        build writes its leak report when the program ends), or ''."""
        try:
            with open(os.path.join(self.dir, "program.out"), "rb") as f:
                text = f.read().decode("utf-8", "replace")
        except OSError:
            return ""
        marks = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer", "runtime error:")
        starts = [i for i in (text.find(m) for m in marks) if i >= 0]
        if not starts:
            return ""
        start = text.rfind("\n", 0, min(starts)) + 1
        return text[start:start + 6000]

    def program_output(self):
        try:
            with open(os.path.join(self.dir, "program.out"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except (OSError, TypeError):
            return ""

    def toolkit_report(self):
        """The toolkit's criticals and warnings in the program's output (a
        widget used after it was destroyed, a failed assertion), or ''."""
        lines = [line for line in self.program_output().splitlines() if TOOLKIT_COMPLAINT.search(line)]
        return "\n".join(lines[:20])

    def quit_box(self):
        """The quit box when it shows, else None."""
        return next((w for w in self.windows() if w[0] != self.window and tuple(w[3:5]) == QUIT_BOX_SIZE), None)

    def answer_quit_box(self, box):
        """Clicks the quit box's quit button (its left-hand button)."""
        wid, x, y, w, h, _ = box
        self.screenshot_root("quit box")
        self.click_screen(x + QUIT_BOX_QUIT[0], y + QUIT_BOX_QUIT[1], settle=0.5)

    def keep(self, reason):
        """Saves the recent screenshots, the program's output and logs."""
        try:
            shutil.rmtree(self.artefacts, ignore_errors=True)
            os.makedirs(self.artefacts, exist_ok=True)
            for i, (label, shot) in enumerate(self.shots):
                safe = "".join(c if c.isalnum() else "-" for c in label)[:40]
                shot.save_png(os.path.join(self.artefacts, "%02d-%s.png" % (i, safe)))
            try:
                self.screenshot_root(None).save_png(os.path.join(self.artefacts, "last-screen.png"))
            except Exception:
                pass
            for path in [os.path.join(self.dir, "program.out"), os.path.join(self.double_dir, "double.log")] + \
                    self.documents_files("**/*.log"):
                if os.path.isfile(path):
                    rel = os.path.relpath(path, self.dir).replace(os.sep, "_")
                    shutil.copy(path, os.path.join(self.artefacts, rel))
            with open(os.path.join(self.artefacts, "reason.txt"), "w") as f:
                f.write("%s\nrun folder: %s\n" % (reason, self.dir))
            sys.stderr.write("program artefacts kept in %s\n" % self.artefacts)
        except Exception as e:  # keeping evidence must never hide the failure itself
            sys.stderr.write("could not keep artefacts: %s\n" % e)
