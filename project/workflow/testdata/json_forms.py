#!/usr/bin/python3
"""Reads one JSON text on standard input, keeping every object's member order, and writes it
again as python's encoder does: "pretty" (indent 2) or "compact" (separators "," and ":"), both
with ensure_ascii off, without a final line feed."""
import collections
import json
import sys

value = json.loads(sys.stdin.buffer.read().decode("utf-8"),
                   object_pairs_hook=collections.OrderedDict)
if sys.argv[1] == "pretty":
    out = json.dumps(value, indent=2, ensure_ascii=False)
else:
    out = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
sys.stdout.buffer.write(out.encode("utf-8"))
