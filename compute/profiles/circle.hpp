// Circle sampling, its chord error bound, and the per-boundary sample counts that the vertex
// budgets of the profile formats charge.
//
// A circle of diameter D becomes n(D) points: the smallest power of two n ≥ 32 with
// n²·9996 ≥ 5·D. The points are bit-exact on every machine: their directions come from the
// bisection of circle_directions.hpp, never from trigonometry. Nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"

namespace hv::profiles {

// Budgets of the profile formats: holes at most, and the sample total at most.
inline constexpr std::size_t kHoleLimit = 32;
inline constexpr std::uint64_t kSampleBudget = 4096;
inline constexpr std::size_t kManyHoleLimit = 512;
inline constexpr std::uint64_t kManySampleBudget = 32767;

// n(D). The test is evaluated in 128 bits, so every diameter terminates.
[[nodiscard]] std::uint64_t circle_sample_count(std::uint64_t diameter_nm) noexcept;

// ⌈5·D / (2·n²)⌉ + 2 nm with n = n(D); at most 5000 for every diameter.
[[nodiscard]] std::uint32_t chord_error_bound(std::uint64_t diameter_nm) noexcept;

// The n(D) points of the circle relative to its centre, counter-clockwise from the positive x
// axis; a floored point that falls strictly outside the circle is pulled 1 nm inwards along the
// coordinate taken from its direction's first component (the other one stays). Unchanged by a
// quarter turn. A count above 131072 (a diameter beyond about 3.4·10^13 nm) ends the program.
[[nodiscard]] std::vector<Point2> sample_circle(std::uint64_t diameter_nm);

// The number of points a boundary adds to a section: a polygon its vertex count, a circle n(D),
// a wire slot n(D) + 2. A negative diameter counts as its 64-bit unsigned pattern.
[[nodiscard]] std::uint64_t boundary_sample_count(const Contour& contour) noexcept;
[[nodiscard]] std::uint64_t boundary_sample_count(const ProfileBoundary& boundary) noexcept;

struct SampleCounts {
  std::vector<std::uint64_t> counts;  // outer first, then the holes in order
  std::uint64_t total = 0;
  // The first boundary (0 the outer) at which the running total exceeds the budget.
  std::optional<std::size_t> over_budget_at;
  friend bool operator==(const SampleCounts&, const SampleCounts&) = default;
};

// One step of the count: appends `count`, adds it to the total and, when the total first
// exceeds `budget`, records the position of this count.
void add_sample_count(SampleCounts& counts, std::uint64_t count, std::uint64_t budget);

// Counts every boundary, outer first, and records where the running total first exceeds
// `budget`. It never stops early; the caller decides.
[[nodiscard]] SampleCounts boundary_sample_counts(const Contour& outer,
                                                  std::span<const Contour> holes,
                                                  std::uint64_t budget);
[[nodiscard]] SampleCounts boundary_sample_counts(const ProfileBoundary& outer,
                                                  std::span<const ProfileBoundary> holes,
                                                  std::uint64_t budget);

}  // namespace hv::profiles
