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
#include <utility>
#include <variant>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/curved_slot.hpp"
#include "compute/solids/planar_loft.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "curves/decimal.hpp"
#include "curves/resolved_format.hpp"
#include "curves/ring_sectors.hpp"

namespace hv::step {

// The inner failure a StepError passes on: a section check (15), a rounding refusal (0 to 13),
// a profile validation (23), a pocket plan (27), a rounded pocket (28), an unresolved curve
// boundary (18), the failing arc wall of an arc table (17), a loft check (24), a flange failure
// (19) or a disc parameter check or rounding code (21).
using StepErrorDetail =
    std::variant<std::monostate, solids::SectionError, solids::CornerError, profiles::ProfileError,
                 solids::PocketError, solids::RoundedPocketError, solids::CurvePrismError,
                 std::string, solids::LoftError, solids::CurvedError, curves::SectorError>;

// The numbered failure of the STEP writers and their checks; `id` is the wall, edge or cut id
// of the kinds that carry one, else empty; `detail` the inner failure of the kinds that pass
// one on.
struct StepError {
  static constexpr std::uint8_t kNoStepForm = 14;      // the operation kind has no solid
  static constexpr std::uint8_t kSection = 15;         // the section check refused
  static constexpr std::uint8_t kCheckValue = 16;      // an arc's check value below 10
  static constexpr std::uint8_t kRadiusTooSmall = 16;  // a turned radius below 20 half-nm
  static constexpr std::uint8_t kArcTable = 17;        // a curve boundary's arc table failed
  static constexpr std::uint8_t kUnresolved = 18;      // a curve boundary did not resolve
  static constexpr std::uint8_t kFlange = 19;          // the flange or its boundary failed
  static constexpr std::uint8_t kSlotClearance = 20;   // a slot within 10 nm of another wall
  static constexpr std::uint8_t kDiscParameters = 21;  // a disc size, parameter or rounding
  static constexpr std::uint8_t kExtremeSlope = 22;    // an edge too close to an axis direction
  static constexpr std::uint8_t kInvalidProfile = 23;  // the profile failed validation
  static constexpr std::uint8_t kLoft = 24;            // the loft failed its checks
  static constexpr std::uint8_t kForm = 25;            // count or form rules
  static constexpr std::uint8_t kMissingArc = 25;      // an arc wall not in the arc table
  static constexpr std::uint8_t kThin = 26;            // a depth below 10 nm
  static constexpr std::uint8_t kPocket = 27;          // the pocket plan failed
  static constexpr std::uint8_t kRoundedPocket = 28;   // the rounded pocket failed
  static constexpr std::uint8_t kShallowCut = 29;      // a cut less than 10 nm deep
  static constexpr std::uint8_t kThinFloor = 30;       // less than 10 nm beyond a cut's floor
  static constexpr std::uint8_t kShortSpan = 31;       // a span shorter than 10 nm
  StepError() = default;
  StepError(std::uint8_t c, std::string i = {}, StepErrorDetail d = {})
      : code(c), id(std::move(i)), detail(std::move(d)) {}

  std::uint8_t code = 0;
  std::string id;
  StepErrorDetail detail;
  friend bool operator==(const StepError&, const StepError&) = default;
};

// A circular arc support.
struct RingArc {
  profiles::Point2 center_e10;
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
  profiles::Point2 start_twice_nm;
  profiles::Point2 end_twice_nm;
  std::string_view wall;
  std::optional<RingArc> arc;  // none: a line
  friend bool operator==(const RingSpan&, const RingSpan&) = default;
};

using Ring = std::vector<RingSpan>;

// A ring whose span points hold e10 units, not half nanometres: the rounded slot rings of the
// disc writers, written only as the extra holes of a prism.
struct E10Ring {
  Ring spans;
  friend bool operator==(const E10Ring&, const E10Ring&) = default;
};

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

// A written solid: the text, the input digest in its header (lower-case hex) and the first pair
// of walls closer than 10 nm, a warning only.
struct StepExport {
  std::string step;
  std::string input_sha256;
  std::optional<NearPair> near_pair;
  friend bool operator==(const StepExport&, const StepExport&) = default;
};

// The ring of a polygon or circle contour at ring index `index` (0 the outline, k the k-th
// opening). Of the rounded corners only those of this ring are used: each arc replaces the
// vertex it rounds (a later arc on the same vertex wins). A corner vertex beyond the polygon or
// more edge ids than vertices ends the program.
[[nodiscard]] Ring polygon_ring(std::uint64_t index, const profiles::Contour& contour,
                                std::span<const solids::FilletArc> corner_arcs);

// The ring of a boundary: a contour as polygon_ring, a wire slot built here (corner arcs unused).
[[nodiscard]] Ring contour_ring(std::uint64_t index, const profiles::ProfileBoundary& boundary,
                                std::span<const solids::FilletArc> corner_arcs);

// Two half circles about `center_nm` of diameter `diameter_nm`, from the rightmost point, in the
// given sense, both named `wall`.
[[nodiscard]] Ring circle_span_ring(std::string_view wall, profiles::Point2 center_nm,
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
[[nodiscard]] profiles::Point2 clamp_point_to_box(profiles::Point2 p, const SpanBox& box);

// 31 for the first span shorter than 10 nm; else the first pair (in later-span, then
// earlier-span order) closer than 10 nm, or none.
[[nodiscard]] std::expected<std::optional<NearPair>, StepError> check_ring_spans(
    std::span<const RingSpan> spans);

}  // namespace hv::step
