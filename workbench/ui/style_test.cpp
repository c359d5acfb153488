#include "workbench/ui/style.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/testing/screen_contrast.hpp"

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

// The characters the interface draws beyond ASCII have glyphs of their own in every font, not the
// "?" of a missing one: the zoom-out sign, the arrow of the event log, the separators.
TEST(InterfaceStyle, TheInterfacesCharactersHaveGlyphs) {
  desktop::HeadlessWindow window;
  apply_style();
  ImGui::GetIO().Fonts->Build();
  for (const char* text : {"\u2212", "\u2192", "\u2026", "\u00b7", "\u00d7", "\u00b0", "\u00b5",
                           "\u2013", "\u201c", "\u03a3", "\ufffd"}) {
    unsigned int code = 0;
    (void)ImTextCharFromUtf8(&code, text, nullptr);
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(code)), nullptr)
          << "U+" << std::hex << code << " in the " << font->FontSize << " px font";
    }
  }
}

// Each text colour of the theme against each fill it is drawn on, composed over the region's
// colour as the window shows it: at least 4.5:1 in both themes.
TEST(ScreenContrast, ThemeTextColoursOnTheirFills) {
  using testing::contrast_ratio;
  using testing::over;
  desktop::HeadlessWindow window;
  apply_style();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    apply_theme(dark);
    const Palette p = make_palette(dark);
    const ImVec4* colours = ImGui::GetStyle().Colors;
    const auto style = [&](ImGuiCol slot) {
      const ImVec4 c = colours[slot];
      const auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
      return Rgba{ch(c.x * c.w), ch(c.y * c.w), ch(c.z * c.w), ch(c.w)};
    };
    const ThemeFills fills = theme_fills(dark);
    const Rgba panel = p[PaletteEntry::panel];
    const Rgba bar = p[PaletteEntry::bar];
    const Rgba library_selected = over(scaled(p[PaletteEntry::library_accent], 0.16), panel);
    struct Pair {
      const char* what;
      Rgba text;
      std::vector<std::pair<const char*, Rgba>> fills;
    };
    const std::vector<std::pair<const char*, Rgba>> regions = {{"panel", panel}, {"bar", bar}};
    const std::vector<std::pair<const char*, Rgba>> buttons = {
        {"panel", panel}, {"bar", bar}, {"hovered", fills.hovered}, {"pressed", fills.pressed}};
    std::vector<std::pair<const char*, Rgba>> rows = buttons;
    rows.emplace_back("selected", fills.selected);
    const Pair pairs[] = {
        // Labels, headings, notes and values in the regions.
        {"text", p[PaletteEntry::text], rows},
        {"widget text", style(ImGuiCol_Text), rows},
        {"muted text", p[PaletteEntry::muted_text], rows},
        {"disabled text", style(ImGuiCol_TextDisabled), regions},
        {"busy", p[PaletteEntry::busy], regions},
        {"remote", p[PaletteEntry::remote], regions},
        // The value pop-up's Apply and Discard labels.
        {"ready", p[PaletteEntry::ready], buttons},
        {"attention", p[PaletteEntry::attention], buttons},
        // Event log kinds, the remote result's line and the sketch tool's hint: main regions.
        {"accent", p[PaletteEntry::accent], {{"panel", panel}}},
        // The parts library's rows.
        {"library text",
         p[PaletteEntry::library_text],
         {{"hovered", fills.hovered}, {"selected", library_selected}}},
        {"library secondary text",
         p[PaletteEntry::library_secondary_text],
         {{"hovered", fills.hovered}, {"selected", library_selected}}},
    };
    for (const Pair& pair : pairs) {
      for (const auto& [name, fill] : pair.fills) {
        const Rgba behind = over(fill, panel);
        EXPECT_GE(contrast_ratio(over(pair.text, behind), behind), testing::kMinTextContrast)
            << pair.what << " " << testing::hex_of(over(pair.text, behind)) << " on " << name
            << " " << testing::hex_of(behind);
      }
    }
    // The fills show: a hovered or selected row stands apart from the region.
    EXPECT_NE(fills.hovered, panel);
    EXPECT_NE(fills.selected, panel);
  }
}

TEST(InterfaceStyle, DisabledControlsDrawWithoutFillInTheMutedColour) {
  desktop::HeadlessWindow window;
  apply_style();
  apply_theme(false);
  const ImVec4 text = ImGui::GetStyle().Colors[ImGuiCol_Text];
  ImVec4 in_disabled{};
  ImVec4 fill_disabled{};
  float alpha_disabled = 0;
  ImVec4 after{};
  struct App : desktop::WindowApp {
    std::function<void()> draw;
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override { draw(); }
  } app;
  app.draw = [&] {
    begin_disabled(true);
    in_disabled = ImGui::GetStyle().Colors[ImGuiCol_Text];
    fill_disabled = ImGui::GetStyle().Colors[ImGuiCol_Button];
    alpha_disabled = ImGui::GetStyle().DisabledAlpha;
    end_disabled(true);
    begin_disabled(false);
    after = ImGui::GetStyle().Colors[ImGuiCol_Text];
    end_disabled(false);
  };
  window.run_pass(app);
  const ImVec4 muted = ImGui::ColorConvertU32ToFloat4(
      to_imgui(make_palette(false)[PaletteEntry::muted_text]));
  EXPECT_EQ(in_disabled.x, muted.x);
  EXPECT_EQ(in_disabled.z, muted.z);
  EXPECT_EQ(fill_disabled.w, 0.0f);
  EXPECT_EQ(alpha_disabled, 1.0f);
  EXPECT_EQ(after.x, text.x);  // an enabled control keeps the text colour
}

}  // namespace
}  // namespace hv::ui
