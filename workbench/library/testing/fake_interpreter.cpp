// A stand-in for the interpreter and parts client together, for scans of many pins: started as
// "<this> -I <script> open ID REV --project P", it prints P/parts/part-ID/rev-REV/model.step and
// exits with 0; anything else exits with 2.
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  if (argc != 8 || std::string_view(argv[3]) != "open" ||
      std::string_view(argv[6]) != "--project") {
    std::fputs("fake-interpreter: error: unexpected arguments\n", stderr);
    return 2;
  }
  std::printf("%s/parts/part-%s/rev-%s/model.step\n", argv[7], argv[4], argv[5]);
  return 0;
}
