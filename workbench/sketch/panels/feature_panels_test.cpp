/*
 * Checks the feature panels at three levels: plain functions that turn a feature list and a sketch
 * into rows and choices, the round trip between a feature and its panel state, and whole panels
 * clicked in a headless window. The tests start from a hand-written feature list or from the plate
 * of plate(), whose outline corner is off the sketch's origin, so a forgotten offset between typed
 * and stored positions shows up. Session tests send edits through Session::edit and then look at
 * the part's content or the drawn controls. The headless host records the commands it is asked to
 * run, and the tests compare that record.
 */
#include "workbench/sketch/panels/feature_panels.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench/sketch/panels/testing/panels_testing.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;
using sketch::FeatureKind;
// Nanometres in one millimetre. Positions in the sketch are whole nanometres, so a typed 12.5 mm
// is expected back as 12'500'000.
constexpr std::int64_t kNm = 1'000'000;

// A 40 × 20 plate whose outline starts at (5, 5) mm, with circles C2 at (15, 15) Ø6 and C3 at
// (35, 15) Ø6 mm, and a 10 × 4 rectangle R4 inside; 10 deep.
sketch::Content plate() {
  // The entity ids are fixed here and the tests rely on them: 1 is the outline, 2 and 3 the
  // circles, 4 the inner rectangle. The outline covers x 5 to 45 and y 5 to 25 mm, and its corner
  // is deliberately not at zero because panel positions are measured from it.
  sketch::Content c;
  c.sketch.entities = {
      {1, sketch::Rectangle{{5 * kNm, 5 * kNm}, {40 * kMm}, {20 * kMm}}},
      {2, sketch::Circle{{15 * kNm, 15 * kNm}, 6 * kMm}},
      {3, sketch::Circle{{35 * kNm, 15 * kNm}, 6 * kMm}},
      {4, sketch::Rectangle{{20 * kNm, 17 * kNm}, {10 * kMm}, {4 * kMm}}},
  };
  // Equals the highest id above, so that an id counted on from it does not collide with an entity
  // of the plate.
  c.sketch.last_id = 4;
  c.extrusion = sketch::PartExtrusion{10 * kMm};
  return c;
}

// Wraps a shape as an Add edit with an empty name. The session names the feature when it takes the
// edit, which is why later edits in these tests can say Hole1 or Mirror1.
sketch::PartEdit add(sketch::FeatureShape shape) {
  return sketch::part_edit::EditFeatures{
      sketch::feature_edit::Add{sketch::Feature{{}, std::move(shape)}}};
}
sketch::PartEdit feature_edit(sketch::FeatureEdit e) {
  return sketch::part_edit::EditFeatures{std::move(e)};
}

TEST(FeatureTree, RowsFollowTheListWithTheBarSuppressionAndRefusal) {
  sketch::FeatureList list;
  list.features = {{"Hole1", sketch::Hole{{2}}, false},
                   {"Fillet1", sketch::Fillet{}, true},
                   {"CirPattern1", sketch::CircularPattern{{"Hole1"}}, false}};
  // The refusal is matched to a row by name: the third row gets the mark and the first does not.
  const FeatureRefusal refusal{"CirPattern1", "CirPattern1 runs off the plate."};
  FeatureRows rows = feature_rows(list, refusal);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.bar, std::nullopt);
  EXPECT_EQ(rows.rows[1], (FeatureRow{"Fillet1", true, false, false}));
  EXPECT_EQ(feature_row_caption(rows.rows[1]), "Fillet1 (suppressed)");
  EXPECT_TRUE(rows.rows[2].refused);
  EXPECT_FALSE(rows.rows[0].refused);
  // The rollback counts the features that stay before the bar: with 1, Hole1 stays and the two
  // rows after it are rolled back. The bar's index in the rows is the same number.
  list.rollback = 1;
  rows = feature_rows(list, std::nullopt);
  EXPECT_EQ(rows.bar, 1u);
  EXPECT_FALSE(rows.rows[0].rolled_back);
  EXPECT_TRUE(rows.rows[1].rolled_back);
  EXPECT_TRUE(rows.rows[2].rolled_back);
}

TEST(FeatureTree, PicksOfferTheSketchInsideTheOutlineFromItsLowerLeftCorner) {
  const sketch::Content c = plate();
  // The offset between the two systems of coordinates: a sketch position minus this corner is what
  // labels and panels show. C2 at (15, 15) therefore reads (10, 10) in its label below.
  EXPECT_EQ(outline_origin(c.sketch), (sketch::Position{5 * kNm, 5 * kNm}));
  const auto circles = circle_choices(c.sketch);
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].label, "C2 \u00b7 \u00d86 at (10, 10) mm");
  const auto loops = loop_choices(c.sketch);
  std::vector<sketch::EntityId> loop_ids;
  for (const auto& l : loops) loop_ids.push_back(l.value);
  // The outline R1 is no pocket; the rectangle and both circles are.
  EXPECT_EQ(std::ranges::count(loop_ids, 1u), 0);
  EXPECT_EQ(std::ranges::count(loop_ids, 4u), 1);
  const auto corners = corner_choices(c.sketch);
  ASSERT_EQ(corners.size(), 4u);
  // The inner rectangle R4 has four corners too, so the owner's id is checked as well as the
  // count.
  for (const auto& corner : corners) EXPECT_EQ(corner.value.id, 1u) << corner.label;
  sketch::FeatureList list;
  list.features = {{"Hole1", sketch::Hole{{2}}},
                   {"Cut-Extrude1", sketch::CutExtrude{4, 3 * kMm}},
                   {"LPattern1", sketch::LinearPattern{{"Hole1"}, {2, {5 * kNm, 0}}}}};
  // A linear pattern may copy the hole or the pocket, but not another pattern, hence 2 of the 3
  // features. A circular pattern takes holes alone, hence 1.
  EXPECT_EQ(source_choices(list, FeatureKind::linear_pattern, std::nullopt).size(), 2u);
  EXPECT_EQ(source_choices(list, FeatureKind::circular_pattern, std::nullopt).size(), 1u);
  // A pattern being edited copies only what stands before it.
  EXPECT_EQ(source_choices(list, FeatureKind::linear_pattern, "Hole1").size(), 0u);
}

// Each kind read from its panel and back: a feature's panel gives the feature again, and the
// typed positions are from the outline's corner at (5, 5).
TEST(FeatureTree, EachKindsPanelReadsBackItsFeature) {
  const sketch::Content c = plate();
  const sketch::PointRef sw = sketch::PointRef::corner_of(1, sketch::WhichCorner::sw);
  const sketch::PointRef ne = sketch::PointRef::corner_of(1, sketch::WhichCorner::ne);
  // The list covers the branches within a kind as well as the kinds: a cut with and without a
  // depth, fillets with equal and with different radii, a linear pattern with a second direction
  // and a negative step, and a circular pattern with skipped positions.
  const std::vector<sketch::FeatureShape> shapes = {
      sketch::Hole{{2, 3}, sketch::HoleEnd::through},
      sketch::Hole{{2}, sketch::HoleEnd::from_bottom, 4 * kMm},
      sketch::Hole{{3}, sketch::HoleEnd::counterbore, 0, {10 * kMm, 4 * kMm, sketch::Face::bottom}},
      sketch::CutExtrude{4, 3 * kMm, 1 * kMm},
      sketch::CutExtrude{4, std::nullopt, 0},
      sketch::Fillet{{{sw, 5 * kMm}, {ne, 5 * kMm}}},
      sketch::Fillet{{{sw, 5 * kMm}, {ne, 2 * kMm}}},
      sketch::LinearPattern{{"Hole1"}, {3, {5 * kNm, -2 * kNm}}, {2, {0, 4 * kNm}}},
      sketch::CircularPattern{{"Hole1"}, 6, {45 * kNm, 19 * kNm}, {2, 3}},
      sketch::Mirror{{"Hole1"}, sketch::Axis::y, 15 * kNm},
  };
  for (const auto& shape : shapes) {
    // The name plays no part in the comparison, since the panel is read back to a shape alone.
    const sketch::Feature f{"X1", shape};
    SCOPED_TRACE(feature_summary(c.sketch, f));
    const FeatureCommandState st = edit_feature_state(c.sketch, f);
    const auto read = feature_shape_of(c.sketch, st);
    // Ends the test at the first shape that does not read back, before the missing value is
    // dereferenced.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, shape);
  }
  // The round trip above would still pass if writing and reading both left out the corner offset.
  // Typing the text directly pins it down: 40 + 5 gives 45 and 14 + 5 gives 19. The count is not
  // typed and keeps the value a new panel opens with.
  FeatureCommandState centre = new_feature_state(FeatureKind::circular_pattern);
  centre.sources = {"Hole1"};
  centre.text(FeatureField::center_x) = "40";
  centre.text(FeatureField::center_y) = "14";
  const auto read = feature_shape_of(c.sketch, centre);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::get<sketch::CircularPattern>(*read).center,
            (sketch::Position{45 * kNm, 19 * kNm}));
}

TEST(FeatureTree, APanelMissingAPickOrAValueSaysWhich) {
  const sketch::Content c = plate();
  // One panel left incomplete: fill changes a fresh state, and sentence is the beginning of the
  // expected error. Sentences ending in a colon and a space name the field, and the wording after
  // them is left open.
  struct Case {
    FeatureKind kind;
    std::function<void(FeatureCommandState&)> fill;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {FeatureKind::hole, [](auto&) {},
       "Pick at least one circle of the sketch, or place one by X and Y."},
      {FeatureKind::hole,
       [](auto& s) {
         s.circles = {2};
         s.hole_end = sketch::HoleEnd::from_top;
       },
       "Hole depth: "},
      {FeatureKind::hole,
       [](auto& s) {
         s.circles = {2};
         s.hole_end = sketch::HoleEnd::counterbore;
         // The diameter is filled in so that the reading gets as far as the missing depth.
         s.text(FeatureField::counterbore_diameter) = "10";
       },
       "Counterbore depth: "},
      {FeatureKind::cut_extrude, [](auto&) {}, "Pick a closed loop inside the outline."},
      {FeatureKind::fillet, [](auto&) {}, "Pick at least one outline corner."},
      {FeatureKind::linear_pattern, [](auto&) {}, "Pick a hole or a pocket to copy."},
      {FeatureKind::linear_pattern,
       [](auto& s) {
         s.sources = {"Hole1"};
         // No spacing is typed, and a count of 3 with a step of zero would put the copies on top
         // of each other.
         s.text(FeatureField::count1) = "3";
       },
       "Spacing 1 is zero: type X or Y."},
      {FeatureKind::linear_pattern,
       [](auto& s) {
         s.sources = {"Hole1"};
         // The spacing is untouched here as well, yet the expected sentence is about the count:
         // one position in all makes no pattern, whatever the step.
         s.text(FeatureField::count1) = "1";
       },
       "A linear pattern needs at least two positions: raise a count."},
      {FeatureKind::circular_pattern, [](auto&) {}, "Pick a hole to copy."},
      {FeatureKind::circular_pattern,
       [](auto& s) {
         s.sources = {"Hole1"};
         // The count is left as the panel opens. The original is not among the positions that can
         // be skipped, so they run from 1 to 5 and 6 is just past the end.
         s.text(FeatureField::skipped) = "6";
       },
       "Skipped positions: the positions are 1 to 5."},
      {FeatureKind::circular_pattern,
       [](auto& s) {
         s.sources = {"Hole1"};
         // Each number is in range, but together they skip all five copies.
         s.text(FeatureField::skipped) = "1 2 3 4 5";
       },
       "Skipped positions: leave at least one copy."},
      {FeatureKind::circular_pattern,
       [](auto& s) {
         s.sources = {"Hole1"};
         s.text(FeatureField::count) = "1";
       },
       "Positions: type a whole number from 2 to 1000."},
      {FeatureKind::mirror,
       [](auto& s) {
         s.sources = {"Hole1"};
         s.text(FeatureField::at) = "ten";
       },
       "Mirror at: "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sentence);
    // Each case starts from a new state, so nothing filled in by an earlier case can hide a
    // missing value.
    FeatureCommandState st = new_feature_state(k.kind);
    k.fill(st);
    const auto read = feature_shape_of(c.sketch, st);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with(k.sentence)) << read.error();
  }
}

TEST(FeatureTree, APlacedHoleCircleIsHeldByTwoDistancesFromTheLowerLeftCorner) {
  const sketch::Content c = plate();
  FeatureCommandState st = new_feature_state(FeatureKind::hole);
  st.text(FeatureField::place_x) = "12.5";
  st.text(FeatureField::place_y) = "7";
  st.text(FeatureField::place_diameter) = "3";
  // The second argument is the last id used, and the new circle takes the next one. Passing 10
  // although the plate's last_id is 4 shows that the argument decides.
  const auto placed = place_hole_circle(c.sketch, 10, st);
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(placed->circle, 11u);
  const sketch::Entity* circle = sketch::find_entity(placed->sketch, placed->circle);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(std::get<sketch::Circle>(circle->shape),
            (sketch::Circle{{17'500'000, 12 * kNm}, 3 * kMm}));
  // Collects the distance relations as axis and offset, passing over relations of other kinds. The
  // offsets stay as typed, 12.5 and 7 mm, because they are measured from the corner, while the
  // circle's centre holds the sums 17.5 and 12 mm.
  std::vector<std::pair<sketch::Axis, std::int64_t>> distances;
  for (const auto& r : placed->sketch.relations) {
    if (const auto* d = std::get_if<sketch::Distance>(&r.kind)) {
      EXPECT_EQ(d->from, sketch::PointRef::corner_of(1, sketch::WhichCorner::sw));
      EXPECT_EQ(d->to, sketch::PointRef::center(placed->circle));
      distances.emplace_back(d->axis, d->offset_nm);
    }
  }
  EXPECT_EQ(distances, (std::vector<std::pair<sketch::Axis, std::int64_t>>{
                           {sketch::Axis::x, 12'500'000}, {sketch::Axis::y, 7 * kNm}}));
  // The position fields still hold valid values, so the refusal comes from the negative diameter.
  st.text(FeatureField::place_diameter) = "-3";
  EXPECT_FALSE(place_hole_circle(c.sketch, 10, st));
}

// The tree in the headless window: the rows after Sketch1 in list order with the bar, a click
// selects and shows the details, a double click runs Edit Feature, the refusal's mark.
TEST(FeatureTree, TheTreeShowsSelectsAndEditsTheFeatures) {
  session::Session s = probed_session();
  s.open_part(s.part().id, 1, plate());
  ASSERT_TRUE(s.edit(add(sketch::Hole{{2}})));
  ASSERT_TRUE(s.edit(add(sketch::CircularPattern{{"Hole1"}, 6, {25 * kNm, 15 * kNm}, {}})));
  ASSERT_TRUE(s.edit(
      add(sketch::Fillet{{{sketch::PointRef::corner_of(1, sketch::WhichCorner::sw), 2 * kMm}}})));
  ASSERT_TRUE(s.edit(feature_edit(sketch::feature_edit::Suppress{"Fillet1", true})));
  // RollBack names the first feature to fall behind the bar, so the bar lands between Hole1 and
  // CirPattern1.
  ASSERT_TRUE(s.edit(feature_edit(sketch::feature_edit::RollBack{"CirPattern1"})));
  HeadlessPanels p(s);
  const float sketch1 = p.control("Sketch1").rect.y0;
  const float hole = p.control("Hole1").rect.y0;
  const float bar = p.control("Rollback bar").rect.y0;
  const float pattern = p.control("CirPattern1").rect.y0;
  const float fillet = p.control("Fillet1 (suppressed)").rect.y0;
  // Screen y grows downwards, so a smaller y0 means a higher row.
  EXPECT_LT(sketch1, hole);
  EXPECT_LT(hole, bar);
  EXPECT_LT(bar, pattern);
  EXPECT_LT(pattern, fillet);
  // Features stand at the same indent as Boss-Extrude1, not nested under it.
  EXPECT_EQ(p.control("Hole1").rect.x0, p.control("Boss-Extrude1").rect.x0);

  p.click("Hole1");
  EXPECT_EQ(p.host.selected, TreeItem(tree_item::Feature{"Hole1"}));
  EXPECT_TRUE(p.control("Hole1").selected);
  EXPECT_TRUE(p.has("1 circle \u00b7 through"));
  EXPECT_TRUE(p.has("built"));
  EXPECT_TRUE(p.host.ran.empty());
  // The selected feature's commands stand in its details; rolled back, Roll Forward too.
  p.click("Delete Feature");
  p.click("Roll Forward");
  // The host notes the commands without carrying them out: Hole1 is still in the tree and
  // CirPattern1 still behind the bar in the steps that follow.
  EXPECT_EQ(p.host.ran, (std::vector<CommandId>{command::delete_feature, command::roll_forward}));
  // Emptied so that the comparison after the double click sees that command alone.
  p.host.ran.clear();
  p.click("CirPattern1");
  EXPECT_TRUE(p.has("after the rollback bar: not built"));
  // A second press and release right after the click makes it a double click. Press and release
  // each get a frame of their own, or the window would not see the button go down and up.
  p.window.set_mouse_button(0, true);
  p.frame();
  p.window.set_mouse_button(0, false);
  p.frame();
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::edit_feature});

  EXPECT_FALSE(p.has("Refused: Hole1"));
  p.host.feature_refusal = FeatureRefusal{"Hole1", "Hole1 breaks through the outline."};
  // The click draws the panels again with the refusal set and selects Hole1, so the sentence
  // appears in the details as well as in the row's mark.
  p.click("Hole1");
  EXPECT_EQ(p.control("Refused: Hole1").hover_text, "Hole1 breaks through the outline.");
  EXPECT_TRUE(p.has("Hole1 breaks through the outline."));
}

// Delete, suppress and roll back through the session's one entry: the dependency sentence
// changes nothing, and undo walks the feature edits back.
TEST(FeatureTree, DeleteRefusalSuppressAndRollbackThroughTheSession) {
  session::Session s = probed_session();
  s.open_part(s.part().id, 1, plate());
  ASSERT_TRUE(s.edit(add(sketch::Hole{{2}})));
  ASSERT_TRUE(s.edit(add(sketch::Mirror{{"Hole1"}, sketch::Axis::x, 25 * kNm})));
  // Serves twice: the refused delete must leave the content equal to it, and the two undos at the
  // end must bring it back.
  const sketch::Content before = s.part().content;
  const std::uint64_t revision = s.part().revision;
  const auto refused = s.edit(feature_edit(sketch::feature_edit::Delete{"Hole1"}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(sketch::part_edit_error_text(refused.error()),
            "Hole1 cannot be deleted: Mirror1 copies it. Delete Mirror1 first.");
  EXPECT_EQ(s.part().content, before);
  EXPECT_EQ(s.part().revision, revision);

  const auto suppressed = s.edit(feature_edit(sketch::feature_edit::Suppress{"Hole1", true}));
  // Two checks in one: the edit was accepted, and it returned something whose label can be read.
  ASSERT_TRUE(suppressed && *suppressed);
  EXPECT_EQ((*suppressed)->label, "Suppress Hole1");
  // A copy of a suppressed hole is not built either.
  EXPECT_TRUE(sketch::built_features(s.part().content.features).empty());
  ASSERT_TRUE(s.edit(feature_edit(sketch::feature_edit::RollBack{"Mirror1"})));
  EXPECT_EQ(feature_rows(s.part().content.features, std::nullopt).bar, 1u);
  // Undo reports the label of the edit it takes back. The roll back was last, so it goes first,
  // and the second undo removes the suppression.
  const auto undone = s.edit(session::edits::Undo{});
  ASSERT_TRUE(undone && *undone);
  EXPECT_EQ((*undone)->label, "Roll back before Mirror1");
  ASSERT_TRUE(s.edit(session::edits::Undo{}));
  EXPECT_EQ(s.part().content, before);
}

// The hole's panel in the headless window: a circle picked by a click, one placed by typed X
// and Y (a sketch edit of its own), the counterbore chosen and its values typed.
TEST(FeatureTree, TheHolePanelTakesClicksAndTypedValues) {
  session::Session s = probed_session();
  s.open_part(s.part().id, 1, plate());
  HeadlessPanels p(s);
  // The whole height for the panel: its rows below 420 points would be clipped.
  p.host.left = {0, 0, 300, 720};
  p.host.details = {300, 0, 560, 720};
  p.host.feature = new_feature_state(FeatureKind::hole);
  p.frame();
  EXPECT_TRUE(p.has("Hole (new)"));
  p.click("Pick C2 \u00b7 \u00d86 at (10, 10) mm");
  EXPECT_EQ(p.host.feature->circles, std::vector<sketch::EntityId>{2});
  // Types into the row of a control, at a point 140 to the right of its left edge and half way
  // down. The rectangle is looked up at each call because rows can move when a choice changes the
  // panel.
  const auto type = [&](const char* label, const char* text) {
    const ui::Rect r = p.control(label).rect;
    p.type_at(r.x0 + 140, (r.y0 + r.y1) / 2, text);
  };
  type("Place X", "5");
  type("Place Y", "15");
  type("Place \u00d8", "2");
  p.click("Add circle");
  ASSERT_EQ(p.host.feature->circles.size(), 2u) << p.host.feature->place_refusal.value_or("");
  // The new circle is appended to the picks after C2. Its id is read from there rather than
  // assumed, and the session's sketch must already hold it before OK is clicked.
  const sketch::EntityId placed = p.host.feature->circles[1];
  EXPECT_EQ(sketch::find_entity(s.part().content.sketch, placed)->shape,
            sketch::EntityShape(sketch::Circle{{10 * kNm, 20 * kNm}, 2 * kMm}));
  p.click("Counterbore");
  type("Counterbore \u00d8", "10");
  type("Counterbore depth", "4");
  p.click("Entry: bottom face");
  p.click("OK");
  // OK is the one command recorded, so adding the circle did not go through run_command.
  EXPECT_EQ(p.host.ran, std::vector<CommandId>{command::ok});
  // Since OK is merely recorded, the shape is read from the panel's state here, against the
  // session's sketch, which now includes the placed circle.
  const auto shape = feature_shape_of(s.part().content.sketch, *p.host.feature);
  ASSERT_TRUE(shape) << shape.error();
  EXPECT_EQ(*shape, sketch::FeatureShape(sketch::Hole{{2, placed},
                                                      sketch::HoleEnd::counterbore,
                                                      0,
                                                      {10 * kMm, 4 * kMm, sketch::Face::bottom}}));
}

}  // namespace
}  // namespace hv::panels
