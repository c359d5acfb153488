// The workbench's few text looks, the keyboard focus ring and the modal width rule.
//
// The text routines draw one widget in the current layout; their texts wrap at the available
// width. Colours are palette colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

struct ImFont;

namespace hv::ui {

// The 3D viewport's widget id: the focus ring and the keyboard focus know it by this id.
inline constexpr std::uint32_t kViewportWidgetId = 0x76696577;  // "view"

// Accessibility names of two controls drawn elsewhere.
inline constexpr const char* kUnsavedChangesName = "Unsaved changes";
inline constexpr const char* kLicenseNoticeName = "License notice";

// The text with line breaks at spaces, so that no line is wider than `width` points in `font`
// unless it is one word; a word wider than the line by itself is broken after its hyphens, so
// that a part ID such as "D-1766800000000000000-4242-001" keeps its numbers whole. The routines
// below wrap through it: ImGui's own wrapping also breaks after punctuation, which cuts numbers
// such as "1,000,000 mm" apart, and inside a word anywhere.
[[nodiscard]] std::string break_at_spaces(std::string_view text, ImFont& font, float width);

void section_heading(std::string_view text, const Palette& palette);  // bold, text colour
void hint_text(std::string_view text, const Palette& palette);        // muted text colour
void colour_text(std::string_view text, Rgba colour);
void small_colour_text(std::string_view text, Rgba colour);  // the Small text style

// A text as the routines above drew it: the text, the part of its rectangle that shows (screen
// points), its colour and the whole rectangle it was laid out in (wider than the part that
// shows when its area cuts it off).
struct DrawnText {
  std::string text;
  Rect rect;
  Rgba colour;
  Rect laid_out;
};

// While a list is set, every text the routines above draw is appended to it: the screen checks
// compare each text's colour with the pixels behind it. Null stops the recording. One list per
// thread.
void record_drawn_texts(std::vector<DrawnText>* texts);

// The widget with the keyboard focus: the active text field, else the viewport while
// `viewport_focused` is set, else ImGui's keyboard-navigation item while its highlight shows,
// else none.
[[nodiscard]] std::optional<std::uint32_t> focused_widget(bool viewport_focused);

// Draws the ring around the focused widget's rectangle of the last frame, on the foreground
// layer in the accent colour: for the viewport a 3 px stroke 1.5 px inside its edge with square
// corners, for any other widget a 2 px stroke 1.5 px outside with corner radius 3. Nothing when
// no widget is focused or the widget has no rectangle.
void draw_focus_ring(const AccessibilityRegistry& registry, const Palette& palette,
                     std::optional<std::uint32_t> focused);

// The width of a modal window: available − 80, at most `maximum`, at least 280; a NaN width
// gives the maximum.
[[nodiscard]] float modal_width(float available, float maximum);

// True while a window drawn this frame is still measuring its size (a new tooltip, a window that
// fits its content) or a table its columns: the toolkit settles them over the next few frames,
// so the caller asks for those frames instead of leaving the first guess on screen until the
// next input.
[[nodiscard]] bool toolkit_settling();

// True while the dimmed background behind an open modal window is still fading in: the fade
// follows the clock, so the caller repaints until it ends rather than leaving a half-dimmed
// picture on screen.
[[nodiscard]] bool toolkit_fading();

}  // namespace hv::ui
