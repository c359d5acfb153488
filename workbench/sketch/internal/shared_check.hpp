// The shared profile check as the sketch's profile uses it: validation, then the bounds check.
#pragma once

#include <cstdint>
#include <optional>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"

namespace hv::sketch::internal {

struct SharedCheckError {
  profiles::ProfileError error;
  std::uint8_t stage = 1;  // 1 validation, 2 the bounds check
};

// The first refusal of validation (stage 1) or, when that passes, of the bounds check (stage 2).
[[nodiscard]] std::optional<SharedCheckError> run_shared_checks(const profiles::Profile& profile);

}  // namespace hv::sketch::internal
