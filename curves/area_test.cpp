#include "curves/area.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "curves/path.hpp"
#include "curves/testing/test_rings.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

using internal::about;
using internal::ring;

const mpz_class kOne = shift_left(mpz_class(1), kQ384Bits);

// floor(v·2^384) of an mpmath expression, at 1500 bits of working precision.
mpz_class reference_q384_floor(const std::string& expression) {
  const std::string command =
      "/usr/bin/python3 -c 'from mpmath import mp, mpf, floor, acos, sqrt, pi; mp.prec = 1500; "
      "print(int(floor((" +
      expression + ") * mpf(2) ** 384)))'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  if (pipe != nullptr) pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  mpz_class value;
  EXPECT_EQ(value.set_str(out, 10), 0) << "python3 answered: " << out;
  return value;
}

// The enclosure holds an irrational value whose Q384 floor is `floor`.
bool encloses(const ExactInterval& e, const mpz_class& floor) {
  return e.lo <= floor && floor + 1 <= e.hi;
}

std::vector<ExactInterval> segments_of(const CurvePath& path) {
  std::vector<ExactInterval> out;
  for (const PathEdge& edge : path.edges) {
    out.push_back(edge.is_arc() ? arc_measure_terms(*edge.arc()).segment : ExactInterval{0, 0});
  }
  return out;
}

ExactArea ring_area(const CurvePath& path, std::int8_t sign) {
  ExactArea acc;
  prism_arc_run_terms(acc, path.edges, segments_of(path), sign);
  return acc;
}

TEST(ReduceByGcd3, LowestTerms) {
  const struct {
    mpz_class a, b, c;
    AreaTerm expected;
  } rows[] = {
      {6, 4, 8, {3, 2, 4}}, {0, 0, 7, {0, 0, 1}}, {-6, 4, 8, {-3, 2, 4}},
      {0, 3, 9, {0, 1, 3}}, {7, 0, 2, {7, 0, 2}}, {-10, -15, 5, {-2, -3, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.a.get_str() + " " + row.b.get_str() + " " + row.c.get_str());
    EXPECT_EQ(reduce_by_gcd3(row.a, row.b, row.c), row.expected);
  }
}

TEST(AddExactArea, CombinesAndKeepsTheResidual) {
  ExactArea acc{1, 1, 2, ExactInterval{5, 6}};
  add_exact_area(acc, {1, 1, 3});
  EXPECT_EQ(acc, (ExactArea{5, 5, 6, ExactInterval{5, 6}}));
  add_exact_area(acc, {-5, -5, 6});
  EXPECT_EQ(acc, (ExactArea{0, 0, 1, ExactInterval{5, 6}}));
}

TEST(AngleInterval, PiAndPointValues) {
  const ExactInterval& pi = pi_interval();
  EXPECT_EQ(angle_interval(0, 1, 1), pi);
  EXPECT_EQ(angle_interval(3, 0, 2), (ExactInterval{3 * kOne / 2, 3 * kOne / 2}));
  // 1 - pi: the subtraction swaps the ends of pi.
  EXPECT_EQ(angle_interval(1, -1, 1), (ExactInterval{kOne - pi.hi, kOne - pi.lo}));
  // 2·pi / 3 rounds each end outward.
  EXPECT_EQ(angle_interval(0, 2, 3),
            (ExactInterval{floor_div(2 * pi.lo, 3), ceil_div(2 * pi.hi, 3)}));
  EXPECT_EQ(angle_interval(-7, 0, 1), interval_from_i64(-7));
}

TEST(EdgeMeasureTerms, LinesAndArcs) {
  const ExactInterval& pi = pi_interval();
  EXPECT_EQ(line_measure_terms({"l", {"a", {0, 0}}, {"b", {-3, 4}}}),
            (EdgeTerms{interval_from_i64(5), {0, 0}}));
  const EdgeTerms diagonal = line_measure_terms({"l", {"a", {0, 0}}, {"b", {1, 1}}});
  EXPECT_EQ(diagonal.length.hi - diagonal.length.lo, 1);
  EXPECT_TRUE(encloses(diagonal.length, reference_q384_floor("sqrt(2)")));

  // Half circles of radius 1000: length 1000·pi, doubled segment ±pi·1000² (the chord passes
  // through the centre).
  const CurvePath disc = ring({{{1000, 0}, about({0, 0})}, {{-1000, 0}, about({0, 0})}});
  const EdgeTerms upper = arc_measure_terms(*disc.edges[0].arc());
  EXPECT_EQ(upper.length, (ExactInterval{1000 * pi.lo, 1000 * pi.hi}));
  EXPECT_EQ(upper.segment, (ExactInterval{1000000 * pi.lo, 1000000 * pi.hi}));
  const CurvePath disc_cw =
      ring({{{1000, 0}, about({0, 0}, true)}, {{-1000, 0}, about({0, 0}, true)}});
  EXPECT_EQ(arc_measure_terms(*disc_cw.edges[0].arc()).segment,
            (ExactInterval{-1000000 * pi.hi, -1000000 * pi.lo}));

  // An arc of radius 901 from (901, 0) to (451, 780), 59.96 degrees.
  const CurvePath sector = ring({{{0, 0}}, {{901, 0}, about({0, 0})}, {{451, 780}}});
  const EdgeTerms sixty = arc_measure_terms(*sector.edges[1].arc());
  EXPECT_TRUE(encloses(sixty.length, reference_q384_floor("901 * acos(mpf(451) / 901)")));
  EXPECT_TRUE(
      encloses(sixty.segment, reference_q384_floor("901**2 * acos(mpf(451) / 901) - 901 * 780")));
  // Radius² 25/2 about (1/2, 1/2): from (4, 0) clockwise under the centre to (-2, -2), 126.87
  // degrees, with the radius vectors (7/2, -1/2) and (-5/2, -5/2).
  const CurvePath lower = ring({{{4, 0}, about({1, 1}, true)}, {{-2, -2}}});
  const EdgeTerms lower_terms = arc_measure_terms(*lower.edges[0].arc());
  const std::string theta = "acos(mpf(-3) / 5)";
  EXPECT_TRUE(encloses(lower_terms.length, reference_q384_floor("sqrt(12.5) * " + theta)));
  // Clockwise: the segment is -(theta·r² + cross), with cross((7/2, -1/2), (-5/2, -5/2)) = -10.
  EXPECT_TRUE(encloses(interval_neg(lower_terms.segment),
                       reference_q384_floor("12.5 * " + theta + " - 10")));
  EXPECT_LT(lower_terms.segment.hi, 0);
}

TEST(PrismArcRunTerms, ExactRunsAndResiduals) {
  const CurvePath square = ring({{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}});
  const CurvePath halves = ring({{{1000, 0}, about({0, 0})}, {{-1000, 0}, about({0, 0})}});
  const CurvePath quarters = ring({{{1000, 0}, about({0, 0})},
                                   {{0, 1000}, about({0, 0})},
                                   {{-1000, 0}, about({0, 0})},
                                   {{0, -1000}, about({0, 0})}});
  // Arc A1, line L, arcs A2 and A3 on one circle of radius 5: A2, A3 and A1 form one run from
  // (0, -5) to (0, 5), half a turn; A2 and A3 alone would not be exact.
  const CurvePath wrapped =
      ring({{{5, 0}, about({0, 0})}, {{0, 5}}, {{0, -5}, about({0, 0})}, {{4, -3}, about({0, 0})}});
  const CurvePath quarter_disc = ring({{{0, 0}}, {{1000, 0}, about({0, 0})}, {{0, 1000}}});
  const CurvePath quarter_disc_cw = ring({{{0, 0}}, {{0, 1000}, about({0, 0}, true)}, {{1000, 0}}});
  // Two arcs of one circle apart from each other: each a run of its own.
  const CurvePath apart =
      ring({{{5, 0}, about({0, 0})}, {{3, 4}}, {{-3, 4}, about({0, 0})}, {{-5, 0}}});
  struct Row {
    const char* label;
    const CurvePath& path;
    std::int8_t sign;
    AreaTerm expected;
    bool residual;
  };
  const std::vector<Row> rows = {
      {"unit square", square, 1, {1, 0, 1}, false},
      {"unit square as an opening", square, -1, {-1, 0, 1}, false},
      {"two half circles", halves, 1, {0, 1000000, 1}, false},
      {"two half circles as an opening", halves, -1, {0, -1000000, 1}, false},
      {"four quarters", quarters, 1, {0, 1000000, 1}, false},
      {"run across the end of the ring", wrapped, 1, {0, 25, 2}, false},
      {"quarter arc between lines", quarter_disc, 1, {0, 250000, 1}, false},
      {"clockwise quarter arc", quarter_disc_cw, 1, {0, -250000, 1}, false},
      // The chord polygon (5, 0) (3, 4) (-3, 4) (-5, 0) has the area 32.
      {"two separate runs", apart, 1, {32, 0, 1}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const ExactArea area = ring_area(row.path, row.sign);
    EXPECT_EQ((AreaTerm{area.rational, area.pi_coefficient, area.denominator}), row.expected);
    EXPECT_EQ(area.residual.has_value(), row.residual);
  }
}

TEST(PrismArcRunTerms, ResidualHoldsTheSegments) {
  // A 59.96 degree sector: the polygon share is exact, the arc's doubled segment is the residual.
  const CurvePath sector = ring({{{0, 0}}, {{901, 0}, about({0, 0})}, {{451, 780}}});
  const ExactInterval segment = arc_measure_terms(*sector.edges[1].arc()).segment;
  ExactArea area = ring_area(sector, 1);
  EXPECT_EQ(area, (ExactArea{351390, 0, 1, segment}));
  EXPECT_EQ(ring_area(sector, -1), (ExactArea{-351390, 0, 1, interval_neg(segment)}));
  // Two separate runs add both segments to one residual, in ring order.
  const CurvePath apart =
      ring({{{5, 0}, about({0, 0})}, {{3, 4}}, {{-3, 4}, about({0, 0})}, {{-5, 0}}});
  const std::vector<ExactInterval> segments = segments_of(apart);
  EXPECT_EQ(ring_area(apart, 1).residual,
            interval_add(interval_add({0, 0}, segments[0]), segments[2]));
  EXPECT_EQ(ring_area(apart, -1).residual,
            interval_sub(interval_sub({0, 0}, segments[0]), segments[2]));
  // A residual already present is extended, and (A, B, C) adds to what is there.
  ExactArea acc{1, 1, 3, ExactInterval{-2, 3}};
  prism_arc_run_terms(acc, sector.edges, segments_of(sector), 1);
  EXPECT_EQ(acc, (ExactArea{1054171, 1, 3, interval_add(ExactInterval{-2, 3}, segment)}));
}

}  // namespace
}  // namespace hv::curves
