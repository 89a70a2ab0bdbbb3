#!/usr/bin/env python3
"""Plays every level with the automatic player's person profile and prints
the table: per level, difficulty and seed, won or lost, the steps played and
the lowest health.

The drives are the disabled test suite DISABLED_PersonTable of tests_game
(tests/game/person_drive_scenario_test.cpp), one process per drive, a few
processes at a time:

    tools/person_table.py [--build build/release] [--jobs 3] [--only REGEX]
                          [--log FILE]

--only keeps the drives whose test name matches (e.g. "mission_facility_").
--log writes every drive's whole output (its trace) to FILE. Missions count
as won at the results screen's "Mission Complete!", onslaught arenas when
three waves are survived, defence arenas when the crate stands 2,000 steps.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

SUITE = "Levels/DISABLED_PersonTable"
LINE = re.compile(
    r"person: (\S+) difficulty (\d) seed (\d+): (won|lost), steps (\d+), "
    r"lowest health (-?\d+), kills (\d+)")
DIFFICULTY = {0: "Easy Street", 1: "Average Joe"}


def list_drives(program):
    out = subprocess.run(
        [program, "--gtest_list_tests", "--gtest_also_run_disabled_tests",
         "--gtest_filter=" + SUITE + ".*"],
        check=True, capture_output=True, text=True).stdout
    return [m.group(1) for m in re.finditer(r"^  Drive/(\S+)", out, re.M)]


def run(program, name):
    result = subprocess.run(
        [program, "--gtest_also_run_disabled_tests",
         "--gtest_filter=%s.Drive/%s" % (SUITE, name)],
        capture_output=True, text=True)
    return name, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--only", default="")
    parser.add_argument("--log")
    args = parser.parse_args()
    program = os.path.join(args.build, "bin", "tests_game")
    drives = [d for d in list_drives(program) if re.search(args.only, d)]
    rows, logs = [], []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for name, output in pool.map(lambda d: run(program, d), drives):
            logs.append(output)
            m = LINE.search(output)
            if not m:
                rows.append((name, "-", "-", "no result", "-", "-", "-"))
                print("%s: no result" % name, file=sys.stderr)
                continue
            room, difficulty, seed, outcome, steps, lowest, kills = m.groups()
            rows.append((room, DIFFICULTY[int(difficulty)], seed, outcome, steps, lowest, kills))
            print(" ".join(rows[-1]), file=sys.stderr)
    if args.log:
        with open(args.log, "w") as f:
            f.write("\n".join(logs))
    header = ("level", "difficulty", "seed", "result", "steps", "lowest health", "kills")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for row in [header] + rows:
        print("  ".join(str(v).ljust(w) for v, w in zip(row, widths)).rstrip())
    won = sum(1 for r in rows if r[3] == "won")
    print("\n%d of %d won" % (won, len(rows)))


if __name__ == "__main__":
    main()
