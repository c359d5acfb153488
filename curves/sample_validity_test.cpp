// Sampled regions checked by an independent geometry library: every sampled ring is a simple
// polygon of the right orientation, no two rings meet, and the openings lie inside the outline
// and outside each other.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/sample.hpp"
#include "curves/testing/test_rings.hpp"

namespace hv::curves {
namespace {

using internal::checked_regions;
using internal::NamedRegion;

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Segment = Kernel::Segment_2;
using Polygon = CGAL::Polygon_2<Kernel>;

// Every coordinate here is below 2^53 in magnitude, so the kernel's doubles hold the points
// exactly and its predicates decide exactly.
Polygon to_polygon(const SampledRing& ring) {
  // The closing edge is implied: `Polygon_2` joins the last vertex back to the first, so no point
  // is repeated. Wall names play no part in the geometry.
  Polygon p;
  for (const Pair64& v : ring.points) {
    p.push_back(Point(static_cast<double>(v[0]), static_cast<double>(v[1])));
  }
  return p;
}

// Three passes, each relying on another. Simplicity comes first and stops the function on failure.
// Then ring 0 is tested as the outline and the rest as openings, using one vertex per opening for
// sides. That vertex speaks for its whole ring only because the last pass shows that no two
// boundaries meet.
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
    // A vertex lying exactly on another ring gives `ON_BOUNDARY`, which fails this check and the
    // one below.
    EXPECT_EQ(rings[0].bounded_side(rings[i][0]), CGAL::ON_BOUNDED_SIDE);
    // Both orders of a pair are needed: an outer opening's vertex lies outside the inner one, so
    // nesting shows only when `i` is the inner ring.
    for (std::size_t j = 1; j < rings.size(); ++j) {
      if (j == i) continue;
      EXPECT_EQ(rings[j].bounded_side(rings[i][0]), CGAL::ON_UNBOUNDED_SIDE) << "inside " << j;
    }
  }
  for (std::size_t a = 0; a < rings.size(); ++a) {
    for (std::size_t b = a + 1; b < rings.size(); ++b) {
      for (auto ea = rings[a].edges_begin(); ea != rings[a].edges_end(); ++ea) {
        for (auto eb = rings[b].edges_begin(); eb != rings[b].edges_end(); ++eb) {
          // Segments are closed, so a shared point counts as meeting, not just a proper crossing.
          if (CGAL::do_intersect(*ea, *eb)) {
            ADD_FAILURE() << "rings " << a << " and " << b << " meet: " << *ea << " / " << *eb;
            // One contact is enough; a touch at a vertex would otherwise be reported again for the
            // neighbouring edge.
            return;
          }
        }
      }
    }
  }
}

// The failure messages expect_valid reports for `sampled`, intercepted.
std::string failures_of(const SampledRegion& sampled) {
  testing::TestPartResultArray results;
  {
    // The inner block ends the interception before the results are read, as the reporter's
    // destructor puts the previous one back.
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
  // Vertex (10, 8) lies on the square's side x = 10, while the first vertex (2, 2) is inside and
  // the order is clockwise, so only the edge pass can catch it.
  const SampledRing touching{{{2, 2}, {2, 8}, {10, 8}, {8, 2}}, {"e", "f", "g", "h"}};
  const SampledRing outside{{{20, 2}, {20, 8}, {28, 8}, {28, 2}}, {"e", "f", "g", "h"}};
  // The valid region must yield no message at all, which shows that the matches below come from
  // the defects.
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
  for (const NamedRegion& c : checked_regions()) {
    SCOPED_TRACE(c.name);
    const auto sampled = sample_region(c.region, c.scale, {0, 0}, {});
    ASSERT_TRUE(sampled.has_value()) << debug_text(sampled.error());
    // Line-only regions report 0, so this also requires an arc in each checked region.
    EXPECT_EQ(sampled->chord_error, kChordErrorNm);
    expect_valid(*sampled);
  }
}

}  // namespace
}  // namespace hv::curves
