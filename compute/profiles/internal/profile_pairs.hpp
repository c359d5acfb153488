// The pair pass of profile validation on its own, with a choice of the box filter, so that tests
// and benchmarks can set the filtered pass beside the full one.
#pragma once

#include <cstdint>
#include <expected>

#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/profile_validation.hpp"

namespace hv::profiles::internal {

enum class PairFilter : std::uint8_t {
  auto_ = 0,  // boxes above 32 holes, every pair up to 32
  boxes = 1,  // only the earlier holes whose boxes overlap
  full = 2,   // every earlier hole
};

// Step four of validation (touching, inside the outer, touching or nested holes) over a view
// whose boundaries each passed their own checks.
[[nodiscard]] std::expected<void, ProfileError> check_boundary_pairs(const ProfileView& view,
                                                                     PairFilter filter);

}  // namespace hv::profiles::internal
