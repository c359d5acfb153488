# Writes argv[1] bytes of "e" on standard error, then exits with 0.
import sys
sys.stderr.buffer.write(b"e" * int(sys.argv[1]))
sys.stderr.buffer.flush()
