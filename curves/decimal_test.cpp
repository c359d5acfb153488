/*
 * Exercises the decimal read-outs of resolved arcs, from whole sections down to single surd
 * values, against numbers worked out by hand. The small builders turn points and shapes into edge
 * specs. Whole sections then pass through build_path and build_region to decimal_span_values,
 * while single arcs pass through resolve_curve_edge to the axis, square-root and band helpers. The
 * tests share no state, so they can run in any order.
 */
#include "curves/decimal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::curves {

// GoogleTest finds this printer by argument-dependent lookup, which ignores the using-directive of
// an unnamed namespace. It therefore has to stay outside the unnamed namespace below, or failures
// would stop printing readable fields.
void PrintTo(const ArcDecimal& a, std::ostream* os) {
  *os << "{" << a.center_x_e4 << ", " << a.center_y_e4 << ", " << a.radius_e4 << ", " << a.radius_nm
      << ", {" << a.extremes[0] << a.extremes[1] << a.extremes[2] << a.extremes[3] << "}, "
      << a.inexact << "}";
}

namespace {

NamedPoint pt(const char* id, std::int64_t x, std::int64_t y) { return {id, {x, y}}; }

EdgeSpec line(const char* name, NamedPoint a, NamedPoint b) {
  return {EdgeSpec::Line{name, std::move(a), std::move(b)}};
}

EdgeSpec arc(const char* name, NamedPoint a, NamedPoint b, ArcShape shape) {
  return {EdgeSpec::Arc{name, std::move(a), std::move(b), std::move(shape)}};
}

ArcShape centre(Pair64 twice, bool clockwise = false) {
  return {ArcShape::Center{twice, clockwise}};
}

ArcShape rational(i128 x, i128 y, i128 den, bool clockwise) {
  return {ArcShape::Rational{{x, y}, den, clockwise}};
}

// A one-ring section on the given grid.
ResolvedSection section(const std::vector<EdgeSpec>& specs, std::int64_t scale = 1,
                        std::array<std::int64_t, 2> offset = {0, 0}) {
  auto path = build_path(specs, true);
  // EXPECT is used because ASSERT macros need a function returning void. The streamed message is
  // evaluated only when the check fails, so path.error() is read only when there is an error.
  EXPECT_TRUE(path.has_value()) << debug_text(path.error());
  // After a failed step an empty path stands in, so the helper still returns a section and the
  // recorded failure is what the reader sees.
  auto region = build_region(std::move(path).value_or(CurvePath{}), {});
  EXPECT_TRUE(region.has_value());
  ResolvedSection s;
  s.region = std::move(region).value_or(Region{});
  s.scale = scale;
  s.offset = offset;
  s.depth_nm = 1;
  return s;
}

// Every caller passes a spec built by arc(), which the dereference of spec.arc() relies on.
ArcEdge arc_of(const EdgeSpec& spec) {
  auto a = resolve_curve_edge(*spec.arc());
  EXPECT_TRUE(a.has_value()) << debug_text(a.error());
  return *a;
}

std::string text(const ExactInterval& i) {
  return "[" + i.lo.get_str() + ", " + i.hi.get_str() + "]";
}

TEST(Decimal, RoundE4) {
  struct Case {
    const char *x, *d;
    std::optional<std::int64_t> expected;
  };
  // Each expected value is 10000·x/d rounded to the nearest integer: 2/3 gives 6666.67 and so
  // 6667. The large cases straddle the 64-bit limit of 9223372036854775807: 922337203685477 times
  // 10000 still fits, and one more does not, which yields nullopt.
  const Case cases[] = {
      {"-1", "20000", -1},  // -0.5 goes away from zero
      {"1", "20000", 1},
      {"1", "3", 3333},
      {"2", "3", 6667},
      {"-2", "3", -6667},
      {"0", "7", 0},
      {"922337203685477", "1", 9223372036854770000},
      {"922337203685478", "1", std::nullopt},
      {"-922337203685477", "1", -9223372036854770000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + "/" + c.d);
    EXPECT_EQ(round_e4(mpz_class(c.x), mpz_class(c.d)), c.expected);
  }
}

TEST(Decimal, SpanValues) {
  // The arc about (1, 0)/3 from (3, 3) to (0, 4), closed by a line: radius sqrt(145)/3 = 4.01386,
  // through the circle's top.
  const ResolvedSection third =
      section({arc("a", pt("p", 3, 3), pt("q", 0, 4), rational(1, 0, 3, false)),
               line("l", pt("q", 0, 4), pt("p", 3, 3))});
  // A circle of grid radius 3 on the half-nanometre grid offset by (10, -4) half-nm: its centre
  // is (5, -2) nm and its radius 1.5 nm.
  const ResolvedSection half =
      section({arc("top", pt("e", 3, 0), pt("w", -3, 0), centre({0, 0})),
               arc("bottom", pt("w", -3, 0), pt("e", 3, 0), centre({0, 0}))},
              2, {10, -4});
  // A thin lens left of x = 0: 10000·r = 195440.5 exactly, so the radius rounds up and the
  // centre's x (195184.5) away from zero.
  const ResolvedSection halves =
      section({arc("bulge", pt("p", 0, 0), pt("q", 0, 2), rational(390369, 20000, 20000, true)),
               line("chord", pt("q", 0, 2), pt("p", 0, 0))});
  struct Case {
    const char* name;
    const ResolvedSection* section;
    ArcDecimals expected;
  };
  // Expected fields are centre x and y and radius in units of 10^-4 nm, the radius in whole nm
  // rounded down (1.5 gives 1, 19.54405 gives 19), the four extreme flags, and whether scaling by
  // 10^4 left a fraction to round. Lines get no entry, so "third" and "halves" list one arc each.
  const Case cases[] = {
      {"third", &third, {{"a", {3333, 0, 40139, 4, {false, false, false, true}, true}}}},
      {"half-nm grid",
       &half,
       {{"bottom", {50000, -20000, 15000, 1, {true, true, true, false}, false}},
        {"top", {50000, -20000, 15000, 1, {true, true, false, true}, false}}}},
      {"halves",
       &halves,
       {{"bulge", {195185, 10000, 195441, 19, {true, false, false, false}, true}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = decimal_span_values(*c.section);
    // ASSERT leaves the test here on an error, so the dereference below is reached only with a
    // value.
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(Decimal, SpanValueRanges) {
  constexpr std::int64_t T = 1000000000000;
  // Radius exactly 10^12 nm passes.
  const ResolvedSection widest = section({arc("n", pt("e", T, 0), pt("w", -T, 0), centre({0, 0})),
                                          arc("s", pt("w", -T, 0), pt("e", T, 0), centre({0, 0}))});
  const auto ok = decimal_span_values(widest);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->at("n").radius_nm, T);
  // The e4 radius is 10^16 here, still far inside 64 bits, so the bound under test is the one on
  // nanometres.
  EXPECT_EQ(ok->at("n").radius_e4, T * 10000);
  EXPECT_FALSE(ok->at("n").inexact);
  // A flat arc through (0, 0) with a sagitta of 1 nm over 3 mm: radius 1.125·10^12 nm.
  const ResolvedSection flat = section(
      {line("l", pt("a", -1500000, 1), pt("b", 1500000, 1)),
       arc("flat", pt("b", 1500000, 1), pt("a", -1500000, 1), {ArcShape::Through{pt("v", 0, 0)}})});
  // With half-chord 1500000 and sagitta 1 the radius is (1500000² + 1)/2, just above 10^12. The
  // error carries the name of the offending edge.
  EXPECT_EQ(decimal_span_values(flat), std::unexpected(std::string("flat")));
  // The centre (10^12 + 1/2) nm on a half-nm grid offset far out lies beyond the limit.
  const ResolvedSection far = section({arc("c1", pt("e", 1, 0), pt("w", -1, 0), centre({0, 0})),
                                       arc("c2", pt("w", -1, 0), pt("e", 1, 0), centre({0, 0}))},
                                      2, {2 * T + 1, 0});
  // Both arcs share the far centre, so both are out of range; the expected error names c1 alone.
  EXPECT_EQ(decimal_span_values(far), std::unexpected(std::string("c1")));
}

TEST(Decimal, AxisExtremes) {
  // Counter-clockwise from -45° to 135° about the origin.
  const ArcEdge a = arc_of(arc("a", pt("p", 1, -1), pt("q", -1, 1), centre({0, 0})));
  // The flags are ordered -x, +x, -y, +y. This arc passes 0° and 90°, which sets the second and
  // fourth.
  EXPECT_EQ(axis_extremes(a), (std::array<bool, 4>{false, true, false, true}));
  // The same chord clockwise takes the other side.
  const ArcEdge b = arc_of(arc("b", pt("p", 1, -1), pt("q", -1, 1), centre({0, 0}, true)));
  EXPECT_EQ(axis_extremes(b), (std::array<bool, 4>{true, false, true, false}));
  // An end on an axis direction counts: from +x to +y.
  const ArcEdge c = arc_of(arc("c", pt("p", 5, 0), pt("q", 0, 5), centre({0, 0})));
  EXPECT_EQ(axis_extremes(c), (std::array<bool, 4>{false, true, false, true}));
  // Axis 1 selects the y pair, that is the last two of the four flags.
  EXPECT_EQ(axis_pair_extremes(c, 1), (std::array<bool, 2>{false, true}));
  // The sign of the last argument picks the direction along the axis: +7 asks for +x, where the
  // arc starts, and -7 for -x, which it never reaches.
  EXPECT_TRUE(axis_direction_on_arc(c, 0, 7));
  EXPECT_FALSE(axis_direction_on_arc(c, 0, -7));
}

TEST(Decimal, DecimalSqrt) {
  const ArcEdge root2 = arc_of(arc("a", pt("p", 1, 1), pt("q", -1, 1), centre({0, 0})));
  const ArcEdge two = arc_of(arc("a", pt("p", 2, 0), pt("q", 0, 2), centre({0, 0})));
  const ArcEdge third = arc_of(arc("a", pt("p", 3, 3), pt("q", 0, 4), rational(1, 0, 3, false)));
  // The result brackets radius·10^digits between its floor and ceiling: 1000·√2 = 1414.2 gives two
  // neighbours, while the exact radius 2 below gives equal ends.
  EXPECT_EQ(text(decimal_sqrt(root2, 3)), "[1414, 1415]");
  EXPECT_EQ(text(decimal_sqrt(two, 3)), "[2000, 2000]");
  EXPECT_EQ(text(decimal_sqrt(two, 0)), "[2, 2]");
  // sqrt(145)/3 = 4.01386...
  EXPECT_EQ(text(decimal_sqrt(third, 5)), "[401386, 401387]");
}

// Arguments stand for (a + k·√q)/d, so surd(1, -2, 4, 3) is (1 - 2·2)/3 = -1.
SurdValue surd(long a, long k, long q, long d) { return {a, k, q, d}; }

TEST(Decimal, SurdValues) {
  struct Case {
    const char* name;
    SurdValue v;
    long num, den;
    const char* bounds;
  };
  // Bounds are the floor and ceiling of v·num/den. Negative values must round outward too: -2/3
  // gives [-1, 0], not [0, 0]. A radicand that is a perfect square must still give equal ends.
  const Case cases[] = {
      {"3/2 times 2", surd(3, 0, 0, 2), 2, 1, "[3, 3]"},
      {"1/3 times 2", surd(1, 0, 0, 3), 2, 1, "[0, 1]"},
      {"-1/3 times 2", surd(-1, 0, 0, 3), 2, 1, "[-1, 0]"},
      {"sqrt 2 times 1000", surd(0, 1, 2, 1), 1000, 1, "[1414, 1415]"},
      {"-sqrt 2 times 1000", surd(0, -1, 2, 1), 1000, 1, "[-1415, -1414]"},
      {"(1 - 2 sqrt 4)/3 times 3", surd(1, -2, 4, 3), 3, 1, "[-3, -3]"},
      {"(7 + sqrt 2)/2 over 1000", surd(7, 1, 2, 2), 1, 1000, "[0, 1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(surd_scaled_bounds(c.v, c.num, c.den)), c.bounds);
  }
  // 1234567 nm is 1.234567 mm.
  EXPECT_EQ(text(decimal_scale(surd(1234567, 0, 0, 1), 3)), "[1234, 1235]");
  EXPECT_EQ(text(decimal_scale(surd(1234567, 0, 0, 1), 6)), "[1234567, 1234567]");
  // √2 nm is 1.41421356·10^-6 mm, and times 10^11 that is 141421.356.
  EXPECT_EQ(text(decimal_scale(surd(0, 1, 2, 1), 11)), "[141421, 141422]");

  // The function returns twice the value when that is an integer: 3/2 gives 3, while 1/3 would
  // give 2/3 and so has no result.
  EXPECT_EQ(surd_twice_integer(surd(3, 0, 0, 2)), 3);
  EXPECT_EQ(surd_twice_integer(surd(-3, 0, 0, 2)), -3);
  EXPECT_EQ(surd_twice_integer(surd(1, 0, 0, 3)), std::nullopt);
  EXPECT_EQ(surd_twice_integer(surd(0, 1, 2, 1)), std::nullopt);
  EXPECT_EQ(surd_twice_integer(surd(1, 1, 9, 4)), 2);  // (1 + 3)/4 = 1

  // Here twice the value is compared with the integer, so 3/2 equals 3.
  EXPECT_EQ(surd_cmp_twice(surd(3, 0, 0, 2), 3), Ordering::equal);
  EXPECT_EQ(surd_cmp_twice(surd(3, 0, 0, 2), 2), Ordering::greater);
  EXPECT_EQ(surd_cmp_twice(surd(3, 0, 0, 2), 4), Ordering::less);
  EXPECT_EQ(surd_cmp_twice(surd(0, 1, 2, 1), 2), Ordering::greater);  // 2·sqrt 2 = 2.83
  EXPECT_EQ(surd_cmp_twice(surd(0, 1, 2, 1), 3), Ordering::less);
  EXPECT_EQ(surd_cmp_twice(surd(0, -1, 2, 1), -3), Ordering::greater);
}

TEST(Decimal, BandEndHalfUnits) {
  // From +x to +y about the origin, 200 nm wide: the ends lie on axis radii.
  const ArcEdge axial = arc_of(arc("a", pt("p", 1000, 0), pt("q", 0, 1000), centre({0, 0})));
  const auto band = build_band(axial, 200, "slot");
  ASSERT_TRUE(band.has_value());
  // Each end lists x and y of the outer side point, then of the inner one, in half nanometres:
  // 1000 ± 100 nm gives 1100 and 900, doubled to 2200 and 1800.
  EXPECT_EQ(band_end_half_units(band->ends[0]), (std::array<std::int64_t, 4>{2200, 0, 1800, 0}));
  EXPECT_EQ(band_end_half_units(band->ends[1]), (std::array<std::int64_t, 4>{0, 2200, 0, 1800}));
  // A width of 1 puts the side points on the half-nanometre grid.
  const auto thin = build_band(axial, 1, "slot");
  ASSERT_TRUE(thin.has_value());
  EXPECT_EQ(band_end_half_units(thin->ends[0]), (std::array<std::int64_t, 4>{2001, 0, 1999, 0}));
  // Along the diagonal the side points are irrational.
  const ArcEdge diagonal =
      arc_of(arc("d", pt("p", 1000, 1000), pt("q", -1000, 1000), centre({0, 0})));
  const auto slanted = build_band(diagonal, 200, "slot");
  ASSERT_TRUE(slanted.has_value());
  // The side points lie 100/√2 nm from the end along each axis, so no half-unit integers describe
  // them.
  EXPECT_EQ(band_end_half_units(slanted->ends[0]), std::nullopt);
}

}  // namespace
}  // namespace hv::curves
