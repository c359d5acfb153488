// The largest sketch a version 3 part file holds that still reads: 127 points on one horizontal
// line far from the origin, lines between them up to the entity limit (2114) and 256 relations
// that all hold and say the same thing many times over (horizontal pairs and distance_x between
// neighbours). Numbers are as long as they may be (the counter ends at 2^53 - 1).
#pragma once

#include <cstdint>

#include "workbench/session/part_files/part_file.hpp"

namespace hv::bench {

inline sketch::PartSketch largest_v3_sketch() {
  namespace se = hv::part_files;
  namespace sk = hv::sketch;
  constexpr std::uint64_t kPoints = 127;
  constexpr std::int64_t kFar = 999'999'999'999;
  sk::PartSketch s;
  const std::uint64_t first = se::kMaxPartFileRevision - sk::kMaxEntities - sk::kMaxRelations;
  s.last_id = first;
  const std::int64_t step = (2 * kFar) / static_cast<std::int64_t>(kPoints);
  for (std::uint64_t k = 0; k < kPoints; ++k) {
    s.entities.push_back({++s.last_id, sk::Point{{-kFar + static_cast<std::int64_t>(k) * step,
                                                  -kFar}}});
  }
  // Pairs (k, k + d) for d = 1, 2, ...: every point is on a line from the first round on.
  for (std::uint64_t d = 1; s.entities.size() < sk::kMaxEntities; ++d) {
    for (std::uint64_t k = 0; k + d < kPoints && s.entities.size() < sk::kMaxEntities; ++k) {
      s.entities.push_back({++s.last_id, sk::Line{first + 1 + k, first + 1 + k + d}});
    }
  }
  for (std::uint64_t i = 0; s.relations.size() < sk::kMaxRelations; ++i) {
    const std::uint64_t k = i % (kPoints - 1);
    const auto a = sk::PointRef::point(first + 1 + k);
    const auto b = sk::PointRef::point(first + 2 + k);
    if (i % 2 == 0) {
      s.relations.push_back({++s.last_id, sk::Horizontal{a, b}});
    } else {
      s.relations.push_back({++s.last_id, sk::Distance{sk::Axis::x, a, b, step}});
    }
  }
  return s;
}

}  // namespace hv::bench
