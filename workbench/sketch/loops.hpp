// The closed loops of a sketch and the version 1 profile they make.
//
// A loop is a chain of lines joined end to end, a rectangle or a circle. `extract_loops` finds
// them and the problems that keep a chain from closing; `sketch_profile` orders them (outer loop
// first, then the holes), checks the profile with the shared profile check and answers the
// profile or the sketch's problems. Problems are values in the answer; nothing here refuses by
// other means, and every result is ordered by entity number or loop order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

enum class LoopKind : std::uint8_t { lines = 0, rectangle = 1, circle = 2 };

// One edge of a loop: the entity it belongs to and its wall name.
using LoopEdge = std::pair<EntityId, std::string>;

// Which entities make up a loop: the membership part of a SketchLoop.
struct LoopMembers {
  std::vector<EntityId> entities;  // increasing
  std::vector<LoopEdge> edges;     // walk order, one per contour edge
  std::vector<PointRef> corners;   // walk order
  friend bool operator==(const LoopMembers&, const LoopMembers&) = default;
};

struct SketchLoop {
  // min x, min y, max x, max y, in doubled nanometres.
  std::array<profiles::Int128, 4> box{};
  profiles::Contour contour;
  LoopMembers members;
  LoopKind kind = LoopKind::lines;
};

// The problems found while extracting loops, numbered after the shared check's fourteen.
enum class LoopProblem : std::uint8_t {
  nothing_closed = 14,
  open_chain = 15,
  lines_meet = 16,
  several_outer_loops = 17,
  turned_section = 18,  // Revolve1's section check refused (turned.hpp), its sentence given
};

// A refusal of the shared profile check with its numbers, or one of the loop problems.
using ProblemKind = std::variant<profiles::ProfileError, LoopProblem>;

struct SketchProblem {
  ProblemKind kind;
  std::vector<EntityId> entities;  // to highlight, increasing
  std::vector<std::string> edges;  // wall names to highlight
  std::string message;
  std::uint8_t stage = 0;  // 0 loops, 1 the shared profile check, 2 the bounds check
  friend bool operator==(const SketchProblem&, const SketchProblem&) = default;
};

struct ExtractedLoops {
  std::vector<SketchProblem> problems;  // lines meeting, then open chains
  std::vector<SketchLoop> loops;        // chains by their first line, then rectangles and circles
};

struct SketchProfile {
  std::optional<profiles::Profile> profile;  // only for a valid sketch given a depth
  std::vector<SketchProblem> problems;      // empty when the sketch is valid
  std::vector<LoopMembers> loops;           // outer first, then the holes; empty on stage 0
};

[[nodiscard]] ExtractedLoops extract_loops(const PartSketch& sketch);

// `depth_nm` is Boss-Extrude1's depth, or none when the caller needs only the problems.
[[nodiscard]] SketchProfile sketch_profile(const PartSketch& sketch,
                                           std::optional<std::uint64_t> depth_nm);

// Every loop in loop order, the outer loop moved to the front when there is one; the problems of
// extract_loops are ignored.
[[nodiscard]] std::vector<LoopMembers> order_loops_outer_first(const PartSketch& sketch);

// The members of the first loop, in the order order_loops_outer_first sorts them, whose box
// encloses the box of every loop; none when no loop encloses all.
[[nodiscard]] std::optional<LoopMembers> outer_loop_by_box(const PartSketch& sketch);

// Boxes only: a's box holds b's (min x, min y not greater, max x, max y not smaller); a loop
// encloses itself.
[[nodiscard]] bool loop_encloses(const SketchLoop& a, const SketchLoop& b) noexcept;

// Sorts stably by box min x, min y, max x, max y, then kind, then the smallest entity number:
// the loop order in which the outer loop is the first that encloses every loop.
void sort_in_loop_order(std::vector<SketchLoop>& loops);

// Pairwise equality of two entity lists of the same length.
[[nodiscard]] bool entities_equal(const std::vector<Entity>& a, const std::vector<Entity>& b);

}  // namespace hv::sketch
