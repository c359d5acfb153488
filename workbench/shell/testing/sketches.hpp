// Small sketches the shell's tests share.
#pragma once

#include <cstdint>

#include "workbench/sketch/model.hpp"

namespace hv::shell::testing {

// Two points and a line between them at different heights: P1 at the origin, P2 at (30, 5) mm.
inline sketch::PartSketch two_points_and_a_line() {
  sketch::PartSketch sketch;
  sketch.entities = {{1, sketch::Point{{0, 0}}},
                     {2, sketch::Point{{30'000'000, 5'000'000}}},
                     {3, sketch::Line{1, 2}}};
  sketch.last_id = 3;
  return sketch;
}

}  // namespace hv::shell::testing
