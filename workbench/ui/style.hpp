// The interface style: the few style values the workbench sets on ImGui, its fonts and the five
// text styles, and the widget colours of the light or dark theme.
//
// ImGui keeps one atlas font per size, so the atlas holds every size the texts use: DejaVu Sans
// at 10.5, 11, 11.5, 12, 12.5, 13, 14 and 14.5, DejaVu Sans Bold at 14 and 14.5 and DejaVu Sans
// Mono at 11 and 11.5. A missing font file ends the program with an internal-failure text naming it.
#pragma once

#include <imgui.h>

#include "workbench/ui/palette.hpp"

namespace hv::ui {

enum class TextStyle : unsigned char { heading, body, button, monospace, small };

// The smallest height of an interactive widget (the status boxes and icon buttons keep it).
inline constexpr float kMinInteractiveHeight = 20;

// Sets item spacing (6, 4) and frame padding (7, 2) and loads the fonts into the current
// context's atlas, Body becoming the default font. Runs once per window, before the first frame.
void apply_style();

// Chooses ImGui's light or dark widget colours; sizes and fonts stay as apply_style set them.
// The fills behind hovered, pressed and selected buttons and rows are the theme's own
// (theme_fills), and disabled text takes the palette's muted text colour, so that every text
// colour the panels draw on them keeps 4.5:1.
void apply_theme(bool dark);

// The opaque fills of a hovered, a pressed and a selected button or row. Every text colour keeps
// 4.5:1 on the first two; the selected fill, a shade deeper, carries the text and muted text only.
struct ThemeFills {
  Rgba hovered;
  Rgba pressed;
  Rgba selected;
};
[[nodiscard]] ThemeFills theme_fills(bool dark);

// ImGui::BeginDisabled and EndDisabled (the same flag to both), with the disabled look: no fill
// behind the control and its text in the muted colour.
void begin_disabled(bool disabled);
void end_disabled(bool disabled);

// The fonts of the text styles and sizes; apply_style must have run.
[[nodiscard]] ImFont* text_style_font(TextStyle style);
[[nodiscard]] ImFont* sans_font(float size);  // one of the eight sizes above
[[nodiscard]] ImFont* bold_font();            // DejaVu Sans Bold 14
[[nodiscard]] ImFont* product_label_font();   // DejaVu Sans Bold 14.5, the title bar's label
[[nodiscard]] ImFont* mono_font(float size);  // 11 or 11.5

}  // namespace hv::ui
