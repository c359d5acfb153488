/*
 * Builds flanges from one reference specification and checks the measurements of the valid ones
 * and the errors of the rest. The reference flange is measured along two paths, by build_flange
 * itself and by passing the boundary from flange_with_slots through compute_curve_prism, and both
 * volumes must enclose the same multiple of π. The failure table changes a fresh copy of the
 * reference for each row and compares the names, the touching flag and the slot as well as the
 * code. The remaining tests call circle_ring and set_flange_slot_width directly.
 */
#include "compute/solids/flange.hpp"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <fmt/format.h>

#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/solids/testing/flange_testing.hpp"

namespace hv::solids {
namespace {

constexpr std::int64_t kMm = 1000000;

using internal::reference_flange;

// True when the Q384 interval holds 2910π·10^18, with π enclosed to 1024 bits.
bool encloses_reference_volume(const curves::ExactInterval& v) {
  mpfr_t pi;
  mpfr_init2(pi, 1024);
  // A cubic millimetre is 10^18 nm³, so the 2910 stands for mm³. The product is about 2.9·10^21,
  // beyond 64 bits, hence the big integer.
  mpz_class scale = mpz_class(2910) * mpz_class("1000000000000000000");
  mpz_class lo_value, hi_value;
  // Each pass rounds every step the same way, so the first ends at or below the true scaled value
  // and the second at or above it. The scaled value needs about 457 bits before the point, which
  // 1024 bits of precision hold with room to spare.
  for (const mpfr_rnd_t mode : {MPFR_RNDD, MPFR_RNDU}) {
    mpfr_const_pi(pi, mode);
    mpfr_mul_z(pi, pi, scale.get_mpz_t(), mode);
    mpfr_mul_2ui(pi, pi, 384, mode);
    mpz_class& out = mode == MPFR_RNDD ? lo_value : hi_value;
    mpfr_get_z(out.get_mpz_t(), pi, mode);
  }
  mpfr_clear(pi);
  // Comparing the outer ends with the rounded bounds means a pass proves that the true value lies
  // in the interval.
  return v.lo <= lo_value && hi_value <= v.hi;
}

TEST(Flange, ReferenceFlange) {
  const FlangeSpec spec = reference_flange();
  auto flange = build_flange(spec);
  ASSERT_TRUE(flange) << int(flange.error().code);
  EXPECT_EQ(flange->boundary.openings.size(), 1u);
  ASSERT_EQ(flange->slots.size(), 1u);
  EXPECT_TRUE(encloses_reference_volume(flange->measurement.volume));
  // 582π mm² exactly: the slot is a quarter annulus with two half-disc ends.
  const curves::ExactArea& area = flange->measurement.exact_area;
  EXPECT_EQ(area.rational, 0);
  // In mm², the rim gives 625π, the hub takes 9π and the slot 34π (30π for the quarter annulus, 4π
  // for its ends), which leaves 582π. Multiplying by the denominator checks the ratio without
  // fixing how the fraction is reduced.
  EXPECT_EQ(area.pi_coefficient, area.denominator * mpz_class("582000000000000"));

  auto boundary = flange_with_slots(*flange);
  ASSERT_TRUE(boundary) << int(boundary.error().code);
  // The hub and the one slot ring; the flange's own boundary above holds the hub alone.
  ASSERT_EQ(boundary->openings.size(), 2u);
  auto section = compute_curve_prism(*boundary);
  ASSERT_TRUE(section) << debug_text(section.error());
  EXPECT_TRUE(encloses_reference_volume(section->measurement.volume));
  EXPECT_EQ(section->holes, 2u);
  auto cap = profiles::internal::cgal_cap_section(section->cap_input());
  ASSERT_TRUE(cap);
  auto reply = curve_prism_output(*section, *cap);
  ASSERT_TRUE(reply);
  EXPECT_EQ(check_curve_prism_output(*reply, *boundary), std::nullopt);
}

TEST(Flange, Failures) {
  // One broken flange and the full error it must give. Fields that a row leaves out are still
  // compared, against their defaults, so an error that fills in an extra name fails too.
  struct Row {
    const char* name;
    FlangeSpec spec;
    std::uint8_t code;
    std::string first = {};
    std::string second = {};
    bool touching = false;
    std::string slot = {};
  };
  // Applies the change to a new reference flange, so no row sees another row's change.
  const auto with = [](auto change) {
    FlangeSpec spec = reference_flange();
    change(spec);
    return spec;
  };
  const std::vector<Row> rows = {
      {"no slot", with([](FlangeSpec& s) { s.slots.clear(); }), 15},
      {"no slot and no hole", with([](FlangeSpec& s) {
         s.slots.clear();
         s.holes.clear();
       }),
       15},
      {"32 holes and one slot", with([](FlangeSpec& s) {
         // With the slot these make 33 openings. The holes are 0.02 mm wide and 0.1 mm apart, so
         // they do not touch each other.
         s.holes.clear();
         for (int i = 0; i < 32; ++i) {
           s.holes.push_back(
               FlangeCircle{fmt::format("h{}", i), {-20 * kMm + i * 100000, 0}, 20000});
         }
       }),
       15},
      {"depth 0", with([](FlangeSpec& s) { s.depth_nm = 0; }), 16},
      {"depth above 10^12", with([](FlangeSpec& s) { s.depth_nm = 1000000000001; }), 16},
      {"rim of 19999", with([](FlangeSpec& s) { s.rim.diameter_nm = 19999; }), 18, "rim"},
      {"rim of 2·10^12 off centre", with([](FlangeSpec& s) {
         s.rim.diameter_nm = 2000000000000;
         // The radius is 10^12, so moving the centre by 1 nm puts the circle past the coordinate
         // limit.
         s.rim.center_nm = {1, 0};
       }),
       18, "rim"},
      {"hole of the rim's diameter", with([](FlangeSpec& s) { s.holes[0].diameter_nm = 50 * kMm; }),
       20, "hub", "rim"},
      {"hole internally tangent", with([](FlangeSpec& s) {
         s.holes[0].center_nm = {22 * kMm, 0};
       }),
       20, "hub", "rim", true},
      {"holes touching", with([](FlangeSpec& s) {
         // Radii of 3 mm and 2 mm with centres 5 mm apart meet in exactly one point; the next row
         // brings the centres to 4 mm and overlaps.
         s.holes[0].center_nm = {-10 * kMm, 0};
         s.holes.push_back(FlangeCircle{"bolt", {-10 * kMm, 5 * kMm}, 4 * kMm});
       }),
       20, "bolt", "hub", true},
      {"holes overlapping", with([](FlangeSpec& s) {
         s.holes.push_back(FlangeCircle{"bolt", {0, 4 * kMm}, 4 * kMm});
       }),
       20, "bolt", "hub"},
      {"hole name repeated", with([](FlangeSpec& s) {
         s.holes.push_back(FlangeCircle{"rim", {-10 * kMm, 0}, kMm});
       }),
       17, "rim"},
      {"slot outer wall equal to a hole name",
       with([](FlangeSpec& s) { s.slots[0].outer_wall = "hub"; }), 17, "hub"},
      {"slot's own failure carries its outer wall",
       with([](FlangeSpec& s) { s.slots[0].width_nm = 19999; }), 5, "", "", false, "s_outer"},
      {"slot touching the rim", with([](FlangeSpec& s) { s.slots[0].width_nm = 20 * kMm; }), 20,
       "rim", "s_outer", true},
      {"slot beyond the rim", with([](FlangeSpec& s) { s.slots[0].width_nm = 22 * kMm; }), 20,
       "rim", "s_outer"},
      {"slot touching the hub", with([](FlangeSpec& s) { s.holes[0].diameter_nm = 26 * kMm; }), 20,
       "hub", "s_outer", true},
      {"slot over the hub", with([](FlangeSpec& s) { s.holes[0].diameter_nm = 28 * kMm; }), 20,
       "hub", "s_outer"},
      {"two slots overlapping", with([](FlangeSpec& s) {
         // The copy keeps the geometry and takes new names throughout, because a repeated name
         // would be reported as 17 instead of the overlap.
         CurvedSlot second = s.slots[0];
         second.outer_wall = "t_outer";
         second.inner_wall = "t_inner";
         second.ends[0].id = "t_start";
         second.ends[1].id = "t_end";
         s.slots.push_back(second);
       }),
       20, "s_outer", "t_outer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto flange = build_flange(row.spec);
    // The error may only be read when there is no value, so this has to stop the test rather than
    // carry on.
    ASSERT_FALSE(flange);
    EXPECT_EQ(flange.error().code, row.code);
    EXPECT_EQ(flange.error().name, row.first);
    EXPECT_EQ(flange.error().other_name, row.second);
    EXPECT_EQ(flange.error().touching, row.touching);
    EXPECT_EQ(flange.error().slot, row.slot);
  }
}

TEST(Flange, CircleRing) {
  FlangeNames names;
  EXPECT_TRUE(circle_ring(FlangeCircle{"big", {0, 0}, 2000000000000}, names, false));
  EXPECT_TRUE(names.contains("big"));
  // One circle registers two names, its own and a second one.
  EXPECT_EQ(names.size(), 2u);
  for (const FlangeCircle& bad :
       {FlangeCircle{"a", {1, 0}, 2000000000000}, FlangeCircle{"a", {0, -1}, 2000000000000},
        FlangeCircle{"a", {0, 0}, 19999}, FlangeCircle{"a", {0, 0}, 2000000000001}}) {
    SCOPED_TRACE(bad.diameter_nm);
    // A new set for each circle, so that the shared name "a" cannot turn the expected 18 into a
    // 17.
    FlangeNames fresh;
    EXPECT_EQ(circle_ring(bad, fresh, true).error().code, 18);
  }
  FlangeNames again;
  EXPECT_EQ(circle_ring(FlangeCircle{"", {0, 0}, 20000}, again, true).error().code, 17);
  // The set still holds "big" from the first call, and that alone makes this otherwise valid
  // circle fail.
  const CurvedError repeated = circle_ring(FlangeCircle{"big", {0, 0}, 20000}, names, true).error();
  EXPECT_EQ(repeated.code, 17);
  EXPECT_EQ(repeated.name, "big");
}

TEST(Flange, SetSlotWidth) {
  const FlangeSpec spec = reference_flange();
  auto wider = set_flange_slot_width(spec, "s_outer", 5 * kMm);
  ASSERT_TRUE(wider);
  EXPECT_EQ(wider->slots[0].width_nm, 5u * kMm);
  // At 5 mm the slot reaches from 12.5 to 17.5 mm from the centre, still clear of the hub at 3 mm
  // and the rim at 25 mm.
  EXPECT_TRUE(build_flange(*wider));
  // The inner wall belongs to the same slot, yet only outer walls are searched.
  const CurvedError missing = set_flange_slot_width(spec, "s_inner", 5 * kMm).error();
  EXPECT_EQ(missing.code, 24);
  EXPECT_EQ(missing.name, "s_inner");
}

}  // namespace
}  // namespace hv::solids
