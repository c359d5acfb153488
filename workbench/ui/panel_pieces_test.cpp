/*
 * Drives the panel pieces through real ImGui frames and checks what they return, what they record
 * in the accessibility registry and how a click or Enter reaches them. A test gives a Panel its
 * body, runs two frames, looks a control up by its label and clicks the centre of the recorded
 * rectangle. The Panel clears the registry before it draws the body, so a lookup sees the last
 * frame alone. The last test takes the button's place from a headless Panel and then puts the
 * pointer there in a window shot of the same size.
 */
#include "workbench/ui/panel_pieces.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"
#include "workbench/ui/testing/window_shot.hpp"

namespace hv::ui {
namespace {

// Headless frames of one panel body, its controls recorded afresh in every frame.
struct Panel {
  desktop::HeadlessWindow window;
  testing::HostApp app;
  AccessibilityRegistry registry;
  std::function<void()> body = [] {};

  explicit Panel(int width = 600, int height = 300) : window(width, height) {
    apply_style();
    // The lambda keeps this, so a Panel must stay where it was built. It calls whatever body holds
    // at that frame, so a test may assign body after construction.
    app.draw = [this] {
      registry.clear();
      body();
    };
  }
  void frames(int n, const std::function<void(int)>& between = {}) {
    testing::run_frames(window, app, n, between);
  }
  // The control of the last frame with this label (and hover text, when given).
  std::optional<ControlRecord> control(std::string_view label,
                                           std::optional<std::string_view> hover = {}) const {
    // The first match in recording order wins, so controls that share a label need the hover text
    // to tell them apart.
    for (const ControlRecord& c : registry.controls()) {
      if (c.label == label && (!hover || c.hover_text == *hover)) return c;
    }
    return std::nullopt;
  }
  // A press and a release on the control's centre, then one frame more.
  void click(std::string_view label, std::optional<std::string_view> hover = {}) {
    const auto c = control(label, hover);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(c.has_value()) << label;
    testing::click_centre(window, app, c->rect);
  }
};

TEST(PanelPieces, PathActionRow) {
  // With a refusal neither the click nor Enter may make the row return true; without one each does
  // so in exactly one frame.
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "with a reason" : "without");
    Panel p;
    std::string buffer;
    const std::optional<std::string> reason =
        refused ? std::optional<std::string>("Another project request is running.") : std::nullopt;
    std::vector<bool> results;
    p.body = [&] { results.push_back(path_action_row("Returned file", "Returned file path", buffer, "Review", reason, p.registry)); };
    p.frames(2);
    const auto button = p.control("Review");
    ASSERT_TRUE(button.has_value());
    EXPECT_EQ(button->kind, ControlKind::button);
    EXPECT_EQ(button->enabled, !refused);
    EXPECT_EQ(button->hover_text, reason.value_or(""));

    results.clear();
    p.click("Review");
    // The count covers all frames of the click, so a click reported both on press and on release
    // would give 2 and fail.
    EXPECT_EQ(std::count(results.begin(), results.end(), true), refused ? 0 : 1);

    // Into the field (left of the button), type, then Enter.
    p.frames(3, [&](int i) {
      // 40 points left of the button lies inside the field: the gap between them is 6 and the
      // field is at least 120 wide.
      p.window.set_pointer(button->rect.x0 - 40, (button->rect.y0 + button->rect.y1) / 2);
      p.window.set_mouse_button(0, i == 1);
    });
    p.window.add_text("/w/ret.json");
    results.clear();
    p.frames(4, [&](int i) { p.window.set_key(ImGuiKey_Enter, i == 2); });
    EXPECT_EQ(buffer, "/w/ret.json");
    // One result per frame: the key goes down at step 2, so only the third can be true, and with a
    // refusal even that one stays false.
    EXPECT_EQ(results, (std::vector<bool>{false, false, !refused, false}));
  }
}

TEST(PanelPieces, PathFieldKeepsItsMinimumWidth) {
  Panel p(200, 200);
  std::string buffer;
  float left = 0;
  p.body = [&] {
    // Read before the row draws, because drawing moves the cursor. In a window 200 wide the button
    // leaves too little room, so the field stops at 120 and the button starts 126 from here.
    left = ImGui::GetCursorScreenPos().x;
    path_action_row("Work file", "Work file path", buffer, "Re-issue", std::nullopt, p.registry);
  };
  p.frames(2);
  const auto button = p.control("Re-issue");
  ASSERT_TRUE(button.has_value());
  // The field, then one item spacing (6 points), then the button.
  EXPECT_FLOAT_EQ(button->rect.x0 - left, kMinPathFieldWidth + 6);
  // label_width already holds 12 for two item spacings, and a further 12 comes off: a caption 50
  // wide would leave 1000 - 62 - 12 = 926.
  EXPECT_FLOAT_EQ(path_field_width(1000, "Re-issue"), 1000 - label_width("Re-issue") - 12);
}

TEST(PanelPieces, LongValues) {
  const auto micro = [](int n) {
    std::string s;
    // This character takes two bytes in UTF-8, so micro(48) is exactly 96 bytes, at the limit and
    // not long, while micro(49) is 98.
    for (int i = 0; i < n; ++i) s += "\u00b5";
    return s;
  };
  struct Row {
    const char* name;
    LongValue value;
    bool is_long;
    std::string summary;
  };
  const Row rows[] = {
      {"4 items", std::vector<std::string>{"a", "b", "c", "d"}, false, "4 items"},
      {"5 items", std::vector<std::string>{"a", "b", "c", "d", "e"}, true, "5 items"},
      {"96 bytes", std::string(96, 'x'), false, "96 characters"},
      {"97 bytes", std::string(97, 'x'), true, "97 characters"},
      // Bytes count, not characters.
      {"48 two-byte characters", micro(48), false, "96 characters"},
      {"49 two-byte characters", micro(49), true, "98 characters"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_long_value(row.value), row.is_long);
    EXPECT_EQ(long_value_summary(row.value), row.summary);
  }
  EXPECT_EQ(long_value_text(LongValue{std::vector<std::string>{"p1", "p2"}}), "p1, p2");
}

TEST(PanelPieces, LongValueRowsExpandByKey) {
  Panel p;
  std::set<std::string> expanded;
  const LongValue parts = std::vector<std::string>{"a", "b", "c", "d", "e"};
  const LongValue shortlist = std::vector<std::string>{"a", "b"};
  p.body = [&] {
    // r1 and r2 have the same label and value, so only the key in the hover text separates them,
    // and expanding one must leave the other collapsed.
    long_value_row("r1", "Parts", parts, expanded, p.registry);
    long_value_row("r2", "Parts", parts, expanded, p.registry);
    long_value_row("r3", "Parts", shortlist, expanded, p.registry);
  };
  p.frames(2);
  ASSERT_TRUE(p.control("Show all", "Parts (r1)").has_value());
  ASSERT_TRUE(p.control("Show all", "Parts (r2)").has_value());
  EXPECT_FALSE(p.control("Show all", "Parts (r3)").has_value());  // shown whole

  p.click("Show all", "Parts (r1)");
  EXPECT_EQ(expanded, (std::set<std::string>{"r1"}));
  // The click helper runs one frame after the release, so the row has been recorded again in its
  // new state.
  EXPECT_TRUE(p.control("Hide", "Parts (r1)").has_value());
  EXPECT_TRUE(p.control("Show all", "Parts (r2)").has_value());

  p.click("Hide", "Parts (r1)");
  EXPECT_EQ(expanded, std::set<std::string>{});
  EXPECT_TRUE(p.control("Show all", "Parts (r1)").has_value());
}

TEST(PanelPieces, SketchPanelPieces) {
  Panel p;
  bool relations = false;
  int switched = 0;
  int picked = 0;
  p.body = [&] {
    if (sketch_panel_switch(relations, 3, p.registry)) {
      ++switched;
      relations = !relations;
    }
    if (sketch_list_entry({"Horizontal P1 P2", true, true}, p.registry)) ++picked;
    sketch_list_entry({"P3 x is free", false, false}, p.registry);
  };
  p.frames(2);
  const auto button = p.control("Relations (3)");
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(button->hover_text, "Switch between the sketch's properties and its relations");
  p.click("Relations (3)");
  // The switch must report a click in one frame only; a second true would flip relations back and
  // count 2.
  EXPECT_EQ(switched, 1);
  EXPECT_TRUE(p.control("Properties").has_value());

  const auto entry = p.control("Horizontal P1 P2");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->kind, ControlKind::selectable);
  EXPECT_TRUE(entry->selected);
  EXPECT_EQ(p.control("P3 x is free")->kind, ControlKind::label);
  p.click("Horizontal P1 P2");
  EXPECT_EQ(picked, 1);
}

TEST(PanelPieces, HeaderButtonsRunTheirCommands) {
  Panel p;
  std::vector<int> ran;
  const RunCommand run = [&](std::uint8_t id) {
    ran.push_back(id);
    return true;
  };
  p.body = [&] {
    // Both captions are "Close", so the test finds the buttons by their accessible labels.
    library_panel_header_close(run, p.registry);
    project_panel_close(run, p.registry);
  };
  p.frames(2);
  EXPECT_EQ(p.control("Close library")->hover_text, "Close the Parts Library (Esc)");
  p.click("Close library");
  p.click("Close project");
  EXPECT_EQ(ran, (std::vector<int>{41, 42}));
}

// The disabled button under the real pointer: it is hovered, shows its reason as a tooltip, and
// the registry has it disabled with that hover text.
TEST(PanelPieces, DisabledPathActionUnderTheRealPointer) {
  const std::string reason = "Another project request is running.";
  std::string buffer;
  AccessibilityRegistry registry;
  const auto row = [&] {
    registry.clear();
    path_action_row("Returned file", "Returned file path", buffer, "Review", reason, registry);
  };
  // Where the button is, from headless frames of the same size.
  std::optional<ControlRecord> button;
  {
    // The scope ends the headless window before shoot_window runs; only the copied record outlives
    // it.
    Panel p(480, 120);
    p.body = [&] { path_action_row("Returned file", "Returned file path", buffer, "Review", reason, p.registry); };
    p.frames(2);
    button = p.control("Review");
  }
  ASSERT_TRUE(button.has_value());
  bool hovered = false;
  bool tooltip = false;
  std::optional<ControlRecord> seen;
  const auto image = testing::shoot_window(
      "disabled path action", 480, 120,
      [&] {
        row();
        // This asks about the last item submitted, so nothing may be drawn between the row and
        // this line. Without the flag ImGui reports a disabled item as not hovered.
        hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
        // ImGui's internal name for its first tooltip window. The window object outlives the
        // tooltip, so Active tells whether it was drawn in this frame.
        const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        tooltip = tip != nullptr && tip->Active;
        seen = registry.find("Review");
      },
      ImVec2{(button->rect.x0 + button->rect.x1) / 2, (button->rect.y0 + button->rect.y1) / 2});
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_TRUE(hovered);
  EXPECT_TRUE(tooltip);
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->enabled);
  EXPECT_EQ(seen->hover_text, reason);
}

}  // namespace
}  // namespace hv::ui
