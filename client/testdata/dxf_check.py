"""Reads a DXF drawing with ezdxf and prints what the plate export's tests compare:

    version AC1015
    insunits 4
    audit errors 0 fixes 0
    entities LINE/0 LINE/0 LINE/0 LINE/0 CIRCLE/0
    extents 0 0 40 20

The entities are model space's, in file order, each as type/layer; the extents are the drawing's
bounding box in x and y, with up to six decimals and trailing zeros dropped. Given --arcs before
the path, it then prints a line per ARC with the end points ezdxf forms from its centre, radius
and angles, start first, with ten decimals:

    arc 40.0000000000 -10.0000000000 40.0000000000 10.0000000000
"""
import sys

import ezdxf
from ezdxf import bbox


def number(value):
    text = f"{value:.6f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def main(path, arcs=False):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    model = doc.modelspace()
    box = bbox.extents(model)
    print("version", doc.dxfversion)
    print("insunits", doc.header.get("$INSUNITS", "none"))
    print("audit errors", len(auditor.errors), "fixes", len(auditor.fixes))
    print("entities", " ".join(f"{e.dxftype()}/{e.dxf.layer}" for e in model))
    print("extents", number(box.extmin.x), number(box.extmin.y),
          number(box.extmax.x), number(box.extmax.y))
    if arcs:
        for e in model.query("ARC"):
            s, t = e.start_point, e.end_point
            print(f"arc {s.x:.10f} {s.y:.10f} {t.x:.10f} {t.y:.10f}")


if __name__ == "__main__":
    if sys.argv[1] == "--arcs":
        main(sys.argv[2], arcs=True)
    else:
        main(sys.argv[1])
