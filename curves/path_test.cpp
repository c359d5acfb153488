/*
 * Checks edge resolution and path building against hand-computed results, mostly in tables whose
 * rows give an input and the exact value or error expected. Small helpers turn plain integers into
 * specs; resolve_curve_edge turns an arc spec into the ArcEdge that the sector, point-position and
 * box tests then query. The build_path tests start from a valid chain of lines and replace single
 * edges, so that a row breaks a chosen rule, and they compare the whole error payload. Rows that
 * break two rules at once fix which check comes first. Exact values are compared throughout,
 * without tolerances.
 */
#include "curves/path.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/testing/test_printers.hpp"

namespace hv::curves {
namespace {

constexpr std::int64_t kLimit = 1000000000000;  // 10^12 nm
// Center gives the centre in half nanometres, so a centre coordinate at kLimit is written as
// kTwice, and kTwice + 1 is the first value refused as bad_center.
constexpr std::int64_t kTwice = 2000000000000;  // the doubled grid's limit

NamedPoint pt(std::string id, std::int64_t x, std::int64_t y) { return {std::move(id), {x, y}}; }

// `twice` is the doubled centre: {1, 1} means (1/2, 1/2) and {20, 20} means (10, 10). The default
// name "arc" counts as an identifier of the arc, so a point with the id "arc" collides with it.
EdgeSpec::Arc center_arc(NamedPoint s, NamedPoint e, Pair64 twice, bool cw,
                         std::string name = "arc") {
  return {std::move(name), std::move(s), std::move(e), ArcShape{ArcShape::Center{twice, cw}}};
}

// No sense is passed, because the side on which `via` lies decides it: from (1, 0) to (-1, 0), via
// (0, 1) gives counter-clockwise and via (0, -1) clockwise.
EdgeSpec::Arc through_arc(NamedPoint s, NamedPoint e, NamedPoint via, std::string name = "arc") {
  return {std::move(name), std::move(s), std::move(e), ArcShape{ArcShape::Through{std::move(via)}}};
}

// `from` lies behind the start, and the arc leaves in the direction start - from. With start (1,
// 0) and from (1, -1) that direction is (0, 1), which is counter-clockwise about the origin.
EdgeSpec::Arc tangent_arc(NamedPoint s, NamedPoint e, NamedPoint from, std::string name = "arc") {
  return {std::move(name), std::move(s), std::move(e),
          ArcShape{ArcShape::Tangent{std::move(from)}}};
}

// The numerators and denominator go in unreduced and unchecked, so that rows can present centres
// such as (2, 4) / 2 or a zero denominator.
EdgeSpec::Arc rational_arc(NamedPoint s, NamedPoint e, Pair128 num, i128 den, bool cw,
                           std::string name = "arc") {
  return {std::move(name), std::move(s), std::move(e), ArcShape{ArcShape::Rational{num, den, cw}}};
}

EdgeSpec line(std::string name, NamedPoint s, NamedPoint e) {
  return EdgeSpec{EdgeSpec::Line{std::move(name), std::move(s), std::move(e)}};
}

EdgeSpec arc(EdgeSpec::Arc a) { return EdgeSpec{std::move(a)}; }

// Resolves a spec that is meant to be valid. A fatal ASSERT cannot be used in a function that
// returns a value, so a failure is recorded and a default ArcEdge is returned, with which the
// calling test carries on. The message reads r.error() only when the expectation fails.
ArcEdge resolved(const EdgeSpec::Arc& spec) {
  auto r = resolve_curve_edge(spec);
  EXPECT_TRUE(r.has_value()) << debug_text(r.error());
  return r.value_or(ArcEdge{});
}

// The upper half circle of radius 1000 about the origin, counter-clockwise.
EdgeSpec::Arc upper_half() {
  return center_arc(pt("s", 1000, 0), pt("e", -1000, 0), {0, 0}, false);
}

// ---------------------------------------------------------------------------------------------
// resolve_curve_edge

TEST(ResolveCurveEdge, ErrorTable) {
  // One byte more than kMaxPathIdBytes allows; the accepted length of 32 bytes is covered in
  // SenseCentreAndBounds.
  const std::string long_name(33, 'n');
  // The cast comes first so that the whole product is formed in 128 bits. kLimit * kLimit is
  // already 10^24, beyond 64 bits, while 48·10^36 still fits an i128.
  const i128 kCenterLimit = static_cast<i128>(48) * kLimit * kLimit * kLimit;
  struct Case {
    const char* name;
    EdgeSpec::Arc spec;
    // The id is compared as well as the code, so rows for codes without an identifier expect an
    // empty string.
    ArcError expected;
  };
  // Several rows fix the order of checks. A start out of range wins over a malformed end id, so a
  // point's range is tested before the next point's id. Equal ends win over both via_on_end and a
  // centre out of range. In the off-circle row with doubled centre {1, 1}, the squared distances
  // are 1/2 to (1, 0) and 5/2 to (0, 2). In the row that crosses +10^12, the radius is 20 about x
  // = kLimit - 10 and the clockwise arc passes x = kLimit + 10.
  const Case cases[] = {
      {"33-byte name",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {0, 0}, false, long_name),
       {ArcErrorKind::bad_identifier, long_name}},
      {"empty name",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {0, 0}, false, ""),
       {ArcErrorKind::bad_identifier, ""}},
      {"name with a space",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {0, 0}, false, "a b"),
       {ArcErrorKind::bad_identifier, "a b"}},
      {"start id repeats the name",
       center_arc(pt("arc", 5, 0), pt("e", 0, 5), {0, 0}, false),
       {ArcErrorKind::bad_identifier, "arc"}},
      {"via id repeats the end id",
       through_arc(pt("s", 5, 0), pt("e", 0, 5), pt("e", 3, 4)),
       {ArcErrorKind::bad_identifier, "e"}},
      {"33-byte from id",
       tangent_arc(pt("s", 5, 0), pt("e", 0, 5), pt(long_name, 5, -1)),
       {ArcErrorKind::bad_identifier, long_name}},
      {"start out of range before a bad end id",
       center_arc(pt("s", kLimit + 1, 0), pt("e e", 0, 5), {0, 0}, false),
       {ArcErrorKind::point_range, "s"}},
      {"end out of range",
       center_arc(pt("s", 5, 0), pt("e", 0, -kLimit - 1), {0, 0}, false),
       {ArcErrorKind::point_range, "e"}},
      {"via out of range",
       through_arc(pt("s", 5, 0), pt("e", 0, 5), pt("v", 3, kLimit + 1)),
       {ArcErrorKind::point_range, "v"}},
      {"from out of range",
       tangent_arc(pt("s", 5, 0), pt("e", 0, 5), pt("f", -kLimit - 1, 0)),
       {ArcErrorKind::point_range, "f"}},
      {"coincident ends before the via test",
       through_arc(pt("s", 5, 0), pt("e", 5, 0), pt("v", 5, 0)),
       {ArcErrorKind::coincident_ends, ""}},
      {"coincident ends before the centre range",
       center_arc(pt("s", 5, 0), pt("e", 5, 0), {kTwice + 1, 0}, false),
       {ArcErrorKind::coincident_ends, ""}},
      {"via on the start",
       through_arc(pt("s", 5, 0), pt("e", 0, 5), pt("v", 5, 0)),
       {ArcErrorKind::via_on_end, ""}},
      {"via on the end",
       through_arc(pt("s", 5, 0), pt("e", 0, 5), pt("v", 0, 5)),
       {ArcErrorKind::via_on_end, ""}},
      {"via on the chord",
       through_arc(pt("s", 0, 0), pt("e", 10, 4), pt("v", 5, 2)),
       {ArcErrorKind::no_circle, ""}},
      {"via on the chord line beyond the end",
       through_arc(pt("s", 0, 0), pt("e", 10, 4), pt("v", 25, 10)),
       {ArcErrorKind::no_circle, ""}},
      {"from equal to start",
       tangent_arc(pt("s", 5, 0), pt("e", 0, 5), pt("f", 5, 0)),
       {ArcErrorKind::zero_tangent, ""}},
      {"from on the chord line",
       tangent_arc(pt("s", 0, 0), pt("e", 10, 4), pt("f", -5, -2)),
       {ArcErrorKind::no_circle, ""}},
      {"from beyond the end",
       tangent_arc(pt("s", 0, 0), pt("e", 10, 4), pt("f", 20, 8)),
       {ArcErrorKind::no_circle, ""}},
      {"centre x 2000000000001",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {kTwice + 1, 0}, false),
       {ArcErrorKind::bad_center, ""}},
      {"centre y -2000000000001",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {0, -kTwice - 1}, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational centre not in lowest terms",
       rational_arc(pt("s", 5, 0), pt("e", 0, 5), {2, 4}, 2, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational centre with zero denominator",
       rational_arc(pt("s", 5, 0), pt("e", 0, 5), {1, 1}, 0, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational centre with negative denominator",
       rational_arc(pt("s", 5, 0), pt("e", 0, 5), {-1, 0}, -1, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational numerator beyond 48e36",
       rational_arc(pt("s", 5, 0), pt("e", 0, 5), {kCenterLimit + 1, 0}, 1, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational denominator beyond 16e24",
       rational_arc(pt("s", 5, 0), pt("e", 0, 5), {1, 0},
                    static_cast<i128>(16) * kLimit * kLimit + 1, false),
       {ArcErrorKind::bad_center, ""}},
      {"rational centre off the circle",
       rational_arc(pt("s", 5, 0), pt("e", 0, 4), {0, 0}, 1, false),
       {ArcErrorKind::off_circle, ""}},
      {"half-nanometre centre off the circle",
       center_arc(pt("s", 1, 0), pt("e", 0, 2), {1, 1}, false),
       {ArcErrorKind::off_circle, ""}},
      {"box crosses +10^12 on the covered side",
       center_arc(pt("s", kLimit - 10, 20), pt("e", kLimit - 10, -20), {kTwice - 20, 0}, true),
       {ArcErrorKind::arc_bounds, ""}},
      {"box leaves the range at the largest coordinates",
       through_arc(pt("s", -kLimit, -kLimit), pt("e", kLimit, kLimit), pt("v", kLimit, -kLimit)),
       {ArcErrorKind::arc_bounds, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = resolve_curve_edge(c.spec);
    // Reading error() from an expected that holds a value is undefined, so an unexpected success
    // has to end the test here.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.expected);
  }
}

// Covers the accepted arcs in the four ArcShape forms, including the values at the limits. Some
// rows pair up: the same ends with the other sense must give the other half of the circle and
// therefore another box.
TEST(ResolveCurveEdge, SenseCentreAndBounds) {
  struct Case {
    const char* name;
    EdgeSpec::Arc spec;
    CircleCenter center;
    // The expected value is (D·radius)², not the plain squared radius. For centre (1/2, 1/2)
    // through (0, 0), the squared radius is 1/2 and D is 2, which gives 4 · 1/2 = 2.
    mpz_class radius_sq;
    bool clockwise;
    // Outward-rounded, and grown only by the axis extremes that the arc covers. Clockwise from (0,
    // 0) through (0, 1) to (1, 0) about (1/2, 1/2), the left, top and right extremes -0.207, 1.207
    // and 1.207 round to -1, 2 and 2, while min y stays at the endpoints' 0.
    IntegerBox bounds;
  };
  // The nearly straight row works out by hand: equal distance from (kLimit, 0) and (0, 1) puts the
  // centre at y = (1 - 10^24) / 2, so D is 2 and the scaled radius is 10^24 + 1. Its square, 10^48
  // + 2·10^24 + 1, is beyond 128 bits and is therefore given as a decimal string.
  const Case cases[] = {
      {"through (0, 1): counter-clockwise",
       through_arc(pt("s", 1, 0), pt("e", -1, 0), pt("v", 0, 1)),
       {0, 0, 1},
       1,
       false,
       {-1, 0, 1, 1}},
      {"through (0, -1): clockwise",
       through_arc(pt("s", 1, 0), pt("e", -1, 0), pt("v", 0, -1)),
       {0, 0, 1},
       1,
       true,
       {-1, -1, 1, 0}},
      {"tangent from (1, -1): counter-clockwise about the origin",
       tangent_arc(pt("s", 1, 0), pt("e", -1, 0), pt("f", 1, -1)),
       {0, 0, 1},
       1,
       false,
       {-1, 0, 1, 1}},
      {"tangent from (1, 1): clockwise",
       tangent_arc(pt("s", 1, 0), pt("e", -1, 0), pt("f", 1, 1)),
       {0, 0, 1},
       1,
       true,
       {-1, -1, 1, 0}},
      // Centre (1/2, 1/2): the box rounds outward from 1/2 ± √2/2.
      {"through with a half-nanometre centre",
       through_arc(pt("s", 0, 0), pt("e", 1, 0), pt("v", 0, 1)),
       {1, 1, 2},
       2,
       true,
       {-1, 0, 2, 2}},
      {"odd doubled centre keeps denominator 2",
       center_arc(pt("s", 0, 0), pt("e", 1, 1), {1, 1}, false),
       {1, 1, 2},
       2,
       false,
       {0, -1, 2, 1}},
      {"rational centre in lowest terms",
       rational_arc(pt("s", 0, 0), pt("e", 1, 1), {1, 1}, 2, false),
       {1, 1, 2},
       2,
       false,
       {0, -1, 2, 1}},
      {"even doubled centre reduces to denominator 1",
       center_arc(pt("s", 0, 0), pt("e", 4, 0), {4, 0}, false),
       {2, 0, 1},
       4,
       false,
       {0, -2, 4, 0}},
      {"upper half circle of radius 1000",
       center_arc(pt("s", 1000, 0), pt("e", -1000, 0), {0, 0}, false),
       {0, 0, 1},
       1000000,
       false,
       {-1000, 0, 1000, 1000}},
      {"lower half circle of radius 1000",
       center_arc(pt("s", -1000, 0), pt("e", 1000, 0), {0, 0}, false),
       {0, 0, 1},
       1000000,
       false,
       {-1000, -1000, 1000, 0}},
      {"more than half a turn",
       center_arc(pt("s", 600, 800), pt("e", 600, -800), {0, 0}, false),
       {0, 0, 1},
       1000000,
       false,
       {-1000, -1000, 600, 1000}},
      {"centre at +2000000000000 doubled",
       center_arc(pt("s", kLimit - 5, kLimit), pt("e", kLimit, kLimit - 5), {kTwice, kTwice},
                  false),
       {kLimit, kLimit, 1},
       25,
       false,
       {kLimit - 5, kLimit - 5, kLimit, kLimit}},
      {"centre at -2000000000000 doubled",
       center_arc(pt("s", -kLimit + 5, -kLimit), pt("e", -kLimit, -kLimit + 5), {-kTwice, -kTwice},
                  false),
       {-kLimit, -kLimit, 1},
       25,
       false,
       {-kLimit, -kLimit, -kLimit + 5, -kLimit + 5}},
      {"complement of the arc that leaves the range",
       center_arc(pt("s", kLimit - 10, 20), pt("e", kLimit - 10, -20), {kTwice - 20, 0}, false),
       {kLimit - 10, 0, 1},
       400,
       false,
       {kLimit - 30, -20, kLimit - 10, 20}},
      // A nearly straight arc over ±10^12: centre (0, -(10^24 - 1) / 2), exact.
      {"nearly straight arc with a huge centre",
       through_arc(pt("s", -kLimit, 0), pt("e", kLimit, 0), pt("v", 0, 1)),
       {0, -(static_cast<i128>(kLimit) * kLimit - 1), 2},
       mpz_class("1000000000000000000000002000000000000000000000001"),
       true,
       {-kLimit, 0, kLimit, 1}},
      {"32-byte name",
       center_arc(pt("s", 5, 0), pt("e", 0, 5), {0, 0}, false, std::string(32, 'n')),
       {0, 0, 1},
       25,
       false,
       {0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = resolve_curve_edge(c.spec);
    ASSERT_TRUE(r.has_value()) << debug_text(r.error());
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the commas inside the braces.
    EXPECT_EQ((CircleCenter{r->center_x, r->center_y, r->denominator}), c.center);
    EXPECT_EQ(r->radius_sq, c.radius_sq);
    EXPECT_EQ(r->clockwise, c.clockwise);
    EXPECT_EQ(r->bounds, c.bounds);
    // The resolved edge must keep the shape as the caller gave it; a Through or Tangent shape is
    // not rewritten into its computed centre.
    EXPECT_EQ(r->spec, c.spec);
    // Recomputes the scaled squared radius from the end point, so the end is shown to lie exactly
    // on the circle with the expected centre.
    EXPECT_EQ(scaled_radius_sq(c.center, r->end()), c.radius_sq);
  }
}

// A centre needs one unique form because CircleCenter and ArcEdge compare field by field. (2, -4)
// / -6 is divided by 2 and has its signs flipped, giving (-1, 2) / 3. The origin reduces to
// denominator 1 because gcd(0, 0, D) is D, which is also why check_center refuses {0, 0, 2}.
TEST(ResolveCurveEdge, ReduceCenterMovesTheSignToTheNumerators) {
  EXPECT_EQ(reduce_center({0, 0}, {2, -4}, -6), (CircleCenter{-1, 2, 3}));
  EXPECT_EQ(reduce_center({1, 1}, {0, 0}, 5), (CircleCenter{1, 1, 1}));
  EXPECT_EQ(reduce_center({0, 0}, {0, 0}, -2), (CircleCenter{0, 0, 1}));
  EXPECT_TRUE(check_center({0, 0, 1}));
  EXPECT_FALSE(check_center({0, 0, 2}));
}

// Uses one arc of exactly half a turn and one of three quarters, since being ahead of the start is
// not a sufficient test for the longer arc: (-1, -1) has a negative cross product with the start
// direction (1, 0) and still lies inside.
TEST(SectorContainsDirection, HalfAndThreeQuarterArcs) {
  const ArcEdge half = resolved(upper_half());
  // Counter-clockwise from (1000, 0) to (0, -1000): three quarters, the gap in the fourth
  // quadrant.
  const ArcEdge three_quarters =
      resolved(center_arc(pt("s", 1000, 0), pt("e", 0, -1000), {0, 0}, false));
  struct Case {
    const char* name;
    // A reference, so the two arcs above must outlive the table; they are locals of the same test
    // body.
    const ArcEdge& arc;
    Pair128 direction;
    bool inside;
  };
  // Both ends count as inside, and the length of a direction does not matter, as {7, 0} and {0,
  // -3} show. {1000000, -1} is a millionth of a radian past the start and must still be outside,
  // which a test with a tolerance could miss.
  const Case cases[] = {
      {"half: up", half, {0, 1}, true},
      {"half: down", half, {0, -1}, false},
      {"half: towards the start", half, {7, 0}, true},
      {"half: towards the end", half, {-1, 0}, true},
      {"half: just below the start", half, {1000000, -1}, false},
      {"three quarters: left", three_quarters, {-1, 0}, true},
      {"three quarters: down", three_quarters, {0, -3}, true},
      {"three quarters: in the gap", three_quarters, {1, -1}, false},
      {"three quarters: lower left", three_quarters, {-1, -1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sector_contains_direction(c.arc, c.direction), c.inside);
  }
}

// The points on the circle come from 600² + 800² = 1000²; moving one of them to (600, 801) gives
// 1001601 instead of 1000000. The centre itself must come out as off_circle: its direction is
// zero, which sector_contains_direction does not accept, so the circle has to be tested before the
// sector.
TEST(ArcPointPosition, Table) {
  const ArcEdge half = resolved(upper_half());
  struct Case {
    Pair64 p;
    ArcPointPosition expected;
  };
  const Case cases[] = {
      {{1000, 0}, ArcPointPosition::at_start},
      {{-1000, 0}, ArcPointPosition::at_end},
      {{0, 1000}, ArcPointPosition::on_arc},
      {{-600, 800}, ArcPointPosition::on_arc},
      {{0, -1000}, ArcPointPosition::on_circle},
      {{600, -800}, ArcPointPosition::on_circle},
      {{600, 801}, ArcPointPosition::off_circle},
      {{0, 0}, ArcPointPosition::off_circle},
      {{kLimit + 1, 0}, ArcPointPosition::out_of_range},
      {{0, -kLimit - 1}, ArcPointPosition::out_of_range},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p[0] << ", " << c.p[1] << ")");
    EXPECT_EQ(arc_point_position(half, c.p), c.expected);
  }
}

TEST(ArcExactBox, EndpointAndSurdBounds) {
  const ArcEdge quarter = resolved(center_arc(pt("s", 1000, 0), pt("e", 0, 1000), {0, 0}, false));
  const ExactBox q = arc_exact_box(quarter);
  // A quarter from one axis to the other has its extremes at its own endpoints, so the box is made
  // of whole nanometres.
  EXPECT_EQ(q, exact_from_integer_box({0, 0, 1000, 1000}));

  const ExactBox h = arc_exact_box(resolved(upper_half()));
  // The comparison is by value: max_y is held as √1000000 and still equals the whole number 1000.
  // The next expectations look at the separate fields to show which form is stored.
  EXPECT_EQ(h, exact_from_integer_box({-1000, 0, 1000, 1000}));
  // The top is the circle's extreme, kept in its surd form.
  EXPECT_EQ(h.max_y.radicand, 1000000);
  EXPECT_EQ(h.max_y.numerator, 0);
  EXPECT_EQ(h.max_y.denominator, 1);
  EXPECT_EQ(h.max_y.root_sign, 1);

  // Centre (1/2, 1/2), radius √2/2: the low y extreme (1 - √2) / 2 is irrational.
  const ArcEdge odd = resolved(center_arc(pt("s", 0, 0), pt("e", 1, 1), {1, 1}, false));
  const ExactBox o = arc_exact_box(odd);
  // A coordinate stands for (numerator + root_sign·√radicand) / denominator, so these four fields
  // spell (1 - √2) / 2.
  EXPECT_EQ(o.min_y.radicand, 2);
  EXPECT_EQ(o.min_y.numerator, 1);
  EXPECT_EQ(o.min_y.denominator, 2);
  EXPECT_EQ(o.min_y.root_sign, -1);
  // The value is about -0.20711, so it must sort between -208/1000 and -207/1000. This exercises
  // the ordering of a surd against rationals.
  EXPECT_EQ(exact_cmp(o.min_y, ExactCoord{0, -207, 1000, 1}), Ordering::less);
  EXPECT_EQ(exact_cmp(o.min_y, ExactCoord{0, -208, 1000, 1}), Ordering::greater);
  // Counter-clockwise from (0, 0) to (1, 1) the arc covers the bottom and right extremes only, so
  // min_x and max_y remain the plain endpoint values.
  EXPECT_EQ(o.min_x, nm_coord(0));
  EXPECT_EQ(o.max_y, nm_coord(1));
  // Every exact box lies within the integer bounds.
  EXPECT_TRUE(box_contains(exact_from_integer_box(odd.bounds), o));
}

// The range is tested before equality: two equal endpoints that are both out of range report
// coordinate, not same_endpoints. The limit ±10^12 itself is accepted, and swapping the endpoints
// leaves the box unchanged.
TEST(EdgeBox, LinesAndArcs) {
  struct Case {
    const char* name;
    Pair64 s, e;
    // Holds either outcome, so one comparison checks success against failure as well as the box or
    // the error code.
    std::expected<IntegerBox, EdgeError> expected;
  };
  const Case cases[] = {
      {"point line", {0, 0}, {0, 0}, std::unexpected(EdgeError::same_endpoints)},
      {"x out of range", {kLimit + 1, 0}, {0, 0}, std::unexpected(EdgeError::coordinate)},
      {"equal ends out of range",
       {0, -kLimit - 1},
       {0, -kLimit - 1},
       std::unexpected(EdgeError::coordinate)},
      {"at the limit",
       {-kLimit, kLimit},
       {kLimit, -kLimit},
       IntegerBox{-kLimit, -kLimit, kLimit, kLimit}},
      {"right to left", {10, 3}, {-4, 7}, IntegerBox{-4, 3, 10, 7}},
      {"left to right", {-4, 7}, {10, 3}, IntegerBox{-4, 3, 10, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edge_integer_box(EdgeView(c.s, c.e)), c.expected);
    const auto exact = edge_box(EdgeView(c.s, c.e));
    // Both functions must agree on whether the line is valid. After this check, the branch below
    // may read the value or the error from `exact` and `c.expected` alike.
    ASSERT_EQ(exact.has_value(), c.expected.has_value());
    if (exact) {
      EXPECT_EQ(*exact, exact_from_integer_box(*c.expected));
    } else {
      EXPECT_EQ(exact.error(), c.expected.error());
    }
  }
  const ArcEdge half = resolved(upper_half());
  // The arc converts to an EdgeView that borrows `half`. Comparing the result with a plain box
  // holds only if the call succeeded.
  EXPECT_EQ(edge_integer_box(half), half.bounds);
  EXPECT_EQ(edge_box(half), arc_exact_box(half));
}

TEST(WidenedArcBox, GrowsExactlyAndRefusesTheRange) {
  const ArcEdge half = resolved(upper_half());
  // Width 3 moves each side by 3/2 exactly: min_x goes from -1000 to -2003/2, min_y from 0 to -3/2
  // and max_y from 1000 to 2003/2.
  const auto grown = widened_arc_box(half, 3);
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(grown->min_x, (ExactCoord{0, -2003, 2, 1}));
  EXPECT_EQ(grown->min_y, (ExactCoord{0, -3, 2, 1}));
  EXPECT_EQ(grown->max_y, (ExactCoord{0, 2003, 2, 1}));
  // The surd form survives the widening. Over denominator 2, √1000000 becomes √4000000, so the top
  // is (3 + √4000000) / 2, which equals 2003/2.
  EXPECT_EQ(grown->max_y.radicand, 4000000);
  EXPECT_EQ(widened_arc_box(half, 0), arc_exact_box(half));
  // A negative width is accepted and shrinks the box: -2 moves the right side from 1000 to 999.
  EXPECT_EQ(widened_arc_box(half, -2)->max_x, nm_coord(999));

  // The box touches +10^12 on the right.
  const ArcEdge edge_of_range =
      resolved(center_arc(pt("s", kLimit, 0), pt("e", kLimit - 10, 10), {kTwice - 20, 0}, false));
  // Makes sure that the arc really touches the limit, because the two widths below depend on it: 0
  // stays on the limit and is accepted, and 1 adds half a nanometre and fails.
  ASSERT_EQ(edge_of_range.bounds.max_x, kLimit);
  EXPECT_TRUE(widened_arc_box(edge_of_range, 0).has_value());
  EXPECT_EQ(widened_arc_box(edge_of_range, 1).error(), WidenError::out_of_range);
  EXPECT_EQ(widened_arc_box(half, std::numeric_limits<std::int64_t>::max()).error(),
            WidenError::out_of_range);
  // The most negative width also fails, since moving the sides inward by about 4.6·10^18 carries
  // them past ±10^12. This value has no positive counterpart in 64 bits.
  EXPECT_EQ(widened_arc_box(half, std::numeric_limits<std::int64_t>::min()).error(),
            WidenError::out_of_range);
}

// ---------------------------------------------------------------------------------------------
// build_path

// A closed ring of lines through the given points, edges "e0", "e1", ... and points "p0", ...
std::vector<EdgeSpec> polygon(const std::vector<Pair64>& points, bool closed = true) {
  std::vector<EdgeSpec> specs;
  const std::size_t n = points.size();
  const std::size_t edges = closed ? n : n - 1;
  for (std::size_t i = 0; i < edges; ++i) {
    // The modulo leads the last edge of a ring back to p0. Neighbouring edges get the same id and
    // position for their shared vertex, which the chaining check of build_path requires.
    const std::size_t j = (i + 1) % n;
    specs.push_back(line("e" + std::to_string(i),
                         pt("p" + std::to_string(i), points[i][0], points[i][1]),
                         pt("p" + std::to_string(j), points[j][0], points[j][1])));
  }
  return specs;
}

// A sawtooth of `teeth` slanted spikes closed by two edges below: 2·teeth + 2 edges, every
// tooth's box overlapping every other's.
std::vector<Pair64> sawtooth(std::int64_t teeth, std::int64_t height) {
  std::vector<Pair64> points;
  for (std::int64_t k = 0; k < teeth; ++k) {
    points.push_back({k, 0});
    // Up-strokes run parallel, one nanometre apart, and down-stroke k returns to (k + 1, 0)
    // between up-strokes k and k + 1, so the teeth never cross. The boxes overlap as long as
    // `height` is at least teeth - 1; with 255 teeth and height 1000 the x ranges run from [0,
    // 1000] to [254, 1254].
    points.push_back({k + height, height});
  }
  points.push_back({teeth, 0});
  points.push_back({teeth / 2, -height});
  return points;
}

// PathError compares all its fields, so the defaults here match the struct's own and leave the
// unused payload of a code equal to what build_path leaves in place.
PathError err(PathErrorKind code, std::string id = {}, std::size_t index = 0, std::size_t other = 0,
              EdgeError edge = EdgeError::coordinate) {
  PathError e;
  e.code = code;
  e.id = std::move(id);
  e.index = index;
  e.other = other;
  e.edge = edge;
  return e;
}

// The order of i and j matters: a ring that fails to close reports its last edge first, as in (3,
// 0).
PathError pair(PathErrorKind code, std::size_t i, std::size_t j) { return err(code, {}, i, j); }

// Takes the list by value, so the shared `square` stays intact and calls can be nested to change
// two edges.
std::vector<EdgeSpec> with(std::vector<EdgeSpec> specs, std::size_t i, EdgeSpec replacement) {
  specs[i] = std::move(replacement);
  return specs;
}

const std::vector<Pair64> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(BuildPath, ErrorTable) {
  const std::string long_name(33, 'x');
  const auto square = polygon(kSquare);
  struct Case {
    const char* name;
    std::vector<EdgeSpec> specs;
    bool closed;
    PathError expected;
  };
  // Several rows hold two faults to fix the order of checks. The 513 copies also repeat one name,
  // yet edge_count is reported. Equal ends in edge 3 win over a repeated name in edge 1, because
  // the edges are built before the names are compared. A bad name gives invalid_name on a line but
  // bad_identifier on an arc, since the arc checks its own identifiers while it is resolved. The
  // square passed as open fails with (0, 3): those edges meet at (0, 0) but are neighbours only in
  // a closed path.
  const Case cases[] = {
      {"no specs", {}, true, err(PathErrorKind::edge_count)},
      {"no specs, open", {}, false, err(PathErrorKind::edge_count)},
      {"513 specs", std::vector<EdgeSpec>(513, square[0]), false, err(PathErrorKind::edge_count)},
      {"closed single spec", {square[0]}, true, err(PathErrorKind::edge_count)},
      {"arc error carries its edge index",
       with(square, 2,
            arc(center_arc(pt("p2", 10, 10), pt("p3", 0, 10), {10, 20}, false, long_name))),
       true, err(PathErrorKind::bad_identifier, long_name, 2)},
      {"arc off its circle",
       with(square, 1, arc(center_arc(pt("p1", 10, 0), pt("p2", 10, 10), {20, 11}, false, "e1"))),
       true, err(PathErrorKind::off_circle, {}, 1)},
      {"line out of range", with(square, 1, line("e1", pt("p1", 10, 0), pt("p2", kLimit + 1, 10))),
       true, err(PathErrorKind::edge, {}, 1, 0, EdgeError::coordinate)},
      {"equal ends out of range report the range",
       with(square, 3, line("e3", pt("p3", kLimit + 1, 0), pt("p0", kLimit + 1, 0))), true,
       err(PathErrorKind::edge, {}, 3, 0, EdgeError::coordinate)},
      {"equal ends", with(square, 2, line("e2", pt("p2", 10, 10), pt("p3", 10, 10))), true,
       err(PathErrorKind::edge, {}, 2, 0, EdgeError::same_endpoints)},
      {"edges are built before names are checked",
       with(with(square, 1, line("e0", pt("p1", 10, 0), pt("p2", 10, 10))), 3,
            line("e3", pt("p3", 0, 10), pt("p0", 0, 10))),
       true, err(PathErrorKind::edge, {}, 3, 0, EdgeError::same_endpoints)},
      {"repeated edge name", with(square, 2, line("e0", pt("p2", 10, 10), pt("p3", 0, 10))), true,
       err(PathErrorKind::invalid_name, "e0")},
      {"33-byte line name", with(square, 1, line(long_name, pt("p1", 10, 0), pt("p2", 10, 10))),
       true, err(PathErrorKind::invalid_name, long_name)},
      {"empty line name", with(square, 1, line("", pt("p1", 10, 0), pt("p2", 10, 10))), true,
       err(PathErrorKind::invalid_name, "")},
      {"33-byte arc name is the arc's own error",
       with(square, 1,
            arc(center_arc(pt("p1", 10, 0), pt("p2", 10, 10), {20, 10}, true, long_name))),
       true, err(PathErrorKind::bad_identifier, long_name, 1)},
      {"point id equals a later edge name",
       with(with(square, 0, line("e0", pt("p0", 0, 0), pt("e3", 10, 0))), 1,
            line("e1", pt("e3", 10, 0), pt("p2", 10, 10))),
       true, err(PathErrorKind::invalid_name, "e3")},
      {"point id with a space",
       with(with(square, 1, line("e1", pt("p1", 10, 0), pt("p 2", 10, 10))), 2,
            line("e2", pt("p 2", 10, 10), pt("p3", 0, 10))),
       true, err(PathErrorKind::invalid_name, "p 2")},
      {"via id equals an edge name",
       with(square, 1, arc(through_arc(pt("p1", 10, 0), pt("p2", 10, 10), pt("e3", 15, 5), "e1"))),
       true, err(PathErrorKind::invalid_name, "e3")},
      {"point conflict", with(square, 2, line("e2", pt("p2", 10, 11), pt("p3", 0, 10))), true,
       err(PathErrorKind::point_conflict, "p2")},
      {"via id reused at another position",
       with(square, 1, arc(through_arc(pt("p1", 10, 0), pt("p2", 10, 10), pt("p3", 15, 5), "e1"))),
       true, err(PathErrorKind::point_conflict, "p3")},
      {"one position under two ids", with(square, 2, line("e2", pt("q2", 10, 10), pt("p3", 0, 10))),
       true, pair(PathErrorKind::disconnected, 1, 2)},
      {"closed ring that does not close",
       with(square, 3, line("e3", pt("p3", 0, 10), pt("p4", 0, 1))), true,
       pair(PathErrorKind::disconnected, 3, 0)},
      {"open chain broken in the middle",
       {line("a", pt("p0", 0, 0), pt("p1", 10, 0)), line("b", pt("p2", 10, 10), pt("p3", 0, 10)),
        line("c", pt("p3", 0, 10), pt("p4", 0, 20))},
       false,
       pair(PathErrorKind::disconnected, 0, 1)},
      {"a reversal overlaps the previous edge", polygon({{0, 0}, {10, 0}, {5, 0}, {5, 5}}), true,
       pair(PathErrorKind::overlap, 0, 1)},
      {"the closing edge overlaps the first", polygon({{0, 0}, {10, 0}, {10, 10}, {20, 0}}), true,
       pair(PathErrorKind::overlap, 0, 3)},
      {"bow tie", polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), true,
       pair(PathErrorKind::crossing, 0, 2)},
      {"a vertex on a non-adjacent edge", polygon({{0, 0}, {10, 0}, {10, 10}, {5, 0}, {0, 10}}),
       true, pair(PathErrorKind::crossing, 0, 2)},
      // Edges 1 and 3 cross near x = 5, left of where edge 0 meets edge 4 (x = 50), and so
      // does edge 4 with edge 6: the pair first in edge order is reported.
      {"the first crossing in edge order",
       polygon({{50, 0}, {50, 20}, {0, 20}, {0, 30}, {10, 10}, {60, 5}, {40, 15}}), true,
       pair(PathErrorKind::crossing, 0, 4)},
      {"open path returning to its start", polygon(kSquare, true), false,
       pair(PathErrorKind::crossing, 0, 3)},
      // The arc about (5, 0) runs on from (10, 0) through (0, 0), the start of the line before it.
      {"consecutive edges meet twice",
       {line("a", pt("p0", 0, 0), pt("p1", 10, 0)),
        arc(center_arc(pt("p1", 10, 0), pt("p2", 5, -5), {10, 0}, false, "b")),
        line("c", pt("p2", 5, -5), pt("p0", 0, 0))},
       true,
       pair(PathErrorKind::crossing, 0, 1)},
      // The arc over the square's top touches the far side y = 20 at its highest point.
      {"an arc tangent to a non-adjacent edge",
       {line("a", pt("p0", 0, 0), pt("p1", 20, 0)), line("b", pt("p1", 20, 0), pt("p2", 20, 10)),
        arc(center_arc(pt("p2", 20, 10), pt("p3", 0, 10), {20, 20}, false, "c")),
        line("d", pt("p3", 0, 10), pt("p4", -10, 20)),
        line("e", pt("p4", -10, 20), pt("p5", 30, 20)),
        line("f", pt("p5", 30, 20), pt("p6", 30, -10)),
        line("g", pt("p6", 30, -10), pt("p0", 0, 0))},
       true,
       pair(PathErrorKind::crossing, 2, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = build_path(c.specs, c.closed);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.expected);
  }
}

// Covers the shapes closest to being refused: two edges that meet at both of their ends,
// neighbouring collinear edges, the largest edge count and the largest coordinates.
TEST(BuildPath, AcceptedPaths) {
  // Two edges are the minimum for a closed path. The arcs share both vertices and nothing else,
  // which is allowed because in a ring of two the edges follow each other at either end.
  const auto full_circle = std::vector<EdgeSpec>{
      arc(center_arc(pt("a", 1000, 0), pt("b", -1000, 0), {0, 0}, false, "top")),
      arc(center_arc(pt("b", -1000, 0), pt("a", 1000, 0), {0, 0}, false, "bottom"))};
  // The same circle split unevenly, one arc through a point and one tangent to the first.
  const auto uneven_circle = std::vector<EdgeSpec>{
      arc(through_arc(pt("a", 600, 800), pt("b", 0, -1000), pt("v", -1000, 0), "long")),
      arc(tangent_arc(pt("b", 0, -1000), pt("a", 600, 800), pt("f", -1, -1000), "short"))};
  // The line runs along the diameter and the arc returns over the top, so the union of the boxes
  // starts at y = 0 and not at -1000.
  const auto d_shape = std::vector<EdgeSpec>{
      line("flat", pt("a", -1000, 0), pt("b", 1000, 0)),
      arc(center_arc(pt("b", 1000, 0), pt("a", -1000, 0), {0, 0}, false, "round"))};
  struct Case {
    const char* name;
    std::vector<EdgeSpec> specs;
    bool closed;
    IntegerBox bounds;
  };
  // 255 teeth give 2·255 + 2 = 512 edges, exactly kMaxPathEdges. An extra vertex on a straight
  // side is no overlap, because the two edges continue in the same direction and share only that
  // vertex; a second row places such a vertex where the last edge meets the first.
  const Case cases[] = {
      {"512 edges", polygon(sawtooth(255, 1000)), true, {0, -1000, 1254, 1000}},
      {"one open edge", {line("only", pt("a", 3, 4), pt("b", -5, 6))}, false, {-5, 4, 3, 6}},
      {"square at the coordinate limits",
       polygon({{-kLimit, -kLimit}, {kLimit, -kLimit}, {kLimit, kLimit}, {-kLimit, kLimit}}),
       true,
       {-kLimit, -kLimit, kLimit, kLimit}},
      {"square with an extra vertex on a side",
       polygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}),
       true,
       {0, 0, 10, 10}},
      {"extra vertex across the closing pair",
       polygon({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),
       true,
       {0, 0, 10, 10}},
      {"full circle of two half arcs", full_circle, true, {-1000, -1000, 1000, 1000}},
      {"full circle split unevenly", uneven_circle, true, {-1000, -1000, 1000, 1000}},
      {"a line and an arc", d_shape, true, {-1000, 0, 1000, 1000}},
      {"open chain", polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), false, {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = build_path(c.specs, c.closed);
    ASSERT_TRUE(r.has_value()) << debug_text(r.error());
    EXPECT_EQ(r->closed, c.closed);
    EXPECT_EQ(r->bounds, c.bounds);
    ASSERT_EQ(r->edges.size(), c.specs.size());
    for (std::size_t i = 0; i < c.specs.size(); ++i) {
      const PathEdge& edge = r->edges[i];
      EXPECT_EQ(edge.name(), c.specs[i].name());
      EXPECT_EQ(edge.start(), c.specs[i].start());
      EXPECT_EQ(edge.end(), c.specs[i].end());
      // Fatal on a mismatch, because arc() is null for a line and is dereferenced below.
      ASSERT_EQ(edge.is_arc(), c.specs[i].is_arc());
      if (const EdgeSpec::Arc* spec = c.specs[i].arc()) {
        // The path must hold the same exact arc that resolving the spec on its own gives, with
        // centre, radius, sense and bounds included.
        EXPECT_EQ(*edge.arc(), *resolve_curve_edge(*spec));
      }
    }
  }
}

// Arcs sit behind an owning pointer inside PathEdge, so copying and comparing must go through to
// the ArcEdge itself. A ring made of arcs is used for the copy because lines are held inline.
TEST(BuildPath, CopiesAreDeepAndEqual) {
  auto path = build_path(polygon(kSquare), true);
  ASSERT_TRUE(path.has_value());
  std::vector<EdgeSpec> specs = {
      arc(center_arc(pt("a", 1000, 0), pt("b", -1000, 0), {0, 0}, false, "top")),
      arc(center_arc(pt("b", -1000, 0), pt("a", 1000, 0), {0, 0}, false, "bottom"))};
  const auto circle = build_path(specs, true);
  ASSERT_TRUE(circle.has_value());
  const CurvePath copy = *circle;
  EXPECT_EQ(copy, *circle);
  // Compares addresses: the copy must own its own ArcEdge although the two paths are equal by
  // value.
  EXPECT_NE(copy.edges[0].arc(), circle->edges[0].arc());
  EXPECT_NE(copy, *path);
}

}  // namespace
}  // namespace hv::curves
