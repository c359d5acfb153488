// The refusals of sketch actions and of stored sketches, and their sentences.
//
// `SketchError` is what a refused sketch edit returns (the sketch is left as it was); its
// variant `Refused` carries a `SolverError`, its variant `Inconsistent` a `StoredSketchError`,
// which is also what a sketch read back from a part file is refused with. The *_text functions
// give each value's one sentence; they do not fail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compute/jobs/solution.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// What a stored sketch breaks; the checks that find them run in the order of the numbers,
// entities before relations.
enum class StoredSketchErrorKind : std::uint8_t {
  too_many_entities = 0,        // a: the count
  bad_entity_number = 1,        // a: the number (zero, repeated, out of order or above last_id)
  counter_too_large = 2,        // a: last_id
  line_end_not_point = 3,       // a: the line, b: the number its end names
  line_of_one_point = 4,        // a: the line
  loose_point = 5,              // a: the point, which no line uses
  coordinate_out_of_range = 6,  // a: the entity
  diameter_out_of_range = 7,    // a: the circle
  too_many_relations = 8,       // a: the count
  bad_relation_number = 9,      // a: the number (as for entities, or an entity's number)
  unknown_relation_point = 10,  // a: the relation, text: the point's name
  relation_of_one_point = 11,   // a: the relation
  bad_distance = 12,            // a: the relation (offset zero or out of range)
  too_many_solver_points = 13,  // a: the point map's size
  too_many_solver_constraints = 14,  // a: the constraint count
  point_out_of_solver_range = 15,    // text: the point's name
  relation_not_holding = 16,         // text: D<n>, a: the miss in nm
  // The arcs and slots of a sketch that has them.
  bad_curve_number = 17,     // a: the number (as for entities, or an entity's number)
  curve_end_not_point = 18,  // a: the curve, b: the number it names, text: "arc" or "slot"
  curve_of_one_point = 19,   // a: the curve, text: "arc" or "slot"
  bad_slot_width = 20,       // a: the slot
  slot_not_level = 21,       // a: the slot
  bad_tangent = 22,          // a: the relation
  bad_concentric = 23,       // a: the relation
  bad_radius = 24,           // a: the relation (no arc, or a radius out of range)
  curves_not_solving = 25,   // text: the drawing's refusal, a sentence
};

struct StoredSketchError {
  StoredSketchErrorKind kind = StoredSketchErrorKind::too_many_entities;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::string text;
  friend bool operator==(const StoredSketchError&, const StoredSketchError&) = default;
};

// Why the solver bridge or the outline resolution refused an edit.
enum class SolverErrorKind : std::uint8_t {
  conflicts = 0,          // cycles: the solver's conflict cycles
  bound_points = 1,       // names: the points, others: the relations that bind them
  unknown_point = 2,      // first: the constraint id, second: the point
  out_of_range = 3,       // first: the point, axis
  shared_check_text = 4,  // first: a finished sentence about the shared profile check
  no_length_to_set = 5,   // first: the constraint id
  inside_out = 6,         // first: the loop
  not_a_circle = 7,       // first: the contour id
  point_limit = 8,        // count: the points
  relation_limit = 9,     // count: the constraints
  solver_text = 10,       // first: a finished sentence about the solver
  outline_and_hole = 11,  // first becomes the outline, second a hole; stays_open
  exact_box = 12,         // first, second, fills, stays_open
};

struct SolverError {
  SolverErrorKind kind = SolverErrorKind::conflicts;
  std::vector<jobs::Cycle> cycles;
  std::vector<std::string> names;
  std::vector<std::string> others;
  std::string first;
  std::string second;
  Axis axis = Axis::x;
  std::uint64_t count = 0;
  bool fills = false;
  bool stays_open = false;
};

enum class SketchErrorKind : std::uint8_t {
  missing_entity = 0,       // number
  not_a_point = 1,          // number
  wrong_kind = 2,           // expected, number
  degenerate_line = 3,      // a line's two ends are one point
  coordinate_range = 4,     // a coordinate beyond the limit
  diameter_range = 5,       // number: the diameter, not shown
  sketch_full = 6,          // the entity limit is reached
  numbers_exhausted = 7,    // the counter is at its limit
  nothing_selected = 8,     // nothing to delete
  unknown_point = 9,        // first: the point's text
  same_points = 10,         // a relation of one point
  level_points = 11,        // axis, first and second: the points
  unknown_relation = 12,    // number: the relation
  too_many_relations = 13,  // the relation limit is reached
  refused = 14,             // refusal
  inconsistent = 15,        // stored
  turned_section = 16,      // first: the sentence of a turned section's refusal (turned.hpp)
};

struct SketchError {
  SketchErrorKind kind = SketchErrorKind::missing_entity;
  std::uint64_t number = 0;
  EntityKind expected = EntityKind::point;
  Axis axis = Axis::x;
  std::string first;
  std::string second;
  SolverError refusal;
  StoredSketchError stored;
};

// A refusal of the kind with its number (other fields empty).
[[nodiscard]] SketchError sketch_error(SketchErrorKind kind, std::uint64_t number = 0);

// "Refused, nothing changed: " and the refusal's sentence.
[[nodiscard]] std::string solver_refusal_text(const SolverError& refusal);

// The clause of a stored-sketch refusal, without a full stop: "point 4 is not on any line".
[[nodiscard]] std::string stored_sketch_error_text(const StoredSketchError& error);

// The sentence of a refused edit.
[[nodiscard]] std::string sketch_error_text(const SketchError& error);

}  // namespace hv::sketch
