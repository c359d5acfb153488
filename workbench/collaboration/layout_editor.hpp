// The assembly layout editor of the Project screen: a table with one row for the root and one per
// slot of every assembly of the project's model, where the position (X, Y, Z in millimetres,
// relative to the row's assembly) and the quarter turns about each axis (0, 90, 180 or 270°) are
// typed. It opens from the assembly preview ("Edit Layout…") and the command search, on the
// layout file the preview's path names or, with no path typed, on "layout.json" in the project
// folder; a missing file starts a new table with every component at its assembly's origin.
//
// Save writes the layout file in the form the layout reader takes: a new file through staged
// publishing (never over a name that appeared meanwhile), an existing one replaced only while its
// content still has the digest of the bytes the editor read. Then the preview loads it. Every
// refusal is a sentence and writes nothing; the table stays as typed.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/placement/layout_table.hpp"
#include "project/records/model.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kEditLayoutText = "Edit Layout\u2026";
inline constexpr std::string_view kLayoutEditorTitle = "Layout editor";
inline constexpr std::string_view kSaveLayoutText = "Save layout";
inline constexpr std::string_view kLayoutFileName = "layout.json";

// One row as typed: the row's place in the layout and its six texts.
struct LayoutEditorRow {
  std::string parent;  // empty for the root
  std::string slot;
  std::string component;
  std::array<std::string, 3> position_mm;  // X, Y, Z
  std::array<std::string, 3> turn_deg;     // about X, Y, Z
};

struct LayoutEditorState {
  std::string path;
  // The SHA-256 of the file's bytes as read or last written; none while the file is new.
  std::optional<std::string> expected_sha256;
  std::vector<LayoutEditorRow> rows;
  std::optional<std::string> refusal;
  // The row and column of the field being typed in, as the last drawn frame found it.
  std::optional<std::pair<std::size_t, std::size_t>> editing;
};

// The row's name in the table and in the controls' names: the root's id, else "{slot} in
// {parent}".
[[nodiscard]] std::string layout_row_name(const LayoutEditorRow& row);
// The accessible name of a row's field: "{row name} X", …, "{row name} about Z".
[[nodiscard]] std::string layout_field_name(const LayoutEditorRow& row, std::size_t column);

// The typed texts of a table: exact millimetres and whole degrees.
[[nodiscard]] std::vector<LayoutEditorRow> editor_rows(const std::vector<placement::LayoutRow>& rows);
// The table of the typed texts. Refusals: a millimetre value's sentence after "{row name}, X: ",
// and "{row name}, about X: type 0, 90, 180 or 270 (degrees)." for a rotation that is no quarter
// turn (-90, -180 and -270 are taken too).
[[nodiscard]] std::expected<std::vector<placement::LayoutRow>, std::string> typed_rows(
    const std::vector<LayoutEditorRow>& rows);

// The file an editor opens: `typed` (the preview's path field) when not blank, else
// "layout.json" in the project folder. "Enter an absolute path to a layout JSON file." for a
// relative one, "Open a project first." with neither.
[[nodiscard]] std::expected<std::string, std::string> layout_editor_path(
    std::string_view typed, const std::optional<std::string>& project_folder);

// The editor on the file at `path` for the model: its table when it exists, a new table when
// nothing has the name. Refusals: the reading's sentence, "Cannot read layout. {reader's words}"
// and rows_of_layout's sentences.
[[nodiscard]] std::expected<LayoutEditorState, std::string> open_layout_editor(
    const records::Model& model, std::string path);

// Writes the table to the editor's file as described above and remembers the written bytes'
// digest. Refusals leave the file untouched.
[[nodiscard]] std::expected<void, std::string> save_layout_editor(LayoutEditorState& editor,
                                                                  const records::Model& model);

// What the drawn editor asks for this frame.
enum class LayoutEditorAction : std::uint8_t { none, save, cancel };

// The editor in the current window: its title and file line, the table (scrolling when taller
// than the space left) and the buttons.
[[nodiscard]] LayoutEditorAction draw_layout_editor(LayoutEditorState& editor,
                                                    const ui::Palette& palette,
                                                    ui::AccessibilityRegistry& registry);

}  // namespace hv::collaboration
