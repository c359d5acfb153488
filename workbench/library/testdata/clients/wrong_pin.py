# A parts client that pulls with the project's stand-in client and then rewrites the pin's
# part.json to name revision r4; its open answers with the pin's model path without checking.
import json
import os
import runpy
import sys
here = os.path.dirname(os.path.abspath(__file__))
stand_in = os.path.join(here, "..", "..", "..", "..", "tools", "parts", "parts_client.py")
args = sys.argv[1:]
command = next(a for a in args if a in ("search", "pull", "open"))
if command == "open":
    project = args[args.index("--project") + 1]
    part, revision = args[args.index("open") + 1], args[args.index("open") + 2]
    print(os.path.join(project, "parts", "part-" + part, "rev-" + revision, "model.step"))
    sys.exit(0)
pin_line = None
if command == "pull":
    project = args[args.index("--project") + 1]
    part, revision = args[args.index("pull") + 1], args[args.index("pull") + 2]
    sys.argv = [stand_in] + args
    runpy.run_path(stand_in, run_name="__main__")
    record_path = os.path.join(project, "parts", "part-" + part, "rev-" + revision, "part.json")
    with open(record_path, "rb") as f:
        record = json.loads(f.read())
    record["revision"] = "r4"
    with open(record_path, "w") as f:
        f.write(json.dumps(record))
else:
    sys.argv = [stand_in] + args
    runpy.run_path(stand_in, run_name="__main__")
