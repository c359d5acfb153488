#!/usr/bin/python3
"""Reference input and section digests, written from the byte layout of the job digests.

Reads one JSON request per line on standard input and prints one line per request:
    {"op": OPERATION}                       the operation's input_sha256
    {"stock_profile": STOCK, "schema": S}   the hexadecimal bytes of the stock's profile encoding
    {"section": SECTION, "schema": S}       section_sha256, SECTION holding "vertices" ([x, y]),
                                            "edges" ([from, to]) and "wall_ids"
    {"pocket_cap": SECTION, "schema": S, "index": I}
                                            the cap digest of face section I, SECTION holding
                                            also "z", "facing" (0 up, 1 down) and "cut" (the
                                            floor's cut id, or null for the top and bottom)
OPERATION is the operation's JSON object with its "kind"; the kinds pocket, stock, profile,
profile_v2, profile_many, profile_round, revolve, sketch, extrude and preview are known.
"""
import hashlib
import json
import struct
import sys

import sketch_digest

CHORD = 5000


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


def u64(v):
    return struct.pack("<Q", v)


def i64(v):
    return struct.pack("<q", v)


def f32(v):
    return struct.pack("<f", v)


def f64(v):
    return struct.pack("<d", v)


def ident(s):
    b = s.encode("utf-8")
    return u64(len(b)) + b


def contour(c):
    if c["shape"] == "polygon":
        out = u8(0) + u64(len(c["edge_ids"]))
        for e in c["edge_ids"]:
            out += ident(e)
        out += u64(len(c["vertices_nm"]))
        for x, y in c["vertices_nm"]:
            out += i64(x) + i64(y)
        return out
    x, y = c["center_nm"]
    return u8(1) + ident(c["id"]) + i64(x) + i64(y) + i64(c["diameter_nm"])


def boundary(b):
    if "contour" in b:
        return contour(b["contour"])
    s = b["slot"]
    a, z = s["ends"]
    out = u8(2)
    for t in (a["center_id"], z["center_id"], a["wall_id"], z["wall_id"], s["sides"][0],
              s["sides"][1]):
        out += ident(t)
    for e in (a, z):
        out += i64(e["center_nm"][0]) + i64(e["center_nm"][1])
    return out + i64(s["diameter_nm"])


def profile_head(schema, depth, holes):
    return b"hv1/profile/" + schema.encode() + u64(CHORD) + i64(depth) + u64(holes)


def profile_v1(p):
    out = profile_head("xy-profile-nm-v1", p["depth_nm"], len(p["holes"]))
    return out + contour(p["outer"]) + b"".join(contour(h) for h in p["holes"])


def profile_v2(p, schema):
    out = profile_head(schema, p["depth_nm"], len(p["holes"]))
    return out + boundary(p["outer"]) + b"".join(boundary(h) for h in p["holes"])


def fillets(fs):
    out = u64(len(fs))
    roles = {"outline": 0, "opening": 1}
    senses = {"convex": 0, "concave": 1}
    for f in fs:
        c = f["corner"]
        out += ident(f["wall_id"]) + ident(c["walls"][0]) + ident(c["walls"][1])
        out += u8(roles[c["role"]]) + u8(senses[c["sense"]]) + i64(f["radius_nm"])
    return out


def stock_profile(s, schema):
    out = profile_head(schema, s["thickness_nm"], len(s["cuts"]))
    return out + boundary(s["outer"]) + b"".join(boundary(c["boundary"]) for c in s["cuts"])


def pocket_limits(cuts):
    out = b""
    for c in cuts:
        out += ident(c["id"])
        limit = c["limit"]
        if limit == "through":
            out += u8(0)
        elif "from_top" in limit:
            out += u8(1) + i64(limit["from_top"])
        elif "from_bottom" in limit:
            out += u8(2) + i64(limit["from_bottom"])
        else:
            b = limit["counterbore"]
            out += u8(3 if b["entry"] == "top" else 4) + ident(b["wall_id"])
            out += i64(b["diameter_nm"]) + i64(b["depth_nm"])
    return out


def pocket_cap(face, schema, index):
    out = b"hv1/pocket-cap/" + schema.encode()
    if schema == "xy-stock-nm-v1":
        out += hashlib.sha256(section(face, schema)).hexdigest().encode()
    out += u64(index) + i64(face["z"]) + u8(face["facing"])
    out += u64(0) if face["cut"] is None else ident(face["cut"])
    out += u64(len(face["vertices"]))
    for (x, y), (a, b) in zip(face["vertices"], face["edges"]):
        out += i64(x) + i64(y) + u16(a) + u16(b)
    return out


def sketch(op):
    points = [(p["id"], p["xy_nm"][0], p["xy_nm"][1]) for p in op["points"]]
    constraints = []
    for c in op["constraints"]:
        r = c["relation"]
        kind = r["kind"]
        if kind == "fixed":
            constraints.append((kind, c["id"], r["axis"], r["point"], r["at_nm"]))
        elif kind == "offset":
            constraints.append((kind, c["id"], r["axis"], r["a"], r["b"], r["delta_nm"]))
        else:
            constraints.append((kind, c["id"], r["a"], r["b"]))
    d = op.get("drag")
    drag = None if d is None else (d["point"], d["xy_nm"][0], d["xy_nm"][1])
    return sketch_digest.sketch_bytes(points, constraints, drag)


def curve_prism(b):
    out = b"hv1/curve_prism/input/" + ident(b["schema"]) + ident("half_nm")
    out += ident("arc-prism-q384-atan192-v1") + u64(5000) + i64(b["depth_nm"])
    out += u64(len(b["openings"]))
    for ring in [b["outline"]] + b["openings"]:
        out += u64(len(ring))
        for span in ring:
            out += ident(span["wall"]) + i64(span["start_twice_nm"][0]) + i64(span["start_twice_nm"][1])
            support = span["support"]
            if support["kind"] == "line":
                out += u8(0)
            else:
                out += u8(1) + u8(1 if support["clockwise"] else 0)
                out += ident(support["numerators"][0]) + ident(support["numerators"][1])
                out += ident(support["denominator"])
    return out


def operation(op):
    kind = op["kind"]
    if kind == "curve_prism":
        return curve_prism(op["boundary"])
    if kind == "pocket":
        return stock_profile(op, "xy-pocket-nm-v1") + pocket_limits(op["cuts"])
    if kind == "stock":
        s = op["stock"]
        out = b"hv1/stock/" + b"xy-stock-nm-v1" + stock_profile(s, "xy-pocket-nm-v1")
        return out + pocket_limits(s["cuts"]) + fillets(op["fillets"])
    if kind == "revolve":
        out = b"hv1/revolve/" + b"dz-revolve-nm-v1" + u64(CHORD) + u64(len(op["vertices"]))
        for v in op["vertices"]:
            out += i64(v["diameter_nm"]) + i64(v["z_nm"]) + ident(v["edge_id"])
        return out
    if kind == "profile":
        return profile_v1(op)
    if kind == "profile_v2":
        return profile_v2(op, "xy-profile-nm-v2")
    if kind == "profile_many":
        return profile_v2(op, "xy-profile-many-nm-v1")
    if kind == "profile_round":
        return profile_v2(op["source"], "xy-profile-round-nm-v1") + fillets(op["fillets"])
    if kind == "sketch":
        return sketch(op)
    if kind == "extrude":
        return b"hv1/extrude/mm" + f64(op["width_mm"]) + f64(op["height_mm"]) + f64(op["depth_mm"])
    if kind == "preview":
        out = b"hv1/preview/mm" + u32(len(op["points_mm"]))
        for row in op["rows"]:
            out += b"".join(f32(v) for v in row)
        for p in op["points_mm"]:
            out += b"".join(f32(v) for v in p)
        return out
    sys.exit("unknown kind: " + kind)


def section(s, schema):
    out = b"hv1/section/" + schema.encode() + u64(len(s["vertices"]))
    for (x, y), (a, b), w in zip(s["vertices"], s["edges"], s["wall_ids"]):
        out += i64(x) + i64(y) + u16(a) + u16(b) + ident(w)
    return out


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        request = json.loads(line)
        if "op" in request:
            print(hashlib.sha256(operation(request["op"])).hexdigest())
        elif "pocket_cap" in request:
            cap = pocket_cap(request["pocket_cap"], request["schema"], request["index"])
            print(hashlib.sha256(cap).hexdigest())
        elif "stock_profile" in request:
            print(stock_profile(request["stock_profile"], request["schema"]).hex())
        else:
            print(hashlib.sha256(section(request["section"], request["schema"])).hexdigest())


if __name__ == "__main__":
    main()
