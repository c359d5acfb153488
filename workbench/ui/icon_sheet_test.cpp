// The 33 icons in a real window, in both themes, read back as pixels and written as a PNG sheet
// for review; and the focus ring around a focused icon button.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/ui/icon_button.hpp"
#include "workbench/ui/icons.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::ui {
namespace {

constexpr float kCell = 44;
constexpr float kIcon = 36;
constexpr float kSheetWidth = 640;  // the light sheet on the left, the dark one on the right

ImVec2 icon_origin(int index, bool dark) {
  return {(dark ? kSheetWidth : 0) + 8 + static_cast<float>(index % 11) * kCell,
          8 + static_cast<float>(index / 11) * kCell};
}

constexpr float kButtonX = 20;
constexpr float kButtonY = 200;

class SheetApp : public desktop::WindowApp {
 public:
  explicit SheetApp(desktop::FrameImage& out) : out_(out) { apply_style(); }
  // Keeps drawing until the second frame was read back, then closes.
  void logic_pass(desktop::WindowPass& pass) override {
    if (done_) pass.close = true;
    pass.request_repaint();
  }
  void frame_pass(desktop::WindowPass& pass) override {
    ++frame_;
    apply_theme(false);
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    for (bool dark : {false, true}) {
      const Palette p = make_palette(dark);
      const float x0 = dark ? kSheetWidth : 0;
      back->AddRectFilled({x0, 0}, {x0 + kSheetWidth, 720}, to_imgui(p[PaletteEntry::panel]));
      for (int i = 0; i < kIconCount; ++i) {
        const ImVec2 o = icon_origin(i, dark);
        paint_icon(back, {o.x, o.y, o.x + kIcon, o.y + kIcon}, static_cast<IconKind>(i),
                   p[PaletteEntry::text], p[PaletteEntry::accent]);
      }
    }
    registry_.clear();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({1280, 720});
    ImGui::Begin("sheet", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ImGui::SetCursorScreenPos({kButtonX, kButtonY});
    icon_button({"Zoom In", make_palette(false)[PaletteEntry::accent], 0, IconKind::zoom_in,
                 false, false, true},
                registry_);
    const ImGuiID id = ImGui::GetItemID();
    if (frame_ == 1) {
      // Keyboard navigation lands on the button, with its highlight shown.
      ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
      ImGui::GetCurrentContext()->NavDisableHighlight = false;
    }
    ImGui::End();
    draw_focus_ring(registry_, make_palette(false), focused_widget(false));
    if (frame_ == 2) pass.capture = true;
  }
  void frame_captured(const desktop::FrameImage& image) override {
    out_ = image;
    done_ = true;
  }
 private:
  desktop::FrameImage& out_;
  AccessibilityRegistry registry_;
  int frame_ = 0;
  bool done_ = false;
};

std::array<int, 3> pixel(const desktop::FrameImage& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

void expect_near(std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    EXPECT_LE(std::abs(got[c] - want[c]), tolerance)
        << "channel " << c << ": " << got[c] << " vs " << want[c];
  }
}

TEST(Icons, SheetUnderX) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  desktop::FrameImage image;
  desktop::WindowSettings settings;
  settings.title = "icon sheet";
  settings.class_name = "icon-sheet";
  settings.app_name = "icon sheet";
  const auto ran = desktop::run_window(settings, [&image] {
    return std::make_unique<SheetApp>(image);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  ASSERT_EQ(image.width, 1280);
  ASSERT_EQ(image.height, 720);
  const std::string sheet = testing::TempDir() + "halvermoss-icon-sheet.png";
  ASSERT_NE(stbi_write_png(sheet.c_str(), image.width, image.height, 4, image.rgba.data(),
                           image.width * 4),
            0);
  std::cout << "icon sheet: " << sheet << "\n";

  // Icon 4's top face: the translucent accent face over the panel colour.
  const ImVec2 o = icon_origin(4, false);
  expect_near(pixel(image, static_cast<int>(o.x + 0.525f * kIcon), static_cast<int>(o.y + 0.235f * kIcon)),
              {96, 152, 221}, 3);
  // The focus ring: the accent 1.5 points outside the button's left edge, at mid-height.
  expect_near(pixel(image, static_cast<int>(kButtonX) - 2, static_cast<int>(kButtonY) + 12),
              {0x1f, 0x6f, 0xd1}, 16);
  // Between the cells lies the panel colour of each theme.
  expect_near(pixel(image, 4, 4), {0xf7, 0xf8, 0xfa}, 0);
  expect_near(pixel(image, 644, 4), {0x22, 0x25, 0x2a}, 0);
}

}  // namespace
}  // namespace hv::ui
