// The least a worker process can do: read standard input to its end and write one line. The
// worker benchmark starts it beside the worker to show what spawning and piping cost alone.
#include <cstdio>

int main() {
  char buffer[65536];
  while (std::fread(buffer, 1, sizeof buffer, stdin) == sizeof buffer) {
  }
  std::fputs("{}\n", stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
