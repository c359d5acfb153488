/*
 * Draws the feature list, the details of one feature and the panel that creates or edits a
 * feature, and converts between stored features and the panel's typed text. FeatureCommandState
 * carries the picks and texts from frame to frame: new_feature_state or edit_feature_state fills
 * it, the controls change it, and feature_shape_of reads it back into a shape or a refusal. Stored
 * positions are absolute, while shown and typed ones count from the lower-left corner of the
 * outline's box, so both directions must use the same origin. Placing a circle for a hole is the
 * one control here that changes the sketch itself.
 */
#include "workbench/sketch/panels/feature_panels.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <type_traits>
#include <variant>

#include "platform/check.hpp"
#include "workbench/sketch/commands.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/outline.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/ui/text_field.hpp"
#include "workbench/ui/units.hpp"

namespace hv::panels {
namespace {

using sketch::FeatureKind;
using sketch::HoleEnd;
using ui::PaletteEntry;

// Typed positions stay within a metre either side of the outline's corner.
constexpr std::int64_t kMaxCoordinateNm = 1'000'000'000'000;

// Two overloads exist because positions and steps are signed while sizes and depths are unsigned;
// without the second, a call with an unsigned value would convert silently.
std::string mm(std::int64_t nm) { return ui::format_nm_exact(nm); }
std::string mm(std::uint64_t nm) { return ui::format_nm_exact(static_cast<std::int64_t>(nm)); }

// `what` is the label of the field and goes in front of the error, so that a refusal shown for the
// whole panel still tells which field to correct.
std::expected<std::uint64_t, std::string> read_length(std::string_view text,
                                                      std::string_view what) {
  const auto v = ui::parse_length_mm(text);
  if (!v)
    return std::unexpected(fmt::format("{}: {}", what, ui::length_input_error_text(v.error())));
  return v->nm;
}

// An empty field reads as 0.
std::expected<std::int64_t, std::string> read_coordinate(std::string_view text,
                                                         std::string_view what) {
  if (ui::trim_white_space(text).empty()) return 0;
  const auto v = ui::parse_coordinate_mm(text, -kMaxCoordinateNm, kMaxCoordinateNm,
                                         "within 1,000,000 mm of the outline's corner");
  if (!v) {
    return std::unexpected(fmt::format("{}: {}", what, ui::coordinate_input_error_text(v.error())));
  }
  return *v;
}

// Reads a whole number from `least` up to kMaxPatternCount and refuses everything else with one
// message that states the range.
std::expected<std::uint16_t, std::string> read_count(std::string_view text, std::string_view what,
                                                     std::uint16_t least) {
  const std::string_view t = ui::trim_white_space(text);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // from_chars stops at the first character that is not a digit, so the comparison with the end is
  // what refuses "3x" and "3.5". An unsigned target also refuses "-3", and a number too large for
  // it is reported through ec.
  if (t.empty() || ec != std::errc{} || end != t.data() + t.size() || value < least ||
      value > sketch::kMaxPatternCount) {
    return std::unexpected(fmt::format("{}: type a whole number from {} to {}.", what, least,
                                       sketch::kMaxPatternCount));
  }
  // The range check above is what lets the narrowing keep the value; it relies on kMaxPatternCount
  // fitting in 16 bits.
  return static_cast<std::uint16_t>(value);
}

// "2, 3" or "2 3": increasing positions after the source.
std::expected<std::vector<std::uint16_t>, std::string> read_positions(std::string_view text) {
  std::vector<std::uint16_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    // Commas and spaces are both skipped one at a time, so "2, 3", "2 3" and "2,,3" all give 2 and
    // 3, and a blank text gives an empty list.
    if (text[i] == ',' || text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ',' && text[j] != ' ') ++j;
    // The least value is 1 because position 0 is the source, which cannot be skipped.
    const auto n = read_count(text.substr(i, j - i), "Skipped positions", 1);
    if (!n) return std::unexpected(n.error());
    out.push_back(*n);
    i = j;
  }
  // Sorting puts equal numbers side by side, which adjacent_find needs to see a repeat: "3, 2, 3"
  // becomes 2, 3, 3 and is refused. feature_shape_of also relies on the order, taking the last
  // entry as the largest.
  std::ranges::sort(out);
  if (std::ranges::adjacent_find(out) != out.end()) {
    return std::unexpected(std::string("Skipped positions: name each position once."));
  }
  return out;
}

// Removes the value if it is picked and otherwise appends it. The other picks keep their order, so
// the list stays in the order of clicking.
template <typename T>
void toggle(std::vector<T>& picks, const T& value) {
  if (const auto it = std::ranges::find(picks, value); it != picks.end()) {
    picks.erase(it);
  } else {
    picks.push_back(value);
  }
}

// The outline's members together with the point that typed and shown positions are measured from.
struct OuterLoop {
  sketch::LoopMembers members;
  sketch::Position low{};  // the box's lower-left corner
};

// outer_loop_by_box tells which loop is the outline but not where its box lies, so the same
// members are looked up again among the extracted loops. None means that there is no outline, or
// that no extracted loop has exactly these members.
std::optional<OuterLoop> outer_loop(const sketch::PartSketch& sketch) {
  const auto outer = sketch::outer_loop_by_box(sketch);
  if (!outer) return std::nullopt;
  for (const sketch::SketchLoop& loop : sketch::extract_loops(sketch).loops) {
    if (loop.members == *outer) {
      // The box entries are halved to get nanometres: a box[0] of 20,000,000 gives a low x of
      // 10,000,000 nm, or 10 mm.
      return OuterLoop{
          *outer,
          {static_cast<std::int64_t>(loop.box[0] / 2), static_cast<std::int64_t>(loop.box[1] / 2)}};
    }
  }
  return std::nullopt;
}

// Shows an absolute position relative to `origin`: (25, 30) mm with the origin at (10, 10) mm
// reads "(15, 20) mm".
std::string at_text(sketch::Position p, sketch::Position origin) {
  return fmt::format("({}, {}) mm", mm(p.x - origin.x), mm(p.y - origin.y));
}

// ImGui reports the item submitted last, so this has to be called directly after the widget, or
// after EndGroup to get the whole group.
ui::Rect last_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// A pick or a choice: a check box recorded under its label; true when clicked.
bool check_row(PanelWorkbench& wb, const std::string& label, bool on) {
  // Checkbox writes into this local copy, so the caller's state changes only if it acts on the
  // returned click. The state recorded below is therefore the one from before the click.
  bool value = on;
  const bool clicked = ImGui::Checkbox(label.c_str(), &value);
  wb.registry.record_control({label, ui::ControlKind::check_box, last_rect(), true, on, {}});
  return clicked;
}

// Works like check_row, but for one option out of several: the caller assigns its value on a
// click, and clicking the option that is already on assigns the same value again.
bool radio_row(PanelWorkbench& wb, const std::string& label, bool on) {
  const bool clicked = ImGui::RadioButton(label.c_str(), on);
  wb.registry.record_control({label, ui::ControlKind::selectable, last_rect(), true, on, {}});
  return clicked;
}

// A labelled field of the panel; true when Enter ended its editing.
bool field_row(PanelWorkbench& wb, int number, std::string& text, const std::string& label,
               std::string_view hint, std::string_view unit) {
  // The group makes label, field and unit one item, so last_rect() after EndGroup covers the full
  // row. The text field's own rectangle is recorded separately under its id.
  ImGui::BeginGroup();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label.c_str());
  ImGui::SameLine(112);
  const ui::TextFieldResponse r = ui::single_line_field(number, hint, text, 92);
  if (!unit.empty()) {
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(unit.data(), unit.data() + unit.size());
  }
  ImGui::EndGroup();
  wb.registry.record_control({label, ui::ControlKind::text_field, last_rect(), true, false, {}});
  wb.registry.record_widget_rect(ui::text_field_id(number), r.rect);
  return r.entered;
}

// Ties a field of the state to its row: the same FeatureField selects both the widget number and
// the text being edited, so the two cannot be mixed up.
bool field_row(PanelWorkbench& wb, FeatureCommandState& st, FeatureField f,
               const std::string& label, std::string_view hint, std::string_view unit = "mm") {
  return field_row(wb, feature_field_number(f), st.text(f), label, hint, unit);
}

void muted(PanelWorkbench& wb, std::string_view text) {
  (void)recorded_text(text, wb.theme[PaletteEntry::muted_text], wb.registry);
}

// The source picks of a pattern or mirror.
void source_picks(PanelWorkbench& wb, FeatureCommandState& st) {
  // Passing st.editing limits the list to features before the edited one, so a pattern is not
  // offered itself or a later feature as its source.
  const auto choices = source_choices(wb.session.part().content.features, st.kind, st.editing);
  muted(wb,
        st.kind == FeatureKind::circular_pattern ? "Holes to copy:" : "Holes or pockets to copy:");
  if (choices.empty()) muted(wb, "None yet: add a hole or a pocket first.");
  for (const auto& c : choices) {
    const bool on = std::ranges::find(st.sources, c.value) != st.sources.end();
    // A click changes st.sources while the loop runs over `choices`, which is a separate list, so
    // the iteration is not disturbed.
    if (check_row(wb, c.label, on)) toggle(st.sources, c.value);
  }
}

// Draws the picks, the placement fields and the end types of a hole. It returns true only for
// Enter in a field that describes the hole itself, because feature_properties_panel takes that as
// OK.
bool hole_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  bool entered = false;
  const sketch::PartSketch& sketch = wb.session.part().content.sketch;
  muted(wb, "Circles of the sketch (each is a hole of its diameter):");
  // The list is taken before a circle can be placed further down, so a new circle first appears as
  // a check box in the next frame.
  const auto circles = circle_choices(sketch);
  if (circles.empty()) muted(wb, "None yet: place one by X and Y below.");
  for (const auto& c : circles) {
    const bool on = std::ranges::find(st.circles, c.value) != st.circles.end();
    if (check_row(wb, "Pick " + c.label, on)) toggle(st.circles, c.value);
  }
  muted(wb, "Or place a circle at X and Y from the outline's lower-left corner:");
  // Enter in a placement field places the circle, not the hole.
  bool add = field_row(wb, st, FeatureField::place_x, "Place X", "e.g. 15");
  // The |= operator evaluates its right side every time, which keeps each field on screen. A
  // short-circuiting || would leave out the remaining rows in the frame where Enter was pressed.
  add |= field_row(wb, st, FeatureField::place_y, "Place Y", "e.g. 20");
  add |= field_row(wb, st, FeatureField::place_diameter, "Place \u00d8", "e.g. 6");
  add |= ImGui::Button("Add circle");
  wb.registry.record_control({"Add circle", ui::ControlKind::button, last_rect(), true, false,
                              "Adds the circle to Sketch1 with its two distances"});
  if (add) {
    // place_hole_circle works on a copy, so the part changes only when replace_sketch accepts the
    // result. Either step can refuse, and its text is then kept in place_refusal.
    auto placed = place_hole_circle(sketch, wb.session.part().entity_number_floor, st);
    if (!placed) {
      st.place_refusal = placed.error();
    } else if (auto refused = wb.replace_sketch(std::move(placed->sketch))) {
      st.place_refusal = *refused;
    } else {
      // Only after both steps succeeded is the old message cleared and the circle picked. Picking
      // it earlier could leave the hole pointing at a circle that is not in the sketch.
      st.place_refusal.reset();
      st.circles.push_back(placed->circle);
    }
  }
  // The message lives in the state, so it stays visible in later frames until a placement
  // succeeds.
  if (st.place_refusal) {
    (void)recorded_text(*st.place_refusal, wb.theme[PaletteEntry::attention], wb.registry);
  }
  ImGui::Dummy(ImVec2(0, 2));
  static constexpr std::array<std::pair<HoleEnd, const char*>, 4> kEnds{{
      {HoleEnd::through, "Through"},
      {HoleEnd::from_top, "Blind from top"},
      {HoleEnd::from_bottom, "Blind from bottom"},
      {HoleEnd::counterbore, "Counterbore"},
  }};
  for (const auto& [end, label] : kEnds) {
    if (radio_row(wb, label, st.hole_end == end)) st.hole_end = end;
  }
  // Depth is asked for blind holes only. Switching to another end hides the field but keeps its
  // text, so switching back brings the number back.
  if (st.hole_end == HoleEnd::from_top || st.hole_end == HoleEnd::from_bottom) {
    entered |= field_row(wb, st, FeatureField::depth, "Hole depth", "e.g. 5");
  }
  if (st.hole_end == HoleEnd::counterbore) {
    entered |=
        field_row(wb, st, FeatureField::counterbore_diameter, "Counterbore \u00d8", "e.g. 10");
    entered |= field_row(wb, st, FeatureField::counterbore_depth, "Counterbore depth", "e.g. 4");
    if (radio_row(wb, "Entry: top face", st.entry == sketch::Face::top))
      st.entry = sketch::Face::top;
    if (radio_row(wb, "Entry: bottom face", st.entry == sketch::Face::bottom)) {
      st.entry = sketch::Face::bottom;
    }
  }
  return entered;
}

// Draws the loop picks, the depth choice and the corner radius of a pocket. One loop can be picked
// at a time, so these are radio rows, unlike the circles of a hole.
bool cut_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  bool entered = false;
  muted(wb, "Closed loops inside the outline:");
  const auto loops = loop_choices(wb.session.part().content.sketch);
  if (loops.empty()) muted(wb, "None yet: draw a closed loop inside the outline in Sketch1.");
  for (const auto& c : loops) {
    if (radio_row(wb, "Pick " + c.label, st.loop == c.value)) st.loop = c.value;
  }
  // Both rows show the single flag cut_through, one of them negated, so exactly one is on.
  if (radio_row(wb, "Depth from top", !st.cut_through)) st.cut_through = false;
  if (radio_row(wb, "Through all", st.cut_through)) st.cut_through = true;
  if (!st.cut_through) entered |= field_row(wb, st, FeatureField::depth, "Pocket depth", "e.g. 3");
  entered |= field_row(wb, st, FeatureField::radius, "Corner radius", "0: sharp");
  return entered;
}

// Draws the corner picks and their radii. st.corners and st.corner_radii are parallel lists, the
// radius at index i belonging to the corner at index i, so each pick has to change both.
bool fillet_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  bool entered = false;
  muted(wb, "Outline corners to round:");
  for (const auto& c : corner_choices(wb.session.part().content.sketch)) {
    const auto it = std::ranges::find(st.corners, c.value);
    if (check_row(wb, c.label, it != st.corners.end())) {
      if (it != st.corners.end()) {
        // The radius goes first because its index is computed from `it`, which erasing from
        // st.corners invalidates. With corners A, B, C, unpicking B removes index 1 from both
        // lists and leaves A and C with their own radii.
        st.corner_radii.erase(st.corner_radii.begin() + (it - st.corners.begin()));
        st.corners.erase(it);
      } else {
        st.corners.push_back(c.value);
        // A new corner starts with the shared radius text, so changing to one radius each begins
        // from the number already typed.
        st.corner_radii.push_back(st.text(FeatureField::radius));
      }
    }
  }
  if (check_row(wb, "One radius each", st.radius_each)) st.radius_each = !st.radius_each;
  if (st.radius_each) {
    for (std::size_t i = 0; i < st.corners.size(); ++i) {
      // Field numbers follow the index in st.corners, so after an earlier corner is unpicked the
      // later rows take over the numbers before them.
      entered |= field_row(wb, kCornerRadiusFieldBase + static_cast<int>(i), st.corner_radii[i],
                           "Radius " + sketch::point_ref_name(st.corners[i]), "e.g. 5", "mm");
    }
  } else {
    entered |= field_row(wb, st, FeatureField::radius, "Fillet radius", "e.g. 5");
  }
  return entered;
}

// Draws the sources and the two directions of a linear pattern. The counts include the source
// itself, so a second count of 1 means that there is no second direction.
bool linear_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  source_picks(wb, st);
  bool entered = false;
  entered |= field_row(wb, st, FeatureField::count1, "Count 1", "e.g. 3", "");
  entered |= field_row(wb, st, FeatureField::step1_x, "Spacing 1 X", "e.g. 10");
  entered |= field_row(wb, st, FeatureField::step1_y, "Spacing 1 Y", "0");
  entered |= field_row(wb, st, FeatureField::count2, "Count 2", "1: none", "");
  entered |= field_row(wb, st, FeatureField::step2_x, "Spacing 2 X", "0");
  entered |= field_row(wb, st, FeatureField::step2_y, "Spacing 2 Y", "e.g. 10");
  return entered;
}

// Draws the sources, the number of positions, the centre and the positions to leave out. The
// source counts as one of the positions: with 6 of them the spacing is 60° and there are at most 5
// copies.
bool circular_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  source_picks(wb, st);
  bool entered = false;
  entered |= field_row(wb, st, FeatureField::count, "Positions", "e.g. 6", "");
  entered |= field_row(wb, st, FeatureField::center_x, "Centre X", "e.g. 40");
  entered |= field_row(wb, st, FeatureField::center_y, "Centre Y", "e.g. 14");
  entered |= field_row(wb, st, FeatureField::skipped, "Skip positions", "e.g. 2, 3", "");
  muted(wb, "The copies are 360\u00b0 / positions apart; the source is position 0.");
  return entered;
}

bool mirror_controls(PanelWorkbench& wb, FeatureCommandState& st) {
  source_picks(wb, st);
  // The axis tells which coordinate is fixed, not the direction of the line: Axis::x stands for
  // the vertical line x = value, and Axis::y for the horizontal one.
  if (radio_row(wb, "Vertical line x =", st.across == sketch::Axis::x)) st.across = sketch::Axis::x;
  if (radio_row(wb, "Horizontal line y =", st.across == sketch::Axis::y))
    st.across = sketch::Axis::y;
  return field_row(wb, st, FeatureField::at, "Mirror at", "e.g. 40");
}

}  // namespace

// Offsets the enum value by kFeatureFieldBase, so fields with different enum values get different
// widget numbers. field_row uses this number both for drawing and for recording the rectangle.
int feature_field_number(FeatureField field) { return kFeatureFieldBase + static_cast<int>(field); }

// Combines the stored list with the latest refusal into what the tree shows. The rollback value is
// an index: with three features and a rollback of 1, rows 1 and 2 are marked as rolled back and
// row 0 is not. The refusal is matched by name.
FeatureRows feature_rows(const sketch::FeatureList& list,
                         const std::optional<FeatureRefusal>& refusal) {
  FeatureRows out;
  out.bar = list.rollback;
  for (std::size_t i = 0; i < list.features.size(); ++i) {
    const sketch::Feature& f = list.features[i];
    out.rows.push_back({f.name, f.suppressed, list.rollback && i >= *list.rollback,
                        refusal && refusal->name == f.name});
  }
  return out;
}

// Only suppression changes the caption; being rolled back shows through the position of the bar.
// The caption is display text, so selection uses row.name instead.
std::string feature_row_caption(const FeatureRow& row) {
  if (row.suppressed) return row.name + " (suppressed)";
  return row.name;
}

std::string_view feature_kind_text(FeatureKind kind) {
  // Without a default case a compiler can warn when a new kind is not handled. The return after
  // the switch covers a value outside the enum.
  switch (kind) {
    case FeatureKind::hole:
      return "Hole";
    case FeatureKind::cut_extrude:
      return "Cut-Extrude (pocket)";
    case FeatureKind::fillet:
      return "Fillet (outline corners)";
    case FeatureKind::linear_pattern:
      return "Linear Pattern";
    case FeatureKind::circular_pattern:
      return "Circular Pattern";
    case FeatureKind::mirror:
      return "Mirror";
  }
  return "Feature";
}

// None when the sketch has no outline. feature_summary and edit_feature_state then measure from
// (0, 0), while feature_shape_of refuses the shapes that need an origin.
std::optional<sketch::Position> outline_origin(const sketch::PartSketch& sketch) {
  if (const auto outer = outer_loop(sketch)) return outer->low;
  return std::nullopt;
}

std::optional<sketch::PointRef> outline_origin_corner(const sketch::PartSketch& sketch) {
  const auto outer = outer_loop(sketch);
  if (!outer) return std::nullopt;
  // The box's lower-left corner need not be a corner of the outline. A triangle with corners (10,
  // 0), (0, 20) and (30, 20) has its box start at (0, 0), where no corner lies, so the result is
  // none although outline_origin gives a position.
  for (const sketch::PointRef& c : outer->members.corners) {
    if (sketch::point_position(sketch, c) == outer->low) return c;
  }
  return std::nullopt;
}

// Describes a feature in one line for the details. The visitor is compiled once for each
// alternative of the shape, and `if constexpr` keeps only the matching branch, so a branch may use
// members that other shapes lack.
std::string feature_summary(const sketch::PartSketch& sketch, const sketch::Feature& feature) {
  const sketch::Position o = outline_origin(sketch).value_or(sketch::Position{});
  const auto names = [](const std::vector<std::string>& v) {
    return fmt::format("{}", fmt::join(v, ", "));
  };
  return std::visit(
      [&](const auto& s) -> std::string {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, sketch::Hole>) {
          std::string end;
          switch (s.end) {
            case HoleEnd::through:
              end = "through";
              break;
            case HoleEnd::from_top:
              end = fmt::format("{} mm deep from the top", mm(s.depth_nm));
              break;
            case HoleEnd::from_bottom:
              end = fmt::format("{} mm deep from the bottom", mm(s.depth_nm));
              break;
            case HoleEnd::counterbore:
              end = fmt::format("through, counterbore \u00d8{} \u00d7 {} mm from the {}",
                                mm(s.counterbore.diameter_nm), mm(s.counterbore.depth_nm),
                                s.counterbore.entry == sketch::Face::top ? "top" : "bottom");
              break;
          }
          return fmt::format("{} circle{} \u00b7 {}", s.circles.size(),
                             s.circles.size() == 1 ? "" : "s", end);
        } else if constexpr (std::is_same_v<T, sketch::CutExtrude>) {
          // An empty depth means that the cut goes through the part, and a corner radius of 0
          // means sharp corners, which are not mentioned.
          std::string depth = s.depth_nm ? fmt::format("{} mm deep", mm(*s.depth_nm)) : "through";
          if (s.corner_radius_nm > 0)
            depth += fmt::format(" \u00b7 corners R{} mm", mm(s.corner_radius_nm));
          return depth;
        } else if constexpr (std::is_same_v<T, sketch::Fillet>) {
          return fmt::format("{} corner{}", s.corners.size(), s.corners.size() == 1 ? "" : "s");
        } else if constexpr (std::is_same_v<T, sketch::LinearPattern>) {
          std::string text = fmt::format("{} \u00b7 {} every ({}, {}) mm", names(s.sources),
                                         s.first.count, mm(s.first.step.x), mm(s.first.step.y));
          // A second count of 1 adds no copies, so it is left out. Three by two positions read
          // like "Hole1 · 3 every (10, 0) mm, 2 every (0, 15) mm".
          if (s.second.count > 1) {
            text += fmt::format(", {} every ({}, {}) mm", s.second.count, mm(s.second.step.x),
                                mm(s.second.step.y));
          }
          return text;
        } else if constexpr (std::is_same_v<T, sketch::CircularPattern>) {
          std::string text = fmt::format("{} \u00b7 {} positions about {}", names(s.sources),
                                         s.count, at_text(s.center, o));
          if (!s.skipped.empty()) text += fmt::format(", {} skipped", s.skipped.size());
          return text;
        } else {
          // The last branch is the mirror. Its line is stored as an absolute coordinate, so the
          // origin's matching axis is subtracted: a line at x = 50 mm with the outline starting at
          // x = 10 mm reads 40 mm.
          return fmt::format("{} \u00b7 across {} = {} mm", names(s.sources),
                             s.across == sketch::Axis::x ? "x" : "y",
                             mm(s.at_nm - (s.across == sketch::Axis::x ? o.x : o.y)));
        }
      },
      feature.shape);
}

// Lists the circles that can become holes, with diameter and position from the outline's corner.
// The entity number is the stored value, and the label is only for display.
std::vector<Choice<sketch::EntityId>> circle_choices(const sketch::PartSketch& sketch) {
  std::vector<Choice<sketch::EntityId>> out;
  const auto outer = outer_loop(sketch);
  const sketch::Position o = outer ? outer->low : sketch::Position{};
  for (const sketch::Entity& e : sketch.entities) {
    const auto* c = std::get_if<sketch::Circle>(&e.shape);
    if (c == nullptr) continue;
    // If the outline is itself a single circle, as for a round plate, that circle is the edge of
    // the part and not a hole, so it is left out.
    if (outer && outer->members.entities == std::vector<sketch::EntityId>{e.id}) continue;
    out.push_back({e.id, fmt::format("C{} \u00b7 \u00d8{} at {}", e.id, mm(c->diameter),
                                     at_text(c->center, o))});
  }
  return out;
}

// Lists the loops other than the outline, each identified by the number of its first entity, which
// is also what CutExtrude stores.
std::vector<Choice<sketch::EntityId>> loop_choices(const sketch::PartSketch& sketch) {
  std::vector<Choice<sketch::EntityId>> out;
  const auto outer = sketch::outer_loop_by_box(sketch);
  for (const sketch::LoopMembers& loop : sketch::order_loops_outer_first(sketch)) {
    // The test for empty entities has to precede front() below, which is undefined on an empty
    // list.
    if ((outer && loop == *outer) || loop.entities.empty()) continue;
    out.push_back({loop.entities.front(), "Loop " + sketch::outline_loop_name(sketch, loop)});
  }
  return out;
}

// Lists the outline's corners that a fillet can round. Without an outline the list is empty;
// references of other kinds, or without a position in the sketch, are passed over.
std::vector<Choice<sketch::PointRef>> corner_choices(const sketch::PartSketch& sketch) {
  std::vector<Choice<sketch::PointRef>> out;
  const auto outer = outer_loop(sketch);
  if (!outer) return out;
  for (const sketch::PointRef& c : outer->members.corners) {
    if (c.kind != sketch::PointRefKind::corner && c.kind != sketch::PointRefKind::point) continue;
    const auto at = sketch::point_position(sketch, c);
    if (!at) continue;
    out.push_back(
        {c, fmt::format("Corner {} at {}", sketch::point_ref_name(c), at_text(*at, outer->low))});
  }
  return out;
}

std::vector<Choice<std::string>> source_choices(const sketch::FeatureList& list, FeatureKind kind,
                                                const std::optional<std::string>& editing) {
  std::vector<Choice<std::string>> out;
  for (const sketch::Feature& f : list.features) {
    // Stopping here, rather than skipping one feature, also drops everything after it, since a
    // feature can only copy what is built before it. Editing the third of four features offers
    // sources from the first two at most.
    if (editing && f.name == *editing) break;
    const bool hole = f.kind() == FeatureKind::hole;
    const bool pocket = f.kind() == FeatureKind::cut_extrude;
    // Only holes and pockets can be copied, and a circular pattern takes holes alone. Patterns,
    // mirrors and fillets are never offered.
    if (hole || (pocket && kind != FeatureKind::circular_pattern)) {
      out.push_back({f.name, "Copy " + f.name});
    }
  }
  return out;
}

// The starting counts describe a usable pattern: 2 by 1 just meets the two positions that
// feature_shape_of asks for, and 6 positions lie 60° apart. The other texts are left as the state
// starts them.
FeatureCommandState new_feature_state(FeatureKind kind) {
  FeatureCommandState st;
  st.kind = kind;
  st.text(FeatureField::count1) = "2";
  st.text(FeatureField::count2) = "1";
  st.text(FeatureField::count) = "6";
  return st;
}

// Fills the panel from a stored feature, the reverse of feature_shape_of. A field added to one of
// the two needs its counterpart in the other, or an edit followed by OK would lose the value.
FeatureCommandState edit_feature_state(const sketch::PartSketch& sketch,
                                       const sketch::Feature& feature) {
  FeatureCommandState st = new_feature_state(feature.kind());
  // The name marks the state as an edit: it changes the heading and limits the sources to earlier
  // features.
  st.editing = feature.name;
  const sketch::Position o = outline_origin(sketch).value_or(sketch::Position{});
  std::visit(
      [&](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, sketch::Hole>) {
          st.circles = s.circles;
          st.hole_end = s.end;
          // A depth of 0 means that none is stored, so the field stays blank instead of showing a
          // 0.
          if (s.depth_nm > 0) st.text(FeatureField::depth) = mm(s.depth_nm);
          if (s.end == HoleEnd::counterbore) {
            st.text(FeatureField::counterbore_diameter) = mm(s.counterbore.diameter_nm);
            st.text(FeatureField::counterbore_depth) = mm(s.counterbore.depth_nm);
            st.entry = s.counterbore.entry;
          }
        } else if constexpr (std::is_same_v<T, sketch::CutExtrude>) {
          st.loop = s.loop;
          st.cut_through = !s.depth_nm;
          if (s.depth_nm) st.text(FeatureField::depth) = mm(*s.depth_nm);
          if (s.corner_radius_nm > 0) st.text(FeatureField::radius) = mm(s.corner_radius_nm);
        } else if constexpr (std::is_same_v<T, sketch::Fillet>) {
          for (const sketch::FilletCorner& c : s.corners) {
            st.corners.push_back(c.corner);
            st.corner_radii.push_back(mm(c.radius_nm));
          }
          // all_of does not call the lambda for an empty list, so front() is reached only when
          // there is a corner. Equal radii open the panel with one shared field; different ones
          // open it with a field for each corner.
          const bool one = std::ranges::all_of(
              s.corners, [&](const auto& c) { return c.radius_nm == s.corners.front().radius_nm; });
          st.radius_each = !one;
          // The first corner's radius also becomes the shared text, which fillet_controls copies
          // to a newly picked corner even when the radii differ.
          if (!s.corners.empty()) st.text(FeatureField::radius) = mm(s.corners.front().radius_nm);
        } else if constexpr (std::is_same_v<T, sketch::LinearPattern>) {
          st.sources = s.sources;
          st.text(FeatureField::count1) = std::to_string(s.first.count);
          // Steps are distances between copies and not positions, so they are shown as stored,
          // without subtracting the origin.
          st.text(FeatureField::step1_x) = mm(s.first.step.x);
          st.text(FeatureField::step1_y) = mm(s.first.step.y);
          st.text(FeatureField::count2) = std::to_string(s.second.count);
          st.text(FeatureField::step2_x) = mm(s.second.step.x);
          st.text(FeatureField::step2_y) = mm(s.second.step.y);
        } else if constexpr (std::is_same_v<T, sketch::CircularPattern>) {
          st.sources = s.sources;
          st.text(FeatureField::count) = std::to_string(s.count);
          // The centre is stored as an absolute position. With the outline's corner at (10, 10)
          // mm, a stored centre of (50, 24) mm is shown as 40 and 14, and feature_shape_of adds
          // the corner back.
          st.text(FeatureField::center_x) = mm(s.center.x - o.x);
          st.text(FeatureField::center_y) = mm(s.center.y - o.y);
          // Joined with commas, the list has a form that read_positions accepts.
          st.text(FeatureField::skipped) = fmt::format("{}", fmt::join(s.skipped, ", "));
        } else {
          st.sources = s.sources;
          st.across = s.across;
          st.text(FeatureField::at) = mm(s.at_nm - (s.across == sketch::Axis::x ? o.x : o.y));
        }
      },
      feature.shape);
  return st;
}

// Checks the picks and texts for the chosen kind and builds the shape to store. The first problem
// ends the work with its message, so the order of the checks decides which message is seen.
// Neither the sketch nor the state is changed.
std::expected<sketch::FeatureShape, std::string> feature_shape_of(const sketch::PartSketch& sketch,
                                                                  const FeatureCommandState& st) {
  using Result = std::expected<sketch::FeatureShape, std::string>;
  const auto fail = [](std::string text) -> Result { return std::unexpected(std::move(text)); };
  const auto origin = outline_origin(sketch);
  // Returns the message when no source is picked and none when all is well, so a value here means
  // refusal.
  const auto need_sources = [&]() -> std::optional<std::string> {
    if (!st.sources.empty()) return std::nullopt;
    return st.kind == FeatureKind::circular_pattern ? "Pick a hole to copy."
                                                    : "Pick a hole or a pocket to copy.";
  };
  switch (st.kind) {
    case FeatureKind::hole: {
      if (st.circles.empty()) {
        return fail("Pick at least one circle of the sketch, or place one by X and Y.");
      }
      // The hole starts without a depth or counterbore, and only the fields of the chosen end are
      // read. Text left in a hidden field therefore neither blocks OK nor reaches the feature.
      sketch::Hole hole{st.circles, st.hole_end};
      if (st.hole_end == HoleEnd::from_top || st.hole_end == HoleEnd::from_bottom) {
        const auto d = read_length(st.text(FeatureField::depth), "Hole depth");
        if (!d) return fail(d.error());
        hole.depth_nm = *d;
      }
      if (st.hole_end == HoleEnd::counterbore) {
        const auto dia =
            read_length(st.text(FeatureField::counterbore_diameter), "Counterbore \u00d8");
        if (!dia) return fail(dia.error());
        const auto d = read_length(st.text(FeatureField::counterbore_depth), "Counterbore depth");
        if (!d) return fail(d.error());
        hole.counterbore = {*dia, *d, st.entry};
      }
      return hole;
    }
    case FeatureKind::cut_extrude: {
      if (!st.loop) return fail("Pick a closed loop inside the outline.");
      // The cut starts as through and sharp; a depth and a radius are added only when the panel
      // asks for them.
      sketch::CutExtrude cut{*st.loop, std::nullopt, 0};
      if (!st.cut_through) {
        const auto d = read_length(st.text(FeatureField::depth), "Pocket depth");
        if (!d) return fail(d.error());
        cut.depth_nm = *d;
      }
      const std::string& r = st.text(FeatureField::radius);
      // A blank field or "0" keeps the sharp corners and skips the length reader, which is meant
      // for real sizes. Other text has to pass as a length.
      if (!ui::trim_white_space(r).empty() && ui::trim_white_space(r) != "0") {
        const auto radius = read_length(r, "Corner radius");
        if (!radius) return fail(radius.error());
        cut.corner_radius_nm = *radius;
      }
      return cut;
    }
    case FeatureKind::fillet: {
      if (st.corners.empty()) return fail("Pick at least one outline corner.");
      sketch::Fillet fillet;
      for (std::size_t i = 0; i < st.corners.size(); ++i) {
        // A separate radius is used only if the parallel list reaches this corner; otherwise the
        // shared field applies. The label follows the same choice, so an error names the field
        // that was read.
        const bool each = st.radius_each && i < st.corner_radii.size();
        const std::string label =
            each ? "Radius " + sketch::point_ref_name(st.corners[i]) : std::string("Fillet radius");
        const auto r =
            read_length(each ? st.corner_radii[i] : st.text(FeatureField::radius), label);
        if (!r) return fail(r.error());
        fillet.corners.push_back({st.corners[i], *r});
      }
      return fillet;
    }
    case FeatureKind::linear_pattern: {
      if (auto missing = need_sources()) return fail(*missing);
      const auto c1 = read_count(st.text(FeatureField::count1), "Count 1", 1);
      if (!c1) return fail(c1.error());
      const std::string& count2 = st.text(FeatureField::count2);
      // A blank second count is taken as 1, meaning no second direction, while the first count has
      // to be typed.
      const auto c2 = ui::trim_white_space(count2).empty()
                          ? std::expected<std::uint16_t, std::string>(1)
                          : read_count(count2, "Count 2", 1);
      if (!c2) return fail(c2.error());
      std::array<std::int64_t, 4> steps{};
      // The order matters, since the results are used by index: steps[0] and steps[1] are X and Y
      // of the first direction, steps[2] and steps[3] those of the second.
      constexpr std::array<std::pair<FeatureField, const char*>, 4> kSteps{{
          {FeatureField::step1_x, "Spacing 1 X"},
          {FeatureField::step1_y, "Spacing 1 Y"},
          {FeatureField::step2_x, "Spacing 2 X"},
          {FeatureField::step2_y, "Spacing 2 Y"},
      }};
      for (std::size_t i = 0; i < kSteps.size(); ++i) {
        const auto v = read_coordinate(st.text(kSteps[i].first), kSteps[i].second);
        if (!v) return fail(v.error());
        steps[i] = *v;
      }
      // The product is the number of positions including the source, so 1 by 1 would copy nothing.
      // 1 by 2 is accepted, as one direction is enough.
      if (*c1 * *c2 < 2)
        return fail("A linear pattern needs at least two positions: raise a count.");
      // A zero step would put the copies on top of their source. It matters only in a direction
      // with more than one position, so an unused direction may stay blank.
      if (*c1 > 1 && steps[0] == 0 && steps[1] == 0) return fail("Spacing 1 is zero: type X or Y.");
      if (*c2 > 1 && steps[2] == 0 && steps[3] == 0) return fail("Spacing 2 is zero: type X or Y.");
      // With a second count of 1 the second step is stored as zero, so unused spacing text does
      // not become part of the feature.
      return sketch::LinearPattern{
          st.sources,
          {*c1, {steps[0], steps[1]}},
          {*c2, *c2 > 1 ? sketch::Position{steps[2], steps[3]} : sketch::Position{}}};
    }
    case FeatureKind::circular_pattern: {
      if (auto missing = need_sources()) return fail(*missing);
      if (!origin) return fail("The sketch has no closed outline to measure the centre from.");
      // At least 2 positions are needed, because the source takes one of them.
      const auto n = read_count(st.text(FeatureField::count), "Positions", 2);
      if (!n) return fail(n.error());
      const auto x = read_coordinate(st.text(FeatureField::center_x), "Centre X");
      if (!x) return fail(x.error());
      const auto y = read_coordinate(st.text(FeatureField::center_y), "Centre Y");
      if (!y) return fail(y.error());
      const auto skipped = read_positions(st.text(FeatureField::skipped));
      if (!skipped) return fail(skipped.error());
      // read_positions returns a sorted list, so checking the last entry covers them all. With 6
      // positions the source is 0 and the copies are 1 to 5, so 6 is refused.
      if (!skipped->empty() && skipped->back() >= *n) {
        return fail(fmt::format("Skipped positions: the positions are 1 to {}.", *n - 1));
      }
      // The added 1 stands for the source. With 3 positions, skipping 1 and 2 gives 2 + 1 >= 3,
      // which would leave no copy.
      if (skipped->size() + 1 >= *n) return fail("Skipped positions: leave at least one copy.");
      return sketch::CircularPattern{st.sources, *n, {origin->x + *x, origin->y + *y}, *skipped};
    }
    case FeatureKind::mirror: {
      if (auto missing = need_sources()) return fail(*missing);
      if (!origin) return fail("The sketch has no closed outline to measure the line from.");
      const auto at = read_coordinate(st.text(FeatureField::at), "Mirror at");
      if (!at) return fail(at.error());
      // The typed value counts from the outline's corner, so the origin's coordinate on the chosen
      // axis is added: 40 with the outline starting at x = 10 mm stores 50 mm.
      return sketch::Mirror{st.sources, st.across,
                            (st.across == sketch::Axis::x ? origin->x : origin->y) + *at};
    }
  }
  return fail("Unknown feature.");
}

// An edited feature shows its own name, while a new one has none yet and shows the stem for its
// kind.
std::string feature_panel_heading(const FeatureCommandState& st) {
  if (st.editing) return *st.editing + " (editing)";
  return std::string(sketch::feature_name_stem(st.kind)) + " (new)";
}

// Adds a circle and its X and Y distances to a copy of the sketch. The caller gets the finished
// sketch with the circle's number or a refusal, and its own sketch stays as it was, so a failed
// distance leaves no loose circle behind.
std::expected<PlacedCircle, std::string> place_hole_circle(const sketch::PartSketch& sketch,
                                                           std::uint64_t number_floor,
                                                           const FeatureCommandState& st) {
  const auto corner = outline_origin_corner(sketch);
  const auto origin = outline_origin(sketch);
  // Both are needed: the origin gives the position, and the corner is the point that the two
  // distances are attached to. An outline without a corner at that spot, such as a circle, is
  // refused here.
  if (!corner || !origin) {
    return std::unexpected(std::string(
        "The outline has no lower-left corner to measure from: draw the circle in Sketch1."));
  }
  // X and Y are read as lengths and not as coordinates, because each also becomes the value of a
  // dimension.
  const auto x = read_length(st.text(FeatureField::place_x), "Place X");
  if (!x) return std::unexpected(x.error());
  const auto y = read_length(st.text(FeatureField::place_y), "Place Y");
  if (!y) return std::unexpected(y.error());
  const auto d = read_length(st.text(FeatureField::place_diameter), "Place \u00d8");
  if (!d) return std::unexpected(d.error());
  // With the outline's corner at (10, 5) mm, typing 15 and 20 puts the centre at (25, 25) mm.
  const sketch::Position center{origin->x + static_cast<std::int64_t>(*x),
                                origin->y + static_cast<std::int64_t>(*y)};
  auto added = sketch::apply_command_to_sketch(sketch, sketch::commands::AddCircle{center, *d},
                                               number_floor);
  if (!added) return std::unexpected(sketch::sketch_error_text(added.error()));
  // The number is read before the sketch is moved from and before the dimensions are added, so
  // later changes to last_id cannot affect it.
  const sketch::EntityId id = added->sketch.last_id;
  sketch::PartSketch out = std::move(added->sketch);
  // Each pass starts from the result of the one before, so the final sketch holds both distances.
  // The circle already sits at the typed position, so the dimensions agree with it and keep it
  // tied to the corner.
  for (const auto& [axis, value] :
       {std::pair{sketch::Axis::x, *x}, std::pair{sketch::Axis::y, *y}}) {
    auto dimensioned = sketch::apply_command_to_sketch(
        out,
        sketch::commands::AddDimension{ui::Length{value}, *corner, sketch::PointRef::center(id),
                                       axis},
        number_floor);
    if (!dimensioned) return std::unexpected(sketch::sketch_error_text(dimensioned.error()));
    out = std::move(dimensioned->sketch);
  }
  return PlacedCircle{std::move(out), id};
}

// Draws one tree row per feature, a dot on the refused one and the rollback bar at its place. An
// empty list draws nothing, not even the bar.
void feature_list_rows(PanelWorkbench& wb, const ui::Rect& region) {
  const sketch::FeatureList& list = wb.session.part().content.features;
  if (list.features.empty()) return;
  const FeatureRows rows = feature_rows(list, wb.feature_refusal);
  const auto bar = [&] {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The bar takes the remaining width less a margin, but at least 40, so it stays visible in a
    // very narrow panel.
    const float width = std::max(ImGui::GetContentRegionAvail().x - 12, 40.0f);
    const ui::Rgba c = wb.theme[PaletteEntry::attention];
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x + 10, at.y + 3),
                                              ImVec2(at.x + 10 + width, at.y + 6), ui::to_imgui(c));
    // Shapes in the draw list take up no layout space, so this reserves the 9 units of height; the
    // 3-unit bar sits in the middle of them.
    ImGui::Dummy(ImVec2(width, 9));
    wb.registry.record_control({"Rollback bar",
                                ui::ControlKind::label,
                                {at.x + 10, at.y, at.x + 10 + width, at.y + 9},
                                true,
                                false,
                                "The features below it are not built"});
  };
  for (std::size_t i = 0; i < rows.rows.size(); ++i) {
    const FeatureRow& row = rows.rows[i];
    // The bar is drawn ahead of the row with its index, so a rollback of 1 puts it between the
    // first and second features.
    if (rows.bar == i) bar();
    const std::string caption = feature_row_caption(row);
    const TreeRowResponse r = feature_tree_row(wb, region, ui::IconKind::feature, caption.c_str(),
                                               10, tree_item::Feature{row.name});
    if (row.refused) {
      const ui::Rgba c = wb.theme[PaletteEntry::attention];
      // The dot has a radius of 4 and its centre lies 10 inside the row's right edge, so it ends 6
      // before that edge. The rectangle recorded below is the 8 by 8 square around it.
      const ImVec2 centre(r.rect.x1 - 10, (r.rect.y0 + r.rect.y1) / 2);
      ImGui::GetWindowDrawList()->AddCircleFilled(centre, 4, ui::to_imgui(c));
      wb.registry.record_control({"Refused: " + row.name,
                                  ui::ControlKind::label,
                                  {centre.x - 4, centre.y - 4, centre.x + 4, centre.y + 4},
                                  true,
                                  false,
                                  wb.feature_refusal->text});
    }
  }
  // Without a rollback all features are above the bar, so it closes the list.
  if (!rows.bar) bar();
}

// Draws kind, summary, state and commands for the feature with this name. A name that is no longer
// in the list draws nothing.
void feature_details(PanelWorkbench& wb, const ui::Rect& area, const std::string& name) {
  const sketch::Content& content = wb.session.part().content;
  const sketch::Feature* f = sketch::find_feature(content.features, name);
  if (f == nullptr) return;
  const ui::Rgba secondary = wb.theme[PaletteEntry::muted_text];
  const ui::Rgba text = wb.theme[PaletteEntry::text];
  details_row(secondary, text, area, "Kind", feature_kind_text(f->kind()), wb.registry);
  details_row(secondary, text, area, "Makes", feature_summary(content.sketch, *f), wb.registry);
  const FeatureRows rows = feature_rows(content.features, wb.feature_refusal);
  std::string state = "built";
  for (const FeatureRow& row : rows.rows) {
    if (row.name != name) continue;
    // Rolled back is tested second and overwrites suppressed, so a feature that is both shows the
    // bar as the reason it is not built.
    if (row.suppressed) state = "suppressed";
    if (row.rolled_back) state = "after the rollback bar: not built";
  }
  details_row(secondary, text, area, "State", state, wb.registry);
  if (wb.feature_refusal && wb.feature_refusal->name == name) {
    (void)recorded_text(wb.feature_refusal->text, wb.theme[PaletteEntry::attention], wb.registry);
  }
  // The feature's own commands under its details, side by side while the line has room.
  std::vector<CommandId> ids = {command::suppress_feature, command::delete_feature,
                                command::roll_back};
  // Rolling forward is offered only while a rollback is set.
  if (content.features.rollback) ids.push_back(command::roll_forward);
  constexpr float kWidestButton = 150;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // The right edge of the last button plus a gap of 8 and the widest expected button must fit.
    // With area.x1 at 400, a button ending at 240 leaves room, as 398 <= 400, while one ending at
    // 243 sends the next to a new line.
    if (i > 0 && ImGui::GetItemRectMax().x + 8 + kWidestButton <= area.x1) ImGui::SameLine();
    wb.command_button(ids[i]);
  }
}

void feature_properties_panel(PanelWorkbench& wb, const ui::Rect& region) {
  (void)region;
  // The state belongs to the open command and is only borrowed here, so it must be present
  // whenever this panel is drawn.
  FeatureCommandState* st = wb.feature;
  HV_CHECK(st != nullptr, "the feature panel is drawn while its command is open");
  recorded_heading(feature_panel_heading(*st), wb.theme, wb.registry);
  // The choice is kept and run at the end, since the controls below still use the state in this
  // frame.
  std::optional<CommandId> chosen =
      ok_cancel_row(wb.theme, "Apply and rebuild the part (Enter)", wb.registry);
  muted(wb, "Positions are in mm from the outline's lower-left corner.");
  bool entered = false;
  switch (st->kind) {
    case FeatureKind::hole:
      entered = hole_controls(wb, *st);
      break;
    case FeatureKind::cut_extrude:
      entered = cut_controls(wb, *st);
      break;
    case FeatureKind::fillet:
      entered = fillet_controls(wb, *st);
      break;
    case FeatureKind::linear_pattern:
      entered = linear_controls(wb, *st);
      break;
    case FeatureKind::circular_pattern:
      entered = circular_controls(wb, *st);
      break;
    case FeatureKind::mirror:
      entered = mirror_controls(wb, *st);
      break;
  }
  if (st->refusal) {
    (void)recorded_text(*st->refusal + " Fix it to continue, or Cancel.",
                        wb.theme[PaletteEntry::attention], wb.registry);
  }
  // Enter in a field acts as OK, but a button pressed in the same frame takes precedence, so a
  // Cancel is not turned into OK.
  if (entered && !chosen) chosen = command::ok;
  // The command runs after the last use of `st`, so it does not matter here if running it closes
  // the panel.
  if (chosen) wb.run_command(*chosen);
}

}  // namespace hv::panels
