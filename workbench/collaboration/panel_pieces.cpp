/*
 * Draws the small pieces that the collaboration panels are assembled from, using Dear ImGui's
 * immediate mode: buttons, path rows, collapsible values, list entries and review headings.
 * Controls are drawn first and then handed to the AccessibilityRegistry through record_last, which
 * reads the rectangle of the item just submitted, so the two steps must stay next to each other.
 * State that outlives a frame belongs to the caller, such as the path buffer and the set of
 * expanded keys. Review wording is built by functions returning strings, and separate functions
 * draw those strings, so the text can be had without an ImGui frame.
 */
#include "workbench/collaboration/panel_pieces.hpp"

#include <imgui.h>

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/collaboration/internal/labelled_button.hpp"
#include "workbench/collaboration/review_tables.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::collaboration {
namespace {

using internal::labelled_button;

// Passing both ends means the view needs no terminating null, and percent signs in it are not read
// as a format.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

// A wrap position of 0 wraps at the right edge of the window's content; the push must be matched
// by the pop or later text would wrap too.
void wrapped(std::string_view s) {
  ImGui::PushTextWrapPos(0);
  text(s);
  ImGui::PopTextWrapPos();
}

// Records the last item as a control.
void record_last(ui::AccessibilityRegistry& registry, std::string_view label, ui::ControlKind kind,
                 bool enabled, bool selected, std::string_view hover) {
  // ImGui reports the rectangle of the latest item only, so an item drawn between the control and
  // this call would be recorded in its place.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  registry.record_control({std::string(label), kind, ui::Rect{min.x, min.y, max.x, max.y}, enabled,
                           selected, std::string(hover)});
}

}  // namespace

bool internal::labelled_button(std::string_view caption, std::string_view id,
                               std::string_view label, bool enabled, std::string_view hover,
                               ui::AccessibilityRegistry& registry) {
  // ImGui shows the part before "##" but hashes the whole string, so both caption and id shape the
  // button's identity. "Hide##a" and "Show all##a" are two different buttons to ImGui.
  const std::string full = fmt::format("{}##{}", caption, id);
  ImGui::BeginDisabled(!enabled);
  const bool clicked = ImGui::Button(full.c_str());
  ImGui::EndDisabled();
  // Without this flag a disabled button reports no hover, and the reason for its being disabled
  // could not be read.
  if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    const std::string tip(hover);
    // The "%s" keeps percent signs in the hover text literal, and the copy above supplies the
    // terminating null that c_str() needs.
    ImGui::SetTooltip("%s", tip.c_str());
  }
  record_last(registry, label, ui::ControlKind::button, enabled, false, hover);
  return clicked && enabled;
}

void internal::record_item(ui::AccessibilityRegistry& registry, std::string label,
                           ui::ControlKind kind) {
  record_last(registry, label, kind, true, false, "");
}

void internal::area_text(std::string_view s, ui::Rgba colour, ui::AccessibilityRegistry& registry) {
  ui::colour_text(s, colour);
  record_last(registry, s, ui::ControlKind::label, true, false, "");
}

void internal::area_heading(std::string_view s, const ui::Palette& palette,
                            ui::AccessibilityRegistry& registry) {
  ui::section_heading(s, palette);
  record_last(registry, s, ui::ControlKind::label, true, false, "");
}

void internal::bottom_scroll_area(const char* id, const ui::Rect& region, float minimum,
                                  const std::function<void()>& body) {
  constexpr float kGap = 16;
  // Takes what is left down to the region's bottom, less the gap, but at least the minimum. With
  // y1 900, the cursor at 600 and a minimum of 120 the height is 284; with the cursor at 850 only
  // 34 is left, so 120 is used and the area reaches past the region.
  const float height = std::max(minimum, region.y1 - ImGui::GetCursorScreenPos().y - kGap);
  ImGui::BeginChild(id, ImVec2(0, height), false);
  // The body runs even when the child is clipped, and EndChild is needed whatever BeginChild
  // returned.
  body();
  ImGui::EndChild();
}

// Leaves room for the button and two item spacings: 400 available, a label width of 90 and a
// spacing of 8 give 294. In a narrow panel the minimum wins, and the row may then be wider than
// the space available.
float path_field_width(float available, std::string_view button) {
  return std::max(kMinPathFieldWidth,
                  available - label_width(button) - 2 * ImGui::GetStyle().ItemSpacing.x);
}

bool path_action_row(std::string_view label, std::string_view field_name, std::string& buffer,
                     std::string_view button, const std::optional<std::string>& refusal,
                     ui::AccessibilityRegistry& registry) {
  const std::string id(label);
  // The label scopes the ids below, so rows with different labels can share the fixed button id
  // "action".
  ImGui::PushID(id.c_str());
  wrapped(label);
  path_field(buffer, kPathHint, path_field_width(ImGui::GetContentRegionAvail().x, button));
  // Asked before the button is drawn, while the path field is still the last item.
  const bool entered = submitted_with_enter();
  record_last(registry, field_name, ui::ControlKind::text_field, true, false, "");
  ImGui::SameLine();
  // The presence of a refusal disables the action, not its wording: an empty refusal still
  // disables the button but shows no tooltip.
  const bool enabled = !refusal.has_value();
  const bool clicked =
      labelled_button(button, "action", button, enabled, refusal.value_or(""), registry);
  ImGui::PopID();
  // Enter bypasses the button, so the refusal has to be checked here as well.
  return clicked || (enabled && entered);
}

// Lists are judged by their number of items and text by its bytes. The limits are exclusive: a
// list of exactly kLongListItems items is still short.
bool is_long_value(const LongValue& value) {
  if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
    return items->size() > kLongListItems;
  }
  return std::get<std::string>(value).size() > kLongTextBytes;
}

std::string long_value_summary(const LongValue& value) {
  if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
    return fmt::format("{} items", items->size());
  }
  return fmt::format("{} characters", std::get<std::string>(value).size());
}

std::string long_value_text(const LongValue& value) {
  if (const auto* items = std::get_if<std::vector<std::string>>(&value)) {
    return internal::joined(*items, [](const std::string& item) { return item; });
  }
  return std::get<std::string>(value);
}

// Short values are drawn whole, with no button and without touching `expanded`. Long ones get a
// summary and a toggle whose state lives in `expanded` under the key, so keys must be distinct
// among the rows sharing that set.
void long_value_row(std::string_view key, std::string_view label, const LongValue& value,
                    std::set<std::string>& expanded, ui::AccessibilityRegistry& registry) {
  if (!is_long_value(value)) {
    wrapped(long_value_text(value));
    return;
  }
  const std::string k(key);
  // Read once before the button, so caption and body agree within a frame; a click changes the set
  // and shows on the next frame.
  const bool open = expanded.contains(k);
  ImGui::AlignTextToFramePadding();
  text(long_value_summary(value));
  ImGui::SameLine();
  const std::string_view caption = open ? "Hide" : "Show all";
  if (labelled_button(caption, k, caption, true, fmt::format("{} ({})", label, key), registry)) {
    if (open) {
      expanded.erase(k);
    } else {
      expanded.insert(k);
    }
  }
  if (open) wrapped(long_value_text(value));
}

bool sketch_list_entry(const SketchListEntry& entry, ui::AccessibilityRegistry& registry) {
  if (!entry.selectable) {
    text(entry.text);
    record_last(registry, entry.text, ui::ControlKind::label, true, false, "");
    return false;
  }
  // ImGui derives the id from the entry's text, so equal texts in one id scope would collide.
  const bool clicked = ImGui::Selectable(entry.text.c_str(), entry.highlighted);
  record_last(registry, entry.text, ui::ControlKind::selectable, true, entry.highlighted, "");
  return clicked;
}

bool sketch_panel_switch(bool showing_relations, std::size_t relations,
                         ui::AccessibilityRegistry& registry) {
  // The caption names the view the click leads to, not the one on screen: with 3 relations it
  // reads "Relations (3)" while the properties are showing.
  const std::string caption =
      showing_relations ? std::string("Properties") : fmt::format("Relations ({})", relations);
  return labelled_button(caption, "sketch panel switch", caption, true,
                         "Switch between the sketch's properties and its relations", registry);
}

void library_panel_header_close(const RunCommand& run, ui::AccessibilityRegistry& registry) {
  if (labelled_button("Close", "close library", "Close library", true,
                      "Close the Parts Library (Esc)", registry)) {
    run(kPartsLibraryCommand);
  }
}

void project_panel_close(const RunCommand& run, ui::AccessibilityRegistry& registry) {
  if (labelled_button("Close", "close project", "Close project", true, "", registry)) {
    run(kProjectCommand);
  }
}

std::vector<std::string> return_heading_texts(const ReviewView& view) {
  std::vector<std::string> lines;
  for (const ReviewReturn& r : view.returns) {
    // A path ending in a separator has an empty filename, so "/a/b/" falls back to the whole path
    // below rather than to empty brackets.
    const std::string name = std::filesystem::path(r.path).filename().string();
    lines.push_back(fmt::format("Return from {} for assignment {} ({})", r.assignee, r.assignment,
                                platform::with_replacement_characters(name.empty() ? r.path : name)));
  }
  return lines;
}

void return_headings(const ReviewView& view) {
  for (const std::string& line : return_heading_texts(view)) bold_label(line);
}

void unchecked_changes_heading() { bold_label(kUncheckedChangesHeading); }

// Yields exactly four lines per conflict, heading first; conflict_rows depends on that count and
// order.
std::vector<std::string> conflict_row_texts(const std::vector<ConflictView>& conflicts) {
  std::vector<std::string> lines;
  for (const ConflictView& c : conflicts) {
    lines.push_back(fmt::format("Conflict on {}", c.id));
    lines.push_back(fmt::format("base shape {}", c.base));
    lines.push_back(fmt::format("current shape {}", c.head));
    lines.push_back(fmt::format("returned shape {}", c.proposal));
  }
  return lines;
}

void conflict_rows(const std::vector<ConflictView>& conflicts) {
  const auto lines = conflict_row_texts(conflicts);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Indices 0, 4, 8 and so on are the conflict headings. Adding a line per conflict above means
    // changing this 4 too.
    if (i % 4 == 0) {
      bold_label(lines[i]);
    } else {
      wrapped(lines[i]);
    }
  }
}

std::vector<std::string> recovery_step_texts() {
  constexpr std::string_view kSteps[] = {
      "Keep the returned file: it is untouched.",
      "Revoke the old assignment (Tasks).",
      "Issue a fresh assignment from the current head.",
      "Reapply the intended edits to the fresh work file and return it.",
  };
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::size(kSteps); ++i) {
    // Numbers come from the position, so index 0 prints as "1." and reordering the steps renumbers
    // them.
    lines.push_back(fmt::format("{}. {}", i + 1, kSteps[i]));
  }
  return lines;
}

void recovery_steps() {
  bold_label(kRecoveryHeading);
  for (const std::string& line : recovery_step_texts()) wrapped(line);
}

}  // namespace hv::collaboration
