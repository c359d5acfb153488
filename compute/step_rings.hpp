// The rings of the STEP solid writers: closed lists of line and arc spans, each naming the side
// face it becomes, built from profile boundaries, circles and resolved rings; the span boxes and
// the clearance check that runs over every span of one solid before anything is written.
//
// Ring points are half nanometres; arc centres, radii and boxes are e10 units (10^-10 mm, 5000
// per half nanometre). Outlines (ring index 0) run counter-clockwise, openings (index k >= 1)
// clockwise. A span's wall is a view of text owned by the record the ring was built from, which
// must outlive the ring; errors and near pairs carry owned copies. Rounded corners are the arcs
// of round_profile_corners (corner_rounding.hpp).
//
// Errors: resolved_ring_spans fails with StepError 25 (an arc wall missing from the arc table)
// or 16 (its check value below 10, with the wall); check_ring_spans with 31 (a span shorter than
// 10 nm, with its wall). The other functions do not fail.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/corner_rounding.hpp"
#include "compute/point.hpp"
#include "compute/profile.hpp"
#include "curves/decimal.hpp"
#include "curves/resolved_format.hpp"

namespace hv::compute {

// The numbered failure of the STEP writers and their checks; `id` is the wall, edge or cut id
// of the kinds that carry one, else empty.
struct StepError {
  static constexpr std::uint8_t kCheckValue = 16;   // an arc's check value below 10
  static constexpr std::uint8_t kMissingArc = 25;   // an arc wall not in the arc table
  static constexpr std::uint8_t kShortSpan = 31;    // a span shorter than 10 nm
  std::uint8_t code = 0;
  std::string id;
  friend bool operator==(const StepError&, const StepError&) = default;
};

// A circular arc support.
struct RingArc {
  Point2 center_e10;
  std::int64_t radius_e10 = 0;
  // Absent: the centre is exact (centre form). Present: whether the circle's extreme points in
  // -x, +x, -y and +y lie on the arc, in this order.
  std::optional<std::array<bool, 4>> extremes;
  bool ccw = false;      // counter-clockwise from start to end, seen from +Z
  bool inexact = false;  // centre and radius are rounded values
  friend bool operator==(const RingArc&, const RingArc&) = default;
};

// One span of a ring: the straight line from start to end, or an arc about its support.
struct RingSpan {
  Point2 start_twice_nm;
  Point2 end_twice_nm;
  std::string_view wall;
  std::optional<RingArc> arc;  // none: a line
  friend bool operator==(const RingSpan&, const RingSpan&) = default;
};

using Ring = std::vector<RingSpan>;

// A span's bounding box in e10 units.
struct SpanBox {
  std::int64_t min_x = 0;
  std::int64_t max_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_y = 0;
  friend bool operator==(const SpanBox&, const SpanBox&) = default;
};

// Two spans closer than 10 nm: the earlier span's wall, then the later one's.
struct NearPair {
  std::string first;
  std::string second;
  friend bool operator==(const NearPair&, const NearPair&) = default;
};

// The ring of a polygon or circle contour at ring index `index` (0 the outline, k the k-th
// opening). Of the rounded corners only those of this ring are used: each arc replaces the
// vertex it rounds (a later arc on the same vertex wins). A corner vertex beyond the polygon or
// more edge ids than vertices ends the program.
[[nodiscard]] Ring polygon_ring(std::uint64_t index, const Contour& contour,
                                std::span<const FilletArc> corner_arcs);

// The ring of a boundary: a contour as polygon_ring, a wire slot built here (corner arcs unused).
[[nodiscard]] Ring contour_ring(std::uint64_t index, const ProfileBoundary& boundary,
                                std::span<const FilletArc> corner_arcs);

// Two half circles about `center_nm` of diameter `diameter_nm`, from the rightmost point, in the
// given sense, both named `wall`.
[[nodiscard]] Ring circle_span_ring(std::string_view wall, Point2 center_nm,
                                    std::int64_t diameter_nm, bool ccw);

// The ring of one resolved ring, arcs taken from the arc table of its section.
[[nodiscard]] std::expected<Ring, StepError> resolved_ring_spans(
    std::span<const curves::ResolvedSpan> spans, const curves::ArcDecimals& arcs);

[[nodiscard]] SpanBox span_bounds(const RingSpan& span);

// Whether two spans come closer than 10 nm (the full circle of an arc is tested).
[[nodiscard]] bool spans_close(const RingSpan& a, const RingSpan& b);

// Whether the arc's circle comes within `margin_e10` of the span's box, part of spans_close for
// arcs that are not both in centre form.
[[nodiscard]] bool circle_near_box(const RingArc& arc, const RingSpan& span,
                                   std::int64_t margin_e10);

// Each coordinate of p clamped into the box's range on its axis; a box whose minimum exceeds
// its maximum ends the program.
[[nodiscard]] Point2 clamp_point_to_box(Point2 p, const SpanBox& box);

// 31 for the first span shorter than 10 nm; else the first pair (in later-span, then
// earlier-span order) closer than 10 nm, or none.
[[nodiscard]] std::expected<std::optional<NearPair>, StepError> check_ring_spans(
    std::span<const RingSpan> spans);

}  // namespace hv::compute
