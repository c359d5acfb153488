/*
 * Checks the icon button together with the text and focus helpers of the same toolkit, using real
 * ImGui frames in a headless window. The button tests draw through in_frame and then read back
 * what the registry recorded, so they verify geometry and state without looking at pixels. The
 * focus ring test runs its own app instead and measures the vertices that were added to the
 * foreground draw list. Values needed after a frame are captured by reference inside the draw
 * function, and the expectations on them follow once the frames have run.
 */
#include "workbench/ui/icon_button.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::ui {
namespace {

// Runs `draw` in one headless frame inside a plain window, with the style applied.
void in_frame(const std::function<void()>& draw, int frames = 1) {
  // Holds the draw function by pointer, which is enough because every pass runs before in_frame
  // returns.
  struct App : desktop::WindowApp {
    const std::function<void()>* draw;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({1280, 720});
      ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
      (*draw)();
      ImGui::End();
    }
  } app;
  app.draw = &draw;
  desktop::HeadlessWindow window;
  apply_style();
  // All passes share one window, so ImGui state such as a focus request carries over from one
  // frame to the next.
  for (int i = 0; i < frames; ++i) window.run_pass(app);
}

TEST(IconButton, Sizes) {
  AccessibilityRegistry registry;
  float label_width = 0;
  in_frame([&] {
    const Rgba accent = rgba_from_hex(0x1f6fd1ff);
    icon_button({"Zoom to Fit", accent, 0, IconKind::zoom_to_fit, false, false, true}, registry);
    icon_button({"Rebuild", accent, 0, IconKind::rebuild, false, true, false}, registry);
    icon_button({"Search commands", accent, 220, IconKind::search, false, true, false}, registry);
    ImFont* font = text_style_font(TextStyle::button);
    // Measured inside the frame with the font and size that the button itself uses, so the
    // expected width follows the style's font.
    label_width = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "Rebuild").x;
  });
  const auto icon_only = registry.find("Zoom to Fit");
  ASSERT_TRUE(icon_only.has_value());
  EXPECT_EQ(icon_only->kind, ControlKind::button);
  // 32 is the 18 of the icon square plus 7 of padding on either side.
  EXPECT_EQ(icon_only->rect.width(), 32);
  EXPECT_EQ(icon_only->rect.height(), 24);
  const auto labelled = registry.find("Rebuild");
  ASSERT_TRUE(labelled.has_value());
  // 38 is the 32 of the icon-only button plus the gap of 6 before the label.
  EXPECT_FLOAT_EQ(labelled->rect.width(), label_width + 38);
  EXPECT_GE(labelled->rect.height(), 24);
  const auto search = registry.find("Search commands");
  ASSERT_TRUE(search.has_value());
  // The minimum width applies because the padding, icon and label together need less than 220.
  EXPECT_EQ(search->rect.width(), 220);
  EXPECT_TRUE(search->enabled);
}

TEST(IconButton, RecordsSelectedAndDisabled) {
  AccessibilityRegistry registry;
  in_frame([&] {
    icon_button({"Select", rgba_from_hex(0x1f6fd1ff), 0, IconKind::select, true, false, false},
                registry);
    // The description has no disabled field: the button reads the state from ImGui's current item
    // flags, which this call sets.
    ImGui::BeginDisabled();
    icon_button({"Delete", rgba_from_hex(0xb3302aff), 0, IconKind::delete_, false, false, false},
                registry);
    ImGui::EndDisabled();
  });
  // The registry lists controls in drawing order, so index 0 is Select and index 1 is Delete.
  ASSERT_EQ(registry.controls().size(), 2u);
  EXPECT_TRUE(registry.controls()[0].selected);
  EXPECT_TRUE(registry.controls()[0].enabled);
  EXPECT_FALSE(registry.controls()[1].selected);
  EXPECT_FALSE(registry.controls()[1].enabled);
}

TEST(TextStyles, HintWrapsInANarrowPanel) {
  float width = 0;
  float height = 0;
  float line = 0;
  in_frame([&] {
    ImGui::BeginChild("narrow", {120, 400}, false);
    // The spaces split the 60 characters into words of 5, 11, 12, 13 and 15, which gives the text
    // places to break.
    hint_text(std::string(60, 'x').replace(5, 1, " ").replace(17, 1, " ").replace(30, 1, " ").replace(44, 1, " "),
              make_palette(false));
    // ImGui reports the size of the last item, so this has to come straight after the hint text
    // and before the child window ends.
    width = ImGui::GetItemRectSize().x;
    height = ImGui::GetItemRectSize().y;
    line = text_style_font(TextStyle::body)->FontSize;
    ImGui::EndChild();
  });
  EXPECT_LE(width, 120);
  // More than two and a half line heights means that the text took at least three lines.
  EXPECT_GE(height, 2.5f * line);
}

TEST(TextStyles, ModalWidth) {
  struct Case {
    float available;
    float maximum;
    float expected;
  };
  // The expected widths leave 80 of the available width free, so 600 gives 520, but never go below
  // 280: 300 would leave 220 and gives 280. A width that is not a number gives the maximum.
  const Case cases[] = {
      {1280, 560, 560}, {600, 560, 520}, {300, 560, 280}, {0, 560, 280},
      {std::nanf(""), 560, 560},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.available);
    EXPECT_EQ(modal_width(c.available, c.maximum), c.expected);
  }
}

TEST(TextStyles, FocusedWidget) {
  std::optional<std::uint32_t> nothing, viewport, field, nav;
  ImGuiID field_id = 0;
  ImGuiID nav_id = 0;
  static char buffer[32] = "";
  int frame = 0;
  AccessibilityRegistry registry;
  in_frame(
      [&] {
        ++frame;
        if (frame == 1) {
          nothing = focused_widget(false);
          viewport = focused_widget(true);
          // The request is for the next item, the text field, and takes effect in a later frame;
          // the field's focus is therefore read in frame 3.
          ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputText("Depth", buffer, sizeof buffer);
        field_id = ImGui::GetItemID();
        // Passing true here shows that an active text field takes precedence over the viewport.
        if (frame == 3) field = focused_widget(true);
        icon_button({"OK", rgba_from_hex(0x23783eff), 0, IconKind::ok, false, false, false},
                    registry);
        nav_id = ImGui::GetItemID();
        if (frame == 3) {
          // The text field must give up its active state first, or it would still be the focused
          // widget when the button is tested.
          ImGui::ClearActiveID();
          ImGui::SetFocusID(nav_id, ImGui::GetCurrentWindow());
          // SetFocusID can switch the navigation highlight off, so it is switched on again after
          // that call.
          ImGui::GetCurrentContext()->NavDisableHighlight = false;
          nav = focused_widget(false);
        }
      },
      3);
  EXPECT_FALSE(nothing.has_value());
  EXPECT_EQ(viewport, kViewportWidgetId);
  EXPECT_EQ(field, field_id);
  EXPECT_EQ(nav, nav_id);
}

TEST(TextStyles, FocusRingPlacement) {
  AccessibilityRegistry registry;
  registry.record_widget_rect(7, {100, 100, 132, 124});
  registry.record_widget_rect(kViewportWidgetId, {232, 100, 1280, 692});
  // Clearing ends the recorded frame; the rings below are still placed from the rectangles
  // recorded before it.
  registry.clear();
  struct Ring {
    std::optional<std::uint32_t> focused;
    // The extremes start inverted, so the first vertex replaces all four of them.
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    int vertices = 0;
  };
  // In order: no focus, an ordinary widget, the viewport, and an id that was never recorded.
  Ring rings[] = {{std::nullopt}, {7}, {kViewportWidgetId}, {12345}};
  struct App : desktop::WindowApp {
    AccessibilityRegistry* registry;
    Ring* ring;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      ImDrawList* list = ImGui::GetForegroundDrawList();
      // Only vertices from this index on belong to the ring, so anything already in the list is
      // left out of the measurement.
      const int first = list->VtxBuffer.Size;
      draw_focus_ring(*registry, make_palette(false), ring->focused);
      for (int i = first; i < list->VtxBuffer.Size; ++i) {
        const ImVec2 p = list->VtxBuffer[i].pos;
        ring->min_x = std::min(ring->min_x, p.x);
        ring->max_x = std::max(ring->max_x, p.x);
        ring->min_y = std::min(ring->min_y, p.y);
        ring->max_y = std::max(ring->max_y, p.y);
      }
      ring->vertices = list->VtxBuffer.Size - first;
    }
  };
  for (auto& ring : rings) {
    App app;
    app.registry = &registry;
    app.ring = &ring;
    desktop::HeadlessWindow window;
    window.run_pass(app);
  }
  EXPECT_EQ(rings[0].vertices, 0);  // nothing focused
  EXPECT_EQ(rings[3].vertices, 0);  // no rectangle from the last frame
  // 2 px stroke around a rectangle 1.5 px outside: from 2.5 to 0.5 px outside the edge.
  EXPECT_GT(rings[1].vertices, 0);
  // The stroke's centre lies 1.5 outside the edge and half its width adds 1, hence 2.5; the
  // tolerance of 0.6 leaves room for the anti-aliased fringe.
  EXPECT_NEAR(rings[1].min_x, 100 - 2.5f, 0.6f);
  EXPECT_NEAR(rings[1].max_x, 132 + 2.5f, 0.6f);
  // The viewport's ring stays inside the viewport (but for the half pixel of anti-aliasing).
  EXPECT_GT(rings[2].vertices, 0);
  EXPECT_GE(rings[2].min_x, 232 - 0.51f);
  EXPECT_LE(rings[2].max_x, 1280 + 0.51f);
  EXPECT_GE(rings[2].min_y, 100 - 0.51f);
  EXPECT_LE(rings[2].max_y, 692 + 0.51f);
  // Together with the lower bound above, this keeps the ring's left side within a pixel of the
  // viewport's edge, not somewhere further inside.
  EXPECT_LT(rings[2].min_x, 232 + 1.0f);
}

}  // namespace
}  // namespace hv::ui
