#!/usr/bin/python3
"""Reference circle sampling, written from the sampling rule alone.

Reads one diameter in nanometres per line and prints, per diameter, the point count and the
SHA-256 of the points as "x y" lines in order. Python floats are IEEE doubles and math.sqrt is
correctly rounded, so the directions come out bit for bit as the rule makes them.
"""
import hashlib
import math
import sys


def sample_count(d):
    n = 32
    while 5 * d > n * n * 9996:
        n *= 2
    return n


def directions(q):
    dirs = [(1.0, 0.0)] * (q + 1)
    dirs[q] = (0.0, 1.0)

    def bisect(lo, hi):
        while hi - lo + 1 >= 3:
            m = (hi - lo + 1) // 2
            sx = dirs[lo][0] + dirs[lo + 2 * m][0]
            sy = dirs[lo][1] + dirs[lo + 2 * m][1]
            length = math.sqrt(sx * sx + sy * sy)
            dirs[lo + m] = (sx / length, sy / length)
            bisect(lo, lo + m)
            lo += m

    bisect(0, q)
    return dirs


def clamp_i64(v):
    if math.isnan(v):
        return 0
    f = math.floor(v)
    return max(-(2**63), min(2**63 - 1, f))


def sample(d):
    n = sample_count(d)
    q = n // 4
    dirs = directions(q)
    r = float(d) * 0.5
    points = [None] * n
    for j in range(q):
        u, v = dirs[j]
        x = clamp_i64(u * r)
        y = clamp_i64(v * r)
        adj = 1 if 4 * (x * x + y * y) > d * d else 0
        points[j] = (x - adj, y)
        points[q + j] = (-y, x - adj)
        points[2 * q + j] = (adj - x, -y)
        points[3 * q + j] = (y, adj - x)
    return points


def main():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        points = sample(int(line))
        text = "".join(f"{x} {y}\n" for x, y in points)
        print(len(points), hashlib.sha256(text.encode()).hexdigest())


main()
