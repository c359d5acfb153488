// The bridge between a sketch with relations and the offset solver and driving API: the solver
// input of a sketch, the re-solve of an edit request by request with its write-back and its two
// agreement checks, and the texts of relations and free groups.
//
// Refusals are values: `build_solver_sketch` gives a point or relation limit `SolverError`,
// `write_back_solution` a "would lose its size" one, and `resolve_sketch_edit` a `SketchError`
// `Refused` whose refusal says what the solver, the driving API or an internal check refused.
// The given sketch is never changed.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/driving/driven_profile.hpp"
#include "compute/jobs/sketch.hpp"
#include "compute/jobs/solution.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

// One step of a re-solve; the variant index is the request's kind.
struct Resolve {
  friend bool operator==(const Resolve&, const Resolve&) = default;
};
struct MovePoint {
  Position to;
  PointRef point;
  friend bool operator==(const MovePoint&, const MovePoint&) = default;
};
struct SetLength {
  std::uint64_t length_nm = 0;
  std::string constraint;  // D3, R4.width, R4.height
  friend bool operator==(const SetLength&, const SetLength&) = default;
};
struct SetDiameter {
  EntityId circle = 0;
  std::uint64_t diameter_nm = 0;
  friend bool operator==(const SetDiameter&, const SetDiameter&) = default;
};
using DriveRequest = std::variant<Resolve, MovePoint, SetLength, SetDiameter>;

// The operations of the driving API the bridge calls. The workbench always uses
// `real_driving_api()`; tests pass a double that disagrees with it.
class DrivingApi {
 public:
  virtual ~DrivingApi() = default;
  [[nodiscard]] virtual std::expected<driving::SolvedSketch, driving::DrivingError> solve_positions(
      const jobs::Sketch& sketch) const;
  [[nodiscard]] virtual std::expected<driving::SolvedSketch, driving::DrivingError> drive_distance(
      const jobs::Sketch& solved, std::string_view id, std::uint64_t value) const;
  [[nodiscard]] virtual std::expected<driving::DrivenResult, driving::DrivingError> rebuild(
      const driving::DrivenProfile& input) const;
  [[nodiscard]] virtual std::expected<driving::DrivenResult, driving::DrivingError> set_distance(
      const driving::DrivenResult& previous, std::string_view id, std::uint64_t value) const;
  [[nodiscard]] virtual std::expected<driving::DrivenResult, driving::DrivingError> set_diameter(
      const driving::DrivenResult& previous, std::string_view id, std::uint64_t diameter_nm) const;
};

[[nodiscard]] const DrivingApi& real_driving_api();

// The point being dragged and where to.
struct SolverDrag {
  PointRef point;
  Position to;
};

// The solver input: the points of the point map in map order, the relations D<n>, six
// constraints per rectangle, "origin.x" and "origin.y" when the origin is bound. More than 128
// points give point_limit, then more than 256 constraints relation_limit, with the count.
[[nodiscard]] std::expected<jobs::Sketch, SolverError> build_solver_sketch(
    const std::vector<Entity>& entities, const std::vector<SketchRelation>& relations,
    const std::optional<SolverDrag>& drag);

// R<n> "." name: R4.width.
[[nodiscard]] std::string rectangle_constraint_id(EntityId rectangle, std::string_view name);

// The solver input with the loops (outer first) bound as contours, depth 1 nm; none without loops.
[[nodiscard]] std::optional<driving::DrivenProfile> build_driving_input(
    const jobs::Sketch& input, const PartSketch& sketch, const std::vector<LoopMembers>& loops);

// The solved positions and distance offsets written into a copy of the sketch; a rectangle whose
// width or height would leave 1 to 1e12 nm refuses with "R<n> would lose its size.".
[[nodiscard]] std::expected<PartSketch, SolverError> write_back_solution(
    const PartSketch& sketch, const jobs::Sketch& solved);

// The refusal for a failure of the solver or the driving API, by index.
[[nodiscard]] SolverError refusal_from_driving_error(const driving::DrivingError& error);

// As refusal_from_driving_error, with shape diagnostics and reversed loops in the sketch's names.
[[nodiscard]] SolverError map_driving_failure(const PartSketch& sketch,
                                              const std::vector<LoopMembers>& loops,
                                              const driving::DrivingError& error);

// Every request applied in order to a copy of the sketch, solved and written back, then the
// profile and read-back checks; the first refusal is the answer.
[[nodiscard]] std::expected<PartSketch, SketchError> resolve_sketch_edit(
    const PartSketch& sketch, std::span<const DriveRequest> requests,
    const DrivingApi& api = real_driving_api());

// "Fixed X", "Horizontal", "Vertical", "Y distance".
[[nodiscard]] std::string relation_kind_name(const SketchRelation& relation);
// "P3", "P1 and P2", "R1.sw to P4".
[[nodiscard]] std::string relation_operands_text(const SketchRelation& relation);
// "D2 · X distance · R1.sw to P4 · 40 mm".
[[nodiscard]] std::string relation_row_text(const SketchRelation& relation);
// "Fully defined: no free axes", "1 free axis", "3 free axes".
[[nodiscard]] std::string free_axes_text(std::span<const jobs::Freedom> free);
// "X: P1, P2 (anchor P1)".
[[nodiscard]] std::string freedom_text(const jobs::Freedom& freedom);

}  // namespace hv::sketch
