#!/usr/bin/env python3
"""Reference encoder of the three curve prism digests, written from their byte layouts.

Reads cases from stdin, one record per line, each case closed by "end":
  boundary SCHEMA DEPTH OPENINGS      then per ring: "ring N" and N span lines
  span WALL X Y line | span WALL X Y arc CLOCKWISE NX NY DEN
  grid X Y FROM TO WALL               one per grid vertex (section digest)
  measure DEPTH
  wall RING NAME LLO LHI ALO AHI      length and side area ends
  perimeter LO HI | area LO HI | surface LO HI | volume LO HI
  terms A B C | extra LO HI
Writes per case three lines: the input, section and measurement digests.
"""
import hashlib
import struct
import sys


def u64(v):
    return struct.pack("<Q", v)


def i64(v):
    return struct.pack("<q", v)


def text(s):
    b = s.encode()
    return u64(len(b)) + b


def signed_bytes(n):
    length = 1
    while not (-(1 << (8 * length - 1)) <= n < (1 << (8 * length - 1))):
        length += 1
    return n.to_bytes(length, "little", signed=True)


def big(n):
    b = signed_bytes(n)
    return u64(len(b)) + b


def interval(tag, lo, hi):
    return bytes([tag]) + big(lo) + big(hi)


def run_case(lines):
    inp = b""
    grid = []
    meas = None
    for words in lines:
        kind = words[0]
        if kind == "boundary":
            inp += b"hv1/curve_prism/input/" + text(words[1]) + text("half_nm")
            inp += text("arc-prism-q384-atan192-v1") + u64(5000)
            inp += i64(int(words[2])) + u64(int(words[3]))
        elif kind == "ring":
            inp += u64(int(words[1]))
        elif kind == "span":
            inp += text(words[1]) + i64(int(words[2])) + i64(int(words[3]))
            if words[4] == "line":
                inp += bytes([0])
            else:
                inp += bytes([1, int(words[5])]) + text(words[6]) + text(words[7]) + text(words[8])
        elif kind == "grid":
            x, y, a, b = (int(w) for w in words[1:5])
            grid.append(i64(x) + i64(y) + struct.pack("<HH", a, b) + text(words[5]))
        elif kind == "measure":
            meas = [b"hv1/curve_prism/measure/" + text("arc-prism-q384-atan192-v1") +
                    u64(int(words[1])), []]
        elif kind == "wall":
            v = [int(w) for w in (words[1], words[3], words[4], words[5], words[6])]
            meas[1].append(u64(v[0]) + text(words[2]) + interval(1, v[1], v[2]) +
                           interval(2, v[3], v[4]))
        elif kind in ("perimeter", "area", "surface", "volume"):
            tag = {"perimeter": 1, "area": 2, "surface": 2, "volume": 3}[kind]
            meas.append(interval(tag, int(words[1]), int(words[2])))
        elif kind == "terms":
            meas.append(b"".join(big(int(w)) for w in words[1:4]))
        elif kind == "extra":
            meas.append(bytes([1]) + interval(2, int(words[1]), int(words[2])))
    section = b"hv1/curve_prism/section/" + inp + u64(len(grid)) + b"".join(grid)
    digests = [hashlib.sha256(inp).hexdigest(), hashlib.sha256(section).hexdigest()]
    if meas is not None:
        body = meas[0] + u64(len(meas[1])) + b"".join(meas[1]) + b"".join(meas[2:])
        if not lines or lines[-1][0] != "extra":
            body += bytes([0])
        digests.append(hashlib.sha256(body).hexdigest())
    else:
        digests.append("-")
    return digests


def main():
    case = []
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "end":
            print("\n".join(run_case(case)))
            case = []
        else:
            case.append(words)


main()
