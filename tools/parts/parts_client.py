"""The project's own parts client: searches a parts site, pulls one exact revision into a
project's pins folder and checks a pin offline.

    parts_client.py --site S search
    parts_client.py --site S pull ID REV --project P --license L --sha256 H
    parts_client.py open ID REV --project P

Every failure is one line "parts-client: error: ..." on standard error and exit code 2. Python's
standard library only; TLS uses urllib's default context (the system's trust store, host names
checked).
"""
import argparse
import hashlib
import json
import os
import re
import sys
import tempfile
import urllib.error
import urllib.request

IDENTIFIER = re.compile(r"[a-z0-9][a-z0-9_-]{0,63}")
FIELDS = ("id", "revision", "name", "sha256", "license", "notice", "source")
MAX_RECORD_BYTES = 4 * 1024 * 1024


class Failure(Exception):
    pass


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise Failure(message)


def get(site, path):
    """The body at site/path, or None for a 404."""
    url = site.rstrip("/") + "/" + path
    try:
        with urllib.request.urlopen(url, timeout=20) as reply:
            return reply.read()
    except urllib.error.HTTPError as e:
        if e.code == 404:
            return None
        raise Failure(f"the site answered {e.code} for {path}")
    except urllib.error.URLError as e:
        raise Failure(str(e))
    except OSError as e:
        raise Failure(f"<urlopen error {e}>")


def check_ids(part, revision):
    if not IDENTIFIER.fullmatch(part) or not IDENTIFIER.fullmatch(revision):
        raise Failure("invalid part ID or revision")


def pin_folder(project, part, revision):
    return os.path.join(project, "parts", "part-" + part, "rev-" + revision)


def record_of(data):
    try:
        record = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise Failure("part.json is not a part record")
    if not isinstance(record, dict) or sorted(record) != sorted(FIELDS) or not all(
            isinstance(record[k], str) for k in FIELDS):
        raise Failure("part.json is not a part record")
    return record


def sync(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def search(args):
    body = get(args.site, "catalog.json")
    if body is None:
        raise Failure("the site has no catalogue")
    sys.stdout.buffer.write(body)


def pull(args):
    check_ids(args.part, args.revision)
    pin = pin_folder(args.project, args.part, args.revision)
    kept = f"a pin for {args.part} revision {args.revision} already exists; it is kept"
    if os.path.lexists(pin):
        raise Failure(kept)
    base = f"parts/{args.part}/{args.revision}/"
    part_json = get(args.site, base + "part.json")
    model = get(args.site, base + "model.step")
    if part_json is None or model is None:
        raise Failure(f"Unknown part or revision: {args.part} {args.revision}")
    record = record_of(part_json)
    if (record["id"], record["revision"], record["license"], record["sha256"]) != (
            args.part, args.revision, args.license, args.sha256):
        raise Failure("the site's part.json does not match the requested revision")
    if hashlib.sha256(model).hexdigest() != args.sha256:
        raise Failure("the downloaded model does not match its SHA-256")
    parent = os.path.dirname(pin)
    os.makedirs(parent, exist_ok=True)
    staged = tempfile.mkdtemp(prefix=".rev-", dir=parent)
    for name, data in (("model.step", model), ("part.json", part_json)):
        with open(os.path.join(staged, name), "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
    os.chmod(staged, 0o755)
    sync(staged)
    if os.path.lexists(pin):
        raise Failure(kept)
    os.rename(staged, pin)
    sync(parent)
    print(os.path.abspath(os.path.join(pin, "model.step")), flush=True)


def open_pin(args):
    check_ids(args.part, args.revision)
    pin = pin_folder(args.project, args.part, args.revision)
    record_path = os.path.join(pin, "part.json")
    model_path = os.path.join(pin, "model.step")
    try:
        fd = os.open(record_path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
        try:
            if not os.path.stat.S_ISREG(os.fstat(fd).st_mode):
                raise Failure("the pin's part.json is not a regular file")
            data = os.read(fd, MAX_RECORD_BYTES + 1)
        finally:
            os.close(fd)
        if len(data) > MAX_RECORD_BYTES:
            raise Failure("the pin's part.json is too large")
        record = record_of(data)
        if record["id"] != args.part or record["revision"] != args.revision:
            raise Failure("the pin's part.json names another part or revision")
        digest = hashlib.sha256()
        with open(model_path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                digest.update(block)
    except OSError as e:
        raise Failure(f"the pin cannot be read: {e.strerror}")
    if digest.hexdigest() != record["sha256"]:
        raise Failure("the pin's model.step does not match its SHA-256")
    print(os.path.abspath(model_path), flush=True)


def main():
    parser = Parser(prog="parts-client")
    parser.add_argument("--site")
    commands = parser.add_subparsers(dest="command", required=True, parser_class=Parser)
    commands.add_parser("search")
    p = commands.add_parser("pull")
    p.add_argument("part")
    p.add_argument("revision")
    p.add_argument("--project", required=True)
    p.add_argument("--license", required=True)
    p.add_argument("--sha256", required=True)
    o = commands.add_parser("open")
    o.add_argument("part")
    o.add_argument("revision")
    o.add_argument("--project", required=True)
    try:
        args = parser.parse_args()
        if args.command in ("search", "pull") and not args.site:
            raise Failure("--site is required for " + args.command)
        {"search": search, "pull": pull, "open": open_pin}[args.command](args)
    except Failure as e:
        sys.stderr.write(f"parts-client: error: {e}\n")
        sys.stderr.flush()
        sys.exit(2)


if __name__ == "__main__":
    main()
