// Feeds arbitrary bytes, read as the payload of a "profile_round" job, through the preparation of
// its rounded section. A prepared section must be a valid cap input whose digest is stable.
#include <cstddef>
#include <cstdint>
#include <span>

#include "compute/profiles/cap_check.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/round_jobs.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::profiles;
  using namespace hv::solids;
  const auto part = hv::platform::read_json<RoundPart>(std::span(data, size));
  if (!part) return 0;
  const auto section = prepare_round_profile(*part);
  if (!section) {
    HV_CHECK(section.error() == JobError::bounds, "a refused request is out of bounds");
    return 0;
  }
  HV_CHECK(check_cap_input(section->cap_input()).has_value(), "a prepared section can be capped");
  const auto again = build_round_profile(*part);
  HV_CHECK(again.has_value() && *again == *section, "a request builds the same section again");
  return 0;
}
