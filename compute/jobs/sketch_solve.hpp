// The limits of a sketch, its canonical digest bytes, and the offset solver.
//
// Every relation is a difference equation on one axis, so the solver works axis by axis over a
// spanning forest of the relations. Errors: `check_sketch_bounds` and `solve_sketch` give the
// failure kind `identity` (a bad, repeated or unknown identifier) or `bounds` (a count or value
// outside its limits); `walk_offsets` gives `bounds` when a sum of offsets overflows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/sketch.hpp"
#include "compute/jobs/solution.hpp"
#include "compute/profiles/failure.hpp"
#include "platform/sha256.hpp"

namespace hv::jobs {

inline constexpr std::size_t kSketchMaxPoints = 128;
inline constexpr std::size_t kSketchMaxConstraints = 256;
inline constexpr std::size_t kSketchMaxIdBytes = 32;

// None when the sketch keeps every limit (1 to 128 points, at most 256 constraints, valid ids of
// at most 32 bytes unique across points and constraints, every reference known, every coordinate
// and value within ±10^12); else the kind of the first limit broken, checking points, then the
// drag, then the constraints, each in list order.
[[nodiscard]] std::optional<profiles::JobError> check_sketch_bounds(const Sketch& sketch);

// Appends the canonical bytes of `sketch` to a stream the caller opened and will finish: the
// domain and schema tags, the points and the constraints in ascending id order, then the drag.
// The bytes do not depend on the order of the lists. Never fails; ids need not be unique.
void hash_sketch(const Sketch& sketch, platform::Sha256& stream);

// One entry of a node's adjacency list in the offset graph of one axis.
struct OffsetEdge {
  const std::string* constraint = nullptr;  // id of the relation the edge comes from
  std::size_t neighbour = 0;
  std::int64_t offset = 0;  // neighbour's value minus this node's value
};

// One adjacency list per node: the points in ascending id order, then the ground node.
using OffsetGraph = std::vector<std::vector<OffsetEdge>>;

// How a walk reached a node.
struct Reach {
  bool reached = false;
  std::int64_t value = 0;
  std::size_t parent = 0;
  const std::string* constraint = nullptr;  // none for the node the walk started from
};

// Reaches every node of `start`'s tree: `start` with `start_value`, every other node with its
// parent's value plus the connecting edge's offset. Gives one record per node of `graph`, or
// `bounds` when a sum overflows 64 bits.
[[nodiscard]] std::expected<std::vector<Reach>, profiles::JobError> walk_offsets(
    const OffsetGraph& graph, std::size_t start, std::int64_t start_value);

// Solves `sketch`: the failure of `check_sketch_bounds` when it refuses the sketch; otherwise a
// conflict when some loop of relations does not close, else out_of_range naming the first point
// whose solved value leaves ±10^12, else the solved points with their free groups and redundant
// loops. The result does not depend on the order of the sketch's lists.
[[nodiscard]] std::expected<Solution, profiles::JobError> solve_sketch(const Sketch& sketch);

}  // namespace hv::jobs
