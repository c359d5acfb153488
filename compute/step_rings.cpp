/*
 * Turns profile boundaries, circles and resolved rings into closed rings of line and arc spans,
 * then measures the clearance between spans. Each builder makes its ring in one sense and takes
 * the sense from the ring index, from an argument or from its input, so that material lies on the
 * left of outlines and openings alike. check_ring_spans rejects short spans first, then compares
 * boxes from span_bounds and passes the surviving pairs to spans_close, which picks a test by line
 * or arc. Distances are compared exactly in integers, and a gap of exactly 10 nm counts as clear.
 */
#include "compute/step_rings.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/predicates.hpp"
#include "platform/check.hpp"

namespace hv::compute {
namespace {

// Half nanometres to e10 units.
constexpr std::int64_t kE10PerHalfNm = 5000;
// 10 nm in half nanometres and in e10 units.
constexpr std::int64_t kCloseHalfNm = 20;
constexpr std::int64_t kCloseE10 = 100000;

// Doubling lets a radius of half an odd diameter stay an integer: a diameter of 15 nm gives a
// radius of 15 half nanometres.
Point2 twice(Point2 p) { return {2 * p.x, 2 * p.y}; }
Point2 to_e10(Point2 p) { return {p.x * kE10PerHalfNm, p.y * kE10PerHalfNm}; }

// Positive when e lies counter-clockwise of s about c by less than a half turn, zero when the
// three points are collinear. Widening before the subtraction keeps the differences from
// overflowing 64 bits.
Int128 cross_about(Point2 c, Point2 s, Point2 e) {
  return (Int128{s.x} - c.x) * (Int128{e.y} - c.y) - (Int128{s.y} - c.y) * (Int128{e.x} - c.x);
}

// The ring reversed: spans in reverse order, each with start and end exchanged and its arc
// turning the other way. It begins where the original began.
void reverse_ring(Ring& ring) {
  std::reverse(ring.begin(), ring.end());
  for (RingSpan& span : ring) {
    std::swap(span.start_twice_nm, span.end_twice_nm);
    // Without this flip an arc with exchanged ends would run round the other side of its circle.
    if (span.arc) span.arc->ccw = !span.arc->ccw;
  }
}

// The centre is scaled here from nanometres, but the radius must already be in e10 units. Leaving
// extremes empty marks centre form, which span_bounds and arcs_close treat differently.
RingArc centre_arc(Point2 center_nm, std::int64_t radius_e10, bool ccw) {
  return RingArc{.center_e10 = {center_nm.x * 10000, center_nm.y * 10000},
                 .radius_e10 = radius_e10,
                 .extremes = std::nullopt,
                 .ccw = ccw,
                 .inexact = false};
}

Ring polygon_spans(std::uint64_t index, const Polygon& polygon,
                   std::span<const FilletArc> corner_arcs) {
  const std::size_t n = polygon.vertices_nm.size();
  // This also covers an empty polygon: with n = 0 there can be no edge ids, so the loop never
  // reaches the remainder by n.
  HV_CHECK(polygon.edge_ids.size() <= n, "no more edge ids than vertices");
  std::vector<const FilletArc*> slots(n, nullptr);
  std::size_t arcs = 0;
  for (const FilletArc& arc : corner_arcs) {
    if (arc.ring != index) continue;
    HV_CHECK(arc.vertex < n, "corner arc vertex inside its polygon");
    slots[arc.vertex] = &arc;
    ++arcs;
  }
  Ring ring;
  ring.reserve(n + arcs);
  for (std::size_t e = 0; e < polygon.edge_ids.size(); ++e) {
    Point2 line_start = twice(polygon.vertices_nm[e]);
    // The arc at vertex e is emitted before edge e, so the ring follows the vertex order. Its
    // sense comes from the turn between its ends: centre (10, 10), start (0, 10), end (10, 0)
    // gives a cross of 100, hence counter-clockwise.
    if (const FilletArc* c = slots[e]) {
      const Point2 s = twice(c->start);
      const Point2 m = twice(c->centre);
      const Point2 t = twice(c->end);
      ring.push_back({.start_twice_nm = s,
                      .end_twice_nm = t,
                      .wall = c->wall_id,
                      .arc = centre_arc(c->centre, c->radius * 10000, cross_about(m, s, t) > 0)});
      line_start = t;
    }
    // The edge stops where the next vertex's arc starts, and the last edge of a full set wraps to
    // vertex 0, whose arc opened the ring.
    const std::size_t next = (e + 1) % n;
    const Point2 line_end =
        slots[next] ? twice(slots[next]->start) : twice(polygon.vertices_nm[next]);
    ring.push_back({.start_twice_nm = line_start,
                    .end_twice_nm = line_end,
                    .wall = polygon.edge_ids[e],
                    .arc = std::nullopt});
  }
  // Outlines need a positive area and openings a negative one. The reversal comes after the arcs
  // are built because it also flips the sense found for each of them.
  if ((index == 0) != (ring_twice_area(polygon.vertices_nm) > 0)) reverse_ring(ring);
  return ring;
}

Ring slot_spans(std::uint64_t index, const WireSlot& slot) {
  const bool first_greater = slot.ends[1].center_nm < slot.ends[0].center_nm;
  const End& g = first_greater ? slot.ends[0] : slot.ends[1];
  const End& l = first_greater ? slot.ends[1] : slot.ends[0];
  const std::int64_t d = slot.diameter_nm;
  const bool vertical = g.center_nm.x == l.center_nm.x;
  // In half nanometres an offset of d is the radius d / 2. With G at (100, 0), L at (0, 0) and d =
  // 20, the corners p0 to p3 are (200, -20), (200, 20), (0, 20) and (0, -20), which run
  // counter-clockwise.
  const std::int64_t mx = vertical ? d : 0;
  const std::int64_t my = vertical ? 0 : d;
  const Point2 gc = twice(g.center_nm);
  const Point2 lc = twice(l.center_nm);
  const Point2 p0{gc.x + mx, gc.y - my};
  const Point2 p1{gc.x - mx, gc.y + my};
  const Point2 p2{lc.x - mx, lc.y + my};
  const Point2 p3{lc.x + mx, lc.y - my};
  // The side walked from G to L is the upper side of a horizontal slot (sides[1]) and the left
  // side of a vertical one (sides[0]).
  const std::string_view g_to_l = vertical ? slot.sides[0] : slot.sides[1];
  const std::string_view l_to_g = vertical ? slot.sides[1] : slot.sides[0];
  Ring ring{
      {p0, p1, g.wall_id, centre_arc(g.center_nm, 5000 * d, true)},
      {p1, p2, g_to_l, std::nullopt},
      {p2, p3, l.wall_id, centre_arc(l.center_nm, 5000 * d, true)},
      {p3, p0, l_to_g, std::nullopt},
  };
  if (index != 0) reverse_ring(ring);
  return ring;
}

// Squared distance between two points, exact.
UInt128 distance2(Point2 a, Point2 b) {
  const Int128 dx = Int128{a.x} - b.x;
  const Int128 dy = Int128{a.y} - b.y;
  return static_cast<UInt128>(dx * dx) + static_cast<UInt128>(dy * dy);
}

// Neighbours are recognised by one span ending where the other starts, not by position in the
// list, so this also works for a list holding several rings.
bool neighbours(const RingSpan& a, const RingSpan& b) {
  return a.start_twice_nm == b.end_twice_nm || b.start_twice_nm == a.end_twice_nm;
}

// The least distance between two segments that do not cross is reached at an end of one of them,
// hence the four tests. An end that coincides with an end of the other segment is skipped, or
// every corner would count as a near pair.
bool lines_close(const RingSpan& a, const RingSpan& b) {
  const auto near = [](Point2 p, const RingSpan& s) {
    if (p == s.start_twice_nm || p == s.end_twice_nm) return false;
    return cmp_point_segment_distance(s.start_twice_nm, s.end_twice_nm, p, kCloseHalfNm) ==
           Ordering::Less;
  };
  return near(a.start_twice_nm, b) || near(a.end_twice_nm, b) || near(b.start_twice_nm, a) ||
         near(b.end_twice_nm, a);
}

// The line is close when its distances from the centre reach into the band between r - m and r +
// m. With r = 500000 and m = 100000, it must come nearer than 600000 and have a point beyond
// 400000.
bool line_arc_close(const RingSpan& line, const RingSpan& arc_span) {
  if (neighbours(line, arc_span)) return false;
  const RingArc& arc = *arc_span.arc;
  const Point2 s = to_e10(line.start_twice_nm);
  const Point2 e = to_e10(line.end_twice_nm);
  // Rounded centres and radii widen the margin by two units, so rounding leans towards reporting a
  // pair.
  const std::int64_t m = kCloseE10 + (arc.inexact ? 2 : 0);
  const std::int64_t r = arc.radius_e10;
  if (cmp_point_segment_distance(s, e, arc.center_e10, r + m) != Ordering::Less) return false;
  // With the radius below the margin there is no inner limit to pass, and r - m would be a
  // negative distance.
  if (r < m) return true;
  // The point of a segment farthest from the centre is an end point, so testing the two ends is
  // enough.
  const auto farther = [&](Point2 p) {
    return cmp_point_segment_distance(p, p, arc.center_e10, r - m) == Ordering::Greater;
  };
  return farther(s) || farther(e);
}

bool arcs_close(const RingSpan& a, const RingSpan& b) {
  // The two halves of a circle carry the same wall and lie on one circle, so they must not be
  // reported against each other.
  if (a.wall == b.wall) return false;
  const RingArc& aa = *a.arc;
  const RingArc& ba = *b.arc;
  // Sharing an end point excuses a pair only if at least one arc has extremes; two centre-form
  // arcs with different walls are still measured.
  const bool both_centre = !aa.extremes && !ba.extremes;
  if (!both_centre && neighbours(a, b)) return false;
  const std::int64_t m = kCloseE10 + (aa.inexact ? 2 : 0) + (ba.inexact ? 2 : 0);
  const Point2 ca = aa.center_e10;
  const Point2 cb = ba.center_e10;
  if (cmp_point_segment_distance(ca, ca, cb, aa.radius_e10 + ba.radius_e10 + m) !=
      Ordering::Less) {
    return false;
  }
  // Handles one circle inside the other: the gap is the difference of the radii less the centre
  // distance. Radii 500000 and 200000 with m = 100000 give k = 200000, and centres that far apart
  // leave exactly 10 nm, which is clear.
  const std::int64_t k =
      (aa.radius_e10 > ba.radius_e10 ? aa.radius_e10 - ba.radius_e10
                                     : ba.radius_e10 - aa.radius_e10) -
      m;
  if (k >= 0 && cmp_point_segment_distance(ca, ca, cb, k) != Ordering::Greater) return false;
  if (both_centre) return true;
  // Full circles can come close where the arcs themselves do not run, so each circle must also
  // come near the box of the other span.
  return circle_near_box(aa, b, m) && circle_near_box(ba, a, m);
}

}  // namespace

Ring polygon_ring(std::uint64_t index, const Contour& contour,
                  std::span<const FilletArc> corner_arcs) {
  // A circle has no corners, so the corner arcs are ignored here.
  if (const Circle* circle = std::get_if<Circle>(&contour)) {
    return circle_span_ring(circle->id, circle->center_nm, circle->diameter_nm, index == 0);
  }
  return polygon_spans(index, std::get<Polygon>(contour), corner_arcs);
}

Ring contour_ring(std::uint64_t index, const ProfileBoundary& boundary,
                  std::span<const FilletArc> corner_arcs) {
  if (const WireSlot* slot = boundary.as_slot()) return slot_spans(index, *slot);
  return polygon_ring(index, std::get<Contour>(boundary), corner_arcs);
}

// Two spans are used because one full-circle span would start and end at the same point and fail
// the short-span check. The offset of one diameter in half nanometres is the radius.
Ring circle_span_ring(std::string_view wall, Point2 center_nm, std::int64_t diameter_nm,
                      bool ccw) {
  const Point2 c = twice(center_nm);
  const Point2 right{c.x + diameter_nm, c.y};
  const Point2 left{c.x - diameter_nm, c.y};
  const RingArc arc = centre_arc(center_nm, 5000 * diameter_nm, ccw);
  return Ring{{right, left, wall, arc}, {left, right, wall, arc}};
}

std::expected<Ring, StepError> resolved_ring_spans(std::span<const curves::ResolvedSpan> spans,
                                                   const curves::ArcDecimals& arcs) {
  Ring ring;
  ring.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const curves::ResolvedSpan& s = spans[i];
    // Each end is the start of the following span, with the last wrapping to the first, so the
    // ring closes by construction. Empty input gives an empty ring.
    const auto& next = spans[(i + 1) % spans.size()].start_twice_nm;
    RingSpan span{.start_twice_nm = {s.start_twice_nm[0], s.start_twice_nm[1]},
                  .end_twice_nm = {next[0], next[1]},
                  .wall = s.wall,
                  .arc = std::nullopt};
    if (const auto* support = std::get_if<curves::Support::Arc>(&s.support.value)) {
      const auto found = arcs.find(s.wall);
      // The missing-arc error carries no id, unlike the radius check below, which names the wall.
      if (found == arcs.end()) return std::unexpected(StepError{StepError::kMissingArc, {}});
      const curves::ArcDecimal& values = found->second;
      if (values.radius_nm < 10) {
        return std::unexpected(StepError{StepError::kCheckValue, s.wall});
      }
      span.arc = RingArc{.center_e10 = {values.center_x_e4, values.center_y_e4},
                         .radius_e10 = values.radius_e4,
                         .extremes = values.extremes,
                         .ccw = !support->clockwise,
                         .inexact = values.inexact};
    }
    ring.push_back(span);
  }
  return ring;
}

SpanBox span_bounds(const RingSpan& span) {
  const Point2 s = to_e10(span.start_twice_nm);
  const Point2 e = to_e10(span.end_twice_nm);
  SpanBox box{.min_x = std::min(s.x, e.x),
              .max_x = std::max(s.x, e.x),
              .min_y = std::min(s.y, e.y),
              .max_y = std::max(s.y, e.y)};
  if (!span.arc) return box;
  const RingArc& arc = *span.arc;
  const Point2 c = arc.center_e10;
  if (arc.extremes) {
    // One extra unit on a rounded radius keeps the box from falling short of the arc.
    const std::int64_t r = arc.radius_e10 + (arc.inexact ? 1 : 0);
    const auto& x = *arc.extremes;
    if (x[0]) box.min_x = std::min(box.min_x, c.x - r);
    if (x[1]) box.max_x = std::max(box.max_x, c.x + r);
    if (x[2]) box.min_y = std::min(box.min_y, c.y - r);
    if (x[3]) box.max_y = std::max(box.max_y, c.y + r);
    return box;
  }
  // Only a half turn, where both ends are collinear with the centre, needs more than its end
  // points here. A quarter turn from (r, 0) to (0, r) is already spanned by its ends.
  if (cross_about(c, s, e) != 0) return box;
  const std::int64_t sign = arc.ccw ? 1 : -1;
  // The middle of the half circle is the start radius turned by 90 degrees in the arc's sense:
  // centre (0, 0), start (100000, 0), counter-clockwise gives (0, 100000).
  const Point2 mid{c.x - sign * (s.y - c.y), c.y + sign * (s.x - c.x)};
  box.min_x = std::min(box.min_x, mid.x);
  box.max_x = std::max(box.max_x, mid.x);
  box.min_y = std::min(box.min_y, mid.y);
  box.max_y = std::max(box.max_y, mid.y);
  return box;
}

bool spans_close(const RingSpan& a, const RingSpan& b) {
  if (!a.arc && !b.arc) return lines_close(a, b);
  if (!a.arc) return line_arc_close(a, b);
  if (!b.arc) return line_arc_close(b, a);
  return arcs_close(a, b);
}

Point2 clamp_point_to_box(Point2 p, const SpanBox& box) {
  // std::clamp is undefined when the lower bound exceeds the upper, so this must come first.
  HV_CHECK(box.min_x <= box.max_x && box.min_y <= box.max_y, "span box minimum within maximum");
  return {std::clamp(p.x, box.min_x, box.max_x), std::clamp(p.y, box.min_y, box.max_y)};
}

// Uses the same band as line_arc_close, applied to a box: the clamped centre is the box's nearest
// point and a corner its farthest. The circle is near if the first is closer than r + margin and
// the second farther than r - margin.
bool circle_near_box(const RingArc& arc, const RingSpan& span, std::int64_t margin_e10) {
  const SpanBox box = span_bounds(span);
  const Point2 c = arc.center_e10;
  const Point2 p = clamp_point_to_box(c, box);
  const std::int64_t r = arc.radius_e10;
  if (cmp_point_segment_distance(c, c, p, r + margin_e10) != Ordering::Less) return false;
  if (r < margin_e10) return true;
  // On each axis the box edge farther from the centre; the max edge when both are as far.
  const auto far_edge = [](std::int64_t centre, std::int64_t lo, std::int64_t hi) {
    return Int128{centre} - lo > Int128{hi} - centre ? lo : hi;
  };
  const Point2 corner{far_edge(c.x, box.min_x, box.max_x), far_edge(c.y, box.min_y, box.max_y)};
  return cmp_point_segment_distance(c, c, corner, r - margin_e10) == Ordering::Greater;
}

std::expected<std::optional<NearPair>, StepError> check_ring_spans(
    std::span<const RingSpan> spans) {
  constexpr UInt128 kShort2 = static_cast<UInt128>(kCloseHalfNm) * kCloseHalfNm;
  for (const RingSpan& span : spans) {
    // For an arc this measures the chord, not the length along the curve. Squares are compared,
    // 400 being the limit in half nanometres.
    if (distance2(span.start_twice_nm, span.end_twice_nm) < kShort2) {
      return std::unexpected(StepError{StepError::kShortSpan, std::string(span.wall)});
    }
  }
  std::vector<SpanBox> boxes;
  boxes.reserve(spans.size());
  for (const RingSpan& span : spans) boxes.push_back(span_bounds(span));
  // A gap of at most 99999 means strictly less than 10 nm. Pairs whose boxes are farther apart on
  // either axis skip the exact test, which also drops arcs whose full circles meet only away from
  // the spans.
  constexpr std::int64_t kGap = kCloseE10 - 1;
  for (std::size_t b = 1; b < spans.size(); ++b) {
    const SpanBox& bb = boxes[b];
    for (std::size_t j = 0; j < b; ++j) {
      const SpanBox& bj = boxes[j];
      if (bb.min_x - bj.max_x <= kGap && bj.min_x - bb.max_x <= kGap &&
          bb.min_y - bj.max_y <= kGap && bj.min_y - bb.max_y <= kGap &&
          spans_close(spans[b], spans[j])) {
        return NearPair{std::string(spans[j].wall), std::string(spans[b].wall)};
      }
    }
  }
  // No near pair is a success holding an empty optional, distinct from the error; lists of zero or
  // one span end here too.
  return std::optional<NearPair>{};
}

}  // namespace hv::compute
