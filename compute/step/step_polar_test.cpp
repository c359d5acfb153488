/*
 * Tests the two writers and the helpers beneath them, from the choice of route down to the
 * rounding of one coordinate. Exports on the exact route are compared with a curve-prism export
 * built in the test. Digests of the rounded routes are compared with those of a reference script,
 * which gets the same fields as JSON lines. The limits are tested in pairs, with one value that
 * just passes and one that just fails. Rows without an expected error must succeed.
 */
#include "compute/step/step_polar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/profiles/testing/reference_script.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/testing/polar_testing.hpp"
#include "compute/step/testing/step_reader_testing.hpp"
#include "curves/bigint.hpp"
#include "curves/path.hpp"
#include "curves/resolved.hpp"

namespace hv::step {
namespace {

using internal::eighth_slot_disc;
using internal::kDiscMm;
using internal::polar_disc;
using internal::polar_slot;
using internal::quarter_slot_disc;
using internal::turn;

// A signed copy of the unit, for coordinates; sizes use the unsigned kDiscMm.
constexpr auto kMm = static_cast<std::int64_t>(kDiscMm);

// Builds the complete expected error, so a comparison covers code, id and detail together and an
// unexpected id or detail fails the test too.
StepError error_of(std::uint8_t code, std::string id = {}, StepErrorDetail detail = {}) {
  return StepError{code, std::move(id), std::move(detail)};
}

// Takes one JSON request per line and is expected to give back one digest per request, in the same
// order; the callers check the count.
std::vector<std::string> disc_digest_reference(const std::string& requests) {
  return profiles::internal::run_reference_script(HV_TEST_DATA "/disc_step_digest.py", requests,
                                                  "disc_step_digest");
}

// A function that returns a value cannot use ASSERT_TRUE. A failed expectation is recorded and an
// empty boundary stands in, so the test goes on instead of reading a missing value.
jobs::Operation curve_prism_of(const solids::FlangeSection& section) {
  auto boundary = solids::flange_with_slots(section);
  EXPECT_TRUE(boundary.has_value());
  return jobs::make_operation<jobs::OperationKind::curve_prism>(
      solids::PrismPart{boundary.value_or(curves::Boundary{})});
}

// --- polar parts ---

TEST(PolarFlangeStep, PolarRefusalsComeInTheirOrder) {
  // The row parameters stay the same whatever directions are passed. That lets a slot from 1/8 to
  // 1/8 get past the parameter check and fail later, on its outer chord.
  const auto one = [](TurnDirection s, TurnDirection e) {
    return polar_disc({polar_slot("s0", std::move(s), std::move(e))}, 1,
                      internal::kQuarterTurnMicroDeg / 2, internal::kQuarterTurnMicroDeg);
  };
  const PolarPart rounded = one(turn(0, 1), turn(1, 8));

  // Both the width and the depth are too small here. The expected code 21 shows that the width is
  // tested before the route is chosen and the depth looked at.
  PolarPart narrow = rounded;
  narrow.width_nm = 19999;
  narrow.depth_nm = 9;
  // With quarter-turn slots this part would go the exact route, so the refusal shows that the hub
  // limit is not tied to rounding.
  PolarPart small_hub = quarter_slot_disc();
  small_hub.hub_diameter_nm = 19999;
  PolarPart no_hub = quarter_slot_disc();
  no_hub.hub_diameter_nm = 0;
  PolarPart rounded_no_hub = rounded;
  rounded_no_hub.hub_diameter_nm = 0;
  PolarPart thin = rounded;
  thin.depth_nm = 9;
  // The slots' outer edge at 17 mm: 10 nm from the rim fails the check of the widened slots.
  PolarPart rim_10nm = rounded;
  // The radius is 17 mm + 10 nm, exactly where the widened slots end. The 22 used for the next
  // part moves the rim out to 11 nm, which passes.
  rim_10nm.rim_diameter_nm = 34 * kDiscMm + 20;
  PolarPart rim_11nm = rounded;
  rim_11nm.rim_diameter_nm = 34 * kDiscMm + 22;
  PolarPart exact_touching_rim = quarter_slot_disc();
  // The rim radius equals the slots' outer edge of 17 mm. The refusal comes from build_flange as
  // code 19, with the touching pair in its detail.
  exact_touching_rim.rim_diameter_nm = 34 * kDiscMm;
  solids::CurvedError touching = solids::curved_error(20, "rim");
  touching.other_name = "s0.outer";
  touching.touching = true;
  // A slot whose two ends fall on the same point is refused by the flange code on the exact route,
  // while the rounded route reports a short span for the same mistake.
  solids::CurvedError coincident = solids::curved_error(6);
  coincident.slot = "s0.outer";

  struct Row {
    const char* name;
    PolarPart part;
    std::optional<StepError> error;
  };
  const std::vector<Row> rows = {
      {"width 19999 before the depth", narrow, error_of(21, {}, curves::SectorError::size)},
      {"hub 19999", small_hub, error_of(21, {}, curves::SectorError::size)},
      {"no hub, exact", no_hub, std::nullopt},
      {"no hub, rounded", rounded_no_hub, std::nullopt},
      {"rounded, depth 9", thin, error_of(26)},
      {"rounded, start and end both 1/8", one(turn(1, 8), turn(1, 8)), error_of(31, "s0.outer")},
      {"rounded, widened slots touch the rim", rim_10nm,
       error_of(21, {}, curves::SectorError::rim)},
      {"rounded, widened slots clear the rim", rim_11nm, std::nullopt},
      {"exact, a slot touching the rim", exact_touching_rim, error_of(19, {}, touching)},
      {"exact, start and end both 1/4", one(turn(1, 4), turn(1, 4)), error_of(19, {}, coincident)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = write_polar_step(row.part);
    if (row.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      EXPECT_TRUE(result.has_value()) << int(result.error().code);
    }
  }
}

// Builds by hand the flange that a quarter-turn polar part should become and compares the two
// exports as a whole.
TEST(PolarFlangeStep, QuarterTurnSlotsAreWrittenAsTheFlangeCurvePrism) {
  solids::FlangeSpec spec;
  spec.rim = {"rim", {0, 0}, 50 * kDiscMm};
  spec.holes = {{"hub", {0, 0}, 6 * kDiscMm}};
  solids::CurvedSlot slot;
  // Turns 0 and 1/4 on a pitch radius of 15 mm about the origin are (15 mm, 0) and (0, 15 mm).
  slot.ends = {solids::SlotEnd{"s0.start", {15 * kMm, 0}},
               solids::SlotEnd{"s0.end", {0, 15 * kMm}}};
  slot.outer_wall = "s0.outer";
  slot.inner_wall = "s0.inner";
  slot.width_nm = 4 * kDiscMm;
  spec.slots = {slot};
  spec.depth_nm = 5 * kDiscMm;
  const auto section = solids::build_flange(spec);
  ASSERT_TRUE(section.has_value());
  const auto expected = operation_to_step(curve_prism_of(*section));
  ASSERT_TRUE(expected.has_value());

  const PolarPart part = quarter_slot_disc();
  const auto result = write_polar_step(part);
  ASSERT_TRUE(result.has_value()) << int(result.error().code);
  EXPECT_EQ(*result, *expected);
  EXPECT_EQ(result->input_sha256, jobs::input_sha256(curve_prism_of(*section)));
  // The digest has to be that of the curve prism. A match with the polar digest would mean the
  // part had gone the rounded route.
  EXPECT_NE(result->input_sha256, polar_step_sha256(part));
}

TEST(PolarFlangeStep, OneEighthTurnEndRoundsEverySlot) {
  PolarPart part = quarter_slot_disc();
  // The first slot lies on quarter turns; the 5/8 end of this second one is enough to move the
  // whole part to the rounded route.
  part.slots.push_back(polar_slot("s1", turn(1, 2), turn(5, 8)));
  const auto result = write_polar_step(part);
  ASSERT_TRUE(result.has_value()) << int(result.error().code);
  EXPECT_EQ(result->input_sha256, polar_step_sha256(part));
  // The rounded polar writer does not fill near_pair; the flange writer does, from its ring check.
  EXPECT_EQ(result->near_pair, std::nullopt);
  EXPECT_NE(result->step.find("'halvermoss input sha256 " + result->input_sha256 + "'"),
            std::string::npos);
  // The quarter-turn slot is rounded too: its outer arc's circle has a rounded centre (the
  // origin in e10) and radius 17 mm, and the hub keeps its exact centre form.
  EXPECT_NE(result->step.find("ADVANCED_FACE('s0.outer'"), std::string::npos);
  EXPECT_NE(result->step.find("CYLINDRICAL_SURFACE('',#"), std::string::npos);
  EXPECT_NE(result->step.find(",17.);"), std::string::npos);
  // The 8 stands for two slots of four arcs each, one face per arc.
  EXPECT_EQ(internal::count_of(result->step, "ADVANCED_FACE("), 2 + 2 + 8 + 2);
}

TEST(PolarFlangeStep, PolarDigestCoversTheParametersAndNotTheSlots) {
  PolarPart a = eighth_slot_disc();
  PolarPart b = a;
  // Renaming a wall changes the STEP text but not the digest, because the polar digest covers the
  // numeric parameters alone.
  b.slots[1].inner_wall = "other.inner";
  const auto ea = write_polar_step(a);
  const auto eb = write_polar_step(b);
  ASSERT_TRUE(ea.has_value() && eb.has_value());
  EXPECT_EQ(ea->input_sha256, eb->input_sha256);
  EXPECT_NE(ea->step, eb->step);

  // These parts are digested but not written, so they need not describe a disc that could be
  // built. Negative values test the signed encoding.
  PolarPart negative = a;
  negative.center_nm = {-7, -123456789};
  negative.start_angle = -45000000;
  PolarPart wide = a;
  // 65535 is the largest count a 16-bit field holds; it is digested as a 64-bit value.
  wide.count = 65535;
  wide.slot_sweep = 359999999;
  wide.rim_diameter_nm = 2000000000000;
  const std::vector<PolarPart> parts = {a, negative, wide};
  std::string requests;
  for (const PolarPart& p : parts) {
    // The list has to follow the field order of polar_step_sha256, or the reference digests will
    // not match.
    requests +=
        fmt::format("{{\"polar\": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]}}\n", p.center_nm[0],
                    p.center_nm[1], p.rim_diameter_nm, p.hub_diameter_nm, p.depth_nm, p.count,
                    p.pitch_radius_nm, p.width_nm, p.start_angle, p.slot_sweep);
  }
  const std::vector<std::string> reference = disc_digest_reference(requests);
  ASSERT_EQ(reference.size(), parts.size());
  EXPECT_EQ(ea->input_sha256, reference[0]);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(polar_step_sha256(parts[i]), reference[i]);
  }
}

// --- flanges ---

// A slot about the origin from S = (r, 0): to E = (3r/5, 4r/5), whose corners lie off the
// half-nanometre grid for an odd width, or to E = (0, r) on the grid.
solids::CurvedSlot arc_slot(const std::string& prefix, std::int64_t r, std::uint64_t width,
                            bool off_grid = true) {
  solids::CurvedSlot slot;
  // The divisions are exact because both radii used are multiples of 5: 1000000 gives (600000,
  // 800000) and 1020015 gives (612009, 816012). With a half width of 10000.5 the corner offset at
  // E is (6000.3, 8000.4), off the half-nanometre grid.
  const std::array<std::int64_t, 2> e = off_grid ? std::array<std::int64_t, 2>{3 * r / 5, 4 * r / 5}
                                                 : std::array<std::int64_t, 2>{0, r};
  slot.ends = {solids::SlotEnd{prefix + ".start", {r, 0}}, solids::SlotEnd{prefix + ".end", e}};
  slot.outer_wall = prefix + ".outer";
  slot.inner_wall = prefix + ".inner";
  slot.width_nm = width;
  return slot;
}

// The default depth is well above the 10 nm minimum, so just the row that sets its own depth meets
// that check.
solids::FlangeSpec flange_spec(std::vector<solids::CurvedSlot> slots, std::uint64_t rim_diameter,
                               std::vector<solids::FlangeCircle> holes = {},
                               std::uint64_t depth = 100000) {
  return {{"rim", {0, 0}, rim_diameter}, std::move(holes), std::move(slots), depth};
}

// Slot a: radius 1 mm, width 20001, outer edge at 1010000.5 nm. Slot b: radius 1020015.
constexpr std::int64_t kRadiusA = 1000000;
// With width 20007 the inner edge is at 1020015 - 10003.5 = 1010011.5 nm, 11 nm beyond a's outer
// edge of 1010000.5; with 20009 it is at 1010010.5.
constexpr std::int64_t kRadiusB = 1020015;

TEST(PolarFlangeStep, FlangeSlotsKeepTenNanometresFromEveryWall) {
  const solids::CurvedSlot a = arc_slot("a", kRadiusA, 20001);
  // b's inner edge 11 nm (width 20007) or 10 nm (width 20009) beyond a's outer edge.
  const solids::CurvedSlot b_clear = arc_slot("b", kRadiusB, 20007);
  const solids::CurvedSlot b_touching = arc_slot("b", kRadiusB, 20009);
  struct Row {
    const char* name;
    solids::FlangeSpec spec;
    std::optional<StepError> error;
  };
  // In the rows with two slots the rim stays 11 nm outside slot b: its outer edge is at 1030018.5
  // or 1030019.5 nm and the rim at 1030029.5 or 1030030.5. The gap between the slots alone
  // decides. The holes work the same way: a's inner edge is at 989999.5 and the hole radii are
  // 989988.5 and 989989.5.
  const std::vector<Row> rows = {
      {"11 nm inside the rim", flange_spec({a}, 2020023), std::nullopt},
      {"10 nm inside the rim", flange_spec({a}, 2020021), error_of(20, "a.outer")},
      {"a hole 11 nm away", flange_spec({a}, 2020023, {{"hub", {0, 0}, 1979977}}), std::nullopt},
      {"a hole 10 nm away", flange_spec({a}, 2020023, {{"hub", {0, 0}, 1979979}}),
       error_of(20, "a.outer")},
      {"slots 11 nm apart", flange_spec({a, b_clear}, 2060059), std::nullopt},
      {"slots 10 nm apart", flange_spec({a, b_touching}, 2060061), error_of(20, "a.outer")},
      {"slots 10 nm apart, the later listed first", flange_spec({b_touching, a}, 2060061),
       error_of(20, "a.outer")},
      {"depth 9", flange_spec({a}, 2020023, {}, 9), error_of(26)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto section = solids::build_flange(row.spec);
    ASSERT_TRUE(section.has_value()) << int(section.error().code);
    // Code 10 is the one answer that leads to the rounded route, so this makes sure the row tests
    // the clearance code and not the exact export.
    ASSERT_EQ(solids::flange_with_slots(*section).error().code, 10);
    const auto result = write_flange_step(*section);
    if (row.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      EXPECT_TRUE(result.has_value()) << int(result.error().code) << " " << result.error().id;
    }
  }
}

TEST(PolarFlangeStep, FlangeDigestFollowsItsRoute) {
  // On the grid: the curve prism's export and digest.
  const auto on_grid =
      solids::build_flange(flange_spec({arc_slot("a", kRadiusA, 20000, false)}, 2020023));
  ASSERT_TRUE(on_grid.has_value());
  const auto exact = write_flange_step(*on_grid);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->input_sha256, jobs::input_sha256(curve_prism_of(*on_grid)));

  // Off the grid: the flange digest over the boundary text and each slot, in outer-wall order.
  const auto off_grid = solids::build_flange(
      flange_spec({arc_slot("b", kRadiusB, 20007), arc_slot("a", kRadiusA, 20001)}, 2060059));
  ASSERT_TRUE(off_grid.has_value());
  const auto rounded = write_flange_step(*off_grid);
  ASSERT_TRUE(rounded.has_value()) << int(rounded.error().code);
  const auto text = curves::boundary_json(off_grid->boundary);
  ASSERT_TRUE(text.has_value());
  std::string escaped;
  // The boundary text is itself JSON and is sent inside a JSON string, so its quotes and
  // backslashes need a backslash in front.
  for (const char c : *text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  // Slot a comes first although the spec above lists b first. The five values are the start point,
  // the end point and the width; names and pivot go in separately, as the writer digests them.
  const std::string request = fmt::format(
      "{{\"flange\": \"{}\", \"slots\": ["
      "{{\"names\": [\"a.outer\", \"a.end\", \"a.inner\", \"a.start\"], \"pivot\": [0, 0], "
      "\"values\": [1000000, 0, 600000, 800000, 20001]}}, "
      "{{\"names\": [\"b.outer\", \"b.end\", \"b.inner\", \"b.start\"], \"pivot\": [0, 0], "
      "\"values\": [1020015, 0, 612009, 816012, 20007]}}]}}\n",
      escaped);
  const std::vector<std::string> reference = disc_digest_reference(request);
  ASSERT_EQ(reference.size(), 1u);
  EXPECT_EQ(rounded->input_sha256, reference[0]);
  EXPECT_NE(rounded->step.find("'halvermoss input sha256 " + reference[0] + "'"),
            std::string::npos);
  EXPECT_EQ(rounded->near_pair, std::nullopt);
}

// --- the slot rings ---

RingArc rounded_arc(profiles::Point2 centre, std::int64_t radius, bool ccw) {
  // Mirrors the flags that slot_sector_ring gives its arcs, so whole rings can be compared with
  // ==.
  return {centre, radius, std::array<bool, 4>{true, true, true, true}, ccw, true};
}

TEST(PolarFlangeStep, FlangeSlotRingRoundsTheCornersAndKeepsTheCentres) {
  const auto geometry = solids::slot_geometry(arc_slot("a", kRadiusA, 20001));
  ASSERT_TRUE(geometry.has_value());
  const auto ring = flange_slot_ring(*geometry);
  ASSERT_TRUE(ring.has_value()) << int(ring.error().code);
  // Outer and inner corners 10000.5 nm off the centre line: at E along (0.6, 0.8).
  const profiles::Point2 os{10100005000, 0};
  // 1000000 - 10000.5 = 989999.5 nm, times 10000.
  const profiles::Point2 is{9899995000, 0};
  // 1010000.5 nm along (0.6, 0.8) is (606000.3, 808000.4) nm, which is a whole number of e10
  // units, so this case has an exact answer.
  const profiles::Point2 oe{6060003000, 8080004000};
  const profiles::Point2 ie{5939997000, 7919996000};
  // The cap radius is 5000 * 20001 = 100005000, and the caps are centred on the slot's start and
  // end points.
  const E10Ring expected{{
      {oe, os, "a.outer", rounded_arc({0, 0}, 10100005000, false)},
      {os, is, "a.start", rounded_arc({10000000000, 0}, 100005000, false)},
      {is, ie, "a.inner", rounded_arc({0, 0}, 9899995000, true)},
      {ie, oe, "a.end", rounded_arc({6000000000, 8000000000}, 100005000, false)},
  }};
  EXPECT_EQ(*ring, expected);
}

// The slot geometry of a quarter arc of radius r about the origin, built without the band's
// range check.
solids::SlotGeometry quarter_geometry(std::int64_t r, std::uint64_t width) {
  curves::EdgeSpec::Arc spec;
  spec.name = "g.outer";
  spec.start = {"g.start", {r, 0}};
  spec.end = {"g.end", {0, r}};
  spec.shape = curves::ArcShape{curves::ArcShape::Center{{0, 0}, false}};
  auto arc = curves::resolve_curve_edge(spec);
  EXPECT_TRUE(arc.has_value());
  solids::SlotGeometry g;
  g.centreline = std::move(*arc);
  // band_ends is called directly so that a slot beyond the usual range can be made. Just the ends
  // of the band are filled in, which is the part flange_slot_ring reads.
  g.band.ends = curves::band_ends({g.centreline.start(), g.centreline.end()}, g.centreline, width);
  g.width_nm = width;
  g.start_id = "g.start";
  g.end_id = "g.end";
  g.outer_wall = "g.outer";
  g.inner_wall = "g.inner";
  return g;
}

TEST(PolarFlangeStep, FlangeSlotRingRefusals) {
  // With width 20000 the band's outer radius reaches 10^12 nm at r = 10^12 - 10^4.
  constexpr std::int64_t kLargest = 1000000000000 - 10000;
  // This geometry has two faults, a radius 1 nm too large and a half-integer pivot. The expected
  // code 25 shows that the pivot is tested first.
  solids::SlotGeometry half_pivot = quarter_geometry(kLargest + 1, 20000);
  half_pivot.centreline.denominator = 2;
  struct Row {
    const char* name;
    solids::SlotGeometry geometry;
    std::optional<StepError> error;
  };
  const std::vector<Row> rows = {
      {"outer radius 10^12", quarter_geometry(kLargest, 20000), std::nullopt},
      {"outer radius beyond 10^12", quarter_geometry(kLargest + 1, 20000), error_of(17, "g.outer")},
      {"a pivot off the grid, checked first", half_pivot, error_of(25)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto ring = flange_slot_ring(row.geometry);
    if (row.error) {
      ASSERT_FALSE(ring.has_value());
      EXPECT_EQ(ring.error(), *row.error);
    } else {
      ASSERT_TRUE(ring.has_value()) << int(ring.error().code);
      // 10^12 nm is 10^16 in e10 units. The inner radius is smaller by the full width, 20000 nm or
      // 2 * 10^8 units.
      EXPECT_EQ(ring->spans[0].arc->radius_e10, 10000000000000000);
      EXPECT_EQ(ring->spans[2].arc->radius_e10, 10000000000000000 - 200000000);
    }
  }
}

TEST(PolarFlangeStep, SlotSectorRingChecksEachChordInRingOrder) {
  // The array order is outer, end, inner, start, while the ring visits outer, start, inner, end.
  // The distinct names show which wall a refusal picked.
  const std::array<std::string_view, 4> walls{"outer", "end", "inner", "start"};
  const profiles::Point2 far{1000000, 1000000};
  struct Row {
    const char* name;
    std::array<profiles::Point2, 6> points;  // oS, iS, mS, oE, iE, mE
    std::optional<std::string> short_wall;
  };
  // Each failing row shortens one chord and keeps the others long. In the row with all points
  // equal every chord is zero, and the first span checked gives the name.
  const std::vector<Row> rows = {
      {"every chord long", {{{0, 0}, {0, 1000000}, {}, {1000000, 0}, far, {}}}, std::nullopt},
      {"outer chord exactly 100002",
       {{{0, 0}, {0, 1000000}, {}, {100002, 0}, far, {}}},
       std::nullopt},
      {"outer chord 100001", {{{0, 0}, {0, 1000000}, {}, {100001, 0}, far, {}}}, "outer"},
      // 60000² + 80002² = 10000320004, just short; 60001² + 80002² = 10000440005.
      {"start cap just short", {{{0, 0}, {60000, 80002}, {}, far, {1000000, 0}, {}}}, "start"},
      {"start cap just long", {{{0, 0}, {60001, 80002}, {}, far, {1000000, 0}, {}}}, std::nullopt},
      {"inner chord short",
       {{{0, 0}, {0, 1000000}, {}, {1000000, 0}, {100, 1000000}, {}}},
       "inner"},
      {"end cap short", {{{0, 0}, {0, 1000000}, {}, far, {1000000, 1000000 - 100001}, {}}}, "end"},
      {"every point the same: the outer arc first", {}, "outer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The centre, radius and half width do not belong to these points. That does not matter here,
    // because the chord test looks at the points alone.
    const auto ring = slot_sector_ring(walls, {0, 0}, 5000000, 1000000, row.points);
    if (row.short_wall) {
      ASSERT_FALSE(ring.has_value());
      EXPECT_EQ(ring.error(), error_of(31, *row.short_wall));
    } else {
      EXPECT_TRUE(ring.has_value()) << ring.error().id;
    }
  }
}

TEST(PolarFlangeStep, SectorPointsRoundTheScaledDirection) {
  // A centre away from the origin, with different signs in x and y, shows that it is added to all
  // three points and that the coordinates are not swapped.
  const profiles::Point2 c{10000000, -20000000};
  struct Row {
    const char* name;
    TurnDirection direction;
    std::array<profiles::Point2, 3> points;
  };
  // r = 15 mm, w = 4 mm: lengths 34, 26 and 30 mm·10^10 / 2 on the unit direction.
  const std::vector<Row> rows = {
      {"turn 0",
       turn(0, 1),
       {{{170000000000 + c.x, c.y}, {130000000000 + c.x, c.y}, {150000000000 + c.x, c.y}}}},
      {"turn 1/8",
       turn(1, 8),
       {{{120208152802 + c.x, 120208152802 + c.y},
         {91923881554 + c.x, 91923881554 + c.y},
         {106066017178 + c.x, 106066017178 + c.y}}}},
      {"turn 1/3",
       turn(1, 3),
       {{{-85000000000 + c.x, 147224318643 + c.y},
         {-65000000000 + c.x, 112583302492 + c.y},
         {-75000000000 + c.x, 129903810568 + c.y}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // At turn 1/8 both coordinates are the length times 0.70710678...: 17 mm gives 120208152802
    // units. At turn 1/3 the cosine is -1/2, so x is exact and y is rounded.
    const auto points = sector_points(15 * kDiscMm, 4 * kDiscMm, c, row.direction);
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ(*points, row.points);
  }
  // The outer length 2·10^12 + 1 half-nm is beyond the rounding's range.
  EXPECT_EQ(sector_points(1000000000000, 1, c, turn(1, 8)).error(),
            error_of(21, {}, curves::SectorError::size));
  // 2 * 999999999999 + 2 is exactly 2 * 10^12 half-nm, the longest length still accepted.
  EXPECT_TRUE(sector_points(999999999999, 2, c, turn(1, 8)).has_value());
}

// The value is (rational + coefficient * sqrt(radicand)) / denominator, so surd(1, -1, 2, 1) is 1
// - sqrt 2, about -0.4142.
curves::SurdValue surd(std::int64_t rational, std::int64_t coefficient, std::int64_t radicand,
                       std::int64_t denominator) {
  return {curves::bigint_from_i64(rational), curves::bigint_from_i64(coefficient),
          curves::bigint_from_i64(radicand), curves::bigint_from_i64(denominator)};
}

TEST(PolarFlangeStep, RoundPointE10RoundsHalvesAwayFromZero) {
  struct Row {
    const char* name;
    curves::SurdValue value;  // nm
    std::optional<std::int64_t> e10;
  };
  const curves::SurdValue zero = surd(0, 0, 0, 1);
  // Values are in nm and results in e10 units. The last two rows surround the 64-bit limit, which
  // applies to the scaled value before rounding: 92233720368547 * 10^5 still fits and
  // 92233720368548 * 10^5 does not, though the rounded result would.
  const std::vector<Row> rows = {
      {"1/3", surd(1, 0, 0, 3), 3333},
      {"-1/3", surd(-1, 0, 0, 3), -3333},
      {"2/3", surd(2, 0, 0, 3), 6667},
      {"-2/3", surd(-2, 0, 0, 3), -6667},
      {"half a unit", surd(1, 0, 0, 20000), 1},
      {"minus half a unit", surd(-1, 0, 0, 20000), -1},
      {"just below half a unit", surd(49999, 0, 0, 1000000000), 0},
      {"-1/300000 (bounds of both signs)", surd(-1, 0, 0, 300000), 0},
      {"sqrt 2", surd(0, 1, 2, 1), 14142},
      {"-sqrt 2 + 1", surd(1, -1, 2, 1), -4142},
      {"-10^13", surd(-10000000000000, 0, 0, 1), -100000000000000000},
      {"92233720368547 nm", surd(92233720368547, 0, 0, 1), 922337203685470000},
      {"92233720368548 nm", surd(92233720368548, 0, 0, 1), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Runs each value once as x and once as y, with zero in the other place, so a refusal or
    // rounding error in either coordinate shows up.
    for (const bool as_x : {true, false}) {
      const curves::SurdPair point =
          as_x ? curves::SurdPair{row.value, zero} : curves::SurdPair{zero, row.value};
      const auto p = round_point_e10(point);
      if (!row.e10) {
        ASSERT_FALSE(p.has_value());
        EXPECT_EQ(p.error(), error_of(25));
        continue;
      }
      ASSERT_TRUE(p.has_value());
      EXPECT_EQ(*p, (as_x ? profiles::Point2{*row.e10, 0} : profiles::Point2{0, *row.e10}));
    }
  }
}

}  // namespace
}  // namespace hv::step
