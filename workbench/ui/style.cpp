/*
 * Loads a fixed table of DejaVu fonts into ImGui's atlas and sets the workbench's spacing and
 * widget colours. Fonts are found by their index in the table, so the atlas must hold the same
 * fonts in the same order. apply_style therefore has to run before any font lookup. apply_theme
 * writes colours only, and begin_disabled and end_disabled must enclose a control with the same
 * flag.
 */
#include "workbench/ui/style.hpp"

#include <array>
#include <filesystem>
#include <string>

#include "platform/check.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The file is a name within kFontFolder, and the size is what callers must ask for exactly.
struct FontSlot {
  const char* file;
  float size;
};

// The atlas, in order; lookups go by this table's index.
constexpr std::array<FontSlot, 12> kFonts = {{
    {"DejaVuSans.ttf", 12.5f},  // first: Body and Button, ImGui's default font
    {"DejaVuSans.ttf", 10.5f},
    {"DejaVuSans.ttf", 11.0f},
    {"DejaVuSans.ttf", 11.5f},
    {"DejaVuSans.ttf", 12.0f},
    {"DejaVuSans.ttf", 13.0f},
    {"DejaVuSans.ttf", 14.0f},
    {"DejaVuSans.ttf", 14.5f},
    {"DejaVuSans-Bold.ttf", 14.0f},
    {"DejaVuSans-Bold.ttf", 14.5f},
    {"DejaVuSansMono.ttf", 11.0f},
    {"DejaVuSansMono.ttf", 11.5f},
}};

ImFont* font_at(std::size_t index) {
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // The count is the only sign that the table was loaded, so fonts added to the atlas elsewhere
  // would break every lookup.
  HV_CHECK(atlas->Fonts.Size == static_cast<int>(kFonts.size()), "the fonts are loaded");
  return atlas->Fonts[static_cast<int>(index)];
}

ImFont* find(const char* file, float size) {
  for (std::size_t i = 0; i < kFonts.size(); ++i) {
    // Exact comparison works because the listed sizes are whole or half numbers, which a float
    // holds exactly. Sans at 14 is found at index 6; a size between the listed ones, such as
    // 12.25, matches nothing and fails the check below.
    if (std::string_view(kFonts[i].file) == file && kFonts[i].size == size) return font_at(i);
  }
  HV_CHECK(false, "a font of a listed size");
  return nullptr;
}

// Latin-1 and Latin Extended-A, Greek, the general punctuation ("…", "–", "“”"), the arrows and
// the mathematical operators ("→", "−") and the replacement character: a character outside these
// ranges is drawn as "?".
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x017F, 0x0370, 0x03FF, 0x2000, 0x206F,
                                    0x2190, 0x22FF, 0xFFFD, 0xFFFD, 0};

}  // namespace

void apply_style() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.ItemSpacing = ImVec2(6, 4);
  style.FramePadding = ImVec2(7, 2);

  ImGuiIO& io = ImGui::GetIO();
  // A repeated call sets the spacing again but keeps the loaded fonts, so ImFont pointers already
  // handed out stay valid.
  if (io.Fonts->Fonts.Size == static_cast<int>(kFonts.size())) return;
  // Any other fonts must go first, or the table's indices would not match the atlas.
  io.Fonts->Clear();
  for (const auto& slot : kFonts) {
    const std::string path = std::string(kFontFolder) + slot.file;
    // Tested before loading so that the failure text can name the path and the package to install.
    if (!std::filesystem::is_regular_file(path)) {
      const std::string text = "the font " + path + " (install fonts-dejavu-core)";
      platform::check_failed(text.c_str(), __FILE__, __LINE__);
    }
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    // ImGui keeps this pointer until it builds the atlas, so the ranges must outlive this
    // function, as the namespace constant does.
    config.GlyphRanges = kGlyphRanges;
    io.Fonts->AddFontFromFileTTF(path.c_str(), slot.size, &config);
  }
  io.FontDefault = font_at(0);
}

void apply_theme(bool dark) {
  // The colour presets write colours only, so the sizes set above stay.
  if (dark) {
    ImGui::StyleColorsDark();
  } else {
    ImGui::StyleColorsLight();
  }
  // The preset has just written the colours, so the theme's own must be set after it or they would
  // be lost.
  const ThemeFills fills = theme_fills(dark);
  ImVec4* colours = ImGui::GetStyle().Colors;
  const auto set = [&](ImGuiCol slot, Rgba colour) {
    colours[slot] = ImGui::ColorConvertU32ToFloat4(to_imgui(colour));
  };
  set(ImGuiCol_TextDisabled, make_palette(dark)[PaletteEntry::muted_text]);
  for (const ImGuiCol slot : {ImGuiCol_ButtonHovered, ImGuiCol_HeaderHovered}) set(slot, fills.hovered);
  for (const ImGuiCol slot : {ImGuiCol_ButtonActive, ImGuiCol_HeaderActive}) set(slot, fills.pressed);
  set(ImGuiCol_Header, fills.selected);
}

ThemeFills theme_fills(bool dark) {
  if (dark) {
    return {rgba_from_hex(0x2c3440ff), rgba_from_hex(0x283039ff), rgba_from_hex(0x343d4aff)};
  }
  return {rgba_from_hex(0xe8f0fbff), rgba_from_hex(0xe0ebf9ff), rgba_from_hex(0xd3e2f6ff)};
}

void begin_disabled(bool disabled) {
  // Called with false too, so that EndDisabled always has its match.
  ImGui::BeginDisabled(disabled);
  if (!disabled) return;
  // A disabled control shows no fill and its text in the muted colour, at full opacity: the
  // toolkit's own look only fades the enabled one.
  ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
  const ImVec4 none(0, 0, 0, 0);
  for (const ImGuiCol slot : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive}) {
    ImGui::PushStyleColor(slot, none);
  }
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
}

void end_disabled(bool disabled) {
  if (disabled) {
    // Three button fills and the text colour make four; a colour pushed in begin_disabled must be
    // counted here as well.
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar();
  }
  ImGui::EndDisabled();
}

ImFont* text_style_font(TextStyle style) {
  switch (style) {
    case TextStyle::heading: return find("DejaVuSans.ttf", 14.0f);
    case TextStyle::body:
    case TextStyle::button: return font_at(0);
    case TextStyle::monospace: return find("DejaVuSansMono.ttf", 11.5f);
    case TextStyle::small: return find("DejaVuSans.ttf", 10.5f);
  }
  // Every enumerator returns above, so only a value outside the enum gets here, and it receives
  // the body font.
  return font_at(0);
}

// The size must be listed in kFonts for this face, since find neither rounds nor scales.
ImFont* sans_font(float size) { return find("DejaVuSans.ttf", size); }
ImFont* bold_font() { return find("DejaVuSans-Bold.ttf", 14.0f); }
ImFont* product_label_font() { return find("DejaVuSans-Bold.ttf", 14.5f); }
ImFont* mono_font(float size) { return find("DejaVuSansMono.ttf", size); }

}  // namespace hv::ui
