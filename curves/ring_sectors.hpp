// Ring-sector parts: a disc with an optional central bore and a row of evenly spaced curved
// slots, each a band of constant width about a circle concentric with the disc, closed by half
// circles.
//
// This file holds the validity rules of such a part (check_ring_sectors, and check_sector_params
// with the slot width grown by a clearance), its exact measurement (measure_ring_sectors: every
// wall named and measured, the section area as an exact multiple of pi, surface and volume, and
// the direction of every slot end), and the rounding of an exact direction scaled to a radius
// onto the integer grid (round_point_scaled). Angles are integers in micro-degrees (a full turn
// is 360000000), lengths whole nanometres.
//
// Errors: every operation reports one SectorError code, the first rule that fails in the order
// given per function; nothing is returned partly.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "curves/area.hpp"
#include "curves/exact.hpp"
#include "curves/prism.hpp"

namespace hv::curves {

// A disc about (disc_center_x, disc_center_y) with `slot_count` slots of width slot_width about
// the pitch circle. Slot k runs counter-clockwise from start_angle + k·360000000/slot_count for
// slot_sweep micro-degrees.
struct RingSectorSpec {
  std::int64_t disc_center_x = 0;    // nm
  std::int64_t disc_center_y = 0;    // nm
  std::uint64_t outer_diameter = 0;  // nm, the rim
  std::uint64_t bore_diameter = 0;   // nm, the hub; 0 for none
  std::uint64_t depth = 0;           // nm
  std::uint64_t pitch_radius = 0;    // nm, the circle through the slots' centre lines
  std::uint64_t slot_width = 0;      // nm, also the diameter of the round ends
  std::int64_t start_angle = 0;      // micro-degrees, taken modulo a full turn
  std::uint64_t slot_sweep = 0;      // micro-degrees, from a slot's start end to its end end
  std::uint16_t slot_count = 0;
  friend bool operator==(const RingSectorSpec&, const RingSectorSpec&) = default;
};

// The answer of the checks: Valid, or the first rule broken.
enum class SectorError : std::uint8_t {
  count = 0,        // no slots, or the slots and the bore make more than 32 openings
  size = 1,         // a depth, diameter, radius or width outside its range; also a clearance
                    // above 10^12 or a rounding scale above 2·10^12
  placement = 2,    // the disc leaves the coordinate range
  sweep = 3,        // slot_sweep outside 1 to 359999999
  rim = 4,          // the slots reach the rim
  bore = 5,         // the bore reaches the slots
  centre = 6,       // the slots reach the centre (2·pitch_radius <= slot_width)
  touch = 7,        // neighbouring slot ends touch
  overlap = 8,      // the sweeps add up to a full turn or more, or neighbouring ends overlap
  undecidable = 9,  // a comparison or a certification could not be decided exactly
  valid = 255,      // every rule holds
};

// One slot end's direction from the disc centre: cosine and sine enclosures, and the angle as the
// reduced fraction turn_numerator / turn_denominator of a full turn.
struct SlotDirection {
  ExactInterval cosine;
  ExactInterval sine;
  std::int64_t turn_numerator = 0;
  std::int64_t turn_denominator = 1;
  friend bool operator==(const SlotDirection&, const SlotDirection&) = default;
};

struct SlotGeometry {
  std::array<std::string, 4> wall_names;  // outer wall, end, inner wall, start
  SlotDirection start_direction;
  SlotDirection end_direction;
  friend bool operator==(const SlotGeometry&, const SlotGeometry&) = default;
};

struct RingSectorMeasurement {
  std::vector<SlotGeometry> slot_geometry;  // one per slot, in slot order
  PrismMeasurement measurement;
  ExactArea slot_area;          // one slot, exact, without residual
  RingSectorSpec checked_spec;  // start_angle reduced into 0 to 359999999
  friend bool operator==(const RingSectorMeasurement&, const RingSectorMeasurement&) = default;
};

// An exact point as two enclosures, x then y.
struct IntervalPoint {
  ExactInterval x;
  ExactInterval y;
  friend bool operator==(const IntervalPoint&, const IntervalPoint&) = default;
};

// The rules in order: count, sizes, placement, sweep, total sweep, centre, rim, bore, then the gap
// between neighbouring slot ends (skipped for one slot of at most half a turn).
[[nodiscard]] SectorError check_ring_sectors(const RingSectorSpec& spec);

// Size for a clearance above 10^12; else check_ring_sectors with slot_width grown by twice the
// clearance.
[[nodiscard]] SectorError check_sector_params(const RingSectorSpec& spec,
                                              std::uint64_t clearance_nm);

// Checks and measures the part: walls "rim", "hub" (with a bore) and four per slot, in that
// order; any check code but Valid is the error, and an uncertified value gives Undecidable.
[[nodiscard]] std::expected<RingSectorMeasurement, SectorError> measure_ring_sectors(
    const RingSectorSpec& spec);

// "slot.r{a}-{b}.{word}" for each of the four words, in their order.
[[nodiscard]] std::array<std::string, 4> slot_wall_names(
    const std::array<std::string_view, 4>& words, std::uint64_t a, std::uint64_t b);

// Adds `length` to the perimeter and appends the wall {name, length, length·depth, ring}, once
// the face area and then the length are certified; Undecidable otherwise, with nothing changed.
[[nodiscard]] std::expected<void, SectorError> add_sector_wall(
    ExactInterval& perimeter, std::vector<WallMeasure>& walls, std::uint64_t depth,
    std::uint64_t ring, std::string_view name, const ExactInterval& length);

// Each coordinate of p times 5000·s, rounded to the nearest integer (halves away from zero), x
// first: a direction on the circle of diameter s in ten-thousandths of a nanometre. Size for s
// above 2·10^12, Undecidable when an enclosure straddles a rounding boundary.
[[nodiscard]] std::expected<Pair64, SectorError> round_point_scaled(const IntervalPoint& p,
                                                                    std::uint64_t s);

}  // namespace hv::curves
