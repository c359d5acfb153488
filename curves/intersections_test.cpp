/*
 * Checks edge intersection, the neighbour verdict and the winding step against tables, against one
 * another and against shapes with simple formulas. A table row is written as Seg values, moved by
 * a Motion, turned into edges by build and passed on as views, so one row covers several
 * orientations. Random neighbouring edges compare the quick verdict with the full intersection.
 * Rings built as validated paths then have their winding steps summed over a grid of points and
 * compared with closed-form inside and boundary tests.
 */
#include "curves/intersections.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "curves/testing/test_printers.hpp"

namespace hv::curves {
namespace {

// The coordinate bound in nanometres. A line reaching kLimit + 1 is expected to fail with a
// coordinate error, and the random test scales its points to stay below the bound.
constexpr std::int64_t kLimit = 1000000000000;

using Expected = std::expected<EdgeIntersection, EdgeError>;

// One edge of a test case: a line, or an arc about a whole-nanometre centre.
struct Seg {
  Pair64 s;
  Pair64 e;
  // No value means a line. The sense is then never used, because build reads it only through
  // arc_spec, so Motion and reversed may flip it on lines without effect.
  std::optional<Pair64> center;
  bool clockwise = false;
};

Seg L(Pair64 s, Pair64 e) { return {s, e, std::nullopt, false}; }
// Both ends must be equally far from the centre. The tables use whole-number triples for this,
// such as (5, 0) and (3, 4) about (0, 0), both at squared distance 25.
Seg A(Pair64 s, Pair64 e, Pair64 center, bool clockwise) { return {s, e, center, clockwise}; }

// The name depends on the coordinates alone, so the end of one edge and the start of the next get
// the same name when they are the same point.
std::string point_id(Pair64 p) { return "p" + std::to_string(p[0]) + "_" + std::to_string(p[1]); }

// A rigid motion of the plane that keeps the integer grid: a quarter turn `turns` times, after
// an optional mirror in the x axis (which reverses every sense).
struct Motion {
  int turns = 0;
  bool mirror = false;

  // The mirror comes before the turns. With one turn and the mirror, (3, 1) becomes (3, -1) and
  // then (1, 3). There is no shift, so the motion also commutes with doubling the coordinates,
  // which the ring test relies on.
  Pair64 operator()(Pair64 p) const {
    if (mirror) p[1] = -p[1];
    for (int i = 0; i < turns; ++i) p = {-p[1], p[0]};
    return p;
  }
  Seg operator()(const Seg& g) const {
    // A turn keeps the sense and a mirror reverses it, so the two flags combine as an exclusive
    // or: a clockwise arc that is mirrored becomes counter-clockwise. Without this the moved arc
    // would be the other part of its circle.
    Seg r{(*this)(g.s), (*this)(g.e), std::nullopt, g.clockwise != mirror};
    if (g.center) r.center = (*this)(*g.center);
    return r;
  }
  std::string name() const {
    return std::to_string(turns * 90) + " degrees" + (mirror ? ", mirrored" : "");
  }
};

// All eight symmetries of the square grid. Contacts name places on edges and not coordinates, so
// one expected value must hold under each of them.
const Motion kMotions[] = {{0, false}, {1, false}, {2, false}, {3, false},
                           {0, true},  {1, true},  {2, true},  {3, true}};

EdgeSpec::Arc arc_spec(const Seg& g, std::string name) {
  // The centre goes in doubled, so (6, 0) is passed as (12, 0). The optional is dereferenced
  // unchecked: call this only for a Seg that has a centre.
  return EdgeSpec::Arc{
      std::move(name), NamedPoint{point_id(g.s), g.s}, NamedPoint{point_id(g.e), g.e},
      ArcShape{ArcShape::Center{{2 * (*g.center)[0], 2 * (*g.center)[1]}, g.clockwise}}};
}

// An edge built from a Seg; arcs are resolved and must be valid.
struct Built {
  // Empty for a line, and also when an arc failed to resolve. In that case view() falls back to
  // the straight line from s to e, and the test carries on after the failure has been reported.
  std::optional<ArcEdge> arc;
  Pair64 s;
  Pair64 e;
  EdgeView view() const { return arc ? EdgeView(*arc) : EdgeView(s, e); }
};

Built build(const Seg& g) {
  Built b{std::nullopt, g.s, g.e};
  if (g.center) {
    auto r = resolve_curve_edge(arc_spec(g, "arc"));
    // The streamed message is evaluated only when the expectation fails, so r.error() is not
    // touched on a resolved arc. The expectation does not stop the function, hence the second
    // check before the move.
    EXPECT_TRUE(r.has_value()) << debug_text(r.error());
    if (r) b.arc = std::move(*r);
  }
  return b;
}

Expected contacts(std::initializer_list<Contact> list) {
  return EdgeIntersection{false, ContactList(list)};
}
Expected overlap() { return EdgeIntersection::overlapping(); }
Expected failure(EdgeError e) { return std::unexpected(e); }

constexpr auto S = EdgePosition::start;
constexpr auto I = EdgePosition::interior;
constexpr auto E = EdgePosition::end;

// The same meeting seen from the other edge.
EdgeIntersection swapped(const EdgeIntersection& r) {
  // An overlap carries no contacts, so it reads the same from both edges.
  if (r.overlap) return r;
  ContactList list;
  for (const Contact& c : r.contacts) list.push_back(Contact{c.second, c.first, c.tangent});
  // Exchanging the two places can break the ascending order. The lens case lists (start, end) then
  // (end, start); exchanged, these come out in descending order and must be sorted before an
  // elementwise comparison.
  list.sort();
  return EdgeIntersection{false, list};
}

TEST(IntersectEdges, ContactTable) {
  const Pair64 o{0, 0};
  struct Case {
    const char* name;
    Seg first;
    Seg second;
    Expected expected;
  };
  // Contacts in a row must be listed in ascending order, since lists are compared element by
  // element. The lines crossing off the grid meet at (1.5, 0.5), which needs no rounding because
  // only places on the edges are reported. In the row through the centre, the line meets the
  // circle of radius 5 at (-3, -4) and (3, 4), both interior to the long arc, so two equal
  // contacts are expected and must not be merged. The error rows pair two invalid edges to fix
  // which one is reported.
  const Case cases[] = {
      {"crossing lines", L({0, 0}, {10, 10}), L({0, 10}, {10, 0}), contacts({{I, I, false}})},
      {"crossing off the grid", L({0, 0}, {3, 1}), L({0, 1}, {3, 0}), contacts({{I, I, false}})},
      {"a line ending on another's interior", L({0, 0}, {5, 5}), L({0, 10}, {10, 0}),
       contacts({{E, I, false}})},
      {"a path corner", L({0, 0}, {10, 0}), L({10, 0}, {10, 10}), contacts({{E, S, false}})},
      {"lines from one start", L({0, 0}, {10, 0}), L({0, 0}, {0, 10}), contacts({{S, S, false}})},
      {"lines missing each other", L({0, 0}, {10, 10}), L({0, 10}, {4, 6}), contacts({})},
      {"collinear end to end", L({0, 0}, {10, 0}), L({10, 0}, {20, 0}), contacts({{E, S, true}})},
      {"collinear start to start", L({10, 0}, {0, 0}), L({10, 0}, {20, 0}),
       contacts({{S, S, true}})},
      {"collinear overlap", L({0, 0}, {10, 0}), L({5, 0}, {20, 0}), overlap()},
      {"collinear overlap of one nanometre", L({0, 0}, {10, 0}), L({20, 0}, {9, 0}), overlap()},
      {"collinear with a gap", L({0, 0}, {10, 0}), L({11, 0}, {20, 0}), contacts({})},
      {"a line and its reverse", L({0, 0}, {10, 0}), L({10, 0}, {0, 0}), overlap()},
      {"a line containing another", L({0, 0}, {30, 30}), L({10, 10}, {20, 20}), overlap()},
      {"parallel one unit apart", L({0, 0}, {10, 10}), L({1, 0}, {11, 10}), contacts({})},
      {"a line through the centre crossing an arc twice", L({-6, -8}, {6, 8}),
       A({5, 0}, {0, -5}, o, false), contacts({{I, I, false}, {I, I, false}})},
      {"the same at irrational points", L({-10, -10}, {10, 10}), A({5, 0}, {0, -5}, o, false),
       contacts({{I, I, false}, {I, I, false}})},
      {"a line meeting the circle once on the arc", L({-10, 0}, {10, 0}),
       A({3, 4}, {3, -4}, o, false), contacts({{I, I, false}})},
      {"a line tangent inside the arc", L({-10, 5}, {10, 5}), A({5, 0}, {0, -5}, o, false),
       contacts({{I, I, true}})},
      {"a line tangent outside the arc", L({-1, -7}, {7, -1}), A({4, 3}, {-3, -4}, o, false),
       contacts({})},
      {"a line continuing an arc smoothly", L({5, -10}, {5, 0}), A({5, 0}, {0, 5}, o, false),
       contacts({{E, S, true}})},
      {"an arc ending on a line's start", A({0, 5}, {5, 0}, o, true), L({5, 0}, {5, -3}),
       contacts({{E, S, true}})},
      {"a radial line ending at the arc's start", L({0, 0}, {5, 0}), A({5, 0}, {0, 5}, o, false),
       contacts({{E, S, false}})},
      {"circles of radius 5 about (0, 0) and (6, 0)", A({0, -5}, {0, 5}, o, false),
       A({6, 5}, {6, -5}, {6, 0}, false), contacts({{I, I, false}, {I, I, false}})},
      {"circles meeting where one arc ends", A({0, -5}, {3, 4}, o, false),
       A({6, 5}, {6, -5}, {6, 0}, false), contacts({{I, I, false}, {E, I, false}})},
      {"circles touching at (5, 0)", A({0, -5}, {0, 5}, o, false),
       A({10, 5}, {10, -5}, {10, 0}, false), contacts({{I, I, true}})},
      {"circles touching outside one arc, boxes apart", A({0, 5}, {0, -5}, o, false),
       A({10, 5}, {10, -5}, {10, 0}, false), contacts({})},
      {"a lens of two arcs", A({5, 0}, {0, 5}, o, false), A({0, 5}, {5, 0}, {5, 5}, false),
       contacts({{S, E, false}, {E, S, false}})},
      {"two arcs of one circle making the whole circle", A({5, 0}, {-5, 0}, o, false),
       A({-5, 0}, {5, 0}, o, false), contacts({{S, E, true}, {E, S, true}})},
      {"complementary arcs of opposite sense", A({5, 0}, {-5, 0}, o, false),
       A({5, 0}, {-5, 0}, o, true), contacts({{S, S, true}, {E, E, true}})},
      {"arcs of one circle meeting at one end", A({5, 0}, {0, 5}, o, false),
       A({0, 5}, {-5, 0}, o, false), contacts({{E, S, true}})},
      {"an arc and its reverse", A({5, 0}, {-5, 0}, o, false), A({-5, 0}, {5, 0}, o, true),
       overlap()},
      {"an arc and itself", A({3, 4}, {-3, -4}, o, true), A({3, 4}, {-3, -4}, o, true), overlap()},
      {"one arc's end inside the other", A({5, 0}, {-5, 0}, o, false),
       A({0, 5}, {-4, -3}, o, false), overlap()},
      {"an arc inside another", A({5, 0}, {-5, 0}, o, false), A({4, 3}, {-4, 3}, o, false),
       overlap()},
      {"arcs of one circle apart", A({5, 0}, {0, 5}, o, false), A({-5, 0}, {0, -5}, o, false),
       contacts({})},
      {"concentric arcs", A({5, 0}, {-5, 0}, o, false), A({10, 0}, {-10, 0}, o, false),
       contacts({})},
      // Near misses and near hits at a radius of 10^6 nm, where the floating-point filters
      // decide what they can and leave the rest to the exact test.
      {"a line 0.2 nm outside an arc's circle", L({706107, 708107}, {708107, 706107}),
       A({1000000, 0}, {0, 1000000}, o, false), contacts({})},
      {"a line 0.5 nm inside it, crossing the arc twice", L({706107, 708106}, {708106, 706107}),
       A({1000000, 0}, {0, 1000000}, o, false), contacts({{I, I, false}, {I, I, false}})},
      {"a line with both ends inside the circle", L({100, 100}, {200, 300}),
       A({1000000, 0}, {0, 1000000}, o, false), contacts({})},
      {"equal circles 1 nm apart meeting beyond one arc's end",
       A({1000000, 0}, {0, 1000000}, o, false), A({1000001, 0}, {1, 1000000}, {1, 0}, false),
       contacts({})},
      {"flat arcs of equal circles apart across their chords",
       A({960000, 280000}, {800000, 600000}, o, false),
       A({960000, 340000}, {800000, 660000}, {0, 60000}, false), contacts({})},
      {"the first line out of range wins", L({kLimit + 1, 0}, {0, 0}), L({3, 3}, {3, 3}),
       failure(EdgeError::coordinate)},
      {"the first line of zero length wins", L({3, 3}, {3, 3}), L({0, 0}, {0, -kLimit - 1}),
       failure(EdgeError::same_endpoints)},
      {"the second line of zero length", L({0, 0}, {10, 0}), L({20, 20}, {20, 20}),
       failure(EdgeError::same_endpoints)},
      {"an arc and a line out of range", A({5, 0}, {0, 5}, o, false), L({0, 0}, {0, kLimit + 1}),
       failure(EdgeError::coordinate)},
  };
  for (const Case& c : cases) {
    for (const Motion& m : kMotions) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << m.name());
      const Built a = build(m(c.first));
      const Built b = build(m(c.second));
      const Expected r = intersect_edges(a.view(), b.view());
      // An assertion rather than an expectation, because the lines below dereference both results
      // and are valid only when the two sides agree on having a value.
      ASSERT_EQ(r.has_value(), c.expected.has_value());
      if (!r) {
        EXPECT_EQ(r.error(), c.expected.error());
        // Errors are not tried in the opposite order: the first edge is checked first, so
        // exchanging two invalid lines can change the error. The out-of-range line paired with a
        // zero-length one would then give same_endpoints.
        continue;
      }
      EXPECT_EQ(*r, *c.expected);
      // Exchanging the arguments must exchange only the roles of the edges, which tests the line
      // and arc branches from both sides.
      EXPECT_EQ(intersect_edges(b.view(), a.view()), swapped(*c.expected));
    }
  }
}

TEST(IntersectEdges, BoxesThatOnlyTouchAreTested) {
  // The boxes share only the corner (10, 0), where the lines meet.
  EXPECT_EQ(intersect_edges(EdgeView({0, 10}, {10, 0}), EdgeView({10, 0}, {20, -10})),
            contacts({{E, S, true}}));
  // The first box has no height and still touches the second only at (10, 0). The direction turns
  // from (10, 0) to (10, -10) there, so the contact is a corner; in the pair above both directions
  // are (10, -10), hence tangent.
  EXPECT_EQ(intersect_edges(EdgeView({0, 0}, {10, 0}), EdgeView({10, 0}, {20, -10})),
            contacts({{E, S, false}}));
}

// The full intersection's verdict on edges that follow each other: the shared vertex comes back
// as (End, Start); any other contact is a second common point. Overlaps have no verdict.
std::optional<NeighbourMeeting> full_verdict(EdgeView before, EdgeView after) {
  const Expected met = intersect_edges(before, after);
  // An error or overlap gives nullopt, which equals no verdict, so a caller comparing it with a
  // decided verdict fails instead of passing by accident.
  if (!met || met->overlap) return std::nullopt;
  bool shared = false;
  bool other = false;
  for (const Contact& c : met->contacts) {
    // Only the first (end, start) contact is taken as the shared vertex. For a lens the sorted
    // list begins with (start, end), which counts as the other point, and the shared vertex is
    // found second; the loop therefore does not depend on the order.
    if (!shared && c.first == E && c.second == S) {
      shared = true;
    } else {
      other = true;
    }
  }
  // Callers must pass edges where the first ends at the second's start. A missing (end, start)
  // contact means that the full intersection lost the vertex.
  EXPECT_TRUE(shared);
  return other ? NeighbourMeeting::elsewhere : NeighbourMeeting::shared_only;
}

// Exchanging the ends alone would select the rest of the circle. Flipping the sense as well keeps
// exactly the same points, walked backwards.
Seg reversed(const Seg& g) { return {g.e, g.s, g.center, !g.clockwise}; }

TEST(NeighbourMeeting, Table) {
  // Circles of radius 5 about (0, 0) and (6, 0) meet at V = (3, 4) and W = (3, -4).
  const Pair64 o{0, 0};
  // With V as the shared vertex, W is the one other point the two circles have, so each row about
  // these circles turns on whether W lies on both arcs.
  const Pair64 c6{6, 0};
  const Pair64 v{3, 4};
  constexpr auto shared = NeighbourMeeting::shared_only;
  constexpr auto elsewhere = NeighbourMeeting::elsewhere;
  constexpr auto undecided = NeighbourMeeting::undecided;
  struct Case {
    const char* name;
    Seg before;
    Seg after;
    NeighbourMeeting expected;
  };
  // Seen from (6, 0), the second arc leaves V at about 127 degrees and reaches W at about 233.
  // Ending at (1, 0), which is 180 degrees, it stops short and only V is shared; ending at W it
  // still counts as meeting elsewhere. In the line rows, (-5, 0) lies on the circle about the
  // origin: an arc from V to (-4, -3) passes it, one to (-4, 3) does not. The tangent row has
  // direction (4, -3), at right angles to the radius (3, 4).
  const Case cases[] = {
      {"two arcs crossing again inside both", A({0, -5}, v, o, false), A(v, {6, -5}, c6, false),
       elsewhere},
      {"the second arc stops short of the crossing", A({0, -5}, v, o, false),
       A(v, {1, 0}, c6, false), shared},
      {"the first arc starts beyond the crossing", A({4, -3}, v, o, false),
       A(v, {6, -5}, c6, false), shared},
      {"the crossing is the second arc's end", A({0, -5}, v, o, false), A(v, {3, -4}, c6, false),
       elsewhere},
      {"a lens closing on the first arc's start", A({3, -4}, v, o, false), A(v, {3, -4}, c6, false),
       elsewhere},
      {"circles touching outside at the vertex", A({0, -5}, {5, 0}, o, false),
       A({5, 0}, {10, 5}, {10, 0}, true), shared},
      {"circles touching inside at the vertex", A({0, -5}, {5, 0}, o, false),
       A({5, 0}, {1, 4}, {1, 0}, false), shared},
      {"an arc back to a line's start", L({-5, 0}, v), A(v, {-4, -3}, o, false), elsewhere},
      {"an arc stopping before the line's start", L({-5, 0}, v), A(v, {-4, 3}, o, false), shared},
      {"a line ending inside the circle", L({-1, 2}, v), A(v, {-4, -3}, o, false), shared},
      {"a line tangent at the vertex", L({-1, 7}, v), A(v, {-4, -3}, o, false), shared},
      {"a line through the arc", A({0, -5}, v, o, false), L(v, {3, -5}), elsewhere},
      {"a line ending on the arc", A({0, -5}, v, o, false), L(v, {3, -4}), elsewhere},
      {"a line crossing the circle off the arc", A({4, -3}, v, o, false), L(v, {3, -5}), shared},
      {"a chord continuing outward", A({4, -3}, v, o, false), L(v, {3, 9}), shared},
      {"two lines", L({0, 0}, v), L(v, {3, -5}), undecided},
      {"arcs of one circle", A({5, 0}, v, o, false), A(v, {-5, 0}, o, false), undecided},
  };
  for (const Case& c : cases) {
    for (const Motion& m : kMotions) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << m.name());
      const Built a = build(m(c.before));
      const Built b = build(m(c.after));
      EXPECT_EQ(neighbour_meeting(a.view(), b.view()), c.expected);
      // An undecided row says only that the quick test declines. The full intersection still has
      // an answer for it, shared_only for the two lines, so the two values are not comparable.
      if (c.expected != undecided) {
        EXPECT_EQ(full_verdict(a.view(), b.view()), c.expected);
      }
      // Walked the other way the same two edges meet the same way.
      const Built ra = build(reversed(m(c.after)));
      // The roles change along with the directions: the reversed second edge now ends at the
      // shared vertex, and the reversed first edge starts there, as neighbour_meeting requires.
      const Built rb = build(reversed(m(c.before)));
      EXPECT_EQ(neighbour_meeting(ra.view(), rb.view()), c.expected);
    }
  }
}

// Random neighbours through small grid points: lines, and arcs through a third point (centres
// with denominators), at a small scale where every verdict comes from 128-bit products and at
// the coordinate limit where the largest fall back to the full intersection.
TEST(NeighbourMeeting, AgreesWithTheFullIntersection) {
  // A fixed seed keeps every run identical, so a trial number in a failure message can be
  // reproduced. The unsigned arithmetic below wraps modulo 2^64 by definition.
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&](std::int64_t span) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    // Takes the upper bits and reduces them to the range -span to span: for span 6 the remainder
    // modulo 13 is 0 to 12, and subtracting 6 gives -6 to 6.
    return static_cast<std::int64_t>((state >> 33) % static_cast<std::uint64_t>(2 * span + 1)) -
           span;
  };
  struct Scale {
    std::int64_t span;
    std::int64_t step;
  };
  // The large step is 142857142857, and six of them make 857142857142, still inside the coordinate
  // bound. Both scales share the small span, so coincident and aligned points turn up often.
  for (const Scale scale : {Scale{6, 1}, Scale{6, kLimit / 7}}) {
    int decided = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      const auto point = [&] {
        return Pair64{next(scale.span) * scale.step, next(scale.span) * scale.step};
      };
      // All five points are drawn in each trial, even when a line leaves its third point unused or
      // the trial is skipped, so the later trials do not shift.
      const Pair64 v = point();
      const Pair64 s = point();
      const Pair64 e = point();
      const Pair64 via_s = point();
      const Pair64 via_e = point();
      // Remainder 1 puts a line first and 2 puts a line second; 0 and 3 give two arcs. Two lines
      // never occur, because they are always undecided.
      const bool line_before = trial % 4 == 1;
      const bool line_after = trial % 4 == 2;
      std::optional<ArcEdge> arc_before;
      std::optional<ArcEdge> arc_after;
      if (!line_before) {
        auto r =
            resolve_curve_edge(EdgeSpec::Arc{"b", NamedPoint{"s", s}, NamedPoint{"v", v},
                                             ArcShape{ArcShape::Through{NamedPoint{"w", via_s}}}});
        // Three points that do not resolve to an arc make no test case and are skipped.
        if (!r) continue;
        arc_before = std::move(*r);
      } else if (s == v) {
        // The line from s to v would have zero length, which is not a valid edge.
        continue;
      }
      if (!line_after) {
        auto r =
            resolve_curve_edge(EdgeSpec::Arc{"a", NamedPoint{"v", v}, NamedPoint{"e", e},
                                             ArcShape{ArcShape::Through{NamedPoint{"w", via_e}}}});
        if (!r) continue;
        arc_after = std::move(*r);
      } else if (e == v) {
        continue;
      }
      const EdgeView before = arc_before ? EdgeView(*arc_before) : EdgeView(s, v);
      const EdgeView after = arc_after ? EdgeView(*arc_after) : EdgeView(v, e);
      SCOPED_TRACE(testing::Message() << "trial " << trial << " at step " << scale.step);
      const NeighbourMeeting fast = neighbour_meeting(before, after);
      if (fast == NeighbourMeeting::undecided) {
        // At the small scale the products fit, so the only permitted reason for being undecided is
        // that both arcs lie on one circle. Both pass through v, so an equal centre, compared as
        // numerators and denominator, already implies an equal radius. At the large scale,
        // products beyond 128 bits are a further valid reason.
        if (scale.step == 1) {
          ASSERT_TRUE(arc_before && arc_after && arc_before->center() == arc_after->center() &&
                      arc_before->denominator == arc_after->denominator);
        }
        continue;
      }
      ++decided;
      ASSERT_EQ(full_verdict(before, after), fast);
    }
    // Most arcs at the limit have centres far too large for 128-bit products, but not all.
    EXPECT_GT(decided, 100) << "step " << scale.step;
  }
}

TEST(EdgeWinding, Table) {
  // These three arcs start or end at the lowest or highest point of the circle, where the tangent
  // is horizontal and a ray towards +x runs along it. There the half-open rule alone decides the
  // contribution.
  const Built bottom_start = build(A({0, -5}, {5, 0}, {0, 0}, false));
  const Built bottom_end = build(A({5, 0}, {0, -5}, {0, 0}, true));
  const Built top_start = build(A({0, 5}, {5, 0}, {0, 0}, true));
  const Built right_half = build(A({0, -5}, {0, 5}, {0, 0}, false));
  struct Case {
    const char* name;
    EdgeView edge;
    Pair64 point;  // doubled grid
    WindingStep expected;
  };
  // Points are doubled, so (6, 8) is (3, 4) and lies on the circle of radius 5. An edge to the
  // right of the point adds +1 going up and -1 going down. Its lower end belongs to the span and
  // its upper end does not, so two edges joined at a vertex are not counted twice there. Beside
  // the line y = x, (3, 2) is the point (1.5, 1) to its right and adds 0, while (1, 2) is (0.5, 1)
  // to its left and adds +1.
  const Case cases[] = {
      {"on a vertical line", EdgeView({0, -5}, {0, 5}), {0, 0}, {false, 0}},
      {"left of an upward line", EdgeView({0, -5}, {0, 5}), {-2, 0}, {true, 1}},
      {"left of a downward line", EdgeView({0, 5}, {0, -5}), {-2, 0}, {true, -1}},
      {"right of an upward line", EdgeView({0, -5}, {0, 5}), {2, 0}, {true, 0}},
      {"level with the upper end", EdgeView({0, -5}, {0, 5}), {-2, 10}, {true, 0}},
      {"level with the lower end", EdgeView({0, -5}, {0, 5}), {-2, -10}, {true, 1}},
      {"level with the lower end, downward", EdgeView({0, 5}, {0, -5}), {-2, -10}, {true, -1}},
      {"level with the upper end, downward", EdgeView({0, 5}, {0, -5}), {-2, 10}, {true, 0}},
      {"on a horizontal line", EdgeView({0, 0}, {10, 0}), {7, 0}, {false, 0}},
      {"left of a horizontal line", EdgeView({0, 0}, {10, 0}), {-7, 0}, {true, 0}},
      {"half a nanometre beside a slanted line", EdgeView({0, 0}, {3, 3}), {3, 2}, {true, 0}},
      {"half a nanometre left of a slanted line", EdgeView({0, 0}, {3, 3}), {1, 2}, {true, 1}},
      {"on a slanted line at a half point", EdgeView({0, 0}, {3, 3}), {3, 3}, {false, 0}},
      {"left of the arc's start on the low tangent", bottom_start.view(), {-4, -10}, {true, 1}},
      {"right of the arc's start on the low tangent", bottom_start.view(), {4, -10}, {true, 0}},
      {"at the arc's start on the low tangent", bottom_start.view(), {0, -10}, {false, 0}},
      {"left of the arc's end on the low tangent", bottom_end.view(), {-4, -10}, {true, -1}},
      {"left of the arc's start on the high tangent", top_start.view(), {-4, 10}, {true, 0}},
      {"left of a right half circle", right_half.view(), {-20, 0}, {true, 1}},
      {"inside a right half circle", right_half.view(), {4, 3}, {true, 1}},
      {"on a right half circle", right_half.view(), {6, 8}, {false, 0}},
      {"right of a right half circle", right_half.view(), {11, 0}, {true, 0}},
      {"level with its upper end", right_half.view(), {-4, 10}, {true, 0}},
      {"level with its lower end", right_half.view(), {-4, -10}, {true, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edge_winding(c.edge, c.point), c.expected);
  }
}

// A ring of Segs, made into a validated path so that its edges are those of real paths.
struct Ring {
  const char* name;
  // In path order, each segment starting where the one before it ends and the last returning to
  // the first start.
  std::vector<Seg> segs;
  // In doubled coordinates: is the point on the boundary, and is it strictly inside?
  std::function<bool(std::int64_t, std::int64_t)> on_edge;
  // Consulted only where on_edge is false. Both predicates describe the ring before any motion.
  std::function<bool(std::int64_t, std::int64_t)> inside;
  // The winding number of inside points before any motion, -1 for a clockwise ring.
  int inside_winding;
};

CurvePath ring_path(const std::vector<Seg>& segs) {
  std::vector<EdgeSpec> specs;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Seg& g = segs[i];
    const std::string name = "e" + std::to_string(i);
    if (g.center) {
      specs.push_back(EdgeSpec{arc_spec(g, name)});
    } else {
      specs.push_back(EdgeSpec{
          EdgeSpec::Line{name, NamedPoint{point_id(g.s), g.s}, NamedPoint{point_id(g.e), g.e}}});
    }
  }
  // The second argument asks for a closed path, so the last edge has to return to the first
  // vertex.
  auto path = build_path(specs, true);
  EXPECT_TRUE(path.has_value()) << debug_text(path.error());
  // On failure the caller gets an empty path: its loop over edges then does nothing, and the
  // mismatch count reports the ring again.
  return path.value_or(CurvePath{});
}

TEST(EdgeWinding, SumsOverRingsMatchTheirShapes) {
  constexpr std::int64_t r2 = 4000000;  // (2·1000)²: the circle of radius 1000 doubled
  // Both arguments stay within ±2200, so the squares are far from overflowing. The grid hits the
  // circle exactly at points such as (1200, 1600), where 1440000 + 2560000 = 4000000.
  auto disc = [](std::int64_t x, std::int64_t y) { return x * x + y * y; };
  const Pair64 o{0, 0};
  const Ring rings[] = {
      {"circle split at left and right",
       {A({1000, 0}, {-1000, 0}, o, false), A({-1000, 0}, {1000, 0}, o, false)},
       [&](auto x, auto y) { return disc(x, y) == r2; },
       [&](auto x, auto y) { return disc(x, y) < r2; },
       1},
      {"circle split at top and bottom",
       {A({0, -1000}, {0, 1000}, o, false), A({0, 1000}, {0, -1000}, o, false)},
       [&](auto x, auto y) { return disc(x, y) == r2; },
       [&](auto x, auto y) { return disc(x, y) < r2; },
       1},
      {"clockwise circle split at top and bottom",
       {A({0, -1000}, {0, 1000}, o, true), A({0, 1000}, {0, -1000}, o, true)},
       [&](auto x, auto y) { return disc(x, y) == r2; },
       [&](auto x, auto y) { return disc(x, y) < r2; },
       -1},
      {"circle of three arcs",
       {A({1000, 0}, {-600, 800}, o, false), A({-600, 800}, {0, -1000}, o, false),
        A({0, -1000}, {1000, 0}, o, false)},
       [&](auto x, auto y) { return disc(x, y) == r2; },
       [&](auto x, auto y) { return disc(x, y) < r2; },
       1},
      {"half disc",
       {A({0, 1000}, {0, -1000}, o, false), L({0, -1000}, {0, 1000})},
       [&](auto x, auto y) {
         // The boundary is the diameter on x = 0 together with the left half of the circle. The
         // right half lies on the same circle but is not part of the ring.
         return (x == 0 && y >= -2000 && y <= 2000) || (x <= 0 && disc(x, y) == r2);
       },
       [&](auto x, auto y) { return x < 0 && disc(x, y) < r2; },
       1},
      {"disc cut by a chord",
       {A({600, 800}, {600, -800}, o, false), L({600, -800}, {600, 800})},
       [&](auto x, auto y) {
         // The chord stands at x = 600, doubled to 1200. The arc runs the long way round on the
         // left, so circle points beyond the chord are outside.
         return (x == 1200 && y >= -1600 && y <= 1600) || (x <= 1200 && disc(x, y) == r2);
       },
       [&](auto x, auto y) { return x < 1200 && disc(x, y) < r2; },
       1},
      {"square",
       {L({-1000, -1000}, {1000, -1000}), L({1000, -1000}, {1000, 1000}),
        L({1000, 1000}, {-1000, 1000}), L({-1000, 1000}, {-1000, -1000})},
       [](auto x, auto y) { return std::max(std::abs(x), std::abs(y)) == 2000; },
       [](auto x, auto y) { return std::abs(x) < 2000 && std::abs(y) < 2000; },
       1},
  };
  // Every 50 nm across the shapes, the ends of the arcs and the chord included, and a second
  // grid offset by half a nanometre plus 25 nm.
  std::vector<std::int64_t> steps;
  for (std::int64_t v = -2200; v <= 2200; v += 100) steps.push_back(v);
  // These values are odd, from -2149 to 2151, so they stand for half-nanometre coordinates.
  // Together with the 45 even values they make 89 per axis, or 7921 points per ring and motion.
  for (std::int64_t v = -2149; v <= 2200; v += 100) steps.push_back(v);
  for (const Ring& ring : rings) {
    // The identity, a quarter turn and a mirror. The turn moves arc ends from the sides of the
    // circle to its top and bottom, where the ray is tangent; the mirror reverses every sense.
    for (const Motion& m : {kMotions[0], kMotions[1], kMotions[4]}) {
      SCOPED_TRACE(testing::Message() << ring.name << ", " << m.name());
      std::vector<Seg> moved;
      for (const Seg& g : ring.segs) moved.push_back(m(g));
      const CurvePath path = ring_path(moved);
      const int sense = m.mirror ? -1 : 1;
      int mismatches = 0;
      for (std::int64_t x : steps) {
        for (std::int64_t y : steps) {
          // The motion is applied to the doubled point directly, which is valid because it is
          // linear. The ring's predicates are still asked about the unmoved x and y.
          const Pair64 q = m(Pair64{x, y});
          bool on = false;
          int winding = 0;
          for (const PathEdge& edge : path.edges) {
            const WindingStep step = edge_winding(edge, q);
            // One edge holding the point is enough to put it on the boundary; the winding sum then
            // has no meaning and is not compared.
            if (!step.off_edge) on = true;
            winding += step.contribution;
          }
          const bool want_on = ring.on_edge(x, y);
          const int want = want_on ? 0 : (ring.inside(x, y) ? ring.inside_winding * sense : 0);
          // The increment comes last in the condition, so it runs only for a real mismatch. The
          // first five are described and the rest only counted, which keeps the output short when
          // a whole region is wrong.
          if ((on != want_on || (!on && winding != want)) && ++mismatches <= 5) {
            ADD_FAILURE() << "doubled point (" << x << ", " << y << "): on edge " << on
                          << ", winding " << winding << "; expected on edge " << want_on
                          << ", winding " << want;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
    }
  }
}

}  // namespace
}  // namespace hv::curves
