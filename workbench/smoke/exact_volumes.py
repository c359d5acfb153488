"""What the exact-reference scripts of the solid smoke runs share (plate_volumes.py,
turned_volumes.py): π enclosed by Machin's formula, π = 16·atan(1/5) − 4·atan(1/239), each
arctangent between two consecutive partial sums of its alternating series; a volume's decimal as
the workbench prints it, given only when both ends of its enclosure round to it; and the check of
a run's report against the reference, line by line.

Python 3 standard library only."""
import re
import sys
from fractions import Fraction as F


def atan_inv(n, terms=40):
    x = F(1, n)
    s = sum((-1) ** k * x ** (2 * k + 1) / (2 * k + 1) for k in range(terms))
    t = s + (-1) ** terms * x ** (2 * terms + 1) / (2 * terms + 1)
    return min(s, t), max(s, t)

A5, A239 = atan_inv(5), atan_inv(239)
PI_LO, PI_HI = 16 * A5[0] - 4 * A239[1], 16 * A5[1] - 4 * A239[0]
assert F(314159, 100000) < PI_LO < PI_HI < F(314160, 100000) and PI_HI - PI_LO < F(1, 10 ** 40)


def rounded(v):
    q = F(1, 10 ** 6)
    return (v / q + F(1, 2)).__floor__() * q


def grouped(v):
    whole, frac = divmod(v, 1)
    digits = f"{int(frac * 10 ** 6):06d}".rstrip("0")
    return f"{int(whole):,}" + ("." + digits if digits else "")


def decimal(lo, hi, what):
    """The decimal to 6 places, thousands grouped, trailing zeros cut, of a volume enclosed by
    lo and hi; ends the script with "<what>: the enclosure straddles a rounding" when the two
    ends round apart."""
    if rounded(lo) != rounded(hi): sys.exit(f"{what}: the enclosure straddles a rounding")
    return grouped(rounded(lo))


def check_report(path, pattern, wanted):
    """The lines of the report at `path` that `pattern` finds, in order, against `wanted`: one
    (groups, shown, reference) a line, the groups the line must show, the volume as "missing:
    volume <shown>" names it and as "disagrees: <line> (the reference: <reference>)" does. A line
    past the wanted ones is "disagrees: <line> (no such step)". Prints one line a fault and
    returns their number."""
    pattern = re.compile(pattern)
    found = [m for m in (pattern.search(line) for line in open(path, encoding="utf-8")) if m]
    faults = 0
    for i, (groups, shown, reference) in enumerate(wanted):
        if i >= len(found):
            print(f"missing: volume {shown}")
            faults += 1
        elif found[i].groups() != groups:
            print(f"disagrees: {found[i].string.strip()} (the reference: {reference})")
            faults += 1
    for m in found[len(wanted):]:
        print(f"disagrees: {m.string.strip()} (no such step)")
        faults += 1
    return faults
