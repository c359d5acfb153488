#!/usr/bin/env python3
"""The exact volumes of the machined plate the features smoke run builds, worked out from the
plate's drawing alone, apart from the workbench.

Every volume is a + b·π mm³ with a and b exact fractions. π is enclosed as exact_volumes.py
does it, so a decimal is given only when both ends of the enclosure round to it. The volumes only
add up if every removed region lies inside the outline, clear of the rounded corners
and apart from every other, which is checked first.

Usage: plate_volumes.py            one line per step: "a|b|exact text|decimal", the exact text as
                                   "30520 − 193π mm³", the decimal to 6 places, thousands grouped,
                                   trailing zeros cut
       plate_volumes.py REPORT     the run's report: its step lines in order, then the reopened
                                   plate, each "…: volume <decimal> mm³ (<exact text>) at …";
                                   prints one "disagrees: <line>" or "missing: <text>" per fault
Exits 1 on a failed check or fault."""
import sys
from fractions import Fraction as F
from math import isqrt

from exact_volumes import PI_HI, PI_LO, check_report, decimal

W, H, T = F(80), F(40), F(10)   # the outline from (0, 0), its thickness
R = F(5)                        # the outline's four corner fillets

def disk(cx, cy, r): return ("disk", F(cx), F(cy), F(r))
def rect(x0, y0, x1, y1): return ("rect", F(x0), F(y0), F(x1), F(y1))

def box_of(s):
    if s[0] == "disk": return (s[1] - s[3], s[2] - s[3], s[1] + s[3], s[2] + s[3])
    return s[1:]

def apart(p, q):
    if p[0] == "rect" and q[0] == "rect":
        a, b = box_of(p), box_of(q)
        return a[2] < b[0] or b[2] < a[0] or a[3] < b[1] or b[3] < a[1]
    if p[0] == "rect": p, q = q, p
    _, cx, cy, r = p
    if q[0] == "disk":
        return (cx - q[1]) ** 2 + (cy - q[2]) ** 2 > (r + q[3]) ** 2
    x0, y0, x1, y1 = q[1:]
    dx = max(x0 - cx, F(0), cx - x1)
    dy = max(y0 - cy, F(0), cy - y1)
    return dx * dx + dy * dy > r * r

def inside(s):
    x0, y0, x1, y1 = box_of(s)
    if not (0 < x0 and x1 < W and 0 < y0 and y1 < H): return False
    corners = [rect(0, 0, R, R), rect(W - R, 0, W, R), rect(W - R, H - R, W, H), rect(0, H - R, R, H)]
    return all(apart(rect(x0, y0, x1, y1), c) for c in corners)

def cylinder(d, z): return (F(0), F(d) ** 2 * F(z) / 4)   # removed (rational, π) mm³
def block(w, h, z): return (F(w) * F(h) * F(z), F(0))

def counterbored(cx, cy, d, bore, depth):
    assert 0 < depth < T and bore > d
    a = cylinder(bore, depth)
    b = cylinder(d, T - F(depth))
    return ([disk(cx, cy, F(bore) / 2)], (a[0] + b[0], a[1] + b[1]))

def through(cx, cy, d): return ([disk(cx, cy, F(d) / 2)], cylinder(d, T))

def pocket(x0, y0, x1, y1, depth):
    assert 0 < depth < T
    return ([rect(x0, y0, x1, y1)], block(F(x1) - F(x0), F(y1) - F(y0), depth))

def circular(source_x, source_y, d, count, cx, cy):
    # Copies of a through hole at `count` positions of the full turn about (cx, cy), the source
    # among them: all within one disk about the centre (which holds the source's own disk),
    # neighbours a chord 2ρ·sin(π/count) apart, sin x ≥ x − x³/6.
    rho2 = (F(source_x) - cx) ** 2 + (F(source_y) - cy) ** 2
    rho = F(isqrt(rho2.numerator), isqrt(rho2.denominator))
    assert rho * rho == rho2
    x = PI_LO / count
    assert 2 * rho * (x - x ** 3 / 6) > F(d)
    v = cylinder(d, T)
    return ([disk(cx, cy, rho + F(d) / 2)], (v[0] * (count - 1), v[1] * (count - 1)))

FILLETS = ([], (4 * R * R * T, -4 * R * R * T / 4))  # each corner: a square less a quarter disk
STEPS = [
    ("80 x 40 outline extruded 10 mm", None),
    ("four outline corner fillets R5", FILLETS),
    ("two holes 6 through with counterbores 10 x 4 from the top", None),
    ("pocket 20 x 8, 3 deep from the top", pocket(30, 28, 50, 36, 3)),
    ("hole 3 through at (47, 14)", through(47, 14, 3)),
    ("circular pattern of 6 about (40, 14)", circular(47, 14, 3, 6, F(40), F(14))),
]
HOLES = [counterbored(15, 20, 6, 10, 4), counterbored(65, 20, 6, 10, 4)]

def removals(i):
    out = []
    for k in range(i + 1):
        if k == 2: out += HOLES
        elif STEPS[k][1] is not None: out.append(STEPS[k][1])
    return out

def text(a, b):
    def pi_part(v): return "π" if abs(v) == 1 else f"{abs(v)}π"
    if b == 0: return f"{a}"
    if a == 0: return ("−" if b < 0 else "") + pi_part(b)
    return f"{a} {'−' if b < 0 else '+'} {pi_part(b)}"


def check_plate():
    # The pattern's disk holds its source hole, which is checked as part of it.
    # The source of the pattern is checked as part of the pattern's disk.
    final = [r for r in removals(len(STEPS) - 1) if r is not STEPS[4][1]]
    shapes = [s for shape_list, _ in final for s in shape_list]
    for i, s in enumerate(shapes):
        if not inside(s): sys.exit(f"outside the plate: {s}")
        for t in shapes[i + 1:]:
            if not apart(s, t): sys.exit(f"overlapping: {s} and {t}")

def volumes():
    out = []
    for i in range(len(STEPS)):
        a, b = W * H * T, F(0)
        for _, (ra, rb) in removals(i):
            a, b = a - ra, b - rb
        lo, hi = (a + b * PI_LO, a + b * PI_HI) if b >= 0 else (a + b * PI_HI, a + b * PI_LO)
        out.append((a, b, text(a, b) + " mm³", decimal(lo, hi, f"step {i + 1}")))
    return out

def check_plate_report(path, refs):
    wanted = refs + [refs[-1]]  # the reopened plate
    return check_report(path, r": volume ([0-9,.]+) mm³ \((.*)\) at ",
                        [((d, exact), f"{d} mm³ ({exact})", f"{d} mm³, {exact}")
                         for _, _, exact, d in wanted])

check_plate()
refs = volumes()
if len(sys.argv) > 1:
    sys.exit(1 if check_plate_report(sys.argv[1], refs) else 0)
for a, b, exact, decimal in refs:
    print(f"{a}|{b}|{exact}|{decimal}")
