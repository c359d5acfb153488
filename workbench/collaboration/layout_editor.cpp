/*
 * Turns a project's layout into rows of editable text and turns that text back into a layout file.
 * open_layout_editor fills a LayoutEditorState, draw_layout_editor edits its strings in place
 * frame by frame and only reports a press of save or cancel, and save_layout_editor parses the
 * strings and writes the file. What the user types stays unchecked text until the save. The
 * state's expected_sha256 links opening and saving: set, it holds the hash of the file content the
 * rows stand for; unset, the file is still to be created.
 */
#include "workbench/collaboration/layout_editor.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <charconv>
#include <cstdint>
#include <utility>

#include "platform/file.hpp"
#include "platform/sha256.hpp"
#include "platform/staged_publish.hpp"
#include "project/placement/placement.hpp"
#include "workbench/collaboration/internal/area_pieces.hpp"
#include "workbench/session/part_files/part_file_save.hpp"
#include "workbench/ui/panel_pieces.hpp"
#include "workbench/ui/review_tables.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/units.hpp"

namespace hv::collaboration {
namespace {

constexpr const char* kAxisNames[] = {"X", "Y", "Z"};
// Columns 2 to 7 are the typed ones: the drawing loop puts field c in column c + 2, so the
// positions must stay ahead of the turns and both in X, Y, Z order.
constexpr const char* kColumnNames[] = {"Component", "In", "X (mm)", "Y (mm)", "Z (mm)",
                                        "About X (\u00b0)", "About Y (\u00b0)", "About Z (\u00b0)"};
constexpr float kNameColumn = 150;
constexpr float kParentColumn = 110;
constexpr float kPositionColumn = 90;
constexpr float kTurnColumn = 72;
constexpr float kButtonsRoom = 64;
// Spells out in words the bound that typed_rows takes from kLocalTranslationLimitNm, so the two
// have to change together.
constexpr const char* kPositionReason = "a position lies within 1,000 m of its assembly";

// The product is computed as int, so three turns give "270" although that exceeds a std::uint8_t.
std::string degrees_text(std::uint8_t turns) { return std::to_string(turns * 90); }

// Reads whole degrees as quarter turns from 0 to 3, folding negative angles onto the same turn:
// "-90" and "270" both give 3. Other angles, 360 included, are refused. The error is empty because
// typed_rows writes the message, which needs the row and axis.
std::expected<std::uint8_t, std::string> parse_turns(std::string_view typed) {
  std::string_view t = ui::trim_white_space(typed);
  constexpr std::string_view kDegree = "\u00b0";
  // The sign takes more than one byte in UTF-8, hence the cut by its size. The second trim lets
  // "90 °" pass.
  if (t.ends_with(kDegree)) t = ui::trim_white_space(t.substr(0, t.size() - kDegree.size()));
  int value = 0;
  const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "90x"
  // and "90.5".
  if (t.empty() || error != std::errc{} || end != t.data() + t.size()) return std::unexpected("");
  switch (value) {
    case 0: return std::uint8_t{0};
    case 90:
    case -270: return std::uint8_t{1};
    case 180:
    case -180: return std::uint8_t{2};
    case 270:
    case -90: return std::uint8_t{3};
    default: return std::unexpected("");
  }
}

std::string open_error_text(const part_files::FileOpError& error) {
  if (error.kind == part_files::FileOpErrorKind::changed_on_disk) {
    return fmt::format("{} holds more than {} bytes: no layout file is that large.", error.path,
                       placement::kMaxLayoutFileBytes);
  }
  return part_files::file_op_error_text(error);
}

// The same error kind reads differently here than in open_error_text: on saving it means the
// content no longer matches the expected hash, on opening that the size limit was passed.
std::string save_error_text(const part_files::FileOpError& error) {
  if (error.kind == part_files::FileOpErrorKind::changed_on_disk) {
    return fmt::format(
        "{} changed on disk since the layout editor read it. Nothing was written: close the "
        "editor and open it again to edit the file as it is now.",
        error.path);
  }
  return part_files::file_op_error_text(error);
}

void text_cell(std::string_view text, const ui::Palette& palette,
               ui::AccessibilityRegistry& registry) {
  internal::cut_label(registry, text, palette[ui::PaletteEntry::text]);
}

}  // namespace

// A row without a parent goes by its component; another goes by its slot, such as "pin in hinge".
std::string layout_row_name(const LayoutEditorRow& row) {
  if (row.parent.empty()) return row.component;
  return fmt::format("{} in {}", row.slot, row.parent);
}

// `column` counts the typed fields, not the table's columns: 0 to 2 are positions, 3 to 5 turns.
// Field 4 gives (4 - 3) % 3 = 1, so "about Y".
std::string layout_field_name(const LayoutEditorRow& row, std::size_t column) {
  if (column < 3) return fmt::format("{} {}", layout_row_name(row), kAxisNames[column]);
  return fmt::format("{} about {}", layout_row_name(row), kAxisNames[(column - 3) % 3]);
}

std::vector<LayoutEditorRow> editor_rows(const std::vector<placement::LayoutRow>& rows) {
  std::vector<LayoutEditorRow> out;
  out.reserve(rows.size());
  for (const placement::LayoutRow& r : rows) {
    out.push_back({r.parent,
                   r.slot,
                   r.component,
                   {ui::format_nm_exact(r.position_nm[0]), ui::format_nm_exact(r.position_nm[1]),
                    ui::format_nm_exact(r.position_nm[2])},
                   {degrees_text(r.turns.x), degrees_text(r.turns.y), degrees_text(r.turns.z)}});
  }
  return out;
}

// Stops at the first field that does not parse, going row by row with positions before turns, and
// names that field in the message. Parent, slot and component are carried over as they are, since
// the table offers no way to edit them.
std::expected<std::vector<placement::LayoutRow>, std::string> typed_rows(
    const std::vector<LayoutEditorRow>& rows) {
  std::vector<placement::LayoutRow> out;
  out.reserve(rows.size());
  for (const LayoutEditorRow& r : rows) {
    placement::LayoutRow row{r.parent, r.slot, r.component, {}, {}};
    for (std::size_t a = 0; a < 3; ++a) {
      auto nm = ui::parse_coordinate_mm(r.position_mm[a], -placement::kLocalTranslationLimitNm,
                                        placement::kLocalTranslationLimitNm, kPositionReason);
      if (!nm) {
        return std::unexpected(fmt::format("{}, {}: {}", layout_row_name(r), kAxisNames[a],
                                           ui::coordinate_input_error_text(nm.error())));
      }
      row.position_nm[a] = *nm;
    }
    std::array<std::uint8_t, 3> turns{};
    for (std::size_t a = 0; a < 3; ++a) {
      auto parsed = parse_turns(r.turn_deg[a]);
      if (!parsed) {
        return std::unexpected(fmt::format("{}, about {}: type 0, 90, 180 or 270 (degrees).",
                                           layout_row_name(r), kAxisNames[a]));
      }
      turns[a] = *parsed;
    }
    row.turns = {turns[0], turns[1], turns[2]};
    out.push_back(std::move(row));
  }
  return out;
}

// The project folder matters only when nothing was typed; an absolute path works without an open
// project.
std::expected<std::string, std::string> layout_editor_path(
    std::string_view typed, const std::optional<std::string>& project_folder) {
  const std::string path = ui::trimmed_path(typed);
  if (path.empty()) {
    if (!project_folder) return std::unexpected("Open a project first.");
    return platform::join_path(*project_folder, kLayoutFileName);
  }
  if (!path.starts_with('/')) return std::unexpected("Enter an absolute path to a layout JSON file.");
  return path;
}

std::expected<LayoutEditorState, std::string> open_layout_editor(const records::Model& model,
                                                                 std::string path) {
  LayoutEditorState editor;
  editor.path = std::move(path);
  auto regular = part_files::check_regular_file(editor.path);
  if (!regular) {
    // Only a missing file starts a new layout. Any other failure is refused, so that something
    // already at the path is not mistaken for a free name.
    if (regular.error().kind != part_files::FileOpErrorKind::missing) {
      return std::unexpected(open_error_text(regular.error()));
    }
    editor.rows = editor_rows(placement::new_layout_rows(model));
    return editor;
  }
  auto content = part_files::read_file_checked(editor.path, placement::kMaxLayoutFileBytes);
  if (!content) return std::unexpected(open_error_text(content.error()));
  auto layout = placement::parse_layout(content->bytes);
  if (!layout) return std::unexpected(fmt::format("Cannot read layout. {}", layout.error().message()));
  auto rows = placement::rows_of_layout(model, *layout);
  if (!rows) return std::unexpected(std::move(rows.error()));
  editor.rows = editor_rows(*rows);
  // Hashed from the very bytes that were parsed; reading the file again here could pair the rows
  // with a later content's hash.
  editor.expected_sha256 = platform::sha256_hex(content->bytes);
  return editor;
}

// Everything is parsed and serialised before the disk is touched, so a mistyped field leaves the
// file as it was. On failure the expected hash also stays unchanged.
std::expected<void, std::string> save_layout_editor(LayoutEditorState& editor,
                                                    const records::Model& model) {
  auto rows = typed_rows(editor.rows);
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto layout = placement::layout_of_rows(model, *rows);
  if (!layout) return std::unexpected(std::move(layout.error()));
  const std::string bytes = placement::layout_file_text(*layout);
  // A file that was read is replaced only against its recorded hash; a layout begun without one is
  // published as a new file.
  if (editor.expected_sha256) {
    auto saved = part_files::save_over_file(editor.path, bytes, *editor.expected_sha256,
                                            placement::kMaxLayoutFileBytes);
    if (!saved) return std::unexpected(save_error_text(saved.error()));
  } else {
    auto staged = platform::stage_new_file(editor.path);
    if (!staged) return std::unexpected(platform::create_file_error_text(staged.error()));
    auto published =
        platform::publish_new_file(staged->target, std::move(staged->staged), bytes);
    if (!published) return std::unexpected(platform::publish_error_text(published.error()));
  }
  // The next save from the same editor must expect what was just written. After a first save this
  // also moves it from the creating branch to the replacing one.
  editor.expected_sha256 = platform::sha256_hex(bytes);
  return {};
}

LayoutEditorAction draw_layout_editor(LayoutEditorState& editor, const ui::Palette& palette,
                                      ui::AccessibilityRegistry& registry) {
  ui::section_heading(kLayoutEditorTitle, palette);
  internal::record_item(registry, std::string(kLayoutEditorTitle), ui::ControlKind::label);
  internal::cut_label(registry,
                      fmt::format("{} \u00b7 {}", editor.expected_sha256 ? "Layout file" : "New layout file",
                                  editor.path),
                      palette[ui::PaletteEntry::muted_text], editor.path);
  internal::colour_label(registry,
                         "Positions in millimetres from each row's assembly; rotations in quarter "
                         "turns, about X first, then Y, then Z.",
                         palette[ui::PaletteEntry::muted_text], true);

  // A refusal takes two more text lines under the table, so the buttons keep their place in view.
  const float reserve = kButtonsRoom + (editor.refusal ? 2 * ImGui::GetTextLineHeightWithSpacing() : 0);
  const float height = std::max(4 * ImGui::GetFrameHeightWithSpacing(),
                                ImGui::GetContentRegionAvail().y - reserve);
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                     ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
  // Cleared every frame and set again by the active field below, so it never outlasts the focus.
  editor.editing.reset();
  if (ImGui::BeginTable("layout-editor-table", 8, kFlags, {0, height})) {
    ImGui::TableSetupScrollFreeze(0, 1);
    float widths[] = {kNameColumn,     kParentColumn,   kPositionColumn, kPositionColumn,
                      kPositionColumn, kTurnColumn,     kTurnColumn,     kTurnColumn};
    // In a narrow window the name and parent columns give way (their texts end in an
    // ellipsis), so that every typed field stays whole inside the area.
    float total = 0;
    for (const float w : widths) total += w + 2 * ImGui::GetStyle().CellPadding.x + 1;
    const float excess = total - ImGui::GetContentRegionAvail().x;
    if (excess > 0) {
      // The name column can give up 80 and the parent column 50, 130 together. An excess of 65
      // takes half of each, leaving 110 and 85; beyond 130 they stop at 70 and 60.
      const float room = (kNameColumn - 70) + (kParentColumn - 60);
      const float taken = std::min(excess, room) / room;
      widths[0] -= (kNameColumn - 70) * taken;
      widths[1] -= (kParentColumn - 60) * taken;
    }
    for (std::size_t c = 0; c < 8; ++c) {
      ImGui::TableSetupColumn(kColumnNames[c], ImGuiTableColumnFlags_WidthFixed, widths[c]);
    }
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < editor.rows.size(); ++i) {
      LayoutEditorRow& row = editor.rows[i];
      // All the inputs share the label "##value"; the row and field ids pushed around them keep
      // ImGui from treating them as one.
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      text_cell(row.component, palette, registry);
      ImGui::TableSetColumnIndex(1);
      text_cell(row.parent.empty() ? "(world)" : row.parent, palette, registry);
      for (std::size_t c = 0; c < 6; ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c + 2));
        std::string& text = c < 3 ? row.position_mm[c] : row.turn_deg[c - 3];
        ImGui::PushID(static_cast<int>(c));
        ImGui::SetNextItemWidth(-FLT_MIN);
        // The refusal spoke of the text before this edit, so any change withdraws it.
        if (ImGui::InputText("##value", &text)) editor.refusal.reset();
        if (ImGui::IsItemActive()) editor.editing = std::pair{i, c};
        // Records the last item, so no other widget may come between the input and this call.
        internal::record_item(registry, layout_field_name(row, c), ui::ControlKind::text_field);
        ImGui::PopID();
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  if (editor.refusal) {
    internal::colour_label(registry, *editor.refusal, palette[ui::PaletteEntry::attention], true);
  }
  LayoutEditorAction action = LayoutEditorAction::none;
  if (ui::labelled_button(kSaveLayoutText, kSaveLayoutText, kSaveLayoutText, true, "", registry)) {
    action = LayoutEditorAction::save;
  }
  ImGui::SameLine();
  if (ui::labelled_button("Cancel", "Cancel##layout", "Cancel layout editing", true, "",
                          registry)) {
    action = LayoutEditorAction::cancel;
  }
  return action;
}

}  // namespace hv::collaboration
