// Feeds arbitrary bytes to the version 2 profile reader. Every accepted profile must hold only
// slots that validate, and must write, read back equal and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "compute/profiles/profile.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

void require_valid_slot(const hv::profiles::ProfileBoundary& boundary) {
  if (const hv::profiles::WireSlot* slot = boundary.as_slot()) {
    require(
        hv::profiles::WireSlot::validate(slot->ends, slot->sides, slot->diameter_nm).has_value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using hv::profiles::ProfileV2;
  const auto profile = hv::platform::read_json<ProfileV2>(std::span(data, size));
  if (!profile) return 0;
  require_valid_slot(profile->outer);
  for (const auto& hole : profile->holes) require_valid_slot(hole);
  const std::string text = hv::platform::write_json_compact(*profile);
  const auto again = hv::platform::read_json<ProfileV2>(text);
  require(again.has_value());
  require(*again == *profile);
  require(hv::platform::write_json_compact(*again) == text);
  const auto from_pretty =
      hv::platform::read_json<ProfileV2>(hv::platform::write_json_pretty(*profile));
  require(from_pretty.has_value() && *from_pretty == *profile);
  return 0;
}
