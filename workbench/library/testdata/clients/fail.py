# Writes argv[1] on standard error byte for byte and exits with the code argv[2].
import os
import sys
sys.stderr.buffer.write(os.fsencode(sys.argv[1]))
sys.stderr.buffer.flush()
sys.exit(int(sys.argv[2]))
