// The reference child of the worker job benchmark: reads its standard input to the end and writes
// one line, and is linked like the worker, so the two differ only in what the worker does.
#include <cstdio>

int main() {
  static char buffer[1 << 16];
  while (std::fread(buffer, 1, sizeof buffer, stdin) == sizeof buffer) {
  }
  std::fputs("{}\n", stdout);
  return 0;
}
