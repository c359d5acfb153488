// The edits of a sketch: thirteen commands, each giving the new sketch with its one-line history
// label, or a `SketchError` and no change; and the free groups and redundant relations the
// editor shows.
//
// Entity commands on a sketch without relations are plain changes; on a sketch with relations
// and for every relation command the change goes through the solver bridge
// (solver_bridge.hpp), whose refusals are `SketchError` `Refused`. The given sketch is never
// changed.
#pragma once

#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "compute/jobs/solution.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

struct ExistingPoint {
  EntityId point = 0;
  friend bool operator==(const ExistingPoint&, const ExistingPoint&) = default;
};
struct NewPoint {
  Position at;
  friend bool operator==(const NewPoint&, const NewPoint&) = default;
};
using LineEnd = std::variant<ExistingPoint, NewPoint>;

namespace commands {

struct AddLine {
  LineEnd start;
  LineEnd end;
};
struct AddRectangle {
  Position corner;
  Length width;
  Length height;
};
struct AddCircle {
  Position center;
  std::uint64_t diameter = 0;
};
struct Move {
  EntityId point = 0;
  Position to;
};
struct Join {
  EntityId point = 0;
  EntityId onto = 0;
};
struct ResizeRectangle {
  EntityId rectangle = 0;
  Position corner;
  Length width;
  Length height;
};
struct ResizeCircle {
  EntityId circle = 0;
  Position center;
  std::uint64_t diameter = 0;
};
struct DeleteEntities {
  std::vector<EntityId> entities;
};
struct AddRelation {
  RelationKind kind;
};
struct FixPoint {
  PointRef point;
  bool x = false;
  bool y = false;
};
struct AddDimension {
  std::optional<Length> value;
  PointRef from;
  PointRef to;
  Axis axis = Axis::x;
};
struct SetDistance {
  EntityId relation = 0;
  Length value;
};
struct RemoveRelation {
  EntityId relation = 0;
};

}  // namespace commands

// The variant index is the command's number: 0 to 7 edit entities, 8 to 12 relations.
using SketchCommand =
    std::variant<commands::AddLine, commands::AddRectangle, commands::AddCircle, commands::Move,
                 commands::Join, commands::ResizeRectangle, commands::ResizeCircle,
                 commands::DeleteEntities, commands::AddRelation, commands::FixPoint,
                 commands::AddDimension, commands::SetDistance, commands::RemoveRelation>;

struct CommandResult {
  PartSketch sketch;
  std::string label;
};

// New numbers start one above the larger of the sketch's last_id and `floor`.
[[nodiscard]] std::expected<CommandResult, SketchError> apply_command_to_sketch(
    const PartSketch& sketch, const SketchCommand& command, std::uint64_t floor);

// An entity command (0 to 7) as a plain change that never solves.
[[nodiscard]] std::expected<CommandResult, SketchError> apply_plain_command(
    const PartSketch& sketch, const SketchCommand& command, std::uint64_t floor);

// A relation command (8 to 12).
[[nodiscard]] std::expected<CommandResult, SketchError> apply_relation_edit(
    const PartSketch& sketch, const SketchCommand& command, std::uint64_t floor);

// `Refused` with the bound points and the relations that bind them, when any relation binds a
// point of the set.
[[nodiscard]] std::expected<void, SketchError> refuse_bound_points(
    const std::vector<SketchRelation>& relations, const std::set<PointRef>& points);

struct RelationStatus {
  std::vector<jobs::Freedom> free;
  std::vector<std::string> redundant;  // constraint ids, in cycle order, each once
};

// Without relations every point is free on both axes; with relations the solver's free groups
// and redundant constraints, or nothing when it does not solve the sketch.
[[nodiscard]] RelationStatus sketch_relation_status(const PartSketch& sketch);

}  // namespace hv::sketch
