/*
 * Drives the whole workbench in a headless window and checks the part panels through the labels in
 * the accessibility registry and the state the app ends in. The Workbench helpers pair each input
 * with frames, because the app sees a press, a release or typed text only when a pass runs. After
 * a command opens or closes, the tests run one more frame before they look for the labels of the
 * panel that takes its place.
 */
#include "workbench/shell/part_panels_hook.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/testing/window_input.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

// Nanometres in a millimetre: the part stores lengths as whole nanometres, so 40 mm is 40'000'000.
constexpr std::uint64_t kMm = 1'000'000;

// The workbench in the headless twin of its window, with the part panels in its layout.
struct Workbench {
  desktop::HeadlessWindow window;
  WorkbenchApp app{StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}})};

  Workbench() { frame(); }
  void frame() {
    window.advance_time(0.016);
    (void)window.run_pass(app);
  }
  // A missing label fails the test but still returns an empty record, so the test runs on and
  // later checks may fail as a consequence.
  ui::ControlRecord control(std::string_view label) {
    const auto c = app.registry().find(label);
    if (!c) ADD_FAILURE() << "no control " << label;
    return c.value_or(ui::ControlRecord{});
  }
  bool has(std::string_view label) { return app.registry().find(label).has_value(); }
  void button(bool down) {
    window.set_mouse_button(0, down);
    frame();
  }
  void click(std::string_view label) {
    ui::testing::click_at(window, control(label).rect, [this] { frame(); });
    frame();
  }
  // Time moves only 16 ms a frame, so the second press follows the first soon enough to count as a
  // double click; click has already left the pointer on the control.
  void double_click(std::string_view label) {
    click(label);
    button(true);
    button(false);
    frame();
  }
  void press(ImGuiKey key) {
    ui::testing::press_key(window, key, [this] { frame(); });
  }
  void type_depth(const char* text) {
    const ui::Rect r = control("Depth").rect;
    // The click lands 100 units right of the record's left edge, at mid height, to give the text
    // input the focus.
    window.set_pointer(r.x0 + 60 + 40, (r.y0 + r.y1) / 2);
    frame();
    button(true);
    button(false);
    // Ctrl+A selects the old text so that the added text replaces it: with 10 in the field, typing
    // 12.5 must not give 1012.5.
    ImGui::GetIO().KeyCtrl = true;
    window.set_key(ImGuiKey_A, true);
    frame();
    window.set_key(ImGuiKey_A, false);
    ImGui::GetIO().KeyCtrl = false;
    frame();
    window.add_text(text);
    frame();
  }
  // The 40 × 20 mm rectangle extruded 10 mm.
  void make_box() {
    // A failed ASSERT returns only from this helper; the calling test goes on.
    session::Session& s = app.session();
    ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
    ASSERT_TRUE(
        s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
    frame();
  }
};

TEST(PartPanels, ShellLayoutShowsTheTreeAndDetails) {
  Workbench w;
  const std::string part = "Part " + w.app.session().part().id;
  EXPECT_TRUE(w.has(part));
  EXPECT_TRUE(w.has("Front Plane"));
  EXPECT_TRUE(w.has("Start with Sketch on the Front Plane, or search commands (Cmd/Ctrl+K)."));
  EXPECT_EQ(w.control("Sketch").kind, ui::ControlKind::button);
  // The tree's selection is the workbench's.
  w.click("Top Plane");
  EXPECT_EQ(w.app.selection, Selection::top_plane);
  EXPECT_TRUE(w.has("XZ, not sketchable here"));
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::none);
}

TEST(PartPanels, ShellRunsTheRowsCommands) {
  Workbench w;
  w.make_box();
  // Sketch1 sits one level under Boss-Extrude1, and that level indents it by 18 units.
  EXPECT_FLOAT_EQ(w.control("Sketch1").rect.x0 - w.control("Boss-Extrude1").rect.x0, 18);
  // A plane row runs nothing, not even on a double click.
  w.double_click("Front Plane");
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::none);
  EXPECT_EQ(w.app.selection, Selection::front_plane);

  w.double_click("Sketch1");
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::sketch_editor);
  // Ends the sketch command directly, without OK or Cancel, so the next step starts with no open
  // command.
  w.app.open_command = std::monostate{};
  w.frame();

  w.click("Boss-Extrude1");
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::none);
  w.press(ImGuiKey_Enter);
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::depth_entry);
  w.frame();
  EXPECT_TRUE(w.has("Boss-Extrude1 (editing)"));
  EXPECT_TRUE(w.has("Result"));
}

TEST(PartPanels, ShellRefusesABadDepthOnOk) {
  Workbench w;
  w.make_box();
  w.double_click("Boss-Extrude1");
  ASSERT_EQ(w.app.open_command_kind(), OpenCommand::depth_entry);
  w.frame();
  EXPECT_TRUE(w.has("Reads as 10 mm."));
  w.type_depth("abc");
  EXPECT_TRUE(w.has("Depth: Not a number. Type a length such as 40 or 12.5."));
  // Enter in the field runs OK, which the dispatcher refuses with its text.
  w.press(ImGuiKey_Enter);
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::depth_entry);
  EXPECT_TRUE(w.has(
      "Depth: Not a number. Type a length such as 40 or 12.5. Fix it to continue, or Cancel."));
  w.type_depth("12.5");
  EXPECT_TRUE(w.has("Reads as 12.5 mm."));
  w.press(ImGuiKey_Enter);
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::none);
  // 12.5 mm is 12.5 × 1'000'000 = 12'500'000 nm, so the typed fraction reached the part whole.
  EXPECT_EQ(w.app.session().part().content.extrusion->depth_nm, 12'500'000u);
}

TEST(SketchPanel, ShellShowsItWhileTheSketchIsOpen) {
  Workbench w;
  w.make_box();
  w.double_click("Sketch1");
  ASSERT_EQ(w.app.open_command_kind(), OpenCommand::sketch_editor);
  w.frame();
  EXPECT_TRUE(w.has("Relations (0)"));
  EXPECT_TRUE(w.has("R1 · rectangle"));
  EXPECT_TRUE(w.has("Result"));  // the details under it
  // Its OK runs the dispatcher's OK: the sketch command ends and the tree comes back.
  w.click("OK");
  EXPECT_EQ(w.app.open_command_kind(), OpenCommand::none);
  w.frame();
  EXPECT_TRUE(w.has("Boss-Extrude1"));
}

TEST(PartPanels, TreeItemsRoundTrip) {
  Workbench w;
  const panels::TreeItem items[] = {
      std::nullopt,
      panels::tree_item::Plane{0},
      panels::tree_item::Plane{1},
      panels::tree_item::Plane{2},
      panels::tree_item::Sketch1{},
      panels::tree_item::BossExtrude1{},
      panels::tree_item::SketchEntity{7},
  };
  for (const auto& item : items) {
    select_tree_item(w.app, item);
    EXPECT_EQ(tree_item_of(w.app), item);
  }
}

}  // namespace
}  // namespace hv::shell
