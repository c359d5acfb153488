/*
 * Checks the version 2 job steps with inputs chosen so that a step and its neighbour answer
 * differently. Validation accepts a profile the bounds check refuses, the corner lookup takes 512
 * holes where the job stops at 32, and an added slot changes the operation's kind. Digests are
 * compared across the step, the encoder and the jobs layer, and the measure terms with worked
 * numbers.
 */
#include "compute/solids/profile_v2_steps.hpp"
#include "compute/jobs/part_operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "platform/hex.hpp"

namespace hv::solids {
namespace {

using internal::rectangle;
using profiles::internal::boundary;
using profiles::internal::circle;
using profiles::internal::polygon;
using profiles::internal::slot;
using Kind = profiles::ProfileErrorKind;

profiles::ProfileV2 v2(profiles::ProfileBoundary outer,
                       std::vector<profiles::ProfileBoundary> holes = {},
                       std::int64_t depth = 1000) {
  return {std::move(outer), std::move(holes), depth};
}

// An outer slot of diameter 100000 from (0, 0) to (1000000, 0) with a triangle hole whose apex
// lies inside the right end's arc but outside the chord that samples it there: 32 points per
// circle, so the chord from 0° to 11.25° passes 49759 nm from the centre at 5.625°, and the apex
// lies 49900 nm out at that angle.
profiles::ProfileV2 apex_between_arc_and_chord() {
  // The other two corners, 10000 either side of the axis, lie well within the slot's half width of
  // 50000, so the apex alone decides the outcome. It sits at (49659, 4891) from the right centre,
  // about 141 nm past the chord and 100 nm short of the arc.
  return v2(profiles::ProfileBoundary{slot("s", {0, 0}, {1000000, 0}, 100000)},
            {boundary(polygon({{900000, -10000}, {1049659, 4891}, {900000, 10000}}, "h"))});
}

TEST(ProfileV2Steps, OuterSlotIsBuiltForItsBounds) {
  const profiles::ProfileV2 profile = apex_between_arc_and_chord();
  // Geometry validation does not test the sampled outline, so the apex counts as inside; the
  // bounds check builds that outline and finds the apex outside.
  EXPECT_TRUE(validate_profile_v2(profile).has_value());
  const auto bounds = check_profile_v2_bounds(profile);
  ASSERT_FALSE(bounds.has_value());
  EXPECT_EQ(bounds.error().kind, Kind::clearance);
  EXPECT_EQ(bounds.error().contour, 1u);
  // The same hole well inside passes both, and builds.
  profiles::ProfileV2 inside = profile;
  // The apex moves to 40000 from the right centre along the axis, 10000 short of the outline
  // there.
  std::get<profiles::Polygon>(std::get<profiles::Contour>(inside.holes[0])).vertices_nm[1] = {
      1040000, 0};
  EXPECT_TRUE(check_profile_v2_bounds(inside).has_value());
  EXPECT_TRUE(build_profile_v2(inside).has_value());
}

TEST(ProfileV2Steps, HoleLimits) {
  std::vector<profiles::ProfileBoundary> holes;
  // The rectangles are 10000 wide at a pitch of 20000, and the last ends at x = 660000, so they
  // neither touch nor leave the outer square; the count is the one thing wrong.
  for (int k = 0; k < 33; ++k) {
    const std::int64_t x = 10000 + 20000 * k;
    holes.push_back(boundary(rectangle(x, 10000, x + 10000, 20000, "h" + std::to_string(k) + "_")));
  }
  const profiles::ProfileV2 profile = v2(boundary(rectangle(0, 0, 1000000, 1000000, "o")), holes);
  const auto bounds = check_profile_v2_bounds(profile);
  ASSERT_FALSE(bounds.has_value());
  EXPECT_EQ(bounds.error(), (profiles::ProfileError{.kind = Kind::too_many, .contour = 33}));
  const auto validated = validate_profile_v2(profile);
  ASSERT_FALSE(validated.has_value());
  EXPECT_EQ(validated.error(), (profiles::ProfileError{.kind = Kind::too_many, .contour = 33}));
  holes.pop_back();
  EXPECT_TRUE(check_profile_v2_bounds(v2(boundary(rectangle(0, 0, 1000000, 1000000, "o")), holes))
                  .has_value());
}

TEST(ProfileV2Steps, OperationForProfileV2) {
  const profiles::Contour outer = circle("o", {0, 0}, 2000000);
  const profiles::Contour triangle = polygon({{0, 0}, {200000, 0}, {0, 200000}}, "t");
  const profiles::Contour square = rectangle(-300000, -300000, -100000, -100000, "q");
  const profiles::ProfileV2 plain =
      v2(boundary(outer), {boundary(triangle), boundary(square)}, 7000);
  // Without a slot the result is the plain operation on a Profile with the same contours, hole
  // order and depth; one slot is enough to give the profile_v2 kind.
  EXPECT_EQ(jobs::operation_for_profile_v2(plain),
            jobs::make_operation<jobs::OperationKind::profile>(
                profiles::Profile{outer, {triangle, square}, 7000}));

  profiles::ProfileV2 slotted = plain;
  slotted.holes.push_back(
      profiles::ProfileBoundary{slot("s", {-400000, 500000}, {400000, 500000}, 100000)});
  EXPECT_EQ(jobs::operation_for_profile_v2(slotted),
            jobs::make_operation<jobs::OperationKind::profile_v2>(slotted));
}

TEST(ProfileV2Steps, InputBytesUnderTheVersion2Schema) {
  const profiles::ProfileV2 profile = apex_between_arc_and_chord();
  platform::Sha256 steps;
  hash_profile_v2_input(profile, steps);
  platform::Sha256 direct;
  // The schema is spelled out here, so a changed constant in the step would alter its digest and
  // fail the comparison.
  hash_profile_v2(profile, "xy-profile-nm-v2", direct);
  EXPECT_EQ(platform::lower_hex(steps.finish()), platform::lower_hex(direct.finish()));
  EXPECT_EQ(jobs::input_sha256(jobs::make_operation<jobs::OperationKind::profile_v2>(profile)),
            [&] {
              platform::Sha256 h;
              hash_profile_v2_input(profile, h);
              return platform::lower_hex(h.finish());
            }());
}

TEST(ProfileV2Steps, FindCornerWithManyHoles) {
  // The 10 mm square with 512 small round holes: beyond the 32 holes of a profile_v2 job.
  profiles::ProfileV2 profile = internal::square_profile();
  for (int k = 0; k < 512; ++k) {
    // With 24 columns the centres run from 200000 to 9400000 in x, and hole 511 lands in row 21 at
    // y = 8600000, so the grid stays within the 10000000 square and leaves its far corner free.
    const std::int64_t x = 200000 + 400000 * (k % 24);
    const std::int64_t y = 200000 + 400000 * (k / 24);
    profile.holes.push_back(boundary(circle("c" + std::to_string(k), {x, y}, 100000)));
  }
  const auto corner = find_profile_v2_corner(profile, "r", "b");
  ASSERT_TRUE(corner.has_value());
  // The walls were asked for as r, b and come back as b, r, so the result does not keep the order
  // of the query.
  EXPECT_EQ(corner->walls, (WallPair{"b", "r"}));
  EXPECT_EQ(corner->ring, 0u);
  EXPECT_EQ(corner->sense, Sense::convex);

  profile.holes.push_back(boundary(circle("extra", {9800000, 9800000}, 100000)));
  const auto too_many = find_profile_v2_corner(profile, "r", "b");
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(std::get<corner_error::Profile>(too_many.error()).error,
            (profiles::ProfileError{.kind = Kind::too_many, .contour = 513}));
  // The square by itself validates, so this error comes from the search.
  EXPECT_TRUE(std::holds_alternative<corner_error::CornerNotFound>(
      find_profile_v2_corner(internal::square_profile(), "b", "t").error()));
}

TEST(ProfileV2Steps, HasSlot) {
  const profiles::ProfileBoundary square = boundary(rectangle(0, 0, 1000000, 1000000, "o"));
  const profiles::ProfileBoundary hole_slot =
      profiles::ProfileBoundary{slot("t", {100000, 500000}, {300000, 500000}, 40000)};
  const profiles::ProfileBoundary hole_circle = boundary(circle("c", {700000, 500000}, 40000));
  EXPECT_FALSE(profile_v2_has_slot(v2(square)));
  EXPECT_FALSE(profile_v2_has_slot(v2(square, {hole_circle})));
  EXPECT_TRUE(profile_v2_has_slot(v2(square, {hole_circle, hole_slot})));
  EXPECT_TRUE(profile_v2_has_slot(apex_between_arc_and_chord()));
}

TEST(ProfileV2Steps, RoundedCornerMeasure) {
  struct Row {
    const char* name;
    std::int64_t radius;
    bool adds;
    profiles::Int128 polygon;
    profiles::Int128 diameters;
  };
  // The first factor is widened before multiplying. The square, 9223372030926249001, still fits in
  // 64 signed bits, but the doubled term does not, so this row needs the wider arithmetic.
  const profiles::Int128 big = profiles::Int128{3037000499} * 3037000499;
  const Row rows[] = {
      {"r 1000 adds", 1000, true, 2000000, -1000000},
      {"r 1000 removes", 1000, false, -2000000, 1000000},
      {"r -1000 squares to the same", -1000, true, 2000000, -1000000},
      {"r 3037000499", 3037000499, true, 2 * big, -big},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starting values that are not zero show that the terms are added to, not overwritten, and
    // that the depth is left alone.
    profiles::Measure measure{
        .polygon_twice_nm2 = {7}, .diameter_squared_nm2 = {-5}, .depth_nm = 9};
    rounded_corner_measure(row.radius, row.adds, measure);
    EXPECT_EQ(measure.polygon_twice_nm2.value, 7 + row.polygon);
    EXPECT_EQ(measure.diameter_squared_nm2.value, -5 + row.diameters);
    EXPECT_EQ(measure.depth_nm, 9);
  }
}

}  // namespace
}  // namespace hv::solids
