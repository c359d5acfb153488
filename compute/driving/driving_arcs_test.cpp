/*
 * Follows a sketch and its drawn elements through the stages that turn them into a computable
 * boundary. build_drawing_graph sorts elements into rings, open chains and junctions, and
 * drawn_ring_path and slot_ring_spans give rings a direction and curves. bind_arc_drawing joins
 * drawn rings, circles and slots into one profile with span summaries, and drive_arc_drawing and
 * the edit functions carry that on to an outcome. Small helpers build the inputs in whole
 * nanometres, while span starts are compared in doubled coordinates, so that half nanometres stay
 * integers. Ring finding is also compared with a brute-force oracle on random graphs.
 */
#include "compute/driving/driving_arcs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/solids/curved_slot.hpp"

namespace hv::driving {
namespace {

using jobs::internal::offset;
using jobs::internal::point;
using Error = DrivingArcsError;
using curves::ResolvedSpan;

// Lengths are whole nanometres, so one millimetre is 1,000,000.
constexpr std::int64_t kMm = 1000000;

jobs::Sketch points_only(std::vector<jobs::Point> points) {
  jobs::Sketch s;
  s.points = std::move(points);
  return s;
}

// Places the points 1 mm apart on the x axis, the first at x = 1 mm. The graph tests still expect
// squares and triangles from these collinear points, because rings depend on which ids are joined
// and not on positions.
jobs::Sketch named_points(std::initializer_list<const char*> ids) {
  jobs::Sketch s;
  std::int64_t x = 0;
  for (const char* id : ids) s.points.push_back(point(id, x += kMm, 0));
  return s;
}

// A missing curve is what marks an element as straight.
DrawingElement line(std::string id, std::string start, std::string end) {
  return {std::move(id), std::move(start), std::move(end), std::nullopt};
}

DrawingElement arc(std::string id, std::string start, std::string end, ArcCurve curve) {
  return {std::move(id), std::move(start), std::move(end), std::move(curve)};
}

std::vector<std::string> ids(std::initializer_list<const char*> list) {
  return {list.begin(), list.end()};
}

// A failed ASSERT_FALSE returns from this helper only, and the calling test goes on to its next
// check. It has to come first because error() may not be read while a value is present. The kind
// is compared before the whole error, so a mismatch shows which of the two differs.
template <class T>
void expect_error(const std::expected<T, DrivingArcsError>& got, const DrivingArcsError& want) {
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().kind(), want.kind());
  EXPECT_TRUE(got.error() == want);
}

// ---------------------------------------------------------------------------------------------
// DrawingGraph

TEST(DrawingGraph, NoElementsGiveThreeEmptyLists) {
  const auto graph = build_drawing_graph(named_points({"p"}), {});
  ASSERT_TRUE(graph.has_value());
  EXPECT_EQ(*graph, DrawingGraph{});
}

TEST(DrawingGraph, ALineAndAnArcBetweenTwoPointsMakeARing) {
  const std::vector<DrawingElement> elements = {arc("k", "q", "p", ArcCurve::Center{"m", true}),
                                                line("l", "p", "q")};
  const auto graph = build_drawing_graph(named_points({"p", "q", "m"}), elements);
  ASSERT_TRUE(graph.has_value());
  ASSERT_EQ(graph->rings.size(), 1u);
  const DrawnRing& ring = graph->rings[0];
  // A step pairs an element with the point where the walk enters it. k has the least id and p is
  // the lesser of its ends, so the walk starts there and comes back from q along l.
  EXPECT_EQ(ring.steps, (std::vector<RingStep>{{"k", "p"}, {"l", "q"}}));
  // "k" runs from q to p and is entered at p: listed reversed.
  EXPECT_EQ(ring.curves, (std::vector<CurveElement>{{"k", ArcCurve::Center{"m", false}}}));
  EXPECT_EQ(ring.elements, ids({"k", "l"}));
  EXPECT_TRUE(graph->chains.empty());
  EXPECT_TRUE(graph->junctions.empty());
}

// One graph and the lists expected from it. A ring is compared by its sorted element ids only. A
// junction is a point where three or more elements meet, listed with those elements; a chain runs
// between junctions or free ends.
struct GraphCase {
  const char* name;
  std::vector<DrawingElement> elements;
  std::vector<std::vector<std::string>> ring_elements;
  std::vector<OpenChain> chains;
  std::vector<Junction> junctions;
};

TEST(DrawingGraph, RingsChainsAndJunctions) {
  // The order of the rings is compared as well: with two squares sharing c, the one beyond the
  // corner comes before the one holding ab, so rings are not sorted by least id. In the theta, a
  // and b each join three elements, so the closed part is no simple cycle; it yields no ring and
  // splits into three chains from a to b.
  const std::vector<GraphCase> cases = {
      {"square with a pendant line",
       {line("ab", "a", "b"), line("bc", "b", "c"), line("cd", "c", "d"), line("da", "d", "a"),
        line("ae", "a", "e")},
       {ids({"ab", "bc", "cd", "da"})},
       {{"a", "e", ids({"ae"})}},
       {{"a", ids({"ab", "ae", "da"})}}},
      {"two squares sharing a corner",
       {line("ab", "a", "b"), line("bc", "b", "c"), line("cd", "c", "d"), line("da", "d", "a"),
        line("ce", "c", "e"), line("ef", "e", "f"), line("fg", "f", "g"), line("gc", "g", "c")},
       {ids({"ce", "ef", "fg", "gc"}), ids({"ab", "bc", "cd", "da"})},
       {},
       {{"c", ids({"bc", "cd", "ce", "gc"})}}},
      {"a bridge between two triangles",
       {line("ab", "a", "b"), line("bc", "b", "c"), line("ca", "c", "a"), line("cd", "c", "d"),
        line("de", "d", "e"), line("ef", "e", "f"), line("fd", "f", "d")},
       {ids({"de", "ef", "fd"}), ids({"ab", "bc", "ca"})},
       {{"c", "d", ids({"cd"})}},
       {{"c", ids({"bc", "ca", "cd"})}, {"d", ids({"cd", "de", "fd"})}}},
      {"a theta",
       {line("p1", "a", "b"), line("q1", "a", "c"), line("q2", "c", "b"), line("r1", "a", "d"),
        line("r2", "d", "b")},
       {},
       {{"a", "b", ids({"p1"})}, {"a", "b", ids({"q1", "q2"})}, {"a", "b", ids({"r1", "r2"})}},
       {{"a", ids({"p1", "q1", "r1"})}, {"b", ids({"p1", "q2", "r2"})}}},
  };
  // One sketch serves all the cases, so some points touch no element, such as f and g in the
  // pendant case. They must appear in none of the lists.
  const jobs::Sketch sketch = named_points({"a", "b", "c", "d", "e", "f", "g"});
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto graph = build_drawing_graph(sketch, c.elements);
    ASSERT_TRUE(graph.has_value());
    std::vector<std::vector<std::string>> rings;
    for (const DrawnRing& ring : graph->rings) rings.push_back(ring.elements);
    EXPECT_EQ(rings, c.ring_elements);
    EXPECT_EQ(graph->chains, c.chains);
    EXPECT_EQ(graph->junctions, c.junctions);
  }
}

TEST(DrawingGraph, TheWalkStartsAtTheLeastIdFromItsLesserEndpoint) {
  // Listed b, a, c; a runs from r to p, so the walk leaves p along a and meets c at its end.
  const std::vector<DrawingElement> elements = {arc("b", "r", "q", ArcCurve::Through{"t"}),
                                                line("a", "r", "p"),
                                                arc("c", "p", "q", ArcCurve::TangentFrom{"t"})};
  const auto graph = build_drawing_graph(named_points({"p", "q", "r", "t"}), elements);
  ASSERT_TRUE(graph.has_value());
  ASSERT_EQ(graph->rings.size(), 1u);
  // a is drawn from r to p but entered at p. b is drawn from r to q and keeps its direction. c is
  // drawn from p to q but entered at q, so it is reversed and its tangent condition moves to the
  // other end: TangentFrom becomes TangentTo.
  EXPECT_EQ(graph->rings[0].steps, (std::vector<RingStep>{{"a", "p"}, {"b", "r"}, {"c", "q"}}));
  EXPECT_EQ(graph->rings[0].curves, (std::vector<CurveElement>{{"b", ArcCurve::Through{"t"}},
                                                               {"c", ArcCurve::TangentTo{"t"}}}));
}

TEST(DrawingGraph, ReversingAnElementTwiceGivesItBack) {
  const std::vector<DrawingElement> elements = {
      line("l", "p", "q"), arc("t", "p", "q", ArcCurve::Through{"v"}),
      arc("f", "p", "q", ArcCurve::TangentFrom{"v"}), arc("e", "p", "q", ArcCurve::TangentTo{"v"}),
      arc("c", "p", "q", ArcCurve::Center{"v", true})};
  // A via point lies on the arc whichever way it is run, so Through stays as it is. The two
  // tangent kinds swap because start and end swap, and the flag of Center inverts because the
  // turning sense does.
  const std::vector<std::optional<ArcCurve>> once = {
      std::nullopt, ArcCurve::Through{"v"}, ArcCurve::TangentTo{"v"}, ArcCurve::TangentFrom{"v"},
      ArcCurve::Center{"v", false}};
  for (std::size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(elements[i].id);
    const DrawingElement reversed = elements[i].reversed();
    EXPECT_EQ(reversed, (DrawingElement{elements[i].id, "q", "p", once[i]}));
    EXPECT_EQ(reversed.reversed(), elements[i]);
  }
}

TEST(DrawingGraph, ElementRefusals) {
  struct Case {
    const char* name;
    std::vector<DrawingElement> elements;
    DrivingArcsError want;
  };
  // The cases also fix the order of the checks. With several points missing, the curve's own point
  // is reported first, then the start, then the end: the arc from w to z through v names v.
  const std::vector<Case> cases = {
      {"repeated id",
       {line("x", "p", "q"), line("y", "q", "r"), line("x", "r", "p")},
       Error::InvalidElement{"x"}},
      {"start equals end", {line("x", "p", "q"), line("y", "q", "q")}, Error::InvalidElement{"y"}},
      {"bad id", {line("x y", "p", "q")}, Error::InvalidElement{"x y"}},
      {"33-byte id",
       {line(std::string(33, 'x'), "p", "q")},
       Error::InvalidElement{std::string(33, 'x')}},
      {"missing end", {line("x", "p", "z")}, Error::UnknownPoint{"x", "z"}},
      {"missing start before end", {line("x", "w", "z")}, Error::UnknownPoint{"x", "w"}},
      {"curve point first",
       {arc("x", "w", "z", ArcCurve::Through{"v"})},
       Error::UnknownPoint{"x", "v"}},
  };
  // Only p, q and r exist, which makes v, w and z the unknown points.
  const jobs::Sketch sketch = named_points({"p", "q", "r"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(build_drawing_graph(sketch, c.elements), c.want);
  }
}

TEST(DrawingGraph, ALongChainIsWalkedWithoutDeepRecursion) {
  // The graph adds no count limit of its own: 20000 elements in one path, closed into a ring.
  jobs::Sketch sketch;
  std::vector<DrawingElement> elements;
  // Pads the number to five digits so that text order equals number order: 7 becomes p00007, which
  // sorts before p00010. The width is unsigned, so k must stay below 100000 or the subtraction
  // wraps.
  const auto name = [](const char* prefix, int k) {
    std::string digits = std::to_string(k);
    return prefix + std::string(5 - digits.size(), '0') + digits;
  };
  for (int k = 0; k < 20000; ++k) {
    sketch.points.push_back(point(name("p", k), k, 0));
    // The remainder closes the ring: e19999 runs from p19999 back to p00000.
    elements.push_back(line(name("e", k), name("p", k), name("p", (k + 1) % 20000)));
  }
  const auto ring = build_drawing_graph(sketch, elements);
  ASSERT_TRUE(ring.has_value());
  ASSERT_EQ(ring->rings.size(), 1u);
  EXPECT_EQ(ring->rings[0].steps.size(), 20000u);
  // Without the closing element, 19999 elements remain as one chain, reported from its lesser end.
  elements.pop_back();
  const auto chain = build_drawing_graph(sketch, elements);
  ASSERT_TRUE(chain.has_value());
  ASSERT_EQ(chain->chains.size(), 1u);
  EXPECT_EQ(chain->chains[0].from, "p00000");
  EXPECT_EQ(chain->chains[0].to, "p19999");
}

// Two elements share a block when some simple cycle holds both; a block is a ring when it is a
// simple cycle itself. Found by trying every subset of the elements.
std::set<std::vector<std::string>> oracle_rings(const std::vector<DrawingElement>& elements) {
  // Subsets are bits of a 32-bit mask, so m must stay below 32, and the work doubles with each
  // element. The random test passes two to nine elements, at most 511 subsets.
  const std::size_t m = elements.size();
  std::vector<std::size_t> parent(m);
  for (std::size_t i = 0; i < m; ++i) parent[i] = i;
  // Union-find lookup that shortens the path as it goes. It is a std::function because the lambda
  // has to call itself.
  const std::function<std::size_t(std::size_t)> root = [&](std::size_t i) {
    return parent[i] == i ? i : parent[i] = root(parent[i]);
  };
  for (std::uint32_t subset = 1; subset < (1u << m); ++subset) {
    std::map<std::string, int> degree;
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < m; ++i) {
      if (!(subset & (1u << i))) continue;
      members.push_back(i);
      ++degree[elements[i].start];
      ++degree[elements[i].end];
    }
    // A cycle needs at least two elements. Two are enough when they join the same pair of points.
    if (members.size() < 2) continue;
    // Degree two at each touched point admits a union of separate cycles too, for example two
    // triangles with no common point. That is why connectedness is checked next.
    if (!std::all_of(degree.begin(), degree.end(), [](const auto& d) { return d.second == 2; })) {
      continue;
    }
    // Connected: grow from the first member.
    std::set<std::size_t> reached{members[0]};
    // Repeats until a whole pass adds nothing, since a member may touch only one that comes later
    // in the list.
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::size_t i : members) {
        if (reached.contains(i)) continue;
        for (const std::size_t j : reached) {
          const auto& a = elements[i];
          const auto& b = elements[j];
          if (a.start == b.start || a.start == b.end || a.end == b.start || a.end == b.end) {
            reached.insert(i);
            grew = true;
            break;
          }
        }
      }
    }
    if (reached.size() != members.size()) continue;
    // Puts the whole cycle into one block. Cycles that share an element merge through it, even if
    // no single simple cycle was found for the pair at hand.
    for (const std::size_t i : members) parent[root(i)] = root(members[0]);
  }
  std::map<std::size_t, std::vector<std::size_t>> blocks;
  for (std::size_t i = 0; i < m; ++i) blocks[root(i)].push_back(i);
  std::set<std::vector<std::string>> rings;
  for (const auto& [r, block] : blocks) {
    // A block of one is an element that lies on no cycle, so it belongs to a chain.
    if (block.size() < 2) continue;
    std::map<std::string, int> degree;
    for (const std::size_t i : block) {
      ++degree[elements[i].start];
      ++degree[elements[i].end];
    }
    // The block is already connected, so the degree test alone decides whether it is a simple
    // cycle. A theta fails here: its five elements form one block, but two of its points have
    // degree three.
    if (!std::all_of(degree.begin(), degree.end(), [](const auto& d) { return d.second == 2; })) {
      continue;
    }
    std::vector<std::string> names;
    for (const std::size_t i : block) names.push_back(elements[i].id);
    // The block follows the order of the input, which the random test shuffles; sorting makes the
    // names comparable with the sorted elements of a ring.
    std::sort(names.begin(), names.end());
    rings.insert(names);
  }
  return rings;
}

TEST(DrawingGraph, RingsAgreeWithABruteForceOracle) {
  // The constant seed makes a failing trial number repeatable with the same standard library.
  std::mt19937 random(25);
  const jobs::Sketch sketch = named_points({"n0", "n1", "n2", "n3", "n4", "n5"});
  for (int trial = 0; trial < 400; ++trial) {
    // Three to six nodes and two to nine edges. Repeated edges between the same two nodes are
    // allowed, and some of the sketch's points often go unused.
    const int nodes = 3 + static_cast<int>(random() % 4);
    const int edges = 2 + static_cast<int>(random() % 8);
    std::vector<DrawingElement> elements;
    for (int k = 0; k < edges; ++k) {
      const int a = static_cast<int>(random() % nodes);
      // Draws b from one value fewer and steps over a, since an element may not start and end at
      // the same point. With four nodes and a = 2, the draws 0, 1, 2 become 0, 1, 3.
      int b = static_cast<int>(random() % (nodes - 1));
      if (b >= a) ++b;
      elements.push_back(
          line("e" + std::to_string(k), "n" + std::to_string(a), "n" + std::to_string(b)));
    }
    std::shuffle(elements.begin(), elements.end(), random);
    SCOPED_TRACE(trial);
    const auto graph = build_drawing_graph(sketch, elements);
    ASSERT_TRUE(graph.has_value());
    std::set<std::vector<std::string>> rings;
    std::size_t in_rings = 0;
    for (const DrawnRing& ring : graph->rings) {
      rings.insert(ring.elements);
      in_rings += ring.elements.size();
    }
    // The sets ignore the order of the rings, which the oracle does not model. The count below
    // then shows that no element was dropped or listed twice overall.
    EXPECT_EQ(rings, oracle_rings(elements));
    // Every element is in exactly one ring or one chain.
    std::size_t in_chains = 0;
    for (const OpenChain& chain : graph->chains) in_chains += chain.elements.size();
    EXPECT_EQ(in_rings + in_chains, elements.size());
  }
}

// ---------------------------------------------------------------------------------------------
// ArcRings

SolvedPointMap positions(std::initializer_list<std::pair<const char*, profiles::Point2>> list) {
  SolvedPointMap map;
  for (const auto& [id, at] : list) map[id] = at;
  return map;
}

TEST(ArcRings, ATangentToArcAlongItsChordIsABadEdge) {
  const std::vector<RingStep> steps = {{"l", "a"}, {"k", "b"}};
  CurveMap curves;
  curves.emplace("k", ArcCurve::TangentTo{"t"});
  // k runs from b back to a, and a, b and t all lie on y = 0. The tangent asked for at a is
  // therefore the chord itself, and no circle through both a and b can have it.
  const auto map = positions({{"a", {0, 0}}, {"b", {kMm, 0}}, {"t", {3 * kMm, 0}}});
  expect_error(
      drawn_ring_path(steps, map, curves),
      Error::BadEdge{"k", curves::PathError::from_arc({curves::ArcErrorKind::no_circle, {}}, 1)});
}

TEST(ArcRings, ATangentToArcEndsAlongItsTangent) {
  // The arc from b back to a, tangent at a to the line from a to t = (0, -1 mm): a half circle
  // above the chord, run counter-clockwise.
  const std::vector<RingStep> steps = {{"l", "a"}, {"k", "b"}};
  CurveMap curves;
  curves.emplace("k", ArcCurve::TangentTo{"t"});
  // The tangent at a is vertical, so the centre lies on y = 0, midway between a and b at (1, 0)
  // mm. The radius is 1 mm, which is also the top of the bounds, and the arc reaches a heading
  // down towards t.
  const auto map = positions({{"a", {0, 0}}, {"b", {2 * kMm, 0}}, {"t", {0, -kMm}}});
  const auto path = drawn_ring_path(steps, map, curves);
  ASSERT_TRUE(path.has_value());
  const curves::ArcEdge* k = path->edges[1].arc();
  ASSERT_NE(k, nullptr);
  EXPECT_FALSE(k->clockwise);
  EXPECT_EQ(k->center(), (curves::Pair128{kMm, 0}));
  EXPECT_EQ(k->bounds.max_y, kMm);
}

TEST(ArcRings, AStepWithoutAPositionIsADrivingError) {
  const std::vector<RingStep> steps = {{"l", "a"}, {"k", "b"}};
  CurveMap curves;
  curves.emplace("k", ArcCurve::Through{"v"});
  // b is the end of l and the start of k; the error names l, the first step that needs it. In the
  // second call both ends are known, and the missing via point is charged to k, the element whose
  // curve uses it.
  expect_error(drawn_ring_path(steps, positions({{"a", {0, 0}}, {"v", {kMm, kMm}}}), curves),
               Error::Driving{DrivingError::UnknownPoint{"l", "b"}});
  expect_error(drawn_ring_path(steps, positions({{"a", {0, 0}}, {"b", {kMm, 0}}}), curves),
               Error::Driving{DrivingError::UnknownPoint{"k", "v"}});
}

// Centres are 100000 nm apart and the width is 20000 nm, so the sides lie 10000 nm either side of
// x = 0.
profiles::WireSlot vertical_slot() {
  return {{profiles::End{"c0", {0, 0}, "end0"}, profiles::End{"c1", {0, 100000}, "end1"}},
          {"left", "right"},
          20000};
}

// The two positions use different units: start is in doubled coordinates, the centre in plain
// nanometres. An end centred at y = 100000 thus goes with a start at y = 200000.
ResolvedSpan span_arc(std::string wall, std::array<std::int64_t, 2> start, std::int64_t cx,
                      std::int64_t cy, bool clockwise) {
  return solids::integer_arc_span(std::move(wall), start, cx, cy, clockwise);
}

ResolvedSpan span_line(std::string wall, std::array<std::int64_t, 2> start) {
  return {std::move(wall), start, curves::Support{curves::Support::Line{}}};
}

TEST(ArcRings, SlotSpansOfAVerticalSlot) {
  // The flag selects a clockwise ring. Half the width is 10000 nm, doubled to 20000, which gives
  // the x values of ±20000. Both directions begin at the least start, compared by x and then by y:
  // (-20000, 0).
  EXPECT_EQ(slot_ring_spans(vertical_slot(), false),
            (std::vector<ResolvedSpan>{span_arc("end0", {-20000, 0}, 0, 0, false),
                                       span_line("right", {20000, 0}),
                                       span_arc("end1", {20000, 200000}, 0, 100000, false),
                                       span_line("left", {-20000, 200000})}));
  EXPECT_EQ(slot_ring_spans(vertical_slot(), true),
            (std::vector<ResolvedSpan>{
                span_line("left", {-20000, 0}), span_arc("end1", {-20000, 200000}, 0, 100000, true),
                span_line("right", {20000, 200000}), span_arc("end0", {20000, 0}, 0, 0, true)}));
}

TEST(ArcRings, SlotSpansOfAHorizontalSlotListedBackwards) {
  // Ends listed right to left: the first end is still the one with the greater centre.
  const profiles::WireSlot slot{
      {profiles::End{"c0", {100000, 0}, "east"}, profiles::End{"c1", {0, 0}, "west"}},
      {"low", "high"},
      20000};
  // Facing from the first end to the second, the first side is on the left. Here that direction is
  // west, so low is the left side, just as left is in the vertical slot that runs upwards. The
  // ring again begins at the least start, (0, -20000).
  EXPECT_EQ(slot_ring_spans(slot, false),
            (std::vector<ResolvedSpan>{
                span_line("low", {0, -20000}), span_arc("east", {200000, -20000}, 100000, 0, false),
                span_line("high", {200000, 20000}), span_arc("west", {0, 20000}, 0, 0, false)}));
}

// ---------------------------------------------------------------------------------------------
// ArcBinding

DrawnShape drawn(std::initializer_list<std::pair<const char*, const char*>> steps) {
  DrawnShape shape;
  for (const auto& [element, from] : steps) shape.steps.push_back({element, from});
  return shape;
}

// A 10 mm square A B C D and a triangle T0 (2, 2), T1 (4, 2), T2 (3, 4) mm; the remaining points
// serve the arcs, circles and slots of the tests. Only the points the edits need are tied by
// offsets: V (the via of an arc on DA) lies 3 mm right of K, and T2 3 mm above R.
jobs::Sketch drawing_sketch() {
  // The order of the points matters: CircleLimits moves P through its index, 11, so a new point
  // belongs after it.
  jobs::Sketch s = points_only(
      {point("A", 0, 0), point("B", 10 * kMm, 0), point("C", 10 * kMm, 10 * kMm),
       point("D", 0, 10 * kMm), point("T0", 2 * kMm, 2 * kMm), point("T1", 4 * kMm, 2 * kMm),
       point("T2", 3 * kMm, 4 * kMm), point("K", -5 * kMm, 5 * kMm), point("V", -2 * kMm, 5 * kMm),
       point("R", 0, kMm), point("M", 0, 5 * kMm), point("P", 7 * kMm, 7 * kMm),
       point("S0", 6 * kMm, 3 * kMm), point("S1", 8 * kMm, 3 * kMm)});
  // The stored positions already meet both offsets: K.x + 3 = -5 + 3 = -2 mm is V.x, and R.y + 3 =
  // 1 + 3 = 4 mm is T2.y. Driving the unedited sketch therefore leaves the points where they are.
  s.constraints = {offset("vx", jobs::Axis::x, "K", "V", 3 * kMm),
                   offset("t2y", jobs::Axis::y, "R", "T2", 3 * kMm)};
  return s;
}

// Both shapes are drawn counter-clockwise. An element ends where the next step starts, and the
// last one closes on the first point.
DrawnShape square() { return drawn({{"ab", "A"}, {"bc", "B"}, {"cd", "C"}, {"da", "D"}}); }
DrawnShape triangle() { return drawn({{"t0", "T0"}, {"t1", "T1"}, {"t2", "T2"}}); }

ArcDrawing drawing(std::vector<RingShape> rings, std::vector<CurveElement> curves = {}) {
  // The 5000 is the depth in nanometres, which comes back as depth_nm of a resolved boundary.
  return {drawing_sketch(), std::move(rings), 5000, std::move(curves)};
}

TEST(ArcBinding, CountAndNameRefusals) {
  std::vector<CurveElement> many;
  // These ids name no element of the square either, so the test also shows that the count is
  // checked before the curves are matched to rings.
  for (int i = 0; i < 513; ++i) many.push_back({"c" + std::to_string(i), ArcCurve::Through{"V"}});
  ArcDrawing too_many = drawing({square()}, many);
  too_many.sketch.points.clear();  // never read
  expect_error(bind_arc_drawing(too_many), Error::TooMany{});

  expect_error(bind_arc_drawing(drawing(
                   {square()}, {{"da", ArcCurve::Through{"V"}}, {"da", ArcCurve::Through{"K"}}})),
               Error::DuplicateId{"da"});
  expect_error(bind_arc_drawing(drawing({square()}, {{"xy", ArcCurve::Through{"V"}}})),
               Error::ArcOutsideRings{"xy"});
  // Circles and drawn elements share one set of ids, so a circle may not take the name of a wall
  // of the square.
  expect_error(bind_arc_drawing(drawing({square(), DrivenCircle{"cd", "P", 2 * kMm}})),
               Error::DuplicateId{"cd"});
}

TEST(ArcBinding, CircleLimits) {
  struct Case {
    std::int64_t x;
    std::uint64_t diameter;
    bool accepted;
  };
  // The first row fails on its diameter alone. In the others the radius is 10000 nm: a centre at
  // 999999990000 puts the far edge at exactly 1000000000000 and is accepted, while one nanometre
  // more on either side of the origin is refused.
  const std::vector<Case> cases = {{0, 19999, false},
                                   {999999990000, 20000, true},
                                   {999999990001, 20000, false},
                                   {-999999990001, 20000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ArcDrawing d = drawing({square(), DrivenCircle{"bore", "P", c.diameter}});
    // Index 11 is P, the centre of the circle. The accepted centre is about a kilometre from the
    // 10 mm square, so binding does not decide whether an opening lies inside the outline.
    d.sketch.points[11].xy_nm = {c.x, 0};
    const auto bound = bind_arc_drawing(d);
    if (c.accepted) {
      ASSERT_TRUE(bound.has_value());
      // The first span of a circle starts at its leftmost point, x minus 10000 nm, here in doubled
      // coordinates.
      EXPECT_EQ(bound->summaries[1].spans[0].start_twice_nm,
                (std::array<std::int64_t, 2>{2 * c.x - 20000, 0}));
    } else {
      expect_error(bound, Error::Driving{DrivingError::InvalidProfile{
                              {.kind = profiles::ProfileErrorKind::coordinates, .contour = 1}}});
    }
  }
}

TEST(ArcBinding, AClockwiseDrawnOutlineComesOutCounterClockwise) {
  const auto bound =
      bind_arc_drawing(drawing({drawn({{"ad", "A"}, {"dc", "D"}, {"cb", "C"}, {"ba", "B"}})}));
  ASSERT_TRUE(bound.has_value());
  EXPECT_TRUE(bound->rings[0].flipped);
  const auto& spans = bound->summaries[0].spans;
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[0].wall, "ba");  // A to B first: counter-clockwise from the least start
  EXPECT_EQ(spans[0].start_twice_nm, (std::array<std::int64_t, 2>{0, 0}));
  EXPECT_EQ(spans[1].wall, "cb");
  EXPECT_EQ(bound->walls.at("ba"), "ba");

  const auto straight = bind_arc_drawing(drawing({square(), triangle()}));
  ASSERT_TRUE(straight.has_value());
  // The flag compares the drawn direction with counter-clockwise, not with the direction in which
  // the ring is bound. An opening drawn counter-clockwise is therefore unflipped although its
  // spans run clockwise.
  EXPECT_FALSE(straight->rings[0].flipped);
  EXPECT_FALSE(straight->rings[1].flipped);  // drawn counter-clockwise, bound clockwise
  EXPECT_EQ(straight->summaries[1].spans[0].wall, "t2");  // T0 to T2 first
  EXPECT_EQ(straight->summaries[1].spans[1].wall, "t1");
}

TEST(ArcBinding, PromoteRingReversesBothMovedRings) {
  const DrivenSlot slot{"slot", "S0", "se0", "S1", "se1", "ss0", "ss1", 1 * kMm, false};
  auto bound =
      bind_arc_drawing(drawing({square(), triangle(), DrivenCircle{"bore", "P", 2 * kMm}, slot},
                               {{"da", ArcCurve::Through{"V"}}}));
  ASSERT_TRUE(bound.has_value());
  // promote_ring changes the drawing in place, so the expected values have to come from a copy.
  const BoundDrawing before = *bound;
  // Ring 2 and the outer ring trade places. An outer ring runs counter-clockwise and an opening
  // clockwise, so the spans of both must be reversed; the others stay as they were. The ring
  // number in a summary belongs to the position and does not travel with the shape.
  promote_ring(*bound, 2);
  EXPECT_EQ(bound->summaries[0].ring, 0u);
  EXPECT_EQ(bound->summaries[2].ring, 2u);
  EXPECT_EQ(bound->summaries[0].spans,
            solids::split_circle_spans("bore", {7 * kMm, 7 * kMm}, 2 * kMm, false));
  EXPECT_EQ(bound->summaries[2].spans, solids::reverse_ring(before.summaries[0].spans));
  EXPECT_EQ(bound->summaries[2].spans.front().start_twice_nm, (std::array<std::int64_t, 2>{0, 0}));
  EXPECT_TRUE(std::holds_alternative<DrivenCircle>(bound->drawing.rings[0]));
  EXPECT_EQ(bound->rings[2], before.rings[0]);
  // Openings are counted from zero without the outer ring, so ring 2 is holes[1].
  EXPECT_EQ(bound->profile.holes[1], before.profile.outer);
  EXPECT_EQ(bound->summaries[1], before.summaries[1]);

  promote_ring(*bound, 3);  // the slot's spans are reversed, not rebuilt
  // The first promotion did not touch the slot, so its earlier summary still serves as the
  // reference.
  EXPECT_EQ(bound->summaries[0].spans, solids::reverse_ring(before.summaries[3].spans));
  EXPECT_EQ(bound->summaries[0].spans, slot_ring_spans(*before.profile.holes[2].as_slot(), false));
}

TEST(ArcBinding, LookupsOfWallsAndShapes) {
  const DrivenSlot slot{"slot", "S0", "se0", "S1", "se1", "ss0", "ss1", 1 * kMm, false};
  const auto bound = bind_arc_drawing(drawing({square(), DrivenCircle{"bore", "P", 2 * kMm}, slot},
                                              {{"da", ArcCurve::Through{"V"}}}));
  ASSERT_TRUE(bound.has_value());
  const curves::ArcEdge* da = find_wall_binding(bound->rings, "da");
  ASSERT_NE(da, nullptr);
  // Bindings exist for arcs only; a straight wall such as ab has none, and the result is null.
  EXPECT_EQ(find_wall_binding(bound->rings, "ab"), nullptr);
  // An end or side wall of a slot leads to the slot's id, whereas a circle is the owner of its own
  // wall.
  EXPECT_EQ(wall_owner(bound->walls, "ss1"), "slot");
  EXPECT_EQ(wall_owner(bound->walls, "bore"), "bore");
  EXPECT_EQ(wall_owner(bound->walls, "nothing"), std::nullopt);
  // This lookup finds slots by the names of their walls. Drawn elements are not such contours, so
  // da gives no result.
  EXPECT_EQ(find_contour_with_edge_id(bound->drawing.rings, "se0"), "slot");
  EXPECT_EQ(find_contour_with_edge_id(bound->drawing.rings, "da"), std::nullopt);
  ArcDrawing copy = bound->drawing;
  ASSERT_NE(find_contour_by_id(copy.rings, "slot"), nullptr);
  // The pointer leads to the size of the shape, for a slot its width. Only the id of the whole
  // shape matches, not that of one of its walls.
  EXPECT_EQ(*find_contour_by_id(copy.rings, "slot"), 1u * kMm);
  EXPECT_EQ(find_contour_by_id(copy.rings, "se0"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// DrivenArcs

TEST(DrivenArcs, StraightDrawingsGiveProfileOperations) {
  const auto lines = drive_arc_drawing(drawing({square(), triangle()}));
  ASSERT_TRUE(lines.has_value());
  const auto* op = std::get_if<ArcOutcome::OperationOutcome>(&lines->outcome);
  ASSERT_NE(op, nullptr);
  // The index of the variant is compared with the enumerator, so the alternatives must be kept in
  // the same order as OperationKind. A slot among straight rings selects profile_v2 instead, as
  // the second half shows.
  EXPECT_EQ(op->operation.index(), static_cast<std::size_t>(jobs::OperationKind::profile));

  const DrivenSlot slot{"slot", "S0", "se0", "S1", "se1", "ss0", "ss1", 1 * kMm, false};
  const auto slotted = drive_arc_drawing(drawing({square(), slot}));
  ASSERT_TRUE(slotted.has_value());
  const auto* v2 = std::get_if<ArcOutcome::OperationOutcome>(&slotted->outcome);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->operation.index(), static_cast<std::size_t>(jobs::OperationKind::profile_v2));
}

TEST(DrivenArcs, ACenterArcWallGivesAResolvedBoundary) {
  // The centre M is midway between D and A. Running counter-clockwise from D at (0, 10) mm to A,
  // the wall bulges outwards to x = -5 mm.
  ArcDrawing d = drawing({square()}, {{"da", ArcCurve::Center{"M", false}}});
  const auto driven = drive_arc_drawing(d);
  ASSERT_TRUE(driven.has_value());
  const auto* resolved = std::get_if<ArcOutcome::ResolvedBoundary>(&driven->outcome);
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(resolved->boundary.schema, "resolved-prism-half-nm-v1");
  EXPECT_EQ(resolved->boundary.depth_nm, 5000);
  const auto& outline = resolved->boundary.outline;
  const auto da = std::find_if(outline.begin(), outline.end(),
                               [](const ResolvedSpan& s) { return s.wall == "da"; });
  ASSERT_NE(da, outline.end());
  // Only the support is compared, so the start passed here need not be D, where da begins. It is
  // A, which lies on the same circle and so gives the same 5 mm radius.
  EXPECT_EQ(da->support, solids::integer_arc_span("da", {0, 0}, 0, 5 * kMm, false).support);
  EXPECT_TRUE(solids::compute_curve_prism(resolved->boundary).has_value());
}

TEST(DrivenArcs, OpeningsAreOrderedByTheirFirstStart) {
  jobs::Sketch s = drawing_sketch();
  for (auto [id, x, y] : std::initializer_list<std::tuple<const char*, std::int64_t, std::int64_t>>{
           {"U0", 1, 5}, {"U1", 2, 5}, {"U2", 1, 6}, {"W0", 1, 1}, {"W1", 2, 1}, {"W2", 1, 2}}) {
    s.points.push_back(point(id, x * kMm, y * kMm));
  }
  ArcDrawing d{s,
               {square(), drawn({{"u0", "U0"}, {"u1", "U1"}, {"u2", "U2"}}),
                drawn({{"w0", "W0"}, {"w1", "W1"}, {"w2", "W2"}})},
               5000,
               {{"da", ArcCurve::Center{"M", false}}}};
  const auto driven = drive_arc_drawing(d);
  ASSERT_TRUE(driven.has_value());
  // Entries are indices into the drawn rings. The third ring starts at (1, 1) mm and the second at
  // (1, 5) mm, so they change places, while the outline stays first. The first opening then starts
  // at (2, 2) mm in doubled coordinates.
  EXPECT_EQ(driven->ring_order, (std::vector<std::uint64_t>{0, 2, 1}));
  const auto* resolved = std::get_if<ArcOutcome::ResolvedBoundary>(&driven->outcome);
  ASSERT_NE(resolved, nullptr);
  ASSERT_EQ(resolved->boundary.openings.size(), 2u);
  EXPECT_EQ(resolved->boundary.openings[0].front().start_twice_nm,
            (std::array<std::int64_t, 2>{2 * kMm, 2 * kMm}));
}

TEST(DrivenArcs, AnOpeningTooCloseToAnOuterSlotIsRefusedAsAProfile) {
  // An outer slot of radius 2 mm about (0, 0) and (10, 0) mm, and a triangle one of whose corners
  // lies 1 µm inside the right end's arc, between two of its samples.
  jobs::Sketch s = points_only({point("E0", 0, 0), point("E1", 10 * kMm, 0),
                                point("H0", 10 * kMm + 1996591, 98087), point("H1", 8 * kMm, kMm),
                                point("H2", 8 * kMm, -kMm)});
  // H0 is about 1998999 nm from the right end's centre, against a radius of 2000000 nm.
  const DrivenSlot outer{"outer", "E0", "w0", "E1", "w1", "s0", "s1", 4 * kMm, false};
  const auto driven =
      drive_arc_drawing({s, {outer, drawn({{"h0", "H0"}, {"h1", "H1"}, {"h2", "H2"}})}, 5000, {}});
  // Driving itself succeeds; a refusal by the profile stage is carried in the outcome, not as an
  // error of the call.
  ASSERT_TRUE(driven.has_value());
  const auto* refused = std::get_if<ArcOutcome::ProfileRefused>(&driven->outcome);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->error.kind, profiles::ProfileErrorKind::clearance);
}

TEST(DrivenArcs, AHalfNanometreFrameOverflowNamesTheFirstHalfNanometreSpan) {
  constexpr std::int64_t kFar = 900000000000;
  jobs::Sketch s =
      points_only({point("A", -kFar, -kFar), point("B", kFar, -kFar), point("C", kFar, kFar),
                   point("D", -kFar, kFar), point("E", -kFar, kMm), point("F", -kFar, -kMm),
                   point("M", -kFar, 0), point("P", 0, 0)});
  ArcDrawing d{
      s,
      {drawn({{"ab", "A"}, {"bc", "B"}, {"cd", "C"}, {"de", "D"}, {"ef", "E"}, {"fa", "F"}}),
       DrivenCircle{"hole", "P", 20001}},
      5000,
      {{"ef", ArcCurve::Center{"M", false}}}};
  const auto driven = drive_arc_drawing(d);
  ASSERT_TRUE(driven.has_value());
  const auto* refused = std::get_if<ArcOutcome::PrismRefused>(&driven->outcome);
  ASSERT_NE(refused, nullptr);
  // The note gives the ring index and the wall. The corner and centre coordinates are whole
  // nanometres, but a diameter of 20001 puts the edge of the hole 10000.5 nm from its centre, so
  // this is the span that needs half nanometres.
  EXPECT_EQ(std::get<HalfNmNote>(refused->reason), (HalfNmNote{1, "hole"}));
}

TEST(DrivenArcs, DragsMayTurnAThroughArcOverAndOffsetsMayNot) {
  const auto state = drive_arc_drawing(drawing({square()}, {{"da", ArcCurve::Through{"V"}}}));
  ASSERT_TRUE(state.has_value());
  const bool sense = find_wall_binding(state->rings, "da")->clockwise;

  // V moves from x = -2 to x = 2 mm, to the other side of the chord from D to A, so the arc
  // through it turns the other way.
  const auto dragged = drag_and_redrive(*state, "V", {2 * kMm, 5 * kMm});
  ASSERT_TRUE(dragged.has_value());
  EXPECT_NE(find_wall_binding(dragged->rings, "da")->clockwise, sense);

  const ArcDrawing drawing_before = state->drawing;
  const auto rings_before = state->rings;
  // An offset of 7 mm from K puts V at x = 2 mm, the very position the drag accepted. An offset
  // edit compares the sense of the arcs before and after and refuses the change.
  expect_error(set_offset_and_redrive(*state, "vx", 7 * kMm), Error::BindingChanged{"da"});
  EXPECT_EQ(state->drawing, drawing_before);
  EXPECT_EQ(state->rings, rings_before);
  // 2 mm from K at x = -5 gives x = -3, still left of the chord, so the sense is kept.
  const auto shortened = set_offset_and_redrive(*state, "vx", 2 * kMm);
  ASSERT_TRUE(shortened.has_value());
  EXPECT_EQ(shortened->positions.at("V"), (profiles::Point2{-3 * kMm, 5 * kMm}));
}

TEST(DrivenArcs, EditRefusals) {
  const auto state = drive_arc_drawing(drawing({square(), triangle()}));
  ASSERT_TRUE(state.has_value());
  struct Case {
    const char* name;
    std::function<std::expected<DrivenArcs, DrivingArcsError>(const DrivenArcs&)> edit;
    DrivingArcsError want;
  };
  // An offset of 0.5 mm above R at y = 1 mm puts T2 at y = 1.5 mm, below T0 and T1 at y = 2 mm,
  // and the triangle turns over. The 1 in the error is its ring index. ab is a drawn element:
  // neither a constraint nor a shape with a diameter.
  const std::vector<Case> cases = {
      {"opening reversed",
       [](const DrivenArcs& s) { return set_offset_and_redrive(s, "t2y", 500000); },
       Error::Driving{DrivingError::OrientationFlipped{1}}},
      {"not an offset", [](const DrivenArcs& s) { return set_offset_and_redrive(s, "ab", 1); },
       Error::Driving{DrivingError::NotADistance{"ab"}}},
      {"drawn id as a diameter",
       [](const DrivenArcs& s) { return set_diameter_and_drive(s, "ab", kMm); },
       Error::Driving{DrivingError::UnknownShape{"ab"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The copies show that a refused edit leaves the state it was given unchanged.
    const ArcDrawing drawing_before = state->drawing;
    const auto rings_before = state->rings;
    expect_error(c.edit(*state), c.want);
    EXPECT_EQ(state->drawing, drawing_before);
    EXPECT_EQ(state->rings, rings_before);
  }
  // A drag reversing the opening is not compared by its flipped flags.
  const auto dragged = drag_and_redrive(*state, "T2", {3 * kMm, 1500000});
  ASSERT_TRUE(dragged.has_value());
  // T2 is at the same height as in the refused offset edit, yet here the turned ring is only
  // recorded in the flag.
  EXPECT_TRUE(dragged->rings[1].flipped);
}

TEST(DrivenArcs, DiameterEditsDriveWithoutComparison) {
  const auto state = drive_arc_drawing(drawing({square(), DrivenCircle{"bore", "P", 2 * kMm}}));
  ASSERT_TRUE(state.has_value());
  // Without arcs only the circle's first span, which carries its id, names a wall.
  EXPECT_EQ(state->walls,
            (WallMap{{"ab", "ab"}, {"bc", "bc"}, {"bore", "bore"}, {"cd", "cd"}, {"da", "da"}}));
  const auto grown = set_diameter_and_drive(*state, "bore", 3 * kMm);
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(std::get<DrivenCircle>(grown->drawing.rings[1]).diameter_nm, 3u * kMm);
  // With P at (7, 7) mm, a radius of 3 mm reaches x = 10 and y = 10, where two walls of the square
  // lie. The edit still returns a value, with the refusal in its outcome; at 3 mm diameter the
  // circle ends at 8.5 mm, clear of both.
  const auto touching = set_diameter_and_drive(*state, "bore", 6 * kMm);
  ASSERT_TRUE(touching.has_value());
  const auto* refused = std::get_if<ArcOutcome::ProfileRefused>(&touching->outcome);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->error.kind, profiles::ProfileErrorKind::touching);
}

}  // namespace
}  // namespace hv::driving
