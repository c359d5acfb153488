# Prints what the process was given: its command line and environment as exec passed them
# (NUL-separated, as /proc holds them), its working folder and what its standard input holds,
# one per line, each as Python's repr.
import os
import sys
with open("/proc/self/cmdline", "rb") as f:
    print(repr(f.read().split(b"\0")[:-1]))
with open("/proc/self/environ", "rb") as f:
    print(repr([e for e in f.read().split(b"\0") if e]))
print(repr(os.getcwd()))
print(repr(sys.stdin.buffer.read()))
