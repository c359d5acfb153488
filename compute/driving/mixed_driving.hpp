// Mixed driving: version 2 profiles whose polygons, circles and wire slots name the points of a
// constraint sketch. Solving the sketch places every point; the solved positions are put into the
// boundaries to form an ordinary ProfileV2. The edits change one value (an offset's distance, a
// circle's or slot's diameter, the drag target) on a copy of the previous result, then solve and
// build again; an edit that turns a slot end for end or reverses a polygon is refused.
//
// Errors are DrivingError values (driven_profile.hpp): SolverError for the sketch bounds,
// UnknownPoint, Conflict, OutOfRange, InvalidProfile (a ProfileError whose kind is the issue tag
// and whose contour is the boundary index: 0 the outer boundary, k hole k), NotADistance for a
// refused offset, OrientationFlipped for a flipped boundary, Slot for a wire slot refused with
// its SlotError, and UnknownShape when no circle or slot carries the id of a diameter edit. Shape
// problems the user can fix by changing dimensions come back inside a full result as its `status`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/driving/driven_profile.hpp"
#include "compute/jobs/sketch.hpp"
#include "compute/jobs/solution.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/slot.hpp"

namespace hv::driving {

// A wire slot whose end centres are sketch points. `id` names the slot and also the horizontal or
// vertical constraint that the solve adds between its two end points.
struct DrivenSlot {
  std::string id;
  std::string end0_point;
  std::string end0_wall;
  std::string end1_point;
  std::string end1_wall;
  std::string side0;
  std::string side1;
  std::uint64_t diameter_nm = 0;
  bool vertical = false;  // false: the slot's axis is horizontal
  friend bool operator==(const DrivenSlot&, const DrivenSlot&) = default;
};

struct DrivenBoundary : std::variant<DrivenContour, DrivenSlot> {
  using variant::variant;
};

struct DrivenProfileV2 {
  jobs::Sketch sketch;
  std::vector<DrivenBoundary> holes;
  DrivenBoundary outer;
  std::uint64_t depth_nm = 0;
  friend bool operator==(const DrivenProfileV2&, const DrivenProfileV2&) = default;

  // Gives the first circle or slot named `id` (outer first, then the holes; polygons never match)
  // the diameter, without solving; UnknownShape when there is none.
  [[nodiscard]] std::expected<void, DrivingError> set_diameter(std::string_view id,
                                                               std::uint64_t diameter_nm);
};

// The diameter of the first circle or slot named `id`, outer first; null when none carries it.
[[nodiscard]] std::uint64_t* find_driven_diameter(DrivenProfileV2& driven, std::string_view id);

struct SolvedProfileV2 {
  DrivenProfileV2 driven;  // the input with solved points, no drag and its own constraints
  profiles::ProfileV2 profile;
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
  SolvedPointMap positions;
  std::size_t vertex_budget_left = 0;  // 512 less all polygon vertices
};

struct MixedResult {
  std::optional<profiles::ProfileError>
      status;  // budget, clearance, touching, not_inside or nested
  DrivenProfileV2 driven;
  profiles::ProfileV2 profile;
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;

  // The previous result with the offset `id` set to `value` (its sign kept), built again;
  // NotADistance when the offset cannot be set, OrientationFlipped at the first boundary (by
  // index) whose polygon reverses or whose slot swaps its ends.
  [[nodiscard]] static std::expected<MixedResult, DrivingError> set_offset(
      const MixedResult& previous, std::string_view id, std::uint64_t value);

  // The previous result with the first circle or slot named `id` given the diameter, built
  // again; UnknownShape when there is none. The value is judged by the rebuild.
  [[nodiscard]] static std::expected<MixedResult, DrivingError> set_diameter(
      const MixedResult& previous, std::string_view id, std::uint64_t diameter_nm);

  // The previous result with the drag set to `point` at `target`, built again.
  [[nodiscard]] static std::expected<MixedResult, DrivingError> drag_point(
      const MixedResult& previous, std::string_view point, std::array<std::int64_t, 2> target);

  // The id of the circle named `wall` or of the slot with `wall` among its four walls, outer
  // first; polygons are not searched.
  [[nodiscard]] std::optional<std::string> owner_of_wall(std::string_view wall) const;
};

[[nodiscard]] bool operator==(const MixedResult& a, const MixedResult& b);

// Solves the sketch with one added constraint per slot and builds the profile from the solved
// points; nothing is validated beyond the slots. The first failure in this order: more than 32
// holes (InvalidProfile TooMany, contour 33), the sketch bounds, the polygon vertex budget of 512
// by boundary, the slot ids by boundary, the solve, then the boundaries outer first.
[[nodiscard]] std::expected<SolvedProfileV2, DrivingError> solve_driven_profile_v2(
    const DrivenProfileV2& driven);

// The wire slot at the solved positions, validated: UnknownPoint {slot id, point} for a missing
// end point, Slot {id, boundary, kind} when WireSlot::validate refuses it.
[[nodiscard]] std::expected<profiles::WireSlot, DrivingError> resolve_driven_slot(
    const DrivenSlot& slot, std::uint32_t boundary, const SolvedPointMap& positions);

// solve_driven_profile_v2, then the version 2 bounds check: a shape problem becomes the status,
// any other ProfileError the error InvalidProfile.
[[nodiscard]] std::expected<MixedResult, DrivingError> build_mixed_result(DrivenProfileV2 driven);

}  // namespace hv::driving
