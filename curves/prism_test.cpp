/*
 * Checks the measuring functions by exact equality of interval ends, on shapes small enough to
 * work out by hand. Small builders turn vertex lists into rings for a region, and a resolved arc
 * plus a width into a band; the tests measure these and compare walls, closed-form areas and
 * errors. Expected values come from whole numbers, from the shared pi interval, or from the arc
 * sweep and segment functions when an angle has no closed form. Since both ends must match, an
 * expectation has to round in the same places as the measurement, not merely enclose the same
 * number.
 */
#include "curves/prism.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/region.hpp"
#include "curves/testing/test_rings.hpp"
#include "curves/trig.hpp"

namespace hv::curves {
namespace {

using internal::about;
using internal::region_of;
using internal::ring;
using internal::RingVertex;

const mpz_class kOne = shift_left(mpz_class(1), kQ384Bits);

// A result compared with this must match at both ends, so one that encloses v with rounding slack
// to spare still fails.
ExactInterval exactly(std::int64_t v) { return interval_from_i64(v); }

// Corners run counter-clockwise from (lo, lo). The scale turns nanometres into grid units:
// square(0, 1000, 2) has its far corner at 2000, which is still 1000 nm on the half-nanometre
// grid.
std::vector<RingVertex> square(std::int64_t lo, std::int64_t hi, std::int64_t scale = 1) {
  return {{{lo * scale, lo * scale}},
          {{hi * scale, lo * scale}},
          {{hi * scale, hi * scale}},
          {{lo * scale, hi * scale}}};
}

// Fits straight-edged rings only: an arc is stored with the vertex it leaves from, so reversing
// the list would attach it to a different edge. The callers here pass squares.
std::vector<RingVertex> reversed(std::vector<RingVertex> vertices) {
  return {vertices.rbegin(), vertices.rend()};
}

// The centre is passed doubled so that half-unit centres stay integers: {1, 1} means (1/2, 1/2).
// The fixed names a0, p0 and p1 come back later as the names of the outer side, start cap and end
// cap of a band.
ArcEdge arc_of(Pair64 start, Pair64 end, Pair64 twice_center, bool clockwise = false) {
  const EdgeSpec::Arc spec{"a0", {"p0", start}, {"p1", end}, {*about(twice_center, clockwise)}};
  auto arc = resolve_curve_edge(spec);
  EXPECT_TRUE(arc.has_value());
  return *arc;
}

// The width is the full width, half on each side of the arc, and the name becomes that of the
// band's inner wall.
Band band_of(const ArcEdge& arc, std::uint64_t width, const char* name = "slot") {
  auto band = build_band(arc, width, name);
  EXPECT_TRUE(band.has_value());
  return *band;
}

TEST(MeasureSectionExact, SquareOnBothGrids) {
  for (const std::int64_t units : {1, 2}) {
    SCOPED_TRACE(units);
    const Region region = region_of({ring(square(0, 1000, units))});
    const auto m = measure_section_exact(region, 10, units);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->walls.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(m->walls[i],
                (WallMeasure{"w" + std::to_string(i), exactly(1000), exactly(10000), 0}));
    }
    EXPECT_EQ(m->perimeter, exactly(4000));
    EXPECT_EQ(m->exact_area, (ExactArea{1000000, 0, 1, std::nullopt}));
    EXPECT_EQ(m->area, exactly(1000000));
    // Two faces of 1000000 plus the perimeter 4000 times the depth 10 give 2040000.
    EXPECT_EQ(m->surface, exactly(2040000));
    EXPECT_EQ(m->volume, exactly(10000000));
    EXPECT_EQ(m->depth_nm, 10u);
    EXPECT_EQ(exact_volume(*m), (ExactArea{10000000, 0, 1, std::nullopt}));
  }
  // The record itself is the same on both grids.
  EXPECT_EQ(measure_section_exact(region_of({ring(square(0, 1000))}), 10, 1),
            measure_section_exact(region_of({ring(square(0, 1000, 2))}), 10, 2));
  EXPECT_EQ(measure_section_default(region_of({ring(square(0, 1000))}), 10),
            measure_section_exact(region_of({ring(square(0, 1000))}), 10, 1));
}

TEST(MeasureSectionExact, DepthRange) {
  const Region region = region_of({ring(square(0, 1000))});
  // This band reaches outside the square, but that cannot matter for the bad depths, as the depth
  // is tested before any geometry is measured.
  const Band band = band_of(arc_of({1000, 0}, {0, 1000}, {0, 0}), 200);
  const MeasureError out_of_range{MeasureErrorKind::depth_out_of_range, 0};
  for (const std::uint64_t depth : {std::uint64_t{0}, std::uint64_t{1000000000001}}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(measure_section_exact(region, depth, 1), std::unexpected(out_of_range));
    EXPECT_EQ(measure_band(band, depth), std::unexpected(out_of_range));
    EXPECT_EQ(measure_prism_sections(region, depth, 1, std::span(&band, 1)),
              std::unexpected(out_of_range));
  }
  // Both limits are inclusive; the loop above uses their nearest neighbours outside, 0 and 10^12 +
  // 1.
  for (const std::uint64_t depth : {std::uint64_t{1}, std::uint64_t{1000000000000}}) {
    SCOPED_TRACE(depth);
    const auto m = measure_section_exact(region, depth, 1);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->volume, interval_mul_i64(exactly(1000000), static_cast<std::int64_t>(depth)));
    EXPECT_TRUE(measure_band(band, depth).has_value());
  }
}

TEST(MeasureSectionExact, DiscOfTwoHalfArcs) {
  const ExactInterval& pi = pi_interval();
  const Region disc = region_of({ring({{{1000, 0}, about({0, 0})}, {{-1000, 0}, about({0, 0})}})});
  const auto m = measure_section_exact(disc, 5, 1);
  ASSERT_TRUE(m.has_value());
  // On the half-nanometre grid the exact run's denominator gains 4 and every length is halved,
  // giving the same record.
  const Region doubled =
      region_of({ring({{{2000, 0}, about({0, 0})}, {{-2000, 0}, about({0, 0})}})});
  EXPECT_EQ(measure_section_exact(doubled, 5, 2), m);
  EXPECT_EQ(m->exact_area, (ExactArea{0, 1000000, 1, std::nullopt}));
  ASSERT_EQ(m->walls.size(), 2u);
  for (const WallMeasure& wall : m->walls) {
    SCOPED_TRACE(wall.wall);
    // Each half circle is 1000·pi long. Multiplying the ends by a whole number needs no rounding,
    // so they are exact multiples of the ends of pi.
    EXPECT_EQ(wall.length, (ExactInterval{1000 * pi.lo, 1000 * pi.hi}));
    EXPECT_EQ(wall.face_area, (ExactInterval{5000 * pi.lo, 5000 * pi.hi}));
  }
  EXPECT_EQ(m->area, (ExactInterval{1000000 * pi.lo, 1000000 * pi.hi}));
  // The pi interval is 1460 steps of 2^-384 wide and the factor 1000000 scales that width. The
  // result, about 2^30.4 steps, is far below the certification limit of 2^352 steps.
  EXPECT_EQ(m->area.hi - m->area.lo, 1460 * 1000000);
  EXPECT_EQ(m->perimeter, (ExactInterval{2000 * pi.lo, 2000 * pi.hi}));
  // 2·1000000·pi for the faces plus 2000·pi·5 for the walls.
  EXPECT_EQ(m->surface, (ExactInterval{2010000 * pi.lo, 2010000 * pi.hi}));
  EXPECT_EQ(exact_volume(*m), (ExactArea{0, 5000000, 1, std::nullopt}));
}

// The sign of a ring's share must come from its role as outline or opening, not from the direction
// its vertices run, so all three rows expect the same 1000² - 500² = 750000.
TEST(MeasureSectionExact, OpeningsSubtractWhicheverWayTheyRun) {
  const struct {
    const char* label;
    std::vector<RingVertex> outline;
    std::vector<RingVertex> opening;
  } rows[] = {
      {"opposite senses", square(0, 1000), reversed(square(250, 750))},
      {"opening counter-clockwise", square(0, 1000), square(250, 750)},
      {"outline clockwise", reversed(square(0, 1000)), square(250, 750)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const Region region = region_of({ring(row.outline), ring(row.opening, "h")});
    const auto m = measure_section_exact(region, 1, 1);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->exact_area, (ExactArea{750000, 0, 1, std::nullopt}));
    EXPECT_EQ(m->perimeter, exactly(6000));
    ASSERT_EQ(m->walls.size(), 8u);
    // Walls 0 to 3 belong to the outline and 4 to 7 to the opening, whose edge names carry the
    // ring's prefix h.
    EXPECT_EQ(m->walls[3].ring, 0u);
    EXPECT_EQ(m->walls[4].ring, 1u);
    EXPECT_EQ(m->walls[4].wall, "hw0");
  }
}

TEST(MeasureSectionExact, SixtyDegreeArcLeavesAResidual) {
  // A sector of radius 901 swept through 59.96 degrees, and the same sector doubled onto the
  // half-nanometre grid; the residual is the arc's segment in nm².
  for (const std::int64_t units : {1, 2}) {
    SCOPED_TRACE(units);
    const Region sector = region_of(
        {ring({{{0, 0}}, {{901 * units, 0}, about({0, 0})}, {{451 * units, 780 * units}}})});
    const auto m = measure_section_exact(sector, 3, units);
    ASSERT_TRUE(m.has_value());
    // Edge 0 is the straight line from the origin to (901, 0), so the arc is edge 1.
    const ExactInterval segment = arc_measure_terms(*sector.rings[0].edges[1].arc()).segment;
    // The segment term is twice the segment's area in squared grid units. Dividing by 2·units²
    // gives nm²: by 2 on the whole grid and by 8 on the half grid.
    const ExactInterval residual = interval_div_i64(segment, 2 * units * units);
    // The rational part is the triangle under the chord, 901·780 / 2 = 351390.
    EXPECT_EQ(m->exact_area, (ExactArea{351390, 0, 1, residual}));
    EXPECT_EQ(m->area, interval_add(exactly(351390), residual));
    EXPECT_EQ(exact_volume(*m), (ExactArea{1054170, 0, 1, interval_mul_i64(residual, 3)}));
  }
}

TEST(MeasureBand, ExactAndResidualAreas) {
  const ExactInterval& pi = pi_interval();
  // A quarter circle of radius 1000: every part is exact, area pi·(2·s·w + w²·d) / (4·d).
  const Band quarter = band_of(arc_of({1000, 0}, {0, 1000}, {0, 0}), 200, "q");
  const auto q = measure_band(quarter, 2);
  ASSERT_TRUE(q.has_value());
  // (pi/2)·1000·200 for the swept strip plus pi·100² for the two half-round caps is 110000·pi.
  EXPECT_EQ(q->exact_area, (ExactArea{0, 110000, 1, std::nullopt}));
  EXPECT_EQ(q->area, (ExactInterval{110000 * pi.lo, 110000 * pi.hi}));
  ASSERT_EQ(q->walls.size(), 4u);
  // Halving pi rounds the lower end down and the upper end up, so the interval still encloses
  // pi/2. The halving comes before the multiplication by the radius, 1100 outside and 900 inside.
  const ExactInterval quarter_turn{floor_div(pi.lo, mpz_class(2)), ceil_div(pi.hi, mpz_class(2))};
  const ExactInterval cap{100 * pi.lo, 100 * pi.hi};
  EXPECT_EQ(q->walls[0], (WallMeasure{"a0", interval_mul_i64(quarter_turn, 1100),
                                      interval_mul_i64(quarter_turn, 2200), 0}));
  EXPECT_EQ(q->walls[1], (WallMeasure{"p1", cap, interval_mul_i64(cap, 2), 0}));
  EXPECT_EQ(q->walls[2], (WallMeasure{"q", interval_mul_i64(quarter_turn, 900),
                                      interval_mul_i64(quarter_turn, 1800), 0}));
  EXPECT_EQ(q->walls[3], (WallMeasure{"p0", cap, interval_mul_i64(cap, 2), 0}));

  // About a clockwise quarter whose centre is at (1/2, 1/2) the sweep is a whole number of eighth
  // turns but the radius, √(25/2), is irrational: the pi·w²/4 share stays exact and theta·r·w
  // goes to the residual.
  const Band irrational = band_of(arc_of({4, 0}, {0, -3}, {1, 1}, true), 2, "i");
  const auto ir = measure_band(irrational, 1);
  ASSERT_TRUE(ir.has_value());
  ASSERT_TRUE(ir->exact_area.residual.has_value());
  EXPECT_EQ(ir->exact_area.rational, 0);
  // With width 2 the two caps together make pi·2²/4 = pi, hence the coefficient 1.
  EXPECT_EQ(ir->exact_area.pi_coefficient, 1);
  EXPECT_EQ(ir->exact_area.denominator, 1);

  // A 59.96 degree arc: theta·r·w is the residual, pi·w²/4 the exact part.
  const ArcEdge sixty_arc = arc_of({901, 0}, {451, 780}, {0, 0});
  const Band sixty = band_of(sixty_arc, 100, "s");
  const auto s = measure_band(sixty, 1);
  ASSERT_TRUE(s.has_value());
  const ExactInterval theta = arc_sweep(sixty_arc);
  const ExactInterval residual = interval_mul_i64(interval_mul_q384(exactly(901), theta), 100);
  EXPECT_EQ(s->exact_area, (ExactArea{0, 2500, 1, residual}));
  EXPECT_EQ(s->area, interval_add(angle_interval(0, 2500, 1), residual));
  // The depth is 1, so volume and area must agree end for end.
  EXPECT_EQ(s->volume, s->area);
  // The sides lie half the width from the arc: 901 + 50 = 951 outside and 901 - 50 = 851 inside.
  EXPECT_EQ(s->walls[0].length, interval_mul_q384(exactly(951), theta));
  EXPECT_EQ(s->walls[2].length, interval_mul_q384(exactly(851), theta));
}

TEST(MeasurePrismSections, BandsFollowTheSectionsRings) {
  // A square with a square opening, a quarter band and a 59.96 degree band about (2000, 2000).
  const Region region = region_of({ring(square(0, 4000)), ring(reversed(square(3000, 3500)), "h")});
  const std::vector<Band> bands = {
      band_of(arc_of({3000, 2000}, {2000, 3000}, {4000, 4000}), 200, "q"),
      band_of(arc_of({1099, 2000}, {1549, 1220}, {4000, 4000}), 100, "s"),
  };
  const auto section = measure_section_exact(region, 7, 1);
  const auto first = measure_band(bands[0], 7);
  const auto second = measure_band(bands[1], 7);
  ASSERT_TRUE(section && first && second);
  const auto m = measure_prism_sections(region, 7, 1, bands);
  ASSERT_TRUE(m.has_value());

  // Eight walls from the two square rings, then four for each of the two bands.
  ASSERT_EQ(m->walls.size(), 16u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m->walls[i], section->walls[i]);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // A band measured alone reports ring 0. Inside a prism it is renumbered after the section's
    // rings 0 and 1, so the bands become 2 and 3 while the other wall fields stay unchanged.
    WallMeasure q = first->walls[i];
    q.ring = 2;
    EXPECT_EQ(m->walls[8 + i], q);
    WallMeasure s = second->walls[i];
    s.ring = 3;
    EXPECT_EQ(m->walls[12 + i], s);
  }
  EXPECT_EQ(m->walls[10].wall, "q");
  // Both bands have a wall named p0, as their arcs share the same point names; the ring number
  // tells them apart.
  EXPECT_EQ(m->walls[15].wall, "p0");

  // 4000² - 500² less the exact parts 110000·pi and 2500·pi, less the second band's residual.
  const ExactInterval& cut = *second->exact_area.residual;
  // Negating an interval swaps its ends, otherwise lo would exceed hi. The quarter band has no
  // residual, so this one is the prism's whole residual.
  const ExactInterval residual{-cut.hi, -cut.lo};
  EXPECT_EQ(m->exact_area, (ExactArea{15750000, -112500, 1, residual}));
  const ExactInterval area = interval_add(angle_interval(15750000, -112500, 1), residual);
  EXPECT_EQ(m->area, area);
  // Cutting a band adds its walls to the perimeter, although its area is taken away.
  EXPECT_EQ(m->perimeter,
            interval_add(interval_add(section->perimeter, first->perimeter), second->perimeter));
  EXPECT_EQ(m->volume, interval_mul_i64(area, 7));
  EXPECT_EQ(m->surface, interval_add(ExactInterval{2 * area.lo, 2 * area.hi},
                                     interval_mul_i64(m->perimeter, 7)));
  EXPECT_EQ(m->depth_nm, 7u);

  // Without bands the record is the section's own.
  EXPECT_EQ(measure_prism_sections(region, 7, 1, {}), section);
}

TEST(MeasurePrismSections, FirstFailureWins) {
  const Region region = region_of({ring(square(0, 100))});
  const Band good = band_of(arc_of({1000, 0}, {0, 1000}, {0, 0}), 200, "good");
  // A band as wide as its arc's diameter (build_band refuses it): its inner side has length 0,
  // so the inner wall's face area is the first value to fail.
  Band flat = good;
  // The inner radius is 1000 - 2000/2 = 0. Face area is checked before length, so the error
  // carries dimension 2 rather than 1.
  flat.width_nm = 2000;
  flat.name = "flat";
  // The good band is subtracted first without trouble, so the error has to come from the second
  // entry.
  const std::vector<Band> bands = {good, flat, flat};
  EXPECT_EQ(measure_band(flat, 1), std::unexpected(MeasureError{MeasureErrorKind::uncertified, 2}));
  EXPECT_EQ(measure_prism_sections(region_of({ring(square(0, 4000))}), 1, 1, bands),
            std::unexpected(MeasureError{MeasureErrorKind::uncertified, 2}));
  // A band larger than the section leaves a negative area: the volume is checked first here,
  // while the section alone checks its surface first.
  EXPECT_EQ(measure_prism_sections(region, 1, 1, std::span(&good, 1)),
            std::unexpected(MeasureError{MeasureErrorKind::uncertified, 3}));
  // Overriding the recorded orientation makes the area -10000 while the walls stay positive. At
  // depth 1 the surface is -20000 + 400, which fails as an area; at depth 100 it is -20000 +
  // 40000, which passes, and the volume of -1000000 fails instead.
  Region inverted = region_of({ring(square(0, 100))});
  inverted.orientations[0] = 1;
  EXPECT_EQ(measure_section_exact(inverted, 1, 1),
            std::unexpected(MeasureError{MeasureErrorKind::uncertified, 2}));
  // With a deep prism the surface is positive and the negative volume fails.
  EXPECT_EQ(measure_section_exact(inverted, 100, 1),
            std::unexpected(MeasureError{MeasureErrorKind::uncertified, 3}));
}

}  // namespace
}  // namespace hv::curves
