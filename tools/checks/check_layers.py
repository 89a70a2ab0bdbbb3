#!/usr/bin/env python3
"""Checks the include order of the layers.

Every #include "..." of engine/, platform/, game/ and app/ must name a header
of its own folder or of a folder listed before it in LAYERS. Folders on one
row share a level: one may include the other's headers, but not both ways.
The level's folders and their includes of each other's headers make a graph
(a folder's files count as one, a .cpp like its header); an include of
folder A naming a header of folder B closes a loop when B, over that graph,
leads back to A, and every include that closes a loop is refused with the
loop's path. So a .cpp of A including a header of B while a .cpp of B
includes a header of A is a loop, though no file includes itself.

A header whose opening comment has a line starting "// Internal header" may
be included only from its own folder. Exceptions, one per line with the
reason, are in tools/checks/layer_exceptions.txt:

    <including file>: <included header>  # reason

An exception excuses the one include it names: the other includes of a loop
stay refused.

Prints every include against the order (or closing a loop) as file:line and
exits 1 when there is one that is not an exception (or when an exception no
longer matches anything, so the list only shrinks).

    check_layers.py [--root DIR]    # the tree to check; by default this one
"""
import argparse
import collections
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


def path_back(edges, start, goal):
    """The shortest folder path from start to goal over edges, or None."""
    came_from = {start: None}
    queue = collections.deque([start])
    while queue:
        folder = queue.popleft()
        if folder == goal:
            path = []
            while folder is not None:
                path.append(folder)
                folder = came_from[folder]
            return path[::-1]
        for following in sorted(edges[folder]):
            if following not in came_from:
                came_from[following] = folder
                queue.append(following)
    return None


def loops_within_levels(includes):
    """(source, number, header, why) of each include that closes a loop.

    includes maps (folder, folder of the header) of one level to the includes
    (source, number, header) between them.
    """
    edges = collections.defaultdict(set)
    for folder, header_folder in includes:
        edges[folder].add(header_folder)
    found = []
    for (folder, header_folder), sites in sorted(includes.items()):
        back = path_back(edges, header_folder, folder)
        if back is None:
            continue
        why = "include loop within a level: " + " -> ".join([folder] + back)
        found.extend((source, number, header, why) for source, number, header in sites)
    return found


def main(argv=None):
    parser = argparse.ArgumentParser(description="Checks the include order of the layers.")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), "..", ".."),
                        help="the tree to check (by default this one)")
    root = os.path.abspath(parser.parse_args(argv).root)
    exceptions = load_exceptions(os.path.join(root, "tools", "checks", "layer_exceptions.txt"))
    used = set()
    found = []
    # (folder, header folder) of one level -> [(source, number, header)]
    within_level = collections.defaultdict(list)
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
                            if header_level == level:
                                within_level[(folder, header_folder)].append(
                                    (source, number, header))
                        why = None
                        if header_level > level:
                            why = f"{folder} may not include {header_folder}"
                        elif header_folder != folder and is_internal(root, header):
                            why = f"{header} is internal to {header_folder}"
                        if why:
                            found.append((source, number, header, why))
    loops = loops_within_levels(within_level)
    failures = []
    for source, number, header, why in found + loops:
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
    print(f"layers: {checked} includes across folders checked, "
          f"{len(failures)} against the order or closing a loop, {len(used)} excepted")
    return 1 if failures or stale else 0


if __name__ == "__main__":
    sys.exit(main())
