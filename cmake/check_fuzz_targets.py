#!/usr/bin/env python3
"""Checks that every fuzz target has its seeds and its row in the README's table of fuzz targets.

Usage: cmake/check_fuzz_targets.py [ROOT]    (ROOT: the source tree, by default this script's parent)

Prints one line per fault and exits 1 when there is one, 0 when there is none.

A fuzz target is a *_fuzz.cpp file anywhere in the tree but build/, named after its file's stem.
The rules:
  * tools/fuzz-seeds/<target>/ holds at least one seed, and no seed is empty or larger than
    MAX_SEED_BYTES: a run starts from small, real inputs.
  * The README's table after the line "The fuzz targets, ..." has one row "| `<target>` | ... |"
    per target, each saying what the target checks.
  * Every seeds folder and every row names a target that exists.
Python 3 standard library only.
"""

import os
import re
import sys

MAX_SEED_BYTES = 65536
TABLE_INTRO = "The fuzz targets, "
ROW = re.compile(r"^\|\s*`([A-Za-z0-9_]+)`\s*\|(.*)\|\s*$")


def fuzz_targets(root):
    targets = {}
    for folder, dirs, files in os.walk(root):
        if folder == root:
            dirs[:] = [d for d in dirs if d != "build" and not d.startswith(".")]
        for name in files:
            if name.endswith("_fuzz.cpp"):
                path = os.path.relpath(os.path.join(folder, name), root)
                targets.setdefault(name[: -len(".cpp")], []).append(path)
    return targets


def readme_rows(root):
    """The (target, description) rows of the README's fuzz table, or None without the table."""
    try:
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    starts = [i for i, line in enumerate(lines) if line.startswith(TABLE_INTRO)]
    if not starts:
        return None
    rows = []
    in_table = False
    for line in lines[starts[0] + 1 :]:
        if line.startswith("|"):
            in_table = True
            match = ROW.match(line)
            if match:
                rows.append((match.group(1), match.group(2).strip()))
        elif in_table or line.strip():
            break
    return rows


def check(root):
    faults = []
    targets = fuzz_targets(root)
    for target, paths in sorted(targets.items()):
        if len(paths) > 1:
            faults.append(f"{target}: more than one source: {', '.join(sorted(paths))}")

    seeds_root = os.path.join(root, "tools", "fuzz-seeds")
    folders = set(os.listdir(seeds_root)) if os.path.isdir(seeds_root) else set()
    for target in sorted(targets):
        folder = os.path.join(seeds_root, target)
        seeds = []
        if os.path.isdir(folder):
            for base, _, files in os.walk(folder):
                seeds.extend(os.path.join(base, name) for name in files)
        if not seeds:
            faults.append(f"{target}: no seeds in tools/fuzz-seeds/{target}/")
        for seed in sorted(seeds):
            size = os.path.getsize(seed)
            if size == 0 or size > MAX_SEED_BYTES:
                faults.append(f"{os.path.relpath(seed, root)}: {size} bytes, expected 1 to "
                              f"{MAX_SEED_BYTES}")
    for folder in sorted(folders - set(targets)):
        faults.append(f"tools/fuzz-seeds/{folder}/: no fuzz target of that name")

    rows = readme_rows(root)
    if rows is None:
        faults.append(f'README.md: no table after a line starting "{TABLE_INTRO}"')
        rows = []
    named = {}
    for target, description in rows:
        named[target] = named.get(target, 0) + 1
        if target not in targets:
            faults.append(f"README.md: the row of {target} names no fuzz target")
        elif not description:
            faults.append(f"README.md: the row of {target} says nothing")
    for target in sorted(targets):
        if target not in named:
            faults.append(f"README.md: no row for {target}")
        elif named[target] > 1:
            faults.append(f"README.md: {named[target]} rows for {target}")
    return faults


def main(argv):
    if len(argv) > 2:
        print("usage: check_fuzz_targets.py [ROOT]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) == 2 else
                           os.path.join(os.path.dirname(__file__), ".."))
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        print(f"check_fuzz_targets.py: {root} holds no CMakeLists.txt", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
