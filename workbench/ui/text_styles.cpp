/*
 * Draws the interface's styled texts and the keyboard focus ring, and answers a few questions
 * about ImGui's state and pop-up size. The text functions all pass through wrapped, which breaks
 * the string at spaces and then hyphens, draws it, and adds it to the recording list if one is
 * set. The focus and settling checks read ImGui's internal context directly, so they depend on its
 * internal fields.
 */
#include "workbench/ui/text_styles.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

// Null means no recording. The list belongs to the caller, and each thread has its own pointer.
thread_local std::vector<DrawnText>* recorded_texts = nullptr;

void wrapped(std::string_view text, ImFont* font, Rgba colour) {
  ImGui::PushFont(font);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(to_imgui(colour)));
  // Position 0 wraps at the right edge of the content region, the same width the line below breaks
  // for, so ImGui itself only has to cut what break_at_spaces left too wide.
  ImGui::PushTextWrapPos(0.0f);
  const std::string lines = break_at_spaces(text, *font, ImGui::GetContentRegionAvail().x);
  ImGui::TextUnformatted(lines.data(), lines.data() + lines.size());
  if (recorded_texts != nullptr) {
    // The part that shows: the text's rectangle inside the clip rectangle.
    const ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 clip_min = list->GetClipRectMin();
    const ImVec2 clip_max = list->GetClipRectMax();
    // A text wholly outside the clip gives an inverted rectangle: at y 210 to 224 in a clip ending
    // at 200, y0 is 210 and y1 is 200.
    const Rect shown{std::max(min.x, clip_min.x), std::max(min.y, clip_min.y),
                     std::min(max.x, clip_max.x), std::min(max.y, clip_max.y)};
    recorded_texts->push_back({std::string(text), shown, colour, {min.x, min.y, max.x, max.y}});
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

}  // namespace

namespace {

// A line of one word wider than `width` broken after its hyphens, each piece as long as fits:
// "D-1766800000000000000-4242-001" keeps its numbers whole. A rest whose first piece cannot fit
// is left whole for the toolkit to cut (an address breaks there after its dots).
void break_after_hyphens(std::string_view word, ImFont& font, float width, std::string& out) {
  const auto text_width = [&](std::string_view s) {
    return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
  };
  while (text_width(word) > width) {
    std::size_t cut = std::string_view::npos;  // the end of the longest piece that fits
    // The search starts at 1 and ignores a hyphen at the very end, so both the piece and the rest
    // are non-empty and each round shortens the word.
    for (std::size_t i = word.find('-', 1); i != std::string_view::npos && i + 1 < word.size();
         i = word.find('-', i + 1)) {
      // A longer prefix is wider still, so later hyphens need no measuring.
      if (text_width(word.substr(0, i + 1)) > width) break;
      cut = i + 1;
    }
    if (cut == std::string_view::npos) break;
    out.append(word.substr(0, cut));
    out += '\n';
    word.remove_prefix(cut);
  }
  out.append(word);
}

// Fills lines greedily, measuring at each space and line end. With room for five equal characters,
// "aa bb cc" fits at "aa bb", overflows at the end, and is cut at the remembered space into "aa
// bb" and "cc". Each break replaces one space, so the result is as long as the input.
std::string spaces_broken(std::string_view text, ImFont& font, float width) {
  const auto text_width = [&](std::size_t from, std::size_t to) {
    return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0.0f, text.data() + from, text.data() + to).x;
  };
  std::string out;
  out.reserve(text.size());
  std::size_t line = 0;   // where the current line starts
  std::size_t fits = std::string_view::npos;  // the last space before which the line still fits
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size() || text[i] == '\n';
    if (!end && text[i] != ' ') continue;
    // Without a remembered space the line is a single word; it stays whole here and
    // break_after_hyphens gets it later.
    if (i > line && text_width(line, i) > width && fits != std::string_view::npos) {
      out.append(text.substr(line, fits - line));
      out += '\n';
      line = fits + 1;
      fits = std::string_view::npos;
      // The words after the break are measured again from the new line's start.
      i = line - 1;
      continue;
    }
    if (end) {
      out.append(text.substr(line, i - line));
      if (i < text.size()) out += '\n';
      line = i + 1;
      fits = std::string_view::npos;
    } else {
      fits = i;
    }
  }
  return out;
}

}  // namespace

// Works in two passes: spaces first, then hyphens in the lines left without a space. A line that
// still holds a space already fits and is copied unchanged.
std::string break_at_spaces(std::string_view text, ImFont& font, float width) {
  const std::string lines = spaces_broken(text, font, width);
  std::string out;
  out.reserve(lines.size());
  std::string_view rest = lines;
  while (true) {
    // The last line has no line break after it; find then gives npos, and the minimum turns that
    // into the rest's length, which ends the loop.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    if (line.find(' ') == std::string_view::npos) {
      break_after_hyphens(line, font, width, out);
    } else {
      out.append(line);
    }
    if (end == rest.size()) break;
    out += '\n';
    rest.remove_prefix(end + 1);
  }
  return out;
}

// Texts are appended, not replaced, and the pointer is kept until the next call, so the list must
// live until null is passed.
void record_drawn_texts(std::vector<DrawnText>* texts) { recorded_texts = texts; }

void section_heading(std::string_view text, const Palette& palette) {
  wrapped(text, bold_font(), palette[PaletteEntry::text]);
}

void hint_text(std::string_view text, const Palette& palette) {
  wrapped(text, text_style_font(TextStyle::body), palette[PaletteEntry::muted_text]);
}

void colour_text(std::string_view text, Rgba colour) {
  wrapped(text, text_style_font(TextStyle::body), colour);
}

void small_colour_text(std::string_view text, Rgba colour) {
  wrapped(text, text_style_font(TextStyle::small), colour);
}

std::optional<std::uint32_t> focused_widget(bool viewport_focused) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // InputTextState keeps the id of the last edited field, so it must equal the active id; a held
  // button is active too but does not match. An edited field wins over the viewport.
  if (g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId) return g.ActiveId;
  if (viewport_focused) return kViewportWidgetId;
  // NavId survives mouse use, while the highlight flag tells whether keyboard focus is currently
  // meant to show.
  if (g.NavId != 0 && !g.NavDisableHighlight) return g.NavId;
  return std::nullopt;
}

void draw_focus_ring(const AccessibilityRegistry& registry, const Palette& palette,
                     std::optional<std::uint32_t> focused) {
  if (!focused) return;
  const auto rect = registry.last_frame_rect(*focused);
  if (!rect) return;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  const ImU32 accent = to_imgui(palette[PaletteEntry::accent]);
  // The viewport's ring lies inside: a 3-point line centred 1.5 in has its outer edge on the
  // rectangle's edge. Other widgets get a 2-point line centred 1.5 out, leaving a gap of 0.5.
  if (*focused == kViewportWidgetId) {
    list->AddRect({rect->x0 + 1.5f, rect->y0 + 1.5f}, {rect->x1 - 1.5f, rect->y1 - 1.5f}, accent,
                  0.0f, 0, 3.0f);
  } else {
    list->AddRect({rect->x0 - 1.5f, rect->y0 - 1.5f}, {rect->x1 + 1.5f, rect->y1 + 1.5f}, accent,
                  3.0f, 0, 2.0f);
  }
}

// True while ImGui still needs frames to size a window or table, when the layout may yet change.
bool toolkit_settling() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active) continue;
    if (w->AutoFitFramesX > 0 || w->AutoFitFramesY > 0 || w->HiddenFramesCannotSkipItems > 0 ||
        w->HiddenFramesCanSkipItems > 0) {
      return true;
    }
  }
  for (int n = 0; n < g.Tables.GetMapSize(); ++n) {
    const ImGuiTable* table = g.Tables.TryGetMapData(n);
    // ImGui keeps tables from earlier frames, so only those used in the current frame count.
    if (table == nullptr || table->LastFrameActive != g.FrameCount) continue;
    if (table->IsInitializing) return true;
    for (int c = 0; c < table->ColumnsCount; ++c) {
      if (table->Columns[c].AutoFitQueue != 0) return true;
    }
  }
  return false;
}

bool toolkit_fading() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // The dimming ratio climbs to 1 while a modal is open; without one there is nothing to wait for.
  return ImGui::GetTopMostPopupModal() != nullptr && g.DimBgRatio < 1.0f;
}

float modal_width(float available, float maximum) {
  // NaN would pass through the min and max below, as every comparison with it is false.
  if (std::isnan(available)) return maximum;
  // With a maximum of 520, 1000 available gives 520, 500 gives 420, and 300 gives 280: the floor
  // is applied last and wins.
  return std::max(std::min(available - 80.0f, maximum), 280.0f);
}

}  // namespace hv::ui
