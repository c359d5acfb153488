# A parts client that answers "open ID REV --project P" with the pin's model path without
# checking anything, and appends "ID REV" to the file opens.log beside the project folder.
import os
import sys
args = sys.argv[1:]
project = args[args.index("--project") + 1]
part, revision = args[1], args[2]
with open(os.path.join(project, "..", "opens.log"), "a") as log:
    log.write(f"{part} {revision}\n")
print(os.path.join(project, "parts", "part-" + part, "rev-" + revision, "model.step"))
