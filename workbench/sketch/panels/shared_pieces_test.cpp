/*
 * Runs the pieces in headless ImGui frames and checks what they return, record and draw.
 * PieceFrame keeps one draw callback, and stepping a frame calls it inside a window that fills the
 * display; the tests then read the registry, the widget's response or the number of vertices.
 * FieldFixture adds a workbench with one of the two commands open, which decides the field numbers
 * that may be drawn. Tests that draw repeatedly empty the registry in between, so that a lookup
 * sees the records of one frame only.
 */
#include "workbench/sketch/panels/shared_pieces.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "workbench/sketch/panels/testing/panels_testing.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;

// One piece drawn in a full window of the headless twin.
class PieceHost : public desktop::WindowApp {
 public:
  // Does nothing by default, so a frame stepped before a test sets its piece is still valid.
  std::function<void()> draw = [] {};
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass&) override {
    // Position and size apply to the next window begun, so they must come before Begin.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##piece", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    draw();
    ImGui::End();
  }
};

// Bases are constructed in the order listed, so the PieceHost exists before HeadlessInput receives
// a reference to it. Swapping them would pass on an object not yet constructed.
struct PieceFrame : PieceHost, HeadlessInput {
  PieceFrame() : HeadlessInput(static_cast<PieceHost&>(*this)) {}
  // The callback stays set after the call, so later frames draw it again; whatever it captures by
  // reference must live until it is replaced or the last frame is done.
  void run(std::function<void()> body) {
    draw = std::move(body);
    frame();
  }
  // Adds up the vertices of all draw lists of the latest frame. Comparing two frames that differ
  // only in their text shows how many glyphs were added or lost.
  [[nodiscard]] int vertices() const {
    int n = 0;
    const ImDrawData* data = window.draw_data();
    for (int i = 0; i < data->CmdListsCount; ++i) n += data->CmdLists[i]->VtxBuffer.Size;
    return n;
  }
};

// A panel workbench over a session of its own, with one of the two commands open.
struct FieldFixture {
  session::Session s = worker_session();
  PieceFrame f;
  ui::AccessibilityRegistry registry;
  const ui::Palette theme = ui::make_palette(false);
  TreeItem selected;
  ExtrudeCommandState extrude;
  sketch::SketchEditor editor = sketch::open_sketch_editor({}, 0, sketch::SketchTool::select);
  // Built from the members above it. Members are constructed in declaration order, so the session,
  // selection, registry and palette have to stay declared before it.
  PanelWorkbench wb{s, selected, registry, theme};

  // The workbench is pointed at this object's own editor or extrude state, so a copied fixture
  // would still refer to the one it came from.
  explicit FieldFixture(bool sketch_open) {
    if (sketch_open) {
      wb.sketch_editor = &editor;
    } else {
      wb.extrude = &extrude;
    }
  }
};

TEST(SharedPanels, EmptyFieldRowShowsHintAndUnit) {
  FieldFixture x(false);
  PieceFrame& f = x.f;
  ui::AccessibilityRegistry& registry = x.registry;
  ExtrudeCommandState& extrude = x.extrude;
  PanelWorkbench& wb = x.wb;
  f.run([&] { (void)command_field_row(wb, 2, "Depth", "e.g. 10"); });
  const auto row = registry.find("Depth");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->kind, ui::ControlKind::text_field);
  // The 60-point label box, the 92-point field and "mm", 6 points apart.
  EXPECT_NEAR(row->rect.width(), 60 + 6 + 92 + 6 + text_width("mm"), 1);
  // The baseline for both comparisons below: the label, the unit and the frame stay the same, so a
  // difference comes from the field's content.
  const int with_hint = f.vertices();
  registry.clear();
  f.run([&] { (void)command_field_row(wb, 2, "Depth", ""); });
  // The hint's six glyphs ("e.g. 10" less its space), four vertices each.
  EXPECT_EQ(with_hint - f.vertices(), 6 * 4);
  // A text in the field hides the hint.
  extrude.depth_text = "1";
  registry.clear();
  f.run([&] { (void)command_field_row(wb, 2, "Depth", "e.g. 10"); });
  // The field now shows the single glyph "1" in place of the hint's six, which is five glyphs or
  // 20 vertices fewer.
  EXPECT_EQ(with_hint - f.vertices(), 5 * 4);
}

TEST(SharedPanels, FieldRowsEditTheirCommandsTexts) {
  FieldFixture x(true);
  PieceFrame& f = x.f;
  ui::AccessibilityRegistry& registry = x.registry;
  sketch::SketchEditor& editor = x.editor;
  PanelWorkbench& wb = x.wb;
  struct Row {
    int field;
    bool relation_row;
    std::string* text;
  };
  // Fields 11 and 12 are listed twice because both kinds of row must reach the same strings.
  const Row rows[] = {{0, false, &editor.fields[sketch::kFieldWidth].text},
                      {1, false, &editor.fields[sketch::kFieldHeight].text},
                      {7, false, &editor.fields[sketch::kFieldX].text},
                      {8, false, &editor.fields[sketch::kFieldY].text},
                      {9, false, &editor.fields[sketch::kFieldDiameter].text},
                      {10, false, &editor.point_names.text},
                      {11, false, &editor.typed_distance.text},
                      {12, false, &editor.distance_value.text},
                      {11, true, &editor.typed_distance.text},
                      {12, true, &editor.distance_value.text}};
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("field {}{}", row.field, row.relation_row ? " (relation row)" : ""));
    // Emptying all the texts first means that the "42" found below was typed in this round, and
    // not left by an earlier row editing the same string.
    for (auto* text : {&editor.fields[0].text, &editor.fields[1].text, &editor.fields[2].text,
                       &editor.fields[3].text, &editor.fields[4].text, &editor.point_names.text,
                       &editor.typed_distance.text, &editor.distance_value.text}) {
      text->clear();
    }
    ui::TextFieldResponse r;
    // Runs once per frame, so it clears the registry itself and overwrites `r`; the checks see the
    // latest frame's response.
    const auto draw = [&] {
      registry.clear();
      r = row.relation_row ? relation_field_row(wb, row.field, "Row", "")
                           : command_field_row(wb, row.field, "Row", "");
    };
    f.run(draw);
    // The first frame only serves to learn where the field lies, so that the typing below can be
    // aimed at its middle.
    const ui::Rect field = r.rect;
    EXPECT_FLOAT_EQ(field.width(), row.relation_row ? 128 : 92);
    f.draw = draw;
    f.type_at((field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2, "42");
    EXPECT_EQ(*row.text, "42");
    // Enter ends the edit and is reported.
    f.window.set_key(ImGuiKey_Enter, true);
    f.frame();
    EXPECT_TRUE(r.entered);
    // With the key released, one more frame shows that `entered` is not kept from the frame
    // before.
    f.window.set_key(ImGuiKey_Enter, false);
    f.frame();
    EXPECT_FALSE(r.entered);
  }
}

TEST(SharedPanels, OkCancelChoice) {
  struct Row {
    const char* name;
    bool ok;
    bool cancel;
    std::optional<CommandId> chosen;
  };
  const Row rows[] = {{"neither", false, false, std::nullopt},
                      {"OK", true, false, command::ok},
                      {"Cancel", false, true, command::cancel},
                      {"both: OK wins", true, true, command::ok}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ok_cancel_choice(row.ok, row.cancel), row.chosen);
  }
  // Drawn without a click it gives none.
  PieceFrame f;
  ui::AccessibilityRegistry registry;
  // Starts as OK so that the empty result can only come from the row having run and assigned it.
  std::optional<CommandId> chosen = command::ok;
  f.run([&] { chosen = ok_cancel_row(ui::make_palette(false), "tip", registry); });
  EXPECT_EQ(chosen, std::nullopt);
  EXPECT_EQ(registry.find("OK")->hover_text, "tip");
  EXPECT_LT(registry.find("OK")->rect.x1, registry.find("Cancel")->rect.x0);
}

TEST(SharedPanelsDeathTest, FieldRowsOutsideTheirCommandEndTheProgram) {
  // In this style the child process runs the test binary afresh up to the death test, instead of
  // carrying on from a bare fork, which is unreliable once threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    bool sketch_open;
    bool relation_row;
    int field;
    const char* message;
  };
  // The cases cover the wrong command being open, a number no command has, and a number a relation
  // row doesn't accept. Field 10 is valid in a command row while the sketch is open, so the fourth
  // case tests the relation guard alone.
  const Row rows[] = {
      {"depth while the sketch command is open", true, false, 2,
       "internal error: entered unreachable code: a field is only shown inside its command"},
      {"a sketch field while the extrude command is open", false, false, 7,
       "internal error: entered unreachable code: a field is only shown inside its command"},
      {"a field number of no command", true, false, 5,
       "internal error: entered unreachable code: a field is only shown inside its command"},
      {"a relation row for Points", true, true, 10,
       "internal error: entered unreachable code: a relation field is only shown in the Relations "
       "view"},
      {"a relation row while the extrude command is open", false, true, 11,
       "internal error: entered unreachable code: a relation field is only shown in the Relations "
       "view"},
  };
  // The fixture is built inside the statement given to EXPECT_DEATH, so it is created only in the
  // child process that is meant to end.
  const auto draw_field = [](const Row& row) {
    FieldFixture x(row.sketch_open);
    PanelWorkbench& wb = x.wb;
    x.f.run([&] {
      if (row.relation_row) {
        (void)relation_field_row(wb, row.field, "Points", "");
      } else {
        (void)command_field_row(wb, row.field, "Depth", "");
      }
    });
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The message is a regular expression searched for in the child's error output, so other text
    // around it doesn't matter.
    EXPECT_DEATH(draw_field(row), row.message);
  }
}

TEST(SharedPanels, EventLogShowsEveryEntryNewestLast) {
  PieceFrame f;
  ui::EventLog log;
  for (int i = 0; i < 500; ++i) {
    log.push_activity(static_cast<std::uint64_t>(i), ui::EventKind::info, std::nullopt,
                      "entry " + std::to_string(i));
  }
  ui::AccessibilityRegistry registry;
  // One frame is enough: rows are recorded even when they lie outside the visible part of the
  // scroll area.
  f.run([&] { event_log_panel(log, ui::make_palette(false), registry); });
  std::vector<ui::ControlRecord> rows;
  for (const auto& c : registry.controls()) {
    if (c.label.find("entry ") != std::string::npos) rows.push_back(c);
  }
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_TRUE(rows.front().label.ends_with("entry 0"));
  EXPECT_TRUE(rows.back().label.ends_with("entry 499"));
  // Strictly growing top edges show that the rows run downwards in the order of the entries, with
  // no two at the same height.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i].rect.y0, rows[i - 1].rect.y0);
}

TEST(SharedPanels, EventLogFollowsItsNewestEntry) {
  PieceFrame f;
  ui::EventLog log;
  const auto push = [&log](int i) {
    log.push_activity(static_cast<std::uint64_t>(i), ui::EventKind::info, std::nullopt,
                      "entry " + std::to_string(i));
  };
  for (int i = 0; i < 40; ++i) push(i);
  ui::AccessibilityRegistry registry;
  float top = 0;
  float bottom = 0;
  // Replaces the registry before each frame, so afterwards it holds the last frame's rectangles,
  // which is where the rows ended up after scrolling.
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      registry = {};
      f.run([&] {
        // The fixed host of 160 points limits the height the log panel finds available, so 40
        // entries can't all be in view.
        ImGui::BeginChild("log host", ImVec2(400, 160));
        top = ImGui::GetWindowPos().y;
        bottom = top + 160;
        event_log_panel(log, ui::make_palette(false), registry);
        ImGui::EndChild();
      });
    }
  };
  // An entry counts as shown only when its whole height lies within the host, with half a point of
  // tolerance at the bottom. One that was not recorded counts as not shown.
  const auto shown = [&](int i) {
    const std::string tail = " entry " + std::to_string(i);
    for (const auto& c : registry.controls()) {
      if (c.label.ends_with(tail)) return c.rect.y0 >= top && c.rect.y1 <= bottom + 0.5f;
    }
    return false;
  };
  // A scroll request takes effect in a later frame, so a single frame would not yet show the
  // newest entry.
  frames(3);
  EXPECT_TRUE(shown(39));
  // Proves that the list overflows; if everything fitted, the checks on the newest entry would
  // pass without any scrolling.
  EXPECT_FALSE(shown(0));
  push(40);
  // The first frame draws the new entry and asks for the scroll, and the second shows it in place.
  frames(2);
  EXPECT_TRUE(shown(40)) << "a new entry is scrolled into view";
}

TEST(SharedPanels, PartRowIsCutAndWholeOnHover) {
  PieceFrame f;
  ui::AccessibilityRegistry registry;
  // Eighty characters in one unbroken word are far too wide for the 160-point child below, so the
  // text has to be cut.
  const std::string id = "D-" + std::string(80, 'x');
  float right = 0;
  f.run([&] {
    ImGui::BeginChild("narrow", ImVec2(160, 100));
    // Read inside the child, where GetWindowPos gives the child's own corner and not the host
    // window's.
    right = ImGui::GetWindowPos().x + 160;
    feature_tree_part_row(ui::make_palette(false), id, registry);
    ImGui::EndChild();
  });
  const auto row = registry.find("Part " + id);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->hover_text, "Part " + id);
  EXPECT_LE(row->rect.x1, right);
  // A height below two lines shows that the text was cut and not wrapped.
  EXPECT_LT(row->rect.y1 - row->rect.y0, 2 * ImGui::GetTextLineHeight());
}

TEST(SharedPanels, ReturnedFilesEditorIsFourRowsWide) {
  PieceFrame f;
  std::string paths;
  ui::TextFieldResponse r;
  f.run([&] { r = returned_files_editor(paths, 640); });
  EXPECT_FLOAT_EQ(r.rect.width(), 640);
  // Four lines of text plus the frame padding above and below them.
  EXPECT_FLOAT_EQ(r.rect.height(),
                  4 * ImGui::GetTextLineHeight() + 2 * ImGui::GetStyle().FramePadding.y);
}

}  // namespace
}  // namespace hv::panels
