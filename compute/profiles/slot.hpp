// Wire slots: straight, axis-parallel slots with two round ends, their validation, how two
// round-ended shapes lie to each other, the slot's sampled outline and its exact measure.
//
// Every wire slot that reading produces has passed WireSlot::validate (a refusal ends the read
// with "invalid slot " and the refusal's name), so the code that builds, digests and relates
// slots relies on its ids, diameter and coordinates. The slot operations fail
// with SlotError; slot_relation and sample_slot_outline do not fail. All arithmetic is exact:
// relations work on doubled coordinates (half nanometres), where a radius is the diameter in nm.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "platform/json_record.hpp"

namespace hv::profiles {

// The refusals of the slot operations; the name of each kind is its text form.
enum class SlotError : std::uint8_t {
  invalid_id = 0,          // an id longer than 32 bytes or not a valid identifier
  duplicate_id = 1,        // two of the slot's six ids are equal
  diameter = 2,            // a diameter outside 20,000 to 2,000,000,000,000 nm
  coordinates = 3,         // a centre, circle centre or segment point beyond its limit
  coincident_centers = 4,  // both end centres are the same point
  diagonal = 5,            // the end centres share neither x nor y
  depth = 6,               // a measure depth outside 1 to 1,000,000,000,000 nm
};

// "InvalidId", "DuplicateId", ...: the kind's name exactly.
[[nodiscard]] std::string_view slot_error_name(SlotError error) noexcept;

// The points within `radius` of the segment a–b, all in half nanometres. A circle has a = b, a
// bare segment radius 0.
struct Capsule {
  Point2 a;
  Point2 b;
  std::int64_t radius = 0;
  friend bool operator==(const Capsule&, const Capsule&) = default;
};

// How a first capsule lies to a second one.
enum class SlotRelation : std::uint8_t {
  apart = 0,      // no point in common
  tangent = 1,    // touching without overlap, from outside or inside, or equal and lying along
  overlap = 2,    // overlapping, neither inside the other
  contains = 3,   // the second lies strictly inside the first
  within = 4,     // the first lies strictly inside the second
  identical = 5,  // equal radii and the same centre segment, in either direction
};

// One round end of a slot.
struct End {
  std::string center_id;  // id of the end's centre point
  Point2 center_nm;       // centre of the end's half circle
  std::string wall_id;    // wall id of the half-circle wall
  friend bool operator==(const End&, const End&) = default;
};

constexpr auto json_shape(std::type_identity<End>) {
  using namespace platform::json;
  return record<End>("End", field("center_id", &End::center_id),
                     field("center_nm", &End::center_nm), field("wall_id", &End::wall_id));
}

struct WireSlot {
  std::array<End, 2> ends;  // the centre segment runs from ends[0] to ends[1]
  // The straight walls: sides[0] on the smaller perpendicular coordinate (the lower side of a
  // horizontal slot, the left side of a vertical one), sides[1] the other.
  std::array<std::string, 2> sides;
  std::int64_t diameter_nm = 0;  // the slot's width and the diameter of both ends

  friend bool operator==(const WireSlot&, const WireSlot&) = default;

  // Accepts the fields unchanged when the six ids are valid and distinct, the diameter lies in
  // 20,000 ..= 2·10^12, both centres lie within h = (2·10^12 − D) / 2 on each axis, differ, and
  // share x or y; else the first refusal in that order.
  [[nodiscard]] static std::expected<WireSlot, SlotError> validate(std::array<End, 2> ends,
                                                                   std::array<std::string, 2> sides,
                                                                   std::int64_t diameter_nm);

  // The check that reading runs on every slot: validate's refusal as the text "invalid slot "
  // followed by its name ("invalid slot Diagonal").
  [[nodiscard]] static std::expected<void, std::string> checked(const WireSlot& read);

  // A copy of the six ids with new centres and diameter, validated again.
  [[nodiscard]] std::expected<WireSlot, SlotError> with_centers(std::array<Point2, 2> centers,
                                                                std::int64_t diameter_nm) const;

  // The doubled centre segment with radius diameter_nm.
  [[nodiscard]] Capsule capsule() const noexcept;

  // slot_relation of this slot (first) and `other`.
  [[nodiscard]] SlotRelation relation(const WireSlot& other) const noexcept;

  // slot_relation with a circle, whose diameter must lie in 20,000 ..= 2·10^12 (else Diameter)
  // and whose centre within the limit h of that diameter (else Coordinates).
  [[nodiscard]] std::expected<SlotRelation, SlotError> relation_to_circle(
      Point2 center, std::int64_t diameter_nm) const;

  // slot_relation with the segment p–q, whose coordinates must lie within ±10^12 (else
  // Coordinates).
  [[nodiscard]] std::expected<SlotRelation, SlotError> relation_to_segment(Point2 p,
                                                                           Point2 q) const;

  // The slot's exact terms, positive for the outline and negative for an opening; a depth
  // outside 1 ..= 10^12 gives Depth.
  [[nodiscard]] std::expected<Measure, SlotError> measure(Role role, std::uint64_t depth_nm) const;
};

constexpr auto json_shape(std::type_identity<WireSlot>) {
  using namespace platform::json;
  return record<WireSlot>("WireSlot", field("ends", &WireSlot::ends),
                          field("sides", &WireSlot::sides),
                          field("diameter_nm", &WireSlot::diameter_nm))
      .check(&WireSlot::checked);
}

// How `first` lies to `second`. Expects capsules of validated slots, of circles within the
// profile limits or of polygon edges within ±10^12 nm.
[[nodiscard]] SlotRelation slot_relation(const Capsule& first, const Capsule& second) noexcept;

// Appends the slot's closed counter-clockwise ring: n + 2 points (n the sample count of a circle
// of its diameter) and one wall id per edge, starting at the lowest point of the right-hand end
// of a horizontal slot (the rightmost point of the upper end of a vertical one), whichever end
// is listed first. Nothing else in the lists changes.
void sample_slot_outline(const WireSlot& slot, std::vector<Point2>& vertices,
                         std::vector<std::string>& wall_ids);

}  // namespace hv::profiles
