// Driven profiles: a profile whose corners and circle centres are named points of a constraint
// sketch, solved again and rebuilt into a plain version 1 profile whenever the sketch editor
// changes a dimension, and the same for a bare sketch.
//
// Every operation works on copies and returns a new result or a DrivingError; its inputs never
// change, so a refused edit leaves the editor's state as it was. Malformed input (a solver
// refusal, a missing point, too many holes or corners, a bad ring or id) is an error; shape
// problems the user can fix by changing dimensions (budget, clearance, touching, not_inside,
// nested) come back inside a full result as its `problem`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/jobs/sketch.hpp"
#include "compute/jobs/solution.hpp"
#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/slot.hpp"

namespace hv::driving {

// The corner where the edge `edge_id` starts, placed at the sketch point `point`.
struct DrivenCorner {
  std::string edge_id;
  std::string point;
  friend bool operator==(const DrivenCorner&, const DrivenCorner&) = default;
};

struct DrivenPolygon {
  std::vector<DrivenCorner> corners;  // in ring order
  friend bool operator==(const DrivenPolygon&, const DrivenPolygon&) = default;
};

struct DrivenCircle {
  std::string id;
  std::string center;  // the sketch point at the centre
  std::uint64_t diameter_nm = 0;
  friend bool operator==(const DrivenCircle&, const DrivenCircle&) = default;
};

struct DrivenContour : std::variant<DrivenPolygon, DrivenCircle> {
  using variant::variant;
};

// The refusals of the driving operations; the alternative's index is the error's number.
namespace driving_errors {

// The solver refused the sketch (other than for a constraint's missing point).
struct SolverError {
  profiles::JobError kind = profiles::JobError::identity;
};

// A constraint, corner or circle names a point the sketch lacks: the owner's id (constraint id,
// corner's edge id or circle id) and the point id.
struct UnknownPoint {
  std::string owner;
  std::string point;
};

// The sketch's relations contradict each other.
struct Conflict {
  std::vector<jobs::Cycle> cycles;
  std::vector<jobs::Cycle> redundant;
};

// A solved point lies beyond ±10^12 nm.
struct OutOfRange {
  std::string point;
  jobs::Axis axis = jobs::Axis::x;
};

// The rebuilt profile is malformed (any ProfileError that is not a shape problem).
struct InvalidProfile {
  profiles::ProfileError error;
};

// A distance cannot be set: no offset of that id, a zero offset, or a value outside 1 to 10^12.
struct NotADistance {
  std::string id;
};

// No circle of the profile has the id whose diameter is to be set.
struct UnknownCircle {
  std::string id;
};

// A polygon's corners run the other way round after a distance was set.
struct OrientationFlipped {
  std::uint32_t contour = 0;
};

// A wire slot of a mixed driving refused its solved geometry.
struct Slot {
  std::string slot_id;
  std::uint32_t boundary = 0;
  profiles::SlotError kind = profiles::SlotError::invalid_id;
};

// A drawing holds no circle or wire slot with the id whose diameter is to be set.
struct UnknownShape {
  std::string id;
};

}  // namespace driving_errors

struct DrivingError
    : std::variant<driving_errors::SolverError, driving_errors::UnknownPoint,
                   driving_errors::Conflict, driving_errors::OutOfRange,
                   driving_errors::InvalidProfile, driving_errors::NotADistance,
                   driving_errors::UnknownCircle, driving_errors::OrientationFlipped,
                   driving_errors::Slot, driving_errors::UnknownShape> {
  using SolverError = driving_errors::SolverError;
  using UnknownPoint = driving_errors::UnknownPoint;
  using Conflict = driving_errors::Conflict;
  using OutOfRange = driving_errors::OutOfRange;
  using InvalidProfile = driving_errors::InvalidProfile;
  using NotADistance = driving_errors::NotADistance;
  using UnknownCircle = driving_errors::UnknownCircle;
  using OrientationFlipped = driving_errors::OrientationFlipped;
  using Slot = driving_errors::Slot;
  using UnknownShape = driving_errors::UnknownShape;
  using variant::variant;
};

// True for the shape problems a driven result carries instead of failing: budget, clearance,
// touching, not_inside and nested.
[[nodiscard]] bool is_shape_problem(profiles::ProfileErrorKind kind) noexcept;

// Same variant and equal fields, lists compared in order.
[[nodiscard]] bool operator==(const DrivingError& a, const DrivingError& b);

struct DrivenResult;

struct DrivenProfile {
  jobs::Sketch sketch;
  DrivenContour outer;
  std::vector<DrivenContour> holes;
  std::uint64_t depth_nm = 0;
  friend bool operator==(const DrivenProfile&, const DrivenProfile&) = default;

  // Solves the sketch and rebuilds the profile from the solved points.
  [[nodiscard]] std::expected<DrivenResult, DrivingError> rebuild() const;

  // The previous result with the offset `id` set to `value` (its sign kept), solved and rebuilt;
  // OrientationFlipped when a polygon turns the other way round.
  [[nodiscard]] static std::expected<DrivenResult, DrivingError> set_distance(
      const DrivenResult& previous, std::string_view id, std::uint64_t value);

  // The previous result with the first circle named `id` (outer first) given `diameter_nm`.
  [[nodiscard]] static std::expected<DrivenResult, DrivingError> set_diameter(
      const DrivenResult& previous, std::string_view id, std::uint64_t diameter_nm);
};

struct DrivenResult {
  profiles::Profile profile;  // the rebuilt version 1 profile
  std::optional<profiles::ProfileError>
      problem;           // budget, clearance, touching, not_inside or nested
  DrivenProfile driven;  // every sketch point at its solved position, no drag
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
};

[[nodiscard]] bool operator==(const DrivenResult& a, const DrivenResult& b);

struct SolvedSketch {
  jobs::Sketch sketch;  // every point at its solved position, no drag
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
};

// Solved positions by point id, ordered byte by byte.
using SolvedPointMap = std::map<std::string, profiles::Point2, std::less<>>;

inline constexpr std::size_t kDrivenCornerLimit = 512;

struct SolvedPoints {
  SolvedPointMap points;
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
  std::size_t corner_allowance = kDrivenCornerLimit;  // polygon corners still to be placed
};

// Solves a sketch and gives its points, or SolverError, UnknownPoint, Conflict or OutOfRange.
[[nodiscard]] std::expected<SolvedSketch, DrivingError> solve_sketch_positions(
    const jobs::Sketch& sketch);

// set_distance_value on a copy of the sketch, then solve_sketch_positions of the copy.
[[nodiscard]] std::expected<SolvedSketch, DrivingError> drive_distance(const jobs::Sketch& sketch,
                                                                       std::string_view id,
                                                                       std::uint64_t value);

// Sets the first constraint named `id`, which must be a nonzero offset, to `value` (1 to 10^12)
// with the old offset's sign; else NotADistance and the sketch stays as it was.
[[nodiscard]] std::expected<void, DrivingError> set_distance_value(jobs::Sketch& sketch,
                                                                   std::string_view id,
                                                                   std::uint64_t value);

// Solves the sketch of a profile with `holes` holes: the solver's refusals, then
// InvalidProfile(TooMany, contour 33) for more than 32 holes, else the solved points.
[[nodiscard]] std::expected<SolvedPoints, DrivingError> solve_driven_sketch(
    const jobs::Sketch& sketch, std::size_t holes);

// The contour numbered `contour` at the solved points; a polygon uses up its corners of the
// allowance (InvalidProfile(TooMany) when they do not fit). UnknownPoint for a missing point.
[[nodiscard]] std::expected<profiles::Contour, DrivingError> resolve_driven_contour(
    SolvedPoints& solved, std::uint32_t contour, const DrivenContour& driven);

// Each hole in order as contour 1, 2, ...; the first error ends it.
[[nodiscard]] std::expected<std::vector<profiles::Contour>, DrivingError> collect_resolved_holes(
    std::span<const DrivenContour> holes, SolvedPoints& solved);

// The position of `point`, else UnknownPoint {owner, point}.
[[nodiscard]] std::expected<profiles::Point2, DrivingError> lookup_solved_point(
    const SolvedPointMap& points, std::string_view owner, std::string_view point);

// Moves every point of the sketch to its mapped position and removes the drag. A point missing
// from the map is a broken invariant and ends the program.
void apply_solved_points(const SolvedPointMap& points, jobs::Sketch& sketch);

// UnknownPoint for the first constraint, in list order, that names a point the sketch lacks.
[[nodiscard]] std::expected<void, DrivingError> check_constraint_points(const jobs::Sketch& sketch);

}  // namespace hv::driving
