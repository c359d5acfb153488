// The sketch properties panel: the left side panel while Sketch1 is open, the textual side of
// the sketch editor. The properties view shows the plane note, the tool hint, the editor's
// notice, the typed-entry form, the problems and the entities; the relations view the free
// axes, the moved points, the relation list (or the free points), the selected relation with its
// value and "Add a relation" by typed point names. Both share the title with the view switch and
// OK/Cancel.
//
// The panel changes the sketch only through the editor's operations and runs OK and Cancel
// through the dispatcher, as its last step. It records at most one action of the relations view
// per frame and carries it out after drawing. Nothing here fails: refusals are the editor's
// notice or a field's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/curve_tools.hpp"
#include "workbench/sketch/sketch_editor.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::panels {

// What the active tool expects, by its pending input.
[[nodiscard]] std::string_view tool_hint(const sketch::SketchEditor& editor);

// The notice in the error colour when it starts with "Refused", else in the warning colour.
[[nodiscard]] ui::PaletteEntry notice_colour(std::string_view notice);

// One typed-entry row: its label, text field number, hint and the editor's field index.
struct EntryField {
  const char* label;
  int number;
  const char* hint;
  std::size_t index;
  friend bool operator==(const EntryField&, const EntryField&) = default;
};

struct EntryFormView {
  sketch::EntryForm form = sketch::EntryForm::no_form;
  std::string title;  // empty: no title
  std::vector<EntryField> fields;
  friend bool operator==(const EntryFormView&, const EntryFormView&) = default;
};
[[nodiscard]] EntryFormView entry_form_view(const sketch::SketchEditor& editor);

// "{stage}: {message}": "Not closed yet" and "Invalid geometry" in the error colour, "Display
// limit (the shape is valid)" in the warning colour.
[[nodiscard]] ColouredText problem_line(const sketch::SketchProblem& problem);

// The rows of the relation list: the relations with " · redundant" where it applies, or the free
// groups while the free points are shown.
struct RelationListRow {
  bool relation = true;
  sketch::EntityId number = 0;
  std::string text;
  friend bool operator==(const RelationListRow&, const RelationListRow&) = default;
};
[[nodiscard]] std::vector<RelationListRow> relation_list_rows(const sketch::SketchEditor& editor);

// The one action of the relations view in a frame.
namespace relation_action {
struct ToggleFreePoints {};
struct ToggleAddRelation {};
struct SelectRelation {
  sketch::EntityId relation = 0;
};
struct StepRelation {
  bool next = true;
};
struct SetValue {
  sketch::EntityId relation = 0;
};
struct DeleteRelation {
  sketch::EntityId relation = 0;
};
struct AddLevel {
  bool horizontal = true;
};
struct AddFix {
  std::uint8_t axis = 2;  // 0 X, 1 Y, 2 X and Y
};
struct AddDistance {
  sketch::Axis axis = sketch::Axis::x;
};
// Tangent, Coincident, Concentric or Radius by the typed names.
struct AddCurve {
  sketch::CurveRelationChoice choice = sketch::CurveRelationChoice::tangent;
};
}  // namespace relation_action
using RelationPanelAction =
    std::variant<relation_action::ToggleFreePoints, relation_action::ToggleAddRelation,
                 relation_action::SelectRelation, relation_action::StepRelation,
                 relation_action::SetValue, relation_action::DeleteRelation,
                 relation_action::AddLevel, relation_action::AddFix, relation_action::AddDistance,
                 relation_action::AddCurve>;

inline constexpr const char* kDistanceNeedsTwoPoints =
    "A distance needs two point names, for example P1 P2.";

// Carries out the recorded action on the open sketch command (nothing when none is open).
void carry_out_relation_action(PanelWorkbench& wb, const RelationPanelAction& action);

// The panel; draws nothing unless the sketch command is open.
void sketch_properties_panel(PanelWorkbench& wb, const ui::Rect& region);

}  // namespace hv::panels
