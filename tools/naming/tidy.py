#!/usr/bin/env python3
"""Runs clang-tidy-16 over the project's own translation units of a build, in parallel.

    tools/naming/tidy.py BUILD_DIR [--jobs N] [--all]

The units are the entries of BUILD_DIR/compile_commands.json that lie under the repository root
and outside its build folders. The commands are g++'s, so clang is told what it needs: C++23 by its
name c++2b, tools/fuzz-compat as a system include folder (clang has no usable <expected> with
libstdc++ 12) and no compiler warnings (only the checks of .clang-tidy count). A unit that passed
is remembered in BUILD_DIR/tidy-passed.txt by a digest of its command, the configuration and the
contents of every file it includes (from ninja's dependency log), and is not checked again until
one of them changes; --all checks every unit. Each finding is printed once; the exit status is 1
when there is one.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import subprocess
import sys

TIDY = "clang-tidy-16"
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DIAGNOSTIC = re.compile(r"^\S+:\d+:\d+: (?:error|warning): ")


def units(build: str) -> list[dict]:
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    seen = set()
    out = []
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        inside = os.path.relpath(path, ROOT)
        if inside.startswith("..") or inside.split(os.sep)[0].startswith("build") or path in seen:
            continue
        seen.add(path)
        out.append(dict(entry, path=path))
    return out


def output_of(entry: dict) -> str:
    if "output" in entry:
        return os.path.normpath(os.path.join(entry["directory"], entry["output"]))
    words = entry.get("command", "").split()
    if "-o" in words:
        return os.path.normpath(os.path.join(entry["directory"], words[words.index("-o") + 1]))
    return ""


def dependencies(build: str) -> dict[str, list[str]]:
    """Every object's included files, from ninja's log (empty when there is none)."""
    try:
        text = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True,
                              text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return {}
    deps: dict[str, list[str]] = {}
    current = None
    for line in text.splitlines():
        if line and not line[0].isspace():
            target, _, state = line.partition(":")
            current = os.path.normpath(os.path.join(build, target)) if "VALID" in state and \
                "STALE" not in state else None
            if current:
                deps[current] = []
        elif line.strip() and current:
            deps[current].append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Digests:
    def __init__(self):
        self.cache: dict[str, str] = {}

    def of(self, path: str) -> str:
        if path not in self.cache:
            try:
                with open(path, "rb") as f:
                    self.cache[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.cache[path] = "missing"
        return self.cache[path]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--all", action="store_true", help="check units that passed before too")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    extra = ["--extra-arg=-std=c++2b", f"--extra-arg=-isystem{ROOT}/tools/fuzz-compat",
             "--extra-arg=-Wno-unknown-warning-option", "--extra-arg=-w"]

    version = subprocess.run([TIDY, "--version"], capture_output=True, text=True).stdout
    digests = Digests()
    config = hashlib.sha256(
        (version + " ".join(extra) + digests.of(os.path.join(ROOT, ".clang-tidy"))).encode())
    deps = dependencies(build)
    memory = os.path.join(build, "tidy-passed.txt")
    passed_before = set()
    if os.path.exists(memory) and not args.all:
        with open(memory, encoding="utf-8") as f:
            passed_before = {line.split()[0] for line in f if line.strip()}

    todo, passed = [], []
    all_units = units(build)
    for entry in all_units:
        included = deps.get(output_of(entry))
        key = None
        if included:
            h = config.copy()
            h.update(entry.get("command", " ".join(entry.get("arguments", []))).encode())
            for path in sorted(set(included) | {entry["path"]}):
                h.update(f"{path} {digests.of(path)}\n".encode())
            key = h.hexdigest()
        if key and key in passed_before:
            passed.append((key, entry["path"]))
        else:
            todo.append((key, entry["path"]))

    def check(item):
        key, path = item
        run = subprocess.run([TIDY, "-p", build, "--quiet", *extra, path], capture_output=True,
                             text=True)
        return key, path, run.returncode, run.stdout + run.stderr

    shown = set()
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for key, path, status, text in pool.map(check, todo):
            if status == 0:
                if key:
                    passed.append((key, path))
                continue
            failed += 1
            block: list[str] = []
            blocks = []
            for line in text.splitlines():
                if re.search(r"^\d+ warnings? (and \d+ errors? )?generated\.$", line):
                    continue
                if DIAGNOSTIC.match(line) and block:
                    blocks.append(block)
                    block = []
                block.append(line)
            if block:
                blocks.append(block)
            for b in blocks:
                if b[0] not in shown:
                    shown.add(b[0])
                    print("\n".join(b), flush=True)

    with open(memory, "w", encoding="utf-8") as f:
        for key, path in passed:
            f.write(f"{key} {os.path.relpath(path, ROOT)}\n")
    print(f"tidy: {len(all_units)} files, {len(todo)} checked ({len(all_units) - len(todo)} "
          f"unchanged since they passed), {failed} with findings")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
