#!/usr/bin/env python3
"""The expected figures of the sketch smoke runs, worked out from the reference shapes' corners
and circles, formatted as the reports print them and looked up in the reports.

Usage: smoke_figures.py profile REPORT | dimensions REPORT
Prints one "missing: <text>" line per figure not found and exits 1 when any is missing."""
import math
import sys

NM = 1_000_000

SHAPES = {
    "bracket": {
        "corners": [(100, 50), (160, 50), (160, 60), (120, 60), (120, 90), (100, 90)],
        "circles": [((140, 55), 6), ((110, 75), 8)],
    },
    "annulus": {"corners": [], "circles": [((30, 30), 40), ((30, 30), 20)]},
    "dimensioned bracket": {
        "corners": [(-40, -30), (40, -30), (40, -8), (-14, -8), (-14, 30), (-40, 30)],
        "circles": [((-27, 17), 12), ((27, -19), 10)],
    },
}


def doubled_area_nm2(corners):
    total = 0
    for i, (x0, y0) in enumerate(corners):
        x1, y1 = corners[(i + 1) % len(corners)]
        total += (x0 * NM) * (y1 * NM) - (x1 * NM) * (y0 * NM)
    return total


def signed_diameters_nm2(shape):
    """A circle inside the outline, or inside a larger circle about its centre, is a hole."""
    total = 0
    for centre, diameter in shape["circles"]:
        hole = bool(shape["corners"]) or any(
            c == centre and d > diameter for c, d in shape["circles"])
        total += (-1 if hole else 1) * (diameter * NM) ** 2
    return total


def section_mm2(shape):
    return doubled_area_nm2(shape["corners"]) / 2e12 + math.pi * signed_diameters_nm2(shape) / 4e12


def grouped(x, decimals):
    """Thousands grouped, up to `decimals` decimals, trailing zeros cut."""
    text = f"{x:,.{decimals}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return text


def profile_figures():
    bracket, annulus = SHAPES["bracket"], SHAPES["annulus"]
    twice = doubled_area_nm2(bracket["corners"])
    squared = signed_diameters_nm2(bracket)
    moved = [(100, 95) if c == (100, 90) else c for c in bracket["corners"]]
    area = section_mm2(bracket)
    moved_area = doubled_area_nm2(moved) / 2e12 + math.pi * squared / 4e12
    assert (twice, squared) == (2_400_000_000_000_000, -100_000_000_000_000)
    assert (doubled_area_nm2(annulus["corners"]), signed_diameters_nm2(annulus)) == (
        0, 1_200_000_000_000_000)
    out = []
    for label, t, a in (("bracket extruded 10 mm", twice, area),
                        ("corner (100, 90) moved to (100, 95)", doubled_area_nm2(moved), moved_area),
                        ("undo", twice, area), ("redo", doubled_area_nm2(moved), moved_area),
                        ("reopened as version 2, fresh local rebuild", doubled_area_nm2(moved),
                         moved_area)):
        out.append(f"{label}: polygon_twice_nm2 {t}, diameter_squared_nm2 {squared}, "
                   f"area {grouped(a, 6)} mm², volume {grouped(a * 10, 6)} mm³ at revision ")
    a = section_mm2(annulus)
    out.append(f"annulus 40/20 mm extruded 5 mm: polygon_twice_nm2 0, diameter_squared_nm2 "
               f"{signed_diameters_nm2(annulus)}, area {grouped(a, 6)} mm², "
               f"volume {grouped(a * 5, 6)} mm³ at revision ")
    return out


def dimensions_figures():
    shape = SHAPES["dimensioned bracket"]
    twice = doubled_area_nm2(shape["corners"])
    squared = signed_diameters_nm2(shape)
    assert (twice, squared) == (5_496_000_000_000_000, -244_000_000_000_000)
    free = section_mm2(shape) * 8
    wide = [(x + 20, y) if x == 40 else (x, y) for x, y in shape["corners"]]
    widened = (doubled_area_nm2(wide) / 2e12 + math.pi * squared / 4e12) * 8
    repaired = (twice / 2e12 - math.pi * (12**2 + 9**2) / 4) * 8
    closed_l = doubled_area_nm2(wide) / 2e12
    return [
        f"free bracket 80 × 60 mm, 8 mm deep: {grouped(free, 9)} mm³, input ",
        f"width 80 → 100 mm: {grouped(widened, 9)} mm³ (+{grouped(widened - free, 3)} exactly)",
        f"repaired: the bore at 9 mm rebuilt locally, {grouped(repaired, 9)} mm³ (2,748 − 56.25π mm² × 8 mm)",
        f"closed: one local rebuild, the L at 100 mm, {grouped(closed_l * 8, 9)} mm³ "
        f"({grouped(closed_l, 3)} mm² × 8 mm)",
    ]


def main():
    kind, report = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
    figures = profile_figures() if kind == "profile" else dimensions_figures()
    missing = [f for f in figures if f not in report]
    for text in missing:
        print(f"missing: {text}")
    sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
