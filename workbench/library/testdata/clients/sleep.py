# Writes its pid to the file argv[1], then sleeps for 30 s.
import os
import sys
import time
with open(sys.argv[1], "w") as f:
    f.write(str(os.getpid()))
time.sleep(30)
