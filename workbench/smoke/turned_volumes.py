#!/usr/bin/env python3
"""The exact volumes of the stepped shaft the turned smoke run builds, worked out from the shaft's
drawing alone, apart from the workbench.

A turned solid's volume is π/12 times a whole number of nm³ when its section's corners lie on
whole nanometres of diameter and length: each straight edge from (d_a, z_a) to (d_b, z_b) sweeps a
cone frustum of π/12 · (z_b − z_a)(d_a² + d_a·d_b + d_b²). That sum is taken over the section's
corners and checked against the shaft cut into its cylinders (3·d²·length each, the groove taken
away), so that either form catches a fault in the other. π is enclosed as exact_volumes.py does
it, so a decimal is given only when both ends of the enclosure round to it.

Usage: turned_volumes.py           one line per shaft: "name|integer|exact text|decimal", the
                                   integer the coefficient of π/12 in nm³, the exact text as
                                   "6250π mm³", the decimal to 6 places, thousands grouped,
                                   trailing zeros cut
       turned_volumes.py REPORT    the run's report: its volume lines in order (the shaft, the
                                   edited shaft, the shaft after undo, the reopened shaft), each
                                   "…: volume <decimal> mm³ (<exact text> = π/12 × <integer> nm³)
                                   at …"; prints one "disagrees: <line>" or "missing: <text>" per
                                   fault
Exits 1 on a failed check or fault."""
import sys
from fractions import Fraction as F

from exact_volumes import PI_HI, PI_LO, check_report, decimal

NM = 10 ** 6           # nm per mm
NM3 = NM ** 3          # nm³ per mm³

# The shaft from the end at 0 along the axis: (diameter, length) in mm, then its groove
# (from, to along the axis, diameter at its floor) in mm.
SHAFT = [(20, 30), (16, 40), (12, 20)]
GROOVE = (49, 51, 14)
# The edit the run makes: the last diameter.
EDITED = [(20, 30), (16, 40), (10, 20)]


def section(steps, groove):
    """The closed section's corners (diameter, z) in nm, counter-clockwise, from the axis at z 0
    out along the first end face; the closing edge runs down the axis."""
    g0, g1, gd = groove
    corners = [(0, 0)]
    z = 0
    for d, length in steps:
        corners.append((d, z))
        end = z + length
        if z < g0 and g1 < end:
            assert 0 < gd < d, groove
            corners += [(d, g0), (gd, g0), (gd, g1), (d, g1)]
        elif g0 <= z < g1 or g0 < end <= g1:
            sys.exit(f"the groove {groove} does not lie inside one step")
        corners.append((d, end))
        z = end
    corners.append((0, z))
    out = []
    for d, zz in corners:
        if not out or out[-1] != (d * NM, zz * NM):
            out.append((d * NM, zz * NM))
    return out


def frustum_sum(corners):
    n = len(corners)
    total = 0
    for i in range(n):
        (da, za), (db, zb) = corners[i], corners[(i + 1) % n]
        total += (zb - za) * (da * da + da * db + db * db)
    return abs(total)


def cylinder_sum(steps, groove):
    g0, g1, gd = groove
    total = 0
    z = 0
    for d, length in steps:
        total += 3 * (d * NM) ** 2 * (length * NM)
        if z < g0 and g1 < z + length:
            total -= 3 * ((d * NM) ** 2 - (gd * NM) ** 2) * ((g1 - g0) * NM)
        z += length
    return total


def check_section(corners):
    # Every corner on the axis side of the section, never across it; only the two ends touch the
    # axis, the closing edge between them.
    assert all(d >= 0 for d, _ in corners)
    on_axis = [i for i, (d, _) in enumerate(corners) if d == 0]
    assert on_axis == [0, len(corners) - 1], on_axis
    # Straight edges only, each along the axis or square to it, none of zero length.
    n = len(corners)
    for i in range(n):
        (da, za), (db, zb) = corners[i], corners[(i + 1) % n]
        assert (da == db) != (za == zb), (corners[i], corners[(i + 1) % n])


def text(coefficient):
    b = F(coefficient, 12 * NM3)
    if b == 1: return "π mm³"
    return f"{b}π mm³"


def volume(name, steps, groove):
    corners = section(steps, groove)
    check_section(corners)
    c = frustum_sum(corners)
    if c != cylinder_sum(steps, groove):
        sys.exit(f"{name}: the frustum sum {c} disagrees with the cylinders {cylinder_sum(steps, groove)}")
    b = F(c, 12 * NM3)
    return (name, c, text(c), decimal(b * PI_LO, b * PI_HI, name))


def check_shaft_report(path, refs):
    shaft, edited = refs
    wanted = [shaft, edited, shaft, shaft]  # the shaft, its edit, the undo, the reopened shaft
    return check_report(path, r": volume ([0-9,.]+) mm³ \((.*) = π/12 × ([0-9]+) nm³\) at ",
                        [((d, exact, str(c)), f"{d} mm³ ({exact} = π/12 × {c} nm³)",
                          f"{d} mm³, {exact}, π/12 × {c} nm³") for _, c, exact, d in wanted])


refs = [volume("shaft", SHAFT, GROOVE), volume("edited", EDITED, GROOVE)]
if len(sys.argv) > 1:
    sys.exit(1 if check_shaft_report(sys.argv[1], refs) else 0)
for name, coefficient, exact, decimal in refs:
    print(f"{name}|{coefficient}|{exact}|{decimal}")
