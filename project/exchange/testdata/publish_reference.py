#!/usr/bin/env python3
"""Builds what publishing writes from first principles, for the publishing tests.

  publish_reference.py commit RECORD_FILE   the revision id and the id of the first commit
  publish_reference.py slot ID...           the slot path of each component id, one a line
  publish_reference.py publication PATH HEAD   the plan's digest for an empty target
  publish_reference.py offer LABEL TIP HEAD    an offer's digest
  publish_reference.py transfer A B C          the transfer digest of three texts

Records are written with json.dumps (compact separators, members in the file's order) and the
Git objects are hashed here with SHA-1, without Git.
"""
import hashlib
import json
import sys

DOMAIN = b"halvermoss/project/v1"
COMMITTER = "Halvermoss <exchange@halvermoss.io> 946684800 +0000"


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def digest(kind, value):
    return hashlib.sha256(DOMAIN + b"\0" + kind + b"\0" + compact(value)).hexdigest()


def slot(identifier):
    d = digest(b"git-slot", identifier)
    return "parts/" + d[:2] + "/" + d[2:] + ".json"


def git_object(kind, body):
    return hashlib.sha1(kind + b" " + str(len(body)).encode() + b"\0" + body).digest()


def tree(entries):
    """entries: name -> bytes content (a file) or dict (a folder)."""
    rows = []
    for name, value in entries.items():
        if isinstance(value, dict):
            rows.append((name + "/", b"40000", name, git_object(b"tree", tree(value))))
        else:
            rows.append((name, b"100644", name, git_object(b"blob", value)))
    rows.sort(key=lambda r: r[0].encode())
    return b"".join(mode + b" " + name.encode() + b"\0" + sha for _, mode, name, sha in rows)


def first_commit(record):
    revision = digest(b"revision", record)
    model = record["model"]
    components = model["components"]
    message = compact({"id": revision, "by": record["by"], "action": record["action"],
                       "changed": list(range(len(components)))})
    files = {"graph.json": compact({"root": model["root"],
                                    "ids": [c["id"] for c in components],
                                    "fits": model["fits"]})}
    parts = files.setdefault("parts", {})
    for c in components:
        _, folder, name = slot(c["id"]).split("/")
        parts.setdefault(folder, {})[name] = compact(c)
    root = git_object(b"tree", tree(files)).hex()
    body = ("tree " + root + "\nauthor " + COMMITTER + "\ncommitter " + COMMITTER +
            "\n\n").encode() + message
    return revision, git_object(b"commit", body).hex()


def main():
    mode = sys.argv[1]
    if mode == "commit":
        with open(sys.argv[2], encoding="utf-8") as f:
            record = json.load(f)
        print(*first_commit(record))
    elif mode == "slot":
        for identifier in sys.argv[2:]:
            print(slot(identifier))
    elif mode == "publication":
        print(digest(b"publication", [sys.argv[2], sys.argv[3], None]))
    elif mode in ("offer", "transfer"):
        print(digest(mode.encode(), sys.argv[2:5]))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
