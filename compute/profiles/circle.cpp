/*
 * Turns circle diameters into point counts, error bounds and integer points, and adds up the
 * counts of a profile's boundaries against a budget. circle_sample_count is the base of the rest:
 * the bound, the sampling and the boundary counts all derive their n from it, so they agree for
 * the same diameter.
 */
#include "compute/profiles/circle.hpp"

#include <cmath>
#include <limits>

#include "compute/profiles/circle_directions.hpp"
#include "platform/check.hpp"

namespace hv::profiles {
namespace {

// 131072 / 4 = 32768 fits; the next power of two would give 65536, one more than 16 bits hold.
constexpr std::uint64_t kMaxSampleCount = 131072;  // keeps n/4 within 16 bits

// floor(v) as a signed 64-bit integer, saturating; NaN gives 0.
std::int64_t floor_to_i64(double v) noexcept {
  // Converting a double outside the 64-bit range is undefined, so NaN and both ends are handled
  // before the cast. The lower test is strict because −2^63 itself is representable.
  const double f = std::floor(v);
  if (std::isnan(f)) return 0;
  if (f >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (f < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

template <typename Boundaries>
SampleCounts count_all(const auto& outer, const Boundaries& holes, std::uint64_t budget) {
  SampleCounts result;
  result.counts.reserve(holes.size() + 1);
  add_sample_count(result, boundary_sample_count(outer), budget);
  for (const auto& hole : holes) add_sample_count(result, boundary_sample_count(hole), budget);
  return result;
}

}  // namespace

void add_sample_count(SampleCounts& counts, std::uint64_t count, std::uint64_t budget) {
  counts.total += count;
  // The size is read before the append, so it is the position of this count. Later counts leave
  // the first recorded position alone.
  if (counts.total > budget && !counts.over_budget_at) {
    counts.over_budget_at = counts.counts.size();
  }
  counts.counts.push_back(count);
}

std::uint64_t circle_sample_count(std::uint64_t diameter_nm) noexcept {
  // For D = 2047181, 5·D = 10235905 exceeds 32²·9996 = 10235904, so n doubles to 64.
  const UInt128 five_d = UInt128{5} * diameter_nm;
  std::uint64_t n = 32;
  while (five_d > UInt128{n} * n * 9996) n *= 2;
  return n;
}

std::uint32_t chord_error_bound(std::uint64_t diameter_nm) noexcept {
  const UInt128 n = circle_sample_count(diameter_nm);
  const UInt128 five_d = UInt128{5} * diameter_nm;
  const UInt128 divisor = 2 * n * n;
  // Adding divisor − 1 rounds the quotient up: D = 20000 gives 49 + 2 = 51.
  return static_cast<std::uint32_t>((five_d + divisor - 1) / divisor + 2);
}

std::vector<Point2> sample_circle(std::uint64_t diameter_nm) {
  const std::uint64_t n = circle_sample_count(diameter_nm);
  HV_CHECK(n <= kMaxSampleCount, "circle sample count");
  const std::size_t q = n / 4;
  const std::vector<Direction> dirs = quarter_circle_directions(static_cast<std::uint16_t>(q));
  const double r = static_cast<double>(diameter_nm) * 0.5;
  const Int128 d2 = Int128{diameter_nm} * Int128{diameter_nm};
  std::vector<Point2> points(n);
  // Only the first quarter is rounded; the others are its exact quarter turns (x, y) → (−y, x).
  // Flooring negative coordinates directly would round them away from zero and break that
  // symmetry.
  for (std::size_t j = 0; j < q; ++j) {
    const std::int64_t x = floor_to_i64(dirs[j].x * r);
    const std::int64_t y = floor_to_i64(dirs[j].y * r);
    // Comparing 4·(x² + y²) with D² keeps the test in integers even for an odd D, whose radius
    // ends in a half.
    const std::int64_t adj = 4 * (Int128{x} * x + Int128{y} * y) > d2 ? 1 : 0;
    points[j] = {x - adj, y};
    points[q + j] = {-y, x - adj};
    points[2 * q + j] = {adj - x, -y};
    points[3 * q + j] = {y, adj - x};
  }
  return points;
}

std::uint64_t boundary_sample_count(const Contour& contour) noexcept {
  if (const auto* polygon = std::get_if<Polygon>(&contour)) {
    return polygon->vertices_nm.size();
  }
  return circle_sample_count(static_cast<std::uint64_t>(std::get<Circle>(contour).diameter_nm));
}

std::uint64_t boundary_sample_count(const ProfileBoundary& boundary) noexcept {
  if (const WireSlot* slot = boundary.as_slot()) {
    return circle_sample_count(static_cast<std::uint64_t>(slot->diameter_nm)) + 2;
  }
  return boundary_sample_count(std::get<Contour>(boundary));
}

SampleCounts boundary_sample_counts(const Contour& outer, std::span<const Contour> holes,
                                    std::uint64_t budget) {
  return count_all(outer, holes, budget);
}

SampleCounts boundary_sample_counts(const ProfileBoundary& outer,
                                    std::span<const ProfileBoundary> holes, std::uint64_t budget) {
  return count_all(outer, holes, budget);
}

}  // namespace hv::profiles
