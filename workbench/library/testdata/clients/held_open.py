# A parts client that runs the project's stand-in client, except that its open waits while the
# file hold beside the project folder exists.
import os
import runpy
import sys
import time
here = os.path.dirname(os.path.abspath(__file__))
stand_in = os.path.join(here, "..", "..", "..", "..", "tools", "parts", "parts_client.py")
args = sys.argv[1:]
if "open" in args:
    project = args[args.index("--project") + 1]
    while os.path.exists(os.path.join(project, "..", "hold")):
        time.sleep(0.05)
sys.argv = [stand_in] + args
runpy.run_path(stand_in, run_name="__main__")
