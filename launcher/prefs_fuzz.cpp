// Feeds arbitrary bytes to the preferences reader: an accepted file's choices, written again,
// read back to the same choices.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "launcher/prefs.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::launcher;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto prefs = parse_prefs(bytes)) {
    const auto again = parse_prefs(prefs_text(*prefs));
    HV_CHECK(again && *again == *prefs, "written choices read back");
  }
  return 0;
}
