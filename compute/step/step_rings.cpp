/*
 * Builds rings of line and arc spans from profile boundaries, circles and resolved curve spans,
 * and searches a set of spans for one that is too short or a pair that nearly touches.
 * contour_ring handles wire slots and passes contours to polygon_ring, which halves a circle or
 * walks a polygon edge by edge. Points are doubled to half nanometres, so a diameter in nanometres
 * is also the radius in half nanometres and odd sizes stay whole. check_ring_spans drops distant
 * pairs by their boxes and leaves the rest to spans_close. Two lines are compared in half
 * nanometres, a pair with an arc in e10 units.
 */
#include "compute/step/step_rings.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "compute/profiles/predicates.hpp"
#include "platform/check.hpp"

namespace hv::step {
namespace {

// Half nanometres to e10 units.
constexpr std::int64_t kE10PerHalfNm = 5000;
// 10 nm in half nanometres and in e10 units.
constexpr std::int64_t kCloseHalfNm = 20;
// Must stay kCloseHalfNm * kE10PerHalfNm (20 * 5000), or two lines and a pair with an arc would be
// held to different limits.
constexpr std::int64_t kCloseE10 = 100000;

profiles::Point2 twice(profiles::Point2 p) { return {2 * p.x, 2 * p.y}; }
profiles::Point2 to_e10(profiles::Point2 p) { return {p.x * kE10PerHalfNm, p.y * kE10PerHalfNm}; }

// Cross product of s - c and e - c: positive when the shorter turn from s to e about c is
// counter-clockwise, zero when the three points lie on one line. Coordinates are widened before
// subtracting, so the differences do not wrap in 64 bits. All three points must be in the same
// unit.
profiles::Int128 cross_about(profiles::Point2 c, profiles::Point2 s, profiles::Point2 e) {
  return (profiles::Int128{s.x} - c.x) * (profiles::Int128{e.y} - c.y) -
         (profiles::Int128{s.y} - c.y) * (profiles::Int128{e.x} - c.x);
}

// The ring reversed: spans in reverse order, each with start and end exchanged and its arc
// turning the other way. It begins where the original began.
void reverse_ring(Ring& ring) {
  std::reverse(ring.begin(), ring.end());
  for (RingSpan& span : ring) {
    std::swap(span.start_twice_nm, span.end_twice_nm);
    if (span.arc) span.arc->ccw = !span.arc->ccw;
  }
}

// An arc in centre form: the empty extremes are what span_bounds and arcs_close go by to tell it
// from a table arc. The centre comes in nanometres and is scaled here, while the radius must
// already be in e10 units.
RingArc centre_arc(profiles::Point2 center_nm, std::int64_t radius_e10, bool ccw) {
  return RingArc{.center_e10 = {center_nm.x * 10000, center_nm.y * 10000},
                 .radius_e10 = radius_e10,
                 .extremes = std::nullopt,
                 .ccw = ccw,
                 .inexact = false};
}

// Edge e runs from vertex e to vertex e + 1, the last one back to vertex 0. A rounded vertex adds
// its arc before the edge that leaves it, and both edges that meet there are cut back to the arc's
// ends. Joined spans thus share exactly equal points, which neighbours and lines_close compare for
// equality.
Ring polygon_spans(std::uint64_t index, const profiles::Polygon& polygon,
                   std::span<const solids::FilletArc> corner_arcs) {
  const std::size_t n = polygon.vertices_nm.size();
  // Keeps the indexing by e below in range, and means n is not zero wherever the loop takes a
  // remainder by n.
  HV_CHECK(polygon.edge_ids.size() <= n, "no more edge ids than vertices");
  // One entry per vertex, null where the corner stays sharp. The pointers refer into corner_arcs
  // and are not kept after the call.
  std::vector<const solids::FilletArc*> slots(n, nullptr);
  std::size_t arcs = 0;
  for (const solids::FilletArc& arc : corner_arcs) {
    if (arc.ring != index) continue;
    HV_CHECK(arc.vertex < n, "corner arc vertex inside its polygon");
    slots[arc.vertex] = &arc;
    ++arcs;
  }
  Ring ring;
  ring.reserve(n + arcs);
  for (std::size_t e = 0; e < polygon.edge_ids.size(); ++e) {
    profiles::Point2 line_start = twice(polygon.vertices_nm[e]);
    if (const solids::FilletArc* c = slots[e]) {
      const profiles::Point2 s = twice(c->start);
      const profiles::Point2 m = twice(c->centre);
      const profiles::Point2 t = twice(c->end);
      // The sense follows from the arc's own points: s = (0, 2), m = (2, 2), t = (2, 0) gives
      // (-2)(-2) - 0 * 0 = 4, so the arc is counter-clockwise.
      ring.push_back({.start_twice_nm = s,
                      .end_twice_nm = t,
                      .wall = c->wall_id,
                      .arc = centre_arc(c->centre, c->radius * 10000, cross_about(m, s, t) > 0)});
      line_start = t;
    }
    const std::size_t next = (e + 1) % n;
    const profiles::Point2 line_end =
        slots[next] ? twice(slots[next]->start) : twice(polygon.vertices_nm[next]);
    ring.push_back({.start_twice_nm = line_start,
                    .end_twice_nm = line_end,
                    .wall = polygon.edge_ids[e],
                    .arc = std::nullopt});
  }
  // Reverses an outline whose area is not positive and an opening whose area is. The sign is taken
  // from the unrounded vertices. Zero counts as not positive, so a flat outline is reversed and a
  // flat opening kept.
  if ((index == 0) != (profiles::ring_twice_area(polygon.vertices_nm) > 0)) reverse_ring(ring);
  return ring;
}

// Walks counter-clockwise: the half circle about the greater end, one side, the half circle about
// the lesser end, the other side. Picking the ends by comparing their centres makes the points
// independent of the order in which the ends are listed.
Ring slot_spans(std::uint64_t index, const profiles::WireSlot& slot) {
  const bool first_greater = slot.ends[1].center_nm < slot.ends[0].center_nm;
  const profiles::End& g = first_greater ? slot.ends[0] : slot.ends[1];
  const profiles::End& l = first_greater ? slot.ends[1] : slot.ends[0];
  const std::int64_t d = slot.diameter_nm;
  const bool vertical = g.center_nm.x == l.center_nm.x;
  // Steps from a doubled centre to the rim, along y for a horizontal slot and along x for a
  // vertical one. With d = 20000 and G at (100000, 0) nm, p0 is (200000, -20000) and p1 is
  // (200000, 20000).
  const std::int64_t mx = vertical ? d : 0;
  const std::int64_t my = vertical ? 0 : d;
  const profiles::Point2 gc = twice(g.center_nm);
  const profiles::Point2 lc = twice(l.center_nm);
  const profiles::Point2 p0{gc.x + mx, gc.y - my};
  const profiles::Point2 p1{gc.x - mx, gc.y + my};
  const profiles::Point2 p2{lc.x - mx, lc.y + my};
  const profiles::Point2 p3{lc.x + mx, lc.y - my};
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
profiles::UInt128 distance2(profiles::Point2 a, profiles::Point2 b) {
  const profiles::Int128 dx = profiles::Int128{a.x} - b.x;
  const profiles::Int128 dy = profiles::Int128{a.y} - b.y;
  return static_cast<profiles::UInt128>(dx * dx) + static_cast<profiles::UInt128>(dy * dy);
}

// True when one span begins exactly where the other ends. Positions in the ring are not consulted,
// so two spans of different rings that share such a point count too.
bool neighbours(const RingSpan& a, const RingSpan& b) {
  return a.start_twice_nm == b.end_twice_nm || b.start_twice_nm == a.end_twice_nm;
}

// Measures the four ends, each against the other line. Two segments that do not cross are nearest
// at an end of one of them; two that cross with every end far from the other line give false.
bool lines_close(const RingSpan& a, const RingSpan& b) {
  const auto near = [](profiles::Point2 p, const RingSpan& s) {
    // Spares joined spans their shared end. Their free ends are still measured: (0, 0) to (1000,
    // 0) followed by (1000, 0) to (0, 19) is close because of the point (0, 0).
    if (p == s.start_twice_nm || p == s.end_twice_nm) return false;
    // A point 10 nm or more outside the span's box on either axis is at least that far from it.
    const auto outside = [](std::int64_t v, std::int64_t a, std::int64_t b) {
      return v <= std::min(a, b) - kCloseHalfNm || v >= std::max(a, b) + kCloseHalfNm;
    };
    if (outside(p.x, s.start_twice_nm.x, s.end_twice_nm.x) ||
        outside(p.y, s.start_twice_nm.y, s.end_twice_nm.y)) {
      return false;
    }
    return profiles::cmp_point_segment_distance(s.start_twice_nm, s.end_twice_nm, p,
                                                kCloseHalfNm) == profiles::Ordering::less;
  };
  return near(a.start_twice_nm, b) || near(a.end_twice_nm, b) || near(b.start_twice_nm, a) ||
         near(b.end_twice_nm, a);
}

// Tests the line against the arc's whole circle, not only the swept part. It is close when it
// reaches within r + m of the centre and does not lie wholly within r - m. The first argument must
// be a line and the second an arc.
bool line_arc_close(const RingSpan& line, const RingSpan& arc_span) {
  if (neighbours(line, arc_span)) return false;
  const RingArc& arc = *arc_span.arc;
  const profiles::Point2 s = to_e10(line.start_twice_nm);
  const profiles::Point2 e = to_e10(line.end_twice_nm);
  // A rounded centre and radius widen the margin by two e10 units.
  const std::int64_t m = kCloseE10 + (arc.inexact ? 2 : 0);
  const std::int64_t r = arc.radius_e10;
  // For a radius of 500000, a line passing 119 half nanometres from the centre is at 595000, below
  // 600000, and goes on; at 120 it is at 600000 exactly and is not close.
  if (profiles::cmp_point_segment_distance(s, e, arc.center_e10, r + m) != profiles::Ordering::less)
    return false;
  // Here r - m would be negative: the circle is too small for a line to lie clear inside it.
  if (r < m) return true;
  const auto farther = [&](profiles::Point2 p) {
    return profiles::cmp_point_segment_distance(p, p, arc.center_e10, r - m) ==
           profiles::Ordering::greater;
  };
  // The point of a segment farthest from the centre is one of its ends, so the two ends settle
  // whether the line leaves the inner circle.
  return farther(s) || farther(e);
}

bool arcs_close(const RingSpan& a, const RingSpan& b) {
  // The two halves of one circle carry the same wall and the same support, and would otherwise be
  // reported against each other.
  if (a.wall == b.wall) return false;
  const RingArc& aa = *a.arc;
  const RingArc& ba = *b.arc;
  const bool both_centre = !aa.extremes && !ba.extremes;
  // The exemption for joined spans needs at least one table arc; two centre-form arcs of different
  // walls are compared even when they share an end.
  if (!both_centre && neighbours(a, b)) return false;
  const std::int64_t m = kCloseE10 + (aa.inexact ? 2 : 0) + (ba.inexact ? 2 : 0);
  const profiles::Point2 ca = aa.center_e10;
  const profiles::Point2 cb = ba.center_e10;
  if (profiles::cmp_point_segment_distance(ca, ca, cb, aa.radius_e10 + ba.radius_e10 + m) !=
      profiles::Ordering::less) {
    return false;
  }
  // Up to a centre distance of k the smaller circle lies clear inside the larger. Radii 50000000
  // and 5000000 give 44900000, so concentric ones are not close; radii 50000000 and 100000 give
  // 49800000, so centres 49850000 apart are. A negative k means the radii are too alike for that.
  const std::int64_t k = (aa.radius_e10 > ba.radius_e10 ? aa.radius_e10 - ba.radius_e10
                                                        : ba.radius_e10 - aa.radius_e10) -
                         m;
  if (k >= 0 && profiles::cmp_point_segment_distance(ca, ca, cb, k) != profiles::Ordering::greater)
    return false;
  if (both_centre) return true;
  return circle_near_box(aa, b, m) && circle_near_box(ba, a, m);
}

}  // namespace

Ring polygon_ring(std::uint64_t index, const profiles::Contour& contour,
                  std::span<const solids::FilletArc> corner_arcs) {
  if (const profiles::Circle* circle = std::get_if<profiles::Circle>(&contour)) {
    return circle_span_ring(circle->id, circle->center_nm, circle->diameter_nm, index == 0);
  }
  return polygon_spans(index, std::get<profiles::Polygon>(contour), corner_arcs);
}

Ring contour_ring(std::uint64_t index, const profiles::ProfileBoundary& boundary,
                  std::span<const solids::FilletArc> corner_arcs) {
  if (const profiles::WireSlot* slot = boundary.as_slot()) return slot_spans(index, *slot);
  return polygon_ring(index, std::get<profiles::Contour>(boundary), corner_arcs);
}

Ring circle_span_ring(std::string_view wall, profiles::Point2 center_nm, std::int64_t diameter_nm,
                      bool ccw) {
  const profiles::Point2 c = twice(center_nm);
  const profiles::Point2 right{c.x + diameter_nm, c.y};
  const profiles::Point2 left{c.x - diameter_nm, c.y};
  const RingArc arc = centre_arc(center_nm, 5000 * diameter_nm, ccw);
  // Two spans are needed: a single one from a point back to itself would have length zero, which
  // check_ring_spans refuses.
  return Ring{{right, left, wall, arc}, {left, right, wall, arc}};
}

std::expected<Ring, StepError> resolved_ring_spans(std::span<const curves::ResolvedSpan> spans,
                                                   const curves::ArcDecimals& arcs) {
  Ring ring;
  ring.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const curves::ResolvedSpan& s = spans[i];
    // Each span ends where the next begins, and the last one at the first start, which closes the
    // ring.
    const auto& next = spans[(i + 1) % spans.size()].start_twice_nm;
    RingSpan span{.start_twice_nm = {s.start_twice_nm[0], s.start_twice_nm[1]},
                  .end_twice_nm = {next[0], next[1]},
                  .wall = s.wall,
                  .arc = std::nullopt};
    if (const auto* support = std::get_if<curves::Support::Arc>(&s.support.value)) {
      const auto found = arcs.find(s.wall);
      // The first failing span ends the call and the partial ring is dropped. This error leaves
      // the wall empty, unlike the one below.
      if (found == arcs.end()) return std::unexpected(StepError{StepError::kMissingArc, {}});
      const curves::ArcDecimal& values = found->second;
      if (values.radius_nm < 10) {
        return std::unexpected(StepError{StepError::kCheckValue, s.wall});
      }
      // The table's numbers are taken unscaled and so must already be in e10 units. Only the sense
      // comes from the support.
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
  const profiles::Point2 s = to_e10(span.start_twice_nm);
  const profiles::Point2 e = to_e10(span.end_twice_nm);
  SpanBox box{.min_x = std::min(s.x, e.x),
              .max_x = std::max(s.x, e.x),
              .min_y = std::min(s.y, e.y),
              .max_y = std::max(s.y, e.y)};
  if (!span.arc) return box;
  const RingArc& arc = *span.arc;
  const profiles::Point2 c = arc.center_e10;
  if (arc.extremes) {
    // The extra unit allows for rounding: centre 0 and radius 500000 with the first flag set move
    // min_x to -500001.
    const std::int64_t r = arc.radius_e10 + (arc.inexact ? 1 : 0);
    const auto& x = *arc.extremes;
    if (x[0]) box.min_x = std::min(box.min_x, c.x - r);
    if (x[1]) box.max_x = std::max(box.max_x, c.x + r);
    if (x[2]) box.min_y = std::min(box.min_y, c.y - r);
    if (x[3]) box.max_y = std::max(box.max_y, c.y + r);
    return box;
  }
  // Zero means the ends and the centre lie on one line, as for a half circle. Other centre-form
  // arcs keep the box of their two ends.
  if (cross_about(c, s, e) != 0) return box;
  const std::int64_t sign = arc.ccw ? 1 : -1;
  // Turns s - c by a quarter in the arc's sense, which gives the middle of the half circle. With c
  // = (0, 0) and s = (1000000, 0) it is (0, 1000000) counter-clockwise and (0, -1000000)
  // clockwise.
  const profiles::Point2 mid{c.x - sign * (s.y - c.y), c.y + sign * (s.x - c.x)};
  box.min_x = std::min(box.min_x, mid.x);
  box.max_x = std::max(box.max_x, mid.x);
  box.min_y = std::min(box.min_y, mid.y);
  box.max_y = std::max(box.max_y, mid.y);
  return box;
}

// The order of the tests ensures that the helpers read an arc only from a span that has one.
bool spans_close(const RingSpan& a, const RingSpan& b) {
  if (!a.arc && !b.arc) return lines_close(a, b);
  if (!a.arc) return line_arc_close(a, b);
  if (!b.arc) return line_arc_close(b, a);
  return arcs_close(a, b);
}

profiles::Point2 clamp_point_to_box(profiles::Point2 p, const SpanBox& box) {
  // std::clamp has undefined behaviour when its lower bound exceeds the upper.
  HV_CHECK(box.min_x <= box.max_x && box.min_y <= box.max_y, "span box minimum within maximum");
  return {std::clamp(p.x, box.min_x, box.max_x), std::clamp(p.y, box.min_y, box.max_y)};
}

// The box is near when its closest point to the centre is nearer than r + margin_e10 and its
// farthest corner is beyond r - margin_e10. The second test rejects a box lying well inside the
// circle.
bool circle_near_box(const RingArc& arc, const RingSpan& span, std::int64_t margin_e10) {
  const SpanBox box = span_bounds(span);
  const profiles::Point2 c = arc.center_e10;
  const profiles::Point2 p = clamp_point_to_box(c, box);
  const std::int64_t r = arc.radius_e10;
  if (profiles::cmp_point_segment_distance(c, c, p, r + margin_e10) != profiles::Ordering::less)
    return false;
  if (r < margin_e10) return true;
  // On each axis the box edge farther from the centre; the max edge when both are as far.
  const auto far_edge = [](std::int64_t centre, std::int64_t lo, std::int64_t hi) {
    return profiles::Int128{centre} - lo > profiles::Int128{hi} - centre ? lo : hi;
  };
  const profiles::Point2 corner{far_edge(c.x, box.min_x, box.max_x),
                                far_edge(c.y, box.min_y, box.max_y)};
  return profiles::cmp_point_segment_distance(c, c, corner, r - margin_e10) ==
         profiles::Ordering::greater;
}

std::expected<std::optional<NearPair>, StepError> check_ring_spans(
    std::span<const RingSpan> spans) {
  // Squares are compared, so no root is needed: 19 half nanometres give 361, below 400, and are
  // refused, while 20 give 400 and pass.
  constexpr profiles::UInt128 kShort2 = static_cast<profiles::UInt128>(kCloseHalfNm) * kCloseHalfNm;
  for (const RingSpan& span : spans) {
    if (distance2(span.start_twice_nm, span.end_twice_nm) < kShort2) {
      return std::unexpected(StepError{StepError::kShortSpan, std::string(span.wall)});
    }
  }
  // The pairs are tried in order, a block of earlier spans at a time: a branch-free pass marks
  // the pairs that can be close (their boxes within 10 nm of each other and, for two lines, an
  // end of one within 10 nm of the other's box on both axes), then the marked pairs are decided
  // in order.
  const std::size_t n = spans.size();
  std::vector<SpanBox> boxes;
  boxes.reserve(n);
  for (const RingSpan& span : spans) boxes.push_back(span_bounds(span));
  // Per span: whether it is an arc, its box in half nanometres, and its two ends.
  std::vector<std::uint8_t> arc(n);
  std::vector<std::array<std::int64_t, 4>> ends(n);
  std::vector<SpanBox> half_nm(n);
  for (std::size_t i = 0; i < n; ++i) {
    const RingSpan& span = spans[i];
    arc[i] = span.arc ? 1 : 0;
    const profiles::Point2 s = span.start_twice_nm;
    const profiles::Point2 e = span.end_twice_nm;
    ends[i] = {s.x, s.y, e.x, e.y};
    half_nm[i] = {.min_x = std::min(s.x, e.x),
                  .max_x = std::max(s.x, e.x),
                  .min_y = std::min(s.y, e.y),
                  .max_y = std::max(s.y, e.y)};
  }
  // Boxes hold whole e10 units, so a gap of at most 99999 is the same as one below 100000.
  constexpr std::int64_t kGap = kCloseE10 - 1;
  // Whether p lies less than 10 nm outside the box on both axes.
  const auto end_near = [](std::int64_t x, std::int64_t y, const SpanBox& box) {
    // Must accept whatever the box test in lines_close lets through, or near lines would be
    // dropped before spans_close sees them.
    return static_cast<unsigned>(x > box.min_x - kCloseHalfNm) &
           static_cast<unsigned>(x < box.max_x + kCloseHalfNm) &
           static_cast<unsigned>(y > box.min_y - kCloseHalfNm) &
           static_cast<unsigned>(y < box.max_y + kCloseHalfNm);
  };
  constexpr std::size_t kBlock = 64;
  std::array<std::uint8_t, kBlock> marked{};
  // Span 0 has no earlier span to meet, so fewer than two spans give no pair.
  for (std::size_t b = 1; b < n; ++b) {
    const SpanBox bb = boxes[b];
    const SpanBox hb = half_nm[b];
    const std::array<std::int64_t, 4> eb = ends[b];
    const unsigned arc_b = arc[b];
    for (std::size_t first = 0; first < b; first += kBlock) {
      // The last block may be short: b = 70 takes 64 spans, then 6. Marks past count are left from
      // an earlier block and are not read.
      const std::size_t count = std::min(kBlock, b - first);
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t j = first + k;
        const SpanBox& bj = boxes[j];
        const SpanBox& hj = half_nm[j];
        const std::array<std::int64_t, 4>& ej = ends[j];
        const unsigned boxes_near = static_cast<unsigned>(bb.min_x - bj.max_x <= kGap) &
                                    static_cast<unsigned>(bj.min_x - bb.max_x <= kGap) &
                                    static_cast<unsigned>(bb.min_y - bj.max_y <= kGap) &
                                    static_cast<unsigned>(bj.min_y - bb.max_y <= kGap);
        // An arc can come near another span between its ends, so a pair with an arc needs only
        // near boxes.
        const unsigned ends_near = arc_b | arc[j] | end_near(eb[0], eb[1], hj) |
                                   end_near(eb[2], eb[3], hj) | end_near(ej[0], ej[1], hb) |
                                   end_near(ej[2], ej[3], hb);
        marked[k] = static_cast<std::uint8_t>(boxes_near & ends_near);
      }
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t j = first + k;
        // For arcs spans_close looks at whole circles, but it is asked only about pairs whose
        // boxes are near. Blocks and k both run upward, so the first hit has the smallest b and,
        // for that b, the smallest j.
        if (marked[k] != 0 && spans_close(spans[b], spans[j])) {
          return NearPair{std::string(spans[j].wall), std::string(spans[b].wall)};
        }
      }
    }
  }
  return std::optional<NearPair>{};
}

}  // namespace hv::step
