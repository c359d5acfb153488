#!/usr/bin/env python3
"""Splits folders into sub-folder libraries, as tools/split/table.txt places their files.

    tools/split/split.py [--root DIR] [--table FILE] [--check]

For every folder the table splits, each file is placed by the table's entries (a path or a glob:
`*` within a folder, `**` across folders) into a sub-folder, or left in the folder itself when
the folder keeps a rest. The script then, in the working tree of a Git repository:

  - moves the files with `git mv` (sub-paths kept: internal/x.hpp goes to <sub>/internal/x.hpp,
    unless the entry names another sub-folder with `-> testing/`);
  - rewrites every mention of a moved file's path (includes, comments, scripts, CMake lists) in
    the tracked text files, and the paths relative to a CMake list's own folder;
  - renames the namespaces: code that moves to <folder>/<sub> goes from hv::<folder> into
    hv::<sub>; qualified names elsewhere (`compute::Job`, `hv::compute::internal::kMm`) follow
    their declarations, and unqualified names that now live in a sibling namespace are qualified;
  - writes each sub-folder's CMakeLists.txt (hv_library with DEPS computed from the includes, in
    the table's folder order, highest first; TEST_DEPS for what only its tests include) and the
    split folder's own, and replaces the split library in the other folders' DEPS by the
    sub-libraries each one includes.

Before it changes anything it lists the files of a split folder that no entry places and the
entries that place no file; it stops when a file is not placed. `--check` lists those and the
includes that break the folder order under the table's placement, and changes nothing.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cxx  # noqa: E402

CXX_EXT = (".hpp", ".cpp", ".h", ".cc")
TEXT_EXT = CXX_EXT + (".txt", ".cmake", ".py", ".sh", ".bats", ".md", ".json", ".jsonl", ".in",
                      ".yml", ".yaml", ".cfg")
ADL_NAMES = frozenset(["json_shape", "PrintTo", "swap", "begin", "end", "AbslHashValue",
                       "format_as", "operator"])


def fail(message):
    print(f"split: {message}", file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------------------------
# The table


class Library:
    def __init__(self, folder, split):
        self.folder = folder  # "compute/jobs"; the split folder itself for its rest
        self.split = split  # the Split it belongs to
        self.name = folder.rsplit("/", 1)[-1]
        self.namespace = None  # set from the table or the folder's last part
        self.entries = []  # (pattern, subdir or None, line number)
        self.keys = {}
        self.has_code = True  # for the rest: whether any C++ file stays

    @property
    def is_rest(self):
        return self.folder == self.split.folder

    @property
    def ns(self):
        return self.namespace or self.keys.get("namespace") or self.name


class Split:
    def __init__(self, folder):
        self.folder = folder
        self.keys = {}
        self.libraries = []  # in the table's order, which is the order lowest first
        self.old_namespace = folder.rsplit("/", 1)[-1]
        self.old_library = folder.rsplit("/", 1)[-1]

    @property
    def rest(self):
        """The library of the code the folder keeps, if it keeps any."""
        lib = next((lib for lib in self.libraries if lib.is_rest), None)
        return lib if lib is not None and lib.has_code else None


class Table:
    def __init__(self):
        self.order = []  # library folders, lowest first
        self.splits = []
        self.moves = []  # (pattern, destination, line number)
        self.keep_unqualified = set()  # "name" or "path:name"


def parse_table(path):
    table = Table()
    section = None
    key = None
    block_target = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    libraries = {}
    for number, raw in enumerate(lines, 1):
        if block_target is not None:
            if raw.startswith("  ") or raw.strip() == "":
                block_target[key] += raw[2:] + "\n"
                continue
            block_target[key] = block_target[key].rstrip("\n") + "\n"
            block_target = None
        line = raw.split(" #", 1)[0].rstrip() if not raw.lstrip().startswith("#") else ""
        if not line.strip():
            continue
        m = re.fullmatch(r"\[(.+)\]", line.strip())
        if m:
            head = m.group(1).split()
            key = None
            if head[0] == "order":
                section = ("order", None)
            elif head[0] == "moves":
                section = ("moves", None)
            elif head[0] == "keep-unqualified":
                section = ("keep", None)
            elif head[0] == "split":
                split = Split(head[1].strip("/"))
                table.splits.append(split)
                section = ("split", split)
            else:
                folder = head[0].strip("/")
                split = next((s for s in table.splits
                              if folder == s.folder or folder.startswith(s.folder + "/")), None)
                if split is None:
                    fail(f"{path}:{number}: [{folder}] lies in no split folder declared before it")
                lib = Library(folder, split)
                split.libraries.append(lib)
                libraries[folder] = lib
                section = ("library", lib)
            continue
        kind, target = section if section else (None, None)
        if kind == "order":
            table.order.extend(line.split())
            continue
        if kind == "keep":
            table.keep_unqualified.update(line.split())
            continue
        if kind == "moves":
            parts = [p.strip() for p in line.split("->")]
            if len(parts) != 2:
                fail(f"{path}:{number}: a move is 'path -> destination'")
            table.moves.append((parts[0], parts[1], number))
            continue
        holder = target.keys if target is not None else None
        m = re.fullmatch(r"\s*([a-z-]+):\s*(.*)", line)
        if m and not line.startswith("  "):
            key, value = m.group(1), m.group(2)
            if value == "|":
                holder[key] = ""
                block_target = holder
            elif key == "files":
                pass
            else:
                holder[key] = value
            continue
        if kind == "library" and key == "files":
            parts = [p.strip() for p in line.split("->")]
            sub = parts[1] if len(parts) > 1 else None
            target.entries.append((parts[0], sub, number))
            continue
        fail(f"{path}:{number}: cannot read '{line.strip()}'")
    if block_target is not None:
        block_target[key] = block_target[key].rstrip("\n") + "\n"
    for split in table.splits:
        split.old_namespace = split.keys.get("namespace", split.old_namespace)
        split.old_library = split.keys.get("library", split.old_library)
        for lib in split.libraries:
            if lib.is_rest:
                lib.name = split.old_library
                lib.namespace = split.old_namespace
            lib.name = lib.keys.get("name", lib.name)
    return table


def glob_regex(pattern):
    out = ""
    i = 0
    while i < len(pattern):
        if pattern.startswith("**", i):
            out += ".*"
            i += 2
        elif pattern[i] == "*":
            out += "[^/]*"
            i += 1
        elif pattern[i] == "?":
            out += "[^/]"
            i += 1
        else:
            out += re.escape(pattern[i])
            i += 1
    return re.compile(out + r"\Z")


# ---------------------------------------------------------------------------------------------
# The plan


class Plan:
    def __init__(self):
        self.moves = {}  # old path -> new path
        self.home = {}  # final path of every C++ file of a split folder -> Library
        self.unplaced = []
        self.unused = []  # (library or "moves", pattern, line)
        self.conflicts = []


def git_files(root):
    out = subprocess.run(["git", "ls-files", "-z"], cwd=root, check=True,
                         capture_output=True).stdout.decode()
    return [f for f in out.split("\0") if f and os.path.exists(os.path.join(root, f))]


def library_folders(root, files):
    """Folder -> library name of every hv_library in the tree."""
    out = {}
    for f in files:
        if os.path.basename(f) != "CMakeLists.txt":
            continue
        text = open(os.path.join(root, f), encoding="utf-8").read()
        m = re.search(r"^\s*hv_library\(\s*([A-Za-z0-9_]+)", text, re.M)
        if m:
            out[os.path.dirname(f)] = m.group(1)
    return out


def make_plan(table, files, libs_before):
    plan = Plan()
    for split in table.splits:
        sub_folders = {lib.folder for lib in split.libraries if not lib.is_rest}
        nested = [folder for folder in libs_before
                  if folder.startswith(split.folder + "/") and folder not in sub_folders]
        mine = [f for f in files if f.startswith(split.folder + "/")
                and not any(f.startswith(n + "/") for n in nested)]
        compiled = []
        for lib in split.libraries:
            for pattern, sub, number in lib.entries:
                compiled.append((lib, pattern, glob_regex(pattern), sub, number,
                                 not any(ch in pattern for ch in "*?")))
        used = set()
        for f in mine:
            if os.path.basename(f) == "CMakeLists.txt" and os.path.dirname(f) in (
                    {split.folder} | sub_folders):
                continue
            hits = [c for c in compiled if c[2].match(f)]
            exact = [c for c in hits if c[5]]
            if exact:
                hits = exact
            if not hits:
                # Already in place from an earlier run.
                home = next((lib for lib in split.libraries if not lib.is_rest
                             and f.startswith(lib.folder + "/")), None)
                if home is not None:
                    plan.home[f] = home
                    continue
                plan.unplaced.append(f)
                continue
            libs = {c[0].folder for c in hits}
            if len(libs) > 1:
                plan.conflicts.append((f, sorted(libs)))
                continue
            lib, pattern, _, sub, number, _ = hits[0]
            used.add((lib.folder, number))
            rel = f[len(split.folder) + 1:]
            if sub is not None:
                dest = f"{lib.folder}/{sub.strip('/')}/{os.path.basename(f)}" if sub.endswith(
                    "/") else f"{lib.folder}/{sub}"
            elif lib.is_rest:
                dest = f
            else:
                dest = f"{lib.folder}/{rel}"
            dest = dest.replace("//", "/")
            if dest != f:
                plan.moves[f] = dest
            plan.home[dest] = lib
        for lib in split.libraries:
            for pattern, sub, number in lib.entries:
                if (lib.folder, number) not in used:
                    plan.unused.append((lib.folder, pattern, number))
            if lib.is_rest:
                lib.has_code = any(home is lib and p.endswith(CXX_EXT)
                                   for p, home in plan.home.items())
    for pattern, dest, number in table.moves:
        rx = glob_regex(pattern)
        hits = [f for f in files if rx.match(f)]
        if not hits:
            plan.unused.append(("moves", pattern, number))
        for f in hits:
            new = f"{dest.rstrip('/')}/{os.path.basename(f)}" if dest.endswith("/") else dest
            if new != f:
                plan.moves[f] = new
    return plan


def library_of(path, folders):
    """The deepest library folder that holds `path`, or None."""
    d = os.path.dirname(path)
    while d:
        if d in folders:
            return d
        d = os.path.dirname(d)
    return None


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def includes_of(text):
    return INCLUDE.findall(text)


def is_test_side(path):
    base = os.path.basename(path)
    parts = path.split("/")
    return (base.endswith(("_test.cpp", "_fuzz.cpp")) or "testing" in parts or
            "testdata" in parts or base == "main.cpp" and "testing" in parts)


def rank_of(table):
    return {folder: i for i, folder in enumerate(table.order)}


def check_order(table, plan, root, files):
    """Includes that break the folder order under the plan: (file, included, why)."""
    final = {plan.moves.get(f, f): f for f in files}
    folders = set(library_folders(root, files))
    for split in table.splits:
        folders.discard(split.folder)
        for lib in split.libraries:
            if not lib.is_rest or lib.has_code:
                folders.add(lib.folder)
    rank = rank_of(table)
    out = []
    for new, old in sorted(final.items()):
        if not new.endswith(CXX_EXT):
            continue
        here = library_of(new, folders)
        if here is None or here not in rank:
            continue
        text = open(os.path.join(root, old), encoding="utf-8", errors="replace").read()
        for inc in includes_of(text):
            target = plan.moves.get(inc, inc)
            there = library_of(target, folders)
            if there is None or there == here or there not in rank:
                continue
            if rank[there] > rank[here]:
                side = "test" if is_test_side(new) else "library"
                out.append((new, target, side))
    return out


# ---------------------------------------------------------------------------------------------
# Paths


def path_pattern(paths):
    if not paths:
        return None
    alternatives = "|".join(re.escape(p) for p in sorted(paths, key=len, reverse=True))
    return re.compile(r"(?<![\w.-])(/?)(" + alternatives + r")(?![\w-]|\.\w|/)")


def sort_include_blocks(text, reverse):
    """Sorts each block of consecutive `#include "..."` lines that was sorted under the old
    paths, so that it stays sorted under the new ones."""
    lines = text.split("\n")
    quoted = re.compile(r'#include "([^"]+)"$')
    out = []
    i = 0
    while i < len(lines):
        if not quoted.match(lines[i]):
            out.append(lines[i])
            i += 1
            continue
        j = i
        while j < len(lines) and quoted.match(lines[j]):
            j += 1
        block = lines[i:j]
        old = [reverse.get(quoted.match(line).group(1), quoted.match(line).group(1))
               for line in block]
        if old == sorted(old):
            block = sorted(block, key=lambda line: quoted.match(line).group(1))
        out.extend(block)
        i = j
    return "\n".join(out)


def rewrite_paths(root, files, moves):
    """Every mention of a moved path, in every tracked text file; in CMake lists and scripts also
    the paths relative to their own folder."""
    rx = path_pattern(moves)
    reverse = {new: old for old, new in moves.items()}
    changed = 0
    for f in files:
        if not f.endswith(TEXT_EXT) and os.path.basename(f) not in ("CMakeLists.txt",):
            continue
        full = os.path.join(root, f)
        try:
            text = open(full, encoding="utf-8").read()
        except (UnicodeDecodeError, FileNotFoundError):
            continue
        new = rx.sub(lambda m: m.group(1) + moves[m.group(2)], text) if rx else text
        if f.endswith(CXX_EXT) and new != text:
            new = sort_include_blocks(new, reverse)
        folder = os.path.dirname(f)
        if f.endswith(("CMakeLists.txt", ".cmake", ".sh", ".bats")) and folder:
            local = {old[len(folder) + 1:]: dest for old, dest in moves.items()
                     if old.startswith(folder + "/")}
            local = {k: os.path.relpath(v, folder) for k, v in local.items()}
            lrx = path_pattern(local)
            if lrx:
                new = lrx.sub(lambda m: m.group(1) + local[m.group(2)]
                              if not m.group(1) else m.group(0), new)
        if new != text:
            open(full, "w", encoding="utf-8").write(new)
            changed += 1
    return changed


def rewrite_test_data(table, plan, root, report):
    """A test of a split folder that reads a data file through HV_TEST_DATA (its own folder's
    testdata) reads it through HV_SOURCE_DIR when the file went to another folder, and so does
    every test helper in testing/, which other folders' tests include."""
    moved_data = {}
    for old, new in plan.moves.items():
        for split in table.splits:
            if old.startswith(split.folder + "/testdata/"):
                moved_data.setdefault(split.folder, {})[old[len(split.folder) + 10:]] = new
    rx = re.compile(r'HV_TEST_DATA\s*"/([\w.-]+)')
    changed = 0
    for path, lib in plan.home.items():
        if not path.endswith(CXX_EXT):
            continue
        data = moved_data.get(lib.split.folder, {})
        full = os.path.join(root, path)
        text = open(full, encoding="utf-8").read()
        helper = "testing" in path.split("/")

        def fix(m):
            name = m.group(1)
            where = data.get(name)
            if where is None:
                if helper or not os.path.exists(os.path.join(root, lib.folder, "testdata", name)):
                    report.append(f"{path}: HV_TEST_DATA \"/{name}\" names no moved file")
                return m.group(0)
            if where == f"{lib.folder}/testdata/{name}" and not helper:
                return m.group(0)
            return f'HV_SOURCE_DIR "/{where}'
        new = rx.sub(fix, text)
        if re.search(r"\bHV_TEST_DATA\b(?!\s*\")", new) and helper:
            report.append(f"{path}: reads HV_TEST_DATA other than as a literal prefix")
        if new != text:
            open(full, "w", encoding="utf-8").write(new)
            changed += 1
    return changed


# ---------------------------------------------------------------------------------------------
# Namespaces


class Symbols:
    """The names each new namespace declares, from the headers of its folder."""

    def __init__(self):
        # (nested path, name) -> set of namespaces ("jobs"), per split
        self.by_split = {}
        self.kinds = collections.defaultdict(set)  # (split, nested, name) -> kinds
        self.headers = collections.defaultdict(set)  # (split, nested, name, ns) -> old paths

    def add(self, split_ns, ns, nested, name, kind):
        self.by_split.setdefault(split_ns, collections.defaultdict(set))[(nested, name)].add(ns)
        self.kinds[(split_ns, nested, name)].add(kind)

    def is_type(self, split_ns, nested, name):
        kinds = self.kinds.get((split_ns, nested, name), set())
        return bool(kinds) and kinds <= {"type", "alias", "namespace"}

    def owners(self, split_ns, nested, name):
        return self.by_split.get(split_ns, {}).get((nested, name), set())

    def top_names(self, split_ns):
        return {name for (nested, name) in self.by_split.get(split_ns, {}) if nested == ""}


def collect_symbols(table, plan, root, files):
    symbols = Symbols()
    reverse = {v: k for k, v in plan.moves.items()}
    for split in table.splits:
        for new, lib in plan.home.items():
            if lib.split is not split or not new.endswith((".hpp", ".h")):
                continue
            old = reverse.get(new, new)
            text = open(os.path.join(root, old), encoding="utf-8").read()
            tokens, _ = cxx.scan(text)
            for nested, name, kind in cxx.declared_names(tokens, "hv::" + split.old_namespace):
                if name in ADL_NAMES or name.startswith("operator"):
                    continue
                symbols.add(split.old_namespace, lib.ns, nested, name, kind)
                symbols.headers[(split.old_namespace, nested, name, lib.ns)].add(old)
                # The types of a namespace named with its parts (a::b) also answer to "a".
    return symbols


def reexport_overloads(table, root, symbols, report):
    """A name that headers of two new namespaces declare (overloads of one helper) is brought
    into the higher one with a using-declaration, so that the higher namespace holds the whole
    overload set; references to it from elsewhere name the higher one."""
    changed = []
    for split in table.splits:
        old = split.old_namespace
        order = [lib.ns for lib in split.libraries]
        for (nested, name), owners in sorted(symbols.by_split.get(old, {}).items()):
            if len(owners) < 2:
                continue
            top = max(owners, key=order.index)
            header = sorted(symbols.headers[(old, nested, name, top)])[0]
            full = os.path.join(root, header)
            text = open(full, encoding="utf-8").read()
            opening = re.search(r"^namespace hv::" + re.escape(old) +
                                (r"::" + re.escape(nested) if nested else "") + r" \{\n", text,
                                re.M)
            if opening is None:
                report.append(f"{header}: {name}: no namespace to re-export the overloads into")
                continue
            lines = []
            for ns in sorted(owners - {top}, key=order.index):
                lower = sorted(symbols.headers[(old, nested, name, ns)])[0]
                if f'#include "{lower}"' not in text:
                    report.append(f"{header}: {name}: does not include {lower}, whose overloads "
                                  "it would re-export")
                    continue
                qualified = "::".join(p for p in (ns, nested, name) if p)
                lines.append(f"// The overloads of {lower} too.\nusing {qualified};\n")
            if lines:
                text = text[:opening.end()] + "\n" + "".join(lines) + text[opening.end():]
                open(full, "w", encoding="utf-8").write(text)
                changed.append(header)
    return changed


DECL_AFTER = frozenset(["=", ";", ",", ")", "{", "[", ":", "("])


def rewrite_namespaces(table, plan, root, files, symbols, report):
    by_ns = {s.old_namespace: s for s in table.splits}
    old_names = "|".join(re.escape(n) for n in by_ns)
    qualified = re.compile(r"(?<![\w:])((?:::)?hv::)?\b(" + old_names + r")::(\w+)(?:::(\w+))?")
    changed = 0
    reach = Reach(root, files)
    for f in files:
        if not f.endswith(CXX_EXT):
            continue
        full = os.path.join(root, f)
        text = open(full, encoding="utf-8").read()
        lib = plan.home.get(f)
        new = rewrite_file(f, text, lib, by_ns, symbols, qualified, table, report,
                           reach.closure(f))
        if new != text:
            open(full, "w", encoding="utf-8").write(new)
            changed += 1
    return changed


class Reach:
    """The headers each file includes, directly or through other headers (old paths)."""

    def __init__(self, root, files):
        self.root = root
        self.known = set(files)
        self.direct = {}
        self.memo = {}

    def includes(self, path):
        if path not in self.direct:
            try:
                text = open(os.path.join(self.root, path), encoding="utf-8").read()
            except (FileNotFoundError, UnicodeDecodeError):
                text = ""
            self.direct[path] = [i for i in includes_of(text) if i in self.known]
        return self.direct[path]

    def closure(self, path):
        if path in self.memo:
            return self.memo[path]
        seen = {path}
        todo = [path]
        while todo:
            for inc in self.includes(todo.pop()):
                if inc not in seen:
                    seen.add(inc)
                    todo.append(inc)
        self.memo[path] = seen
        return seen


def pick(split, owners, self_ns, symbols=None, key=None, seen=None):
    """One namespace out of the owners of a name. Where several namespaces declare it (overloads
    of one helper), those whose declaring header the file includes; of them the file's own, else
    the highest, which re-exports the overloads of the lower ones (see reexport_overloads)."""
    if not owners:
        return None
    order = [lib.ns for lib in split.libraries]

    def highest(names):
        return max(names, key=lambda ns: order.index(ns) if ns in order else -1)
    if len(owners) > 1 and symbols is not None and seen is not None:
        visible = {ns for ns in owners
                   if symbols.headers[(split.old_namespace,) + key + (ns,)] & seen}
        if visible:
            return highest(visible)
    if self_ns in owners:
        return self_ns
    return highest(owners)


def resolve(split, symbols, first, second, self_ns=None, seen=None):
    """The namespace a reference `old::first[::second]` now names, or None."""
    nested_owners = symbols.owners(split.old_namespace, first, second) if second else set()
    if nested_owners:
        return pick(split, nested_owners, self_ns, symbols, (first, second), seen)
    return pick(split, symbols.owners(split.old_namespace, "", first), self_ns, symbols,
                ("", first), seen)


def rewrite_file(path, text, lib, by_ns, symbols, qualified, table, report, seen):
    tokens, spans = cxx.scan(text)
    edits = []  # (start, end, replacement)
    my_split = lib.split if lib else None
    my_ns = lib.ns if lib else None
    old_ns = my_split.old_namespace if my_split else None

    # 1. Namespace declarations and their closing comments in the moved code.
    if lib is not None and my_ns != old_ns:
        decl = re.compile(r"\bnamespace\s+hv::" + re.escape(old_ns) + r"\b")
        for m in decl.finditer(text):
            if not in_spans(m.start(), spans, ("string",)):
                edits.append((m.start(), m.end(), "namespace hv::" + my_ns))

    if lib is None:
        for name, split in by_ns.items():
            if split.rest is None and re.search(
                    r"(?<!using )\bnamespace\s+hv::" + re.escape(name) + r"\b", text):
                report.append(f"{path}: opens namespace hv::{name}, which the split ends")

    # 2. Qualified references, in code and comments.
    file_names = {name for where, name, _ in cxx.declared_names(tokens, None)
                  if old_ns and (where == "hv::" + old_ns or where.startswith(f"hv::{old_ns}::"))}
    for m in qualified.finditer(text):
        if in_spans(m.start(), spans, ("string",)):
            continue
        if in_spans(m.start(), spans, ("directive",)) and text[
                span_start(m.start(), spans):m.start()].lstrip().startswith("#include"):
            continue
        if lib is not None and my_ns != old_ns and re.match(
                r"namespace\s+$", text[max(0, m.start() - 12):m.start()][-10:]):
            continue
        split = by_ns[m.group(2)]
        first, second = m.group(3), m.group(4)
        target = resolve(split, symbols, first, second,
                         self_ns=my_ns if my_split is split else None, seen=seen)
        if target is None and my_split is split and first in file_names:
            target = my_ns  # declared in this very file (a .cpp's own type)
        if target is None:
            if split.rest is None and first not in ("internal", "testing"):
                report.append(f"{path}: {m.group(0)}: no declaration found")
            continue
        if target.startswith("?"):
            report.append(f"{path}: {m.group(0)}: declared in {target[1:]}")
            continue
        edits.append((m.start(2), m.end(2), target))

    # 3. using-directives of a split namespace.
    directive = re.compile(r"using\s+namespace\s+((?:::)?hv::)?(" + "|".join(
        re.escape(n) for n in by_ns) + r")((?:::\w+)?)\s*;")
    for m in directive.finditer(text):
        if in_spans(m.start(), spans, ("string", "comment")):
            continue
        split = by_ns[m.group(2)]
        nested = m.group(3)[2:] if m.group(3) else ""
        used = used_namespaces(tokens, split, symbols, nested)
        if split.rest is not None and not nested:
            used.add(split.rest.ns)
        order = [l.ns for l in split.libraries]
        prefix = m.group(1) or ""
        lines = [f"using namespace {prefix}{ns}{m.group(3)};" for ns in order if ns in used]
        if not lines:
            report.append(f"{path}: {m.group(0)}: no name of it is used; left as it was")
            continue
        indent = text[text.rfind("\n", 0, m.start()) + 1:m.start()]
        edits.append((m.start(), m.end(), ("\n" + indent).join(lines)))

    # 4. Unqualified names of the moved code that now live in a sibling namespace.
    if lib is not None:
        edits.extend(qualify_unqualified(path, text, tokens, lib, symbols, table, report, seen))

    # 5. Code that reached a split namespace through a using-directive: a nested namespace that
    # several new namespaces hold (internal::x) is ambiguous under their directives, so it is
    # named with its owner.
    for m in directive.finditer(text):
        if in_spans(m.start(), spans, ("string", "comment")) or m.group(3):
            continue
        edits.extend(qualify_nested(tokens, by_ns[m.group(2)], symbols, seen))
    return apply_edits(text, edits)


def qualify_nested(tokens, split, symbols, seen):
    old = split.old_namespace
    regions = cxx.namespace_regions(tokens)
    edits = []
    for i, t in enumerate(tokens[:-2]):
        if t.kind != "id" or tokens[i + 1].text != "::" or tokens[i + 2].kind != "id":
            continue
        if regions[i] == "hv::" + old or regions[i].startswith(f"hv::{old}::"):
            continue  # the code of the namespace itself: qualify_unqualified's part
        if i > 0 and tokens[i - 1].text in ("::", ".", "->"):
            continue
        owners = symbols.owners(old, t.text, tokens[i + 2].text)
        if owners:
            target = pick(split, owners, None, symbols, (t.text, tokens[i + 2].text), seen)
            # Outside namespace hv the new namespace is named from the top.
            top = "" if regions[i].startswith("hv") else "hv::"
            edits.append((t.start, t.start, top + target + "::"))
    return edits


def in_spans(pos, spans, kinds):
    for s, e, k in spans:
        if s <= pos < e and k in kinds:
            return True
    return False


def span_start(pos, spans):
    for s, e, k in spans:
        if s <= pos < e:
            return s
    return pos


def used_namespaces(tokens, split, symbols, nested):
    """The new namespaces whose names the file uses unqualified, or through a nested namespace
    of theirs (internal::x)."""
    used = set()
    for i, t in enumerate(tokens):
        if t.kind != "id":
            continue
        if i > 0 and tokens[i - 1].text in ("::", ".", "->"):
            continue
        used |= symbols.owners(split.old_namespace, nested, t.text)
        if not nested and i + 2 < len(tokens) and tokens[i + 1].text == "::":
            used |= symbols.owners(split.old_namespace, t.text, tokens[i + 2].text)
    return used


def qualify_unqualified(path, text, tokens, lib, symbols, table, report, seen):
    split = lib.split
    old = split.old_namespace
    mine = "hv::" + old  # the code is read before its namespace is renamed
    regions = cxx.namespace_regions(tokens)
    edits = []
    own_names = {name for _, name, _ in cxx.declared_names(tokens, None)}
    own_names |= local_types(tokens)
    loose, strict = local_declarations(tokens)
    enumerators = enumerator_positions(tokens)
    macro_names = test_macro_names(tokens)
    for i, t in enumerate(tokens):
        if t.kind != "id" or t.text in cxx.KEYWORDS:
            continue
        region = regions[i]
        if not (region == mine or region.startswith(mine + "::")) or i in enumerators:
            continue
        prev = tokens[i - 1].text if i > 0 else ""
        if prev in ("::", ".", "struct", "class", "enum", "union", "namespace", "~", "goto",
                    "concept"):
            continue
        if prev == "using" and i + 1 < len(tokens) and tokens[i + 1].text == "=":
            continue
        if i in macro_names:
            continue
        name = t.text
        if name in ADL_NAMES or name in table.keep_unqualified or \
                f"{path}:{name}" in table.keep_unqualified:
            continue
        rel_region = region[len(mine) + 2:] if region.startswith(mine + "::") else ""
        nested_parts = [p for p in rel_region.split("::") if p and p != "<anon>"]
        nxt = tokens[i + 1].text if i + 1 < len(tokens) else ""
        # A nested namespace shared by several namespaces (internal::x): decided by x.
        if nxt == "::" and i + 2 < len(tokens) and tokens[i + 2].kind == "id":
            member = tokens[i + 2].text
            nested_owner = symbols.owners(old, name, member)
            if nested_owner:
                target = pick(split, nested_owner, lib.ns, symbols, (name, member), seen)
                if target != lib.ns:
                    edits.append((t.start, t.start, target + "::"))
                continue
        # The name as the compiler looks it up: the enclosing nested namespaces first.
        owners = set()
        prefix_nested = ""
        for depth in range(len(nested_parts), -1, -1):
            nested = "::".join(nested_parts[:depth])
            o = symbols.owners(old, nested, name)
            if o:
                owners = o
                prefix_nested = nested
                break
        if not owners:
            continue
        target = pick(split, owners, lib.ns, symbols, (prefix_nested, name), seen)
        if target == lib.ns:
            continue
        # What the file declares itself keeps its meaning: its own helpers, its variables and
        # parameters (a function's name only where it is not called), its constants.
        if name in own_names:
            continue
        kinds = symbols.kinds.get((old, prefix_nested, name), set())
        is_type = bool(kinds) and kinds <= {"type", "alias"}
        # `x->name` is a member; `-> Name` a trailing return type.
        if prev == "->" and not is_type:
            continue
        # A name in a declarator (`Type name`, `Type& name(`) is declared here, not used.
        if "function" in kinds and declarator(tokens, i):
            continue
        if "namespace" in kinds and nxt != "::":
            continue  # a variable of the same name
        if "function" in kinds and name in loose and nxt != "(":
            continue
        if "variable" in kinds and name in strict:
            continue
        qual = target + "::" + (prefix_nested + "::" if prefix_nested else "")
        edits.append((t.start, t.start, qual))
    return edits


def declarator(tokens, i):
    """Whether tokens[i] stands where a declaration names what it declares: after a type (an
    identifier, `>`, or `&`, `*`, `&&` after one)."""
    if i < 2:
        return False
    prev, before = tokens[i - 1], tokens[i - 2]

    def type_like(t):
        return (t.kind == "id" and t.text not in cxx.KEYWORDS) or t.text in (">", "auto")
    if type_like(prev):
        return True
    return prev.text in ("*", "&", "&&") and (type_like(before) or before.text == "const")


TEST_MACROS = re.compile(r"(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|"
                         r"TYPED_TEST_SUITE_P|REGISTER_TYPED_TEST_SUITE_P|INSTANTIATE_TEST_SUITE_P|"
                         r"INSTANTIATE_TYPED_TEST_SUITE_P|FRIEND_TEST|BENCHMARK)\Z")


def test_macro_names(tokens):
    """Indices of the bare names GoogleTest's macros take (suite, test and fixture names), which
    the macros paste into names of their own."""
    out = set()
    for i, t in enumerate(tokens[:-1]):
        if t.kind == "id" and TEST_MACROS.match(t.text) and tokens[i + 1].text == "(":
            close = cxx.match_close(tokens, i + 1, "(", ")")
            for k in range(i + 2, close):
                if tokens[k].kind == "id" and tokens[k - 1].text in ("(", ",") and \
                        tokens[k + 1].text in (",", ")"):
                    out.add(k)
    return out


def local_types(tokens):
    """The types (and type aliases) a file declares at any scope, a function's local structs
    included."""
    out = set()
    for i, t in enumerate(tokens[:-1]):
        if t.text in ("struct", "class", "union", "enum"):
            j = i + 1
            if tokens[j].text in ("class", "struct"):
                j += 1
            if j < len(tokens) and tokens[j].kind == "id" and j + 1 < len(tokens) and \
                    tokens[j + 1].text in ("{", ":", ";", "final"):
                out.add(tokens[j].text)
        elif t.text == "using" and tokens[i + 1].kind == "id" and i + 2 < len(tokens) and \
                tokens[i + 2].text == "=":
            out.add(tokens[i + 1].text)
        # Template parameters: template <class Placement, typename... Steps>.
        if t.text in ("class", "typename") and i > 0 and tokens[i - 1].text in ("<", ","):
            j = i + 1
            if tokens[j].text == "...":
                j += 1
            if j + 1 < len(tokens) and tokens[j].kind == "id" and \
                    tokens[j + 1].text in (",", ">", "=", ">>"):
                out.add(tokens[j].text)
    return out


def enumerator_positions(tokens):
    """Indices of the tokens that declare an enumerator."""
    out = set()
    for i, t in enumerate(tokens):
        if t.text != "enum":
            continue
        j = i + 1
        while j < len(tokens) and tokens[j].text not in ("{", ";"):
            j += 1
        if j >= len(tokens) or tokens[j].text != "{":
            continue
        close = cxx.match_close(tokens, j)
        depth = 0
        expect = True
        for k in range(j + 1, close):
            x = tokens[k].text
            if x in ("(", "{", "["):
                depth += 1
            elif x in (")", "}", "]"):
                depth -= 1
            elif x == "," and depth == 0:
                expect = True
                continue
            if expect and depth == 0 and tokens[k].kind == "id":
                out.add(k)
            expect = False
    return out


def local_declarations(tokens):
    """Names the file declares as variables, parameters or members: (loose, strict), loose with
    any `Type name`, `Type& name` form before = ; , ) { [ : (, strict only `Type name` before
    = { ;."""
    loose, strict = set(), set()
    for i, t in enumerate(tokens):
        if t.kind != "id" or t.text in cxx.KEYWORDS or i < 2 or i + 1 >= len(tokens):
            continue
        prev, nxt = tokens[i - 1], tokens[i + 1]
        type_before = (prev.kind == "id" and prev.text not in cxx.KEYWORDS) or \
            prev.text in (">", "auto")
        if type_before and nxt.text in ("=", "{", ";"):
            strict.add(t.text)
        if nxt.text not in DECL_AFTER:
            continue
        if type_before or (prev.text in ("*", "&", "&&") and (
                tokens[i - 2].kind == "id" and tokens[i - 2].text not in cxx.KEYWORDS or
                tokens[i - 2].text in (">", "const", "auto"))):
            loose.add(t.text)
    return loose, strict


def apply_edits(text, edits):
    if not edits:
        return text
    edits = sorted(set(edits), key=lambda e: (e[0], e[1]))
    out = []
    pos = 0
    for s, e, r in edits:
        if s < pos:
            continue
        out.append(text[pos:s])
        out.append(r)
        pos = e
    out.append(text[pos:])
    return "".join(out)


# ---------------------------------------------------------------------------------------------
# CMake


def folder_files(root, folder, folders):
    """The C++ files of a library folder (not of the libraries below it)."""
    out = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        rel = os.path.relpath(dirpath, root)
        if rel != folder and rel in folders:
            dirnames[:] = []
            continue
        for name in filenames:
            if name.endswith(CXX_EXT):
                out.append(os.path.join(rel, name))
    return sorted(out)


def includes_by_side(root, files, folders, here):
    """(library-side, test-side, fuzz-side) sets of the library folders the files include."""
    lib_side, test_side, fuzz_side = set(), set(), set()
    for f in files:
        text = open(os.path.join(root, f), encoding="utf-8", errors="replace").read()
        deps = set()
        for inc in includes_of(text):
            there = library_of(inc, folders)
            if there and there != here:
                deps.add(there)
        if os.path.basename(f).endswith("_fuzz.cpp"):
            fuzz_side |= deps
        elif is_test_side(f):
            test_side |= deps
        else:
            lib_side |= deps
    return lib_side, test_side, fuzz_side


def target_name(folder, folders):
    return "hv::" + folders[folder]


def ordered(deps, rank):
    return sorted(deps, key=lambda d: -rank.get(d, -1))


def write_cmake(table, plan, root, report):
    files = git_files(root)
    folders = library_folders(root, files)
    for split in table.splits:
        if split.rest is None:
            folders.pop(split.folder, None)
        for lib in split.libraries:
            if not lib.is_rest or lib.has_code:
                folders[lib.folder] = lib.name
    rank = rank_of(table)
    for split in table.splits:
        for lib in split.libraries:
            if lib.is_rest:
                continue
            text = library_cmake(lib, root, folders, rank, report)
            open(os.path.join(root, lib.folder, "CMakeLists.txt"), "w").write(text)
        text = split_cmake(split, root, folders, rank, report)
        open(os.path.join(root, split.folder, "CMakeLists.txt"), "w").write(text)
        subprocess.run(["git", "add", "-A", "--", split.folder], cwd=root, check=True)
    return folders


def library_call(lib, root, folders, rank, report):
    files = folder_files(root, lib.folder, folders)
    lib_side, test_side, fuzz_side = includes_by_side(root, files, folders, lib.folder)
    mine = rank.get(lib.folder)
    if mine is None:
        fail(f"{lib.folder} is not in the table's [order]")
    deps = set(lib_side) | {d for d in fuzz_side if rank.get(d, -1) < mine}
    for d in sorted(fuzz_side):
        if rank.get(d, -1) > mine:
            report.append(f"{lib.folder}: a fuzz target includes {d}, above its folder")
    for d in sorted(deps):
        if rank.get(d, -1) > mine:
            report.append(f"{lib.folder}: the library includes {d}, above its folder")
    test_deps = {d for d in test_side if d not in deps}
    extra = lib.keys.get("deps", "").split()
    extra_test = lib.keys.get("test-deps", "").split()
    dep_list = [target_name(d, folders) for d in ordered(deps, rank)] + extra
    test_list = [target_name(d, folders) for d in ordered(test_deps, rank)] + extra_test
    call = f"hv_library({lib.name} DEPS {' '.join(dep_list)}".rstrip()
    if test_list:
        call += f" TEST_DEPS {' '.join(test_list)}"
    args = lib.keys.get("args", "").strip()
    if args:
        call += " " + args
    return wrap(call + ")")


def wrap(line, width=100, indent="           "):
    words = line.split(" ")
    out, cur = [], ""
    for w in words:
        if cur and len(cur) + 1 + len(w) > width:
            out.append(cur)
            cur = indent + w
        else:
            cur = f"{cur} {w}" if cur else w
    out.append(cur)
    return "\n".join(out) + "\n"


def library_cmake(lib, root, folders, rank, report):
    text = lib.keys.get("comment", "")
    text += lib.keys.get("before", "")
    text += library_call(lib, root, folders, rank, report)
    text += lib.keys.get("after", "")
    return text


def split_cmake(split, root, folders, rank, report):
    subs = [lib for lib in split.libraries if not lib.is_rest]
    text = split.keys.get("comment", "")
    text += split.keys.get("before", "")
    names = " ".join(lib.folder[len(split.folder) + 1:] for lib in subs)
    text += f"foreach(folder {names})\n  add_subdirectory(${{folder}})\nendforeach()\n"
    if split.rest is not None:
        text += split.rest.keys.get("before", "")
        text += library_call(split.rest, root, folders, rank, report)
        text += split.rest.keys.get("after", "")
    text += split.keys.get("after", "")
    return text


def rewrite_dependents(table, root, folders, report):
    """In every other CMake list, the split library's name in DEPS and TEST_DEPS becomes the
    sub-libraries that the folder (or the program's sources) includes."""
    files = git_files(root)
    rank = rank_of(table)
    generated = {os.path.join(lib.folder, "CMakeLists.txt") for s in table.splits
                 for lib in s.libraries} | {os.path.join(s.folder, "CMakeLists.txt")
                                            for s in table.splits}
    families = {}
    for split in table.splits:
        subs = [lib.folder for lib in split.libraries]
        families[split.old_library] = [s for s in subs if s != split.folder or split.rest]
    names_rx = "|".join(re.escape(n) for n in families)
    token = re.compile(r"(?<![\w:])hv::(" + names_rx + r")(?![\w:])")
    call = re.compile(r"\b(hv_library|hv_program)\(([^()]*(?:\$\{[^}]*\}[^()]*|\$<[^>]*>[^()]*)*)\)",
                      re.S)
    for f in files:
        if not (os.path.basename(f) == "CMakeLists.txt" or f.endswith(".cmake")):
            continue
        if f in generated:
            continue
        full = os.path.join(root, f)
        text = open(full, encoding="utf-8").read()
        folder = os.path.dirname(f)

        def fix_call(m):
            body = m.group(2)
            if not token.search(body):
                return m.group(0)
            if m.group(1) == "hv_program":
                srcs = re.search(r"SRCS\s+(.*?)(?:\s+DEPS\b|\s+STATIC\b|$)", body, re.S)
                paths = [os.path.join(folder, s) for s in srcs.group(1).split()] if srcs else []
                lib_side = set()
                for p in paths:
                    if os.path.exists(os.path.join(root, p)):
                        txt = open(os.path.join(root, p), encoding="utf-8").read()
                        for inc in includes_of(txt):
                            there = library_of(inc, folders)
                            if there:
                                lib_side.add(there)
                test_side = set()
            else:
                lib_side, test_side, fuzz_side = includes_by_side(
                    root, folder_files(root, folder, folders), folders, folder)
                lib_side |= fuzz_side
            return reflow(m.group(1) + "(" + replace_section(body, token, families, lib_side,
                                                             test_side, folders, rank) + ")")

        new = call.sub(fix_call, text)
        # Lists of library names (foreach(lib ...)): the split name becomes its sub-libraries.
        def fix_list(m):
            words = m.group(2).split()
            if not any(w in families for w in words):
                return m.group(0)
            out = []
            for w in words:
                if w in families:
                    out.extend(folders[sub] for sub in families[w] if sub in folders)
                else:
                    out.append(w)
            return wrap(m.group(1) + " ".join(out) + ")", indent=" " * 8).rstrip("\n")
        new = re.sub(r"(foreach\(lib\s+)([^)]*)\)", fix_list, new)
        if new != text:
            open(full, "w", encoding="utf-8").write(new)


def reflow(call, width=100):
    """Breaks the lines of a CMake call that run past the width at a space, continuing under the
    first argument."""
    indent = " " * (call.index("(") + 1)
    out = []
    for line in call.split("\n"):
        while len(line) > width and " " in line[:width].strip():
            cut = line.rfind(" ", 0, width)
            if cut <= len(line) - len(line.lstrip()):
                break
            out.append(line[:cut].rstrip())
            line = indent + line[cut + 1:].lstrip()
        out.append(line)
    return "\n".join(out)


def replace_section(body, token, families, lib_side, test_side, folders, rank):
    parts = re.split(r"(\bTEST_DEPS\b|\bDEPS\b|\bFIXTURE\b|\bFIXTURE_TESTS\b|\bSRCS\b|"
                     r"\bTEST_PROPERTIES\b)", body)
    section = None
    out = []
    present = set(re.findall(r"hv::(\w+)", body))
    for part in parts:
        if part in ("TEST_DEPS", "DEPS", "FIXTURE", "FIXTURE_TESTS", "SRCS", "TEST_PROPERTIES"):
            section = part
            out.append(part)
            continue
        if section in ("DEPS", "TEST_DEPS"):
            wanted = lib_side if section == "DEPS" else test_side | lib_side

            def sub(m):
                subs = [s for s in families[m.group(1)] if s in wanted]
                names = [folders[s] for s in ordered(subs, rank)
                         if folders[s] not in present or folders[s] == m.group(1)]
                for n in names:
                    present.add(n)
                return " ".join("hv::" + n for n in names)
            part = token.sub(sub, part)
            part = re.sub(r"(?<=\S)[ \t]{2,}(?=\S)", " ", part)
        out.append(part)
    return "".join(out)


def format_changed_lines(root, report):
    """Formats the lines the rewrite changed (qualified names run past the column limit) with
    git clang-format, when it is installed; the other lines keep their form."""
    for tool, binary in (("git-clang-format-16", "clang-format-16"),
                         ("git-clang-format", "clang-format")):
        if shutil.which(tool) and shutil.which(binary):
            subprocess.run([tool, "--binary", shutil.which(binary), "--extensions", "cpp,hpp",
                            "--force", "HEAD"], cwd=root, capture_output=True)
            subprocess.run(["git", "add", "-A"], cwd=root, check=True)
            return
    report.append("git clang-format is not installed: the changed lines are not formatted")


# ---------------------------------------------------------------------------------------------


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(here)))
    parser.add_argument("--table", default=os.path.join(here, "table.txt"))
    parser.add_argument("--check", action="store_true",
                        help="report unplaced files and include-order breaks; change nothing")
    parser.add_argument("--no-format", action="store_true",
                        help="leave the changed lines as the rewrite left them")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    table = parse_table(args.table)
    files = git_files(root)
    libs_before = library_folders(root, files)
    plan = make_plan(table, files, libs_before)

    for f in plan.unplaced:
        print(f"unplaced: {f}")
    for f, libs in plan.conflicts:
        print(f"placed twice: {f}: {' '.join(libs)}")
    for where, pattern, number in plan.unused:
        print(f"places nothing: {args.table}:{number}: [{where}] {pattern}")
    breaks = check_order(table, plan, root, files)
    for new, target, side in breaks:
        print(f"order: {new} includes {target} ({side})")
    if args.check:
        sys.exit(1 if plan.unplaced or plan.conflicts else 0)
    if plan.unplaced or plan.conflicts:
        fail("the table does not place every file; complete it and run again")
    if any(side == "library" and any(new.startswith(s.folder + "/") for s in table.splits)
           for new, _, side in breaks):
        fail("library code would include a folder above its own; move the pieces first")

    report = []
    symbols = collect_symbols(table, plan, root, files)
    # Namespaces first, on the files where they are, with the plan's destinations in mind.
    reverse_home = {}
    for new, lib in plan.home.items():
        old = {v: k for k, v in plan.moves.items()}.get(new, new)
        reverse_home[old] = lib
    plan_home_old = Plan()
    plan_home_old.home = reverse_home
    reexport_overloads(table, root, symbols, report)
    n_ns = rewrite_namespaces(table, plan_home_old, root, files, symbols, report)
    for old, new in sorted(plan.moves.items()):
        os.makedirs(os.path.dirname(os.path.join(root, new)), exist_ok=True)
        subprocess.run(["git", "mv", old, new], cwd=root, check=True)
    for old in sorted(plan.moves, key=len, reverse=True):
        d = os.path.dirname(os.path.join(root, old))
        while d != root and os.path.isdir(d) and not os.listdir(d):
            os.rmdir(d)
            d = os.path.dirname(d)
    files = git_files(root)
    n_paths = rewrite_paths(root, files, plan.moves)
    rewrite_test_data(table, plan, root, report)
    folders = write_cmake(table, plan, root, report)
    rewrite_dependents(table, root, folders, report)
    subprocess.run(["git", "add", "-A"], cwd=root, check=True)
    if not args.no_format:
        format_changed_lines(root, report)
    for line in report:
        print(f"note: {line}")
    print(f"split: {len(plan.moves)} files moved, {n_paths} files with new paths, "
          f"{n_ns} files with new namespaces")


if __name__ == "__main__":
    main()
