#include "curves/mm_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace hv::curves {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int64_t kMm = 1000000;

NamedPoint pt(const char* id, std::int64_t x, std::int64_t y) { return {id, {x, y}}; }

EdgeSpec line(const char* name, NamedPoint a, NamedPoint b) {
  return {EdgeSpec::Line{name, std::move(a), std::move(b)}};
}

EdgeSpec centre_arc(const char* name, NamedPoint a, NamedPoint b, Pair64 twice_centre,
                    bool clockwise) {
  return {EdgeSpec::Arc{name, std::move(a), std::move(b),
                        ArcShape{ArcShape::Center{twice_centre, clockwise}}}};
}

EdgeSpec through_arc(const char* name, NamedPoint a, NamedPoint b, NamedPoint via) {
  return {EdgeSpec::Arc{name, std::move(a), std::move(b), ArcShape{ArcShape::Through{via}}}};
}

ArcEdge arc_of(const EdgeSpec& spec) {
  auto arc = resolve_curve_edge(*spec.arc());
  EXPECT_TRUE(arc.has_value()) << debug_text(arc.error());
  return *arc;
}

CurvePath path_of(const std::vector<EdgeSpec>& specs, bool closed = true) {
  auto path = build_path(specs, closed);
  EXPECT_TRUE(path.has_value()) << debug_text(path.error());
  return path.value_or(CurvePath{});
}

// The unit circle of 1 mm about the origin, its four axis points.
const NamedPoint kE = pt("e", kMm, 0);
const NamedPoint kN = pt("n", 0, kMm);
const NamedPoint kW = pt("w", -kMm, 0);
const NamedPoint kS = pt("s", 0, -kMm);

TEST(MmView, SweepRadiusAndLength) {
  struct Case {
    const char* name;
    EdgeSpec spec;
    double sweep;
  };
  const Case cases[] = {
      {"half turn counter-clockwise", centre_arc("a", kE, kW, {0, 0}, false), kPi},
      {"half turn clockwise", centre_arc("a", kE, kW, {0, 0}, true), -kPi},
      {"quarter counter-clockwise", centre_arc("a", kE, kN, {0, 0}, false), kPi / 2},
      {"three quarters counter-clockwise", centre_arc("a", kE, kS, {0, 0}, false), 3 * kPi / 2},
      {"three quarters clockwise", centre_arc("a", kE, kN, {0, 0}, true), -3 * kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ArcEdge arc = arc_of(c.spec);
    EXPECT_DOUBLE_EQ(arc_sweep_radians(arc), c.sweep);
    EXPECT_EQ(arc_radius_mm(arc), 1.0);
    EXPECT_DOUBLE_EQ(arc_length_mm(arc), std::fabs(c.sweep));
  }
  // The circle about (1/3, 0) through (3, 3) and (0, 4): radius_sq 145 over D = 3.
  const ArcEdge third = arc_of({EdgeSpec::Arc{"t", pt("p", 3, 3), pt("q", 0, 4),
                                              ArcShape{ArcShape::Tangent{pt("f", 12, -5)}}}});
  ASSERT_EQ(third.denominator, 3);
  EXPECT_DOUBLE_EQ(arc_radius_mm(third), std::sqrt(145.0) / 3e6);
  const double sweep = std::atan2(3.0, 8.0 / 3.0) - std::atan2(4.0, -1.0 / 3.0);
  EXPECT_NEAR(arc_sweep_radians(third), -sweep, 1e-15);
}

TEST(MmView, SegmentArea) {
  // A half disc of radius 1 mm: pi/2 - 0 = pi/2 between the arc and its diameter.
  EXPECT_DOUBLE_EQ(arc_segment_area_mm2(arc_of(centre_arc("a", kE, kW, {0, 0}, false))), kPi / 2);
  EXPECT_DOUBLE_EQ(arc_segment_area_mm2(arc_of(centre_arc("a", kE, kW, {0, 0}, true))), -kPi / 2);
  // A flat arc of radius 10^12 nm over a chord of 2 mm: b - sin b cancels badly in floating
  // point, the series keeps every digit. Sweep 2·10^-6, area r²·b³/12 = 10^12·8·10^-18/12 mm².
  const std::int64_t r = 1000000000000;
  const ArcEdge flat =
      arc_of(through_arc("f", pt("a", kMm, -r + 1), pt("b", -kMm, -r + 1), pt("v", 0, -r)));
  const double b = arc_sweep_radians(flat);
  ASSERT_LT(std::fabs(b), 0.1);
  const double rmm = arc_radius_mm(flat);
  // r²/2·(b - sin b) = r²·b³/12·(1 - b²/20 + ...); b - sin(b) in doubles would be off by 1e-4.
  const double expected = rmm * rmm * b * b * b / 12.0 * (1.0 - b * b / 20.0);
  EXPECT_NEAR(arc_segment_area_mm2(flat) / expected, 1.0, 1e-9);
}

TEST(MmView, PolylineEndsAndTolerance) {
  const ArcEdge three_quarters = arc_of(centre_arc("a", kE, kS, {0, 0}, false));
  // A tolerance of at least the radius allows half a turn per segment.
  const auto coarse = arc_polyline_mm(three_quarters, kMm);
  ASSERT_TRUE(coarse.has_value());
  ASSERT_EQ(coarse->size(), 3u);
  EXPECT_EQ(coarse->front(), (PairF64{1.0, 0.0}));
  EXPECT_EQ(coarse->back(), (PairF64{0.0, -1.0}));
  EXPECT_NEAR(std::hypot((*coarse)[1][0], (*coarse)[1][1]), 1.0, 1e-15);
  EXPECT_EQ(arc_polyline_mm(three_quarters, 5 * kMm)->size(), 3u);

  // Every point lies on the circle and every chord's midpoint within the tolerance of it.
  const std::uint64_t tol = 100;
  const auto fine = arc_polyline_mm(three_quarters, tol);
  ASSERT_TRUE(fine.has_value());
  ASSERT_GT(fine->size(), 50u);
  EXPECT_EQ(fine->front(), (PairF64{1.0, 0.0}));
  EXPECT_EQ(fine->back(), (PairF64{0.0, -1.0}));
  for (std::size_t i = 0; i < fine->size(); ++i) {
    SCOPED_TRACE(i);
    const PairF64 p = (*fine)[i];
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0, 1e-12);
    if (i == 0) continue;
    const PairF64 q = (*fine)[i - 1];
    const double mid = std::hypot((p[0] + q[0]) / 2, (p[1] + q[1]) / 2);
    EXPECT_LE((1.0 - mid) * 1e6, static_cast<double>(tol) + 1e-6);
  }

  EXPECT_EQ(arc_polyline_mm(three_quarters, 0).error(), PolylineError::zero_tolerance);
  // A half circle of radius 10^12 nm: a tolerance of 1150 nm needs 32754 segments, 1149 nm
  // needs 32768, one too many.
  const std::int64_t r = 1000000000000;
  const ArcEdge huge = arc_of(centre_arc("h", pt("a", r, 0), pt("b", -r, 0), {0, 0}, false));
  const auto most = arc_polyline_mm(huge, 1150);
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->size(), 32755u);
  EXPECT_EQ(arc_polyline_mm(huge, 1149).error(), PolylineError::too_many_points);
}

TEST(MmView, PathArea) {
  const NamedPoint o = pt("o", 0, 0), x = pt("x", kMm, 0), xy = pt("xy", kMm, kMm),
                   y = pt("y", 0, kMm);
  const std::vector<EdgeSpec> square = {line("l1", o, x), line("l2", x, xy), line("l3", xy, y),
                                        line("l4", y, o)};
  const std::vector<EdgeSpec> square_cw = {line("l1", o, y), line("l2", y, xy), line("l3", xy, x),
                                           line("l4", x, o)};
  const std::vector<EdgeSpec> circle = {centre_arc("c1", kE, kW, {0, 0}, false),
                                        centre_arc("c2", kW, kE, {0, 0}, false)};
  const std::vector<EdgeSpec> circle_cw = {centre_arc("c1", kE, kW, {0, 0}, true),
                                           centre_arc("c2", kW, kE, {0, 0}, true)};
  // The square with its right side bulging out into a half circle of radius 1/2 mm.
  const std::vector<EdgeSpec> bulge = {line("l1", o, x),
                                       centre_arc("a2", x, xy, {2 * kMm, kMm}, false),
                                       line("l3", xy, y), line("l4", y, o)};
  // Two arcs between the same end points whose circles differ by far less than a nanometre at
  // the top: the crescent's area drowns in the rounding of its two half-plane segments.
  const std::int64_t k = 190000000000;
  const NamedPoint a = pt("a", -3 * k, -4 * k), b = pt("b", 3 * k, -4 * k);
  const std::vector<EdgeSpec> crescent = {centre_arc("inner", b, a, {0, 0}, false),
                                          through_arc("outer", a, b, pt("v", 1, 5 * k))};
  struct Case {
    const char* name;
    std::vector<EdgeSpec> specs;
    std::expected<PathArea, AreaError> expected;
    double mm2;
  };
  const Case cases[] = {
      {"1 mm square", square, PathArea{PolygonArea{2000000000000}}, 1.0},
      {"1 mm square clockwise", square_cw, PathArea{PolygonArea{-2000000000000}}, -1.0},
      {"1 mm circle", circle, PathArea{CircleArea{1000000000000, 1}}, kPi},
      {"1 mm circle clockwise", circle_cw, PathArea{CircleArea{-1000000000000, 1}}, -kPi},
      {"square with a bulge", bulge, PathArea{ApproximateArea{1.0 + kPi / 8}}, 1.0 + kPi / 8},
      {"crescent", crescent, std::unexpected(AreaError::indeterminate), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = path_area(path_of(c.specs));
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) {
      EXPECT_EQ(got.error(), c.expected.error());
      continue;
    }
    if (std::holds_alternative<ApproximateArea>(*got)) {
      ASSERT_TRUE(std::holds_alternative<ApproximateArea>(*c.expected));
      EXPECT_NEAR(std::get<ApproximateArea>(*got).area_mm2, c.mm2, 1e-12);
    } else {
      EXPECT_EQ(*got, *c.expected);
      EXPECT_EQ(area_mm2(*got), c.mm2);
    }
  }
  CurvePath open = path_of({line("l1", o, x), line("l2", x, xy)}, false);
  EXPECT_EQ(path_area(open).error(), AreaError::not_closed);
}

TEST(MmView, PathLength) {
  EXPECT_EQ(path_length_mm(CurvePath{}), 0.0);
  const NamedPoint o = pt("o", 0, 0), x = pt("x", 3 * kMm, 0), y = pt("y", 0, 4 * kMm);
  EXPECT_EQ(path_length_mm(path_of({line("l1", o, x), line("l2", x, y), line("l3", y, o)})), 12.0);
  EXPECT_DOUBLE_EQ(path_length_mm(path_of({centre_arc("c1", kE, kW, {0, 0}, false),
                                           centre_arc("c2", kW, kE, {0, 0}, false)})),
                   2 * kPi);
}

}  // namespace
}  // namespace hv::curves
