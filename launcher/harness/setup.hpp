// The setup file of launcher-harness (the tests' way of running the start-up routine with their
// own servers, key, box answers and clock): one JSON object of the fields below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json_record.hpp"

namespace hv::launcher::harness {

struct HarnessSetup {
  std::string launcher_folder;
  std::uint64_t built_in_build = 0;
  std::string primary;
  std::string backup;
  std::string key_pem;
  std::string key_hex;
  std::vector<int> answers;  // box answers in order; boxes after the last answer show nothing
  std::string box_log;       // receives one JSON line per box shown
  std::optional<std::uint64_t> now;       // a fixed clock for the update check
  std::optional<std::string> kill_after;  // an update step after which to SIGKILL itself
};

constexpr auto json_shape(std::type_identity<HarnessSetup>) {
  using namespace hv::platform::json;
  return record<HarnessSetup>(
      "HarnessSetup", field("launcher_folder", &HarnessSetup::launcher_folder),
      field("built_in_build", &HarnessSetup::built_in_build),
      field("primary", &HarnessSetup::primary), field("backup", &HarnessSetup::backup),
      field("key_pem", &HarnessSetup::key_pem), field("key_hex", &HarnessSetup::key_hex),
      field("answers", &HarnessSetup::answers), field("box_log", &HarnessSetup::box_log),
      field("now", &HarnessSetup::now), field("kill_after", &HarnessSetup::kill_after));
}

}  // namespace hv::launcher::harness
