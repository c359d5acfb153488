/*
 * Exercises plate features from two sides. Three tests send edits through `edit_part` to a whole
 * PartDocument and look at names, the rollback bar, undo labels and the sentences of refused
 * edits. The last hands ready-made lists straight to `check_features`, so each rule can be broken
 * without an edit leading up to it. All start from the same plate, and the expectations rely on
 * its entity numbers 1 to 3.
 */
#include "workbench/sketch/features.hpp"

#include <gtest/gtest.h>

#include "workbench/sketch/part_edits.hpp"

namespace hv::sketch {
namespace {

constexpr std::int64_t kMm = 1'000'000;

// An 80 × 40 plate, 10 deep, with two circles inside: R1, C2 and C3.
PartDocument plate() {
  PartDocument doc;
  doc.content.sketch.entities = {
      {1, Rectangle{{0, 0}, {80 * kMm}, {40 * kMm}}},
      {2, Circle{{15 * kMm, 20 * kMm}, 6 * kMm}},
      {3, Circle{{65 * kMm, 20 * kMm}, 6 * kMm}},
  };
  // The entities are written in with their numbers, so the last number handed out has to be set to
  // match: 3 is the highest here, and new entities are numbered above it.
  doc.content.sketch.last_id = 3;
  doc.content.extrusion = PartExtrusion{10 * kMm};
  return doc;
}

PartEdit add(FeatureShape shape) {
  // The empty name asks for the next free one of the kind, so the order of the adds decides the
  // names the tests use later.
  return part_edit::EditFeatures{feature_edit::Add{Feature{{}, std::move(shape)}}};
}

Hole through(std::vector<EntityId> circles) { return Hole{std::move(circles)}; }

CircularPattern turn(std::string source) {
  // Six positions on the full turn, 60 degrees apart about (40, 14) mm and none skipped; the
  // source is position 0, which leaves five copies.
  return CircularPattern{{std::move(source)}, 6, {40 * kMm, 14 * kMm}, {}};
}

TEST(PlateFeatures, AddedFeaturesAreNamedPerKindAndGoBeforeTheRollbackBar) {
  PartDocument doc = plate();
  ASSERT_TRUE(edit_part(doc, add(through({2}))));
  ASSERT_TRUE(edit_part(doc, add(Fillet{{{PointRef::corner_of(1, WhichCorner::sw), 5 * kMm}}})));
  const auto second = edit_part(doc, add(through({3})));
  // The result has two layers: the outer one tells an accepted edit from a refused one, and the
  // inner one must hold a value before its label is read.
  ASSERT_TRUE(second && *second);
  EXPECT_EQ((*second)->label, "Add Hole2");
  ASSERT_TRUE(edit_part(doc, part_edit::EditFeatures{feature_edit::RollBack{"Fillet1"}}));
  // The list is now Hole1, Fillet1, Hole2 with the bar at index 1. The pocket goes in at 1 and the
  // bar moves on to 2, so the pocket is built and Fillet1 is still the first feature held back.
  ASSERT_TRUE(edit_part(doc, add(CutExtrude{1, 3 * kMm, 0})));
  std::vector<std::string> names;
  for (const Feature& f : doc.content.features.features) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Hole1", "Cut-Extrude1", "Fillet1", "Hole2"}));
  EXPECT_EQ(doc.content.features.rollback, 2u);
  ASSERT_EQ(built_features(doc.content.features).size(), 2u);
  // Undo walks the feature edits as it walks the sketch's.
  EXPECT_EQ(undo_part_edit(doc), "Add Cut-Extrude1");
  EXPECT_EQ(undo_part_edit(doc), "Roll back before Fillet1");
  EXPECT_EQ(doc.content.features.rollback, std::nullopt);
}

TEST(PlateFeatures, DeletingACopiedHoleGivesTheSentenceAndChangesNothing) {
  PartDocument doc = plate();
  ASSERT_TRUE(edit_part(doc, add(through({2}))));
  ASSERT_TRUE(edit_part(doc, add(turn("Hole1"))));
  const PartDocument before = doc;
  const auto refused = edit_part(doc, part_edit::EditFeatures{feature_edit::Delete{"Hole1"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(part_edit_error_text(refused.error()),
            "Hole1 cannot be deleted: CirPattern1 copies it. Delete CirPattern1 first.");
  EXPECT_EQ(doc, before);
  // Once the pattern is gone the hole goes too.
  ASSERT_TRUE(edit_part(doc, part_edit::EditFeatures{feature_edit::Delete{"CirPattern1"}}));
  ASSERT_TRUE(edit_part(doc, part_edit::EditFeatures{feature_edit::Delete{"Hole1"}}));
  EXPECT_TRUE(doc.content.features.features.empty());
}

TEST(PlateFeatures, ASketchEditKeepsTheFeaturesAndCannotTakeAwayWhatTheyUse) {
  PartDocument doc = plate();
  ASSERT_TRUE(edit_part(doc, add(through({2}))));
  ASSERT_TRUE(edit_part(doc, part_edit::SetDepth{{12 * kMm}}));
  EXPECT_EQ(doc.content.features.features.size(), 1u);
  const PartDocument before = doc;
  const auto refused =
      edit_part(doc, part_edit::ApplyCommand{commands::DeleteEntities{{2}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, PartEditErrorKind::features_refused);
  EXPECT_EQ(part_edit_error_text(refused.error()),
            "Hole1 uses sketch entity 2, which the sketch no longer has.");
  EXPECT_EQ(doc, before);
  // A circle no feature uses can go.
  EXPECT_TRUE(edit_part(doc, part_edit::ApplyCommand{commands::DeleteEntities{{3}}}));
}

TEST(PlateFeatures, ListsThatFailTheChecks) {
  const PartSketch sketch = plate().content.sketch;
  const Feature hole{"Hole1", through({2})};
  struct Case {
    const char* what;
    FeatureList list;
    FeatureErrorKind kind;
  };
  // The counts here include the source. Three positions with 1 and 2 skipped leave only position
  // 0, and a 1 by 1 linear pattern is just its source, so neither copies anything. A bar at 1 in a
  // list of one feature is refused because "all built" is written as no bar, not as the list's
  // size.
  const std::vector<Case> cases = {
      {"a circle that is a rectangle", {{{"Hole1", through({1})}}}, FeatureErrorKind::missing_entity},
      {"an absent circle", {{{"Hole1", through({9})}}}, FeatureErrorKind::missing_entity},
      {"no circle", {{{"Hole1", through({})}}}, FeatureErrorKind::invalid_value},
      {"a blind hole without depth",
       {{{"Hole1", Hole{{2}, HoleEnd::from_top, 0, {}}}}},
       FeatureErrorKind::invalid_value},
      {"a name of another kind", {{{"Fillet1", through({2})}}}, FeatureErrorKind::invalid_value},
      {"a name twice", {{hole, hole}}, FeatureErrorKind::duplicate_name},
      {"a pattern before its source", {{{"CirPattern1", turn("Hole1")}, hole}},
       FeatureErrorKind::missing_source},
      {"a circular pattern of a pocket",
       {{{"Cut-Extrude1", CutExtrude{1, {}, 0}}, {"CirPattern1", turn("Cut-Extrude1")}}},
       FeatureErrorKind::missing_source},
      {"one position only",
       {{hole, {"CirPattern1", CircularPattern{{"Hole1"}, 1, {}, {}}}}},
       FeatureErrorKind::invalid_value},
      {"every other position skipped",
       {{hole, {"CirPattern1", CircularPattern{{"Hole1"}, 3, {}, {1, 2}}}}},
       FeatureErrorKind::invalid_value},
      {"a linear pattern of one copy",
       {{hole, {"LPattern1", LinearPattern{{"Hole1"}, {1, {}}, {1, {}}}}}},
       FeatureErrorKind::invalid_value},
      {"a fillet at a circle's centre",
       {{{"Fillet1", Fillet{{{PointRef::center(2), kMm}}}}}},
       FeatureErrorKind::missing_entity},
      {"the rollback bar past the end", {{hole}, 1}, FeatureErrorKind::invalid_value},
  };
  for (const Case& c : cases) {
    const auto checked = check_features(sketch, c.list);
    // `error()` may be read only when the check failed, so a list that passes ends the test here,
    // with the case named.
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(checked.error().kind, c.kind) << c.what;
  }
  FeatureList many;
  for (std::size_t i = 1; i <= kMaxFeatures + 1; ++i) {
    // Numbering the names from 1 to 129 keeps them unique, so a duplicate name cannot be reported
    // in place of the count, which is one over the inclusive limit of 128.
    many.features.push_back({"Hole" + std::to_string(i), through({2})});
  }
  EXPECT_EQ(check_features(sketch, many).error().kind, FeatureErrorKind::too_many);
}

}  // namespace
}  // namespace hv::sketch
