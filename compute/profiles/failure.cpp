/*
 * Turns a failure number into its display name by using the number as an index into a constant
 * table.
 */
#include "compute/profiles/failure.hpp"

#include <array>

#include "platform/check.hpp"

namespace hv::profiles {

std::string_view display_name(JobError failure) {
  // Entries must keep the enum's order; with one name missing, the last entry would be empty.
  static constexpr std::array<std::string_view, kFailureCount> kNames = {
      "Version",      "Identity",    "Bounds",        "Digest",        "WrongWorker",
      "Unsupported",  "Compute",     "InvalidOutput", "BaseBounds",    "HoleBounds",
      "FilletBounds", "FilletBuild", "BaseBuild",     "HoleCut",       "InvalidSolid",
      "StepWrite",    "StepRead",    "MissingFace",   "AmbiguousFace", "Stale"};
  const auto index = static_cast<std::size_t>(failure);
  HV_CHECK(index < kNames.size(), "a failure kind");
  return kNames[index];
}

}  // namespace hv::profiles
