// The refusals of sketch actions and of stored sketches, and their sentences.
//
// `SketchError` is what a refused sketch edit returns (the sketch is left as it was); its
// variant `Refused` carries a `SolverRefusal`, its variant `Inconsistent` a `StoredSketchError`,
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
  TooManyEntities = 0,        // a: the count
  BadEntityNumber = 1,        // a: the number (zero, repeated, out of order or above last_id)
  CounterTooLarge = 2,        // a: last_id
  LineEndNotPoint = 3,        // a: the line, b: the number its end names
  LineOfOnePoint = 4,         // a: the line
  LoosePoint = 5,             // a: the point, which no line uses
  CoordinateOutOfRange = 6,   // a: the entity
  DiameterOutOfRange = 7,     // a: the circle
  TooManyRelations = 8,       // a: the count
  BadRelationNumber = 9,      // a: the number (as for entities, or an entity's number)
  UnknownRelationPoint = 10,  // a: the relation, text: the point's name
  RelationOfOnePoint = 11,    // a: the relation
  BadDistance = 12,           // a: the relation (offset zero or out of range)
  TooManySolverPoints = 13,   // a: the point map's size
  TooManySolverConstraints = 14,  // a: the constraint count
  PointOutOfSolverRange = 15,     // text: the point's name
  RelationNotHolding = 16,        // text: D<n>, a: the miss in nm
};

struct StoredSketchError {
  StoredSketchErrorKind kind = StoredSketchErrorKind::TooManyEntities;
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::string text;
  friend bool operator==(const StoredSketchError&, const StoredSketchError&) = default;
};

// Why the solver bridge or the outline resolution refused an edit.
enum class SolverRefusalKind : std::uint8_t {
  Conflicts = 0,        // cycles: the solver's conflict cycles
  BoundPoints = 1,      // names: the points, others: the relations that bind them
  UnknownPoint = 2,     // first: the constraint id, second: the point
  OutOfRange = 3,       // first: the point, axis
  SharedCheckText = 4,  // first: a finished sentence about the shared profile check
  NoLengthToSet = 5,    // first: the constraint id
  InsideOut = 6,        // first: the loop
  NotACircle = 7,       // first: the contour id
  PointLimit = 8,       // count: the points
  RelationLimit = 9,    // count: the constraints
  SolverText = 10,      // first: a finished sentence about the solver
  OutlineAndHole = 11,  // first becomes the outline, second a hole; stays_open
  ExactBox = 12,        // first, second, fills, stays_open
};

struct SolverRefusal {
  SolverRefusalKind kind = SolverRefusalKind::Conflicts;
  std::vector<jobs::Cycle> cycles;
  std::vector<std::string> names;
  std::vector<std::string> others;
  std::string first;
  std::string second;
  Axis axis = Axis::X;
  std::uint64_t count = 0;
  bool fills = false;
  bool stays_open = false;
};

enum class SketchErrorKind : std::uint8_t {
  MissingEntity = 0,      // number
  NotAPoint = 1,          // number
  WrongKind = 2,          // expected, number
  DegenerateLine = 3,     // a line's two ends are one point
  CoordinateRange = 4,    // a coordinate beyond the limit
  DiameterRange = 5,      // number: the diameter, not shown
  SketchFull = 6,         // the entity limit is reached
  NumbersExhausted = 7,   // the counter is at its limit
  NothingSelected = 8,    // nothing to delete
  UnknownPoint = 9,       // first: the point's text
  SamePoints = 10,        // a relation of one point
  LevelPoints = 11,       // axis, first and second: the points
  UnknownRelation = 12,   // number: the relation
  TooManyRelations = 13,  // the relation limit is reached
  Refused = 14,           // refusal
  Inconsistent = 15,      // stored
};

struct SketchError {
  SketchErrorKind kind = SketchErrorKind::MissingEntity;
  std::uint64_t number = 0;
  EntityKind expected = EntityKind::Point;
  Axis axis = Axis::X;
  std::string first;
  std::string second;
  SolverRefusal refusal;
  StoredSketchError stored;
};

// A refusal of the kind with its number (other fields empty).
[[nodiscard]] SketchError sketch_error(SketchErrorKind kind, std::uint64_t number = 0);

// "Refused, nothing changed: " and the refusal's sentence.
[[nodiscard]] std::string solver_refusal_text(const SolverRefusal& refusal);

// The clause of a stored-sketch refusal, without a full stop: "point 4 is not on any line".
[[nodiscard]] std::string stored_sketch_error_text(const StoredSketchError& error);

// The sentence of a refused edit.
[[nodiscard]] std::string sketch_error_text(const SketchError& error);

}  // namespace hv::sketch
