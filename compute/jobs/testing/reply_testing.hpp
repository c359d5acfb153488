// Tests and fuzz targets only: what a round trip of a reply can expect.
#pragma once

#include <cmath>
#include <cstddef>
#include <variant>

#include "compute/jobs/job.hpp"

namespace hv::jobs::internal {

// False for a preview output whose 32-bit floats overflowed to infinity: it is written with
// null and cannot read back.
inline bool writes_back(const Reply& reply) {
  const auto* output = std::get_if<Output>(&reply.outcome);
  if (output == nullptr) return true;
  const auto* preview = std::get_if<static_cast<std::size_t>(OperationKind::preview)>(output);
  if (preview == nullptr) return true;
  for (const auto& p : preview->points_mm) {
    for (const float v : p) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

}  // namespace hv::jobs::internal
