#!/usr/bin/env python3
"""Checks that every folder includes only what its CMake DEPS list, in the one folder order.

Usage: cmake/check_includes.py [ROOT]    (ROOT: the source tree, by default this script's parent)

Prints one line per fault and exits 1 when there is one, 0 when there is none.

A library folder is a folder whose CMakeLists.txt calls hv_library(NAME DEPS ... TEST_DEPS ...);
its files are the .cpp and .hpp files under it, leaving out sub-folders that are libraries of
their own. hv_golden_library(<source>) makes hv::golden of the files beside <source> with its
stem (testdata/golden.cpp and golden.hpp). An `#include "path"` whose path names a file of the
tree belongs to the library holding that file; other includes (system, <...>, fmt) are not
checked. DEPS and TEST_DEPS are read as written: ${variables} are never expanded, so a library
must be listed by its hv:: name to count.

The rules:
  * A file may include its own folder and the folders its DEPS list by name: a folder that comes
    only through another's DEPS is not enough.
  * Test code may also include what TEST_DEPS add (which may sit above the folder, as the smoke
    tests reach the shell). Test code is a *_test.cpp file and every file under a testing/ or
    testdata/ folder: the test binaries, test programs and test helpers alone build them.
    Everything else is the library's own code, internal/ included, and takes DEPS only: a
    helper of the tests that needs TEST_DEPS lives in testing/. Fuzz targets (*_fuzz.cpp) link
    the library alone and take its DEPS only.
  * A folder's DEPS name only folders before it in FOLDER_ORDER (folders of one tier use none of
    each other), and every library folder has its place there. TEST_DEPS are not ordered.
  * A program entry outside any library folder (hv_program in a CMakeLists.txt without
    hv_library, such as workbench/main.cpp) may include what its DEPS list. bench/ links every
    library into one benchmark program and is not checked, nor is tools/.
Python 3 standard library only.
"""

import os
import re
import sys

# Lowest first; a folder may use only folders of earlier tiers.
FOLDER_ORDER = [
    ["platform"],
    ["platform/desktop"],
    ["curves", "launcher"],  # the launcher uses the platform alone
    ["compute/profiles"],
    ["compute/solids"],
    ["compute/jobs"],
    ["compute/driving"],
    ["compute/step"],
    ["client", "project/records", "worker"],  # the worker uses compute/ and below
    ["project/workflow"],
    ["project/placement"],
    ["project/exchange"],
    ["workbench/ui"],
    ["workbench/sketch"],
    ["workbench/session/part_files"],
    ["workbench/session/remote"],
    ["workbench/session"],
    ["workbench/session/exports"],
    ["workbench/sketch/panels"],
    ["workbench/viewport"],
    ["workbench/collaboration"],
    ["workbench/library"],
    ["workbench/smoke"],
    ["workbench/shell"],
]

SKIPPED_DIRS = {".git", "build", ".cache", "bench", "tools"}
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
KEYWORDS = {"DEPS", "TEST_DEPS", "TEST_PROPERTIES", "FIXTURE", "FIXTURE_TESTS", "SRCS", "STATIC"}


def calls(text, name):
    """The argument words of every call of `name` in a CMake file, comments left out."""
    text = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
    for match in re.finditer(r"\b%s\s*\(" % re.escape(name), text):
        depth, start = 1, match.end()
        end = start
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        yield text[start:end - 1].split()


def sections(words):
    """{keyword: [words]} of one call; the words before the first keyword under ''."""
    out, key = {"": []}, ""
    for word in words:
        if word in KEYWORDS:
            key = word
            out.setdefault(key, [])
        else:
            out[key].append(word)
    return out


def targets(words):
    return {w[len("hv::"):] for w in words if w.startswith("hv::")}


class Tree:
    def __init__(self, root):
        self.root = root
        self.libraries = {}  # folder -> {"name", "deps", "test_deps", "list"}
        self.folder_of = {}  # library name -> folder
        self.golden = None  # (folder, stem) of hv::golden
        self.programs = []  # (folder, sources, deps) outside any library folder
        for folder, dirs, files in os.walk(root):
            dirs[:] = sorted(d for d in dirs
                             if not (folder == root and d in SKIPPED_DIRS) and d != ".git")
            if "CMakeLists.txt" in files:
                self.read_list(os.path.relpath(folder, root).replace(os.sep, "/"))

    def read_list(self, folder):
        path = os.path.join(self.root, folder, "CMakeLists.txt")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        folder = "" if folder == "." else folder
        for words in calls(text, "hv_library"):
            s = sections(words)
            name = s[""][0]
            self.libraries[folder] = {"name": name, "deps": targets(s.get("DEPS", [])),
                                      "test_deps": targets(s.get("TEST_DEPS", [])),
                                      "list": path}
            self.folder_of[name] = folder
        for words in calls(text, "hv_golden_library"):
            source = words[0]
            self.golden = (os.path.dirname(os.path.join(folder, source)),
                           os.path.splitext(os.path.basename(source))[0])
            self.folder_of["golden"] = "golden"
        if folder not in self.libraries:
            for words in calls(text, "hv_program"):
                s = sections(words)
                sources = {os.path.normpath(os.path.join(folder, w)) for w in s.get("SRCS", [])}
                self.programs.append((folder, sources, targets(s.get("DEPS", []))))

    def owner(self, rel):
        """The library (folder, or 'golden') that holds the file at rel, or None."""
        if self.golden:
            folder, stem = self.golden
            name = os.path.splitext(os.path.basename(rel))[0]
            if os.path.dirname(rel) == folder and name == stem:
                return "golden"
        folder = os.path.dirname(rel)
        while True:
            if folder in self.libraries:
                return folder
            if not folder:
                return None
            folder = os.path.dirname(folder)


def is_test_code(rel):
    parts = rel.split("/")
    return rel.endswith("_test.cpp") or "testing" in parts[:-1] or "testdata" in parts[:-1]


def tier_of(folder):
    for tier, folders in enumerate(FOLDER_ORDER):
        if folder in folders:
            return tier
    return None


def check(root):
    tree = Tree(root)
    faults = []

    for folder, lib in sorted(tree.libraries.items()):
        tier = tier_of(folder)
        if tier is None:
            faults.append(f"{folder}/CMakeLists.txt: {folder} has no place in the folder order "
                          "of cmake/check_includes.py")
            continue
        for dep in sorted(lib["deps"]):
            dep_folder = tree.folder_of.get(dep)
            if dep_folder is None:
                continue
            dep_tier = tier_of(dep_folder)
            if dep_tier is not None and dep_tier >= tier:
                faults.append(f"{folder}/CMakeLists.txt: DEPS hv::{dep} ({dep_folder}) does not "
                              f"come before {folder} in the folder order")

    program_deps = {}
    for folder, sources, deps in tree.programs:
        for source in sources:
            program_deps[source.replace(os.sep, "/")] = deps

    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if not (folder == root and d in SKIPPED_DIRS) and d != ".git")
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            own = tree.owner(rel)
            if own is None:
                if rel not in program_deps:
                    continue
                allowed, test, label = program_deps[rel], False, "its program's DEPS"
            elif own == "golden":
                continue  # the golden helper uses GoogleTest alone
            else:
                lib = tree.libraries[own]
                test = is_test_code(rel)
                allowed = set(lib["deps"]) | {lib["name"]}
                label = f"the DEPS of {own}"
                if test:
                    allowed |= lib["test_deps"]
                    label = f"the DEPS and TEST_DEPS of {own}"
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = os.path.normpath(match.group(1)).replace(os.sep, "/")
                if not os.path.isfile(os.path.join(root, target)):
                    continue
                target_owner = tree.owner(target)
                if target_owner is None:
                    faults.append(f"{rel}:{number}: includes {target}, which no library holds")
                    continue
                target_name = ("golden" if target_owner == "golden"
                               else tree.libraries[target_owner]["name"])
                if target_name not in allowed:
                    faults.append(f"{rel}:{number}: includes {target} ({target_owner}), "
                                  f"which {label} do not list")
    return faults


def main(argv):
    if len(argv) > 2:
        print("usage: check_includes.py [ROOT]", file=sys.stderr)
        return 2
    root = os.path.abspath(argv[1] if len(argv) == 2
                           else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    if not os.path.isfile(os.path.join(root, "CMakeLists.txt")):
        print(f"check_includes.py: {root} holds no CMakeLists.txt", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
