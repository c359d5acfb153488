// The checks a sketch read back from a part file must pass before it is used.
//
// Each check answers the sketch it accepts or the first `StoredSketchError` it meets, in a fixed
// order: the counts, the numbers, each entity's shape, then the relations, the solver's limits
// and whether every relation holds for the stored positions.
#pragma once

#include <expected>
#include <optional>
#include <vector>

#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// A sketch without relations (part files that have none): at most 2114 entities, a counter
// below 2^53, strictly increasing non-zero numbers up to the counter, points on lines, lines
// between two different points, coordinates within ±1e12 nm and diameters within their range.
[[nodiscard]] std::expected<PartSketch, StoredSketchError> check_entity_numbers(
    std::vector<Entity> entities, std::uint64_t last_id);

// A sketch with relations: at most 256 relations (checked first), the entity checks, then the
// relations' numbers, points and offsets, the solver's point and constraint limits, the range
// of every point and the discrepancy of every relation.
[[nodiscard]] std::expected<PartSketch, StoredSketchError> sketch_from_stored(
    std::vector<Entity> entities, std::vector<SketchRelation> relations, std::uint64_t last_id);

// A sketch with arcs or slots or their relations: the counts of both lists together, the
// entity checks with the points of arcs and slots counting as used, the curves' numbers and
// shapes, the numbers of both relation lists, the relation checks above, what each curve
// relation joins and whether Coincident, Concentric and Radius hold for the stored positions,
// and last the solve of the drawing (its loops, crossings and tangents).
[[nodiscard]] std::expected<PartSketch, StoredSketchError> sketch_with_curves_from_stored(
    PartSketch stored);

// A copy of the sketch (its centerline too) when it could be stored and read back, else none.
[[nodiscard]] std::optional<PartSketch> recheck_sketch(const PartSketch& sketch);

}  // namespace hv::sketch
