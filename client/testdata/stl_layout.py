#!/usr/bin/env python3
"""Reads a binary STL file from the byte layout alone and prints what it holds, one fact a line:

  bytes N            the file's length
  header TEXT        the header's bytes up to the first zero byte
  padding zero|dirty whether every header byte after the text is zero
  count N            the triangle count field
  normals K          how many stored normals differ from the unit cross product of the stored
                     corners ((c1 - c0) x (c2 - c0) in doubles, divided by its length, rounded
                     to a 32-bit float)
  attributes K       how many attribute words are not 0
  coordinates V...   the distinct corner coordinates, ascending, as Python prints floats
"""
import math
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def main(path):
    data = open(path, "rb").read()
    print("bytes", len(data))
    header = data[:80]
    text = header.split(b"\0", 1)[0]
    print("header", text.decode("ascii"))
    print("padding", "zero" if all(b == 0 for b in header[len(text):]) else "dirty")
    (count,) = struct.unpack_from("<I", data, 80)
    print("count", count)
    wrong_normals = 0
    attributes = 0
    coordinates = set()
    for i in range(count):
        values = struct.unpack_from("<12fH", data, 84 + 50 * i)
        normal = values[0:3]
        c0, c1, c2 = values[3:6], values[6:9], values[9:12]
        coordinates.update(values[3:12])
        a = [c1[k] - c0[k] for k in range(3)]
        b = [c2[k] - c0[k] for k in range(3)]
        n = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
        length = math.sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])
        if tuple(f32(x / length) for x in n) != normal:
            wrong_normals += 1
        if values[12] != 0:
            attributes += 1
    print("normals", wrong_normals)
    print("attributes", attributes)
    print("coordinates", " ".join(repr(v) for v in sorted(coordinates)))


if __name__ == "__main__":
    main(sys.argv[1])
