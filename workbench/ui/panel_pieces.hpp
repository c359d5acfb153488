// Small pieces the side panels and the project screens share: the labelled button, the
// absolute-path field with its action button, long values collapsed behind "Show all", the
// sketch panel's list entries and switch, and the header buttons of the Parts Library and
// Project panels.
//
// Each piece draws into the current ImGui window at the cursor and records its controls in the
// accessibility registry under their labels (with their enabled state and hover text). None
// keeps state except the expanded set that the caller owns. Nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/ui/accessibility.hpp"

namespace hv::ui {

// The shell's command numbers that the header buttons run.
inline constexpr std::uint8_t kPartsLibraryCommand = 41;
inline constexpr std::uint8_t kProjectCommand = 42;

// Runs a shell command as its button would; true when it ran.
using RunCommand = std::function<bool(std::uint8_t)>;

// The text wrapped at the window's edge.
void wrapped_text(std::string_view text);

// Records the last ImGui item as a control under `label`.
void record_last_item(AccessibilityRegistry& registry, std::string_view label, ControlKind kind,
                      bool enabled, bool selected, std::string_view hover);

// The button `caption` with the ImGui id `id`, recorded under `label` with its enabled state and
// hover text; the hover text shows on hover, also while disabled. True when clicked.
bool labelled_button(std::string_view caption, std::string_view id, std::string_view label,
                     bool enabled, std::string_view hover, AccessibilityRegistry& registry);

inline constexpr std::string_view kPathHint = "/absolute/path/new-file.json";
inline constexpr float kMinPathFieldWidth = 120;

// The label, then the path field (showing `hint` while empty, recorded under `field_name`, its
// accessible name) and the button on one line. The button is disabled while there is a refusal,
// whose sentence it then shows on hover. True when the button was clicked, or, when enabled, when
// Enter left the field this frame.
bool path_action_row(std::string_view label, std::string_view field_name, std::string& buffer,
                     std::string_view button, const std::optional<std::string>& refusal,
                     AccessibilityRegistry& registry, std::string_view hint = kPathHint);

// The field's width on a line `available` wide beside the button `button`.
[[nodiscard]] float path_field_width(float available, std::string_view button);

// A value in a detail list: a list of items or a text.
using LongValue = std::variant<std::vector<std::string>, std::string>;

inline constexpr std::size_t kLongListItems = 4;
inline constexpr std::size_t kLongTextBytes = 96;

// More than 4 items, or more than 96 bytes.
[[nodiscard]] bool is_long_value(const LongValue& value);

// "{} items" or "{} characters" (bytes).
[[nodiscard]] std::string long_value_summary(const LongValue& value);

// The whole value: the items joined with ", ", or the text.
[[nodiscard]] std::string long_value_text(const LongValue& value);

// A value that is not long, whole. A long one: its summary and "Show all" (or "Hide" while
// `key` is in `expanded`), whose hover text is "{label} ({key})"; a click adds or removes the
// key; while expanded the whole value follows below.
void long_value_row(std::string_view key, std::string_view label, const LongValue& value,
                    std::set<std::string>& expanded, AccessibilityRegistry& registry);

// One entry of the sketch panel's relation and free-axis lists.
struct SketchListEntry {
  std::string text;
  bool selectable = false;
  bool highlighted = false;  // drawn selected
};

// A selectable entry as a selectable button, any other as a plain label. True when clicked.
bool sketch_list_entry(const SketchListEntry& entry, AccessibilityRegistry& registry);

// "Properties" while the relations show, else "Relations ({relations})". True when clicked.
bool sketch_panel_switch(bool showing_relations, std::size_t relations,
                         AccessibilityRegistry& registry);

// The Parts Library panel's "Close" (accessible label "Close library"), which runs command 41.
void library_panel_header_close(const RunCommand& run, AccessibilityRegistry& registry);

// The Project panel's "Close" (accessible label "Close project"), which runs command 42.
void project_panel_close(const RunCommand& run, AccessibilityRegistry& registry);

}  // namespace hv::ui
