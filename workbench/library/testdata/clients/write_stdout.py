# Writes its pid to the file argv[2] when given, then argv[1] bytes of "x" on standard output,
# then exits with 0.
import os
import sys
if len(sys.argv) > 2:
    with open(sys.argv[2], "w") as f:
        f.write(str(os.getpid()))
sys.stdout.buffer.write(b"x" * int(sys.argv[1]))
sys.stdout.buffer.flush()
