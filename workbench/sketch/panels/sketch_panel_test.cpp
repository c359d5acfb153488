/*
 * Checks the sketch panel at three depths: the pure functions that turn an editor into titles,
 * hints, colours and rows; the drawn panel, driven by clicks and typing in a headless host; and
 * the relation actions, carried out directly without drawing. Sketches are built mainly by running
 * commands through editor_with. Entities and relations draw their numbers from one counter, so the
 * expected names depend on the order of commands: a line makes P1, P2 and L3, and the first
 * relation after it is D4. Drawn tests change the live editor, let a frame run, and then read the
 * controls registered for it.
 */
#include "workbench/sketch/panels/sketch_panel.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "workbench/sketch/panels/testing/panels_testing.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/ui/text_field.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;
using sketch::SketchEditor;
using sketch::SketchTool;
using ui::PaletteEntry;
namespace cmd = sketch::commands;

// Nanometres in a millimetre, the unit sketch positions are stored in: 40 * kNm is 40,000,000 nm,
// or 40 mm. It is signed, so coordinates such as -10 * kNm work.
constexpr std::int64_t kNm = 1'000'000;

// Runs the commands in order on an empty sketch. A refused command is reported with the editor's
// notice but does not stop the build, because the ASSERT macros cannot be used in a function that
// returns a value.
SketchEditor editor_with(std::vector<sketch::SketchCommand> commands, SketchTool tool = SketchTool::select) {
  SketchEditor e = sketch::open_sketch_editor({}, 0, SketchTool::select);
  for (const auto& c : commands) {
    const auto applied = sketch::apply_sketch_command(e, c);
    EXPECT_TRUE(applied.has_value()) << (e.notice ? *e.notice : "");
  }
  // The requested tool is set last, so the commands run under Select and the editor is handed over
  // with the tool the test asked for.
  sketch::set_sketch_tool(e, tool);
  return e;
}

// Takes whole millimetres. Callers space their rectangles wider than the default 40 mm width: a
// second one at x = 50 leaves a 10 mm gap, and steps of 60 leave 20 mm.
sketch::SketchCommand rectangle_at(std::int64_t x_mm, std::int64_t y_mm, std::uint64_t w_mm = 40,
                                   std::uint64_t h_mm = 20) {
  return cmd::AddRectangle{{x_mm * kNm, y_mm * kNm}, {w_mm * 1'000'000}, {h_mm * 1'000'000}};
}

// Line L3 from P1 (0, 0) to P2 (40, 0) mm.
sketch::SketchCommand the_line() {
  // The points are numbered before the line that joins them, which is why the line is 3 on an
  // empty sketch and the next number given out is 4.
  return cmd::AddLine{sketch::NewPoint{{0, 0}}, sketch::NewPoint{{40 * kNm, 0}}};
}

// The line L3 with the centerline CL4 from (0, -10) to (0, 50) mm, CL4 selected; `revolved`
// when the part's Revolve1 turns about it.
SketchEditor line_and_centerline(bool revolved) {
  SketchEditor e = editor_with({the_line()});
  // The centerline is put into a copy of the sketch, and the whole copy is then applied as one
  // named change, instead of going through a drawing command.
  sketch::PartSketch with_axis = e.sketch;
  // The counter must move up with the hand-given number 4. A later line then gets P5, P6 and L7
  // and does not reuse 4.
  with_axis.last_id = 4;
  with_axis.centerline = sketch::Centerline{4, -10 * kNm, 50 * kNm};
  EXPECT_TRUE(sketch::apply_sketch_change(e, with_axis, "Add CL4").has_value());
  // Holds the centerline's own number. The match between the two changes the form's title from the
  // Delete hint to the axis note.
  if (revolved) e.revolve_axis = 4;
  sketch::select_sketch_entity(e, sketch::EntitySelection{sketch::EntityKind::centerline, 4});
  return e;
}

// Reduces a form to its labels in display order, so the table below compares neither the field
// numbers, the hints nor the editor's field indexes.
std::vector<std::string> labels(const EntryFormView& v) {
  std::vector<std::string> out;
  for (const auto& f : v.fields) out.emplace_back(f.label);
  return out;
}

TEST(SketchPanel, FormsAndHints) {
  // The editor is made by a function and not stored, so it is built inside the loop under the
  // row's trace and a refused command is reported with the row's name.
  struct Row {
    const char* name;
    std::function<SketchEditor()> make;
    std::string title;
    std::vector<std::string> fields;
    std::string hint;
  };
  // Shared by the rows that use Select: the selection changes the form's title and fields but
  // leaves the hint as it is.
  const std::string select_hint =
      "Select: click a point, line, circle or rectangle; drag a point to move it; Delete removes "
      "it.";
  const Row rows[] = {
      {"an empty sketch with Select", [] { return editor_with({}); }, "Rectangle",
       {"Width", "Height"}, select_hint},
      {"one rectangle, nothing selected", [] { return editor_with({rectangle_at(0, 0)}); },
       "Rectangle", {"Width", "Height"}, select_hint},
      {"a second rectangle: no form", [] { return editor_with({rectangle_at(0, 0), rectangle_at(50, 0)}); },
       "", {}, select_hint},
      {"line L3 selected",
       [] {
         SketchEditor e = editor_with({the_line()});
         sketch::select_sketch_entity(e, sketch::EntitySelection{sketch::EntityKind::line, 3});
         return e;
       },
       "Line L3: Delete removes it; select a point to move it", {}, select_hint},
      {"centerline CL4 selected", [] { return line_and_centerline(false); },
       "Centerline CL4: Delete removes it", {}, select_hint},
      {"Revolve1's centerline selected", [] { return line_and_centerline(true); },
       "Centerline CL4: the axis Revolve1 turns about", {}, select_hint},
      {"Line", [] { return editor_with({}, SketchTool::line); }, "Next point", {"X", "Y"},
       "Line: click or type the first point."},
      {"Line with a chain pending",
       [] {
         // One click at the typed position (0, 0) starts the chain. The form stays the same as
         // before the click; the hint moves on to the next point and to ways of ending the chain.
         SketchEditor e = editor_with({}, SketchTool::line);
         (void)sketch::apply_drawing_click(e, sketch::typed_position_target(e.sketch, 0, 0));
         return e;
       },
       "Next point", {"X", "Y"},
       "Line: click or type the next point. Click the first point to close; Enter or Esc ends the "
       "chain."},
      {"Rectangle", [] { return editor_with({}, SketchTool::rectangle); },
       "New rectangle: corner and size", {"X", "Y", "Width", "Height"},
       "Rectangle: click or drag two corners, or type its corner and size."},
      {"Circle with a centre pending",
       [] {
         // The first click gives the centre, so the hint now asks for a point on the circle or the
         // diameter, while the form still offers X and Y.
         SketchEditor e = editor_with({}, SketchTool::circle);
         (void)sketch::apply_drawing_click(e, sketch::typed_position_target(e.sketch, 0, 0));
         return e;
       },
       "New circle: centre and diameter", {"X", "Y", "Diameter"},
       "Circle: click a point on it, or type the diameter."},
      {"Smart Dimension with its pair",
       [] {
         SketchEditor e = editor_with({the_line()}, SketchTool::smart_dimension);
         // The pair is set directly to the two ends of L3, without clicks. It affects the hint
         // alone: the sketch holds no rectangle, so the form is still the one for a first
         // rectangle.
         e.pending_dimension = {sketch::PointRef::point(1), sketch::PointRef::point(2)};
         return e;
       },
       "Rectangle", {"Width", "Height"},
       "Smart Dimension: click above or below the two points for their X distance, beside them "
       "for their Y distance; then type the value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SketchEditor e = row.make();
    const EntryFormView v = entry_form_view(e);
    EXPECT_EQ(v.title, row.title);
    EXPECT_EQ(labels(v), row.fields);
    EXPECT_EQ(tool_hint(e), row.hint);
  }
}

// Stages 0 and 1 are errors and stage 2 is a warning. The stage picks both the prefix and the
// colour; the message is appended unchanged.
TEST(SketchPanel, ProblemAndNoticeColours) {
  sketch::SketchProblem p;
  p.message = "The chain P1 to P2 is open.";
  p.stage = 0;
  EXPECT_EQ(problem_line(p), (ColouredText{"Not closed yet: The chain P1 to P2 is open.",
                                           PaletteEntry::attention}));
  p.stage = 1;
  EXPECT_EQ(problem_line(p).colour, PaletteEntry::attention);
  EXPECT_TRUE(problem_line(p).text.starts_with("Invalid geometry: "));
  p.stage = 2;
  EXPECT_EQ(problem_line(p), (ColouredText{"Display limit (the shape is valid): The chain P1 to P2 is open.",
                                           PaletteEntry::busy}));
  EXPECT_EQ(notice_colour("Refused, nothing changed: x"), PaletteEntry::attention);
  EXPECT_EQ(notice_colour("Nothing moved: its relations hold that point where it is."),
            PaletteEntry::busy);
  // The prefix test is case-sensitive: a lower-case "refused" counts as an ordinary notice and
  // gets the warning colour.
  EXPECT_EQ(notice_colour("refused"), PaletteEntry::busy);
}

TEST(SketchPanel, ProblemsOfRealSketches) {
  // An open chain: problems of the loop stage, shown in the error colour.
  const SketchEditor open = editor_with({the_line()});
  // Stops here if the list is empty, since the loop below would otherwise pass without checking
  // anything.
  ASSERT_FALSE(open.profile.problems.empty());
  for (const auto& problem : open.profile.problems) {
    const ColouredText line = problem_line(problem);
    EXPECT_TRUE(line.text.starts_with("Not closed yet: ")) << line.text;
    EXPECT_EQ(line.colour, PaletteEntry::attention);
  }
  // One rectangle: no problem, so the valid-profile line is shown instead.
  EXPECT_TRUE(editor_with({rectangle_at(0, 0)}).profile.problems.empty());
}

// The host with the sketch command open on `editor`.
struct SketchHost : HeadlessPanels {
  explicit SketchHost(session::Session& s, SketchEditor editor) : HeadlessPanels(s) {
    // The editor has to be in place before the first frame, because the panel draws nothing while
    // no sketch command is open. The frames that follow fill the registry the tests read.
    host.sketch_editor = std::move(editor);
    frame();
    frame();
  }
  // Gives the live editor, so a test can change it between frames. It dereferences without a
  // check, so call it only while the host still has a sketch open.
  SketchEditor& editor() { return *host.sketch_editor; }
};

TEST(SketchPanel, NewEmptySketch) {
  session::Session s = probed_session();
  SketchHost h(s, editor_with({}));
  EXPECT_TRUE(h.has("Relations (0)"));
  EXPECT_EQ(h.control("Relations (0)").hover_text,
            "Switch between the sketch's properties and its relations");
  EXPECT_EQ(h.control("OK").hover_text, "Exit Sketch and apply it to the part (Enter)");
  EXPECT_TRUE(h.has("Width"));
  EXPECT_TRUE(h.has("Height"));
  // An empty sketch under Select offers the size of a first rectangle but no position; X and Y
  // belong to the drawing tools' forms.
  EXPECT_FALSE(h.has("X"));
  EXPECT_TRUE(h.editor().profile.problems.empty());
  // Entity rows are labelled like "R1 · rectangle", so the absence of the separator from each
  // control's label shows that no entity is listed.
  for (const auto& c : h.host.registry.controls()) {
    EXPECT_FALSE(c.label.find(" · ") != std::string::npos) << "an entity row: " << c.label;
  }
  // The view switch toggles the view from the next frame on.
  h.click("Relations (0)");
  EXPECT_TRUE(h.editor().relations_view);
  EXPECT_TRUE(h.has("Properties"));
  EXPECT_TRUE(h.has("No relations yet. Use Horizontal, Vertical, Fix or Smart Dimension, or Add a relation below."));
  h.click("OK");
  // The whole list is compared, so the click must have run OK exactly once and no other command.
  EXPECT_EQ(h.host.ran, std::vector<CommandId>{command::ok});
}

TEST(SketchPanel, TypedEntryCommits) {
  session::Session s = probed_session();
  SCOPED_TRACE("a new rectangle: only Enter commits");
  {
    // Y, Width and Height are filled in beforehand, which leaves X as the one value to type. The
    // form is then complete, and what is tested is the way it commits.
    SketchEditor e = editor_with({}, SketchTool::rectangle);
    e.fields[sketch::kFieldY].text = "0";
    e.fields[sketch::kFieldWidth].text = "40";
    e.fields[sketch::kFieldHeight].text = "20";
    SketchHost h(s, std::move(e));
    h.type_into("X", "5");
    h.click_at(600, 600);  // elsewhere
    // Leaving the field with a complete form creates nothing. Otherwise a click elsewhere in the
    // window would add a rectangle the user had not confirmed.
    EXPECT_TRUE(h.editor().sketch.entities.empty());
    h.type_into("X", "5");
    h.press(ImGuiKey_Enter);
    ASSERT_EQ(h.editor().sketch.entities.size(), 1u);
    EXPECT_EQ(std::get<sketch::Rectangle>(h.editor().sketch.entities[0].shape).corner,
              (sketch::Position{5 * kNm, 0}));
  }
  SCOPED_TRACE("a selected rectangle: a changed Width commits when the field is left");
  {
    SketchEditor e = editor_with({rectangle_at(0, 0)});
    // With R1 selected the form edits an existing shape, so leaving a changed field is enough to
    // commit it, unlike the new rectangle above.
    sketch::select_sketch_entity(e, sketch::EntitySelection{sketch::EntityKind::rectangle, 1});
    SketchHost h(s, std::move(e));
    h.type_into("Width", "50");
    h.click_at(600, 600);
    EXPECT_EQ(std::get<sketch::Rectangle>(h.editor().sketch.entities[0].shape).width.nm,
              50'000'000u);
    h.type_into("Width", "0");
    h.press(ImGuiKey_Enter);
    // A refused value puts its error on the field and leaves the sketch alone: the width is still
    // the 50 mm committed before, not 0.
    EXPECT_EQ(h.editor().fields[sketch::kFieldWidth].error, "Must be greater than 0 mm.");
    EXPECT_EQ(std::get<sketch::Rectangle>(h.editor().sketch.entities[0].shape).width.nm,
              50'000'000u);
  }
}

TEST(SketchPanel, EntitiesSection) {
  session::Session s = probed_session();
  const auto rectangles = [](int n) {
    std::vector<sketch::SketchCommand> out;
    for (int i = 0; i < n; ++i) out.push_back(rectangle_at(60 * i, 0));
    return out;
  };
  {
    // The section starts open with 24 entities and closed with 25, so these two cases sit on
    // either side of the limit.
    SketchHost h(s, editor_with(rectangles(24)));
    EXPECT_TRUE(h.has("R1 · rectangle"));  // open
  }
  {
    SketchHost h(s, editor_with(rectangles(25)));
    EXPECT_FALSE(h.has("R1 · rectangle"));  // closed
    EXPECT_TRUE(h.has("Entities (25)"));
  }
  {
    SketchEditor e = editor_with({rectangle_at(0, 0),
                                  cmd::AddLine{sketch::NewPoint{{5 * kNm, 5 * kNm}},
                                               sketch::NewPoint{{0, 0}}}});
    // Starts in the Line tool so the click has something to change: choosing an entity row must
    // return to Select as well as select the entity.
    e.tool = SketchTool::line;
    SketchHost h(s, std::move(e));
    const auto p3 = h.control("P3 · point");
    EXPECT_EQ(p3.hover_text, "P3 · point at (0, 0) mm");
    h.click("P3 · point");
    EXPECT_EQ(h.editor().tool, SketchTool::select);
    EXPECT_EQ(h.editor().selection, (sketch::EntitySelection{sketch::EntityKind::point, 3}));
    EXPECT_TRUE(h.control("P3 · point").selected);
  }
}

TEST(SketchPanel, TheCenterlineIsListedAmongTheEntitiesByItsNumber) {
  session::Session s = probed_session();
  SketchEditor e = line_and_centerline(false);
  // Clears the selection that the helper left on CL4, so the row is unselected at first and its
  // later selection can come only from the click.
  sketch::select_sketch_entity(e, std::nullopt);
  // The line L7 from P5 to P6, numbered after the centerline.
  ASSERT_TRUE(sketch::apply_sketch_command(
                  e, cmd::AddLine{sketch::NewPoint{{20 * kNm, 5 * kNm}},
                                  sketch::NewPoint{{30 * kNm, 5 * kNm}}})
                  .has_value());
  SketchHost h(s, std::move(e));
  // The centerline is kept in its own member, apart from the entity list, yet it is counted: P1,
  // P2, L3, P5, P6 and L7 make six, and CL4 makes seven.
  EXPECT_TRUE(h.has("Entities (7)"));
  const auto l3 = h.control("L3 · line");
  const auto cl4 = h.control("CL4 · centerline");
  const auto p5 = h.control("P5 · point");
  // y grows downwards, so a smaller top edge means an earlier row. CL4 must sit between L3 and P5,
  // where its number belongs, and not at the end of the list.
  EXPECT_LT(l3.rect.y0, cl4.rect.y0);
  EXPECT_LT(cl4.rect.y0, p5.rect.y0);
  EXPECT_EQ(cl4.hover_text, "CL4 · centerline from (0, -10) mm to (0, 50) mm");
  EXPECT_FALSE(cl4.selected);
  h.click("CL4 · centerline");
  EXPECT_EQ(h.editor().selection,
            (sketch::EntitySelection{sketch::EntityKind::centerline, 4}));
  EXPECT_TRUE(h.control("CL4 · centerline").selected);
  EXPECT_FALSE(h.control("L3 · line").selected);
}

TEST(SketchPanel, EntitiesSectionRemembersTheUsersChoice) {
  session::Session s = probed_session();
  std::vector<sketch::SketchCommand> commands;
  for (int i = 0; i < 24; ++i) commands.push_back(rectangle_at(60 * i, 0));
  SketchHost h(s, editor_with(commands));
  ASSERT_TRUE(h.has("R1 · rectangle"));
  // The user closes it; it stays closed as the count crosses 25.
  h.click("Entities (24)");
  ASSERT_FALSE(h.has("R1 · rectangle"));
  // The 25th rectangle is placed 100 mm up, clear of the row at y = 0. It is added behind the
  // panel's back, so a frame is needed before the controls reflect it.
  ASSERT_TRUE(sketch::apply_sketch_command(h.editor(), rectangle_at(0, 100)).has_value());
  h.frame();
  EXPECT_FALSE(h.has("R1 · rectangle"));
  // Opened again at 25 entities, it stays open below 25.
  h.click("Entities (25)");
  EXPECT_TRUE(h.has("R1 · rectangle"));
  // Undo takes back the 25th rectangle and brings the count to 24 again, without going through the
  // section's header.
  ASSERT_TRUE(sketch::undo_sketch_edit(h.editor()));
  h.frame();
  EXPECT_TRUE(h.has("R1 · rectangle"));
}

// The relations view's actions on line L3 from P1 (0, 0) to P2 (40, 0) mm.
struct RelationsFixture {
  session::Session s = worker_session();
  ui::AccessibilityRegistry registry;
  ui::Palette theme = ui::make_palette(false);
  TreeItem selected;
  SketchEditor editor = editor_with({the_line()});
  // Members are initialised in the order they are declared, so the session, selection, registry
  // and theme that this is built from must stay above it.
  PanelWorkbench wb{s, selected, registry, theme};
  std::vector<std::string> notices;
  std::vector<std::uint32_t> focus;

  RelationsFixture() {
    // The workbench points at this object's own editor, and the callbacks below capture this, so a
    // fixture must not be copied or moved once built.
    wb.sketch_editor = &editor;
    wb.show_status = [this](std::string t) { notices.push_back(std::move(t)); };
    wb.focus_widget = [this](std::uint32_t w) { focus.push_back(w); };
    editor.relations_view = true;
    editor.add_relation_open = true;
  }
  // Runs the action at once, without a frame, so the tests see its effect on the editor, the
  // status texts and the focus requests directly.
  void act(const RelationPanelAction& a) { carry_out_relation_action(wb, a); }
};

TEST(SketchPanel, AddDistanceByTypedNames) {
  RelationsFixture f;
  f.editor.point_names.text = "P1";
  f.act(relation_action::AddDistance{sketch::Axis::x});
  // One valid name is not enough for a distance. The error goes to the names field and no relation
  // is added.
  EXPECT_EQ(f.editor.point_names.error, "A distance needs two point names, for example P1 P2.");
  EXPECT_TRUE(f.editor.sketch.relations.empty());

  f.editor.point_names = {};
  // With no names typed, a selected line does not stand in for its two ends here, although it does
  // for Horizontal.
  sketch::select_sketch_entity(f.editor, sketch::EntitySelection{sketch::EntityKind::line, 3});
  f.act(relation_action::AddDistance{sketch::Axis::x});
  EXPECT_EQ(f.editor.point_names.error,
            "Type one or two point names, for example P1 P2, C5.center, R4.sw or origin.");
  EXPECT_TRUE(f.editor.sketch.relations.empty());

  f.editor.point_names.text = "P1 P2";
  // A blank distance means the present one: P1 (0, 0) to P2 (40, 0) gives an X distance of 40 mm.
  // Numbers 1 to 3 are taken, so the relation is D4.
  f.editor.typed_distance.text = "  ";
  f.act(relation_action::AddDistance{sketch::Axis::x});
  ASSERT_EQ(f.editor.sketch.relations.size(), 1u);
  EXPECT_EQ(f.notices, std::vector<std::string>{"Add D4 · X distance · P1 to P2 · 40 mm."});
  // Success empties both fields, errors included, so the next relation starts from a clean form.
  EXPECT_EQ(f.editor.point_names, sketch::FieldText{});
  EXPECT_EQ(f.editor.typed_distance, sketch::FieldText{});

  f.editor.point_names.text = "P1 P2";
  f.editor.typed_distance.text = "abc";
  f.act(relation_action::AddDistance{sketch::Axis::y});
  // The names are valid this time, so the error lands on the distance field, and the relation
  // count stays at one.
  EXPECT_EQ(f.editor.typed_distance.error, "Not a number. Type a length such as 40 or 12.5.");
  EXPECT_EQ(f.editor.sketch.relations.size(), 1u);
}

TEST(SketchPanel, HorizontalUsesTheSelectedLine) {
  RelationsFixture f;
  sketch::select_sketch_entity(f.editor, sketch::EntitySelection{sketch::EntityKind::line, 3});
  // The names field is empty, so the relation is taken from the selected L3.
  f.act(relation_action::AddLevel{true});
  ASSERT_EQ(f.editor.sketch.relations.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<sketch::Horizontal>(f.editor.sketch.relations[0].kind));
  ASSERT_EQ(f.notices.size(), 1u);
}

TEST(SketchPanel, SetValue) {
  RelationsFixture f;
  f.editor.point_names.text = "P1 P2";
  f.act(relation_action::AddDistance{sketch::Axis::x});
  ASSERT_EQ(f.editor.sketch.relations.size(), 1u);
  f.notices.clear();
  f.act(relation_action::SelectRelation{4});
  EXPECT_EQ(f.editor.selected_relation, 4u);
  // Selecting a distance loads its present value into the value field, ready to be edited.
  EXPECT_EQ(f.editor.distance_value.text, "40");

  f.editor.distance_value.text = "55.5";
  f.act(relation_action::SetValue{4});
  EXPECT_EQ(f.notices, std::vector<std::string>{"D4 40 to 55.5 mm."});
  EXPECT_TRUE(f.focus.empty());

  f.notices.clear();
  // Setting the value the relation already has is quiet: no status text appears and the focus does
  // not move.
  f.editor.distance_value.text = "55.5";
  f.act(relation_action::SetValue{4});
  EXPECT_TRUE(f.notices.empty());
  EXPECT_TRUE(f.focus.empty());

  // Seven decimals: 1.0000001 mm is 1,000,000.1 nm, finer than the 1 nm unit. The text is refused,
  // and the focus goes back to the value field, number 12, so it can be corrected.
  f.editor.distance_value.text = "1.0000001";
  f.act(relation_action::SetValue{4});
  EXPECT_EQ(f.editor.distance_value.error,
            "At most six decimals (1 nm). Finer values are refused, not rounded.");
  EXPECT_EQ(f.focus, std::vector<std::uint32_t>{ui::text_field_id(12)});
}

TEST(SketchPanel, SteppingAndAddRelation) {
  RelationsFixture f;
  f.editor.point_names.text = "P1 P2";
  f.act(relation_action::AddDistance{sketch::Axis::x});
  f.editor.point_names.text = "P1";
  // Axis 2 fixes P1 in both X and Y. Together with the distance before it and the Horizontal after
  // it, this gives the list a first, a middle and a last relation.
  f.act(relation_action::AddFix{2});
  sketch::select_sketch_entity(f.editor, sketch::EntitySelection{sketch::EntityKind::line, 3});
  f.act(relation_action::AddLevel{true});
  // A reference to the editor's own list, so it follows later edits. That is why the size is
  // copied into before ahead of the deletion.
  const auto& rel = f.editor.sketch.relations;
  ASSERT_GE(rel.size(), 3u);
  struct Row {
    const char* name;
    std::optional<sketch::EntityId> from;
    bool next;
    sketch::EntityId to;
  };
  // Stepping wraps round at both ends. With nothing selected, Next and Previous both start at the
  // first relation.
  const Row rows[] = {
      {"next on the last", rel.back().id, true, rel.front().id},
      {"previous on the first", rel.front().id, false, rel.back().id},
      {"next with none", std::nullopt, true, rel.front().id},
      {"previous with none", std::nullopt, false, rel.front().id},
      {"next in the middle", rel[0].id, true, rel[1].id},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sketch::select_relation(f.editor, row.from);
    f.act(relation_action::StepRelation{row.next});
    EXPECT_EQ(f.editor.selected_relation, row.to);
  }
  f.editor.add_relation_open = false;
  // Set so the toggle has something to clear: opening the section drops both the selected relation
  // and the notice.
  f.editor.notice = "something";
  f.act(relation_action::ToggleAddRelation{});
  EXPECT_TRUE(f.editor.add_relation_open);
  EXPECT_EQ(f.editor.selected_relation, std::nullopt);
  EXPECT_EQ(f.editor.notice, std::nullopt);
  // A relation the solver names redundant says so at the end of its row.
  f.editor.relation_status.redundant = {fmt::format("D{}", rel[1].id)};
  const auto rows_now = relation_list_rows(f.editor);
  ASSERT_EQ(rows_now.size(), rel.size());
  EXPECT_FALSE(rows_now[0].text.ends_with(" · redundant"));
  EXPECT_TRUE(rows_now[1].text.ends_with(" · redundant"));
  EXPECT_EQ(rows_now[1].number, rel[1].id);
  const std::size_t before = rel.size();
  f.act(relation_action::DeleteRelation{rel[1].id});
  EXPECT_EQ(f.editor.sketch.relations.size(), before - 1);
}

TEST(SketchPanel, RelationListShowsOnlyWhollyVisibleRows) {
  session::Session s = probed_session();
  // 128 lines whose 256 points are each fixed in X, built as data: the solver takes at most 128
  // points, so commands could not make it, but a stored sketch may hold it.
  sketch::PartSketch big;
  // Each line uses three numbers, its two points first: 1, 2 and 3, then 4, 5 and 6, up to 384 for
  // the last line.
  sketch::EntityId id = 0;
  for (std::int64_t i = 0; i < 128; ++i) {
    big.entities.push_back({++id, sketch::Point{{i * 10 * kNm, 0}}});
    big.entities.push_back({++id, sketch::Point{{i * 10 * kNm, 5 * kNm}}});
    // Braced initialisers are evaluated from left to right, so id has already been raised when the
    // ends are computed: the first line is number 3 and joins 3 - 2 = 1 and 3 - 1 = 2.
    big.entities.push_back({++id, sketch::Line{id - 2, id - 1}});
  }
  for (std::uint64_t i = 0; i < 128; ++i) {
    // The same numbering read backwards: i = 0 gives points 1 and 2, i = 127 gives 382 and 383.
    // The relations themselves are numbered from 385 to 640.
    for (std::uint64_t p : {1 + 3 * i, 2 + 3 * i}) {
      big.relations.push_back({++id, sketch::Fixed{sketch::PointRef::point(p), sketch::Axis::x}});
    }
  }
  big.last_id = id;
  SketchEditor e = sketch::open_sketch_editor(big, id, SketchTool::select);
  ASSERT_EQ(e.sketch.relations.size(), 256u);
  e.relations_view = true;
  SketchHost h(s, std::move(e));
  h.frame();
  // Collects, in list order, the relations whose row text is registered as a control. Rows that
  // are scrolled out of view are not registered, so the result is the visible part of the list.
  const auto relation_rows = [&] {
    std::vector<ui::ControlRecord> out;
    for (const auto& r : h.editor().sketch.relations) {
      if (const auto c = h.host.registry.find(sketch::relation_row_text(r))) out.push_back(*c);
    }
    return out;
  };
  const auto shown = relation_rows();
  ASSERT_GT(shown.size(), 0u);
  EXPECT_LT(shown.size(), 256u);
  // Every registered row lies wholly inside the list, which is at least 48 points high.
  float top = shown.front().rect.y0;
  float bottom = shown.back().rect.y1;
  // The span from the first visible row to the last must be at least 40 points. The 8 points of
  // slack allow for space at the edges where a whole row does not fit.
  EXPECT_GE(bottom - top, 48 - 8);
  // Stepping with Next to the 200th relation brings its row into view within a few frames.
  sketch::select_relation(h.editor(), h.editor().sketch.relations[198].id);
  for (int i = 0; i < 4; ++i) h.frame();  // the part below the list settles
  h.click("Next");
  const std::string target = sketch::relation_row_text(h.editor().sketch.relations[199]);
  EXPECT_EQ(h.editor().selected_relation, h.editor().sketch.relations[199].id);
  bool seen = false;
  // Scrolling may take several frames, so the loop stops at the first one that registers the row
  // and gives up after six.
  for (int i = 0; i < 6 && !seen; ++i) {
    h.frame();
    seen = h.has(target);
  }
  EXPECT_TRUE(seen) << target;
  EXPECT_TRUE(h.control(target).selected);
}

TEST(SketchPanel, RelationsViewSummaries) {
  session::Session s = probed_session();
  SketchEditor e = editor_with({rectangle_at(0, 0)});
  ASSERT_TRUE(
      sketch::apply_sketch_command(
          e, cmd::FixPoint{sketch::PointRef::corner_of(1, sketch::WhichCorner::sw), true, true})
          .has_value());
  e.relations_view = true;
  e.show_free_points = true;
  // An empty list is set by hand to stand for an edit that moved nothing, which has its own text
  // in the summary.
  e.moved_points = std::vector<std::string>{};
  SketchHost h(s, std::move(e));
  EXPECT_EQ(h.control("Free axes").hover_text, "Fully defined: no free axes");
  EXPECT_TRUE(h.has("No free axes: every point is defined."));
  EXPECT_EQ(h.control("Moved points").hover_text, "Last edit moved no point.");
  EXPECT_TRUE(h.has("Relations"));  // back to the relation list
  // While the free points are shown, this button leads back to the relation list; the row checked
  // below can appear once it has been pressed.
  h.click("Relations");
  EXPECT_FALSE(h.editor().show_free_points);
  EXPECT_TRUE(h.has(sketch::relation_row_text(h.editor().sketch.relations.at(0))));
}

}  // namespace
}  // namespace hv::panels

namespace hv::panels {
namespace {

TEST(CurveRelationRows, TheLinksRelationsAreListedAfterThePointRelations) {
  // The 28 is the sketch's last used number, passed on opening as it is for the large sketch
  // above.
  const sketch::SketchEditor editor =
      sketch::open_sketch_editor(sketch::reference_link_sketch(), 28, sketch::SketchTool::select);
  const std::vector<RelationListRow> rows = relation_list_rows(editor);
  ASSERT_EQ(rows.size(), 14u);  // eight point relations, six curve relations
  // Rows 0 to 7 are the point relations, so index 8 is the first curve relation. The leading true
  // marks a relation row, as opposed to a group of free points.
  EXPECT_EQ(rows[8], (RelationListRow{true, 23, "D23 · Concentric · A9 and C11"}));
  EXPECT_EQ(rows[9], (RelationListRow{true, 24, "D24 · Radius · A9 · R 10 mm"}));
  EXPECT_EQ(rows[10].number, 25u);
}

}  // namespace
}  // namespace hv::panels
