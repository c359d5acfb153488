// Solution records: the answer of the offset solver to a sketch, and the output of the worker
// operation "sketch". Either solved positions with the free groups and the loops that add nothing,
// or the loops that contradict each other, or the first point pushed out of range.
//
// Equality compares every list element by element in its order: the order the solver fills the
// lists in is part of a solution's value, and the output check relies on it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "compute/sketch.hpp"

namespace hv::compute {

// A loop of relations on one axis and by how much it fails to close (0 for a redundant loop).
struct Cycle {
  Axis axis = Axis::x;
  std::vector<std::string> constraints;
  std::uint64_t discrepancy_nm = 0;
};

// A connected group of points on one axis that nothing ties to a fixed value; `anchor` keeps its
// own coordinate (or the drag's) and the other members follow it.
struct Freedom {
  Axis axis = Axis::x;
  std::string anchor;
  std::vector<std::string> points;
};

// A tagged choice of three states; the variant's index is the state's index 0 to 2.
struct Solution {
  struct Solved {
    std::vector<Point> points;  // every point of the sketch with its solved position
    std::vector<Freedom> free;
    std::vector<Cycle> redundant;
  };
  struct Conflict {
    std::vector<Cycle> cycles;  // loops that do not close
    std::vector<Cycle> redundant;
  };
  struct OutOfRange {
    std::string point;
    Axis axis = Axis::x;
  };

  std::variant<Solved, Conflict, OutOfRange> state;
};

// Element-by-element comparisons of two equally long lists; the caller compares the lengths.
[[nodiscard]] bool solved_points_equal(std::span<const Point> a, std::span<const Point> b);
[[nodiscard]] bool freedoms_equal(std::span<const Freedom> a, std::span<const Freedom> b);
[[nodiscard]] bool cycles_equal(std::span<const Cycle> a, std::span<const Cycle> b);

// Same state, and every field of that state equal, lists compared in order.
[[nodiscard]] bool operator==(const Solution& a, const Solution& b);

}  // namespace hv::compute
