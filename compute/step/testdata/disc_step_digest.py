#!/usr/bin/env python3
"""Reference encoder of the two rounded disc STEP digests, written from their byte layouts.

Reads one JSON request a line:
  {"polar": [cx, cy, rim, hub, depth, count, pitch, width, start_angle, sweep]}
  {"flange": BOUNDARY_TEXT, "slots": [{"names": [outer, end, inner, start],
                                      "pivot": [x, y], "values": [sx, sy, ex, ey, width]}]}
Writes one lower-case hex SHA-256 a line.
"""
import hashlib
import json
import struct
import sys


def polar(values):
    cx, cy, rim, hub, depth, count, pitch, width, start_angle, sweep = values
    data = b"halvermoss/polar-step/1" + b"\0"
    data += struct.pack("<qqQQQQQQqQ", cx, cy, rim, hub, depth, count, pitch, width,
                        start_angle, sweep)
    assert len(data) == 24 + 80
    return data


def flange(text, slots):
    data = b"halvermoss/flange-step/1" + b"\0"
    body = text.encode()
    data += struct.pack("<Q", len(body)) + body
    for slot in slots:
        for name in slot["names"]:
            b = name.encode()
            data += bytes([len(b)]) + b
        for n in slot["pivot"]:
            data += n.to_bytes(16, "little", signed=True)
        sx, sy, ex, ey, width = slot["values"]
        data += struct.pack("<qqqqQ", sx, sy, ex, ey, width)
    return data


for line in sys.stdin:
    if not line.strip():
        continue
    request = json.loads(line)
    if "polar" in request:
        data = polar(request["polar"])
    else:
        data = flange(request["flange"], request["slots"])
    print(hashlib.sha256(data).hexdigest())
