#!/usr/bin/env python3
"""The layer check on small trees of its own: folders of one level may include
each other one way but not in a loop (directly or through a third folder of
the level), and no folder includes one above it.

Each case writes its files into a temporary tree, runs the check on it and
compares the findings (the lines before the summary) and the exit status.
"""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "checks",
                     "check_layers.py")


def run_check(files):
    """(exit status, finding lines) of the check on a tree holding files."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True,
                                text=True, check=False)
    lines = result.stdout.splitlines()
    return result.returncode, lines[:-1]


def includes(*headers):
    return "".join(f'#include "{header}"\n' for header in headers)


NET_TO_SHELL = "engine/net/debugger.cpp"
SHELL_TO_NET = "engine/shell/events.cpp"
LOOP = "include loop within a level"

CASES = [
    ("one way within a level passes", {
        "engine/net/debugger.h": "#pragma once\n",
        NET_TO_SHELL: includes("engine/net/debugger.h", "engine/shell/events.h"),
        "engine/shell/events.h": "#pragma once\n",
    }, 0, []),
    ("both ways within a level is a loop", {
        "engine/net/debugger.h": "#pragma once\n",
        NET_TO_SHELL: includes("engine/net/debugger.h", "engine/shell/events.h"),
        "engine/shell/events.h": "#pragma once\n",
        SHELL_TO_NET: "\n" + includes("engine/shell/events.h", "engine/net/debugger.h"),
    }, 1, [
        f"{NET_TO_SHELL}:2: engine/shell/events.h: {LOOP}: engine/net -> engine/shell -> engine/net",
        f"{SHELL_TO_NET}:3: engine/net/debugger.h: {LOOP}: engine/shell -> engine/net -> engine/shell",
    ]),
    ("a loop through a third folder of the level", {
        "engine/net/a.cpp": includes("engine/objrt/b.h"),
        "engine/objrt/b.cpp": includes("engine/shell/c.h"),
        "engine/shell/c.cpp": includes("engine/net/a.h"),
    }, 1, [
        f"engine/net/a.cpp:1: engine/objrt/b.h: {LOOP}: "
        "engine/net -> engine/objrt -> engine/shell -> engine/net",
        f"engine/objrt/b.cpp:1: engine/shell/c.h: {LOOP}: "
        "engine/objrt -> engine/shell -> engine/net -> engine/objrt",
        f"engine/shell/c.cpp:1: engine/net/a.h: {LOOP}: "
        "engine/shell -> engine/net -> engine/objrt -> engine/shell",
    ]),
    ("a lower folder including a higher one fails", {
        "engine/run/frame.cpp": includes("engine/run/frame.h", "engine/net/debugger.h"),
        "engine/net/debugger.cpp": includes("engine/run/frame.h"),
    }, 1, [
        "engine/run/frame.cpp:2: engine/net/debugger.h: engine/run may not include engine/net",
    ]),
    ("an exception excuses its own include of a loop only", {
        NET_TO_SHELL: includes("engine/shell/events.h"),
        SHELL_TO_NET: includes("engine/net/debugger.h"),
        "tools/checks/layer_exceptions.txt":
            f"{SHELL_TO_NET}: engine/net/debugger.h  # the fixture's reason\n",
    }, 1, [
        f"{NET_TO_SHELL}:1: engine/shell/events.h: {LOOP}: engine/net -> engine/shell -> engine/net",
    ]),
]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for name, files, status, findings in CASES:
            with self.subTest(name):
                got_status, got_findings = run_check(files)
                self.assertEqual(sorted(got_findings), sorted(findings))
                self.assertEqual(got_status, status)


if __name__ == "__main__":
    unittest.main()
