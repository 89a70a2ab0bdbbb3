#!/usr/bin/env python3
"""Checks the include order of the layers.

Every #include "..." of engine/, platform/, game/ and app/ must name a header
of its own folder or of a folder listed before it in LAYERS (folders on one
row share a level and may include each other). A header whose opening
comment has a line starting "// Internal header" may be included only from
its own folder. Exceptions, one per line with the reason, are in
layer_exceptions.txt beside this script:

    <including file>: <included header>  # reason

Prints every include against the order as file:line and exits 1 when there
is one that is not an exception (or when an exception no longer matches
anything, so the list only shrinks).
"""
import os
import re
import sys

# Lowest first.
LAYERS = [
    ["platform"],
    ["engine/runtime"],
    ["engine/support"],
    ["engine/graphics"],
    ["engine/audio"],
    ["engine/script"],
    ["engine/data"],
    ["engine/effects"],
    ["engine/room"],
    ["engine/run"],
    ["engine/net", "engine/objrt", "engine/shell"],
    ["engine/builtins"],
    ["game", "app", "tools"],
]
CHECKED = ["engine", "platform", "game", "app"]
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
INTERNAL = re.compile(r"^// Internal header")


def folder_of(path):
    """(level, folder) of a repository path, or (None, None) outside the layers."""
    for level, folders in enumerate(LAYERS):
        for folder in folders:
            if path == folder or path.startswith(folder + "/"):
                return level, folder
    return None, None


def is_internal(root, header, cache={}):
    if header not in cache:
        cache[header] = False
        try:
            with open(os.path.join(root, header), encoding="utf-8") as f:
                for line in f:
                    if not line.startswith("//"):
                        break
                    if INTERNAL.match(line):
                        cache[header] = True
                        break
        except OSError:
            pass
    return cache[header]


def load_exceptions(path):
    exceptions = {}
    if not os.path.exists(path):
        return exceptions
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].strip()
            if not text:
                continue
            if "#" not in line:
                sys.exit(f"{path}:{number}: an exception needs its reason after '#'")
            source, _, header = text.partition(":")
            exceptions[(source.strip(), header.strip())] = number
    return exceptions


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    exceptions = load_exceptions(os.path.join(os.path.dirname(__file__), "layer_exceptions.txt"))
    used = set()
    failures = []
    checked = 0
    for top in CHECKED:
        for directory, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                source = os.path.relpath(os.path.join(directory, name), root)
                level, folder = folder_of(source)
                with open(os.path.join(root, source), encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(1)
                        header_level, header_folder = folder_of(header)
                        if header_level is None:
                            continue
                        if header_folder != folder:
                            checked += 1
                        why = None
                        if header_level > level:
                            why = f"{folder} may not include {header_folder}"
                        elif header_folder != folder and is_internal(root, header):
                            why = f"{header} is internal to {header_folder}"
                        if not why:
                            continue
                        if (source, header) in exceptions:
                            used.add((source, header))
                            continue
                        failures.append(f"{source}:{number}: {header}: {why}")
    for failure in failures:
        print(failure)
    stale = [key for key in exceptions if key not in used]
    for source, header in stale:
        print(f"layer_exceptions.txt:{exceptions[(source, header)]}: "
              f"{source}: {header} is no longer needed; remove it")
    print(f"layers: {checked} includes across folders checked, {len(failures)} against the order, "
          f"{len(used)} excepted")
    return 1 if failures or stale else 0


if __name__ == "__main__":
    sys.exit(main())
