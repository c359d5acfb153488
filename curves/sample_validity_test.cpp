// Sampled regions checked by an independent geometry library: every sampled ring is a simple
// polygon of the right orientation, no two rings meet, and the openings lie inside the outline
// and outside each other.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/internal/test_rings.hpp"
#include "curves/sample.hpp"

namespace hv::curves {
namespace {

using internal::polygon;
using internal::rectangle;
using internal::RingBuilder;

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Segment = Kernel::Segment_2;
using Polygon = CGAL::Polygon_2<Kernel>;

// Every coordinate here is below 2^53 in magnitude, so the kernel's doubles hold the points
// exactly and its predicates decide exactly.
Polygon to_polygon(const SampledRing& ring) {
  Polygon p;
  for (const Pair64& v : ring.points) {
    p.push_back(Point(static_cast<double>(v[0]), static_cast<double>(v[1])));
  }
  return p;
}

void expect_valid(const SampledRegion& sampled) {
  std::vector<Polygon> rings;
  for (const SampledRing& r : sampled.rings) rings.push_back(to_polygon(r));
  // Orientation and sides are defined for simple polygons only.
  for (std::size_t i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "ring " << i);
    ASSERT_GE(rings[i].size(), 3u);
    ASSERT_TRUE(rings[i].is_simple());
  }
  for (std::size_t i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "ring " << i);
    EXPECT_EQ(rings[i].orientation(), i == 0 ? CGAL::COUNTERCLOCKWISE : CGAL::CLOCKWISE);
    if (i == 0) continue;
    EXPECT_EQ(rings[0].bounded_side(rings[i][0]), CGAL::ON_BOUNDED_SIDE);
    for (std::size_t j = 1; j < rings.size(); ++j) {
      if (j == i) continue;
      EXPECT_EQ(rings[j].bounded_side(rings[i][0]), CGAL::ON_UNBOUNDED_SIDE) << "inside " << j;
    }
  }
  for (std::size_t a = 0; a < rings.size(); ++a) {
    for (std::size_t b = a + 1; b < rings.size(); ++b) {
      for (auto ea = rings[a].edges_begin(); ea != rings[a].edges_end(); ++ea) {
        for (auto eb = rings[b].edges_begin(); eb != rings[b].edges_end(); ++eb) {
          if (CGAL::do_intersect(*ea, *eb)) {
            ADD_FAILURE() << "rings " << a << " and " << b << " meet: " << *ea << " / " << *eb;
            return;
          }
        }
      }
    }
  }
}

CurvePath disc(const std::string& prefix, std::int64_t cx, std::int64_t cy, std::int64_t r,
               bool clockwise) {
  return RingBuilder(prefix, {cx + r, cy})
      .arc({cx - r, cy}, {2 * cx, 2 * cy}, clockwise)
      .arc({cx + r, cy}, {2 * cx, 2 * cy}, clockwise)
      .path();
}

// A slot of width 2w from (x0, y) to (x1, y) with round ends.
CurvePath slot(const std::string& prefix, std::int64_t x0, std::int64_t x1, std::int64_t y,
               std::int64_t w) {
  return RingBuilder(prefix, {x0, y - w})
      .line({x1, y - w})
      .arc({x1, y + w}, {2 * x1, 2 * y}, false)
      .line({x0, y + w})
      .arc({x0, y - w}, {2 * x0, 2 * y}, false)
      .path();
}

// A rectangle with its corners rounded by quarter arcs of radius r.
CurvePath rounded(const std::string& prefix, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                  std::int64_t y1, std::int64_t r) {
  return RingBuilder(prefix, {x0 + r, y0})
      .line({x1 - r, y0})
      .arc({x1, y0 + r}, {2 * (x1 - r), 2 * (y0 + r)}, false)
      .line({x1, y1 - r})
      .arc({x1 - r, y1}, {2 * (x1 - r), 2 * (y1 - r)}, false)
      .line({x0 + r, y1})
      .arc({x0, y1 - r}, {2 * (x0 + r), 2 * (y1 - r)}, false)
      .line({x0, y0 + r})
      .arc({x0 + r, y0}, {2 * (x0 + r), 2 * (y0 + r)}, false)
      .path();
}

// The failure messages expect_valid reports for `sampled`, intercepted.
std::string failures_of(const SampledRegion& sampled) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    expect_valid(sampled);
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i) text += results.GetTestPartResult(i).message();
  return text;
}

TEST(SampledRegionValidity, CheckerCatchesBadPolygons) {
  const SampledRing square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {"a", "b", "c", "d"}};
  const SampledRing hole{{{2, 2}, {2, 8}, {8, 8}, {8, 2}}, {"e", "f", "g", "h"}};
  const SampledRing inner{{{3, 3}, {3, 7}, {7, 7}, {7, 3}}, {"i", "j", "k", "l"}};
  const SampledRing hole_ccw{{{2, 2}, {8, 2}, {8, 8}, {2, 8}}, {"e", "f", "g", "h"}};
  const SampledRing bow{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {"a", "b", "c", "d"}};
  const SampledRing touching{{{2, 2}, {2, 8}, {10, 8}, {8, 2}}, {"e", "f", "g", "h"}};
  const SampledRing outside{{{20, 2}, {20, 8}, {28, 8}, {28, 2}}, {"e", "f", "g", "h"}};
  EXPECT_EQ(failures_of({{square, hole}, 0}), "");
  struct Case {
    const char* name;
    SampledRegion sampled;
    const char* want;
  };
  const Case cases[] = {
      {"self-crossing ring", {{bow}, 0}, "is_simple"},
      {"opening counter-clockwise", {{square, hole_ccw}, 0}, "orientation"},
      {"rings touching", {{square, touching}, 0}, "meet"},
      {"opening outside", {{square, outside}, 0}, "bounded_side"},
      {"nested openings", {{square, hole, inner}, 0}, "inside 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(failures_of(c.sampled).find(c.want), std::string::npos);
  }
}

TEST(SampledRegionValidity, IndependentChecker) {
  struct Case {
    std::string name;
    CurvePath outline;
    std::vector<CurvePath> openings;
    std::int64_t scale;
  };
  std::vector<Case> cases;
  cases.push_back({"square with a bore",
                   rectangle("o", -2000000, -2000000, 2000000, 2000000),
                   {disc("b", 0, 0, 1000000, true)},
                   1});
  // Openings 20 µm apart on a disc: chords of neighbours must not meet.
  cases.push_back({"disc with close bores",
                   disc("o", 0, 0, 50000000, false),
                   {disc("a", 0, 0, 10000000, true), disc("b", 20020000, 0, 10000000, true),
                    disc("c", -20000000, 0, 9990000, false), disc("d", 0, 30000000, 3, true)},
                   1});
  cases.push_back({"rounded plate with slots",
                   rounded("o", 0, 0, 80000000, 40000000, 3000),
                   {slot("s", 10000000, 70000000, 10000000, 2000000),
                    slot("t", 10000000, 70000000, 30000000, 5003),
                    rounded("r", 35000000, 15000000, 45000000, 25000000, 2000000)},
                   1});
  // A notch bulging into an opening and a concave outline side.
  cases.push_back({"concave arcs",
                   RingBuilder("o", {-10000000, -10000000})
                       .line({10000000, -10000000})
                       .arc({10000000, 10000000}, {40000000, 0}, true)
                       .line({-10000000, 10000000})
                       .line({-10000000, -10000000})
                       .path(),
                   {RingBuilder("n", {-1000000, 0})
                        .arc({1000000, 0}, {0, 1500000}, false)
                        .line({1000000, -2000000})
                        .line({-1000000, -2000000})
                        .line({-1000000, 0})
                        .path()},
                   1});
  cases.push_back(
      {"a ring of two edges",
       RingBuilder("o", {0, -5000000}).arc({0, 5000000}, {0, 0}, false).line({0, -5000000}).path(),
       {RingBuilder("h", {1000, -1000})
            .arc({1000, 1000}, {2000, 0}, false)
            .line({1000, -1000})
            .path()},
       1});
  // Half-nanometre grid: the same shapes in units of half a nanometre, tolerance 9999 units.
  cases.push_back({"half-nanometre grid",
                   rectangle("o", -4000001, -4000001, 4000001, 4000001),
                   {disc("b", 1, 1, 2000001, true), slot("s", -3000001, 3000001, 3000001, 500001)},
                   2});
  cases.push_back({"tiny circles",
                   rectangle("o", -100, -100, 100, 100),
                   {disc("a", 0, 0, 1, true), disc("b", 10, 0, 3, false), disc("c", 30, 0, 7, true),
                    disc("d", 60, 1, 13, true)},
                   1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto region = build_region(c.outline, c.openings);
    ASSERT_TRUE(region.has_value()) << debug_text(region.error());
    const auto sampled = sample_region(*region, c.scale, {0, 0}, {});
    ASSERT_TRUE(sampled.has_value()) << debug_text(sampled.error());
    EXPECT_EQ(sampled->chord_error, kChordErrorNm);
    expect_valid(*sampled);
  }
}

}  // namespace
}  // namespace hv::curves
