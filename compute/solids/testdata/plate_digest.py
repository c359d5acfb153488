#!/usr/bin/python3
"""Reference plate digests, written from the byte layout tables alone.

Reads one request per line and prints the lower-case hexadecimal SHA-256 of its bytes:
  plate W H D [DIAMETER SUPPRESSED]            the plate encoding
  fillet RADIUS SPLIT W H D [DIAMETER SUPPRESSED]
  plate_mesh W H D [DIAMETER SUPPRESSED]       the plate mesh job's input
  mesh BORE_ERROR V x y z ... T a b c ...      the mesh digest
Sizes are decimal texts that Python reads as the same doubles.
"""
import hashlib
import struct
import sys


def plate_bytes(words):
    w, h, d = (float(x) for x in words[:3])
    out = b"hv1/plate/mm" + struct.pack("<ddd", w, h, d)
    if len(words) > 3:
        out += b"\x01" + struct.pack("<d", float(words[3])) + bytes([int(words[4])])
    else:
        out += b"\x00"
    return out


def request_bytes(words):
    kind, rest = words[0], words[1:]
    if kind == "plate":
        return plate_bytes(rest)
    if kind == "fillet":
        return (b"plate-origin-fillet-v1" + plate_bytes(rest[2:]) +
                struct.pack("<I", int(rest[0])) + bytes([int(rest[1])]))
    if kind == "plate_mesh":
        return b"hv1/plate_mesh/indexed-pm-v1" + struct.pack("<I", 5000) + plate_bytes(rest)
    if kind == "mesh":
        bore, count = int(rest[0]), int(rest[1])
        coords = [int(x) for x in rest[2:2 + 3 * count]]
        triangles = [int(x) for x in rest[3 + 3 * count:]]
        assert len(triangles) == 3 * int(rest[2 + 3 * count])
        return (b"indexed-pm-v1" + struct.pack("<IQ", bore, count) +
                struct.pack("<%dq" % len(coords), *coords) +
                struct.pack("<%dH" % len(triangles), *triangles))
    raise ValueError(kind)


for line in sys.stdin:
    if line.strip():
        print(hashlib.sha256(request_bytes(line.split())).hexdigest())
