#include "workbench/ui/style.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/desktop/window.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {
namespace {

// Builds the palette and the theme as the frame pass does, from the pass's dark-mode flag.
struct ThemedApp : desktop::WindowApp {
  Palette palette;
  ImVec2 spacing;
  ImVec2 padding;
  ImVec4 window_bg;
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass& pass) override {
    apply_theme(pass.dark_mode);
    palette = make_palette(pass.dark_mode);
    spacing = ImGui::GetStyle().ItemSpacing;
    padding = ImGui::GetStyle().FramePadding;
    window_bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  }
};

TEST(InterfaceStyle, ThemeSwitchKeepsTheSizes) {
  desktop::HeadlessWindow window;
  apply_style();
  ThemedApp app;
  window.run_pass(app);
  const auto light = app;
  window.set_dark_mode(true);
  window.run_pass(app);
  EXPECT_EQ(light.palette[PaletteEntry::text], rgba_from_hex(0x1d2127ff));
  EXPECT_EQ(app.palette[PaletteEntry::text], rgba_from_hex(0xe6e8ebff));
  EXPECT_EQ(light.palette[PaletteEntry::accent], rgba_from_hex(0x1f6fd1ff));
  EXPECT_EQ(app.palette[PaletteEntry::accent], rgba_from_hex(0x4d9fffff));
  EXPECT_EQ(to_imgui(light.palette[25]), IM_COL32(255, 255, 255, 225));
  EXPECT_EQ(to_imgui(app.palette[25]), IM_COL32(20, 23, 26, 215));
  const ThemedApp* both[] = {&light, &app};
  for (const auto* a : both) {
    EXPECT_EQ(a->spacing.x, 6);
    EXPECT_EQ(a->spacing.y, 4);
    EXPECT_EQ(a->padding.x, 7);
    EXPECT_EQ(a->padding.y, 2);
  }
  EXPECT_NE(light.window_bg.x, app.window_bg.x);  // ImGui's widget colours follow the theme
}

TEST(InterfaceStyle, FontsOfTheTextStyles) {
  desktop::HeadlessWindow window;
  apply_style();
  apply_style();  // a second call loads nothing twice
  EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 12);
  ImGui::GetIO().Fonts->Build();
  EXPECT_EQ(text_style_font(TextStyle::heading)->FontSize, 14.0f);
  EXPECT_EQ(text_style_font(TextStyle::body)->FontSize, 12.5f);
  EXPECT_EQ(text_style_font(TextStyle::button), text_style_font(TextStyle::body));
  EXPECT_EQ(text_style_font(TextStyle::monospace)->FontSize, 11.5f);
  EXPECT_EQ(text_style_font(TextStyle::small)->FontSize, 10.5f);
  EXPECT_EQ(ImGui::GetIO().FontDefault, text_style_font(TextStyle::body));
  EXPECT_EQ(bold_font()->FontSize, 14.0f);
  EXPECT_NE(bold_font(), sans_font(14.0f));
  EXPECT_EQ(product_label_font()->FontSize, 14.5f);
  EXPECT_NE(product_label_font(), sans_font(14.5f));
  EXPECT_EQ(mono_font(11.0f)->FontSize, 11.0f);
  for (float size : {10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 14.0f, 14.5f}) {
    EXPECT_EQ(sans_font(size)->FontSize, size);
  }
}


}  // namespace
}  // namespace hv::ui
