#!/usr/bin/python3
"""The "bounds" digest of the placement fixture with the pin "P" used twice under "R".

Computes the boxes from the fixture's shapes and transforms on its own, writes
[root occurrence, [[id, bounds, occurrences], ...]] with python's JSON encoder in the compact
form, and prints the digest: SHA-256 over b"halvermoss/project/v1", a zero byte, b"bounds", a zero
byte and that text, as lower-case hexadecimal.
"""
import hashlib
import json

ROTATIONS = {0: (1, 2, 3), 1: (1, 3, -2), 4: (2, 3, 1)}


def apply(rotation, translation, point):
    return [
        (point[abs(code) - 1] * (1 if code > 0 else -1)) + translation[axis]
        for axis, code in enumerate(ROTATIONS[rotation])
    ]


def placed(box, rotation, translation):
    a = apply(rotation, translation, box[0])
    b = apply(rotation, translation, box[1])
    return [list(map(min, a, b)), list(map(max, a, b))]


def union(boxes):
    return [
        [min(b[0][i] for b in boxes) for i in range(3)],
        [max(b[1][i] for b in boxes) for i in range(3)],
    ]


def record(box):
    return {"min_nm": box[0], "max_nm": box[1]}


radius = 6000 * 500
pin = [[-radius, -radius, 0], [radius, radius, 20000 * 1000]]
slots = [(0, [0, 0, 0]), (4, [5000000, 0, 0])]
assembly = union([placed(pin, r, t) for r, t in slots])
root_rotation, root_translation = 1, [10, 20, 30]
root = {
    "definition": "R",
    "transform": {"rotation": root_rotation, "translation_nm": root_translation},
    "bounds": record(placed(assembly, root_rotation, root_translation)),
}
components = [["P", record(pin), 2], ["R", record(assembly), 1]]
text = json.dumps([root, components], separators=(",", ":"))
data = b"halvermoss/project/v1\0bounds\0" + text.encode("utf-8")
print(hashlib.sha256(data).hexdigest())
