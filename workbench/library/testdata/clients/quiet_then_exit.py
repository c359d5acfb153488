# Closes both output streams, sleeps 300 ms and exits with 0.
import os
import time
os.close(1)
os.close(2)
time.sleep(0.3)
