#!/usr/bin/python3
"""Record digests of a few sample records, computed from python's own JSON encoder.

Each line is "NAME DIGEST": SHA-256 over b"halvermoss/project/v1", a zero byte, the kind, a zero
byte and json.dumps(record, ensure_ascii=False, separators=(",", ":")) in UTF-8, as lower-case
hexadecimal. The records mirror ProjectDigests.TextsHashAsPythonWritesThem.
"""
import hashlib
import json

TEXT = 'say "hi"\\ then\ttab \x01 \u00b5m a/b \x7f'
PROJECT = "0123456789abcdef0123456789abcdef"


def digest(kind, record):
    text = json.dumps(record, ensure_ascii=False, separators=(",", ":"))
    data = b"halvermoss/project/v1\0" + kind.encode() + b"\0" + text.encode("utf-8")
    return hashlib.sha256(data).hexdigest()


def pin(diameter, length):
    return {"kind": "pin", "diameter_um": diameter, "length_um": length}


RECORD = {
    "parent": None,
    "by": TEXT,
    "action": {"kind": "create", "project": PROJECT},
    "model": {
        "root": "r",
        "components": [
            {"id": "r", "shape": {"kind": "assembly", "children": ["p"]}},
            {"id": "p", "shape": pin(6000, 20000)},
        ],
        "fits": [],
    },
}

ROWS = [
    ("shape_pin", "shape", pin(6000, 20000)),
    ("shape_assembly", "shape", {"kind": "assembly", "children": [TEXT, "\u00b5/"]}),
    ("record_revision", "revision", RECORD),
    ("record_identical", "identical", RECORD),
    ("publication", "publication", ["dir/\u00b5 file.json", TEXT, None]),
    ("offer", "offer", [TEXT, "b", "c"]),
    ("graph", "layout-graph",
     ["A", [["A", "assembly", ["P", "B"]], ["B", "block", []], ["P", "pin", []]]]),
]

for name, kind, record in ROWS:
    print(name, digest(kind, record))
