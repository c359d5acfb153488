#!/usr/bin/python3
"""Reference placement of circular pattern copies, in plain Python integers.

Reads lines "numerator denominator center_twice_x center_twice_y source_x source_y" (a reduced
fraction of a turn, the doubled centre of rotation and the source centre in nm) and writes per
line "x y mx my": the placed centre by the fixed-point turn, and the exact turn of the source
centre by mpmath at 50 digits, in millionths of a nanometre, rounded.
"""
import sys
from fractions import Fraction

import mpmath

Q62 = 1 << 62
HALF_PI_Q62 = 7244019458077122842


def floor_div(a, b):
    return a // b  # Python floors for every sign


def cos_sin(u, n):
    q = (4 * u) // n
    t = (4 * u) % n
    j = min(t, n - t)
    if j == 0:
        cos, sin = Q62, 0
    else:
        x = floor_div(j * HALF_PI_Q62 + n // 2, n)
        x2 = floor_div(x * x + (1 << 61), Q62)
        c_terms = [Q62]
        s_terms = [x]
        for m in range(1, 13):
            dc = (2 * m) * (2 * m - 1) * Q62
            ds = (2 * m) * (2 * m + 1) * Q62
            c_terms.append(floor_div(c_terms[-1] * x2 + dc // 2, dc))
            s_terms.append(floor_div(s_terms[-1] * x2 + ds // 2, ds))
        cos = sum(v if m % 2 == 0 else -v for m, v in enumerate(c_terms))
        sin = sum(v if m % 2 == 0 else -v for m, v in enumerate(s_terms))
        if 2 * j == n:
            sin = cos
        elif 3 * j == n:
            sin = 1 << 61
    if 2 * t > n:
        cos, sin = sin, cos
    for _ in range(q):
        cos, sin = -sin, cos
    return cos, sin


def nearest(c, offset, tie_up):
    """(c + offset / 2^62) / 2 to the nearest integer; a tie goes up when tie_up."""
    exact = (Fraction(c) + Fraction(offset, Q62)) / 2
    low = exact.numerator // exact.denominator
    rest = exact - low
    if rest > Fraction(1, 2):
        return low + 1
    if rest < Fraction(1, 2):
        return low
    return low + 1 if tie_up else low


def place(u, n, cx2, cy2, sx, sy):
    cos, sin = cos_sin(u, n)
    g = 2 * sx - cx2
    h = 2 * sy - cy2
    big_x = g * cos - h * sin
    big_y = g * sin + h * cos
    # Away from the centre; when the offset itself is zero, along counter-clockwise travel.
    x_up = big_x > 0 if big_x != 0 else big_y < 0
    y_up = big_y > 0 if big_y != 0 else big_x > 0
    return nearest(cx2, big_x, x_up), nearest(cy2, big_y, y_up)


def exact_turn(u, n, cx2, cy2, sx, sy):
    angle = 2 * mpmath.pi * u / n
    cx = mpmath.mpf(cx2) / 2
    cy = mpmath.mpf(cy2) / 2
    dx = sx - cx
    dy = sy - cy
    x = cx + dx * mpmath.cos(angle) - dy * mpmath.sin(angle)
    y = cy + dx * mpmath.sin(angle) + dy * mpmath.cos(angle)
    return int(mpmath.nint(x * 10**6)), int(mpmath.nint(y * 10**6))


def main():
    mpmath.mp.dps = 50
    out = []
    for line in sys.stdin:
        if not line.strip():
            continue
        u, n, cx2, cy2, sx, sy = (int(v) for v in line.split())
        x, y = place(u, n, cx2, cy2, sx, sy)
        mx, my = exact_turn(u, n, cx2, cy2, sx, sy)
        out.append(f"{x} {y} {mx} {my}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
