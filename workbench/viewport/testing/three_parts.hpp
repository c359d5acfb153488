// For tests only: the three-part assembly the preview's tests and window check show: a block
// (B), a plate (L) and a pin (P) under the assembly A, and a layout that sets them side by side
// along x (the pin also moved along y).
#pragma once

#include "project/placement/layout.hpp"
#include "project/records/journal.hpp"
#include "project/records/model.hpp"

namespace hv::viewport::testing {

inline records::Model three_part_model() {
  using records::Shape;
  return {"A",
          {{"A", Shape::Assembly{{"B", "L", "P"}}},
           {"B", Shape::Block{20000, 20000, 20000}},
           {"L", Shape::Plate{30000, 30000, 4000, 10000}},
           {"P", Shape::Pin{6000, 30000}}},
          {}};
}

inline placement::Layout three_part_layout(const records::Model& model) {
  using records::Transform;
  return {1,
          records::graph_fingerprint(model),
          Transform{0, {0, 0, 0}},
          {{"A",
            {{"b", "B", Transform{0, {0, 0, 0}}},
             {"l", "L", Transform{0, {40000000, 0, 0}}},
             {"p", "P", Transform{0, {90000000, 10000000, 0}}}}}}};
}

}  // namespace hv::viewport::testing
