#!/usr/bin/python3
"""Reference digest of offset sketches, written from the byte layout of the sketch digest.

Reads sketches from standard input, one line per item:
    point ID X Y
    fixed ID AXIS POINT AT_NM
    horizontal ID A B          (likewise vertical, coincident)
    offset ID AXIS A B DELTA_NM
    drag POINT X Y
    end                        (closes one sketch)
and prints the lower-case hexadecimal SHA-256 of each sketch on its own line.
"""
import hashlib
import struct
import sys

KINDS = ["fixed", "horizontal", "vertical", "coincident", "offset"]
AXES = {"x": 0, "y": 1}


def u8(v):
    return struct.pack("<B", v)


def u64(v):
    return struct.pack("<Q", v)


def i64(v):
    return struct.pack("<q", v)


def text(s):
    b = s.encode("ascii")
    return u64(len(b)) + b


def sketch_bytes(points, constraints, drag):
    out = b"hv1/sketch/" + b"xy-offset-nm-v1"
    out += u64(len(points))
    # Python orders bytes objects byte by byte, a proper prefix first.
    for pid, x, y in sorted(points, key=lambda p: p[0].encode("ascii")):
        out += text(pid) + i64(x) + i64(y)
    out += u64(len(constraints))
    for fields in sorted(constraints, key=lambda c: c[1].encode("ascii")):
        kind, cid = fields[0], fields[1]
        out += text(cid) + u8(KINDS.index(kind))
        if kind == "fixed":
            axis, point, at = fields[2:]
            out += u8(AXES[axis]) + text(point) + i64(int(at))
        elif kind == "offset":
            axis, a, b, delta = fields[2:]
            out += u8(AXES[axis]) + text(a) + text(b) + i64(int(delta))
        else:
            a, b = fields[2:]
            out += text(a) + text(b)
    if drag is None:
        out += u8(0)
    else:
        point, x, y = drag
        out += u8(1) + text(point) + i64(x) + i64(y)
    return out


def main():
    points, constraints, drag = [], [], None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "point":
            points.append((words[1], int(words[2]), int(words[3])))
        elif words[0] in KINDS:
            constraints.append(tuple(words))
        elif words[0] == "drag":
            drag = (words[1], int(words[2]), int(words[3]))
        elif words[0] == "end":
            print(hashlib.sha256(sketch_bytes(points, constraints, drag)).hexdigest())
            points, constraints, drag = [], [], None
        else:
            sys.exit("unknown line: " + line)


if __name__ == "__main__":
    main()
