// Curved slots and split circles as exact resolved rings.
//
// A curved slot is the band of constant width about a counter-clockwise centreline arc around a
// pivot, with round ends: an outer arc, the end cap at E, the inner arc and the end cap at S.
// A whole circle becomes two half arcs split at its horizontal diameter. Every arc built here has
// an integer centre with denominator "1", so its radius in half nanometres is its diameter in
// nanometres.
//
// Errors: the slot builders fail with a CurvedError of code 3 to 12 or 14 (see CurvedError);
// split_circle_spans, integer_arc_span and reverse_ring do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/solids/curve_prism.hpp"
#include "curves/band.hpp"
#include "curves/path.hpp"
#include "curves/resolved.hpp"
#include "curves/resolved_format.hpp"

namespace hv::solids {

// The numbered failure of slots and flanges. Codes of slots: 3 a bad or repeated slot name
// (`name`), 4 a point out of range or a centreline or band that cannot be built, 5 a width
// outside 20000 to 1999999999999, 6 coincident end centres, 7 an end centre on the pivot, 8 ends
// at different distances from the pivot, 9 a width the centreline's radius refuses, 10 corner
// points of an end off the half-nanometre grid (`name`: the end's id), 11 a width the distance
// between the ends refuses, 12 the slot ring or its boundary invalid (`boundary`), 14 no opening
// holds the slot's ring. Codes of flanges: 15 no slot or more than 32 holes and slots, 16 a
// depth outside 1 to 10^12, 17 a bad or repeated wall name (`name`), 18 a circle out of range or
// refused by a band test (`name`), 20 two walls touch (`touching`) or overlap (`name` <
// `other_name` in byte order), 21 the rim-and-holes boundary invalid (`boundary`), 22 the
// boundary with its slots refused (`prism`), 23 the measurement failed (`measure`), 24 no slot
// of that outer wall (`name`).
struct CurvedError {
  std::uint8_t code = 0;
  std::string name;
  std::string other_name;
  bool touching = false;
  std::optional<curves::BoundaryError> boundary;
  std::optional<CurvePrismError> prism;
  std::optional<curves::MeasureError> measure;
  // The outer wall of the slot whose failure this is, when met while building a flange.
  std::string slot;

  friend bool operator==(const CurvedError&, const CurvedError&) = default;
};

// The failure of that code with that name, every other field empty.
[[nodiscard]] CurvedError curved_error(std::uint8_t code, std::string name = {});

// One end of a curved slot: its cap's wall and the centre of its cap.
struct SlotEnd {
  std::string id;
  std::array<std::int64_t, 2> center_nm{};
  friend bool operator==(const SlotEnd&, const SlotEnd&) = default;
};

struct CurvedSlot {
  std::array<SlotEnd, 2> ends;
  std::string outer_wall;  // also the centreline's name and the slot's name
  std::string inner_wall;
  std::array<std::int64_t, 2> pivot_nm{};
  std::uint64_t width_nm = 0;
  bool reversed = false;  // S is ends[1] and E ends[0]

  [[nodiscard]] const SlotEnd& start_end() const noexcept { return ends[reversed ? 1 : 0]; }
  [[nodiscard]] const SlotEnd& finish_end() const noexcept { return ends[reversed ? 0 : 1]; }
  friend bool operator==(const CurvedSlot&, const CurvedSlot&) = default;
};

// The exact geometry of a slot: the centreline from S to E, its band and the names.
struct SlotGeometry {
  curves::ArcEdge centreline;
  curves::Band band;  // band.ends: the outer and inner corner points at S, then at E
  std::uint64_t width_nm = 0;
  std::string start_id;
  std::string end_id;
  std::string outer_wall;
  std::string inner_wall;
  friend bool operator==(const SlotGeometry&, const SlotGeometry&) = default;
};

struct CurvedSlotSection {
  CurvedSlot slot;
  std::array<curves::BandEnd, 2> corners;  // at S, then at E
  std::int64_t radius_nm = 0;              // floor of |S − pivot|
  std::vector<curves::ResolvedSpan> ring;  // counter-clockwise, from its least start
  friend bool operator==(const CurvedSlotSection&, const CurvedSlotSection&) = default;
};

// An arc span about the integer centre (cx, cy) nm with denominator "1".
[[nodiscard]] curves::ResolvedSpan integer_arc_span(std::string wall,
                                                    std::array<std::int64_t, 2> start_twice_nm,
                                                    std::int64_t cx, std::int64_t cy,
                                                    bool clockwise);

// The circle of diameter D about the centre as two arcs from (2cx − D, 2cy) and (2cx + D, 2cy):
// the first named `id`, the second "split-" and the first 13 bytes of SHA-256(id) in hex.
[[nodiscard]] std::vector<curves::ResolvedSpan> split_circle_spans(
    std::string_view id, std::array<std::int64_t, 2> center_nm, std::uint64_t diameter_nm,
    bool clockwise);

// The slot's centreline and band, checking points, width, ends and names in that order.
[[nodiscard]] std::expected<SlotGeometry, CurvedError> slot_geometry(const CurvedSlot& slot);

// The slot's ring: its corners on the half-nanometre grid, validated as a boundary alone.
[[nodiscard]] std::expected<CurvedSlotSection, CurvedError> build_curved_slot(
    const CurvedSlot& slot);

// The same closed curve traversed the other way.
[[nodiscard]] std::vector<curves::ResolvedSpan> reverse_ring(
    std::vector<curves::ResolvedSpan> ring);

// Sorts rings by the start of their first span, x then y, keeping the order of equals.
void sort_openings(std::vector<std::vector<curves::ResolvedSpan>>& openings);

// build_curved_slot of a copy of the slot with another width.
[[nodiscard]] std::expected<CurvedSlotSection, CurvedError> curved_slot_with_width(
    const CurvedSlot& slot, std::uint64_t width_nm);

// The boundary with the slot's ring added as an opening: 12 when the boundary is invalid, else
// the admission's failure (code 22).
[[nodiscard]] std::expected<curves::Boundary, CurvedError> add_slot_opening(
    const CurvedSlotSection& section, const curves::Boundary& boundary);

// The slot's ring alone as an admitted boundary of the depth (code 22 when refused).
[[nodiscard]] std::expected<curves::Boundary, CurvedError> slot_boundary(
    const CurvedSlotSection& section, std::int64_t depth_nm);

// Rebuilds the slot's opening of the boundary at another width: 22 when admission refuses the
// old or the new boundary, 14 when no opening is the slot's ring, or the slot's failure.
[[nodiscard]] std::expected<std::pair<curves::Boundary, CurvedSlotSection>, CurvedError>
replace_slot_width(const CurvedSlotSection& section, const curves::Boundary& boundary,
                   std::uint64_t width_nm);

}  // namespace hv::solids
