// The worker program: the arguments and the standard streams handed to worker_main.
#include <string_view>
#include <vector>

#include "platform/this_process.hpp"
#include "worker/worker.hpp"

int main(int argc, char** argv) {
  hv::platform::ignore_sigpipe();
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return hv::worker::worker_main(args, {});
}
