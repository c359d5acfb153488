#!/usr/bin/python3
"""The "preview-frame" digest of a frame record, written with python's own JSON encoder.

Reads one JSON request on stdin: {"texts": [source, model_sha256, layout_sha256, bounds_sha256],
"parts": [[id, definition or null, has_surface], ...]} with the parts in component id order.
A part's surface key is the SHA-256 of ["surface-pm-v1",[5000,10000],definition] written
compact, listed as its 32 byte values. Prints the record digest: SHA-256 over
"halvermoss/project/v1", a zero byte, "preview-frame", a zero byte and the compact record.
"""
import hashlib
import json
import sys


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


request = json.load(sys.stdin)
source, model, layout, bounds = request["texts"]
elements = []
for part_id, definition, has in request["parts"]:
    key = None
    if definition is not None:
        key = list(hashlib.sha256(compact(["surface-pm-v1", [5000, 10000], definition])
                                  .encode()).digest())
    elements.append([part_id, key, has])
record = [{"source": source, "model_sha256": model, "layout_sha256": layout,
           "bounds_sha256": bounds}, elements]
data = b"halvermoss/project/v1\0preview-frame\0" + compact(record).encode("utf-8")
print(hashlib.sha256(data).hexdigest())
