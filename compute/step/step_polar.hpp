// The STEP text of disc-like parts through the prism writer: a polar part (a rim disc, an
// optional hub bore and curved slots along a pitch circle) and a checked flange section.
//
// Both take the exact route when they can: every ring resolved on the half-nanometre grid and
// written through the curve-prism export, with its digest. A slot end away from a quarter turn
// (polar) or slot corners off the half-nanometre grid (flange) take the rounded route instead:
// the rim and holes stay exact and each slot becomes an extra through hole of four arcs whose
// points are rounded to e10 units (10^-10 mm, 10000 per nm). The rounded routes digest their own
// inputs under the tags "halvermoss/polar-step/1" and "halvermoss/flange-step/1".
//
// Errors (StepError, the first failure ends a writer): 17 an arc table that cannot be made (the
// arc's wall in `detail`) or a slot band reaching beyond 10^12 nm (the slot's outer wall in
// `id`); 19 a flange failure (its CurvedError in `detail`: build_flange, flange_with_slots other
// than code 10, or the boundary's validation or JSON text as flange failure 21); 20 a slot
// within 10 nm of the rim, a hole or another slot (its outer wall); 21 a width or hub below
// 20000 nm, a disc parameter check or a rounding refusal (the SectorError in `detail`); 25 a
// slot pivot off the integer grid or a rounded coordinate beyond 64 bits; 26 a depth below
// 10 nm; 31 a slot span whose chord is shorter than 100002 e10 units (its wall); and the
// failures of the ring conversion and check (16, 25, 31) and of operation_to_step.
//
// Rings built here borrow their walls from the part or section they were built from, which
// must outlive them.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/solids/curved_slot.hpp"
#include "compute/solids/flange.hpp"
#include "compute/step/step_prism.hpp"
#include "compute/step/step_rings.hpp"
#include "curves/band.hpp"
#include "curves/ring_sectors.hpp"

namespace hv::step {

// The exact direction of a rational turn: cosine and sine enclosures, and the turn as
// turn_numerator / turn_denominator.
using TurnDirection = curves::SlotDirection;

struct PolarSlot {
  std::string outer_wall;  // the outer arc
  std::string end_id;      // the cap at `end`
  std::string inner_wall;  // the inner arc
  std::string start_id;    // the cap at `start`
  TurnDirection start;     // the slot runs along the pitch circle from start to end
  TurnDirection end;
  friend bool operator==(const PolarSlot&, const PolarSlot&) = default;
};

struct PolarPart {
  std::vector<PolarSlot> slots;
  std::array<std::int64_t, 2> center_nm{};  // of the rim, the hub and the pitch circle
  std::uint64_t rim_diameter_nm = 0;
  std::uint64_t hub_diameter_nm = 0;  // 0: no hub
  std::uint64_t depth_nm = 0;
  std::uint64_t pitch_radius_nm = 0;  // the slots' centre line
  std::uint64_t width_nm = 0;         // every slot's width, also the diameter of its ends
  // The row the slots were laid out from: checked and digested on the rounded route only. The
  // writer builds one slot per entry of `slots`, whatever `count` says.
  std::int64_t start_angle = 0;  // micro-degrees
  std::uint64_t slot_sweep = 0;  // micro-degrees
  std::uint16_t count = 0;
  friend bool operator==(const PolarPart&, const PolarPart&) = default;
};

// Whether the turn is exactly one of 0/1, 1/4, 1/2 and 3/4 (as written, not reduced).
[[nodiscard]] bool is_quarter_turn(const TurnDirection& direction);

// The digest of the rounded polar route, lower-case hex.
[[nodiscard]] std::string polar_step_sha256(const PolarPart& part);

[[nodiscard]] std::expected<StepExport, StepError> write_polar_step(const PolarPart& part);

[[nodiscard]] std::expected<StepExport, StepError> write_flange_step(
    const solids::FlangeSection& section);

// 20 (the slot's outer wall) unless the slot, widened by 10 nm on each side, lies strictly inside
// the rim and apart from every hole and from every slot whose outer wall sorts after its own.
[[nodiscard]] std::expected<void, StepError> check_flange_slot(const solids::FlangeSection& section,
                                                               const solids::SlotGeometry& slot);

// The slot's rounded ring: 25 for a pivot off the integer grid or a corner beyond 64 bits, 17
// (outer wall) for a band reaching beyond 10^12 nm, 31 from slot_sector_ring.
[[nodiscard]] std::expected<E10Ring, StepError> flange_slot_ring(const solids::SlotGeometry& slot);

// The four spans of a slot about centre c (all e10): the outer arc from the outer point at E to
// the one at S (walls[0]), the cap at S about its mid point (walls[3]), the inner arc (walls[2])
// and the cap at E (walls[1]). `points` are the outer, inner and mid point at S, then at E.
// Before each span its chord is checked: 31 with its wall when shorter than 100002.
[[nodiscard]] std::expected<E10Ring, StepError> slot_sector_ring(
    const std::array<std::string_view, 4>& walls, profiles::Point2 centre_e10,
    std::int64_t radius_e10, std::int64_t half_width_e10,
    const std::array<profiles::Point2, 6>& points);

// The outer, inner and mid point (e10) of a slot end on the pitch circle of radius r about c:
// the direction at 2r + w, 2r − w and 2r half-nm, rounded, plus c. 21 with the rounding's code.
// The caller keeps w <= 2r.
[[nodiscard]] std::expected<std::array<profiles::Point2, 3>, StepError> sector_points(
    std::uint64_t pitch_radius_nm, std::uint64_t width_nm, profiles::Point2 center_e10,
    const TurnDirection& direction);

// The exact point rounded to e10 units, halves away from zero; 25 when a bound of a coordinate
// in 10^-5 nm does not fit 64 bits.
[[nodiscard]] std::expected<profiles::Point2, StepError> round_point_e10(
    const curves::SurdPair& point);

// The prism of an outline with at most one through opening.
[[nodiscard]] StepPrism pair_item_lists(Ring outline, std::optional<Ring> opening,
                                        std::uint64_t depth_nm);

// The prism of an outline with one through opening per ring, in order.
[[nodiscard]] StepPrism bundle_items_with_points(Ring outline, std::vector<Ring> openings,
                                                 std::uint64_t depth_nm);

}  // namespace hv::step
