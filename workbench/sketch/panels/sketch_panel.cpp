/*
 * Draws the sketch side panel with Dear ImGui and turns what the user does there into changes of
 * the SketchEditor. In each frame sketch_properties_panel draws the head and then the properties
 * or the relations view, as editor.relations_view says. The relations view does not carry out its
 * buttons and row clicks while drawing: it leaves one RelationPanelAction, which
 * carry_out_relation_action applies once the view is finished. The properties view applies typed
 * entries and entity picks itself. Controls are recorded in the accessibility registry right after
 * they are drawn, because their rectangle is mostly read from ImGui's last item.
 */
#include "workbench/sketch/panels/sketch_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/overloaded.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/curve_tools.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/panels/entity_rows.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/solver_bridge.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_field.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/units.hpp"

namespace hv::panels {
namespace {

using sketch::EntryForm;
using sketch::SketchEditor;
using sketch::SketchTool;
using ui::PaletteEntry;

// The number identifies the text widget and the last member picks the slot in editor.fields, so
// the two numberings are independent. Diameter, Radius and Chamfer distance share both widget 9
// and one slot, which works because no form in entry_form_view shows two of them together.
constexpr EntryField kX{"X", 7, "e.g. 0", sketch::kFieldX};
constexpr EntryField kY{"Y", 8, "e.g. 0", sketch::kFieldY};
constexpr EntryField kWidth{"Width", 0, "e.g. 40", sketch::kFieldWidth};
constexpr EntryField kHeight{"Height", 1, "e.g. 20", sketch::kFieldHeight};
constexpr EntryField kDiameter{"Diameter", 9, "e.g. 6", sketch::kFieldDiameter};
// The fillet's radius is typed in the Diameter field's place.
constexpr EntryField kRadius{"Radius", 9, "e.g. 3", sketch::kFieldDiameter};
// So is the chamfer's distance, cut back along each of the two lines.
constexpr EntryField kChamferDistance{"Chamfer distance", 9, "e.g. 1", sketch::kFieldDiameter};

// These go on from the widget numbers of the entry fields above (0, 1, 7, 8 and 9) and must stay
// distinct from them. set_value hands kValueField to text_field_id to put the focus back in that
// field.
constexpr int kPointsField = 10;
constexpr int kDistanceField = 11;
constexpr int kValueField = 12;
// The relation list keeps this height even when the part below it leaves less room.
constexpr float kMinListHeight = 48;
constexpr float kEntityListHeight = 180;
constexpr float kProblemListHeight = 150;
// The comparison is strict and the centerline counts too: 24 entities and a centerline make 25, so
// the section starts closed.
constexpr std::size_t kEntitiesOpenBelow = 25;

// In typed_entry these forms wait for Enter. Leaving X to go on to Y must not commit a form that
// is only half filled in.
bool is_new_entity_form(EntryForm form) {
  return form == EntryForm::next_point || form == EntryForm::new_rectangle ||
         form == EntryForm::new_circle;
}

// The name of an entity that is still in the sketch, else empty.
std::string name_in_sketch(const sketch::PartSketch& sketch, sketch::EntityId id) {
  const sketch::Entity* e = sketch::find_entity(sketch, id);
  if (e == nullptr) return {};
  return sketch::entity_name(e->kind(), id);
}

// Reads the rectangle of the item submitted last, in screen coordinates, so it must be called
// before another item is drawn. After EndGroup it covers the whole group.
ui::Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// A plain button recorded under its caption, with its tooltip; true when clicked.
bool recorded_button(const std::string& caption, std::string_view tooltip,
                     ui::AccessibilityRegistry& registry) {
  // The caption is also the ImGui ID, so two buttons in one window need different captions.
  const bool clicked = ImGui::Button(caption.c_str());
  registry.record_control({caption, ui::ControlKind::button, item_rect(), true, false,
                           std::string(tooltip)});
  if (!tooltip.empty() && ImGui::IsItemHovered()) {
    // The length is passed along because a string_view need not end in a null character, and the
    // fixed format keeps a percent sign in the text from being read as a directive.
    ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
  }
  return clicked;
}

// An error line, not registered.
void error_line(std::string_view text, const ui::Palette& theme) {
  ui::colour_text(text, theme[PaletteEntry::attention]);
}

// Both views start with these lines. The notice is recorded under the fixed name "Sketch message"
// with its wording as the description, so the control keeps its name whatever the message says.
void tool_hint_and_notice(PanelWorkbench& wb, const SketchEditor& editor) {
  ui::colour_text(tool_hint(editor), wb.theme[ui::PaletteEntry::accent]);
  if (editor.notice) {
    const ui::Rect rect = marked_text(*editor.notice, wb.theme[notice_colour(*editor.notice)]);
    wb.registry.record_control({"Sketch message", ui::ControlKind::label, rect, true, false,
                                *editor.notice});
  }
}

// The typed entry and its commits.
void typed_entry(PanelWorkbench& wb, SketchEditor& editor) {
  // The form is read once, before the loop. If a commit below changes which form applies, the
  // remaining rows are still those of the old form and the new one appears in the next frame.
  const EntryFormView view = entry_form_view(editor);
  if (!view.title.empty()) ui::section_heading(view.title, wb.theme);
  for (const EntryField& field : view.fields) {
    const ui::TextFieldResponse r = command_field_row(wb, field.number, field.label, field.hint);
    if (r.deactivated) {
      // Enter commits in every form. Leaving the field commits only outside the new-entity forms,
      // and only if its text was edited: changing a selected circle's diameter from 6 to 8 and
      // tabbing away applies it, while tabbing through untouched fields does nothing.
      const bool commit = r.entered || (!is_new_entity_form(view.form) &&
                                        sketch::entry_field_edited(editor, field.index));
      if (commit) (void)sketch::commit_typed_entry(editor, field.index);
    }
    // Read after the commit, so an error the commit has just set shows in the same frame.
    if (const auto& error = editor.fields[field.index].error) {
      error_line(fmt::format("{}: {}", field.label, *error), wb.theme);
    }
  }
  if (view.form == EntryForm::rectangle) {
    ui::hint_text("Typed sizes give a corner rectangle at the origin.", wb.theme);
  }
}

void problems(PanelWorkbench& wb, const SketchEditor& editor) {
  ImGui::Dummy(ImVec2(0, 4));
  const auto& list = editor.profile.problems;
  if (list.empty()) {
    // An empty sketch has no problems either, so the list alone does not justify calling the
    // profile valid; with no entities nothing is said.
    if (!editor.sketch.entities.empty()) {
      ui::colour_text("Closed profile: valid. Exit Sketch, then extrude it.",
                      wb.theme[PaletteEntry::ready]);
    }
    return;
  }
  ui::section_heading(fmt::format("Problems ({})", list.size()), wb.theme);
  // Allows two text lines per problem plus 8 pixels, up to the limit. With a line height of 20,
  // three problems take 3 * 40 + 8 = 128, while four would need 168 and are cut to 150, so the
  // list scrolls.
  ImGui::BeginChild("sketch-problem-list",
                    ImVec2(0, std::min(kProblemListHeight,
                                       static_cast<float>(list.size()) *
                                               (ImGui::GetTextLineHeightWithSpacing() * 2) +
                                           8)),
                    false);
  for (const auto& problem : list) {
    const ColouredText line = problem_line(problem);
    ui::colour_text(line.text, wb.theme[line.colour]);
  }
  ImGui::EndChild();
}

// "A9 · arc about P1 from P2 to P3", "S14 · slot between P12 and P13, 6 mm wide".
std::string curve_row_text(const sketch::CurveEntity& curve) {
  const auto p = [](sketch::EntityId id) { return sketch::point_ref_name(sketch::PointRef::point(id)); };
  if (const auto* arc = std::get_if<sketch::Arc>(&curve.shape)) {
    return fmt::format("{} \u00b7 arc about {} from {} to {}", sketch::curve_name(curve),
                       p(arc->center), p(arc->start), p(arc->end));
  }
  // Whatever is not an Arc has to be a Slot here. std::get throws for another alternative, so a
  // further shape needs its own branch above.
  const auto& slot = std::get<sketch::Slot>(curve.shape);
  return fmt::format("{} \u00b7 slot between {} and {}, {} mm wide", sketch::curve_name(curve),
                     p(slot.end0), p(slot.end1),
                     ui::format_nm_exact(static_cast<std::int64_t>(slot.width_nm)));
}

// The Entities section: open by default with fewer than 25 entities until the user toggles it.
// The centerline is listed among the entities by its number.
void entities(PanelWorkbench& wb, SketchEditor& editor) {
  const auto& list = editor.sketch.entities;
  const std::optional<EntityRow> axis = centerline_list_row(editor.sketch);
  const std::size_t count = list.size() + (axis ? 1 : 0);
  if (count == 0) return;
  ImGui::Dummy(ImVec2(0, 4));
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID open_id = ImGui::GetID("sketch-entities-open");
  // -1 means the user has not toggled the section yet. Until then the default is worked out anew
  // in each frame, so a sketch growing from 24 to 25 entries closes it; after a toggle the stored
  // 0 or 1 decides.
  const int stored = storage->GetInt(open_id, -1);
  const bool open = stored == -1 ? count < kEntitiesOpenBelow : stored != 0;
  // Imposed in each frame, so the stored value rather than ImGui's own header state is what
  // counts. A click would be undone in the next frame if the toggle were not saved below.
  ImGui::SetNextItemOpen(open, ImGuiCond_Always);
  // ImGui takes the ID from "###" onwards, so the header remains the same widget when the count in
  // its caption changes.
  const std::string heading = fmt::format("Entities ({})###sketch-entities", count);
  ImGui::PushStyleColor(ImGuiCol_Text,
                        ImGui::ColorConvertU32ToFloat4(ui::to_imgui(wb.theme[PaletteEntry::text])));
  const bool shown = ImGui::CollapsingHeader(heading.c_str());
  ImGui::PopStyleColor();
  wb.registry.record_control({fmt::format("Entities ({})", count), ui::ControlKind::button,
                              item_rect(), true, shown, {}});
  // Asks about the header, so it has to come before another item is submitted. By now "shown"
  // already holds the state after the click.
  if (ImGui::IsItemToggledOpen()) storage->SetInt(open_id, shown ? 1 : 0);
  if (!shown) return;
  // The pick is kept until the loops are done, so the tool and the selection do not change while
  // the rows are still being drawn from them.
  std::optional<sketch::EntitySelection> clicked;
  // One line per entity, centerline and curve, plus 8 pixels. With a line height of 20, seven rows
  // take 148; nine would need 188 and are held to 180, with scrolling.
  const float rows_height =
      static_cast<float>(count + editor.sketch.curves.size()) *
          ImGui::GetTextLineHeightWithSpacing() +
      8;
  ImGui::BeginChild("sketch-entity-list", ImVec2(0, std::min(kEntityListHeight, rows_height)),
                    false);
  const auto row_selectable = [&](const EntityRow& row) {
    const bool selected = editor.selection &&
                          editor.selection->kind == row.kind && editor.selection->id == row.number;
    ImGui::PushID(static_cast<int>(row.number));
    if (ImGui::Selectable(row.title.c_str(), selected)) {
      clicked = sketch::EntitySelection{row.kind, row.number};
    }
    ImGui::PopID();
    wb.registry.record_control({row.title, ui::ControlKind::selectable, item_rect(), true,
                                selected, row.description});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.description.c_str());
  };
  // Merges the centerline into the entity rows by number: it goes in before the first row with a
  // higher one. With entities 1, 2 and 5, centerline 4 lands between 2 and 5. This gives number
  // order as long as the entities themselves are in ascending order. Without a centerline the flag
  // starts true and nothing is inserted.
  bool axis_listed = !axis.has_value();
  for (const sketch::Entity& entity : list) {
    const auto row = entity_list_row(list, entity);
    if (!row) continue;
    if (!axis_listed && axis->number < row->number) {
      row_selectable(*axis);
      axis_listed = true;
    }
    row_selectable(*row);
  }
  // Reached when no entity row has a higher number, for example centerline 7 after entities 1, 2
  // and 5, or a sketch holding just the centerline.
  if (!axis_listed) row_selectable(*axis);
  // The arcs and slots follow, listed by their points; their points are what the pointer picks.
  for (const sketch::CurveEntity& curve : editor.sketch.curves) {
    const std::string text = curve_row_text(curve);
    ui::colour_text(text, wb.theme[PaletteEntry::text]);
    wb.registry.record_control({text, ui::ControlKind::label, item_rect(), true, false, {}});
  }
  ImGui::EndChild();
  if (clicked) {
    sketch::set_sketch_tool(editor, SketchTool::select);
    sketch::select_sketch_entity(editor, clicked);
  }
}

// typed_entry comes before problems and entities, so both read the editor as a commit in this
// frame left it.
void properties_view(PanelWorkbench& wb, SketchEditor& editor) {
  ui::hint_text(
      "Front Plane. OK applies the sketch; Cancel discards it. Grid 1 mm (hold Shift to turn it "
      "off).",
      wb.theme);
  tool_hint_and_notice(wb, editor);
  ImGui::Dummy(ImVec2(0, 4));
  typed_entry(wb, editor);
  problems(wb, editor);
  entities(wb, editor);
}

// What the relation list noted about the selected row.
struct ListOutcome {
  // True when the selected relation has a row in the list, in view or not. It stays false when the
  // free points are listed instead.
  bool selected_laid_out = false;
  // True when that row lies wholly inside the list; relations_view uses it to tell that a
  // requested scroll has arrived.
  bool selected_visible = false;
};

// Used for the first guess at the height of the part below the list, before it has been measured.
float row_button_height() { return ui::kMinInteractiveHeight + ImGui::GetStyle().ItemSpacing.y; }

// The relation list: every row laid out, only the rows wholly in view painted and registered.
ListOutcome relation_list(PanelWorkbench& wb, SketchEditor& editor, float below,
                          std::optional<RelationPanelAction>& action) {
  // Works in two passes: the first measures each row's wrapped text to size the list, the second
  // places the rows. "below" is the height to leave free under the list. A click is handed back
  // through "action" and changes nothing here.
  ListOutcome out;
  const std::vector<RelationListRow> rows = relation_list_rows(editor);
  const ui::Rgba secondary = wb.theme[PaletteEntry::muted_text];
  if (rows.empty()) {
    // The note stands in the list's place.
    (void)recorded_text(editor.show_free_points
                            ? "No free axes: every point is defined."
                            : "No relations yet. Use Horizontal, Vertical, Fix or Smart Dimension, "
                              "or Add a relation below.",
                        secondary, wb.registry);
    return out;
  }
  const ImGuiStyle& style = ImGui::GetStyle();
  const float width = ImGui::GetContentRegionAvail().x;
  // Kept at 1 or more because ImGui takes a wrap width of zero as no wrapping. The same width is
  // used for measuring and for painting, so the text fits the height reserved for it.
  const float text_width = std::max(1.0f, width - 12 - 2 * style.FramePadding.x);
  std::vector<float> heights;
  float content = 0;
  for (const auto& row : rows) {
    const ImVec2 size = ImGui::CalcTextSize(row.text.c_str(), nullptr, false, text_width);
    heights.push_back(size.y + 2 * style.FramePadding.y);
    content += heights.back() + style.ItemSpacing.y;
  }
  const float available = ImGui::GetContentRegionAvail().y - below;
  // The list takes what its rows need, at most the space available, but not less than the minimum.
  // With 250 available, rows needing 136 get 136 and rows needing 500 get 250; with 20 available
  // the list is still 48 high.
  const float height = std::max(kMinListHeight, std::min(available, content + 2 * style.WindowPadding.y));
  ImGui::BeginChild("sketch-relation-list", ImVec2(0, height), true);
  const float top = ImGui::GetWindowPos().y;
  const float bottom = top + ImGui::GetWindowHeight();
  float selected_local_y = 0;
  float selected_height = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RelationListRow& row = rows[i];
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size(width - 12, heights[i]);
    const ui::Rect rect{at.x, at.y, at.x + size.x, at.y + size.y};
    // A row cut by the upper or lower edge counts as out of view, so no registered rectangle
    // reaches outside the list.
    const bool visible = rect.y0 >= top && rect.y1 <= bottom;
    const bool selected = row.relation && editor.selected_relation == row.number;
    if (selected) {
      out.selected_laid_out = true;
      out.selected_visible = visible;
      // The screen offset plus the scroll gives the row's place in the content, whatever the
      // current scroll: a row 30 above the top edge at scroll 200 is at 170.
      selected_local_y = at.y - top + ImGui::GetScrollY();
      selected_height = size.y;
    }
    if (!visible) {
      // A row out of view still takes its full size. Without this the scroll range would shrink
      // and the rows after it would move up.
      ImGui::Dummy(size);
      continue;
    }
    // The index serves as the ID because the rows for free points all carry the number 0.
    ImGui::PushID(static_cast<int>(i));
    const bool clicked = ImGui::InvisibleButton("row", size);
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Rows for free points cannot be selected, so they do not light up under the pointer.
    if (selected || (hovered && row.relation)) {
      list->AddRectFilled(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1),
                          ImGui::GetColorU32(selected ? ImGuiCol_Header : ImGuiCol_HeaderHovered),
                          style.FrameRounding);
    }
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                  ImVec2(rect.x0 + style.FramePadding.x, rect.y0 + style.FramePadding.y),
                  ui::to_imgui(wb.theme[PaletteEntry::text]), row.text.c_str(), nullptr, text_width);
    wb.registry.record_control({row.text, ui::ControlKind::selectable, rect, true, selected, {}});
    if (clicked && row.relation) action = relation_action::SelectRelation{row.number};
  }
  // Centres the selected row: at content position 500, with a row of 20 in a list of 200, the
  // scroll becomes 500 - 180 / 2 = 410. ImGui applies it when the window next begins, so the row
  // comes into view a frame later. It has to be set before EndChild, while the list is the current
  // window.
  if (out.selected_laid_out && !out.selected_visible && editor.scroll_to_relation) {
    ImGui::SetScrollY(selected_local_y - (ImGui::GetWindowHeight() - selected_height) / 2);
  }
  ImGui::EndChild();
  return out;
}

// selected_relation may hold the id of a plain relation or of a curve relation; below_the_list
// tries the plain ones first. The pointer refers into the sketch's own list, so it must not be
// kept across a change of the sketch.
const sketch::CurveRelation* selected_curve_relation(const SketchEditor& editor) {
  if (!editor.selected_relation) return nullptr;
  for (const sketch::CurveRelation& r : editor.sketch.curve_relations) {
    if (r.id == *editor.selected_relation) return &r;
  }
  return nullptr;
}

// The part of the relations view under the list, from the selected relation to the buttons.
void below_the_list(PanelWorkbench& wb, SketchEditor& editor,
                    std::optional<RelationPanelAction>& action) {
  // Null means either that nothing is selected or that the id is not that of a plain relation. The
  // next branch then looks among the curve relations.
  const sketch::SketchRelation* selected =
      editor.selected_relation ? sketch::find_relation(editor.sketch, *editor.selected_relation)
                               : nullptr;
  if (selected != nullptr) {
    const std::string name = fmt::format("D{}", selected->id);
    ui::colour_text(fmt::format("{} \u00b7 {} \u00b7 {}", name, sketch::relation_kind_name(*selected),
                                sketch::relation_operands_text(*selected)),
                    wb.theme[PaletteEntry::text]);
    if (std::holds_alternative<sketch::Distance>(selected->kind)) {
      const ui::TextFieldResponse r = relation_field_row(wb, kValueField, "Value", "e.g. 80");
      // Here just Enter applies the value; leaving the field does not.
      if (r.deactivated && r.entered) action = relation_action::SetValue{selected->id};
      if (editor.distance_value.error) error_line(*editor.distance_value.error, wb.theme);
    }
    if (recorded_button("Delete " + name, {}, wb.registry)) {
      // The action carries the id and not the pointer, since it is carried out after this function
      // has returned and the relation is about to go.
      action = relation_action::DeleteRelation{selected->id};
    }
    ImGui::SameLine();
    if (recorded_button("Previous", {}, wb.registry)) action = relation_action::StepRelation{false};
    ImGui::SameLine();
    if (recorded_button("Next", {}, wb.registry)) action = relation_action::StepRelation{true};
  } else if (const sketch::CurveRelation* curve = selected_curve_relation(editor)) {
    const std::string name = fmt::format("D{}", curve->id);
    ui::colour_text(sketch::curve_relation_row_text(editor.sketch, *curve),
                    wb.theme[PaletteEntry::text]);
    if (recorded_button("Delete " + name, {}, wb.registry)) {
      action = relation_action::DeleteRelation{curve->id};
    }
  } else if (!editor.sketch.relations.empty()) {
    if (recorded_button("Select the first relation", {}, wb.registry)) {
      action = relation_action::StepRelation{true};
    }
  }
  if (recorded_button(editor.add_relation_open ? "Hide Add a relation" : "Add a relation",
                      "Add a relation by typing point names", wb.registry)) {
    action = relation_action::ToggleAddRelation{};
  }
  // Everything from here on belongs to the open section. Its absence makes the measured height in
  // relations_view smaller, which gives the list more room in the next frame.
  if (!editor.add_relation_open) return;

  // The Points row: its label box, then a field filling the rest of the line.
  constexpr const char* kPointsHover =
      "Point names: P3, C5.center, R4.sw (se, ne, nw) or origin. With none, Horizontal and "
      "Vertical use the selected line and Fix the selected point.";
  // The group makes the label and the field one item, so the rectangle recorded and the hover test
  // after EndGroup cover both.
  ImGui::BeginGroup();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves a box of fixed size and paints the label into it, centred in height: a text line of
  // 14 starts 3 pixels down. Text taller than the box starts at its top.
  ImGui::Dummy(ImVec2(44, 20));
  ImGui::GetWindowDrawList()->AddText(
      ImVec2(at.x, at.y + std::max(0.0f, (20 - ImGui::GetTextLineHeight()) / 2)),
      ui::to_imgui(wb.theme[PaletteEntry::text]), "Points");
  ImGui::SameLine();
  (void)ui::single_line_field(kPointsField, "e.g. P1 P2", editor.point_names.text,
                              std::max(1.0f, ImGui::GetContentRegionAvail().x));
  ImGui::EndGroup();
  wb.registry.record_control({"Points", ui::ControlKind::text_field, item_rect(), true, false,
                              kPointsHover});
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kPointsHover);
  if (editor.point_names.error) error_line(*editor.point_names.error, wb.theme);
  (void)relation_field_row(wb, kDistanceField, "Distance", "now");
  if (editor.typed_distance.error) error_line(*editor.typed_distance.error, wb.theme);

  struct Button {
    const char* caption;
    RelationPanelAction action;
  };
  // The number in AddFix goes on to apply_fix_relation as the axis: 0 for X, 1 for Y, 2 for both.
  // In AddLevel true means horizontal and false vertical.
  const Button buttons[] = {
      {"Horizontal", relation_action::AddLevel{true}},
      {"Vertical", relation_action::AddLevel{false}},
      {"Fix X", relation_action::AddFix{0}},
      {"Fix Y", relation_action::AddFix{1}},
      {"Fix X and Y", relation_action::AddFix{2}},
      {"X distance", relation_action::AddDistance{sketch::Axis::x}},
      {"Y distance", relation_action::AddDistance{sketch::Axis::y}},
  };
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    // The buttons wrap onto the next line when the row is full.
    if (i > 0) {
      // Works out where the next button would end. If the last one ends at 180, with spacing 8, a
      // caption 60 wide and padding 4 on each side, that is 256: it stays on the line if the
      // content edge is at 260 and wraps if it is at 250. The window position is added because the
      // content region is given relative to the window.
      const float next = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x +
                         ImGui::CalcTextSize(buttons[i].caption).x +
                         2 * ImGui::GetStyle().FramePadding.x;
      if (next < ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
    }
    if (recorded_button(buttons[i].caption, {}, wb.registry)) action = buttons[i].action;
  }
  // The relations of arcs: by the typed names (L5 A9, P1 P2, A9 C11, A9 with the Distance).
  const Button curve_buttons[] = {
      {"Tangent", relation_action::AddCurve{sketch::CurveRelationChoice::tangent}},
      {"Coincident", relation_action::AddCurve{sketch::CurveRelationChoice::coincident}},
      {"Concentric", relation_action::AddCurve{sketch::CurveRelationChoice::concentric}},
      {"Radius", relation_action::AddCurve{sketch::CurveRelationChoice::radius}},
  };
  // Matched to curve_buttons by index, so the two arrays must keep the same order and length.
  constexpr const char* kCurveHovers[] = {
      "A line and an arc that share an end point: L5 A9",
      "Two points made one: P1 P2",
      "Two arcs or circles about one centre: A9 C11",
      "An arc's radius at the Distance value: A9",
  };
  for (std::size_t i = 0; i < std::size(curve_buttons); ++i) {
    if (i > 0) ImGui::SameLine();
    if (recorded_button(curve_buttons[i].caption, kCurveHovers[i], wb.registry)) {
      action = curve_buttons[i].action;
    }
  }
  // What the sketch cannot keep, shown disabled with the reason.
  const std::pair<const char*, std::string_view> unavailable[] = {
      {"Equal radii", sketch::kEqualRadiiNote},
      {"Tangent arcs", sketch::kArcTangencyNote},
  };
  for (std::size_t i = 0; i < std::size(unavailable); ++i) {
    if (i > 0) ImGui::SameLine();
    ImGui::BeginDisabled();
    (void)ImGui::Button(unavailable[i].first);
    ImGui::EndDisabled();
    // Recorded with the enabled flag false, unlike the other buttons, and with the reason as its
    // description.
    wb.registry.record_control({unavailable[i].first, ui::ControlKind::button, item_rect(), false,
                                false, std::string(unavailable[i].second)});
    // ImGui reports a disabled item as not hovered unless this flag is given, and the tooltip with
    // the reason would then not appear.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      ImGui::SetTooltip("%.*s", static_cast<int>(unavailable[i].second.size()),
                        unavailable[i].second.data());
    }
  }
}

// Draws the view and passes at most one action to the caller. Should several controls set it in
// one frame, the last one drawn wins.
void relations_view(PanelWorkbench& wb, SketchEditor& editor,
                    std::optional<RelationPanelAction>& action) {
  tool_hint_and_notice(wb, editor);
  const auto& free = editor.relation_status.free;
  const std::string summary = sketch::free_axes_text(free);
  ImGui::PushStyleColor(ImGuiCol_Text,
                        ImGui::ColorConvertU32ToFloat4(ui::to_imgui(wb.theme[PaletteEntry::text])));
  ImGui::TextUnformatted(summary.c_str());
  ImGui::PopStyleColor();
  wb.registry.record_control({"Free axes", ui::ControlKind::label, item_rect(), true, false, summary});
  ImGui::SameLine();
  // The caption names the list the button leads to, not the one on show.
  if (recorded_button(editor.show_free_points ? "Relations" : "Free points",
                      "Which points are still free, on which axis, and which point of each group "
                      "stays put",
                      wb.registry)) {
    action = relation_action::ToggleFreePoints{};
  }
  // Unset and empty differ: without a value nothing is shown, while an empty list says that the
  // edit moved no point.
  if (editor.moved_points) {
    const std::string text =
        editor.moved_points->empty()
            ? std::string("Last edit moved no point.")
            : fmt::format("Last edit moved {}.", sketch::join_names_limited(*editor.moved_points));
    ui::colour_text(text, wb.theme[PaletteEntry::muted_text]);
    wb.registry.record_control({"Moved points", ui::ControlKind::label, item_rect(), true, false,
                                text});
  }

  // The list takes what the part below it left; that part's height is remembered.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID below_id = ImGui::GetID("sketch-relations-below");
  float below = storage->GetFloat(below_id, -1);
  // Nothing is stored before the first frame, so the height is guessed in button rows: one for the
  // Add button, four with a selected relation or one without, and six for the open section.
  // Neither gives 2 rows, both give 11.
  if (below < 0) {
    float rows = 1 + (editor.selected_relation ? 4 : 1) + (editor.add_relation_open ? 6 : 0);
    below = rows * row_button_height();
  }
  // The list is drawn before the part below it, so it has to rely on the height that part had in
  // the previous frame.
  const ListOutcome list = relation_list(wb, editor, below, action);
  const float list_bottom = ImGui::GetCursorScreenPos().y;
  below_the_list(wb, editor, action);
  const float measured = ImGui::GetCursorScreenPos().y - list_bottom;
  // The tolerance of half a pixel keeps rounding differences from asking for frame after frame. In
  // the first frame the stored -1 differs from the measured height, so the guess is replaced.
  const bool changed = std::abs(measured - storage->GetFloat(below_id, -1)) > 0.5f;
  if (changed) {
    storage->SetFloat(below_id, measured);
    // The list in this frame was sized with the old height; another frame lays it out with the new
    // one.
    wb.request_frame();
    // A selected relation without a row, as when the free points are listed, gives nothing to
    // scroll to, so the request is dropped.
    if (editor.scroll_to_relation && !list.selected_laid_out) editor.scroll_to_relation = false;
  } else if (editor.scroll_to_relation) {
    // With the height settled, the request ends once the row is wholly in view. Until then another
    // frame is asked for, because a scroll set in relation_list shows its effect a frame later.
    if (list.selected_visible) {
      editor.scroll_to_relation = false;
    } else {
      wb.request_frame();
    }
  }
}

// The status notice of an editor operation's label.
void note_label(PanelWorkbench& wb, const std::optional<std::string>& label) {
  // The full stop is added here, so labels are expected to come without one.
  if (label) wb.show_status(*label + ".");
}

// The end of AddLevel, AddFix and AddDistance.
void after_add(PanelWorkbench& wb, SketchEditor& editor, const std::optional<std::string>& label) {
  // No label means nothing was added; the typed text then stays so that it can be corrected. On
  // success both fields lose their text and their error. AddCurve ends here as well.
  if (!label) return;
  editor.point_names = {};
  editor.typed_distance = {};
  note_label(wb, label);
}

void set_value(PanelWorkbench& wb, SketchEditor& editor, sketch::EntityId id) {
  const sketch::SketchRelation* relation = sketch::find_relation(editor.sketch, id);
  const auto* distance = relation != nullptr ? std::get_if<sketch::Distance>(&relation->kind) : nullptr;
  std::optional<std::uint64_t> current;
  // The offset is signed and the typed length is not, so magnitudes are compared: an offset of -80
  // mm matches a typed 80.
  if (distance != nullptr) current = static_cast<std::uint64_t>(std::llabs(distance->offset_nm));
  const auto parsed = ui::parse_length_mm(editor.distance_value.text);
  if (!parsed) {
    editor.distance_value.error = ui::length_input_error_text(parsed.error());
    // The Value field is drawn just for a distance, so without one there is no field to return the
    // focus to.
    if (distance != nullptr) wb.focus_widget(ui::text_field_id(kValueField));
    return;
  }
  // Cleared before the comparison below, so typing the current value again also removes an old
  // error.
  editor.distance_value.error.reset();
  // An unchanged value ends here without an edit or a status notice.
  if (current && parsed->nm == *current) return;
  if (const auto label = sketch::set_distance_value(editor, id, *parsed)) {
    note_label(wb, label);
    return;
  }
  // The value was not taken, so the focus goes back to the field for another try.
  wb.focus_widget(ui::text_field_id(kValueField));
}

void add_distance(PanelWorkbench& wb, SketchEditor& editor, sketch::Axis axis) {
  std::string_view typed = editor.typed_distance.text;
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.remove_suffix(1);
  // Mode 0 with value 0 stands for an empty field, whose hint reads "now"; mode 1 passes the typed
  // length in nanometres, so 12 mm becomes 12,000,000. Blanks alone count as empty, as they are
  // trimmed first.
  std::uint8_t mode = 0;
  std::uint64_t value = 0;
  if (!typed.empty()) {
    const auto parsed = ui::parse_length_mm(typed);
    if (!parsed) {
      editor.typed_distance.error = ui::length_input_error_text(parsed.error());
      return;
    }
    mode = 1;
    value = parsed->nm;
  }
  // The distance is in order by this point, so its error goes even if the point names are refused
  // next.
  editor.typed_distance.error.reset();
  const auto points = sketch::typed_relation_points(editor);
  if (!points) return;
  // Exactly two points are needed; one name or three give the same error.
  if (points->size() != 2) {
    editor.point_names.error = kDistanceNeedsTwoPoints;
    return;
  }
  after_add(wb, editor,
            sketch::apply_relation_command(editor, axis, (*points)[0], (*points)[1], mode, value));
}

}  // namespace

// The hint depends on the tool and, for tools that take several clicks, on the step waiting in
// editor.pending.
std::string_view tool_hint(const SketchEditor& editor) {
  // The type cannot be deduced from an argument, hence the explicit operator() calls below.
  const auto pending = [&]<class T>() { return std::holds_alternative<T>(editor.pending); };
  switch (editor.tool) {
    case SketchTool::select:
      return "Select: click a point, line, circle or rectangle; drag a point to move it; Delete "
             "removes it.";
    case SketchTool::line:
      if (pending.operator()<sketch::pending::LineFromPoint>() ||
          pending.operator()<sketch::pending::LineFromPosition>()) {
        return "Line: click or type the next point. Click the first point to close; Enter or Esc "
               "ends the chain.";
      }
      return "Line: click or type the first point.";
    case SketchTool::rectangle:
      if (pending.operator()<sketch::pending::RectangleCorner>()) {
        return "Rectangle: click the opposite corner.";
      }
      return "Rectangle: click or drag two corners, or type its corner and size.";
    case SketchTool::circle:
      if (pending.operator()<sketch::pending::CircleCentre>()) {
        return "Circle: click a point on it, or type the diameter.";
      }
      return "Circle: click or type the centre, then the diameter.";
    case SketchTool::smart_dimension:
      if (editor.pending_dimension) {
        return "Smart Dimension: click above or below the two points for their X distance, beside "
               "them for their Y distance; then type the value.";
      }
      return "Smart Dimension: click two points (or a line) for a driving distance, a distance's "
             "value to change it, or a rectangle's edge for its width or height.";
    case SketchTool::horizontal: return "Horizontal: click two points (or a line) to keep them level.";
    case SketchTool::vertical: return "Vertical: click two points (or a line) to keep them upright.";
    case SketchTool::fix:
      return "Fix: click a point, a corner, a centre or the origin to hold it where it is.";
    case SketchTool::centerpoint_arc:
    case SketchTool::three_point_arc:
    case SketchTool::tangent_arc:
    case SketchTool::sketch_fillet:
    case SketchTool::straight_slot:
    case SketchTool::chamfer:
      return curve_tool_hint(editor.tool, editor.pending);
    case SketchTool::centerline:
      return std::holds_alternative<sketch::pending::Idle>(editor.pending)
                 ? "Centerline: click or type its first point on the vertical axis through the "
                   "origin (X 0); the part turns about it."
                 : "Centerline: click or type its second point on the same axis.";
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a tool without a hint; such a tool would get an empty one.
  return {};
}

// The colour hangs on the notice's first word, so the text of a refusal has to begin with
// "Refused" to stand out.
ui::PaletteEntry notice_colour(std::string_view notice) {
  return notice.starts_with("Refused") ? PaletteEntry::attention : PaletteEntry::busy;
}

EntryFormView entry_form_view(const SketchEditor& editor) {
  const sketch::ShownForm shown = sketch::entry_form(editor);
  // The form and the entity it concerns come from one call, so the title's name and the fields
  // belong together.
  const std::string name = name_in_sketch(editor.sketch, shown.entity);
  EntryFormView v;
  v.form = shown.form;
  switch (shown.form) {
    case EntryForm::next_point: v.title = "Next point"; v.fields = {kX, kY}; break;
    case EntryForm::new_rectangle:
      v.title = "New rectangle: corner and size";
      v.fields = {kX, kY, kWidth, kHeight};
      break;
    case EntryForm::new_circle:
      v.title = "New circle: centre and diameter";
      v.fields = {kX, kY, kDiameter};
      break;
    case EntryForm::selected_point:
      v.title = fmt::format("Point {}", name);
      v.fields = {kX, kY};
      break;
    case EntryForm::selected_rectangle:
      v.title = fmt::format("Rectangle {}: corner and size", name);
      v.fields = {kX, kY, kWidth, kHeight};
      break;
    case EntryForm::selected_circle:
      v.title = fmt::format("Circle {}: centre and diameter", name);
      v.fields = {kX, kY, kDiameter};
      break;
    case EntryForm::rectangle: v.title = "Rectangle"; v.fields = {kWidth, kHeight}; break;
    case EntryForm::arc_point: v.title = "Next arc point"; v.fields = {kX, kY}; break;
    case EntryForm::new_slot:
      v.title = "New slot: centres and width";
      v.fields = {kX, kY, kWidth};
      break;
    case EntryForm::fillet: v.title = "Fillet radius"; v.fields = {kRadius}; break;
    case EntryForm::chamfer:
      v.title = "Chamfer: cut back along each line";
      v.fields = {kChamferDistance};
      break;
    // No fields here, just a title telling what can be done with the selection. With nothing
    // selected the title stays empty and typed_entry draws no heading.
    case EntryForm::no_form:
      if (editor.selection && editor.selection->kind == sketch::EntityKind::centerline) {
        const std::string name = sketch::centerline_name(editor.selection->id);
        // A refusal means that a feature turns about this centerline, so the title says so instead
        // of offering Delete.
        v.title = sketch::centerline_delete_refusal(editor)
                      ? fmt::format("Centerline {}: the axis {} turns about", name,
                                    sketch::kRevolveFeatureName)
                      : fmt::format("Centerline {}: Delete removes it", name);
      } else if (editor.selection) {
        v.title = fmt::format("Line {}: Delete removes it; select a point to move it",
                              name_in_sketch(editor.sketch, editor.selection->id));
      }
      break;
  }
  return v;
}

// Stages 0 and 1 get the attention colour. Every other stage is treated as a limit of the display
// and gets the milder one.
ColouredText problem_line(const sketch::SketchProblem& problem) {
  switch (problem.stage) {
    case 0: return {"Not closed yet: " + problem.message, PaletteEntry::attention};
    case 1: return {"Invalid geometry: " + problem.message, PaletteEntry::attention};
    default: return {"Display limit (the shape is valid): " + problem.message, PaletteEntry::busy};
  }
}

std::vector<RelationListRow> relation_list_rows(const SketchEditor& editor) {
  std::vector<RelationListRow> rows;
  if (editor.show_free_points) {
    for (const auto& group : editor.relation_status.free) {
      // False and 0 mark a row that stands for no relation; relation_list neither highlights nor
      // selects it.
      rows.push_back({false, 0, sketch::freedom_text(group)});
    }
    return rows;
  }
  const auto& redundant = editor.relation_status.redundant;
  for (const auto& relation : editor.sketch.relations) {
    std::string text = sketch::relation_row_text(relation);
    // The redundant relations are held as names such as "D7", so the id is put into that form
    // before the search.
    if (std::find(redundant.begin(), redundant.end(), fmt::format("D{}", relation.id)) !=
        redundant.end()) {
      text += " \u00b7 redundant";
    }
    rows.push_back({true, relation.id, std::move(text)});
  }
  // The relations of arcs and slots follow, in number order.
  for (const sketch::CurveRelation& relation : editor.sketch.curve_relations) {
    rows.push_back({true, relation.id, sketch::curve_relation_row_text(editor.sketch, relation)});
  }
  return rows;
}

// Applies the action the relations view left behind. The visitor has to handle each alternative of
// the variant, otherwise std::visit does not compile, so a new kind of action needs its case here.
void carry_out_relation_action(PanelWorkbench& wb, const RelationPanelAction& action) {
  SketchEditor* e = wb.sketch_editor;
  if (e == nullptr) return;
  SketchEditor& editor = *e;
  std::visit(
      platform::Overloaded{
          [&](const relation_action::ToggleFreePoints&) {
            editor.show_free_points = !editor.show_free_points;
          },
          [&](const relation_action::ToggleAddRelation&) {
            editor.add_relation_open = !editor.add_relation_open;
            // Opening the section drops the selected relation and the old notice; closing it
            // leaves both as they are.
            if (editor.add_relation_open) {
              sketch::select_relation(editor, std::nullopt);
              editor.notice.reset();
            }
          },
          [&](const relation_action::SelectRelation& a) {
            // The entity selection is cleared first, so whatever that call resets cannot undo the
            // relation selected next.
            sketch::select_sketch_entity(editor, std::nullopt);
            sketch::select_relation(editor, a.relation);
          },
          [&](const relation_action::StepRelation& a) {
            sketch::step_relation_selection(editor, a.next);
          },
          [&](const relation_action::SetValue& a) { set_value(wb, editor, a.relation); },
          [&](const relation_action::DeleteRelation& a) {
            note_label(wb, sketch::delete_relation(editor, a.relation));
          },
          [&](const relation_action::AddLevel& a) {
            const auto points = sketch::relation_entry_points(editor);
            // Without points nothing is added, and after_add is not reached, so what was typed
            // stays in the fields.
            if (!points) return;
            sketch::RelationKind kind = sketch::Vertical{points->first, points->second};
            if (a.horizontal) kind = sketch::Horizontal{points->first, points->second};
            after_add(wb, editor, sketch::apply_level_relation(editor, kind));
          },
          [&](const relation_action::AddFix& a) {
            const auto point = sketch::relation_entry_point(editor);
            if (!point) return;
            after_add(wb, editor, sketch::apply_fix_relation(editor, *point, a.axis));
          },
          [&](const relation_action::AddDistance& a) { add_distance(wb, editor, a.axis); },
          [&](const relation_action::AddCurve& a) {
            after_add(wb, editor, sketch::add_typed_curve_relation(editor, a.choice));
          },
      },
      action);
}

void sketch_properties_panel(PanelWorkbench& wb, const ui::Rect& region) {
  (void)region;
  SketchEditor* e = wb.sketch_editor;
  if (e == nullptr) return;
  SketchEditor& editor = *e;
  const ui::Palette& theme = wb.theme;

  // The head: the title and the view switch, then OK and Cancel.
  ui::section_heading(editor.opened_with_entities ? "Sketch1" : "Sketch1 (new)", theme);
  ImGui::SameLine();
  const std::string view_switch = editor.relations_view
                                      ? std::string("Properties")
                                      : fmt::format("Relations ({})", editor.sketch.relations.size());
  // The click is only noted here and acted on after the view is drawn, so the head and the view
  // below it agree within a frame.
  const bool switch_view = recorded_button(
      view_switch, "Switch between the sketch's properties and its relations", wb.registry);
  const std::optional<CommandId> chosen =
      ok_cancel_row(theme, "Exit Sketch and apply it to the part (Enter)", wb.registry);

  if (editor.relations_view) {
    std::optional<RelationPanelAction> action;
    relations_view(wb, editor, action);
    // By now the view has stopped using its rows and its pointers into the sketch, so a relation
    // can be deleted without leaving one of them in use.
    if (action) carry_out_relation_action(wb, *action);
  } else {
    properties_view(wb, editor);
  }
  if (switch_view) editor.relations_view = !editor.relations_view;
  // Comes last because OK and Cancel end the sketch; the editor reference is not used after this
  // call.
  if (chosen) wb.run_command(*chosen);
}

}  // namespace hv::panels
