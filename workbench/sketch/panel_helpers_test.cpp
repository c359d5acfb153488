/*
 * Checks the shared panel rules, mostly with tables whose row names go to SCOPED_TRACE, so that a
 * failure tells which case broke. Several tests call a helper directly and then go through a
 * caller, such as snap_pointer_to_sketch or sketch_summary_text, to hold that both follow the same
 * rule. The last test runs refused edits through edit_part and compares their texts. Sketches come
 * from SketchBuilder, and the expected numbers and titles rely on the order in which entities are
 * added.
 */
#include "workbench/sketch/panel_helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/internal/sketch_builder.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/sketch_tools.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;

constexpr std::int64_t kMm = 1'000'000;
// The same millimetre as kMm but unsigned, for sizes such as widths and diameters; positions are
// signed and use kMm.
constexpr std::uint64_t kUMm = 1'000'000;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PanelHelpers, FreePositionNanometres) {
  struct Row {
    const char* name;
    double mm;
    std::int64_t nm;
  };
  // The first two rows sit on a rounding tie: 0.0000025 mm is 2.5 nm and becomes 3, while
  // -0.0000005 mm is -0.5 nm and becomes -1, not 0. The rows beyond 2 m and the infinities end at
  // the same limits, and a NaN must give 0 rather than either limit.
  const Row rows[] = {
      {"a half goes up", 0.0000025, 3},
      {"a negative half goes down", -0.0000005, -1},
      {"whole millimetres", 12.5, 12'500'000},
      {"beyond 2 m stops at 2 m", 5'000'000, 2'000'000'000'000},
      {"beyond -2 m stops at -2 m", -5'000'000, -2'000'000'000'000},
      {"not a number", std::nan(""), 0},
      {"plus infinity", kInf, 2'000'000'000'000},
      {"minus infinity", -kInf, -2'000'000'000'000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(free_position_nm(row.mm), row.nm);
  }
}

TEST(PanelHelpers, SnappingReachAndOrder) {
  struct Near {
    const char* name;
    float distance;
    bool near;
  };
  // std::nextafter gives the very next float above 8, so the first two rows pin the limit as
  // inclusive with no gap between them. The NaN row holds because a comparison with NaN is false.
  const Near near[] = {
      {"8.0", 8.0F, true},
      {"just above 8.0", std::nextafter(8.0F, 9.0F), false},
      {"zero", 0.0F, true},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false},
      {"infinity", std::numeric_limits<float>::infinity(), false},
  };
  for (const Near& row : near) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_near_candidate({row.distance, false, 1}), row.near);
  }

  struct Order {
    const char* name;
    SnapCandidateRank a;
    SnapCandidateRank b;
    std::strong_ordering expected;
  };
  // Each row lets one rule decide while the later rules point the other way where they can. In the
  // first, distance 2 beats distance 3 although its candidate is a corner with the larger number.
  // In the last, -0 and +0 would be equal under ==, and the point would then win; the total order
  // separates them, so the corner comes first.
  const Order orders[] = {
      {"nearer first", {2.0F, true, 9}, {3.0F, false, 1}, std::strong_ordering::less},
      {"a point before a corner at one distance", {2.0F, false, 9}, {2.0F, true, 1},
       std::strong_ordering::less},
      {"a corner after a point", {2.0F, true, 1}, {2.0F, false, 9}, std::strong_ordering::greater},
      {"then the smaller number", {2.0F, true, 3}, {2.0F, true, 4}, std::strong_ordering::less},
      {"all equal", {2.0F, false, 4}, {2.0F, false, 4}, std::strong_ordering::equal},
      {"-0 before +0 in the total order", {-0.0F, true, 9}, {0.0F, false, 1},
       std::strong_ordering::less},
  };
  for (const Order& row : orders) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(snap_candidate_order(row.a, row.b), row.expected);
  }
}

TEST(PanelHelpers, SnappingUsesTheSameRules) {
  // A projection that puts every position far from the pointer: the free position follows.
  const Projection far = [](double x, double y) {
    return ScreenPoint{static_cast<float>(x) + 1000, static_cast<float>(y) + 1000};
  };
  const PartSketch empty;
  // The pointer is at (0, 0) and the sketch is empty, so the result has to be the typed position,
  // rounded as in free_position_nm: 2.5 nm to 3 and -0.5 nm to -1.
  const SnapTarget free = snap_pointer_to_sketch(empty, 0.0000025, -0.0000005, {0, 0}, far,
                                                 false, std::nullopt);
  EXPECT_EQ(free.kind, 4);
  EXPECT_EQ(free.x_nm, 3);
  EXPECT_EQ(free.y_nm, -1);
  const SnapTarget clamped =
      snap_pointer_to_sketch(empty, kInf, std::nan(""), {0, 0}, far, false, std::nullopt);
  // Each axis is converted on its own: an infinite x stops at the limit while a NaN y becomes 0.
  EXPECT_EQ(clamped.x_nm, 2'000'000'000'000);
  EXPECT_EQ(clamped.y_nm, 0);

  // A rectangle corner and a point at one spot, exactly 8 points from the pointer: the point wins
  // although it comes later; a candidate just beyond 8 points is out of reach.
  const Projection identity = [](double x, double y) {
    return ScreenPoint{static_cast<float>(x), static_cast<float>(y)};
  };
  SketchBuilder b;
  // The rectangle's corner and the point added next share the spot (100, 100). The point has the
  // larger number, so it can win only because points rank before corners ahead of the number
  // comparison.
  b.rectangle(100 * kMm, 100 * kMm, 10 * kUMm, 10 * kUMm);
  const EntityId point = b.point(100 * kMm, 100 * kMm);
  // With the identity projection the spot is drawn at (100, 100), so a pointer at (92, 100) is
  // exactly 8 points away and still in reach.
  const SnapTarget on_point =
      snap_pointer_to_sketch(b.sketch(), 0, 0, {92, 100}, identity, false, std::nullopt);
  EXPECT_TRUE(on_point.hit);
  EXPECT_EQ(on_point.point, point);
  EXPECT_EQ(on_point.kind, 0);
  // The next float below 92 makes the distance slightly more than 8. Nothing is hit then, and the
  // result falls back to the given position of 50 mm.
  const SnapTarget beyond = snap_pointer_to_sketch(
      b.sketch(), 50, 50, {std::nextafter(92.0F, 0.0F), 100}, identity, false, std::nullopt);
  EXPECT_EQ(beyond.kind, 4);
  EXPECT_EQ(beyond.x_nm, 50 * kMm);
}

TEST(PanelHelpers, KindCountPhrases) {
  SketchBuilder b;
  b.rectangle(0, 0, kUMm, kUMm);
  for (int i = 0; i < 3; ++i) b.circle(0, 0, kUMm);
  SketchBuilder no_circle;
  no_circle.rectangle(0, 0, kUMm, kUMm);
  struct Row {
    const char* name;
    PartSketch sketch;
    EntityKind kind;
    std::optional<std::string> phrase;
  };
  // Counts of one, three and none cover the singular, the added s and the missing phrase. The
  // third row has another kind in its sketch, so it shows that only the asked kind is counted.
  const std::vector<Row> rows = {
      {"one rectangle, no s", b.sketch(), EntityKind::Rectangle, "1 rectangle"},
      {"three circles", b.sketch(), EntityKind::Circle, "3 circles"},
      {"no circle", no_circle.sketch(), EntityKind::Circle, std::nullopt},
      {"an empty sketch", PartSketch{}, EntityKind::Line, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kind_count_phrase(row.sketch, row.kind), row.phrase);
  }
  // The summary joins the phrases of the kinds that are present and leaves the absent ones out.
  EXPECT_EQ(sketch_summary_text(b.sketch()), "1 rectangle, 3 circles");
}

TEST(PanelHelpers, EntityListRows) {
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(5 * kMm, 0, 12'500'000);
  const PartSketch& s = b.sketch();
  // Numbers run across kinds, not per kind: the rectangle is 1 and the circle added after it is 2,
  // hence R1 and C2.
  EXPECT_EQ(entity_list_row(s.entities, s.entities[0]),
            (EntityRow{EntityKind::Rectangle, 1, "R1 · rectangle",
                       "R1 · rectangle 40 × 20 mm at (0, 0) mm"}));
  EXPECT_EQ(entity_list_row(s.entities, s.entities[1]),
            (EntityRow{EntityKind::Circle, 2, "C2 · circle", "C2 · circle Ø 12.5 mm at (5, 0) mm"}));
  // Number 7 is not in the list, so a well-formed entity still gives no row.
  const Entity missing{7, Point{{0, 0}}};
  EXPECT_EQ(entity_list_row(s.entities, missing), std::nullopt);
}

TEST(PanelHelpers, DemoCommandsKept) {
  struct Row {
    const char* name;
    SketchCommand command;
    bool kept;
  };
  // The first two relations are dropped because one of their points is a centre, whichever place
  // it takes in the relation. The last row has a centre position too, but AddCircle is not a
  // relation and is therefore kept.
  const std::vector<Row> rows = {
      {"a distance to a centre", commands::AddRelation{Distance{Axis::X, PointRef::point(1),
                                                                 PointRef::center(13), 13 * kMm}},
       false},
      {"a centre fixed", commands::AddRelation{Fixed{PointRef::center(5), Axis::Y}}, false},
      {"a distance between points",
       commands::AddRelation{Distance{Axis::Y, PointRef::point(1), PointRef::point(4), kMm}}, true},
      {"a corner", commands::AddRelation{Horizontal{PointRef::corner_of(3, WhichCorner::Sw),
                                                    PointRef::point(2)}},
       true},
      {"a line", commands::AddLine{NewPoint{{0, 0}}, NewPoint{{kMm, 0}}}, true},
      {"a circle", commands::AddCircle{{0, 0}, kUMm}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(keeps_demo_command(row.command), row.kept);
  }
  // The demo sketch leaves out exactly the four relations that bind the bores' centres.
  const auto demo = dimensioned_bracket_sketch();
  ASSERT_TRUE(demo.has_value());
  EXPECT_EQ(demo->relations.size(), 12U);
}

// Through the part edit itself: each refusal held directly and as the reference a caller reads
// from the result.
TEST(PanelHelpers, PartEditErrorTexts) {
  SketchBuilder two;
  // Two rectangles with none selected leave a size edit without a clear target, which is what the
  // second row expects to be refused.
  two.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  two.rectangle(0, 0, 10 * kUMm, 10 * kUMm);
  struct Row {
    const char* name;
    PartSketch sketch;
    PartEdit edit;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"no rectangle", PartSketch{}, part_edit::SetWidth{{5 * kUMm}}, "Sketch a rectangle first."},
      {"not a rectangle", two.sketch(), part_edit::SetHeight{{5 * kUMm}},
       "Width and height belong to a rectangle: select one in the sketch to size it."},
      {"a wrapped sketch refusal", PartSketch{},
       part_edit::ApplyCommand{commands::Move{9, {0, 0}}}, "Entity 9 is not a point."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartDocument doc;
    doc.content.sketch = row.sketch;
    const PartEditResult result = edit_part(doc, row.edit);
    // A fatal assertion is needed here, because calling error() on a result that holds a value is
    // undefined.
    ASSERT_FALSE(result.has_value());
    // The reference stays valid only while `result` lives, and `held` is an independent copy. Both
    // must give the same text.
    const PartEditError& through_reference = result.error();
    const PartEditError held = result.error();
    EXPECT_EQ(part_edit_error_text(held), row.text);
    EXPECT_EQ(part_edit_error_text(through_reference), row.text);
    // A refusal that came from the sketch has to read exactly as the sketch's own error, with
    // nothing added around it.
    if (held.kind == PartEditErrorKind::SketchRefused) {
      EXPECT_EQ(part_edit_error_text(held), sketch_error_text(held.sketch));
    }
  }
  // This error is filled in by hand instead of being produced by an edit, to check that a length
  // refusal takes its text from the unit code unchanged.
  PartEditError length;
  length.kind = PartEditErrorKind::InvalidLength;
  length.length = ui::LengthInputError{ui::LengthInputErrorKind::Zero, {}};
  EXPECT_EQ(part_edit_error_text(length), "Must be greater than 0 mm.");
  EXPECT_EQ(part_edit_error_text(length), ui::length_input_error_text(length.length));
}

}  // namespace
}  // namespace hv::sketch
