#!/usr/bin/python3
"""Recomputes the checks of a "project.json" from python's own JSON encoder.

Prints two lines, "checksum DIGEST" and "head DIGEST": the "state" digest of the compact text of
the file's state and the "revision" digest of the head revision's record, members kept in the
file's order. The caller compares them with the file's checksum and the head's id."""
import collections
import hashlib
import json
import sys


def digest(kind, record):
    text = json.dumps(record, ensure_ascii=False, separators=(",", ":"))
    data = b"halvermoss/project/v1\0" + kind.encode() + b"\0" + text.encode("utf-8")
    return hashlib.sha256(data).hexdigest()


with open(sys.argv[1], "rb") as f:
    envelope = json.loads(f.read().decode("utf-8"), object_pairs_hook=collections.OrderedDict)
state = envelope["state"]
print("checksum", digest("state", state))
print("head", digest("revision", state["history"]["head"]["record"]))
