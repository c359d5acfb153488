/*
 * Runs shell commands on an application without a real window and checks what they leave in it:
 * the open editor, the status sentence, the focus request, the view and the part's revision. A
 * test builds a Fixture, brings the part or the open editor into a known state, then sends
 * commands through the dispatcher or calls a handler directly. Sketch edits stay in the open
 * editor until Exit Sketch hands them to the part, so many checks compare the editor's sketch with
 * the session's part. Jobs run in a worker program, and a test has to call settle() before it
 * reads what a job left.
 */
#include "workbench/shell/handlers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/shell/testing/sketches.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// Lengths are whole numbers with a million steps to the millimetre, so 40 * kMm is 40 mm. The type
// is unsigned, which matters as soon as a negative length is built from it.
constexpr std::uint64_t kMm = 1'000'000;

// An application over the worker program, its start-up probe answered.
struct Fixture {
  desktop::HeadlessWindow window;
  // Has to stay declared above s: members are initialised in declaration order, and s is bound to
  // the session inside app.
  WorkbenchApp app;
  desktop::WindowPass pass;
  session::Session& s;

  // A test can pass another worker path to see what happens when no job can run. The constructor
  // settles before it returns, so the start-up probe does not mix with the work a test starts.
  explicit Fixture(std::string worker = HV_WORKER)
      : app(StartOptions("1-1", LocalWorkerSettings{std::move(worker), std::chrono::seconds(30)})),
        s(app.session()) {
    settle();
  }

  // Polls the session until it has no work in flight. It gives up after 30,000 rounds of at least
  // 1 ms, so about 30 seconds or more, and then returns without failing; the test's next check has
  // to notice. The clock is a mere counter that starts again with each call: the session is handed
  // 2, 3, 4 and so on, not real time.
  void settle() {
    std::uint64_t clock = 1;
    for (int i = 0; i < 30'000 && s.has_work_in_flight(); ++i) {
      s.update(++clock);
      // The worker needs real time to answer; without the pause the rounds could be used up before
      // it does.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs even when nothing was in flight, so each call gives the session at least one update.
    s.update(++clock);
  }

  // True means that the dispatcher took the command, not that it achieved anything: OK on a depth
  // of "abc" also returns true. Check the outcome separately.
  bool run(CommandId id) { return run_command(app, pass, id); }
  // std::get throws when another command, or none, is open, so check sketching() first where that
  // is in doubt. The reference is good only until the open command is replaced or closed.
  sketch::SketchEditor& editor() { return std::get<sketch::SketchEditor>(app.open_command); }
  FeatureEditor& feature() { return std::get<FeatureEditor>(app.open_command); }
  [[nodiscard]] bool sketching() const {
    return std::holds_alternative<sketch::SketchEditor>(app.open_command);
  }

  // Gives the part the 40 × 20 mm rectangle, extruded `depth_mm` unless 0.
  void rectangle_part(std::uint64_t depth_mm) {
    // Each edit makes one revision: a new part is at revision 1 after the rectangle and at 2 once
    // a depth is set. A failed ASSERT here leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}).has_value());
    if (depth_mm != 0) {
      ASSERT_TRUE(s.edit(sketch::part_edit::SetDepth{{depth_mm * kMm}}).has_value());
    }
    // Waits for the work these edits started, so a job found pending later comes from the test's
    // own command.
    settle();
  }
};

// The last member is empty here, while several of the text field requests below carry a string
// there, such as "10" for the depth field.
const FocusRequest kViewportFocus{ui::kViewportWidgetId, 5, std::nullopt};

TEST(CommandHandlers, SketchOpensTheEditorOnTheFrontPlane) {
  {
  // The inner block destroys the first application before the second one is made.
  Fixture f;
  f.app.selection = Selection::front_plane;
  ASSERT_TRUE(f.run(cmd::sketch));
  ASSERT_TRUE(f.sketching());
  EXPECT_EQ(f.app.status_line.text(),
            "New sketch on the Front Plane. Changes apply on Exit Sketch (OK).");
  EXPECT_EQ(f.app.selection, Selection::none);
  EXPECT_EQ(f.app.active_tab, CommandTab::sketch);
  EXPECT_EQ(f.app.view.camera.yaw_deg, 0);
  EXPECT_EQ(f.app.view.camera.pitch_deg, 0);
  EXPECT_TRUE(f.app.view.fit_pending);
  EXPECT_EQ(f.app.view.orientation, viewport::ViewOrientation::front);
  EXPECT_EQ(f.editor().tool, sketch::SketchTool::select);
  ASSERT_TRUE(f.app.focus_request.has_value());
  // With an empty sketch the focus goes to the width field, ready for typing a rectangle; the
  // second half shows the other case.
  EXPECT_EQ(*f.app.focus_request,
            (FocusRequest{text_field_widget_id(TextField::width), 5, std::string()}));
  EXPECT_EQ(f.pass.repaint_after, 0.0);
  }

  // On a part with a sketch the editor takes a copy of it and the focus goes to the viewport.
  Fixture g;
  g.rectangle_part(0);
  ASSERT_TRUE(g.run(cmd::sketch));
  EXPECT_EQ(g.app.status_line.text(),
            "Editing Sketch1 on the Front Plane. Changes apply on Exit Sketch (OK).");
  EXPECT_EQ(g.editor().sketch, g.s.part().content.sketch);
  EXPECT_EQ(g.editor().history_sketches.size(), 1u);  // the empty sketch before the rectangle
  EXPECT_EQ(*g.app.focus_request, kViewportFocus);
}

TEST(CommandHandlers, ToolsSwitchTheListAndTheFocus) {
  {
  Fixture f;
  ASSERT_TRUE(f.run(cmd::sketch));
  // Set by hand so that the false expected below can only come from the change of tool.
  f.editor().relations_view = true;
  ASSERT_TRUE(f.run(cmd::rectangle));
  EXPECT_EQ(f.editor().tool, sketch::SketchTool::rectangle);
  EXPECT_FALSE(f.editor().relations_view);
  EXPECT_EQ(*f.app.focus_request, (FocusRequest{text_field_widget_id(TextField::x), 5, std::string()}));
  }

  // A line with a pending point: Circle drops the point and the selection, Select keeps the
  // selection.
  struct Row {
    const char* name;
    CommandId command;
    bool keeps_selection;
  };
  for (const Row& row : {Row{"to circle", cmd::circle, false}, Row{"to select", cmd::select, true}}) {
    SCOPED_TRACE(row.name);
    Fixture g;
    g.rectangle_part(0);
    // No sketch is open yet, so the Line command has to open the editor itself; the next line
    // relies on it.
    ASSERT_TRUE(g.run(cmd::line));
    sketch::SketchEditor& editor = g.editor();
    // Planted directly instead of clicked. What counts is that the state is not Idle, since both
    // rows must clear it, Select included.
    editor.pending = sketch::pending::RectangleCorner{{5, 5}};
    editor.selection = sketch::EntitySelection{sketch::EntityKind::rectangle, 1};
    ASSERT_TRUE(g.run(row.command));
    EXPECT_TRUE(std::holds_alternative<sketch::pending::Idle>(g.editor().pending));
    EXPECT_EQ(g.editor().selection.has_value(), row.keeps_selection);
    EXPECT_EQ(*g.app.focus_request, kViewportFocus);
  }
}

TEST(CommandHandlers, ExitSketch) {
  struct Row {
    const char* name;
    bool with_rectangle;  // the part has the rectangle before the sketch opens
    std::function<void(sketch::SketchEditor&)> edit;
    // The whole sentence for rows that close the editor, but only its beginning for the refused
    // row, where the part's own reason follows.
    std::string notice;
    bool closed;
    std::uint64_t revision_after;
    Selection selection;
  };
  // Goes through the editor's command, as a drawn rectangle would. The ASSERT inside returns from
  // the lambda only, not from the test.
  const auto draw = [](sketch::SketchEditor& e) {
    ASSERT_TRUE(sketch::apply_sketch_command(
                    e, sketch::commands::AddRectangle{{0, 0}, {40 * kMm}, {20 * kMm}})
                    .has_value());
  };
  const auto break_numbers = [](sketch::SketchEditor& e) {
    // Entity numbers above the sketch's counter fail the stored-sketch checks.
    e.sketch.entities = {{7, sketch::Point{{0, 0}}}};
    // Number 7 is above the counter's 1. Both are written straight into the sketch, past the
    // editor's commands, so the refusal comes when Exit Sketch hands the sketch to the part.
    e.sketch.last_id = 1;
  };
  // An exit without changes must not make a revision: the second row stays at the 1 that
  // rectangle_part made, while the drawn rectangle takes a new part from 0 to 1 and leaves Sketch1
  // selected.
  const Row rows[] = {
      {"empty, unchanged", false, [](sketch::SketchEditor&) {},
       "Empty sketch closed; nothing was created.", true, 0, Selection::none},
      {"rectangle, unchanged", true, [](sketch::SketchEditor&) {}, "Sketch1 closed without changes.",
       true, 1, Selection::none},
      {"a rectangle drawn in a new part", false, draw, "Sketch1 applied as revision 1.", true, 1,
       Selection::sketch1},
      {"refused by the part", false, break_numbers, "Sketch1 was not applied: ", false, 0,
       Selection::none},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f;
    if (row.with_rectangle) f.rectangle_part(0);
    ASSERT_TRUE(f.run(cmd::sketch));
    row.edit(f.editor());
    ASSERT_TRUE(f.run(cmd::exit_sketch));
    EXPECT_EQ(!f.sketching(), row.closed);
    ASSERT_TRUE(f.app.status_line.text().has_value());
    EXPECT_TRUE(f.app.status_line.text()->starts_with(row.notice)) << *f.app.status_line.text();
    EXPECT_EQ(f.s.part().revision, row.revision_after);
    EXPECT_EQ(f.app.selection, row.selection);
    if (row.closed) {
      EXPECT_EQ(f.app.status_line.text(), row.notice);
      EXPECT_EQ(f.app.active_tab, CommandTab::features);
      EXPECT_EQ(*f.app.focus_request, kViewportFocus);
      continue;
    }
    // The editor stays open with the refusal as its message; Extruded Boss/Base then opens no
    // depth editor.
    EXPECT_EQ("Sketch1 was not applied: " + f.editor().notice.value_or("?"),
              *f.app.status_line.text());
    EXPECT_TRUE(f.run(cmd::extruded_boss));
    EXPECT_TRUE(f.sketching());
  }
}

TEST(CommandHandlers, DepthEditorOpensAcceptsAndCancels) {
  Fixture f;
  f.rectangle_part(0);
  // Starts from the front view so that the isometric view checked below is known to come from the
  // command.
  viewport::set_standard_view(f.app.view, viewport::ViewOrientation::front);
  ASSERT_TRUE(f.run(cmd::extruded_boss));
  ASSERT_TRUE(std::holds_alternative<FeatureEditor>(f.app.open_command));
  // The part has no depth yet, so the editor proposes 10 mm and records that the feature did not
  // exist.
  EXPECT_EQ(f.feature().depth_text, "10");
  EXPECT_EQ(f.feature().depth_mm, 10);
  EXPECT_FALSE(f.feature().existed);
  EXPECT_EQ(f.app.selection, Selection::boss_extrude1);
  EXPECT_EQ(*f.app.focus_request, (FocusRequest{text_field_widget_id(TextField::depth), 5, "10"}));
  EXPECT_EQ(f.app.view.orientation, viewport::ViewOrientation::isometric);
  EXPECT_EQ(f.app.view.camera.yaw_deg, 45);
  // The isometric pitch is the arctangent of 1/√2 in degrees. The comparison is exact, so
  // computing it in another way may change the last digits and fail here.
  EXPECT_EQ(f.app.view.camera.pitch_deg, 35.264389682754654);

  f.feature().depth_text = "abc";
  ASSERT_TRUE(f.run(cmd::ok));
  ASSERT_TRUE(std::holds_alternative<FeatureEditor>(f.app.open_command));
  EXPECT_EQ(f.feature().refusal, "Not a number. Type a length such as 40 or 12.5.");
  // Still the revision of the rectangle alone: text that does not parse never reaches the part,
  // and the editor stays open for a correction.
  EXPECT_EQ(f.s.part().revision, 1u);

  ASSERT_TRUE(f.run(cmd::cancel));
  EXPECT_EQ(f.app.status_line.text(), "Boss-Extrude1 cancelled; the part is unchanged.");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(f.app.open_command));
  EXPECT_EQ(f.s.part().revision, 1u);
}

TEST(CommandHandlers, DepthEditorOutcomes) {
  struct Row {
    const char* name;
    std::string worker;
    std::uint64_t depth_mm;
    const char* typed;
    std::string notice;
    std::optional<std::string> after_job;  // once the job has ended
  };
  // rectangle_part(25) leaves the part at revision 2, so an accepted depth of 15 becomes revision
  // 3. Typing 25 again makes none. With a worker path that does not exist the edit is still
  // accepted and only the computation is missing.
  const Row rows[] = {
      {"unchanged", HV_WORKER, 25, "25", "Boss-Extrude1 unchanged.", "Boss-Extrude1 unchanged."},
      {"queued", HV_WORKER, 25, "15",
       "Boss-Extrude1 accepted as revision 3; queued for Local native worker.",
       "Revision 3 computed on Local native worker."},
      {"not computed", "/nonexistent/halvermoss-worker", 25, "15",
       "Boss-Extrude1 accepted as revision 3; not computed.",
       "Boss-Extrude1 accepted as revision 3; not computed."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Fixture f(row.worker);
    f.rectangle_part(row.depth_mm);
    ASSERT_TRUE(f.run(cmd::edit_feature));
    EXPECT_TRUE(f.feature().existed);
    EXPECT_EQ(f.feature().depth_text, "25");
    f.feature().depth_text = row.typed;
    // Clears the flag and keeps the same false for the comparison after OK.
    const bool fit = f.app.view.fit_pending = false;
    ASSERT_TRUE(f.run(cmd::ok));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(f.app.open_command));
    EXPECT_EQ(f.app.status_line.text(), row.notice);
    EXPECT_EQ(f.app.view.fit_pending, fit);  // Boss-Extrude1 existed: no new fit
    EXPECT_EQ(*f.app.focus_request, kViewportFocus);
    // "queued" does not outlive the job.
    f.settle();
    // The session's news reaches the status line only through this call, so it has to follow
    // settle() for the job's result to replace "queued".
    f.app.status_line.take_session_notice(f.s);
    EXPECT_EQ(f.app.status_line.text(), row.after_job);
  }
}

// A queued job that ends without a result (cancelled here) leaves no "queued" sentence behind.
TEST(CommandHandlers, AQueuedSentenceGoesWithItsJob) {
  Fixture f;
  f.rectangle_part(25);
  ASSERT_TRUE(f.run(cmd::edit_feature));
  f.feature().depth_text = "15";
  ASSERT_TRUE(f.run(cmd::ok));
  // Without a job still pending at this point, the cancel below would prove nothing.
  ASSERT_TRUE(f.s.pending_job().has_value());
  ASSERT_TRUE(f.run(cmd::cancel_job));
  f.settle();
  f.app.status_line.take_session_notice(f.s);
  // No sentence at all passes as well; the only demand is that "queued" is gone.
  const std::string shown = f.app.status_line.text().value_or("");
  EXPECT_EQ(shown.find("queued"), std::string::npos) << shown;
}

TEST(CommandHandlers, ARefusedDepthStillClosesTheEditor) {
  Fixture f;  // no sketch: the part refuses a depth
  // The editor is placed directly, on a part that has no sketch. Unlike "abc", the text "15"
  // parses, so it is the part that refuses it, and then the editor closes with the reason in the
  // status line.
  f.app.open_command = FeatureEditor{"15", std::nullopt, 10, false};
  f.app.view.fit_pending = false;
  ASSERT_TRUE(f.run(cmd::ok));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(f.app.open_command));
  EXPECT_EQ(f.app.status_line.text(), "Boss-Extrude1 was not applied: Sketch a rectangle first.");
  EXPECT_EQ(f.s.part().revision, 0u);
  EXPECT_TRUE(f.app.view.fit_pending);  // Boss-Extrude1 did not exist
}

TEST(CommandHandlers, CancelSketchLeavesThePart) {
  Fixture f;
  ASSERT_TRUE(f.run(cmd::sketch));
  ASSERT_TRUE(sketch::apply_sketch_command(
                  f.editor(), sketch::commands::AddRectangle{{0, 0}, {40 * kMm}, {20 * kMm}})
                  .has_value());
  ASSERT_TRUE(f.run(cmd::cancel));
  EXPECT_EQ(f.app.status_line.text(), "Sketch changes discarded; the part is unchanged.");
  EXPECT_FALSE(f.sketching());
  EXPECT_EQ(f.app.active_tab, CommandTab::features);
  EXPECT_EQ(f.s.part().revision, 0u);
  // The rectangle existed only in the editor's working sketch, so closing the editor drops it and
  // the part has nothing to undo.
  EXPECT_TRUE(f.s.part().content.sketch.entities.empty());
}

using testing::two_points_and_a_line;

TEST(CommandHandlers, RelationCommands) {
  Fixture f;
  ASSERT_TRUE(f.s.edit(sketch::part_edit::ReplaceSketch{two_points_and_a_line()}).has_value());
  ASSERT_TRUE(f.run(cmd::sketch));

  // Nothing typed, no line selected: the tool and its hint.
  ASSERT_TRUE(f.run(cmd::horizontal));
  EXPECT_EQ(f.editor().tool, sketch::SketchTool::horizontal);
  EXPECT_TRUE(f.editor().relations_view);
  EXPECT_EQ(f.editor().notice, "Horizontal: click two points, or a line.");
  EXPECT_EQ(*f.app.focus_request, kViewportFocus);

  // Fix with a line selected and nothing typed: a line does not count for Fix.
  f.editor().selection = sketch::EntitySelection{sketch::EntityKind::line, 3};
  ASSERT_TRUE(f.run(cmd::fix));
  EXPECT_EQ(f.editor().tool, sketch::SketchTool::fix);
  EXPECT_EQ(f.editor().notice,
            "Fix: click a point, a corner, a centre or the origin to hold it where it is.");
  EXPECT_TRUE(f.editor().sketch.relations.empty());

  // Typed names: the relation is added, the entry emptied and the label shown.
  f.editor().add_relation_open = true;
  // Two point names separated by a space; typed names are used at once instead of waiting for
  // clicks.
  f.editor().point_names.text = "P1 P2";
  ASSERT_TRUE(f.run(cmd::horizontal));
  ASSERT_EQ(f.editor().sketch.relations.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<sketch::Horizontal>(f.editor().sketch.relations[0].kind));
  EXPECT_EQ(f.editor().point_names.text, "");
  ASSERT_TRUE(f.app.status_line.text().has_value());
  EXPECT_FALSE(f.app.status_line.text()->empty());
  const std::string label = *f.app.status_line.text();

  // A refused relation: only the editor's message tells.
  f.editor().point_names.text = "P1 P1";
  // Emptied first, so a message found afterwards must come from the refused relation.
  f.editor().notice.reset();
  ASSERT_TRUE(f.run(cmd::vertical));  // a relation of one point
  EXPECT_EQ(f.editor().sketch.relations.size(), 1u);
  EXPECT_TRUE(f.editor().notice.has_value());
  EXPECT_EQ(f.app.status_line.text(), label);
  // A refused entry keeps its text so that it can be corrected, whereas the accepted one above was
  // emptied.
  EXPECT_EQ(f.editor().point_names.text, "P1 P1");

  // Delete with the relation selected.
  sketch::select_relation(f.editor(), f.editor().sketch.relations[0].id);
  ASSERT_TRUE(f.run(cmd::delete_));
  EXPECT_TRUE(f.editor().sketch.relations.empty());
  EXPECT_EQ(f.editor().selected_relation, std::nullopt);
}

TEST(CommandHandlers, DimensionValueEntry) {
  Fixture f;
  sketch::PartSketch sketch = two_points_and_a_line();
  // The cast comes before the product because kMm is unsigned: -30 times it would wrap round to a
  // huge positive number.
  const auto minus_30 = -30 * static_cast<std::int64_t>(kMm);
  sketch.relations = {{4, sketch::Distance{sketch::Axis::x, sketch::PointRef::point(2),
                                           sketch::PointRef::point(1), minus_30}}};
  // The counter must not be below the highest number in use, here relation 4.
  sketch.last_id = 4;
  ASSERT_TRUE(f.run(cmd::sketch));
  // Assigned directly rather than by a command, so the editor's undo list stays empty and can show
  // later whether a command ran.
  f.editor().sketch = sketch;

  open_dimension_entry(f.app, f.pass, 4, {100, 50});
  ASSERT_TRUE(f.editor().dimension_box.has_value());
  // The stored offset is -30 mm, but the entry shows its size without the sign.
  EXPECT_EQ(f.editor().dimension_box->field.text, "30");
  EXPECT_EQ(f.editor().selected_relation, 4u);
  EXPECT_EQ(*f.app.focus_request, (FocusRequest{text_field_widget_id(TextField::value_pop_up), 5, "30"}));

  f.editor().dimension_box->field.text = "abc";
  apply_dimension_entry(f.app, f.pass);
  ASSERT_TRUE(f.editor().dimension_box.has_value());
  EXPECT_EQ(f.editor().dimension_box->field.error, "Not a number. Type a length such as 40 or 12.5.");
  EXPECT_EQ(*f.app.focus_request,
            (FocusRequest{text_field_widget_id(TextField::value_pop_up), 5, std::nullopt}));

  // The same value closes the entry without a sketch command.
  f.editor().dimension_box->field.text = "30";
  // The typed 30 counts as equal to the stored -30, so the direction survives: the sketch below
  // still holds the negative offset.
  apply_dimension_entry(f.app, f.pass);
  EXPECT_FALSE(f.editor().dimension_box.has_value());
  EXPECT_TRUE(f.editor().undo.empty());
  EXPECT_EQ(f.editor().sketch, sketch);
  EXPECT_EQ(*f.app.focus_request, kViewportFocus);

  // A rectangle side whose rectangle is gone keeps the entry open.
  f.editor().dimension_box = sketch::DimensionBox{
      {"12", std::nullopt},
      sketch::dimension_target::RectangleSide{sketch::RectangleSide::width, 99},
      0,
      0};
  // The same sentence is expected under the field afterwards, which ties the entry's error to the
  // editor's message.
  f.editor().notice = "R99 was deleted.";
  apply_dimension_entry(f.app, f.pass);
  ASSERT_TRUE(f.editor().dimension_box.has_value());
  EXPECT_EQ(f.editor().dimension_box->field.error, "R99 was deleted.");

  // A label that is no distance only selects; an unknown number selects nothing.
  f.editor().dimension_box.reset();
  // The only relation is number 4, and 3 belongs to the line, so the lookup finds no relation and
  // none stays selected.
  open_dimension_entry(f.app, f.pass, 3, {0, 0});
  EXPECT_FALSE(f.editor().dimension_box.has_value());
  EXPECT_EQ(f.editor().selected_relation, std::nullopt);
}

TEST(CommandHandlers, TheMostNegativeOffsetOpensAsTheLargest) {
  Fixture f;
  ASSERT_TRUE(f.run(cmd::sketch));
  sketch::PartSketch sketch = two_points_and_a_line();
  sketch.relations = {{4, sketch::Distance{sketch::Axis::x, sketch::PointRef::point(1),
                                           sketch::PointRef::point(2),
                                           std::numeric_limits<std::int64_t>::min()}}};
  sketch.last_id = 4;
  f.editor().sketch = sketch;
  open_dimension_entry(f.app, f.pass, 4, {0, 0});
  ASSERT_TRUE(f.editor().dimension_box.has_value());
  // The smallest 64-bit value is -9223372036854775808, and its size is one more than the type can
  // hold. The entry shows the largest value instead, 9223372036854775807, which at a million steps
  // to the millimetre reads as below.
  EXPECT_EQ(f.editor().dimension_box->field.text, "9223372036854.775807");
}

TEST(CommandHandlers, UndoAndRedo) {
  Fixture f;
  f.rectangle_part(10);
  ASSERT_EQ(f.s.part().revision, 2u);
  ASSERT_TRUE(f.run(cmd::undo));
  // Undo moves the revision forward: taking back the depth turns 2 into 3, and redo makes 4. A
  // revision number is not reused for older content.
  EXPECT_EQ(f.s.part().revision, 3u);
  EXPECT_FALSE(f.s.has_extrusion());
  ASSERT_TRUE(f.run(cmd::redo));
  EXPECT_EQ(f.s.part().revision, 4u);
  EXPECT_TRUE(f.s.has_extrusion());

  // In the sketch editor they step the editor's own history.
  ASSERT_TRUE(f.run(cmd::sketch));
  ASSERT_TRUE(sketch::apply_sketch_command(
                  f.editor(), sketch::commands::AddCircle{{0, 0}, 2 * kMm})
                  .has_value());
  ASSERT_TRUE(f.run(cmd::undo));
  EXPECT_EQ(f.editor().sketch, f.s.part().content.sketch);
  ASSERT_TRUE(f.run(cmd::redo));
  // The part's rectangle and the redone circle; the part itself stays at revision 4 because
  // nothing was applied.
  EXPECT_EQ(f.editor().sketch.entities.size(), 2u);
  EXPECT_EQ(f.s.part().revision, 4u);

  // With Boss-Extrude1 open the dispatcher refuses them.
  ASSERT_TRUE(f.run(cmd::cancel));
  ASSERT_TRUE(f.run(cmd::edit_feature));
  EXPECT_FALSE(f.run(cmd::undo));
  EXPECT_FALSE(f.run(cmd::redo));
  EXPECT_EQ(f.s.part().revision, 4u);
}

TEST(CommandHandlers, AReplacedPartClosesTheOpenCommandOnce) {
  Fixture f;
  f.rectangle_part(0);
  ASSERT_TRUE(f.run(cmd::sketch));
  f.app.selection = Selection::sketch1;
  close_command_on_new_part(f.app);  // nothing replaced yet
  EXPECT_TRUE(f.sketching());
  // Raises the count by hand in place of a real replacement; the handler reacts to the count
  // differing from the one last seen.
  ++f.app.file_ui.part_replacements;
  close_command_on_new_part(f.app);
  EXPECT_FALSE(f.sketching());
  EXPECT_EQ(f.app.selection, Selection::none);
  EXPECT_EQ(f.app.view.orientation, viewport::ViewOrientation::isometric);
  EXPECT_TRUE(f.app.view.fit_pending);

  // Saved as it is, so that New replaces the part at once.
  auto bytes = part_file_bytes(f.s, f.s.part().id);
  ASSERT_TRUE(bytes.has_value());
  // The file on disk is given exactly the part's present bytes, so there are no unsaved changes
  // for New to ask about.
  f.app.file_ui.file = PartFileOnDisk{"/t/a.hvpart", *bytes};
  ASSERT_TRUE(f.run(cmd::new_part));
  EXPECT_EQ(f.app.file_ui.part_replacements, 2u);
  // New brings the seen count up to date itself; the test does not call close_command_on_new_part
  // again.
  EXPECT_EQ(f.app.part_replacements_seen, 2u);
}

TEST(CommandHandlers, OnlyTheFirstSmokeReportCounts) {
  Fixture f;
  SmokeHandle handle(std::chrono::seconds(60));
  // Set by hand so that the true in the report can be traced to the application's state.
  f.app.occluded = true;
  publish_smoke_report(f.app, f.pass, handle, true, {"step 1 ok", "step 2 ok"});
  EXPECT_TRUE(f.pass.close);
  EXPECT_TRUE(f.app.closing());
  // A fresh pass, so its close flag shows whether the dropped report touched it.
  desktop::WindowPass second;
  publish_smoke_report(f.app, second, handle, false, {"late"});
  EXPECT_FALSE(second.close);
  const auto report = handle.report();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->lines, (std::vector<std::string>{"step 1 ok", "step 2 ok"}));
  EXPECT_TRUE(report->passed);
  EXPECT_TRUE(report->occluded);
  EXPECT_EQ(report->painted_frames, f.app.painted_frames());
  EXPECT_EQ(report->logic_passes, f.app.logic_passes());
}

TEST(CommandHandlers, ViewOrientationMenuAndCommandSearch) {
  Fixture f;
  f.app.view.rect = {100, 50, 300, 250};
  f.app.pop_up = CommandSearchPopUp{"rect"};
  open_view_orientation_menu(f.app, f.pass, std::nullopt);
  ASSERT_TRUE(f.app.pop_up.has_value());
  const auto* menu = std::get_if<ViewOrientationPopUp>(&*f.app.pop_up);
  ASSERT_NE(menu, nullptr);
  // The four numbers of the view are its left, top, right and bottom edges. Without a given point
  // the menu opens at the centre: (100 + 300) / 2 = 200 and (50 + 250) / 2 = 150.
  EXPECT_EQ(menu->anchor, (ScreenPoint{200, 150}));
  EXPECT_TRUE(f.app.pop_up_just_opened);
  // Replaces the pop-up that menu points into, so menu must not be used after this call.
  open_command_search(f.app, f.pass);
  const auto* search = std::get_if<CommandSearchPopUp>(&*f.app.pop_up);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->query, "");
  EXPECT_EQ(*f.app.focus_request,
            (FocusRequest{text_field_widget_id(TextField::command_search), 5, std::nullopt}));
}

}  // namespace
}  // namespace hv::shell
