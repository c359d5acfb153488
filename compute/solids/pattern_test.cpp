/*
 * Checks pattern application on small plates, the mapping of validation errors on its own, and
 * circular placement on its own. Tables of cases name the exact holes, ids and copy records, or
 * the exact error, and compare whole values, so a changed order of checks shows up as a different
 * error kind. Circular turns are also written out as text for a reference script, whose answers
 * must match the placed coordinates one for one. The small builders at the top supply the plates
 * and grid features that the tests share.
 */
#include "compute/solids/pattern.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/profiles/testing/reference_script.hpp"

namespace hv::solids {
namespace {

using profiles::internal::boundary;
using profiles::internal::circle;
using profiles::internal::polygon;
using profiles::internal::rectangle;

// Coordinates are in nanometres, so one millimetre is 1000000 and the outline of plate_of runs
// from -100 to 100 mm about the origin.
constexpr std::int64_t kMm = 1000000;
// A tenth of a millimetre: circles 1 mm apart keep 0.9 mm between their rims, so an ordinary 1 mm
// grid does not fail because its copies touch.
constexpr std::int64_t kHoleDiameter = 100000;

// A 200 mm square, 5 mm deep, with the holes given.
profiles::ProfileV2 plate_of(std::vector<profiles::ProfileBoundary> holes) {
  // The prefix "o" gives the outline wall ids such as o0, which a later case uses to name a wall
  // that belongs to no hole. The order of `holes` matters to callers, because expected hole
  // positions and contour numbers count from it.
  return profiles::ProfileV2{boundary(rectangle(-100 * kMm, -100 * kMm, 100 * kMm, 100 * kMm, "o")),
                             std::move(holes), 5 * kMm};
}

profiles::ProfileV2 one_circle_plate() {
  return plate_of({boundary(circle("h1", {0, 0}, kHoleDiameter))});
}

// Fixes the pattern id p1 and the source wall h1, so the copy at cell (i, j) is expected under the
// id h1.p1.i.j. No overrides are set, which makes the planner's member derive the same ids as the
// other two.
PatternFeature grid_feature(std::uint16_t first, std::uint16_t second, profiles::Point2 first_step,
                            profiles::Point2 second_step, std::set<PatternPair> skipped = {}) {
  return PatternFeature{"p1", "h1",
                        GridLayout{first, second, first_step, second_step, std::move(skipped)},
                        std::nullopt};
}

// The remaining fields keep their defaults and equality compares them too, so this expectation
// also demands that the error carries no copy, pair or source id.
PatternError kind_only(PatternErrorKind kind) { return PatternError{.kind = kind}; }

// Works only for a hole that is a circle; std::get throws std::bad_variant_access for any other
// shape.
std::string hole_id(const profiles::ProfileBoundary& hole) {
  return std::get<profiles::Circle>(std::get<profiles::Contour>(hole)).id;
}

profiles::Point2 hole_centre(const profiles::ProfileBoundary& hole) {
  return std::get<profiles::Circle>(std::get<profiles::Contour>(hole)).center_nm;
}

// Id and centre are compared as one value, so a copy at the right place under another copy's name
// still fails.
struct PlacedCircle {
  std::string id;
  profiles::Point2 centre;
  friend bool operator==(const PlacedCircle&, const PlacedCircle&) = default;
};

// Every row must give the same result for all three members. That holds because the accepted grids
// make at most three copies, while the 1023 copies of the 32 by 32 grid exceed even the larger
// limit of 512.
TEST(FeaturePattern, GridCases) {
  struct Case {
    const char* name;
    PatternFeature feature;
    // Listed in copy order, with the first cell index running fastest: (1, 0), (0, 1), (1, 1).
    std::vector<PlacedCircle> copies;  // when no error
    std::optional<PatternError> error;
  };
  const profiles::Point2 right{kMm, 0};
  const profiles::Point2 up{0, kMm};
  // A zero first step puts cell (1, 0) on the source and is reported as an overlap, ahead of the
  // steps check. Parallel steps of 1 and 2 mm give the distinct offsets 1, 2 and 3 mm, so only the
  // steps check refuses them. With cell (0, 1) skipped nothing overlaps, and the zero step itself
  // is refused. A step whose count is 1 is not range checked. 33 × 32 is 1056 cells, above 1024,
  // while 32 × 32 is exactly 1024 and fails later, on its copies.
  const std::vector<Case> cases = {
      {"one cell", grid_feature(1, 1, {}, {}), {}, std::nullopt},
      {"two by two",
       grid_feature(2, 2, right, up),
       {{"h1.p1.1.0", {kMm, 0}}, {"h1.p1.0.1", {0, kMm}}, {"h1.p1.1.1", {kMm, kMm}}},
       std::nullopt},
      {"skipped cell",
       grid_feature(2, 2, right, up, {{1, 0}}),
       {{"h1.p1.0.1", {0, kMm}}, {"h1.p1.1.1", {kMm, kMm}}},
       std::nullopt},
      {"zero first step",
       grid_feature(3, 1, {0, 0}, up),
       {},
       PatternError{.kind = PatternErrorKind::overlap, .pair = {1, 0}, .earlier = {0, 0}}},
      {"parallel steps",
       grid_feature(2, 2, right, {2 * kMm, 0}),
       {},
       kind_only(PatternErrorKind::steps)},
      {"zero step of a single copy row",
       grid_feature(1, 2, right, {0, 0}, {{0, 1}}),
       {},
       kind_only(PatternErrorKind::steps)},
      {"step beyond range",
       grid_feature(2, 1, {2000000000001, 0}, {}),
       {},
       kind_only(PatternErrorKind::steps)},
      {"unused step beyond range",
       grid_feature(2, 1, right, {2000000000001, 0}),
       {{"h1.p1.1.0", {kMm, 0}}},
       std::nullopt},
      {"33 by 32", grid_feature(33, 32, right, up), {}, kind_only(PatternErrorKind::count_range)},
      {"zero cells", grid_feature(0, 5, right, up), {}, kind_only(PatternErrorKind::count_range)},
      {"32 by 32",
       grid_feature(32, 32, right, up),
       {},
       kind_only(PatternErrorKind::too_many_copies)},
      {"skip the source",
       grid_feature(2, 2, right, up, {{0, 0}}),
       {},
       PatternError{.kind = PatternErrorKind::skip_cell, .pair = {0, 0}}},
      {"skip outside",
       grid_feature(2, 2, right, up, {{0, 2}}),
       {},
       PatternError{.kind = PatternErrorKind::skip_cell, .pair = {0, 2}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    for (const PatternMember member :
         {PatternMember::v2, PatternMember::many, PatternMember::planner}) {
      SCOPED_TRACE(static_cast<int>(member));
      const auto applied = apply_pattern_feature(row.feature, one_circle_plate(), member);
      if (row.error) {
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error(), *row.error);
        continue;
      }
      ASSERT_TRUE(applied.has_value()) << static_cast<int>(applied.error().kind);
      const auto& holes = applied->profile.holes;
      // Hole 0 is the source and copy k is hole k + 1. Both sizes are asserted before the loop
      // indexes into either vector.
      ASSERT_EQ(holes.size(), 1 + row.copies.size());
      ASSERT_EQ(applied->copies.size(), row.copies.size());
      for (std::size_t k = 0; k < row.copies.size(); ++k) {
        EXPECT_EQ((PlacedCircle{hole_id(holes[k + 1]), hole_centre(holes[k + 1])}), row.copies[k]);
        EXPECT_EQ(applied->copies[k].hole, k + 1);
        EXPECT_EQ(applied->copies[k].walls, (CopyWallMap{{"h1", row.copies[k].id}}));
      }
      // The source must stay first and unchanged, whatever was appended after it.
      EXPECT_EQ(holes[0], one_circle_plate().holes[0]);
    }
  }
}

// The members differ in their limits: 31 copies fit the version 2 member, 32 only the others.
TEST(FeaturePattern, MemberLimits) {
  // The source is one of the cells, so 32 cells make 31 copies and, with the source, exactly 32
  // holes. 33 cells make 32 copies, which reaches the exclusive copy limit of the version 2
  // member.
  const PatternFeature of31 = grid_feature(32, 1, {kMm, 0}, {});
  const PatternFeature of32 = grid_feature(33, 1, {kMm, 0}, {});
  EXPECT_TRUE(apply_pattern_feature(of31, one_circle_plate(), PatternMember::v2).has_value());
  const auto refused = apply_pattern_feature(of32, one_circle_plate(), PatternMember::v2);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kind_only(PatternErrorKind::too_many_copies));
  EXPECT_TRUE(apply_pattern_feature(of32, one_circle_plate(), PatternMember::many).has_value());

  // One hole more than the 31 copies leaves room for: the hole count, not the copy count.
  profiles::ProfileV2 two_holes = one_circle_plate();
  // h2 lies 50 mm away from the row, so geometry cannot be the cause of the failure: 2 input holes
  // and 31 copies are 33 holes, one above the limit.
  two_holes.holes.push_back(boundary(circle("h2", {0, -50 * kMm}, kHoleDiameter)));
  const auto full = apply_pattern_feature(of31, two_holes, PatternMember::v2);
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), kind_only(PatternErrorKind::too_many_copies));

  // Polygon vertices: a 4-vertex outline and a 4-vertex source, 126 copies make 512 in all.
  profiles::ProfileV2 square_hole = plate_of({boundary(rectangle(0, 0, 100000, 100000, "h"))});
  // The 0.2 mm step leaves 0.1 mm between the 0.1 mm squares, and the last copy starts at 25.2 mm,
  // well inside the plate. Only the vertex count is at its limit.
  PatternFeature squares = grid_feature(127, 1, {200000, 0}, {});
  // A rectangle's walls are its prefix and an index, and naming one of them selects the whole
  // hole.
  squares.source_wall_id = "h0";
  EXPECT_TRUE(apply_pattern_feature(squares, square_hole, PatternMember::many).has_value());
  // One more cell makes 127 copies and 4 + 4 + 508 = 516 vertices. The 128 holes are far below the
  // member's 512, so it is the vertex limit that refuses this layout.
  squares.layout = GridLayout{128, 1, {200000, 0}, {}, {}};
  const auto over = apply_pattern_feature(squares, square_hole, PatternMember::many);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), kind_only(PatternErrorKind::too_many_copies));
}

TEST(FeaturePattern, ProfileAndSourceChecks) {
  struct Case {
    const char* name;
    PatternFeature feature;
    profiles::ProfileV2 profile;
    PatternError error;
  };
  profiles::ProfileV2 flat = one_circle_plate();
  // A depth of 0 makes the input itself invalid, so the failure must carry validation's own error
  // in `profile` instead of a bare kind.
  flat.depth_nm = 0;
  PatternFeature long_id = grid_feature(2, 1, {kMm, 0}, {});
  // One byte above the 32 that a pattern id may have.
  long_id.id = std::string(33, 'p');
  PatternFeature bad_id = grid_feature(2, 1, {kMm, 0}, {});
  bad_id.id = "p 1";
  PatternFeature outline_source = grid_feature(2, 1, {kMm, 0}, {});
  // The id o0 does exist in the profile, but on the outer boundary. Only holes are searched for
  // the source wall, so the result is the same as for an unknown id.
  outline_source.source_wall_id = "o0";
  const std::vector<Case> cases = {
      {"invalid profile", grid_feature(2, 1, {kMm, 0}, {}), flat,
       PatternError{.kind = PatternErrorKind::profile_invalid,
                    .profile = profiles::ProfileError{.kind = profiles::ProfileErrorKind::depth}}},
      {"long pattern id", long_id, one_circle_plate(),
       kind_only(PatternErrorKind::invalid_pattern_id)},
      {"invalid pattern id", bad_id, one_circle_plate(),
       kind_only(PatternErrorKind::invalid_pattern_id)},
      {"outline wall", outline_source, one_circle_plate(),
       kind_only(PatternErrorKind::missing_source)},
      {"no holes", grid_feature(2, 1, {kMm, 0}, {}), plate_of({}),
       kind_only(PatternErrorKind::missing_source)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const auto applied = apply_pattern_feature(row.feature, row.profile, PatternMember::planner);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(), row.error);
  }
}

TEST(FeaturePattern, MirrorKeepsOrExchangesSlotSides) {
  // The slot lies along x, from -1 to 1 mm at y = 5 mm, so one mirror line crosses its direction
  // and the other runs parallel to it.
  const profiles::WireSlot source =
      profiles::internal::slot("s", {-kMm, 5 * kMm}, {kMm, 5 * kMm}, 200000);
  const profiles::ProfileV2 profile = plate_of({profiles::ProfileBoundary{source}});
  struct Case {
    const char* name;
    MirrorLayout mirror;
    std::array<profiles::Point2, 2> centres;
    std::array<std::string, 2> sides;
  };
  // A reflected coordinate is at_twice_nm minus the old one: 20 - (-1) = 21 mm and 20 - 1 = 19 mm
  // in the first row, 0 - 5 = -5 mm in the second. The ends keep their positions in the array, so
  // the direction from end 0 to end 1 flips in the first row but not in the second, and the two
  // rows expect the side ids in opposite orders.
  const std::vector<Case> cases = {
      {"across a vertical line",
       {true, 20 * kMm},
       {{{21 * kMm, 5 * kMm}, {19 * kMm, 5 * kMm}}},
       {"slo.p1.mirror", "shi.p1.mirror"}},
      {"across a horizontal line",
       {false, 0},
       {{{-kMm, -5 * kMm}, {kMm, -5 * kMm}}},
       {"shi.p1.mirror", "slo.p1.mirror"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const PatternFeature feature{"p1", "slo", row.mirror, std::nullopt};
    const auto applied = apply_pattern_feature(feature, profile, PatternMember::v2);
    ASSERT_TRUE(applied.has_value()) << static_cast<int>(applied.error().kind);
    const profiles::WireSlot* copy = applied->profile.holes.at(1).as_slot();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ends[0], (profiles::End{"sp0.p1.mirror", row.centres[0], "se0.p1.mirror"}));
    EXPECT_EQ(copy->ends[1], (profiles::End{"sp1.p1.mirror", row.centres[1], "se1.p1.mirror"}));
    EXPECT_EQ(copy->sides, row.sides);
    EXPECT_EQ(copy->diameter_nm, source.diameter_nm);
    // The first number of a copy index tells the layouts apart: 0 for a grid cell, 1 for a
    // circular fraction, 2 for the mirrored copy, whose other two numbers are 0.
    EXPECT_EQ(applied->copies.at(0).index, (profiles::CopyIndex{2, 0, 0}));
    // Two walls at each of the two ends and the two sides make six, and each needs an entry in the
    // map.
    EXPECT_EQ(applied->copies.at(0).walls.size(), 6u);
    EXPECT_EQ(applied->copies.at(0).walls.at("shi"), "shi.p1.mirror");
  }
}

TEST(FeaturePattern, MirrorKeepsPolygonVertexOrder) {
  const profiles::ProfileV2 profile =
      plate_of({boundary(polygon({{kMm, kMm}, {3 * kMm, kMm}, {kMm, 2 * kMm}}, "t"))});
  // The source is named by its second edge, which shows that the wall need not be the first one of
  // the hole.
  const PatternFeature feature{"m", "t1", MirrorLayout{true, 0}, std::nullopt};
  const auto applied = apply_pattern_feature(feature, profile, PatternMember::v2);
  ASSERT_TRUE(applied.has_value()) << static_cast<int>(applied.error().kind);
  const auto& copy =
      std::get<profiles::Polygon>(std::get<profiles::Contour>(applied->profile.holes.at(1)));
  // Each x is negated but the vertices stay in source order, so the copy winds the opposite way to
  // its source. Edge ids stay with their index, which keeps edge k of the copy paired with edge k
  // of the source.
  EXPECT_EQ(copy.vertices_nm,
            (std::vector<profiles::Point2>{{-kMm, kMm}, {-3 * kMm, kMm}, {-kMm, 2 * kMm}}));
  EXPECT_EQ(copy.edge_ids, (std::vector<std::string>{"t0.m.mirror", "t1.m.mirror", "t2.m.mirror"}));
}

TEST(FeaturePattern, CopyFailures) {
  // 20 bytes of source id, 13 for the dot and the pattern id, and 4 for ".1.0" make 37. Both ids
  // are acceptable alone, and only their combination passes 32 bytes.
  const std::string source20 = "abcdefghijklmnopqrst";
  const profiles::ProfileV2 long_source =
      plate_of({boundary(circle(source20, {0, 0}, kHoleDiameter))});
  PatternFeature long_derived{"abcdefghijkl", source20, GridLayout{2, 1, {kMm, 0}, {}, {}},
                              std::nullopt};

  const profiles::ProfileV2 edge = plate_of({boundary(circle("h1", {100, 0}, kHoleDiameter))});
  // The reflected x is 2000000000200 - 100 = 2000000000100, beyond the 10^12 allowed for a placed
  // coordinate.
  const PatternFeature beyond{"p1", "h1", MirrorLayout{true, 2000000000200}, std::nullopt};

  profiles::ProfileV2 neighbours = one_circle_plate();
  // h2 sits exactly where the copy will land. The copy becomes hole 2 and therefore contour 3, and
  // h2 is contour 2, which gives the numbers in the expected error. `other_copy` stays empty
  // because h2 is an input hole.
  neighbours.holes.push_back(boundary(circle("h2", {kMm, 0}, kHoleDiameter)));
  profiles::ProfileV2 taken = one_circle_plate();
  // This hole already has the id that the copy will derive but lies 50 mm away, so the two clash
  // by name alone.
  taken.holes.push_back(boundary(circle("h1.p1.1.0", {0, 50 * kMm}, kHoleDiameter)));

  const profiles::WireSlot slot =
      profiles::internal::slot("s", {0, 5 * kMm}, {kMm, 5 * kMm}, 200000);
  const profiles::ProfileV2 slot_plate = plate_of({profiles::ProfileBoundary{slot}});
  // Each replacement is a valid id, and the clash appears only when both sides of one slot receive
  // it. The mirrored slot would also share the end centre (0, 5 mm) with its source, yet the
  // expected error is copy_id, so the ids are refused before that contact is reported.
  PatternFeature renamed_twice{
      "p1", "slo", MirrorLayout{true, 0},
      profiles::PatternRenames{{{profiles::CopyIndex{2, 0, 0}, "shi"}, "same"},
                               {{profiles::CopyIndex{2, 0, 0}, "slo"}, "same"}}};

  struct Case {
    const char* name;
    PatternFeature feature;
    profiles::ProfileV2 profile;
    PatternError error;
  };
  const std::vector<Case> cases = {
      {"derived id of 37 bytes", long_derived, long_source,
       PatternError{
           .kind = PatternErrorKind::derived_id, .copy = {0, 1, 0}, .source_id = source20}},
      {"placed beyond the range", beyond, edge,
       PatternError{.kind = PatternErrorKind::copy_range, .copy = {2, 0, 0}}},
      {"copy on another hole", grid_feature(2, 1, {kMm, 0}, {}), neighbours,
       PatternError{.kind = PatternErrorKind::copy_invalid,
                    .profile = {.kind = profiles::ProfileErrorKind::touching, .b = 2, .contour = 3},
                    .copy = {0, 1, 0}}},
      {"copy id already taken", grid_feature(2, 1, {kMm, 0}, {}), taken,
       PatternError{.kind = PatternErrorKind::copy_id, .copy = {0, 1, 0}}},
      {"slot sides renamed alike", renamed_twice, slot_plate,
       PatternError{.kind = PatternErrorKind::copy_id, .copy = {2, 0, 0}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const auto applied = apply_pattern_feature(row.feature, row.profile, PatternMember::planner);
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error(), row.error);
  }
}

TEST(FeaturePattern, OverridesApplyInThePlannersMemberOnly) {
  PatternFeature feature = grid_feature(3, 1, {kMm, 0}, {});
  // An override applies only when both the copy index and the source wall id match. The second
  // entry names a wall the hole does not have; it is ignored, and copy 1 keeps its derived id.
  feature.overrides = profiles::PatternRenames{{{profiles::CopyIndex{0, 2, 0}, "h1"}, "moved"},
                                               {{profiles::CopyIndex{0, 1, 0}, "other"}, "unused"}};
  const auto planned = apply_pattern_feature(feature, one_circle_plate(), PatternMember::planner);
  ASSERT_TRUE(planned.has_value());
  EXPECT_EQ(hole_id(planned->profile.holes.at(1)), "h1.p1.1.0");
  EXPECT_EQ(hole_id(planned->profile.holes.at(2)), "moved");
  // The copy record must hold the replacement as well, or later lookups from the source wall would
  // lead to an id that is not in the profile.
  EXPECT_EQ(planned->copies.at(1).walls, (CopyWallMap{{"h1", "moved"}}));
  for (const PatternMember member : {PatternMember::v2, PatternMember::many}) {
    const auto derived = apply_pattern_feature(feature, one_circle_plate(), member);
    ASSERT_TRUE(derived.has_value());
    EXPECT_EQ(hole_id(derived->profile.holes.at(2)), "h1.p1.2.0");
  }
  // An override passes the same identifier check as a derived id, and the space makes this one
  // invalid.
  feature.overrides = profiles::PatternRenames{{{profiles::CopyIndex{0, 1, 0}, "h1"}, "bad id"}};
  const auto refused = apply_pattern_feature(feature, one_circle_plate(), PatternMember::planner);
  ASSERT_FALSE(refused.has_value());
  // `source_id` names the source wall whose copy was refused, not the replacement text.
  EXPECT_EQ(
      refused.error(),
      (PatternError{.kind = PatternErrorKind::derived_id, .copy = {0, 1, 0}, .source_id = "h1"}));
}

TEST(FeaturePattern, RelocatesValidationErrors) {
  // With two input holes, the copies are holes 2 and 3. Contour 0 is the outer boundary and hole i
  // is contour i + 1, so contours 1 and 2 belong to the input while 3 and 4 are the copies.
  const std::vector<CopyRecord> copies = {{2, {}, {0, 1, 0}}, {3, {}, {0, 2, 0}}};
  struct Case {
    const char* name;
    profiles::ProfileError error;
    PatternError expected;
  };
  const profiles::ProfileError outer{.kind = profiles::ProfileErrorKind::coordinates, .contour = 0};
  const profiles::ProfileError input_hole{
      .kind = profiles::ProfileErrorKind::touching, .b = 0, .contour = 2};
  // For touching contours the second one is in `b`: contour 4 is copy (0, 2, 0) and contour 3 is
  // copy (0, 1, 0). Reading `a` here would give contour 1, an input hole, and lose `other_copy`.
  const profiles::ProfileError copy_pair{
      .kind = profiles::ProfileErrorKind::touching, .a = 1, .b = 3, .contour = 4};
  // For nesting the other contour is in `a`. Contour 1 is an input hole, so `other_copy` stays
  // empty; the next error has contour 3 there and must name a copy.
  const profiles::ProfileError copy_on_input{
      .kind = profiles::ProfileErrorKind::nested, .a = 1, .contour = 4};
  const profiles::ProfileError nested_copies{
      .kind = profiles::ProfileErrorKind::nested, .a = 3, .contour = 4};
  // An id failure on a copy becomes copy_id and drops the validation error, unlike copy_invalid,
  // which keeps it.
  const profiles::ProfileError copy_id{.kind = profiles::ProfileErrorKind::invalid_id,
                                       .contour = 3};
  const std::vector<Case> cases = {
      {"outer boundary", outer, {.kind = PatternErrorKind::profile_invalid, .profile = outer}},
      {"input hole",
       input_hole,
       {.kind = PatternErrorKind::profile_invalid, .profile = input_hole}},
      {"two copies touch",
       copy_pair,
       {.kind = PatternErrorKind::copy_invalid,
        .profile = copy_pair,
        .copy = {0, 2, 0},
        .other_copy = profiles::CopyIndex{0, 1, 0}}},
      {"copy inside an input hole",
       copy_on_input,
       {.kind = PatternErrorKind::copy_invalid, .profile = copy_on_input, .copy = {0, 2, 0}}},
      {"copy inside a copy",
       nested_copies,
       {.kind = PatternErrorKind::copy_invalid,
        .profile = nested_copies,
        .copy = {0, 2, 0},
        .other_copy = profiles::CopyIndex{0, 1, 0}}},
      {"copy id", copy_id, {.kind = PatternErrorKind::copy_id, .copy = {0, 1, 0}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(relocate_validation_error(2, copies, row.error), row.expected);
  }
}

// The id does not matter to these tests, which look only at indices and placements.
profiles::ProfileBoundary circle_at(profiles::Point2 centre) {
  return boundary(circle("c", centre, kHoleDiameter));
}

TEST(CircularPattern, Cases) {
  struct Case {
    const char* name;
    profiles::ProfileBoundary source;
    // Twice the centre, so {1, 0} means (0.5, 0). About it the source (1, 0) turns to exactly
    // (0.5, 0.5) after a quarter and (0.5, -0.5) after three quarters, yet the expected points are
    // (0, 1) and (1, -1). The same tie in x goes down once and up once, so do not recompute these
    // values with a single rounding rule.
    profiles::Point2 center_twice;
    std::uint16_t count;
    // Reverses the order of the copies but not their names: a fraction is always counted
    // counter-clockwise, so the first clockwise quarter is 3/4.
    bool clockwise;
    // The denominator must divide the count, so 1/5 is refused for 6 positions. A pair that passes
    // is matched against reduced fractions as written: 1/2 removes position 3 of 6, while 2/4 is
    // accepted for 4 positions but removes nothing, because that copy is called 1/2.
    std::set<PatternPair> skipped;
    // Each copy's index and placed centre, when no error.
    std::vector<std::pair<profiles::CopyIndex, profiles::Point2>> copies;
    std::optional<PatternError> error;
  };
  // Several refusals sit just past a limit: 1025 positions against 1024, and a doubled centre one
  // unit beyond 2·10^12. The centre {20, 0} is twice the source centre (10, 0), so turning would
  // leave the circle where it is. One position is valid and yields no copies.
  const std::vector<Case> cases = {
      {"quarter turns",
       circle_at({10, 0}),
       {0, 0},
       4,
       false,
       {},
       {{{1, 1, 4}, {0, 10}}, {{1, 1, 2}, {-10, 0}}, {{1, 3, 4}, {0, -10}}},
       std::nullopt},
      {"clockwise",
       circle_at({10, 0}),
       {0, 0},
       4,
       true,
       {},
       {{{1, 3, 4}, {0, -10}}, {{1, 1, 2}, {-10, 0}}, {{1, 1, 4}, {0, 10}}},
       std::nullopt},
      {"half nanometre centre",
       circle_at({1, 0}),
       {1, 0},
       4,
       false,
       {},
       {{{1, 1, 4}, {0, 1}}, {{1, 1, 2}, {0, 0}}, {{1, 3, 4}, {1, -1}}},
       std::nullopt},
      {"sixths",
       circle_at({kMm, 0}),
       {0, 0},
       6,
       false,
       {},
       {{{1, 1, 6}, {500000, 866025}},
        {{1, 1, 3}, {-500000, 866025}},
        {{1, 1, 2}, {-kMm, 0}},
        {{1, 2, 3}, {-500000, -866025}},
        {{1, 5, 6}, {500000, -866025}}},
       std::nullopt},
      {"sixths without the opposite",
       circle_at({kMm, 0}),
       {0, 0},
       6,
       false,
       {{1, 2}},
       {{{1, 1, 6}, {500000, 866025}},
        {{1, 1, 3}, {-500000, 866025}},
        {{1, 2, 3}, {-500000, -866025}},
        {{1, 5, 6}, {500000, -866025}}},
       std::nullopt},
      {"a skip naming no copy",
       circle_at({10, 0}),
       {0, 0},
       4,
       false,
       {{2, 4}},
       {{{1, 1, 4}, {0, 10}}, {{1, 1, 2}, {-10, 0}}, {{1, 3, 4}, {0, -10}}},
       std::nullopt},
      {"one position", circle_at({10, 0}), {0, 0}, 1, false, {}, {}, std::nullopt},
      {"skip of another count",
       circle_at({10, 0}),
       {0, 0},
       6,
       false,
       {{1, 5}},
       {},
       PatternError{.kind = PatternErrorKind::skip_ratio, .pair = {1, 5}}},
      {"skip with denominator 0",
       circle_at({10, 0}),
       {0, 0},
       6,
       false,
       {{0, 0}},
       {},
       PatternError{.kind = PatternErrorKind::skip_ratio, .pair = {0, 0}}},
      {"polygon source",
       boundary(rectangle(0, 0, 10, 10, "q")),
       {0, 0},
       4,
       false,
       {},
       {},
       kind_only(PatternErrorKind::not_circle)},
      {"slot source",
       profiles::ProfileBoundary{profiles::internal::slot("s", {0, 0}, {kMm, 0}, 200000)},
       {0, 0},
       4,
       false,
       {},
       {},
       kind_only(PatternErrorKind::not_circle)},
      {"centre on the source",
       circle_at({10, 0}),
       {20, 0},
       4,
       false,
       {},
       {},
       kind_only(PatternErrorKind::center_on_source)},
      {"count 0",
       circle_at({10, 0}),
       {0, 0},
       0,
       false,
       {},
       {},
       kind_only(PatternErrorKind::count_range)},
      {"count 1025",
       circle_at({10, 0}),
       {0, 0},
       1025,
       false,
       {},
       {},
       kind_only(PatternErrorKind::count_range)},
      {"centre beyond range",
       circle_at({10, 0}),
       {0, -2000000000001},
       4,
       false,
       {},
       {},
       kind_only(PatternErrorKind::center_range)},
      {"33 positions",
       circle_at({10, 0}),
       {0, 0},
       33,
       false,
       {},
       {},
       kind_only(PatternErrorKind::too_many_copies)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // The limit of 32 is exclusive, so at most 31 copies pass and the 33 positions, with 32
    // copies, are refused.
    const auto copies =
        circular_pattern(row.source, row.center_twice, row.count, row.clockwise, row.skipped, 32);
    if (row.error) {
      ASSERT_FALSE(copies.has_value());
      EXPECT_EQ(copies.error(), *row.error);
      continue;
    }
    ASSERT_TRUE(copies.has_value()) << static_cast<int>(copies.error().kind);
    ASSERT_EQ(copies->size(), row.copies.size());
    const profiles::Point2 source =
        std::get<profiles::Circle>(std::get<profiles::Contour>(row.source)).center_nm;
    for (std::size_t k = 0; k < copies->size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ((*copies)[k].index, row.copies[k].first);
      // A placement is relative to the source, so it is applied to the source centre to obtain a
      // point that can be compared.
      const auto placed = place_point((*copies)[k].placement, source, (*copies)[k].index);
      ASSERT_TRUE(placed.has_value());
      EXPECT_EQ(*placed, row.copies[k].second);
    }
  }
  // The ids of a circular copy name its fraction.
  EXPECT_EQ(profiles::derived_wall_id("p1", profiles::CopyIndex{1, 1, 4}, "h1"), "h1.p1.r1-4");
  EXPECT_EQ(profiles::derived_wall_id("p1", profiles::CopyIndex{1, 2, 3}, "h1"), "h1.p1.r2-3");
}

// A circular pattern applied to a profile names every copy's wall by its fraction.
TEST(CircularPattern, AppliedCopiesCarryTheirFractions) {
  const profiles::ProfileV2 profile =
      plate_of({boundary(circle("h1", {10 * kMm, 0}, kHoleDiameter))});
  // Position 2 of 6 reduces to 1/3 and is skipped. Positions 1, 3, 4 and 5 remain, named 1/6, 1/2,
  // 2/3 and 5/6.
  const PatternFeature feature{"p1", "h1", CircularLayout{6, false, {0, 0}, {{1, 3}}},
                               std::nullopt};
  const auto applied = apply_pattern_feature(feature, profile, PatternMember::v2);
  ASSERT_TRUE(applied.has_value()) << static_cast<int>(applied.error().kind);
  std::vector<std::string> ids;
  // Starts at 1 because hole 0 is the source, which keeps its own id.
  for (std::size_t k = 1; k < applied->profile.holes.size(); ++k) {
    ids.push_back(hole_id(applied->profile.holes[k]));
  }
  EXPECT_EQ(ids,
            (std::vector<std::string>{"h1.p1.r1-6", "h1.p1.r1-2", "h1.p1.r2-3", "h1.p1.r5-6"}));
}

// `step` selects one position on the turn and must lie from 1 to count - 1; position 0 is the
// source and has no copy.
struct TurnCase {
  std::uint16_t count = 2;
  std::uint16_t step = 1;
  profiles::Point2 center_twice;
  profiles::Point2 source;
};

// The reference script places each case on its own and turns it exactly with mpmath; our
// placement must equal the first and lie within half a nanometre (and 10^-4 nm) of the second.
void expect_matches_reference(const std::vector<TurnCase>& cases, const char* name) {
  std::ostringstream input;
  std::vector<profiles::Point2> placed;
  std::vector<std::string> fractions;
  for (const TurnCase& c : cases) {
    // Nothing is skipped and the turn is counter-clockwise, so the copy for step s is at index s -
    // 1. A limit equal to the count always suffices, since there are count - 1 copies.
    const auto copies =
        circular_pattern(circle_at(c.source), c.center_twice, c.count, false, {}, c.count);
    ASSERT_TRUE(copies.has_value()) << static_cast<int>(copies.error().kind);
    const PatternCopy& copy = copies->at(c.step - 1);
    const auto& move = std::get<placements::Translate>(copy.placement);
    // The move is added directly instead of through place_point, because a random case may land
    // beyond ±10^12, which place_point refuses. The farthest result is below 4·10^12, so the cast
    // to 64 bits loses nothing.
    placed.push_back({static_cast<std::int64_t>(c.source.x + move.dx),
                      static_cast<std::int64_t>(c.source.y + move.dy)});
    // One line for each case: the reduced fraction, the doubled centre and the source. Answers are
    // matched to cases by line order.
    input << copy.index.i << ' ' << copy.index.j << ' ' << c.center_twice.x << ' '
          << c.center_twice.y << ' ' << c.source.x << ' ' << c.source.y << '\n';
    fractions.push_back(std::to_string(copy.index.i) + "/" + std::to_string(copy.index.j));
  }
  // All cases go through a single run of the script.
  const std::vector<std::string> lines = profiles::internal::run_reference_script(
      HV_TEST_DATA "/circular_turns.py", input.str(), name);
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(testing::Message()
                 << "case " << k << " turn " << fractions[k] << " centre×2 ("
                 << cases[k].center_twice.x << ", " << cases[k].center_twice.y << ") source ("
                 << cases[k].source.x << ", " << cases[k].source.y << ")");
    std::istringstream line(lines[k]);
    std::int64_t x = 0, y = 0, mx = 0, my = 0;
    // The first two numbers are the script's own placement in nanometres, the last two the exact
    // point in millionths of a nanometre. Below 4·10^12 nm these are below 4·10^18 and still fit
    // in 64 bits.
    line >> x >> y >> mx >> my;
    ASSERT_FALSE(line.fail()) << lines[k];
    EXPECT_EQ(placed[k], (profiles::Point2{x, y}));
    constexpr profiles::Int128 kTolerance =
        500100;  // 1/2 nm + 10^-4 nm in millionths of a nanometre
    const profiles::Int128 ex = profiles::Int128{placed[k].x} * 1000000 - mx;
    const profiles::Int128 ey = profiles::Int128{placed[k].y} * 1000000 - my;
    EXPECT_LE(ex < 0 ? -ex : ex, kTolerance);
    EXPECT_LE(ey < 0 ? -ey : ey, kTolerance);
  }
}

TEST(CircularPattern, AgreesWithTheReferenceInRandomCases) {
  // The fixed seed repeats the same engine output on every run, though the values drawn from it
  // may differ between standard libraries.
  std::mt19937_64 rng(5110);
  std::uniform_int_distribution<std::int64_t> source_coord(-1000000000000, 1000000000000);
  std::uniform_int_distribution<std::int64_t> centre_coord(-2000000000000, 2000000000000);
  std::uniform_int_distribution<std::int64_t> small(-50, 50);
  // At least 2 positions, since the step is drawn from 1 to count - 1 and that range would be
  // empty for 1.
  std::uniform_int_distribution<int> count(2, 1024);
  std::vector<TurnCase> cases;
  while (cases.size() < 3000) {
    TurnCase c;
    c.count = static_cast<std::uint16_t>(count(rng));
    c.step = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, c.count - 1)(rng));
    // Keyed on the number of accepted cases, so each kind contributes exactly 1000 and a rejected
    // draw is repeated with the same kind.
    switch (cases.size() % 3) {
      case 0:  // anywhere in range
        c.center_twice = {centre_coord(rng), centre_coord(rng)};
        c.source = {source_coord(rng), source_coord(rng)};
        break;
      case 1:  // a half-nanometre centre near the source
        c.source = {source_coord(rng) / 1000, source_coord(rng) / 1000};
        // Twice the source plus an odd number puts the centre half a nanometre off the grid in x.
        // The offset then lies between -49.5 and 50.5 nm and cannot be zero, so this kind never
        // coincides with its source.
        c.center_twice = {2 * c.source.x + 2 * small(rng) + 1, 2 * c.source.y + 2 * small(rng)};
        break;
      default:  // small offsets, where rounding decides most
        c.center_twice = {small(rng), small(rng)};
        c.source = {small(rng), small(rng)};
        break;
    }
    // Such a case would be refused as center_on_source, and the assertion in
    // expect_matches_reference would end the whole comparison.
    if (c.center_twice == profiles::Point2{2 * c.source.x, 2 * c.source.y}) continue;
    cases.push_back(c);
  }
  expect_matches_reference(cases, "circular_random");
}

// Quarter and half turns, and the turns of a sixth and a twelfth whose cosine or sine is exactly
// 1/2: every small source straight beside or above a small centre, whole or half nanometre, where
// a placed coordinate can be a tie, and the same far out near the limits.
TEST(CircularPattern, AgreesWithTheReferenceAtEveryTie) {
  std::vector<TurnCase> cases;
  // Pairs of count and step. Some name the same fraction, such as 2 of 4 and 1 of 2, so one turn
  // is also reached from different counts.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> turns = {
      {4, 1},  {4, 2},  {4, 3},  {6, 1},   {6, 2}, {6, 4}, {6, 5},
      {12, 1}, {12, 5}, {12, 7}, {12, 11}, {3, 1}, {3, 2}, {2, 1}};
  // Leaves room for the offsets of up to 2: the source reaches 999999999999 and the doubled centre
  // 1999999999996, both just within their limits.
  constexpr std::int64_t kFar = 999999999997;
  for (const auto& [count, step] : turns) {
    for (const std::int64_t shift : {std::int64_t{0}, kFar, -kFar}) {
      for (std::int64_t cx = -2; cx <= 2; ++cx) {
        for (std::int64_t cy = -2; cy <= 2; ++cy) {
          for (std::int64_t sx = -2; sx <= 2; ++sx) {
            for (std::int64_t sy = -2; sy <= 2; ++sy) {
              // Quarter turns are exact everywhere; the others only along an axis.
              const bool exact = count <= 4 || 2 * sx == cx || 2 * sy == cy;
              // An offset along an axis is what makes the tie: about (0, 0), the source (1, 0)
              // turned by a sixth has x = 0.5 exactly, and by a twelfth y = 0.5. The second
              // condition drops a centre that lies on the source.
              if (!exact || (2 * sx == cx && 2 * sy == cy)) continue;
              // The centre is stored doubled, so moving both points by `shift` adds 2 × shift to
              // it and leaves their offset unchanged.
              cases.push_back(
                  {count, step, {cx + 2 * shift, cy + 2 * shift}, {sx + shift, sy + shift}});
            }
          }
        }
      }
    }
  }
  expect_matches_reference(cases, "circular_ties");
}

}  // namespace
}  // namespace hv::solids
