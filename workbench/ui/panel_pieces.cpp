/*
 * Draws the small pieces panels are built from: wrapped text, buttons, path rows, foldable values,
 * list entries and close buttons. Buttons, fields and entries go through record_last_item, which
 * reads the rectangle of ImGui's last item and so has to run before the next control is drawn.
 * Nothing is stored here: the typed text and the set of open rows belong to the caller, and a
 * click comes back as a bool or goes out through `run`.
 */
#include "workbench/ui/panel_pieces.hpp"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

// Passes both ends because a string_view need not end in a null character; a "%" in the text is
// drawn as it stands.
void text(std::string_view s) { ImGui::TextUnformatted(s.data(), s.data() + s.size()); }

}  // namespace

void wrapped_text(std::string_view s) {
  // Position 0 wraps at the right edge of the window's content area.
  ImGui::PushTextWrapPos(0);
  text(s);
  ImGui::PopTextWrapPos();
}

void record_last_item(AccessibilityRegistry& registry, std::string_view label, ControlKind kind,
                      bool enabled, bool selected, std::string_view hover) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  registry.record_control({std::string(label), kind, Rect{min.x, min.y, max.x, max.y}, enabled,
                           selected, std::string(hover)});
}

bool labelled_button(std::string_view caption, std::string_view id, std::string_view label,
                     bool enabled, std::string_view hover, AccessibilityRegistry& registry) {
  // ImGui shows only what precedes "##" but builds the ID from the whole string, so the two
  // "Close" buttons below differ by their ids.
  const std::string full = fmt::format("{}##{}", caption, id);
  begin_disabled(!enabled);
  const bool clicked = ImGui::Button(full.c_str());
  end_disabled(!enabled);
  // ImGui normally reports no hover for a disabled item. The flag lets the tooltip appear there
  // too, which is how path_action_row explains a refusal.
  if (!hover.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    const std::string tip(hover);
    ImGui::SetTooltip("%s", tip.c_str());
  }
  record_last_item(registry, label, ControlKind::button, enabled, false, hover);
  return clicked && enabled;
}

// Leaves room for the button and two item spacings. With 400 available, a label width of 80 and a
// spacing of 8, the field gets 304; in a narrow panel the minimum wins, and the row may then be
// wider than the space.
float path_field_width(float available, std::string_view button) {
  return std::max(kMinPathFieldWidth,
                  available - label_width(button) - 2 * ImGui::GetStyle().ItemSpacing.x);
}

bool path_action_row(std::string_view label, std::string_view field_name, std::string& buffer,
                     std::string_view button, const std::optional<std::string>& refusal,
                     AccessibilityRegistry& registry, std::string_view hint) {
  const std::string id(label);
  // Each row's button uses the id "action", so the label is pushed to keep rows apart; rows in one
  // window need different labels or buttons.
  ImGui::PushID(id.c_str());
  wrapped_text(label);
  path_field(buffer, hint, path_field_width(ImGui::GetContentRegionAvail().x, button));
  const bool entered = submitted_with_enter();
  record_last_item(registry, field_name, ControlKind::text_field, true, false, "");
  ImGui::SameLine();
  // The refusal does two jobs: its presence disables the button and its text becomes the hover
  // text.
  const bool enabled = !refusal.has_value();
  const bool clicked =
      labelled_button(button, "action", button, enabled, refusal.value_or(""), registry);
  ImGui::PopID();
  // Enter bypasses the button, so it needs its own test of `enabled`; labelled_button has already
  // applied it to the click.
  return clicked || (enabled && entered);
}

// The limits themselves still count as short: a list of exactly kLongListItems items is shown in
// full.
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
    return fmt::format("{}", fmt::join(*items, ", "));
  }
  return std::get<std::string>(value);
}

// Short values are drawn directly and never touch `expanded`. For a long one the key is both its
// entry in that set and its button's id, so it must be unique among the rows sharing the set.
void long_value_row(std::string_view key, std::string_view label, const LongValue& value,
                    std::set<std::string>& expanded, AccessibilityRegistry& registry) {
  if (!is_long_value(value)) {
    wrapped_text(long_value_text(value));
    return;
  }
  const std::string k(key);
  // Read before the button, so a click changes the set while this pass finishes in the old state;
  // the caption and the full text change together on the next pass.
  const bool open = expanded.contains(k);
  // Lowers the summary to the baseline of the framed button that follows on the same line.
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
  if (open) wrapped_text(long_value_text(value));
}

// An entry that is not selectable is recorded as a label and never reports a click. For a
// selectable one the text is also the ImGui ID, so entries in one ID scope need different texts.
bool sketch_list_entry(const SketchListEntry& entry, AccessibilityRegistry& registry) {
  if (!entry.selectable) {
    text(entry.text);
    record_last_item(registry, entry.text, ControlKind::label, true, false, "");
    return false;
  }
  const bool clicked = ImGui::Selectable(entry.text.c_str(), entry.highlighted);
  record_last_item(registry, entry.text, ControlKind::selectable, true, entry.highlighted, "");
  return clicked;
}

bool sketch_panel_switch(bool showing_relations, std::size_t relations,
                         AccessibilityRegistry& registry) {
  // The caption names the view a click leads to, not the one showing. The switch itself is left to
  // the caller, who gets true on a click.
  const std::string caption =
      showing_relations ? std::string("Properties") : fmt::format("Relations ({})", relations);
  return labelled_button(caption, "sketch panel switch", caption, true,
                         "Switch between the sketch's properties and its relations", registry);
}

// The click only passes a command to `run`; no panel state is changed here.
void library_panel_header_close(const RunCommand& run, AccessibilityRegistry& registry) {
  if (labelled_button("Close", "close library", "Close library", true,
                      "Close the Parts Library (Esc)", registry)) {
    run(kPartsLibraryCommand);
  }
}

void project_panel_close(const RunCommand& run, AccessibilityRegistry& registry) {
  if (labelled_button("Close", "close project", "Close project", true, "", registry)) {
    run(kProjectCommand);
  }
}

}  // namespace hv::ui
