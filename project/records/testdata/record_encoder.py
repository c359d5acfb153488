#!/usr/bin/python3
"""Reference texts of the sample project records, written by python's own JSON encoder.

Builds every sample record of project/records/testing/record_testing.hpp as dictionaries whose keys
stand in writing order, and prints for each, first its compact text and then its pretty text:
    NAME compact LENGTH
    <LENGTH bytes>
    NAME pretty LENGTH
    <LENGTH bytes>
each block of bytes followed by one line feed. Compact is json.dumps with separators (",", ":")
and pretty is json.dumps with indent 2, both with ensure_ascii off.
"""
import json
import sys

TRICKY = 'q"b\\s/\x01\x1f\u00e9\b\f\n\r\t\x7f'
ASSIGNMENT_A = "00112233445566778899aabbccddeeff"
ASSIGNMENT_B = "ffeeddccbbaa99887766554433221100"
PROJECT = "0123456789abcdef0123456789abcdef"


def hex64(digit):
    return digit * 64


def assembly(children):
    return {"kind": "assembly", "children": children}


def block(w, h, d):
    return {"kind": "block", "width_um": w, "height_um": h, "depth_um": d}


def plate(w, h, d, bore):
    return {"kind": "plate", "width_um": w, "height_um": h, "depth_um": d, "bore_um": bore}


def pin(diameter, length):
    return {"kind": "pin", "diameter_um": diameter, "length_um": length}


def component(id_, shape):
    return {"id": id_, "shape": shape}


def peer(id_, assignee):
    return {"id": id_, "assignee": assignee}


def sample_plate():
    return plate(40000, 30000, 8000, 8100)


def sample_pin():
    return pin(8000, 20000)


def sample_fit():
    return {"pin": "pin-1", "plate": "plate-1", "min_clearance_um": 50}


def sample_model():
    return {
        "root": "top",
        "components": [
            component("top", assembly(["plate-1", "pin-1", "block-1"])),
            component("plate-1", sample_plate()),
            component("pin-1", sample_pin()),
            component("block-1", block(0, 4294967295, 12000)),
        ],
        "fits": [sample_fit()],
    }


def assignment(id_, assignee, parts, parallel_with):
    return {
        "id": id_,
        "base": hex64("a"),
        "assignee": assignee,
        "parts": parts,
        "affected_assemblies": ["top"],
        "parallel_with": parallel_with,
    }


def sample_assignment():
    return assignment(ASSIGNMENT_A, "alice", ["pin-1", "plate-1"], [])


def sample_parallel_assignment():
    return assignment(ASSIGNMENT_B, TRICKY, ["pin-1"], [peer(ASSIGNMENT_A, "alice")])


def contribution(assignment_, later, proposal, changed, current):
    return {
        "assignment": assignment_,
        "later_overlaps": later,
        "proposal": proposal,
        "changed_parts": changed,
        "already_current": current,
    }


def sample_contribution():
    return contribution(sample_assignment(), [peer(ASSIGNMENT_B, TRICKY)], hex64("e"),
                        ["pin-1"], False)


def sample_current_contribution():
    return contribution(sample_parallel_assignment(), [], hex64("f"), ["pin-1"], True)


def task(assignment_, later, status):
    return {"assignment": assignment_, "later_overlaps": later, "status": status}


def sample_open_task():
    return task(sample_assignment(), [peer(ASSIGNMENT_B, TRICKY)], {"kind": "open"})


def sample_merged_task():
    return task(sample_parallel_assignment(), [], {"kind": "merged", "revision": hex64("c")})


def sample_reservation():
    # A set of texts, written in ascending byte order.
    parts = sorted({"b", "a", TRICKY}, key=lambda s: s.encode("utf-8"))
    return {"id": ASSIGNMENT_B, "assignee": "carol", "parts": parts}


def sample_draft():
    return {"ticket": ASSIGNMENT_A, "shape": sample_plate()}


def action_create():
    return {"kind": "create", "project": PROJECT}


def action_merge():
    return {
        "kind": "merge",
        "assignment": sample_assignment(),
        "later_overlaps": [peer(ASSIGNMENT_B, TRICKY)],
        "proposal": hex64("e"),
    }


def record(parent, by, action):
    return {"parent": parent, "by": by, "action": action, "model": sample_model()}


def sample_first_record():
    return record(None, "alice", action_create())


def sample_merge_record():
    return record(hex64("a"), "bob", action_merge())


def sample_previous():
    return {
        "id": hex64("a"),
        "by": "alice",
        "action": action_create(),
        "undo": [[1, plate(40000, 30000, 8000, 7900)], [2, pin(7800, 20000)]],
    }


def sample_journal():
    return {"head": {"id": hex64("c"), "record": sample_merge_record()},
            "previous": [sample_previous()]}


def sample_state():
    return {
        "version": 2,
        "history": sample_journal(),
        "tasks": [sample_open_task(), sample_merged_task()],
        "reservations": [sample_reservation()],
        "drafts": [sample_draft()],
    }


def sample_bare_state():
    # Empty reservations and drafts are left out.
    return {
        "version": 2,
        "history": {"head": {"id": hex64("a"), "record": sample_first_record()}, "previous": []},
        "tasks": [],
    }


def sample_legacy():
    return {
        "version": 1,
        "history": [
            {"id": hex64("a"), "record": sample_first_record()},
            {"id": hex64("c"), "record": sample_merge_record()},
        ],
        "tasks": [sample_open_task()],
    }


def sample_interface():
    return {"fit": sample_fit(), "pin_um": 8000, "bore_um": 8100}


def samples():
    return [
        ("shape_assembly", assembly(["frame", TRICKY, "frame"])),
        ("shape_block", block(0, 4294967295, 12000)),
        ("shape_plate", sample_plate()),
        ("shape_pin", sample_pin()),
        ("component", component("pin-1", sample_pin())),
        ("fit", sample_fit()),
        ("model", sample_model()),
        ("model_without_fits",
         {"root": "solo", "components": [component("solo", block(1, 2, 3))], "fits": []}),
        ("peer", peer(ASSIGNMENT_A, TRICKY)),
        ("assignment", sample_assignment()),
        ("assignment_parallel", sample_parallel_assignment()),
        ("status_open", {"kind": "open"}),
        ("status_revoked", {"kind": "revoked"}),
        ("status_merged", {"kind": "merged", "revision": hex64("c")}),
        ("status_already_current", {"kind": "already_current", "head": hex64("a"), "by": "bob",
                                    "proposal": hex64("e"), "approval": hex64("1")}),
        ("task_open", sample_open_task()),
        ("task_revoked", task(sample_parallel_assignment(), [], {"kind": "revoked"})),
        ("task_merged", sample_merged_task()),
        ("contribution", sample_contribution()),
        ("contribution_current", sample_current_contribution()),
        ("reservation", sample_reservation()),
        ("draft", sample_draft()),
        ("action_create", action_create()),
        ("action_merge", action_merge()),
        ("action_merge_set", {"kind": "merge_set",
                              "returns": [sample_contribution(), sample_current_contribution()]}),
        ("action_restore", {"kind": "restore", "from": hex64("a")}),
        ("record_first", sample_first_record()),
        ("record_merge", sample_merge_record()),
        ("revision", {"id": hex64("c"), "record": sample_merge_record()}),
        ("previous", sample_previous()),
        ("previous_restore", {"id": hex64("c"), "by": "bob",
                              "action": {"kind": "restore", "from": hex64("a")},
                              "undo": [[3, block(1, 2, 3)]]}),
        ("journal", sample_journal()),
        ("state", sample_state()),
        ("state_bare", sample_bare_state()),
        ("legacy", sample_legacy()),
        ("envelope", {"checksum": hex64("9"), "state": sample_state()}),
        ("legacy_envelope", {"checksum": hex64("8"), "state": sample_legacy()}),
        ("interface", sample_interface()),
        ("packet", {
            "version": 1,
            "assignment": sample_parallel_assignment(),
            "interfaces": [sample_interface()],
            "parts": [component("plate-1", sample_plate()), component("pin-1", sample_pin())],
        }),
        ("packet_bare", {
            "version": 1,
            "assignment": sample_assignment(),
            "interfaces": [],
            "parts": [component("pin-1", sample_pin())],
        }),
    ]


def emit(out, name, form, text):
    data = text.encode("utf-8")
    out.write(f"{name} {form} {len(data)}\n".encode("ascii") + data + b"\n")


def main():
    out = sys.stdout.buffer
    for name, value in samples():
        emit(out, name, "compact", json.dumps(value, separators=(",", ":"), ensure_ascii=False))
        emit(out, name, "pretty", json.dumps(value, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
