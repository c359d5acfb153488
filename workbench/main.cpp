// halvermoss-workbench: the desktop workbench.
#include <string>
#include <vector>

#include "platform/this_process.hpp"
#include "workbench/shell/startup.hpp"

int main(int argc, char** argv) {
  // Comes first because, by default, writing to a pipe whose reader has gone ends the process.
  hv::platform::ignore_sigpipe();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return hv::shell::run_workbench(arguments, hv::shell::program_hooks());
}
