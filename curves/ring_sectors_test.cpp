/*
 * Tests the rule checks, the measurement and the rounding on parts whose expected values can be
 * worked out by hand. The check table starts from a valid part or a row of narrow slots and
 * changes a few fields to reach one rule. Enclosures are compared with ones computed by the same
 * helpers or, through milli, as a pair of whole thousandths.
 */
#include "curves/ring_sectors.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "curves/trig.hpp"

namespace hv::curves {
namespace {

// A valid part: a 4 mm disc with a 1 mm bore and one quarter-turn slot of 0.2 mm about a pitch
// circle of 1 mm radius, 10 nm deep (small numbers keep the exact values readable).
RingSectorSpec base() {
  RingSectorSpec s;
  s.outer_diameter = 4000;
  s.bore_diameter = 1000;
  s.depth = 10;
  s.pitch_radius = 1000;
  s.slot_width = 200;
  s.start_angle = 0;
  s.slot_sweep = 90000000;
  s.slot_count = 1;
  return s;
}

// Many narrow slots: 1 degree each on a 1 mm pitch circle, 10 um wide, in a 3 mm disc.
RingSectorSpec slots(std::uint16_t count, std::uint64_t bore) {
  // Centre and start angle stay 0. With a bore, up to 31 slots keep within the limit of 32
  // openings; without one, up to 32.
  RingSectorSpec s;
  s.outer_diameter = 3000000;
  s.bore_diameter = bore;
  s.depth = 1000;
  s.pitch_radius = 1000000;
  s.slot_width = 10000;
  s.slot_sweep = 1000000;
  s.slot_count = count;
  return s;
}

template <typename F>
RingSectorSpec with(RingSectorSpec s, F f) {
  // s is a copy, so f changes only the case's own spec.
  f(s);
  return s;
}

// The enclosure in thousandths, as "[lo, hi]".
std::string milli(const ExactInterval& a) {
  // The bounds are read as integers after scaling by 1000, so two neighbouring numbers mean that
  // the true value lies between them.
  const ExactInterval d = interval_to_decimal(a, 0, 3);
  return "[" + d.lo.get_str() + ", " + d.hi.get_str() + "]";
}

TEST(RingSectors, Checks) {
  constexpr std::uint64_t T = 1000000000000;
  struct Case {
    const char* name;
    RingSectorSpec spec;
    SectorError expected;
  };
  // Many rows sit on either side of a limit. The slot edges of base() are at diameters 1800 and
  // 2200, so a bore of 1800 touches and 1799 passes. A centre at 10^12 - 2000 puts the rim exactly
  // on the edge of the range. A width of 2000 would also break the rim rule, which pins centre as
  // the earlier one. At 300 degrees, widths 1000 and 1001 bring the slot to the 1000 bore, so
  // those rows remove it to get as far as the gap test.
  const Case cases[] = {
      {"base", base(), SectorError::valid},
      {"31 slots and a bore", slots(31, 1000000), SectorError::valid},
      {"32 slots and a bore", slots(32, 1000000), SectorError::count},
      {"32 slots, no bore", slots(32, 0), SectorError::valid},
      {"no slots", slots(0, 0), SectorError::count},
      {"depth 0", with(base(), [](auto& s) { s.depth = 0; }), SectorError::size},
      {"depth 10^12 + 1", with(base(), [](auto& s) { s.depth = T + 1; }), SectorError::size},
      {"outer 0", with(base(), [](auto& s) { s.outer_diameter = 0; }), SectorError::size},
      {"bore 2·10^12 + 1", with(base(), [](auto& s) { s.bore_diameter = 2 * T + 1; }),
       SectorError::size},
      {"pitch 10^12 + 1", with(base(), [](auto& s) { s.pitch_radius = T + 1; }), SectorError::size},
      {"width 0", with(base(), [](auto& s) { s.slot_width = 0; }), SectorError::size},
      {"disc at the edge", with(base(), [](auto& s) { s.disc_center_x = 2 * T / 2 - 2000; }),
       SectorError::valid},
      {"disc past the edge", with(base(), [](auto& s) { s.disc_center_y = -(2 * T / 2 - 1999); }),
       SectorError::placement},
      {"disc at the most negative x",
       with(base(), [](auto& s) { s.disc_center_x = std::numeric_limits<std::int64_t>::min(); }),
       SectorError::placement},
      {"sweep 0", with(base(), [](auto& s) { s.slot_sweep = 0; }), SectorError::sweep},
      {"sweep a full turn", with(base(), [](auto& s) { s.slot_sweep = 360000000; }),
       SectorError::sweep},
      {"sweeps make a full turn",
       with(base(), [](auto& s) { s.slot_count = 2, s.slot_sweep = 180000000; }),
       SectorError::overlap},
      // A one micro-degree gap on a pitch circle of almost 10^12 nm is still 17436 nm wide.
      {"sweeps one short of a full turn",
       with(base(),
            [](auto& s) {
              // 2 · 999000000000 + 1000 stays below 2·10^12, so the rim rule passes. The outer
              // diameter is at its own limit, which leaves room only for a centre at 0.
              s.outer_diameter = 2 * T, s.pitch_radius = 999000000000, s.slot_width = 1000,
              s.slot_sweep = 359999999, s.bore_diameter = 0;
            }),
       SectorError::valid},
      {"slot touches the centre", with(base(), [](auto& s) { s.slot_width = 2000; }),
       SectorError::centre},
      {"slot touches the rim", with(base(), [](auto& s) { s.outer_diameter = 2200; }),
       SectorError::rim},
      {"bore touches the slot", with(base(), [](auto& s) { s.bore_diameter = 1800; }),
       SectorError::bore},
      {"bore just clear", with(base(), [](auto& s) { s.bore_diameter = 1799; }),
       SectorError::valid},
      {"one half-turn slot", with(base(), [](auto& s) { s.slot_sweep = 180000000; }),
       SectorError::valid},
      // A 300 degree slot leaves a 60 degree gap: its ends are 2d·sin 30° = d apart.
      {"ends touch",
       with(base(),
            [](auto& s) { s.slot_sweep = 300000000, s.slot_width = 1000, s.bore_diameter = 0; }),
       SectorError::touch},
      {"ends just apart",
       with(base(), [](auto& s) { s.slot_sweep = 300000000, s.slot_width = 999; }),
       SectorError::valid},
      {"ends overlap",
       with(base(),
            [](auto& s) { s.slot_sweep = 300000000, s.slot_width = 1001, s.bore_diameter = 0; }),
       SectorError::overlap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_ring_sectors(c.spec), c.expected);
  }
}

TEST(RingSectors, FourSlotsWithTenDegreeGaps) {
  // Valid exactly when 2d·sin 5° > w: 2·10^6·sin 5° = 174311.485...
  RingSectorSpec s = slots(4, 0);
  // Four sweeps of 80 degrees leave 40, or 10 per gap. The check passes on (360000000 - 320000000)
  // / (2 · 360000000 · 4) = 1/72 of a turn, which is the 5 degrees.
  s.slot_sweep = 80000000;
  struct Case {
    std::uint64_t width, clearance;
    SectorError plain, cleared;
  };
  // The clearance counts on both sides of the slot: 174309 with 1 is tested as 174311 and passes,
  // 174310 with 1 as 174312 and overlaps. A clearance of 10^12 + 1 is refused whatever the slot.
  const Case cases[] = {
      {174311, 0, SectorError::valid, SectorError::valid},
      {174312, 0, SectorError::overlap, SectorError::overlap},
      {174309, 1, SectorError::valid, SectorError::valid},
      {174310, 1, SectorError::valid, SectorError::overlap},
      {174310, 1000000000001, SectorError::valid, SectorError::size},
      // Growing a width near the top of its type must not wrap it back into range.
      {std::numeric_limits<std::uint64_t>::max() - 1, 1, SectorError::size, SectorError::size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    s.slot_width = c.width;
    EXPECT_EQ(check_ring_sectors(s), c.plain);
    EXPECT_EQ(check_sector_params(s, c.clearance), c.cleared);
  }
}

TEST(RingSectors, MeasureOneSlot) {
  const auto got = measure_ring_sectors(base());
  ASSERT_TRUE(got.has_value());
  // Disc pi·(4000² - 1000²)/4 = 3750000·pi, slot 100000·pi of annulus and 10000·pi of round
  // ends.
  EXPECT_EQ(got->slot_area, (ExactArea{0, 110000, 1, std::nullopt}));
  const PrismMeasurement& m = got->measurement;
  EXPECT_EQ(m.exact_area, (ExactArea{0, 3640000, 1, std::nullopt}));
  EXPECT_EQ(milli(m.area), "[11435397259, 11435397260]");
  // Perimeter 4000 + 1000 + 550 + 100 + 450 + 100 = 6200 times pi; depth 10.
  EXPECT_EQ(milli(m.perimeter), "[19477874, 19477875]");
  // Surface is 2 · 3640000 + 10 · 6200 = 7342000 times pi, and volume 10 · 3640000 = 36400000
  // times pi.
  EXPECT_EQ(milli(m.surface), "[23065573262, 23065573263]");
  EXPECT_EQ(milli(m.volume), "[114353972590, 114353972591]");
  EXPECT_EQ(m.depth_nm, 10u);

  // The bore takes ring 1, so the slot's four walls share ring 2. A single slot has the reduced
  // place 0/1, hence r0-1.
  const std::vector<std::pair<std::string, std::uint64_t>> walls = {{"rim", 0},
                                                                    {"hub", 1},
                                                                    {"slot.r0-1.outer", 2},
                                                                    {"slot.r0-1.end", 2},
                                                                    {"slot.r0-1.inner", 2},
                                                                    {"slot.r0-1.start", 2}};
  ASSERT_EQ(m.walls.size(), walls.size());
  for (std::size_t i = 0; i < walls.size(); ++i) {
    SCOPED_TRACE(walls[i].first);
    EXPECT_EQ(m.walls[i].wall, walls[i].first);
    EXPECT_EQ(m.walls[i].ring, walls[i].second);
    // The enclosures can be compared for equality because the face is built by the same
    // multiplication with depth 10.
    EXPECT_EQ(m.walls[i].face_area, interval_mul_i64(m.walls[i].length, 10));
  }
  EXPECT_EQ(milli(m.walls[0].length), "[12566370, 12566371]");
  // The outer arc is a quarter of 2200 · pi, or 550 · pi.
  EXPECT_EQ(milli(m.walls[2].length), "[1727875, 1727876]");
  EXPECT_EQ(m.walls[3].length, m.walls[5].length);

  const SlotGeometry& g = got->slot_geometry.at(0);
  // An angle of 0 is kept as 0/1, and 90 degrees as 1/4.
  EXPECT_EQ(g.start_direction.turn_numerator, 0);
  EXPECT_EQ(g.start_direction.turn_denominator, 1);
  EXPECT_EQ(g.end_direction.turn_numerator, 1);
  EXPECT_EQ(g.end_direction.turn_denominator, 4);
  // The quarter turn points along +y, and scale 2 multiplies it by 5000 · 2.
  EXPECT_EQ(round_point_scaled({g.end_direction.cosine, g.end_direction.sine}, 2),
            (Pair64{0, 10000}));
}

TEST(RingSectors, MeasureNamesAndDirections) {
  RingSectorSpec s = slots(4, 0);
  s.slot_sweep = 45000000;
  // A negative start exercises the reduction: -90 degrees becomes 270.
  s.start_angle = -90000000;
  const auto got = measure_ring_sectors(s);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->checked_spec.start_angle, 270000000);
  EXPECT_EQ(got->checked_spec.slot_count, 4);
  // Names follow a slot's place k/4 in lowest terms, not its angle, so the slot at 270 degrees is
  // r0-1.
  const char* prefixes[] = {"slot.r0-1.", "slot.r1-4.", "slot.r1-2.", "slot.r3-4."};
  // Starts at 270, 0, 90 and 180 degrees; each end 45 degrees further on.
  const std::int64_t starts[][2] = {{3, 4}, {0, 1}, {1, 4}, {1, 2}};
  const std::int64_t ends[][2] = {{7, 8}, {1, 8}, {3, 8}, {5, 8}};
  ASSERT_EQ(got->slot_geometry.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const SlotGeometry& g = got->slot_geometry[k];
    const std::string p = prefixes[k];
    EXPECT_EQ(g.wall_names,
              (std::array<std::string, 4>{p + "outer", p + "end", p + "inner", p + "start"}));
    EXPECT_EQ(g.start_direction.turn_numerator, starts[k][0]);
    EXPECT_EQ(g.start_direction.turn_denominator, starts[k][1]);
    EXPECT_EQ(g.end_direction.turn_numerator, ends[k][0]);
    EXPECT_EQ(g.end_direction.turn_denominator, ends[k][1]);
    // turn_cos_sin receives the reduced fraction in both places, so the enclosures match exactly.
    EXPECT_EQ(g.start_direction.cosine, turn_cos_sin(starts[k][0], starts[k][1]).first);
    // The walls follow slot by slot on rings 1 to 4 (no bore).
    for (std::size_t i = 0; i < 4; ++i) {
      // The leading 1 skips the rim, which is the first wall; each slot then takes four, giving 17
      // in all.
      EXPECT_EQ(got->measurement.walls.at(1 + 4 * k + i).wall, g.wall_names[i]);
      EXPECT_EQ(got->measurement.walls.at(1 + 4 * k + i).ring, 1 + k);
    }
  }
  EXPECT_EQ(got->measurement.walls.size(), 17u);
  EXPECT_EQ(round_point_scaled({got->slot_geometry[0].start_direction.cosine,
                                got->slot_geometry[0].start_direction.sine},
                               2),
            (Pair64{0, -10000}));

  // An end is counted on from its start, so one past a full turn stays past it: 350° + 20°.
  RingSectorSpec wraps = base();
  wraps.start_angle = 350000000;
  wraps.slot_sweep = 20000000;
  const auto wrapped = measure_ring_sectors(wraps);
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(wrapped->slot_geometry[0].end_direction.turn_numerator, 37);
  EXPECT_EQ(wrapped->slot_geometry[0].end_direction.turn_denominator, 36);
  // The cosine is that of 10 degrees, the extra turn making no difference.
  EXPECT_EQ(wrapped->slot_geometry[0].end_direction.cosine, turn_cos_sin(1, 36).first);

  // 32 slots leave no place for even a 1 nm bore, and measuring passes the check's code on.
  EXPECT_EQ(measure_ring_sectors(slots(32, 1)).error(), SectorError::count);
  EXPECT_EQ(
      measure_ring_sectors(
          with(base(),
               [](auto& x) { x.slot_width = 1001, x.bore_diameter = 0, x.slot_sweep = 300000000; }))
          .error(),
      SectorError::overlap);
}

TEST(RingSectors, RoundPointScaled) {
  mpz_class one;
  // Enclosure bounds are integers in units of 2^-384, so setting bit 384 gives exactly 1.
  mpz_setbit(one.get_mpz_t(), 384);
  const ExactInterval exact_one{one, one};
  const ExactInterval zero{0, 0};
  // 10^-4 enclosed loosely: times 5000 it straddles one half.
  const ExactInterval tenth_milli{one / 10000, one / 10000 + 1};
  struct Case {
    const char* name;
    IntervalPoint p;
    std::uint64_t s;
    std::expected<Pair64, SectorError> expected;
  };
  // Scale 3 multiplies by 15000, and the largest scale by 10^16, which still fits 64 bits. In the
  // last row x can be rounded, but the undecided y makes the whole result an error.
  const Case cases[] = {
      {"(1, 0) at scale 2", {exact_one, zero}, 2, Pair64{10000, 0}},
      {"(-1, 1) at scale 3", {interval_neg(exact_one), exact_one}, 3, Pair64{-15000, 15000}},
      {"largest scale", {exact_one, zero}, 2000000000000, Pair64{10000000000000000, 0}},
      {"scale too large", {exact_one, zero}, 2000000000001, std::unexpected(SectorError::size)},
      {"straddles a half in y", {zero, tenth_milli}, 1, std::unexpected(SectorError::undecidable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(round_point_scaled(c.p, c.s), c.expected);
  }
}

}  // namespace
}  // namespace hv::curves
