# Starts a grandchild that keeps standard output open for 30 s, writes the grandchild's pid to
# the file argv[1] and exits with 0. With argv[2] "setsid" the grandchild leaves the process
# group first and sleeps 3 s only.
import os
import sys
import time
pid = os.fork()
if pid == 0:
    if len(sys.argv) > 2 and sys.argv[2] == "setsid":
        os.setsid()
        time.sleep(3)
    else:
        time.sleep(30)
    os._exit(0)
with open(sys.argv[1], "w") as f:
    f.write(str(pid))
