#include "curves/sample.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "curves/testing/test_rings.hpp"

namespace hv::curves {
namespace {

using internal::disc;
using internal::fans;
using internal::half_disc_outline;
using internal::polygon;
using internal::rectangle;
using internal::region_from;
using internal::RingBuilder;

const ArcEdge& arc_of(const CurvePath& path, std::size_t edge = 0) {
  return *path.edges.at(edge).arc();
}

// The chords sample_arc gives for edge `edge` of `path` on its own.
std::vector<SampleSegment> chords(const CurvePath& path, std::size_t edge, bool two_edges,
                                  std::int64_t scale = 1) {
  std::vector<SampleSegment> out;
  const auto done = sample_arc(arc_of(path, edge), edge, two_edges, scale, out, kSampleBudget);
  if (!done) ADD_FAILURE() << debug_text(done.error());
  return out;
}

TEST(SampleRegion, LinesKeepTheirVertices) {
  const Region square = region_from(polygon("s", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  const auto sampled = sample_region_default(square);
  ASSERT_TRUE(sampled.has_value()) << debug_text(sampled.error());
  ASSERT_EQ(sampled->rings.size(), 1u);
  EXPECT_EQ(sampled->rings[0].points, (std::vector<Pair64>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(sampled->rings[0].wall_names, (std::vector<std::string>{"se0", "se1", "se2", "se3"}));
  EXPECT_EQ(sampled->chord_error, 0u);
  EXPECT_EQ(edge_count_sum(sampled->rings), 4u);
}

TEST(SampleRegion, OutlineCounterClockwiseOpeningsClockwiseFromLeastPoint) {
  struct Case {
    const char* name;
    CurvePath outline;
    std::vector<CurvePath> openings;
    std::vector<SampledRing> want;
  };
  std::vector<Case> cases;
  cases.push_back({"clockwise outline from a late vertex",
                   polygon("s", {{10, 10}, {10, 0}, {0, 0}, {0, 10}}),
                   {},
                   {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {"se1", "se0", "se3", "se2"}}}});
  // The least point is (0, 0) for x; among the two points with x = 0 the lower one.
  cases.push_back(
      {"counter-clockwise opening comes out clockwise",
       rectangle("o", -100, -100, 100, 100),
       {polygon("a", {{5, 0}, {5, 5}, {0, 5}, {0, 0}})},
       {{{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, {"oe0", "oe1", "oe2", "oe3"}},
        {{{0, 0}, {0, 5}, {5, 5}, {5, 0}}, {"ae2", "ae1", "ae0", "ae3"}}}});
  // Least x ties are broken by y, and the first of equal points counts (never two here).
  cases.push_back(
      {"clockwise opening kept, rotated",
       rectangle("o", -100, -100, 100, 100),
       {polygon("a", {{0, 9}, {3, 3}, {0, 1}})},
       {{{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}}, {"oe0", "oe1", "oe2", "oe3"}},
        {{{0, 1}, {0, 9}, {3, 3}}, {"ae2", "ae0", "ae1"}}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sampled = sample_region_default(region_from(c.outline, c.openings));
    ASSERT_TRUE(sampled.has_value()) << debug_text(sampled.error());
    EXPECT_EQ(sampled->rings, c.want);
  }
}

TEST(SampleArc, QuarterArcsAndTwoEdgeRings) {
  struct Case {
    const char* name;
    std::int64_t r;
    std::int64_t scale;
    bool two_edges;
    std::size_t want_min;
    std::size_t want_max;
  };
  const Case cases[] = {
      {"radius 4999, three edges", 4999, 1, false, 1, 1},
      {"radius 1, three edges", 1, 1, false, 1, 1},
      {"radius 4999, two edges", 4999, 1, true, 2, 2},
      {"radius 9999 at scale 2", 9999, 2, false, 1, 1},
      {"radius 9999 at scale 2, two edges", 9999, 2, true, 2, 2},
      // At 1 mm the quarter needs many chords.
      {"radius 1000000", 1000000, 1, false, 8, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurvePath p = RingBuilder("q", {c.r, 0}).arc({0, c.r}, {0, 0}, false).path(false);
    const auto out = chords(p, 0, c.two_edges, c.scale);
    EXPECT_GE(out.size(), c.want_min);
    EXPECT_LE(out.size(), c.want_max);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().start_x, c.r);
    EXPECT_EQ(out.back().end_y, c.r);
  }
}

TEST(SampleArc, HalfTurnTiesRoundAwayFromZero) {
  // A half circle is split first along the perpendicular of its chord; the midpoint is then
  // exactly the centre plus half the turned chord, here (±2.5, ±2.5), which rounds to (±3, ±3).
  struct Case {
    const char* name;
    Pair64 start;
    Pair64 end;
    Pair64 twice_center;
    bool clockwise;
    Pair64 want_midpoint;
  };
  const Case cases[] = {
      {"over the top, right of the origin", {0, 0}, {5, 0}, {5, 0}, true, {3, 3}},
      {"under, right of the origin", {0, 0}, {5, 0}, {5, 0}, false, {3, -3}},
      {"over the top, left of the origin", {-5, 0}, {0, 0}, {-5, 0}, true, {-3, 3}},
      {"under, left of the origin", {-5, 0}, {0, 0}, {-5, 0}, false, {-3, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CurvePath p =
        RingBuilder("h", c.start).arc(c.end, c.twice_center, c.clockwise).path(false);
    const auto out = chords(p, 0, false);
    std::vector<Pair64> ends;
    for (const SampleSegment& s : out) ends.push_back({s.end_x, s.end_y});
    EXPECT_NE(std::find(ends.begin(), ends.end(), c.want_midpoint), ends.end());
  }
}

// A chord's true sagitta against the real circle, and its rounded-up length, in floating point
// (the test's own measure, independent of the sampler's integer form).
struct ChordMeasure {
  double sagitta;
  double length;
};

ChordMeasure measure(const SampleSegment& s, double cx, double cy, double r) {
  const double mx = (static_cast<double>(s.start_x) + static_cast<double>(s.end_x)) / 2;
  const double my = (static_cast<double>(s.start_y) + static_cast<double>(s.end_y)) / 2;
  const double length = std::hypot(static_cast<double>(s.end_x - s.start_x),
                                   static_cast<double>(s.end_y - s.start_y));
  return {r - std::hypot(mx - cx, my - cy), length};
}

TEST(SampleArc, EveryChordMeetsTheSagittaBound) {
  struct Case {
    std::int64_t r;
    std::int64_t scale;
    Pair64 end;  // on the circle about the origin, from (r, 0)
    bool clockwise;
  };
  std::vector<Case> cases;
  for (std::int64_t r : {5000, 5001, 20000, 123457, 1000000, 999999937, 1000000000}) {
    for (std::int64_t scale : {1, 2}) {
      cases.push_back({r, scale, {0, r}, false});
      cases.push_back({r, scale, {-r, 0}, true});
      cases.push_back({r, scale, {0, r}, true});  // three quarters clockwise
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "r=" << c.r << " scale=" << c.scale << " end=(" << c.end[0]
                                    << "," << c.end[1] << ") cw=" << c.clockwise);
    const CurvePath p = RingBuilder("q", {c.r, 0}).arc(c.end, {0, 0}, c.clockwise).path(false);
    const auto out = chords(p, 0, false, c.scale);
    ASSERT_FALSE(out.empty());
    const double t = 5000.0 * static_cast<double>(c.scale) - 1;
    const mpz_class tt = 5000 * c.scale - 1;
    Pair64 at{c.r, 0};
    for (std::size_t i = 0; i < out.size(); ++i) {
      SCOPED_TRACE(i);
      const SampleSegment& s = out[i];
      EXPECT_EQ((Pair64{s.start_x, s.start_y}), at);  // chords chain from start to end
      at = {s.end_x, s.end_y};
      EXPECT_EQ(s.edge, 0u);
      // The bound for r > t: (C + 2)² + 4t² <= 8·t·r with C the rounded-up chord length.
      const mpz_class dx = s.end_x - s.start_x;
      const mpz_class dy = s.end_y - s.start_y;
      const mpz_class l2 = dx * dx + dy * dy;
      mpz_class len = isqrt(l2);
      if (len * len != l2) len += 1;
      if (c.r > tt) {
        EXPECT_LE((len + 2) * (len + 2) + 4 * tt * tt, 8 * tt * c.r);
      }
      // Measured independently: the chord stays within the tolerance of the arc, and every
      // inner chord end lies within one unit of the circle.
      const ChordMeasure m = measure(s, 0, 0, static_cast<double>(c.r));
      EXPECT_LE(m.sagitta, t + 1);
      const double end_radius =
          std::hypot(static_cast<double>(s.end_x), static_cast<double>(s.end_y));
      EXPECT_LE(std::fabs(end_radius - static_cast<double>(c.r)), 1.0);
    }
    EXPECT_EQ(at, c.end);
  }
}

TEST(SampleArc, BudgetAndLimits) {
  const CurvePath big =
      RingBuilder("b", {1000000000, 0}).arc({-1000000000, 0}, {0, 0}, false).path(false);
  const std::size_t need = chords(big, 0, false).size();
  ASSERT_GT(need, 100u);
  struct Case {
    const char* name;
    std::size_t already;
    std::size_t limit;
    bool ok;
    std::size_t appended;
  };
  const Case cases[] = {
      {"exactly enough", 0, need, true, need},
      {"one short", 0, need - 1, false, 0},
      {"limit already reached", 7, 7, false, 0},
      {"enough after others", 5, need + 5, true, need},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SampleSegment> list(c.already);
    const auto done = sample_arc(arc_of(big), 3, false, 1, list, c.limit);
    EXPECT_LE(list.size(), c.limit);
    if (c.ok) {
      EXPECT_TRUE(done.has_value());
      EXPECT_EQ(list.size(), c.already + c.appended);
    } else {
      EXPECT_EQ(done, std::unexpected(SampleError::too_many_samples("be0")));
      if (c.already == c.limit) {
        EXPECT_EQ(list.size(), c.already);  // nothing appended
      }
    }
  }
}

TEST(SampleArc, MoreThanHalfATurnIsSplitTwiceFirst) {
  // Three quarters of a small circle (radius below the tolerance): the perpendicular split gives
  // pieces of more than a quarter, split again; no chord spans a quarter turn or more.
  const CurvePath p = RingBuilder("m", {1000, 0}).arc({0, -1000}, {0, 0}, false).path(false);
  const auto out = chords(p, 0, false);
  ASSERT_GE(out.size(), 3u);
  for (const SampleSegment& s : out) {
    const mpz_class dot = mpz_class(s.start_x) * s.end_x + mpz_class(s.start_y) * s.end_y;
    const mpz_class cross = mpz_class(s.start_x) * s.end_y - mpz_class(s.start_y) * s.end_x;
    EXPECT_GE(dot, 0);
    EXPECT_GT(cross, 0);
  }
}

// The arc from `start` to `end` about twice_center / 2, named "w".
EdgeSpec::Arc about(Pair64 start, Pair64 end, Pair64 twice_center, bool clockwise) {
  return {"w", {"a", start}, {"b", end}, ArcShape{ArcShape::Center{twice_center, clockwise}}};
}

using ChordPoints = std::expected<std::vector<Pair64>, SampleError>;

ChordPoints chain(std::vector<Pair64> points) { return points; }

TEST(SampleArc, ExactChordPoints) {
  // Each arc sampled on its own; the points are the chord ends from the arc's start to its end,
  // worked out by hand from the split rule (a perpendicular split for half a turn or more than a
  // quarter, u + v otherwise) and the rounded midpoints.
  struct Case {
    const char* name;
    EdgeSpec::Arc arc;
    bool two_edges;
    std::int64_t scale;
    ChordPoints want;
  };
  const Case cases[] = {
      // The two quarter halves of a half turn pass the flatness test at once.
      {"half circle", about({1000, 0}, {-1000, 0}, {0, 0}, false), false, 1,
       chain({{1000, 0}, {0, 1000}, {-1000, 0}})},
      {"half circle, clockwise", about({1000, 0}, {-1000, 0}, {0, 0}, true), false, 1,
       chain({{1000, 0}, {0, -1000}, {-1000, 0}})},
      // 1000/√2 = 707.1 on both axes.
      {"quarter of a two-edge ring", about({1000, 0}, {0, 1000}, {0, 0}, false), true, 1,
       chain({{1000, 0}, {707, 707}, {0, 1000}})},
      // Split at (-707, 707), then each half again at 67.5 degrees from its start.
      {"three quarters", about({1000, 0}, {0, -1000}, {0, 0}, false), false, 1,
       chain({{1000, 0}, {383, 924}, {-707, 707}, {-924, -383}, {0, -1000}})},
      {"three quarters, clockwise", about({1000, 0}, {0, 1000}, {0, 0}, true), false, 1,
       chain({{1000, 0}, {383, -924}, {-707, -707}, {-924, 383}, {0, 1000}})},
      // Radius 20000.5 about (1/2, 1/2): the quarter chord's sagitta of 5858 units is too much
      // for 4999, split once; at scale 2 (tolerance 9999) it stays one chord.
      {"quarter split by flatness", about({20001, 1}, {1, 20001}, {1, 1}, false), false, 1,
       chain({{20001, 1}, {14143, 14143}, {1, 20001}})},
      {"the same, clockwise", about({1, 20001}, {20001, 1}, {1, 1}, true), false, 1,
       chain({{1, 20001}, {14143, 14143}, {20001, 1}})},
      {"the same at scale 2", about({20001, 1}, {1, 20001}, {1, 1}, false), false, 2,
       chain({{20001, 1}, {1, 20001}})},
      // A 1 nm chord under a circle about (1/2, -10^6): alone it is one chord, but the first
      // split of a two-edge ring rounds the midpoint (1/2, 1.25e-7) onto the arc's end.
      {"one-nanometre sliver", about({0, 0}, {1, 0}, {1, -2000000}, true), false, 1,
       chain({{0, 0}, {1, 0}})},
      {"one-nanometre sliver of a two-edge ring", about({0, 0}, {1, 0}, {1, -2000000}, true), true,
       1, std::unexpected(SampleError::wall_out_of_range("w"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto arc = resolve_curve_edge(c.arc);
    ASSERT_TRUE(arc.has_value()) << debug_text(arc.error());
    std::vector<SampleSegment> out;
    const auto done = sample_arc(*arc, 5, c.two_edges, c.scale, out, kSampleBudget);
    if (!c.want) {
      EXPECT_EQ(done, std::unexpected(c.want.error()));
      continue;
    }
    ASSERT_TRUE(done.has_value()) << debug_text(done.error());
    std::vector<Pair64> points;
    for (const SampleSegment& s : out) {
      EXPECT_EQ(s.edge, 5u);
      if (points.empty()) points.push_back({s.start_x, s.start_y});
      EXPECT_EQ(points.back(), (Pair64{s.start_x, s.start_y}));
      points.push_back({s.end_x, s.end_y});
    }
    EXPECT_EQ(points, *c.want);
  }
  // The sliver closed by a line is a valid region that cannot be sampled.
  const std::vector<EdgeSpec> sliver = {{about({0, 0}, {1, 0}, {1, -2000000}, true)},
                                        {EdgeSpec::Line{"l", {"b", {1, 0}}, {"a", {0, 0}}}}};
  auto path = build_path(sliver, true);
  ASSERT_TRUE(path.has_value()) << debug_text(path.error());
  EXPECT_EQ(sample_region_default(region_from(std::move(*path))),
            std::unexpected(SampleError::wall_out_of_range("w")));
}

TEST(SampleRegion, TooManySamplesNamesTheWall) {
  // The outline's half circle needs n chords; openings of lines fill the budget exactly, and one
  // edge more runs it out at the last opening's last wall.
  const CurvePath outline = half_disc_outline();
  const std::size_t n = sample_ring(outline, kSampleBudget, 1).value().size();
  ASSERT_LT(n, 3000u);
  const auto exact =
      sample_region_default(region_from(outline, fans(kSampleBudget - n, 400000000, 1000000)));
  ASSERT_TRUE(exact.has_value()) << debug_text(exact.error());
  EXPECT_EQ(edge_count_sum(exact->rings), kSampleBudget);
  EXPECT_EQ(exact->chord_error, kChordErrorNm);

  const std::vector<CurvePath> over = fans(kSampleBudget - n + 1, 400000000, 1000000);
  EXPECT_EQ(sample_region_default(region_from(outline, over)),
            std::unexpected(SampleError::too_many_samples(over.back().edges.back().name())));

  // The budget runs out inside an arc: the disc sampled after the fans is one chord short.
  const CurvePath disc_ring = disc("d", 0, 0, 1000000000, true);
  const std::size_t disc_first = chords(disc_ring, 0, false).size();
  const CurvePath box = rectangle("o", -2000000000, -2000000000, 2000000000, 2000000000);
  std::vector<CurvePath> openings = fans(kSampleBudget - 4 - (disc_first - 1), 1200000000, 0);
  openings.push_back(disc_ring);
  EXPECT_EQ(sample_region_default(region_from(box, openings)),
            std::unexpected(SampleError::too_many_samples("de0")));
}

TEST(SampleRegion, ChordCuttingANeighbourFails) {
  // Opening 1's top is an arc bulging down into it (centre (0, 750000), radius 1250000), so its
  // chords lie outside it, in the material. Opening 2's apex pokes into the gap between one
  // chord and the arc: the exact region is valid, the sampled one is not.
  const CurvePath outline = rectangle("o", -10000000, -10000000, 10000000, 10000000);
  const CurvePath notch = internal::notch();
  const auto alone = sample_region_default(region_from(outline, {notch}));
  ASSERT_TRUE(alone.has_value()) << debug_text(alone.error());
  const auto arc_chords = chords(notch, 0, false);
  ASSERT_GE(arc_chords.size(), 4u);
  // The apex halfway between chord and arc, then a triangle pointing away from the arc.
  const internal::ChordGap gap = internal::notch_chord_gap(arc_chords[1]);
  ASSERT_GT(gap.sagitta, 100);
  const CurvePath tooth = internal::tooth(gap.apex);
  const Region region = region_from(outline, {notch, tooth});
  EXPECT_EQ(sample_region_default(region),
            std::unexpected(SampleError::sample_crossing("ne0", "te0")));
}

TEST(SampleRegion, OverridesAreMappedAndChecked) {
  // The region is on a half-nanometre grid (scale 2); the override is the same ring on whole
  // nanometres, mapped by v -> 2·v − offset.
  const Region region = region_from(rectangle("o", 0, 0, 20, 20));
  const std::vector<std::optional<CurvePath>> same = {rectangle("w", 1, 2, 11, 12)};
  const auto mapped = sample_region(region, 2, {2, 4}, same);
  ASSERT_TRUE(mapped.has_value()) << debug_text(mapped.error());
  EXPECT_EQ(mapped->rings[0].points, (std::vector<Pair64>{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
  EXPECT_EQ(mapped->rings[0].wall_names, (std::vector<std::string>{"oe0", "oe1", "oe2", "oe3"}));
  EXPECT_EQ(mapped->chord_error, 0u);

  // The first coordinate beyond ±10^12 after the mapping is segment 1's end y; the error names
  // the region's wall of that segment.
  const std::vector<std::optional<CurvePath>> tall = {rectangle("w", 0, 0, 10, 500000000001)};
  EXPECT_EQ(sample_region(region, 2, {0, 0}, tall),
            std::unexpected(SampleError::wall_out_of_range("oe1")));
  EXPECT_EQ(sample_region(region, 2, {0, -1}, tall),
            std::unexpected(SampleError::wall_out_of_range("oe1")));
  EXPECT_TRUE(sample_region(region, 2, {0, 2}, tall).has_value());
  const std::vector<std::optional<CurvePath>> low = {rectangle("w", 0, -500000000001, 10, 0)};
  EXPECT_EQ(sample_region(region, 2, {0, 0}, low),
            std::unexpected(SampleError::wall_out_of_range("oe0")));

  // A ring with an arc, overridden by straight lines: the chord error still says 5000, and the
  // override's straight segment is checked against the ring's exact edges.
  const Region rounded = region_from(RingBuilder("r", {0, 0})
                                         .line({20, 0})
                                         .arc({20, 20}, {40, 20}, false)
                                         .line({0, 20})
                                         .line({0, 0})
                                         .path());
  const std::vector<std::optional<CurvePath>> straight = {rectangle("w", 0, 0, 10, 10)};
  const auto flat = sample_region(rounded, 2, {0, 0}, straight);
  ASSERT_TRUE(flat.has_value()) << debug_text(flat.error());
  EXPECT_EQ(flat->chord_error, kChordErrorNm);
  EXPECT_EQ(flat->rings[0].points, (std::vector<Pair64>{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
  EXPECT_EQ(flat->rings[0].wall_names, (std::vector<std::string>{"re0", "re1", "re2", "re3"}));
  // Missing or absent overrides leave rings as they are.
  const std::vector<std::optional<CurvePath>> none = {std::nullopt};
  EXPECT_EQ(sample_region(rounded, 1, {0, 0}, none), sample_region_default(rounded));
}

SampleSegment seg(Pair64 a, Pair64 b, std::uint64_t edge) {
  return SampleSegment{a[0], a[1], b[0], b[1], edge};
}

// The segments of a polygon ring, one per edge.
std::vector<SampleSegment> ring_segments(const std::vector<Pair64>& v) {
  std::vector<SampleSegment> out;
  for (std::size_t i = 0; i < v.size(); ++i) out.push_back(seg(v[i], v[(i + 1) % v.size()], i));
  return out;
}

std::vector<SampleSegment> shifted(std::vector<SampleSegment> s, std::int64_t dx) {
  for (auto& x : s) {
    x.start_x += dx;
    x.end_x += dx;
  }
  return s;
}

TEST(CheckRingsDisjoint, OrderOfChecks) {
  // Outline 0..100 counter-clockwise, openings clockwise. The lists stand for sampled rings and
  // are altered to show each failure.
  const Region region =
      region_from(rectangle("o", 0, 0, 100, 100),
                  {rectangle("a", 10, 10, 20, 20, true), rectangle("b", 40, 40, 60, 60, true)});
  const auto outline = ring_segments({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const auto outline_cw = ring_segments({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  const auto a = ring_segments({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
  const auto a_ccw = ring_segments({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  const auto b = ring_segments({{40, 40}, {40, 60}, {60, 60}, {60, 40}});
  const auto big_a = ring_segments({{5, 5}, {5, 80}, {80, 80}, {80, 5}});
  const std::vector<SampleSegment> two = {seg({10, 10}, {20, 20}, 0), seg({20, 20}, {10, 10}, 1)};
  struct Case {
    const char* name;
    std::vector<std::vector<SampleSegment>> lists;
    std::expected<void, SampleError> want;
  };
  const std::vector<Case> cases = {
      {"valid", {outline, a, b}, {}},
      {"no segments", {outline, {}, b}, std::unexpected(SampleError::degenerate_ring(1))},
      {"two segments", {outline, two, b}, std::unexpected(SampleError::degenerate_ring(1))},
      {"opening against its orientation",
       {outline, a_ccw, b},
       std::unexpected(SampleError::degenerate_ring(1))},
      {"outline against its orientation",
       {outline_cw, a, b},
       std::unexpected(SampleError::degenerate_ring(0))},
      // Opening a moved onto the outline's right side: its top (wall ae1) crosses oe1.
      {"segments crossing",
       {outline, shifted(a, 85), b},
       std::unexpected(SampleError::sample_crossing("ae1", "oe1"))},
      {"a crossing in ring 1 before a degenerate ring 2",
       {outline, shifted(a, 85), two},
       std::unexpected(SampleError::sample_crossing("ae1", "oe1"))},
      {"a degenerate ring 1 before a crossing in ring 2",
       {outline, two, shifted(b, 50)},
       std::unexpected(SampleError::degenerate_ring(1))},
      {"opening outside the outline",
       {outline, shifted(a, 200), b},
       std::unexpected(SampleError::containment(0, 1))},
      {"opening inside another",
       {outline, big_a, b},
       std::unexpected(SampleError::containment(1, 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_rings_disjoint(region, c.lists), c.want);
  }
}

TEST(SegmentsCross, AllowedSharedEnds) {
  struct Case {
    const char* name;
    Pair64 a0, a1, b0, b1;
    bool end_at_start, start_at_end;
    bool want;
  };
  const Case cases[] = {
      {"apart", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false, false, false},
      {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, true, true},
      {"a's end at b's start, allowed", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true, false, false},
      {"a's end at b's start, not allowed", {0, 0}, {10, 0}, {10, 0}, {10, 10}, false, true, true},
      {"a's start at b's end, allowed", {10, 0}, {10, 10}, {0, 0}, {10, 0}, false, true, false},
      {"collinear continuation, allowed", {0, 0}, {10, 0}, {10, 0}, {20, 0}, true, false, false},
      {"overlap", {0, 0}, {10, 0}, {5, 0}, {20, 0}, true, true, true},
      {"a's end inside b", {0, 0}, {10, 0}, {10, -5}, {10, 5}, true, true, true},
      // Two segments forming a closed pair: both ends shared, both flags needed.
      {"both ends shared, both allowed", {0, 0}, {10, 0}, {10, 0}, {0, 0}, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        segments_cross(EdgeView(c.a0, c.a1), EdgeView(c.b0, c.b1), c.end_at_start, c.start_at_end),
        c.want);
  }
}

// check_rings_disjoint's ring and crossing checks as plain loops in the documented order; the
// pruned search must report the same first failure.
std::expected<void, SampleError> ring_checks_by_loops(
    const Region& region, const std::vector<std::vector<SampleSegment>>& lists) {
  const std::size_t n = lists.size();
  const auto name = [&](std::size_t ring, std::size_t edge) {
    return region.rings[ring].edges[edge].name();
  };
  for (std::size_t b = 0; b < n; ++b) {
    const auto& ring = lists[b];
    i128 a2 = 0;
    for (const SampleSegment& s : ring) {
      a2 += static_cast<i128>(s.start_x) * s.end_y - static_cast<i128>(s.end_x) * s.start_y;
    }
    const bool ccw = region.orientations[b] == 0;
    if (ring.size() < 3 || (ccw ? a2 <= 0 : a2 >= 0)) {
      return std::unexpected(SampleError::degenerate_ring(b));
    }
    const std::size_t edges = region.rings[b].edges.size();
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const SampleSegment& w = ring[i];
      const EdgeView wv({w.start_x, w.start_y}, {w.end_x, w.end_y});
      for (std::size_t l = 0; l < n; ++l) {
        if (l <= b) {
          for (std::size_t j = 0; j < (l == b ? i : lists[l].size()); ++j) {
            const SampleSegment& o = lists[l][j];
            const bool end_at_start = l == b && i + 1 == ring.size() && j == 0;
            const bool start_at_end = l == b && j + 1 == i;
            if (segments_cross(wv, EdgeView({o.start_x, o.start_y}, {o.end_x, o.end_y}),
                               end_at_start, start_at_end)) {
              return std::unexpected(
                  SampleError::sample_crossing(name(b, w.edge), name(l, o.edge)));
            }
          }
        }
        const std::size_t e = w.edge;
        if (!region.rings[b].edges[e].is_arc()) continue;
        for (std::size_t m = 0; m < region.rings[l].edges.size(); ++m) {
          if (l == b && m == e) continue;
          const PathEdge& edge = region.rings[l].edges[m];
          const bool end_at_start = l == b && m == (e + 1) % edges &&
                                    Pair64{w.end_x, w.end_y} == edge.start().position_nm;
          const bool start_at_end = l == b && (m + 1) % edges == e &&
                                    Pair64{w.start_x, w.start_y} == edge.end().position_nm;
          if (segments_cross(wv, EdgeView(edge), end_at_start, start_at_end)) {
            return std::unexpected(SampleError::sample_crossing(name(b, e), name(l, m)));
          }
        }
      }
    }
  }
  return {};
}

TEST(CheckRingsDisjoint, PrunedSearchKeepsTheFirstFailure) {
  std::mt19937_64 random(7);
  const auto draw = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
  };
  constexpr std::int64_t kCell = 3000000;
  int failures = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    std::vector<CurvePath> openings;
    for (int cell = 0; cell < 9; ++cell) {
      if (draw(0, 3) == 0) continue;
      const std::string prefix = "c" + std::to_string(cell) + "_";
      const std::int64_t cx = (cell % 3) * kCell + kCell / 2 + draw(-200000, 200000);
      const std::int64_t cy = (cell / 3) * kCell + kCell / 2 + draw(-200000, 200000);
      // Shapes stay 50 µm inside their cell, so the exact region is always valid.
      if (draw(0, 1) == 0) {
        const std::int64_t r = draw(200000, 1250000);
        openings.push_back(disc(prefix, cx, cy, r, true));
      } else {
        // A rectangle whose right side is a half circle bulging out, or an arc cut into it.
        const std::int64_t r = draw(200000, 800000);
        const std::int64_t h = r / 2;
        const bool concave = draw(0, 1) == 0;
        openings.push_back(
            RingBuilder(prefix, {cx - r, cy - h})
                .line({cx + r, cy - h})
                .arc({cx + r, cy + h}, {2 * (cx + r) + (concave ? 2 * h : 0), 2 * cy}, concave)
                .line({cx - r, cy + h})
                .line({cx - r, cy - h})
                .path());
      }
    }
    const Region region = region_from(rectangle("o", 0, 0, 3 * kCell, 3 * kCell), openings);
    std::vector<std::vector<SampleSegment>> lists;
    for (const CurvePath& ring : region.rings) {
      lists.push_back(sample_ring(ring, kSampleBudget, 1).value());
    }
    // Move some sampled openings a little (across the chord gap) or a lot (onto neighbours).
    for (std::size_t k = 1; k < lists.size(); ++k) {
      if (draw(0, 2) != 0) continue;
      const std::int64_t reach = draw(0, 1) == 0 ? 6000 : 1700000;
      const std::int64_t dx = draw(-reach, reach);
      const std::int64_t dy = draw(-reach, reach);
      for (SampleSegment& s : lists[k]) {
        s.start_x += dx;
        s.end_x += dx;
        s.start_y += dy;
        s.end_y += dy;
      }
    }
    const auto want = ring_checks_by_loops(region, lists);
    const auto got = check_rings_disjoint(region, lists);
    if (!want) {
      ++failures;
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), want.error())
          << debug_text(got.error()) << " vs " << debug_text(want.error());
    } else if (!got) {
      EXPECT_EQ(got.error().code, SampleErrorKind::containment) << debug_text(got.error());
    }
  }
  EXPECT_GT(failures, 30);
}

}  // namespace
}  // namespace hv::curves
