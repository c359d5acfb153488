// The part's panels outside the sketch editor: the feature tree (the left side panel while no
// command is open), the selection details (the layout's details area), the Boss-Extrude1 panel
// (the left side panel while the extrude command is open) and the two compute status rows of the
// "Workers and demo" drawer; with the texts they show, worked out from the session.
//
// The panels change nothing but the selected tree item and the extrude command's preview depth
// and refusal; they run commands only through the workbench's run_command. Nothing here fails:
// a refused depth is a text under its field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workbench/session/session.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/ui/icons.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::panels {

// The three standard planes: name and plane value, by plane index.
struct PlaneTexts {
  const char* name;
  const char* value;
};
[[nodiscard]] const PlaneTexts& plane_texts(int index);

// Where the part's result stands.
enum class ResultMode : std::uint8_t { current, computing, no_result, no_solid };

struct ResultView {
  const session::DisplayedResult* shown = nullptr;  // the result of this part, if any
  ResultMode mode = ResultMode::no_solid;
};
[[nodiscard]] ResultView result_view(const session::Session& s);

struct ColouredText {
  std::string text;
  ui::PaletteEntry colour = ui::PaletteEntry::text;
  friend bool operator==(const ColouredText&, const ColouredText&) = default;
};

// The status line of the details; none in mode no_solid.
[[nodiscard]] std::optional<ColouredText> result_status_line(const session::Session& s,
                                                             const ResultView& view);

// "Ran on {route} · evaluator {evaluator}".
[[nodiscard]] std::string provenance_hover_text(const session::DisplayedResult& shown);

// The value text of one dimension: "{mm} mm".
[[nodiscard]] std::string dimension_value_text(double mm);

// The line under the depth field: "Reads as {} mm." (secondary) for a depth that reads, else
// the refusal OK stored with "Fix it to continue, or Cancel." (error), else the length refusal
// (warning).
[[nodiscard]] ColouredText depth_line(std::string_view depth_text,
                                      const std::optional<std::string>& refusal);

// The two drawer rows: "Active request: …" and, with a result, "Last accepted: …".
struct ComputeStatusTexts {
  std::string active;
  std::optional<std::string> last_accepted;
  bool last_from_simulated = false;  // drawn in the drawer's second colour
};
[[nodiscard]] ComputeStatusTexts compute_status_texts(const session::Session& s);

// The feature tree: the part, its origin, the planes, Boss-Extrude1 and Sketch1 when they exist,
// the features after them with the rollback bar, and the start hint for an empty sketch.
void feature_tree_panel(PanelWorkbench& wb, const ui::Rect& region);

// One row of the tree; a click selects its item, a double click or Enter runs its command.
TreeRowResponse feature_tree_row(PanelWorkbench& wb, const ui::Rect& region, ui::IconKind icon,
                                 const char* caption, float indent, const TreeItem& item);

// The details of the selection; `command_open` while the sketch or extrude command is open.
void selection_details_panel(PanelWorkbench& wb, const ui::Rect& region, bool command_open);

// The Boss-Extrude1 panel, or Revolve1's for the Revolved Boss/Base command (the axis, the angle
// "360° (full turns only)" and the refusal OK stored); drawn only while the command is open.
void extrude_properties_panel(PanelWorkbench& wb, const ui::Rect& region);

// Revolve1's axis line: "Axis: CL4, the vertical axis through the origin", or the hint to draw
// one when the sketch has no centerline.
[[nodiscard]] std::string revolve_axis_text(const sketch::PartSketch& sketch);

// The drawer's two compute status rows.
void compute_status_rows(const session::Session& s, const ui::Rect& region, ui::Rgba first,
                         ui::Rgba second, ui::AccessibilityRegistry& registry);

}  // namespace hv::panels
