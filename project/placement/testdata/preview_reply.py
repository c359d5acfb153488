#!/usr/bin/python3
"""Parses a preview reply, written from its byte layout alone.

Usage: preview_reply.py REPLY_FILE V,T [V,T ...], one vertex and triangle count per mesh.
The reply is the 32-byte issue id; per mesh its vertices (x, y, z as little-endian i64) and then
its triangles (three little-endian u16); then the SHA-256 of everything before it. Prints
"issue HEX", "trailer ok" or "trailer bad", and one line per mesh: the vertices as "x,y,z"
joined by ";", a "|", the triangles as "a,b,c" joined by ";".
"""
import hashlib
import struct
import sys

data = open(sys.argv[1], "rb").read()
counts = [tuple(int(n) for n in arg.split(",")) for arg in sys.argv[2:]]
expected = 32 + sum(24 * v + 6 * t for v, t in counts) + 32
if len(data) != expected:
    print("length %d, expected %d" % (len(data), expected))
    sys.exit(1)
print("issue " + data[:32].hex())
ok = hashlib.sha256(data[:-32]).digest() == data[-32:]
print("trailer ok" if ok else "trailer bad")
at = 32
for v, t in counts:
    vertices = struct.unpack_from("<%dq" % (3 * v), data, at)
    at += 24 * v
    triangles = struct.unpack_from("<%dH" % (3 * t), data, at)
    at += 6 * t
    vs = ";".join("%d,%d,%d" % vertices[i:i + 3] for i in range(0, len(vertices), 3))
    ts = ";".join("%d,%d,%d" % triangles[i:i + 3] for i in range(0, len(triangles), 3))
    print(vs + "|" + ts)
