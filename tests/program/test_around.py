"""What the program leaves around it: the start-up entry that its settings
page writes starts it again the way it runs now, and a run that had no
session bus leaves no process behind (no bus, no accessibility bus)."""

import os
import shlex
import subprocess
import unittest

from tarvo_program import PAGE_RECT, TABS, Program, watchdog
from test_pages import account_centre, drawn, page

AUTOSTART_SWITCH = (290, 313)  # the settings page's "开机后自动启动" row, its switch


def exec_argv(entry_text):
    """The command line of a desktop entry's Exec key: the value unescaped as
    a string, then split as the entry's quoting rules say (those of a shell's
    double quotes), then '%%' back to '%'."""
    line = next(l for l in entry_text.splitlines() if l.startswith("Exec="))[len("Exec="):]
    value = line.replace("\\\\", "\\")
    return [arg.replace("%%", "%") for arg in shlex.split(value)]


class Around(unittest.TestCase):
    def test_the_start_up_entry_starts_the_program_with_its_folders(self):
        with Program("autostart", corner_popups=False) as p:
            p.sign_in()
            p.click(*TABS["mine"])
            p.move_pointer_away()
            p.wait_for(account_centre, what="the account centre")
            p.click(PAGE_RECT[0] + 160, PAGE_RECT[1] + 44 * 3 + 22)  # "系统设置"
            p.move_pointer_away()
            settings = p.wait_for(lambda s: not account_centre(s) and drawn(s, page(0, 40, 320, 300)),
                                  what="the settings page")
            p.click(*AUTOSTART_SWITCH)
            p.move_pointer_away()
            autostart = os.path.join(p.env["XDG_CONFIG_HOME"], "autostart")
            entry = p.wait_until(lambda: [os.path.join(autostart, f) for f in os.listdir(autostart)
                                          if f.endswith(".desktop")] if os.path.isdir(autostart) else None,
                                 what="the start-up entry written")
            p.wait_for(lambda s: s.differs(settings, (270, 300, 40, 26)) > 20, what="the switch turned on")
            with open(entry[0], encoding="utf-8") as f:
                argv = exec_argv(f.read())
            p.quit()

            # The desktop starts the entry at the next log-in: with nothing of
            # this run's environment but the session's own.
            env = {k: v for k, v in p.env.items() if not k.startswith("TARVO_")}
            before = set(os.listdir(p.documents))
            home = env.get("HOME") or "/"
            home_before = set(os.listdir(home))
            p.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=p.out,
                                      stderr=subprocess.STDOUT, cwd="/", start_new_session=True)
            watchdog.watch(p.proc.pid)
            p.window = p.find_main_window()
            p.move_pointer_away()
            # The program of the same folders: the sign-in page with the
            # account it signed in with, its data where it was.
            p.wait_for(p.showing_sign_in, what="the sign-in page of the started program")
            self.assertEqual(set(os.listdir(p.documents)), before, "the same documents folder")
            self.assertFalse([f for f in set(os.listdir(home)) - home_before if f.startswith("My ")],
                             "no data folder of its own in the home folder")
            p.quit()

    def test_a_run_without_a_session_bus_leaves_no_process_behind(self):
        with Program("no-session-bus", corner_popups=False, session_bus=False) as p:
            p.sign_in()
            # The web views have their process by now: the strip shows its page.
            p.wait_until(lambda: p.requests("/commercial/xingyonghu.htm", kind="web"), timeout=60,
                         what="the strip's page asked for")
            p.wait_for(lambda s: drawn(s, (0, 631, 320, 45), 40), timeout=60, what="the strip showing its page")
            p.quit()
            # Whatever it started to have a bus ends with it, while the
            # desktop (the display) lives on.
            try:
                p.wait_until(lambda: not p.program_processes(), timeout=10,
                             what="every process the program started ended")
            except AssertionError:
                raise AssertionError("left after the program ended: %s" % p.program_processes())
            p.stop(check=True)  # and nothing of the run is left at all


if __name__ == "__main__":
    unittest.main()
