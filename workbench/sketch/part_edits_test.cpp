#include "workbench/sketch/part_edits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/content.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using internal::SketchBuilder;
namespace pe = part_edit;

constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

Length mm(std::uint64_t v) { return {v * kUMm}; }

// "no change", "<label> @<revision>" or the refusal's sentence.
std::string outcome(const PartEditResult& result) {
  if (!result) {
    return part_edit_error_text(result.error());
  }
  if (!*result) {
    return "no change";
  }
  return (*result)->label + " @" + std::to_string((*result)->revision);
}

PartDocument plain_part() {
  PartDocument d;
  d.content.sketch = rectangle_sketch(mm(40), mm(20));
  d.entity_number_floor = 1;
  return d;
}

TEST(PartEdits, DepthOfTheExtrusion) {
  PartDocument d = plain_part();
  EXPECT_EQ(outcome(edit_part(d, pe::SetDepth{mm(10)})), "Extrude 10 mm @1");
  EXPECT_EQ(outcome(edit_part(d, pe::SetDepth{mm(15)})), "Depth 10 to 15 mm @2");
  const PartDocument before = d;
  EXPECT_EQ(outcome(edit_part(d, pe::SetDepth{mm(15)})), "no change");
  EXPECT_EQ(d, before);
  EXPECT_EQ(d.undo.size(), 2U);
  EXPECT_EQ(d.undo.front().label, "Extrude 10 mm");
  EXPECT_EQ(d.undo.front().content.extrusion, std::nullopt);
}

TEST(PartEdits, RectangleSizes) {
  PartDocument d;
  EXPECT_EQ(outcome(edit_part(d, pe::SetRectangle{mm(40), mm(20)})),
            "Sketch rectangle 40 × 20 mm @1");
  // Moved away from the origin, then redrawn: the corner comes back.
  ASSERT_TRUE(edit_part(
      d, pe::ApplyCommand{commands::ResizeRectangle{1, {5 * kMm, 5 * kMm}, mm(40), mm(20)}}));
  EXPECT_EQ(outcome(edit_part(d, pe::SetRectangle{mm(30), mm(20)})),
            "Redraw rectangle 30 × 20 mm @3");
  EXPECT_EQ(std::get<Rectangle>(d.content.sketch.entities.front().shape),
            (Rectangle{{0, 0}, mm(30), mm(20)}));
  EXPECT_EQ(d.entity_number_floor, 1U);

  struct Row {
    const char* name;
    PartSketch sketch;
    PartEdit edit;
    std::string expected;
  };
  SketchBuilder with_circle;
  with_circle.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  with_circle.circle(20 * kMm, 10 * kMm, 4 * kUMm);
  SketchBuilder two;
  two.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  two.rectangle(0, 0, 10 * kUMm, 10 * kUMm);
  const std::string not_one =
      "Width and height belong to a rectangle: select one in the sketch to size it.";
  const std::vector<Row> rows = {
      {"width of an empty sketch", PartSketch{}, pe::SetWidth{mm(5)}, "Sketch a rectangle first."},
      {"depth of an empty sketch", PartSketch{}, pe::SetDepth{mm(5)}, "Sketch a rectangle first."},
      {"width beside a circle", with_circle.sketch(), pe::SetWidth{mm(30)}, "Width 40 to 30 mm @1"},
      {"height beside a circle", with_circle.sketch(), pe::SetHeight{mm(15)},
       "Height 20 to 15 mm @1"},
      {"width of two rectangles", two.sketch(), pe::SetWidth{mm(30)}, not_one},
      {"a rectangle over two", two.sketch(), pe::SetRectangle{mm(3), mm(3)}, not_one},
      {"a rectangle over a circle", with_circle.sketch(), pe::SetRectangle{mm(3), mm(3)}, not_one},
      {"the same width", with_circle.sketch(), pe::SetWidth{mm(40)}, "no change"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartDocument doc;
    doc.content.sketch = row.sketch;
    const PartDocument before = doc;
    EXPECT_EQ(outcome(edit_part(doc, row.edit)), row.expected);
    if (row.expected.find('@') == std::string::npos) {
      EXPECT_EQ(doc, before);
    }
  }
}

TEST(PartEdits, UndoAndRedo) {
  PartDocument d = plain_part();
  EXPECT_EQ(undo_part_edit(d), std::nullopt);
  EXPECT_EQ(redo_part_edit(d), std::nullopt);
  EXPECT_EQ(d.revision, 0U);
  ASSERT_TRUE(edit_part(d, pe::SetWidth{mm(30)}));
  d.outline_notice = "a notice";
  EXPECT_EQ(undo_part_edit(d), "Width 40 to 30 mm");
  EXPECT_EQ(d.content, plain_part().content);
  EXPECT_EQ(d.revision, 2U);
  EXPECT_EQ(d.outline_notice, std::nullopt);
  EXPECT_EQ(redo_part_edit(d), "Width 40 to 30 mm");
  EXPECT_EQ(d.revision, 3U);
  EXPECT_EQ(std::get<Rectangle>(d.content.sketch.entities.front().shape).width, mm(30));
  ASSERT_TRUE(undo_part_edit(d));
  ASSERT_EQ(d.redo.size(), 1U);
  EXPECT_EQ(outcome(edit_part(d, pe::SetHeight{mm(10)})), "Height 20 to 10 mm @5");
  EXPECT_TRUE(d.redo.empty());
}

TEST(PartEdits, ReplacingTheSketch) {
  SketchBuilder hole;
  hole.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  hole.circle(20 * kMm, 10 * kMm, 10 * kUMm);
  PartDocument d;
  d.content.sketch = hole.sketch();
  d.entity_number_floor = 2;

  PartSketch grown = hole.sketch();
  grown.entities[1].shape = Circle{{20 * kMm, 10 * kMm}, 100 * kUMm};
  PartSketch lower;
  lower.last_id = 1;
  PartSketch loose = hole.sketch();
  loose.entities.push_back({3, Point{{0, 0}}});
  loose.last_id = 3;
  struct Row {
    const char* name;
    PartSketch sketch;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"the same sketch", hole.sketch(), "no change"},
      {"an empty sketch",
       [] {
         PartSketch s;
         s.last_id = 2;
         return s;
       }(),
       "Clear Sketch1 @1"},
      {"the hole past the outline", grown,
       "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. Resize "
       "R1 first, or delete and redraw. The sketch stays open with your changes."},
      {"a lower counter", lower, "This part has used every entity number; nothing was added."},
      {"a loose point", loose,
       "Refused, nothing changed: the sketch is not consistent: point 3 is not on any line."},
      {"one rectangle at the origin",
       [] {
         PartSketch s = rectangle_sketch({30 * kUMm}, {10 * kUMm});
         s.entities[0].id = 3;
         s.last_id = 3;
         return s;
       }(),
       "Redraw rectangle 30 × 10 mm @1"},
      {"lines and a circle",
       [&] {
         SketchBuilder b;
         b.sketch().last_id = 2;
         b.polygon({{0, 0}, {kMm, 0}, {0, kMm}});
         b.circle(-5 * kMm, 0, kUMm);
         return b.take();
       }(),
       "Edit Sketch1 (3 lines, 1 circle) @1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartDocument doc = d;
    EXPECT_EQ(outcome(replace_part_sketch(doc, row.sketch, {})), row.expected);
  }
}

TEST(PartEdits, EditorSnapshotsJudgeTheOutline) {
  // In the editor a third loop was added, the hole grown past the outline and the third loop
  // deleted again. Each step was accepted against the steps before it, so the snapshots accept
  // the result that the part's sketch alone would refuse.
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(20 * kMm, 10 * kMm, 10 * kUMm);
  PartDocument d;
  d.content.sketch = b.sketch();
  d.entity_number_floor = 2;
  PartSketch three = b.sketch();
  three.entities.push_back({3, Circle{{300 * kMm, 300 * kMm}, 4 * kUMm}});
  three.last_id = 3;
  PartSketch grown = b.sketch();
  grown.entities[1].shape = Circle{{20 * kMm, 10 * kMm}, 100 * kUMm};
  grown.last_id = 3;
  const std::string refused =
      "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. Resize "
      "R1 first, or delete and redraw. The sketch stays open with your changes.";
  struct Row {
    const char* name;
    std::vector<PartSketch> snapshots;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"with the editor's snapshots",
       {b.sketch(), three},
       "Edit Sketch1 (1 rectangle, 1 circle) @1"},
      {"without snapshots", {}, refused},
      {"snapshots that do not start at the part's sketch", {three}, refused},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PartDocument doc = d;
    EXPECT_EQ(outcome(replace_part_sketch(doc, grown, row.snapshots)), row.expected);
    EXPECT_EQ(doc.outline_notice, std::nullopt);
  }
}

TEST(PartEdits, KeepsTheLastEditsAndTheGuardStillSeesTheDroppedOnes) {
  // R1 with the hole C2, then C2 moved beside R1 (no outline) and about there until the step
  // with R1's outline is dropped.
  const auto with_c2 = [](std::int64_t x, std::uint64_t diameter_mm) {
    SketchBuilder b;
    b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
    b.circle(x * kMm, 10 * kMm, diameter_mm * kUMm);
    return b.take();
  };
  PartDocument d;
  d.content.sketch = with_c2(20, 10);
  d.entity_number_floor = 2;
  const std::size_t edits = kMaxUndoSteps + 5;
  for (std::size_t i = 0; i < edits; ++i) {
    ASSERT_TRUE(replace_part_sketch(d, with_c2(100 + static_cast<std::int64_t>(i % 50), 10), {}));
  }
  ASSERT_EQ(d.undo.size(), kMaxUndoSteps);
  EXPECT_TRUE(d.undo_dropped);
  EXPECT_EQ(d.undo.front().content.sketch, with_c2(100 + static_cast<std::int64_t>((edits - kMaxUndoSteps - 1) % 50), 10));
  // C2 grown around R1 is judged against R1's outline, whose step was dropped.
  PartDocument refused = d;
  EXPECT_EQ(outcome(replace_part_sketch(refused, with_c2(20, 300), {})),
            "Refused, nothing changed: C2 would become the outline of the part and R1 a hole. "
            "Resize R1 first, or delete and redraw. The sketch stays open with your changes.");
  for (std::size_t i = 0; i < kMaxUndoSteps; ++i) {
    ASSERT_TRUE(undo_part_edit(d));
  }
  EXPECT_EQ(undo_part_edit(d), std::nullopt);
  EXPECT_EQ(d.redo.size(), kMaxUndoSteps);
}

TEST(PartEdits, PlainRectanglePart) {
  struct Row {
    const char* name;
    Content content;
    std::optional<SimpleRectangle> expected;
  };
  Content r2 = simple_rectangle_content(mm(40), mm(20), mm(10));
  r2.sketch.entities[0].id = 2;
  r2.sketch.last_id = 2;
  Content related = simple_rectangle_content(mm(40), mm(20), mm(10));
  related.sketch.relations.push_back({2, Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::x}});
  related.sketch.last_id = 2;
  const std::vector<Row> rows = {
      {"the plain part", simple_rectangle_content(mm(40), mm(20), mm(10)),
       SimpleRectangle{mm(40), mm(20), mm(10)}},
      {"without the extrusion", Content{rectangle_sketch(mm(40), mm(20)), std::nullopt},
       std::nullopt},
      {"a rectangle R2", r2, std::nullopt},
      {"a rectangle with a relation", related, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(as_simple_rectangle(row.content), row.expected);
  }
  const Content plain = simple_rectangle_content(mm(40), mm(20), mm(10));
  EXPECT_EQ(part_dimension_value(PartDimension::width, plain), mm(40));
  EXPECT_EQ(part_dimension_value(PartDimension::height, plain), mm(20));
  EXPECT_EQ(part_dimension_value(PartDimension::depth, plain), mm(10));
  EXPECT_EQ(part_dimension_value(PartDimension::depth, Content{}), std::nullopt);
  EXPECT_EQ(part_dimension_value(PartDimension::width, Content{}), std::nullopt);
  EXPECT_EQ(with_document_id(PartDocument{}, "D-1-1-001").id, "D-1-1-001");
}

class RecordingHost : public PartEditHost {
 public:
  PartDocument doc = plain_part();
  std::vector<std::optional<AcceptedEdit>> notes;
  PartDocument& document() override { return doc; }
  void note_part_edited(const std::optional<AcceptedEdit>& record) override {
    notes.push_back(record);
  }
};

TEST(PartEdits, TypedDimensions) {
  RecordingHost host;
  EXPECT_EQ(outcome(set_part_dimension_text(host, PartDimension::depth, " 10 mm")),
            "Extrude 10 mm @1");
  EXPECT_EQ(outcome(set_part_dimension_text(host, PartDimension::depth, "10")), "no change");
  const auto refused = set_part_dimension_text(host, PartDimension::width, "0");
  EXPECT_EQ(outcome(refused), "Must be greater than 0 mm.");
  EXPECT_EQ(refused.error().kind, PartEditErrorKind::invalid_length);
  EXPECT_EQ(refused.error().dimension, PartDimension::width);
  EXPECT_EQ(outcome(set_part_dimension_text(host, PartDimension::height, "5")),
            "Height 20 to 5 mm @2");
  ASSERT_EQ(host.notes.size(), 3U);
  EXPECT_EQ(host.notes[0], (AcceptedEdit{"Extrude 10 mm", 1}));
  EXPECT_EQ(host.notes[1], std::nullopt);
  EXPECT_EQ(host.notes[2], (AcceptedEdit{"Height 20 to 5 mm", 2}));
}

// ---------------------------------------------------------------------------------------------

TEST(SketchSummaries, Texts) {
  struct Row {
    const char* name;
    PartSketch sketch;
    std::string expected;
  };
  SketchBuilder lines_circle;
  lines_circle.polygon({{0, 0}, {kMm, 0}, {kMm, kMm}, {0, kMm}});
  lines_circle.circle(0, 0, kUMm);
  for (int i = 0; i < 3; ++i) lines_circle.relate(Fixed{PointRef::point(1), Axis::x});
  SketchBuilder rect_rel;
  rect_rel.rectangle(0, 0, kUMm, kUMm);
  rect_rel.relate(Fixed{PointRef::origin(), Axis::x});
  rect_rel.relate(Fixed{PointRef::origin(), Axis::y});
  SketchBuilder points;
  points.point(0, 0);
  points.point(1, 0);
  points.point(2, 0);
  SketchBuilder singles;
  singles.line(singles.point(0, 0), singles.point(1, 0));
  singles.rectangle(0, 0, 1, 1);
  singles.rectangle(0, 0, 1, 1);
  singles.relate(Fixed{PointRef::origin(), Axis::x});
  const std::vector<Row> rows = {
      {"lines, a circle and relations", lines_circle.sketch(), "4 lines, 1 circle, 3 relations"},
      {"a rectangle and relations", rect_rel.sketch(), "1 rectangle, 2 relations"},
      {"points only", points.sketch(), ""},
      {"one of each", singles.sketch(), "1 line, 2 rectangles, 1 relation"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(sketch_summary_text(row.sketch), row.expected);
  }
}

TEST(SketchSummaries, EntityTexts) {
  PartSketch s;
  s.entities = {{1, Point{{-1'500'000, 2 * kMm}}},
                {2, Line{1, 9}},
                {3, Rectangle{{0, 0}, mm(40), mm(20)}},
                {4, Circle{{5 * kMm, 0}, 12'500'000}}};
  const std::vector<std::string> expected = {"P1 · point at (-1.5, 2) mm", "L2 · line P1 to ",
                                             "R3 · rectangle 40 × 20 mm at (0, 0) mm",
                                             "C4 · circle Ø 12.5 mm at (5, 0) mm"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sketch_entity_text(s.entities, s.entities[i]), expected[i]);
  }
  EXPECT_EQ(change_label(PartDimension::depth, mm(10), Length{15'500'000}), "Depth 10 to 15.5 mm");
}

TEST(SketchSummaries, ReferenceBrackets) {
  const auto open = dimensioned_bracket_sketch();
  ASSERT_TRUE(open.has_value()) << sketch_error_text(open.error());
  EXPECT_EQ(sketch_summary_text(*open), "5 lines, 12 relations");
  EXPECT_EQ(open->entities.back().id, 11U);

  const auto closed = dimensioned_bracket_with_holes();
  ASSERT_TRUE(closed.has_value()) << sketch_error_text(closed.error());
  EXPECT_EQ(sketch_summary_text(*closed), "6 lines, 2 circles, 16 relations");
  const Entity* c13 = find_entity(*closed, 13);
  const Entity* c14 = find_entity(*closed, 14);
  ASSERT_NE(c13, nullptr);
  ASSERT_NE(c14, nullptr);
  EXPECT_EQ(c13->shape, EntityShape{(Circle{{-27 * kMm, 17 * kMm}, 12 * kUMm})});
  EXPECT_EQ(c14->shape, EntityShape{(Circle{{27 * kMm, -19 * kMm}, 10 * kUMm})});
  EXPECT_EQ(closed->entities[11], (Entity{12, Line{10, 1}}));
  // Every relation holds on the drawn positions: nothing moved while they were added.
  const MillimetreSketch drawn{"dimensioned bracket",
                               {{-40, -30}, {40, -30}, {40, -8}, {-14, -8}, {-14, 30}, {-40, 30}},
                               {},
                               {{-27, 17, 12 * kUMm}, {27, -19, 10 * kUMm}}};
  const auto plain = sketch_polygon_from_mm(drawn);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(closed->entities, plain->entities);
  const PointMap points = build_point_map(closed->entities, closed->relations);
  for (const SketchRelation& r : closed->relations) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(relation_discrepancy(r, points), std::nullopt);
  }
  EXPECT_EQ(bracket_relations().size(), 16U);
}

// Through the part edit itself: each refusal held directly and as the reference a caller reads
// from the result.
TEST(PartEdits, PartEditErrorTexts) {
  SketchBuilder two;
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
    ASSERT_FALSE(result.has_value());
    const PartEditError& through_reference = result.error();
    const PartEditError held = result.error();
    EXPECT_EQ(part_edit_error_text(held), row.text);
    EXPECT_EQ(part_edit_error_text(through_reference), row.text);
    if (held.kind == PartEditErrorKind::sketch_refused) {
      EXPECT_EQ(part_edit_error_text(held), sketch_error_text(held.sketch));
    }
  }
  PartEditError length;
  length.kind = PartEditErrorKind::invalid_length;
  length.length = ui::LengthInputError{ui::LengthInputErrorKind::zero, {}};
  EXPECT_EQ(part_edit_error_text(length), "Must be greater than 0 mm.");
  EXPECT_EQ(part_edit_error_text(length), ui::length_input_error_text(length.length));
}

}  // namespace
}  // namespace hv::sketch
