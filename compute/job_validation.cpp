#include "compute/job_validation.hpp"

#include <bit>
#include <cstdint>

namespace hv::compute {

namespace {

// Every step is its own statement on a float, so each product and sum rounds to 32 bits; the
// build keeps the compiler from fusing a multiply into an add.
float row_times(const std::array<float, 4>& row, const PreviewPoint& p) noexcept {
  const float x = row[0] * p[0];
  const float y = row[1] * p[1];
  float sum = x + y;
  const float z = row[2] * p[2];
  sum = sum + z;
  sum = sum + row[3];
  return sum;
}

}  // namespace

std::vector<PreviewPoint> run_preview(std::span<const PreviewPoint> points,
                                      const PreviewRows& rows) {
  std::vector<PreviewPoint> out;
  out.reserve(points.size());
  for (const PreviewPoint& p : points) {
    out.push_back({row_times(rows[0], p), row_times(rows[1], p), row_times(rows[2], p)});
  }
  return out;
}

bool has_non_finite_value(std::span<const PreviewPoint> points) noexcept {
  // Infinity and NaN are the values whose exponent bits are all set.
  constexpr std::uint32_t kExponent = 0x7f800000;
  for (const PreviewPoint& p : points) {
    for (const float v : p) {
      if ((std::bit_cast<std::uint32_t>(v) & kExponent) == kExponent) return true;
    }
  }
  return false;
}

}  // namespace hv::compute
