#!/usr/bin/env python3
"""The layer check on small trees: what it reports and what it lets pass."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "layer_check.py")


def make_tree(root, order_line, files):
    os.makedirs(os.path.join(root, "docs"))
    with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w", encoding="utf-8") as f:
        f.write("# Map\n\n" + order_line + "\n\nmore text\n")
    for layer in ("base", "net/wire", "ui", "shell"):
        os.makedirs(os.path.join(root, layer), exist_ok=True)
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True, timeout=30)
    return done.returncode, done.stdout, done.stderr


ORDER = "Layers, bottom up: `base < net < net/wire < ui < shell`"


class LayerCheck(unittest.TestCase):
    def check(self, files, order=ORDER):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, order, files)
            return run(root)

    def test_includes_that_look_down_pass(self):
        code, out, _ = self.check({
            "base/Text.h": "#pragma once\n",
            "net/Net.cpp": '#include "net/Net.h"\n#include "base/Text.h"\n#include <string>\n',
            "net/Net.h": "#pragma once\n",
            "net/wire/Wire.cpp": '#include "net/Net.h"\n#include "net/wire/Wire.h"\n',
            "net/wire/Wire.h": "",
            "ui/Page.cpp": '#include "net/wire/Wire.h"\n#include "Page_elements.inc"\n#include "generated/Res.h"\n',
            "shell/main.cpp": '#include "ui/Page.h"\n',
            "tests/ui/PageTest.cpp": '#include "shell/main.h"\n',
        })
        self.assertEqual(code, 0, out)
        self.assertIn("base < net < net/wire < ui < shell", out)

    def test_every_include_against_the_order_is_reported(self):
        cases = [
            # (file, text, expected start of the report)
            ("base/Text.cpp", '#include "ui/Page.h"\n', "base/Text.cpp:1: base includes ui/Page.h of ui"),
            ("ui/Page.h", '\n  #  include "shell/Shell.h"\n', "ui/Page.h:2: ui includes shell/Shell.h of shell"),
            # A sub-folder that is a layer of its own sits above its parent.
            ("net/Net.cpp", '#include "net/wire/Wire.h"\n', "net/Net.cpp:1: net includes net/wire/Wire.h of net/wire"),
            ("net/wire/Wire.cpp", '#include "ui/Page.h"\n', "net/wire/Wire.cpp:1: net/wire includes ui/Page.h of ui"),
            # Nothing of the program includes the tests.
            ("shell/main.cpp", '#include "tests/Fixture.h"\n', "shell/main.cpp:1: includes tests/Fixture.h, which is in no layer"),
        ]
        for path, text, report in cases:
            with self.subTest(path=path, text=text):
                code, out, err = self.check({path: text, "tests/Fixture.h": ""})
                self.assertEqual(code, 1, out)
                self.assertTrue(out.startswith(report), out)
                self.assertIn("1 include(s) against the layer order", err)

    def test_all_faults_of_a_tree_are_listed(self):
        code, out, _ = self.check({
            "base/A.cpp": '#include "net/Net.h"\n#include "base/A.h"\n#include "shell/S.h"\n',
            "net/B.h": '#include "ui/U.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertEqual(len(out.splitlines()), 3, out)

    def test_a_missing_or_unreadable_order_is_an_error_not_a_pass(self):
        for order in ["Layers: base < net", "Layers, bottom up: base < net < base", "Layers, bottom up: base < nowhere"]:
            with self.subTest(order=order):
                code, _, err = self.check({"base/A.h": ""}, order=order)
                self.assertEqual(code, 2, err)


if __name__ == "__main__":
    unittest.main()
