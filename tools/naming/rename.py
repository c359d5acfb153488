#!/usr/bin/env python3
"""Applies the renames of a table to the C++ sources of a tree, and prints what it changed.

    tools/naming/rename.py [--table FILE] [--dry-run] [--missing] [ROOT]

The table (renames.txt beside this script) has two kinds of rows:

    type        OLD  NEW         a type: every whole-word OLD in code becomes NEW
    enumerator  ENUM OLD NEW     an enumerator of the enumeration ENUM (its name before any type
                                 row renames it)

The sources are read token by token and string and character literals are never changed, so JSON
texts, user texts and file formats stay as they are. In code an enumerator is renamed where it is
qualified by its enumeration (`ENUM::OLD`, also under the enumeration's new name or a `using X =
ENUM;` alias of the same file), inside the enumeration's own braces, and after `using enum ENUM;`
to the end of that scope. The arguments of TEST(...) and its kin keep their spelling, so the test
names stay. In comments the qualified enumerators are renamed, the type names of two capitals or
more (one-word names only in backticks or after `::`), and the enumerator names of two capitals or
more that name nothing else in the tree's code, except inside double quotes (quoted words are
texts the program prints). Trailing comments that were aligned, and continuation lines aligned
after an opening bracket, are moved with the text a rename widened or narrowed.

Running it again changes nothing. --missing lists the enumerators of the tree that are not
lower_case and that the table does not rename (exit status 1 when there are any).
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from collections import Counter, defaultdict

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
SKIPPED_DIRS = {".git", "fuzz-compat"}
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LOWER_CASE = re.compile(r"[a-z][a-z0-9_]*")
TOKEN = re.compile(
    r"(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))"
    r"|(?P<string>(?:u8|u|U|L)?R\"(?P<delim>[^(\s\"]*)\(.*?\)(?P=delim)\""
    r"|(?:u8|u|U|L)?\"(?:\\.|[^\"\\\n])*\"?"
    r"|(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*'?)"
    r"|(?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)"
    r"|(?P<ident>[A-Za-z_]\w*)",
    re.S)
TEST_HEAD = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|TYPED_TEST_SUITE|"
                       r"TYPED_TEST_SUITE_P|INSTANTIATE_TEST_SUITE_P|REGISTER_TYPED_TEST_SUITE_P)"
                       r"\s*\(")
ENUM_HEAD = re.compile(r"\benum\s+(?:class\s+|struct\s+)?(\w+)\s*(?::[^{};]*)?\{")
COLUMN_LIMIT = 100


def read_table(path: str):
    types: dict[str, str] = {}
    enumerators: dict[str, dict[str, str]] = defaultdict(dict)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if fields[0] == "type" and len(fields) == 3:
                types[fields[1]] = fields[2]
            elif fields[0] == "enumerator" and len(fields) == 4:
                enumerators[fields[1]][fields[2]] = fields[3]
            else:
                sys.exit(f"{path}:{number}: expected `type OLD NEW` or `enumerator ENUM OLD NEW`")
    clash = set(types) & set(types.values())
    if clash:
        sys.exit(f"{path}: a type is renamed both from and to: {', '.join(sorted(clash))}")
    return types, enumerators


def blank(buf: list[str], a: int, b: int) -> None:
    for k in range(a, b):
        if buf[k] != "\n":
            buf[k] = " "


def split_source(text: str) -> tuple[str, str]:
    """Two copies of `text` of its length: the code alone and the comments alone."""
    code = list(text)
    comment = [c if c == "\n" else " " for c in text]
    for m in TOKEN.finditer(text):
        if m.lastgroup == "comment":
            comment[m.start():m.end()] = text[m.start():m.end()]
            blank(code, m.start(), m.end())
        elif m.lastgroup in ("string", "delim"):
            blank(code, m.start(), m.end())
    return "".join(code), "".join(comment)


def matching_close(code: str, open_index: int, opening: str, closing: str) -> int:
    depth = 0
    for k in range(open_index, len(code)):
        if code[k] == opening:
            depth += 1
        elif code[k] == closing:
            depth -= 1
            if depth == 0:
                return k
    return len(code)


def scope_end(code: str, start: int) -> int:
    depth = 0
    for k in range(start, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth < 0:
                return k
    return len(code)


def compound(word: str) -> bool:
    return sum(ch.isupper() for ch in word) >= 2


class Renamer:
    def __init__(self, types, enumerators):
        self.types = types
        # Enumerators by every name their enumeration goes by: the old one and the new one.
        self.by_enum: dict[str, dict[str, str]] = defaultdict(dict)
        for enum, names in enumerators.items():
            self.by_enum[enum].update(names)
            if enum in types:
                self.by_enum[types[enum]].update(names)
        self.type_word = None
        if types:
            self.type_word = re.compile(
                r"\b(" + "|".join(map(re.escape, sorted(types, key=len, reverse=True))) + r")\b")
        # Compound enumerator names that become one name wherever they occur: candidates for the
        # bare mentions in comments.
        targets: dict[str, set[str]] = defaultdict(set)
        for names in enumerators.values():
            for old, new in names.items():
                targets[old].add(new)
        self.comment_candidates = {old: next(iter(new)) for old, new in targets.items()
                                   if compound(old) and len(new) == 1}
        self.comment_words: dict[str, str] = {}
        self.enumerators = enumerators
        self.enums_of: dict[str, set[str]] = defaultdict(set)
        for enum, names in enumerators.items():
            for old in names:
                self.enums_of[old].add(enum)

    def code_edits(self, text: str, code: str, comment: str):
        """The renames of code and of qualified names in comments: start -> (end, old, new)."""
        edits: dict[int, tuple[int, str, str]] = {}
        protected = [(m.end(), matching_close(code, m.end() - 1, "(", ")"))
                     for m in TEST_HEAD.finditer(code)]

        def add(start, old, new):
            if not any(a <= start < b for a, b in protected):
                edits[start] = (start + len(old), old, new)

        # Aliases of the enumerations in this file: `using X = ns::Enum;`.
        names = dict(self.by_enum)
        for m in re.finditer(r"\busing\s+(\w+)\s*=\s*(?:[\w:]*::)?(\w+)\s*;", code):
            if m.group(2) in self.by_enum:
                names[m.group(1)] = {**names.get(m.group(1), {}), **self.by_enum[m.group(2)]}

        if names:
            qualified = re.compile(r"\b(" + "|".join(map(re.escape, names)) +
                                   r")(\s*::\s*)([A-Za-z_]\w*)\b")
            for source in (code, comment):
                for m in qualified.finditer(source):
                    new = names[m.group(1)].get(m.group(3))
                    if new:
                        add(m.start(3), m.group(3), new)

        def bare(start, end, table):
            for m in IDENT.finditer(code, start, end):
                new = table.get(m.group())
                if new and (m.start() == 0 or code[m.start() - 1] not in ".>:"):
                    add(m.start(), m.group(), new)

        for m in ENUM_HEAD.finditer(code):
            table = self.by_enum.get(m.group(1))
            if table:
                brace = m.end() - 1
                bare(brace, matching_close(code, brace, "{", "}"), table)

        for m in re.finditer(r"\busing\s+enum\s+(?:[\w:]*::)?(\w+)\s*;", code):
            table = self.by_enum.get(m.group(1))
            if table:
                bare(m.end(), scope_end(code, m.end()), table)

        if self.type_word:
            for m in self.type_word.finditer(code):
                add(m.start(), m.group(1), self.types[m.group(1)])
            for m in self.type_word.finditer(comment):
                word = m.group(1)
                ticked = comment[m.start() - 1:m.start()] == "`" and \
                    comment[m.end():m.end() + 1] == "`"
                after_scope = comment[max(0, m.start() - 2):m.start()] == "::"
                if (compound(word) or ticked or after_scope) and not in_quotes(comment, m.start()):
                    add(m.start(), word, self.types[word])
        return edits

    def comment_edits(self, comment: str, edits) -> None:
        """Bare enumerator names in comments.

        A compound name that names nothing else in the tree's code is renamed anywhere. Where one
        comment block names such an enumerator, the block's other
        mentions of that enumeration's enumerators (one-word names too) are renamed as well.
        """
        def add(m, new):
            before = comment[max(0, m.start() - 2):m.start()]
            if m.start() not in edits and not in_quotes(comment, m.start()) and \
                    not before.endswith((".", "::", "->")):
                edits[m.start()] = (m.end(), m.group(), new)

        lines = comment.split("\n")
        offset = 0
        block: list[tuple[int, str]] = []
        for line in lines + [""]:
            if line.strip():
                block.append((offset, line))
            elif block:
                self.block_edits(block, add)
                block = []
            offset += len(line) + 1

    def block_edits(self, block, add) -> None:
        words = []
        for start, line in block:
            for m in IDENT.finditer(line):
                words.append((start, m))
        mentioned: dict[str, set[str]] = defaultdict(set)
        for _, m in words:
            if m.group() in self.comment_words:
                for enum in self.enums_of.get(m.group(), ()):
                    mentioned[enum].add(m.group())
        table: dict[str, str] = dict(self.comment_words)
        for enum, names in mentioned.items():
            if names:
                table.update(self.enumerators[enum])
        for start, m in words:
            new = table.get(m.group())
            if new:
                add(Shifted(m, start), new)


class Shifted:
    """A match of one comment line, placed in the whole text."""

    def __init__(self, m, offset):
        self._m = m
        self._offset = offset

    def start(self):
        return self._m.start() + self._offset

    def end(self):
        return self._m.end() + self._offset

    def group(self):
        return self._m.group()


def in_quotes(comment: str, pos: int) -> bool:
    """Whether pos lies between double quotes on its comment line."""
    line_start = comment.rfind("\n", 0, pos) + 1
    return comment.count('"', line_start, pos) % 2 == 1


def apply(text: str, edits) -> str:
    parts = []
    last = 0
    for start in sorted(edits):
        end, _, new = edits[start]
        parts.append(text[last:start])
        parts.append(new)
        last = end
    parts.append(text[last:])
    return "".join(parts)


def comment_columns(text: str):
    """Per line: the column of its `//` comment (or None) and whether code precedes it."""
    _, comment = split_source(text)
    out = []
    for line, comment_line in zip(text.split("\n"), comment.split("\n")):
        col = comment_line.find("//")
        out.append((None, False) if col < 0 else (col, line[:col].strip() != ""))
    return out


def realign_comments(old_lines, new_lines, old_text, new_text):
    """Re-aligns the trailing comments of a group that a rename touched.

    A group is a run of lines whose `//` comments start in one column, at least two of them after
    code; comment-only lines in that column continue it. A group whose column was two past its
    widest code line is put two past its widest code line again.
    """
    old_cols = comment_columns(old_text)
    new_cols = comment_columns(new_text)
    i = 0
    while i < len(old_lines):
        col, after_code = old_cols[i]
        if col is None or not after_code:
            i += 1
            continue
        j = i + 1
        while j < len(old_lines) and old_cols[j][0] == col:
            j += 1
        group = range(i, j)
        code_lines = [k for k in group if old_cols[k][1]]
        i = j
        if len(code_lines) < 2 or all(old_lines[k] == new_lines[k] for k in group):
            continue
        if col != max(len(old_lines[k][:col].rstrip()) for k in code_lines) + 2:
            continue
        if any(new_cols[k][0] is None or new_cols[k][1] != old_cols[k][1] for k in group):
            continue
        width = max(len(new_lines[k][:new_cols[k][0]].rstrip()) for k in code_lines) + 2
        for k in group:
            at = new_cols[k][0]
            code = new_lines[k][:at].rstrip()
            new_lines[k] = (code.ljust(width) if code else " " * width) + new_lines[k][at:]


def open_brackets(code_line: str) -> list[int]:
    """The columns of the brackets a line leaves open, outermost first."""
    stack = []
    for k, c in enumerate(code_line):
        if c in "({[":
            stack.append(k)
        elif c in ")}]" and stack:
            stack.pop()
    return stack


def indent(line: str) -> int:
    return len(line) - len(line.lstrip(" "))


def realign_continuations(old_lines, new_lines, old_code, new_code):
    """Moves the lines aligned after a bracket that a rename moved, until the bracket closes."""
    for i in range(len(old_lines)):
        if old_lines[i] == new_lines[i]:
            continue
        old_open = open_brackets(old_code[i])
        new_open = open_brackets(new_code[i])
        if len(old_open) != len(new_open):
            continue
        for a, b in zip(old_open, new_open):
            if a == b:
                continue
            k = i + 1
            while k < len(old_lines) and not old_lines[k].strip():
                k += 1
            if k == len(old_lines) or indent(old_lines[k]) != a + 1:
                continue
            depth = 1
            delta = b - a
            while k < len(old_lines) and depth > 0:
                if indent(new_lines[k]) >= a + 1 and new_lines[k].strip():
                    new_lines[k] = " " * (indent(new_lines[k]) + delta) + new_lines[k].lstrip(" ")
                for c in old_code[k]:
                    depth += c in "({["
                    depth -= c in ")}]"
                    if depth == 0:
                        break
                k += 1


def reflow(old_text: str, new_text: str) -> str:
    old_lines = old_text.split("\n")
    new_lines = new_text.split("\n")
    if len(old_lines) != len(new_lines):
        return new_text
    realign_continuations(old_lines, new_lines, split_source(old_text)[0].split("\n"),
                          split_source(new_text)[0].split("\n"))
    new_text = "\n".join(new_lines)
    new_lines = new_text.split("\n")
    realign_comments(old_lines, new_lines, old_text, new_text)
    return "\n".join(new_lines)


def sources(root: str):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, name)


def missing(root: str, enumerators) -> int:
    found = 0
    for path in sources(root):
        with open(path, encoding="utf-8") as f:
            code, _ = split_source(f.read())
        for m in ENUM_HEAD.finditer(code):
            brace = m.end() - 1
            body = code[brace + 1:matching_close(code, brace, "{", "}")]
            for item in body.split(","):
                name = IDENT.search(item)
                if name and not LOWER_CASE.fullmatch(name.group()) and \
                        name.group() not in enumerators.get(m.group(1), {}):
                    print(f"{os.path.relpath(path, root)}: {m.group(1)}::{name.group()}")
                    found += 1
    return found


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("root", nargs="?", default=os.path.dirname(os.path.dirname(here)))
    parser.add_argument("--table", default=os.path.join(here, "renames.txt"))
    parser.add_argument("--dry-run", action="store_true", help="print the renames, write nothing")
    parser.add_argument("--missing", action="store_true",
                        help="list enumerators that are not lower_case and not in the table")
    args = parser.parse_args()
    types, enumerators = read_table(args.table)
    if args.missing:
        return 1 if missing(args.root, enumerators) else 0

    renamer = Renamer(types, enumerators)
    # First the code of every file; what identifiers the code keeps decides which enumerator
    # names comments may rename bare.
    files = []
    kept: set[str] = set()
    for path in sources(args.root):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        code, comment = split_source(text)
        edits = renamer.code_edits(text, code, comment)
        for m in IDENT.finditer(code):
            if m.group() in renamer.comment_candidates and m.start() not in edits:
                kept.add(m.group())
        files.append((path, text, comment, edits))
    renamer.comment_words = {old: new for old, new in renamer.comment_candidates.items()
                             if old not in kept}

    totals: Counter[tuple[str, str]] = Counter()
    changed_files = 0
    long_lines = 0
    for path, text, comment, edits in files:
        renamer.comment_edits(comment, edits)
        if not edits:
            continue
        changed_files += 1
        counts = Counter((old, new) for _, old, new in edits.values())
        totals.update(counts)
        summary = ", ".join(f"{old} -> {new}" + (f" x{n}" if n > 1 else "")
                            for (old, new), n in sorted(counts.items()))
        print(f"{os.path.relpath(path, args.root)}: {summary}")
        result = reflow(text, apply(text, edits))
        long_lines += sum(1 for old, new in zip(text.split("\n"), result.split("\n"))
                          if len(new) > COLUMN_LIMIT >= len(old))
        if not args.dry_run:
            with open(path, "w", encoding="utf-8") as f:
                f.write(result)
    if changed_files == 0:
        print("rename: nothing to change")
    else:
        print(f"rename: {sum(totals.values())} replacements of {len(totals)} names in "
              f"{changed_files} files; {long_lines} lines now pass {COLUMN_LIMIT} columns" +
              (" (dry run)" if args.dry_run else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
