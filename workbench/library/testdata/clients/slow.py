# A parts client that writes its pid to the file client.pid beside the project folder given with
# --project, then sleeps for 30 s.
import os
import sys
import time
args = sys.argv[1:]
project = args[args.index("--project") + 1]
with open(os.path.join(project, "..", "client.pid"), "w") as f:
    f.write(str(os.getpid()))
time.sleep(30)
