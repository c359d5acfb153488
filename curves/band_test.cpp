#include "curves/band.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/band_contact.hpp"

namespace hv::curves {
namespace {

// An arc named "a0" from "p0" to "p1" about the centre twice_center / 2.
ArcEdge make_arc(Pair64 start, Pair64 end, Pair64 twice_center, bool clockwise) {
  const EdgeSpec::Arc spec{
      "a0", {"p0", start}, {"p1", end}, {ArcShape::Center{twice_center, clockwise}}};
  auto arc = resolve_curve_edge(spec);
  EXPECT_TRUE(arc.has_value()) << (arc ? "" : debug_text(arc.error()));
  return *arc;
}

Band make_band(const ArcEdge& arc, std::uint64_t width, const char* name = "slot") {
  auto band = build_band(arc, width, name);
  EXPECT_TRUE(band.has_value());
  return *band;
}

// True when the surd value equals n exactly.
bool equals(const SurdValue& v, const mpz_class& n) {
  return surd_sign(v.rational - n * v.denominator, v.coefficient, v.radicand) == 0;
}

TEST(BuildBand, ChecksInOrder) {
  const ArcEdge upper = make_arc({1000, 0}, {-1000, 0}, {0, 0}, false);
  // More than a half turn: from (600, 800) counter-clockwise round to (600, -800), chord 1600.
  const ArcEdge major = make_arc({600, 800}, {600, -800}, {0, 0}, false);
  // The upper half circle whose start touches x = 10^12.
  const ArcEdge at_edge =
      make_arc({1000000000000, 0}, {999999998000, 0}, {1999999998000, 0}, false);
  // The same major arc about (10^12 - 1000, 0), its right extreme on x = 10^12.
  const ArcEdge major_at_edge =
      make_arc({999999999600, 800}, {999999999600, -800}, {1999999998000, 0}, false);
  const std::string longest(32, 'n');
  struct Row {
    const char* label;
    const ArcEdge& arc;
    std::uint64_t width;
    std::string name;
    std::optional<BandError> expected;
  };
  const auto error = [](BandErrorKind code, std::string name = {}) {
    return std::optional<BandError>(BandError{code, std::move(name)});
  };
  const std::vector<Row> rows = {
      {"empty name", upper, 0, "", error(BandErrorKind::invalid_name, "")},
      {"33 bytes", upper, 200, longest + "n", error(BandErrorKind::invalid_name, longest + "n")},
      {"blank", upper, 200, "a b", error(BandErrorKind::invalid_name, "a b")},
      {"non-ascii", upper, 200, "sl\xc3\xb6t", error(BandErrorKind::invalid_name, "sl\xc3\xb6t")},
      {"the arc's name", upper, 200, "a0", error(BandErrorKind::invalid_name, "a0")},
      {"the start id", upper, 200, "p0", error(BandErrorKind::invalid_name, "p0")},
      {"the end id", upper, 200, "p1", error(BandErrorKind::invalid_name, "p1")},
      {"32 bytes", upper, 200, longest, std::nullopt},
      {"width 0", at_edge, 0, "s", error(BandErrorKind::width)},
      {"width above the limit", upper, 2000000000001, "s", error(BandErrorKind::width)},
      {"widest passes the range", upper, 2000000000000, "s", error(BandErrorKind::too_wide)},
      {"the diameter", upper, 2000, "s", error(BandErrorKind::too_wide)},
      {"one less than the diameter", upper, 1999, "s", std::nullopt},
      {"major arc, width = chord", major, 1600, "s", error(BandErrorKind::chord_too_short)},
      {"major arc, width < chord", major, 1599, "s", std::nullopt},
      {"half circle has no chord test", upper, 1999, "s", std::nullopt},
      {"beyond the range", at_edge, 2, "s", error(BandErrorKind::out_of_range)},
      {"too wide before the range", at_edge, 2000, "s", error(BandErrorKind::too_wide)},
      {"chord before the range", major_at_edge, 1600, "s", error(BandErrorKind::chord_too_short)},
      {"major arc beyond the range", major_at_edge, 1599, "s", error(BandErrorKind::out_of_range)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::expected<Band, BandError> band = build_band(row.arc, row.width, row.name);
    if (row.expected) {
      ASSERT_FALSE(band.has_value());
      EXPECT_EQ(band.error(), *row.expected);
    } else {
      ASSERT_TRUE(band.has_value());
      EXPECT_EQ(band->name, row.name);
      EXPECT_EQ(band->width_nm, row.width);
      EXPECT_EQ(band->arc, row.arc);
    }
  }
}

TEST(BuildBand, EndsAndBounds) {
  const struct {
    const char* label;
    ArcEdge arc;
    std::uint64_t width;
    // Side points: start outer, start inner, end outer, end inner (x, y), and the box in half
    // nanometres.
    std::array<Pair64, 4> sides;
    std::array<std::int64_t, 4> box;
  } rows[] = {
      {"upper half",
       make_arc({1000, 0}, {-1000, 0}, {0, 0}, false),
       200,
       {{{1100, 0}, {900, 0}, {-1100, 0}, {-900, 0}}},
       {-2200, -200, 2200, 2200}},
      // Radius 5/2 about (1/2, 0), clockwise from (3, 0) under the centre to (-2, 0): the sides
      // lie 1 outside and inside, and the box reaches 5/2 + 1 below the centre.
      {"rational centre, clockwise",
       make_arc({3, 0}, {-2, 0}, {1, 0}, true),
       2,
       {{{4, 0}, {2, 0}, {-3, 0}, {-1, 0}}},
       {-6, -7, 8, 2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const Band band = make_band(row.arc, row.width);
    const std::array<const SurdPair*, 4> got = {&band.ends[0].outer, &band.ends[0].inner,
                                                &band.ends[1].outer, &band.ends[1].inner};
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(equals((*got[i])[0], row.sides[i][0]));
      EXPECT_TRUE(equals((*got[i])[1], row.sides[i][1]));
      EXPECT_EQ((*got[i])[0].radicand, row.arc.radius_sq);
      EXPECT_EQ((*got[i])[0].denominator, 2 * row.arc.radius_sq);
    }
    EXPECT_TRUE(exact_eq(band.bounds.min_x, doubled_coord(row.box[0])));
    EXPECT_TRUE(exact_eq(band.bounds.min_y, doubled_coord(row.box[1])));
    EXPECT_TRUE(exact_eq(band.bounds.max_x, doubled_coord(row.box[2])));
    EXPECT_TRUE(exact_eq(band.bounds.max_y, doubled_coord(row.box[3])));
  }
}

// A disc of centre p and diameter d against a band, and the ordering or error expected.
struct DiscRow {
  const char* label;
  Pair64 p;
  std::uint64_t d;
  std::expected<Ordering, BandError> expected;
};

std::expected<Ordering, BandError> fail(BandErrorKind code) {
  return std::expected<Ordering, BandError>(std::unexpect, BandError{code, {}});
}

// The band of width 200 round the upper half circle of radius 1000 about the origin.
Band upper_half_band() { return make_band(make_arc({1000, 0}, {-1000, 0}, {0, 0}, false), 200); }

TEST(PointWithinBand, DiscAgainstBand) {
  const Band band = upper_half_band();
  const std::vector<DiscRow> rows = {
      {"on the arc", {0, 1000}, 0, Ordering::less},
      {"on the outer side", {0, 1100}, 0, Ordering::equal},
      {"on the inner side", {0, 900}, 0, Ordering::equal},
      {"just outside", {0, 1101}, 0, Ordering::greater},
      {"round end", {1000, -100}, 0, Ordering::equal},
      {"past the round end", {1000, -101}, 0, Ordering::greater},
      {"disc touching", {0, 1300}, 400, Ordering::equal},
      {"disc overlapping", {0, 1300}, 401, Ordering::less},
      {"the widest disc", {0, 0}, 2000000000000, Ordering::less},
      {"disc too wide", {0, 0}, 2000000000001, fail(BandErrorKind::width)},
      {"centre out of range first",
       {1000000000001, 0},
       2000000000001,
       fail(BandErrorKind::out_of_range)},
      {"centre y out of range", {0, -1000000000001}, 0, fail(BandErrorKind::out_of_range)},
  };
  for (const DiscRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(point_within_band(band, row.p, row.d), row.expected);
  }
}

TEST(BandWithinDisc, BandAgainstDisc) {
  const Band band = upper_half_band();
  const std::vector<DiscRow> rows = {
      // Every point of the arc is 1000 from the centre: the band reaches 1100.
      {"touching from inside", {0, 0}, 2200, Ordering::equal},
      {"inside", {0, 0}, 2201, Ordering::less},
      {"reaching out", {0, 0}, 2199, Ordering::greater},
      {"no wider than the band", {0, 1000}, 200, Ordering::greater},
      // From (0, -1000) the farthest arc point is (0, 1000), 2000 away.
      {"off centre", {0, -1000}, 4200, Ordering::equal},
      {"off centre inside", {0, -1000}, 4201, Ordering::less},
      {"diameter 0", {0, 0}, 0, fail(BandErrorKind::width)},
      {"diameter above the limit", {0, 0}, 2000000000001, fail(BandErrorKind::width)},
      {"centre first", {0, 1000000000001}, 0, fail(BandErrorKind::out_of_range)},
  };
  for (const DiscRow& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(band_within_disc(band, row.p, row.d), row.expected);
  }
}

TEST(BandsContact, OverlapTouchApart) {
  // Right half of radius 1000 about the origin, left half of radius 1000 about (3000, 0): their
  // nearest points (1000, 0) and (2000, 0) lie inside both arcs, on the line of the centres.
  const ArcEdge right = make_arc({0, -1000}, {0, 1000}, {0, 0}, false);
  const ArcEdge left = make_arc({3000, 1000}, {3000, -1000}, {6000, 0}, false);
  // Radius 5/2 about (1/2, 0), the part through (3, 0); the left half of radius 5 about (13, 0),
  // through (8, 0).
  const ArcEdge small_right = make_arc({2, -2}, {2, 2}, {1, 0}, false);
  const ArcEdge small_left = make_arc({13, 5}, {13, -5}, {26, 0}, false);
  // Concentric upper halves of radius 1000 and 1300.
  const ArcEdge inner = make_arc({1000, 0}, {-1000, 0}, {0, 0}, false);
  const ArcEdge outer = make_arc({1300, 0}, {-1300, 0}, {0, 0}, false);
  // Upper halves of radius 5 about (0, 0) and (6, 0) cross at (3, 4).
  const ArcEdge first = make_arc({5, 0}, {-5, 0}, {0, 0}, false);
  const ArcEdge second = make_arc({11, 0}, {1, 0}, {12, 0}, false);
  // Ends 1000 apart: (1000, 0) of the upper half about the origin and (2000, 0) of the lower
  // half about (3000, 0), whose other points are farther.
  const ArcEdge lower = make_arc({4000, 0}, {2000, 0}, {6000, 0}, true);
  // A right half of radius 100 about (500, 0) inside the right half `right`: the nearest points
  // (600, 0) and (1000, 0) lie the same way from both centres, 400 apart, while every end point
  // is more than 490 from the other arc.
  const ArcEdge nested = make_arc({500, -100}, {500, 100}, {1000, 0}, false);
  struct Row {
    const char* label;
    const ArcEdge& a;
    std::uint64_t wa;
    const ArcEdge& b;
    std::uint64_t wb;
    int expected;
  };
  const std::vector<Row> rows = {
      {"centre line touching", right, 1000, left, 1000, 0},
      {"centre line apart", right, 1000, left, 999, 1},
      {"centre line overlapping", right, 1000, left, 1001, -1},
      {"rational centre touching", small_right, 4, small_left, 6, 0},
      {"rational centre apart", small_right, 4, small_left, 5, 1},
      {"rational centre overlapping", small_right, 4, small_left, 7, -1},
      {"concentric touching", inner, 300, outer, 300, 0},
      {"concentric apart", inner, 300, outer, 299, 1},
      {"concentric overlapping", inner, 301, outer, 300, -1},
      {"crossing arcs", first, 1, second, 1, -1},
      {"ends touching", inner, 1000, lower, 1000, 0},
      {"ends apart", inner, 1000, lower, 999, 1},
      {"nested centre line touching", right, 700, nested, 100, 0},
      {"nested centre line apart", right, 699, nested, 100, 1},
      {"nested centre line overlapping", right, 701, nested, 100, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const Band a = make_band(row.a, row.wa, "band-a");
    const Band b = make_band(row.b, row.wb, "band-b");
    EXPECT_EQ(bands_contact(a, b), row.expected);
    EXPECT_EQ(bands_contact(b, a), row.expected);
  }
}

TEST(BandSweepScaled, BracketsTheSweep) {
  const Band half = make_band(make_arc({1000, 0}, {-1000, 0}, {0, 0}, false), 200);
  const Band three_quarters = make_band(make_arc({1000, 0}, {0, -1000}, {0, 0}, false), 200);
  EXPECT_EQ(band_sweep_scaled(half, 6), (ExactInterval{3141592, 3141593}));
  EXPECT_EQ(band_sweep_scaled(half, 0), (ExactInterval{3, 4}));
  EXPECT_EQ(band_sweep_scaled(three_quarters, 9), (ExactInterval{4712388980, 4712388981}));
}

}  // namespace
}  // namespace hv::curves
