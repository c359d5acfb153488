// The part's features after Boss-Extrude1 in the window: their rows in the feature tree with the
// rollback bar, their details, and the properties panel that creates or edits one (Hole,
// Cut-Extrude, Fillet, Linear Pattern, Circular Pattern, Mirror) from picks and typed values.
//
// Typed positions are millimetres from the outline's lower-left corner; the feature keeps sketch
// coordinates. Reading the panel into a feature never fails silently: a pick missing or a value
// that does not read gives one sentence, and the panel stays open with it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/sketch/features.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/panels/panel_workbench.hpp"
#include "workbench/ui/rect.hpp"

namespace hv::panels {

// One feature's row in the tree.
struct FeatureRow {
  std::string name;
  bool suppressed = false;
  bool rolled_back = false;  // after the rollback bar: not built
  bool refused = false;      // the last rebuild's refusal names it
  friend bool operator==(const FeatureRow&, const FeatureRow&) = default;
};

struct FeatureRows {
  std::vector<FeatureRow> rows;    // list order
  std::optional<std::size_t> bar;  // the rollback bar stands before this row; none: at the end
};
[[nodiscard]] FeatureRows feature_rows(const sketch::FeatureList& list,
                                       const std::optional<FeatureRefusal>& refusal);

// "Hole1", "Hole1 (suppressed)".
[[nodiscard]] std::string feature_row_caption(const FeatureRow& row);

// "Holes", "Cut-Extrude (pocket)", …: what the details call the kind.
[[nodiscard]] std::string_view feature_kind_text(sketch::FeatureKind kind);

// One line of what the feature does, e.g. "2 circles · through", "depth 3 mm · corners R1 mm",
// "6 positions about (40, 14) mm, 1 skipped".
[[nodiscard]] std::string feature_summary(const sketch::PartSketch& sketch,
                                          const sketch::Feature& feature);

// The outline's lower-left corner: the typed positions' zero. None without an outline.
[[nodiscard]] std::optional<sketch::Position> outline_origin(const sketch::PartSketch& sketch);
// The outline corner at that position, to measure placed holes from.
[[nodiscard]] std::optional<sketch::PointRef> outline_origin_corner(
    const sketch::PartSketch& sketch);

// A pick the panel offers: what the feature stores and the row's text.
template <typename T>
struct Choice {
  T value;
  std::string label;
};
// The sketch's circles inside the outline: "C2 · Ø6 at (15, 20) mm".
[[nodiscard]] std::vector<Choice<sketch::EntityId>> circle_choices(
    const sketch::PartSketch& sketch);
// The closed loops inside the outline, each by its first entity: "Loop R4", "Loop L5, L6, …".
[[nodiscard]] std::vector<Choice<sketch::EntityId>> loop_choices(const sketch::PartSketch& sketch);
// The outline's corners in walk order: "Corner R1.SW at (0, 0) mm".
[[nodiscard]] std::vector<Choice<sketch::PointRef>> corner_choices(
    const sketch::PartSketch& sketch);
// The features a pattern of `kind` may copy: holes (and pockets, except for circular patterns)
// before `editing` in the list, or all of them for a new pattern.
[[nodiscard]] std::vector<Choice<std::string>> source_choices(
    const sketch::FeatureList& list, sketch::FeatureKind kind,
    const std::optional<std::string>& editing);

// The typed fields of the feature panel; each is its text field number kFeatureFieldBase + value.
enum class FeatureField : std::uint8_t {
  depth = 0,
  counterbore_diameter,
  counterbore_depth,
  place_x,
  place_y,
  place_diameter,
  radius,
  count1,
  step1_x,
  step1_y,
  count2,
  step2_x,
  step2_y,
  count,
  center_x,
  center_y,
  skipped,
  at,
  corner_radius,
};
inline constexpr std::size_t kFeatureFieldCount = 19;
inline constexpr int kFeatureFieldBase = 40;
// The per-corner radius fields of a fillet take the numbers from here on.
inline constexpr int kCornerRadiusFieldBase = 80;
[[nodiscard]] int feature_field_number(FeatureField field);

// The open feature command: the kind, the feature it edits (none: a new one), the picks, the
// choices and typed texts, and the refusal OK stored.
struct FeatureCommandState {
  sketch::FeatureKind kind = sketch::FeatureKind::hole;
  std::optional<std::string> editing{};
  std::vector<sketch::EntityId> circles{};
  std::optional<sketch::EntityId> loop{};
  std::vector<sketch::PointRef> corners{};
  std::vector<std::string> corner_radii{};  // beside `corners`, when radius_each
  std::vector<std::string> sources{};
  sketch::HoleEnd hole_end = sketch::HoleEnd::through;
  bool cut_through = false;
  sketch::Face entry = sketch::Face::top;
  sketch::Axis across = sketch::Axis::x;
  bool radius_each = false;
  std::array<std::string, kFeatureFieldCount> texts{};
  std::optional<std::string> refusal{};
  std::optional<std::string> place_refusal{};  // of Add circle

  [[nodiscard]] std::string& text(FeatureField f) { return texts[static_cast<std::size_t>(f)]; }
  [[nodiscard]] const std::string& text(FeatureField f) const {
    return texts[static_cast<std::size_t>(f)];
  }
};

// A new feature's panel, with the usual values typed in.
[[nodiscard]] FeatureCommandState new_feature_state(sketch::FeatureKind kind);
// The panel of an existing feature, its values typed in.
[[nodiscard]] FeatureCommandState edit_feature_state(const sketch::PartSketch& sketch,
                                                     const sketch::Feature& feature);

// The feature the panel describes, or the sentence of what is missing or does not read.
[[nodiscard]] std::expected<sketch::FeatureShape, std::string> feature_shape_of(
    const sketch::PartSketch& sketch, const FeatureCommandState& state);

// The heading: "Hole (new)", "Hole1 (editing)".
[[nodiscard]] std::string feature_panel_heading(const FeatureCommandState& state);

struct PlacedCircle {
  sketch::PartSketch sketch;
  sketch::EntityId circle = 0;
};
// The sketch with a circle of the typed diameter at the typed position from the outline's
// lower-left corner, held there by two driving distances from that corner; or the sentence.
[[nodiscard]] std::expected<PlacedCircle, std::string> place_hole_circle(
    const sketch::PartSketch& sketch, std::uint64_t number_floor, const FeatureCommandState& state);

// The features' rows of the tree (after Boss-Extrude1 and Sketch1) with the rollback bar.
void feature_list_rows(PanelWorkbench& wb, const ui::Rect& region);

// The details of a selected feature: kind, summary, state, the refusal naming it.
void feature_details(PanelWorkbench& wb, const ui::Rect& area, const std::string& name);

// The open feature command's properties panel.
void feature_properties_panel(PanelWorkbench& wb, const ui::Rect& region);

}  // namespace hv::panels
