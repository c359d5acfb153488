# Kills itself with signal 11 without a word.
import os
os.kill(os.getpid(), 11)
