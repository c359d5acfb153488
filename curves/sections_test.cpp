/*
 * Checks the loft arithmetic against fixed expected values, from single sections up to whole
 * measures. Two table-driven tests run planar_loft_volume over named cases: one compares exact
 * fractions, the other only whether a result comes back. The shared squares run counter-clockwise,
 * as the function requires.
 */
#include "curves/sections.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::curves {
namespace {

using Polygon = std::vector<Pair64>;

// Comparing this text also pins the lowest terms: 14/2 would not match 7/1.
std::string text(const Fraction& f) {
  return f.numerator.get_str() + "/" + f.denominator.get_str();
}

const Polygon kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Polygon kSquare2 = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};

TEST(Loft, SectionTermsOfAFrustum) {
  const SectionTerms t0 = loft_polygon_term(kSquare2, kUnitSquare, 0);
  const SectionTerms t1 = loft_polygon_term(kSquare2, kUnitSquare, 1);
  const SectionTerms t2 = loft_polygon_term(kSquare2, kUnitSquare, 2);
  // On the doubled grid the sections have sides 4, 3 and 2, and the cross sum is twice the area
  // there: 2·16, 2·9 and 2·4.
  EXPECT_EQ(t0.cross_sum, 32);
  EXPECT_EQ(t1.cross_sum, 18);
  EXPECT_EQ(t2.cross_sum, 8);
  // The unit square: 8·area and 48·area·centroid, with area 1 and centroid (1/2, 1/2).
  const SectionTerms unit = loft_polygon_term(kUnitSquare, kUnitSquare, 1);
  // Only two edges of the doubled square have a nonzero cross product, 4 each; their x sums are 4
  // and 2, so the x moment is 16 + 8 = 24.
  EXPECT_EQ(unit, (SectionTerms{8, 24, 24}));
  EXPECT_EQ(section_vertex(kSquare2, kUnitSquare, 1, 2), (Pair64{3, 3}));
}

TEST(Loft, VolumeAndCentroid) {
  struct Case {
    const char* name;
    Polygon p, q;
    std::uint64_t h;
    const char *volume, *cx, *cy, *cz;
  };
  constexpr std::int64_t L = 1000000000000;
  // The frustum's x moments are 192, 81 and 24, so its centroid x is (192 + 324 + 24) / (6·112) =
  // 45/56.
  const Case cases[] = {
      {"unit cube", kUnitSquare, kUnitSquare, 1, "1/1", "1/2", "1/2", "1/2"},
      {"frustum", kSquare2, kUnitSquare, 3, "7/1", "45/56", "45/56", "33/28"},
      // The frustum moved by (-5, 7): the centroid moves with it, the volume does not.
      {"moved frustum",
       {{-5, 7}, {-3, 7}, {-3, 9}, {-5, 9}},
       {{-5, 7}, {-4, 7}, {-4, 8}, {-5, 8}},
       3,
       "7/1",
       "-235/56",
       "437/56",
       "33/28"},
      // The largest cube the limits allow: no term may overflow on the way.
      {"limit cube",
       {{-L, -L}, {L, -L}, {L, L}, {-L, L}},
       {{-L, -L}, {L, -L}, {L, L}, {-L, L}},
       static_cast<std::uint64_t>(L),
       "4000000000000000000000000000000000000/1",
       "0/1",
       "0/1",
       "500000000000/1"},
      // A triangle prism sheared by (1, 0) over its height: Simpson keeps it exact.
      {"sheared triangle",
       {{0, 0}, {3, 0}, {0, 3}},
       {{1, 0}, {4, 0}, {1, 3}},
       2,
       "9/1",
       "3/2",
       "1/1",
       "1/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = planar_loft_volume(c.p, c.q, c.h);
    // ASSERT leaves the test here, because the lines below dereference m and it must not be empty.
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(text(m->volume), c.volume);
    EXPECT_EQ(text(m->centroid_x), c.cx);
    EXPECT_EQ(text(m->centroid_y), c.cy);
    EXPECT_EQ(text(m->centroid_z), c.cz);
  }
}

TEST(Loft, Refusals) {
  struct Case {
    const char* name;
    Polygon p, q;
    std::uint64_t h;
    bool accepted;
  };
  constexpr std::int64_t L = 1000000000000;
  Polygon many(513), most(512);
  // Regular-ish convex polygons: points on a parabola closed by a long top edge.
  for (std::size_t i = 0; i < many.size(); ++i) {
    const auto x = static_cast<std::int64_t>(i);
    // Successive chords of y = x² turn left and the closing edge passes above them, so the ring is
    // counter-clockwise and only the vertex count can cause a refusal.
    many[i] = {x, x * x};
  }
  for (std::size_t i = 0; i < most.size(); ++i) most[i] = many[i];
  // The half-turn twist has two good end sections, but at t = 1 every vertex lands on (1, 1) and
  // the cross sum is 0. The collapsed top gives 0 at t = 2 instead.
  const Case cases[] = {
      {"n = 2", {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}}, 1, false},
      {"n = 512", most, most, 1, true},
      {"n = 513", many, many, 1, false},
      {"unequal lengths", kUnitSquare, {{0, 0}, {1, 0}, {0, 1}}, 1, false},
      {"h = 0", kUnitSquare, kUnitSquare, 0, false},
      {"h = 10^12", kUnitSquare, kUnitSquare, static_cast<std::uint64_t>(L), true},
      {"h = 10^12 + 1", kUnitSquare, kUnitSquare, static_cast<std::uint64_t>(L) + 1, false},
      {"coordinate 10^12", kUnitSquare, {{0, 0}, {L, 0}, {L, 1}, {0, 1}}, 1, true},
      {"coordinate 10^12 + 1 in Q",
       kUnitSquare,
       {{0, 0}, {L + 1, 0}, {L + 1, 1}, {0, 1}},
       1,
       false},
      {"coordinate -10^12 - 1 in P", {{-L - 1, 0}, {1, 0}, {1, 1}, {0, 1}}, kUnitSquare, 1, false},
      {"clockwise bottom", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, kUnitSquare, 1, false},
      {"clockwise both",
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
       1,
       false},
      {"collapsed top", kUnitSquare, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1, false},
      {"half-turn twist", kUnitSquare, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planar_loft_volume(c.p, c.q, c.h).has_value(), c.accepted);
  }
}

TEST(Loft, ReduceFraction) {
  EXPECT_EQ(reduce_fraction(0, 48), (Fraction{0, 1}));
  EXPECT_EQ(reduce_fraction(-6, 4), (Fraction{-3, 2}));
  // 336/48 is the frustum's volume before reduction, 112·3 over 48.
  EXPECT_EQ(reduce_fraction(336, 48), (Fraction{7, 1}));
}

}  // namespace
}  // namespace hv::curves
