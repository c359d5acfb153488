#!/usr/bin/python3
"""Reference pixel coverage of the rasteriser's fill, written from the fill rule alone.

Input (stdin): "W H" on the first line, then cases: "case NAME K" followed by K lines
"X0 Y0 X1 Y1 X2 Y2", the triangle's pixel positions in 1/256 pixel (x right, y down).

A triangle reaching beyond the guard band (2^18 pixels outside the image) is first clipped as a
polygon against x >= -G, x <= W + G, y >= -G, y <= H + G, in that order, each crossing computed
in doubles from the endpoint smaller in (x, then y) order with the clipped coordinate set to the
bound, then clamped into the band, rounded to 1/256 pixel half away from zero and filled as a fan.

A pixel (c, r) is covered when its centre (c + 1/2, r + 1/2) satisfies, with exact fractions,
y_top <= yc < y_bottom and x_left(yc) <= xc < x_right(yc), rows and columns within the image.

Output: "NAME T C R" for every pixel that triangle T of the case covers, then "NAME twice N" (pixels
covered by more than one triangle of the case) and "NAME gaps N" (pixels whose centre lies strictly
inside the convex hull of the case's vertices but that no triangle covers).
"""
import math
import sys
from fractions import Fraction

GUARD = 262144.0


def round_fixed(v):
    s = v * 256.0
    r = math.floor(abs(s) + 0.5)
    return int(r if s >= 0 else -r)


def clip(poly, axis, bound, keep_above):
    out = []
    n = len(poly)

    def inside(p):
        return p[axis] >= bound if keep_above else p[axis] <= bound

    for i in range(n):
        cur, nxt = poly[i], poly[(i + 1) % n]
        if inside(cur):
            out.append(cur)
        if inside(cur) != inside(nxt):
            a, b = (cur, nxt) if (cur[0], cur[1]) <= (nxt[0], nxt[1]) else (nxt, cur)
            other = 1 - axis
            t = (bound - a[axis]) / (b[axis] - a[axis])
            p = [0.0, 0.0]
            p[axis] = bound
            p[other] = a[other] + t * (b[other] - a[other])
            out.append(tuple(p))
    return out


def fill_triangles(tri, w, h):
    """The fixed-point triangles the fill receives for one input triangle."""
    px = [(Fraction(tri[2 * k], 256), Fraction(tri[2 * k + 1], 256)) for k in range(3)]
    lo_x, hi_x = -GUARD, w + GUARD
    lo_y, hi_y = -GUARD, h + GUARD
    if all(lo_x <= x <= hi_x and lo_y <= y <= hi_y for x, y in px):
        return [[(tri[2 * k], tri[2 * k + 1]) for k in range(3)]]
    poly = [(float(x), float(y)) for x, y in px]
    for axis, bound, above in ((0, lo_x, True), (0, hi_x, False), (1, lo_y, True), (1, hi_y, False)):
        poly = clip(poly, axis, bound, above)
    if not poly:
        return []
    pts = [(round_fixed(min(max(x, lo_x), hi_x)), round_fixed(min(max(y, lo_y), hi_y)))
           for x, y in poly]
    return [[pts[0], pts[i], pts[i + 1]] for i in range(1, len(pts) - 1)]


def edge_x(a, b, yc):
    return a[0] + (yc - a[1]) * Fraction(b[0] - a[0], b[1] - a[1])


def covered(tri, w, h):
    v = sorted(tri, key=lambda p: p[1])
    area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[1][1] - v[0][1]) * (v[2][0] - v[0][0])
    if area == 0:
        return set()
    pixels = set()
    for r in range(h):
        yc = 256 * r + 128
        if not (v[0][1] <= yc < v[2][1]):
            continue
        long_x = edge_x(v[0], v[2], yc)
        short_x = edge_x(v[0], v[1], yc) if yc < v[1][1] else edge_x(v[1], v[2], yc)
        left, right = min(long_x, short_x), max(long_x, short_x)
        for c in range(w):
            xc = 256 * c + 128
            if left <= xc < right:
                pixels.add((c, r))
    return pixels


def hull(points):
    """Convex hull, counter-clockwise in x right, y down terms (monotone chain), exact."""
    pts = sorted(set(points))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def strictly_inside(ring, xc, yc):
    for i in range(len(ring)):
        a, b = ring[i], ring[(i + 1) % len(ring)]
        if (b[0] - a[0]) * (yc - a[1]) - (b[1] - a[1]) * (xc - a[0]) <= 0:
            return False
    return True


def main():
    lines = [line.split() for line in sys.stdin if line.strip()]
    w, h = int(lines[0][0]), int(lines[0][1])
    i = 1
    while i < len(lines):
        _, name, k = lines[i]
        tris = [[int(v) for v in lines[i + 1 + j]] for j in range(int(k))]
        i += 1 + int(k)
        owners = {}
        for t, tri in enumerate(tris):
            pixels = set()
            for part in fill_triangles(tri, w, h):
                pixels |= covered(part, w, h)
            for c, r in sorted(pixels, key=lambda p: (p[1], p[0])):
                print(name, t, c, r)
                owners.setdefault((c, r), []).append(t)
        twice = sum(1 for ts in owners.values() if len(ts) > 1)
        ring = hull([(tri[2 * k], tri[2 * k + 1]) for tri in tris for k in range(3)])
        gaps = 0
        for r in range(h):
            for c in range(w):
                if (c, r) not in owners and strictly_inside(ring, 256 * c + 128, 256 * r + 128):
                    gaps += 1
        print(name, "twice", twice)
        print(name, "gaps", gaps)


main()
