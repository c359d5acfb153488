#include "workbench/sketch/internal/shared_check.hpp"

#include <expected>

#include "compute/profiles/profile_validation.hpp"

namespace hv::sketch::internal {

std::optional<SharedCheckError> run_shared_checks(const profiles::Profile& profile) {
  if (const std::expected<void, profiles::ProfileError> valid = profiles::validate_profile(profile);
      !valid) {
    return SharedCheckError{valid.error(), 1};
  }
  // The bounds check runs validation again, which has just passed, then its own passes.
  if (const std::expected<void, profiles::ProfileError> bounded =
          profiles::check_profile_bounds(profile);
      !bounded) {
    return SharedCheckError{bounded.error(), 2};
  }
  return std::nullopt;
}

}  // namespace hv::sketch::internal
