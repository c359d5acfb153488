// Solution records: the answer of the offset solver to a sketch, and the output of the worker
// operation "sketch". Either solved positions with the free groups and the loops that add nothing,
// or the loops that contradict each other, or the first point pushed out of range.
//
// Equality compares every list element by element in its order: the order the solver fills the
// lists in is part of a solution's value, and the output check relies on it.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "compute/jobs/sketch.hpp"
#include "platform/json_record.hpp"

namespace hv::jobs {

// A loop of relations on one axis and by how much it fails to close (0 for a redundant loop).
struct Cycle {
  Axis axis = Axis::x;
  std::vector<std::string> constraints;
  std::uint64_t discrepancy_nm = 0;
};

constexpr auto json_shape(std::type_identity<Cycle>) {
  using namespace platform::json;
  return record<Cycle>("Cycle", field("axis", &Cycle::axis),
                       field("constraints", &Cycle::constraints),
                       field("discrepancy_nm", &Cycle::discrepancy_nm));
}

// A connected group of points on one axis that nothing ties to a fixed value; `anchor` keeps its
// own coordinate (or the drag's) and the other members follow it.
struct Freedom {
  Axis axis = Axis::x;
  std::string anchor;
  std::vector<std::string> points;
};

constexpr auto json_shape(std::type_identity<Freedom>) {
  using namespace platform::json;
  return record<Freedom>("Freedom", field("axis", &Freedom::axis),
                         field("anchor", &Freedom::anchor), field("points", &Freedom::points));
}

// The three states of a solution, named `Solution::Solved` and so on through `Solution` below.
namespace solution_states {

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

}  // namespace solution_states

// The alternative's index is the state's index 0 to 2.
struct Solution : std::variant<solution_states::Solved, solution_states::Conflict,
                               solution_states::OutOfRange> {
  using Solved = solution_states::Solved;
  using Conflict = solution_states::Conflict;
  using OutOfRange = solution_states::OutOfRange;
  using variant::variant;
};

// Tagged inside its object by "state"; the tag is written first, then the state's fields.
constexpr auto json_shape(std::type_identity<Solution>) {
  using namespace platform::json;
  using S = Solution;
  return tagged<S>(
      "Solution", "state",
      struct_variant<S::Solved>("solved", "Solved", field("points", &S::Solved::points),
                                field("free", &S::Solved::free),
                                field("redundant", &S::Solved::redundant)),
      struct_variant<S::Conflict>("conflict", "Conflict", field("cycles", &S::Conflict::cycles),
                                  field("redundant", &S::Conflict::redundant)),
      struct_variant<S::OutOfRange>("out_of_range", "OutOfRange",
                                    field("point", &S::OutOfRange::point),
                                    field("axis", &S::OutOfRange::axis)));
}

// Writes one object: `tag_key` with the text `tag_value` first, then "state" and the state's
// fields. The output's writer hands over its own tag ("kind", "sketch").
void serialize_solution_fields(platform::JsonWriter& writer, const Solution& solution,
                               std::string_view tag_key, std::string_view tag_value);

// Reads a solution from the held content of a tagged object (its members without the tag).
// Gives the solution, or the record layer's refusal message.
[[nodiscard]] std::expected<Solution, std::string> deserialize_solution_content(
    const platform::JsonContent& content);

// Element-by-element comparisons of two equally long lists; the caller compares the lengths.
[[nodiscard]] bool solved_points_equal(std::span<const Point> a, std::span<const Point> b);
[[nodiscard]] bool freedoms_equal(std::span<const Freedom> a, std::span<const Freedom> b);
[[nodiscard]] bool cycles_equal(std::span<const Cycle> a, std::span<const Cycle> b);

// Same state, and every field of that state equal, lists compared in order.
[[nodiscard]] bool operator==(const Solution& a, const Solution& b);

}  // namespace hv::jobs
