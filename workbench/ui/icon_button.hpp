// The icon button: an icon and a label in one clickable, focusable control.
#pragma once

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/icons.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::ui {

// One icon button, described afresh every frame by its caller.
struct IconButton {
  const char* label = "";  // also the accessibility name, and the ImGui id
  Rgba colour;             // the icon's accent
  float min_width = 0;
  IconKind icon = IconKind::sketch;
  bool selected = false;
  bool framed = false;     // paint the background also while idle
  bool icon_only = false;  // leave the label out of the drawing
};

struct ButtonResponse {
  bool clicked = false;
  bool hovered = false;
  bool held = false;
  Rect rect;
};

// The icon square's side.
inline constexpr float kIconSquare = 18;

// Lays out, paints and records one icon button at the cursor. Its size: 2·padding.x + 18 + 6 +
// the label's width (2·padding.x + 18 when icon only), at least `min_width`; the height is the
// larger of the minimum interactive height + 4 and 2·padding.y + the label's height.
ButtonResponse icon_button(const IconButton& button, AccessibilityRegistry& registry);

}  // namespace hv::ui
