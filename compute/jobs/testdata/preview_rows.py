#!/usr/bin/python3
"""Reference preview transform in 32-bit floats.

Reads one case per line: fifteen 32-bit float bit patterns in hexadecimal, the point's x, y, z
and then one row of four (its columns 0 to 3). Prints the bit pattern of
((row0*x + row1*y) + row2*z) + row3 with the result of every product and every sum rounded to a
32-bit float. Python's floats are doubles, which hold a product of two 32-bit floats exactly and
a sum of two closely enough that rounding it to 32 bits is the correctly rounded 32-bit sum.
"""
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def from_bits(text):
    return struct.unpack("<f", struct.pack("<I", int(text, 16)))[0]


def to_bits(value):
    return struct.unpack("<I", struct.pack("<f", value))[0]


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    x, y, z, r0, r1, r2, r3 = (from_bits(w) for w in words)
    s = f32(f32(r0 * x) + f32(r1 * y))
    s = f32(s + f32(r2 * z))
    s = f32(s + r3)
    print("%08x" % to_bits(s))
