#!/usr/bin/env python3
"""Checks the names of the types that carry errors, and exits 1 when one breaks the rule.

    tools/naming/check_error_names.py [ROOT]

The rule: a type that carries an error ends in `Error`, the enumeration of its kinds in
`ErrorKind`. So
  - no type is named ...ErrorCode, ...Fault or ...Failure (nor ...FaultKind, ...FailureKind);
  - an enumeration whose name says Error ends in Error or ErrorKind;
  - the error type of a std::expected or std::unexpected ends in Error or ErrorKind, unless it is
    a standard or built-in type, a template parameter, or an alternative of an error variant
    declared in a namespace `errors` or `..._errors`.
Each finding is printed as FILE:LINE: text. Comments and string literals are not read.
"""

from __future__ import annotations

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")
SKIPPED_DIRS = {".git", "fuzz-compat"}
TOKEN = re.compile(
    r"(?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))"
    r"|(?P<string>(?:u8|u|U|L)?R\"(?P<delim>[^(\s\"]*)\(.*?\)(?P=delim)\""
    r"|(?:u8|u|U|L)?\"(?:\\.|[^\"\\\n])*\"?"
    r"|(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*'?)"
    r"|(?P<number>\.?\d(?:[eEpP][+-]|[\w.'])*)"
    r"|[A-Za-z_]\w*",
    re.S)
DECLARATION = re.compile(
    r"\b(?:(?:struct|class|union)\s+(?:\[\[[^\]]*\]\]\s*)?|enum\s+(?:class\s+|struct\s+)?|using\s+)"
    r"(\w+)\s*(?=[:{;=]|final\b)")
ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?(\w+)")
BANNED = re.compile(r"(ErrorCode|Fault|Failure)(Kind|s)?$")
EXPECTED = re.compile(r"\bstd\s*::\s*(expected|unexpected)\s*<")
TEMPLATE_PARAMETER = re.compile(r"\b(?:typename|class)\s+(\w+)\s*[,>=]")
BUILT_IN = {"int", "unsigned", "char", "bool", "long", "short", "void", "auto"}


def code_of(text: str) -> str:
    """The text with comments and literals blanked, lines kept."""
    out = list(text)
    for m in TOKEN.finditer(text):
        if m.lastgroup in ("comment", "string", "delim"):
            for k in range(m.start(), m.end()):
                if out[k] != "\n":
                    out[k] = " "
    return "".join(out)


def error_argument(code: str, start: int, template: str) -> str | None:
    """The error type argument of the std::expected or std::unexpected opened at `start`."""
    depth = 0
    arguments = [""]
    for k in range(start, len(code)):
        c = code[k]
        if c in "<([{":
            depth += 1
            if depth == 1:
                continue
        elif c in ">)]}":
            depth -= 1
            if depth == 0:
                break
        elif c == "," and depth == 1:
            arguments.append("")
            continue
        elif c == ";":
            return None
        arguments[-1] += c
    index = 1 if template == "expected" else 0
    return " ".join(arguments[index].split()) if len(arguments) > index else None


def allowed(error: str, parameters: set[str]) -> bool:
    if not error or error.startswith("std::") or error.split()[-1] in BUILT_IN or \
            error.split()[0] in BUILT_IN or error.startswith(("const ", "decltype")):
        return True
    names = [n for n in re.split(r"\s*::\s*", error.strip(": ")) if n]
    last = re.sub(r"<.*", "", names[-1]).strip() if names else ""
    if last in parameters or last.endswith(("Error", "ErrorKind")):
        return True
    return len(names) > 1 and (names[-2] == "errors" or names[-2].endswith("_errors"))


def check_file(path: str, shown: str) -> list[str]:
    with open(path, encoding="utf-8") as f:
        code = code_of(f.read())

    def line_of(pos: int) -> int:
        return code.count("\n", 0, pos) + 1

    findings = []
    for m in DECLARATION.finditer(code):
        if BANNED.search(m.group(1)):
            findings.append(f"{shown}:{line_of(m.start(1))}: type `{m.group(1)}`: a type that "
                            "carries an error ends in Error, the enumeration of its kinds in "
                            "ErrorKind")
    for m in ENUM.finditer(code):
        name = m.group(1)
        if "Error" in name and not name.endswith(("Error", "ErrorKind")):
            findings.append(f"{shown}:{line_of(m.start(1))}: enumeration `{name}`: an error "
                            "enumeration ends in Error (the error itself) or ErrorKind (its kinds)")
    parameters = set(TEMPLATE_PARAMETER.findall(code))
    for m in EXPECTED.finditer(code):
        error = error_argument(code, m.end() - 1, m.group(1))
        if error is not None and not allowed(error, parameters):
            findings.append(f"{shown}:{line_of(m.start())}: std::{m.group(1)} of `{error}`: the "
                            "type of an error ends in Error or ErrorKind")
    return findings


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(here))
    findings = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                findings += check_file(path, os.path.relpath(path, root))
    for finding in findings:
        print(finding)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
