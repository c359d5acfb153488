// Feeds the option parser argument lists split at NUL bytes, and checks that a "--help" put in
// front changes nothing but the help flag.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "workbench/shell/launch_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) args.push_back(current);
  constexpr const char* kExe = "/opt/hv/bin/halvermoss-workbench";
  const auto plain = hv::shell::parse_launch_options(args, kExe);
  args.insert(args.begin(), "--help");
  auto with_help = hv::shell::parse_launch_options(args, kExe);
  if (plain.has_value() != with_help.has_value()) std::abort();
  if (plain) {
    if (!with_help->help) std::abort();
    with_help->help = plain->help;
    if (!(*plain == *with_help)) std::abort();
  } else if (plain.error() != with_help.error()) {
    std::abort();
  }
  return 0;
}
