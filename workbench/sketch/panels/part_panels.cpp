/*
 * Draws the part's ImGui panels afresh from the session on each call and works out the texts they
 * show. The result rows start from result_view, which pairs the held result with the part's
 * present revision; the colours, volume text and status line follow from that pair. Tree rows
 * write the selection in the workbench, and the details read it back for their heading, rows and
 * button. The Boss-Extrude1 panel likewise writes the preview depth and clears the refusal in the
 * open command's state. Both command panels collect the chosen command while drawing and run it as
 * their last step.
 */
#include "workbench/sketch/panels/part_panels.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <variant>

#include "client/route_texts.hpp"
#include "platform/check.hpp"
#include "platform/overloaded.hpp"
#include "workbench/sketch/panels/feature_panels.hpp"
#include "workbench/sketch/panels/shared_pieces.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/units.hpp"

namespace hv::panels {
namespace {

using ui::PaletteEntry;

// The position in this array is the plane index that tree_item::Plane carries, so the order
// matters: index 0 must stay the Front Plane, because row_hover_text offers sketching for index 0
// alone.
constexpr std::array<PlaneTexts, 3> kPlanes{{
    {"Front Plane", "XY, sketch here"},
    {"Top Plane", "XZ, not sketchable here"},
    {"Right Plane", "YZ, not sketchable here"},
}};

constexpr const char* kStartHint =
    "Start with Sketch on the Front Plane, or search commands (Cmd/Ctrl+K).";

// A box of 40 × 20 × 10 mm gives 8000, which reads "8,000 mm³".
std::string volume_text(double mm3) { return ui::format_number_grouped(mm3, 3) + " mm\u00b3"; }

bool is_local(const client::ComputeRoute& route) {
  return std::holds_alternative<client::ComputeRoute::Local>(route);
}
bool is_simulated(const client::ComputeRoute& route) {
  return std::holds_alternative<client::ComputeRoute::Simulated>(route);
}

// Decides which tree row is drawn as selected. Items match by what identifies them, a plane by its
// index and a feature by its name: Plane{1} matches Plane{1} but not Plane{2}. An empty item
// matches nothing, not even another empty one, so no row is highlighted while nothing is selected.
bool same_item(const TreeItem& a, const TreeItem& b) {
  if (!a || !b) return false;
  // Comparing the alternatives first is what lets the std::get calls on b below succeed; with a
  // different alternative in b they would throw.
  if (a->index() != b->index()) return false;
  if (const auto* pa = std::get_if<tree_item::Plane>(&*a)) {
    return pa->index == std::get<tree_item::Plane>(*b).index;
  }
  if (const auto* fa = std::get_if<tree_item::Feature>(&*a)) {
    return fa->name == std::get<tree_item::Feature>(*b).name;
  }
  // Sketch1 and Boss-Extrude1 are one item each; entities have no row.
  return !std::holds_alternative<tree_item::SketchEntity>(*a);
}

// Dereferences the item unchecked, so the caller must have made sure that it holds a value, as
// feature_tree_row does. Whatever is neither a plane nor Sketch1 gets the Edit Feature text.
const char* row_hover_text(const TreeItem& item) {
  if (const auto* plane = std::get_if<tree_item::Plane>(&*item)) {
    return plane->index == 0 ? "Select, then Sketch to draw on it"
                             : "Sketching on this plane is not implemented in this prototype";
  }
  if (std::holds_alternative<tree_item::Sketch1>(*item)) return "Double-click or Enter: Edit Sketch";
  return "Double-click or Enter: Edit Feature";
}

// The command that a double click or Enter runs on a row. Planes have none, so on them those
// gestures do no more than a click does. The Revolve1 row carries a BossExtrude1 item and
// therefore runs Edit Feature as well.
std::optional<CommandId> row_command(const TreeItem& item) {
  if (std::holds_alternative<tree_item::Sketch1>(*item)) return command::edit_sketch;
  if (std::holds_alternative<tree_item::BossExtrude1>(*item) ||
      std::holds_alternative<tree_item::Feature>(*item)) {
    return command::edit_feature;
  }
  return std::nullopt;
}

// The false argument turns key repeat off: holding Enter down counts once, so a command is not
// started again while the key stays pressed.
bool enter_pressed() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

// The heading of the details.
std::string details_heading(const PanelWorkbench& wb, bool command_open) {
  // An open command wins over the selection, which stays set underneath and heads the details
  // again once the command closes.
  if (command_open) return "Result";
  const session::Session& s = wb.session;
  const std::string part = "Part " + s.part().id;
  if (!wb.selected) return part;
  return std::visit(
      platform::Overloaded{
          [](const tree_item::Plane& p) { return std::string(plane_texts(p.index).name); },
          [](const tree_item::Sketch1&) { return std::string("Sketch1"); },
          [](const tree_item::BossExtrude1&) { return std::string("Boss-Extrude1"); },
          [](const tree_item::Feature& f) { return f.name; },
          [&](const tree_item::SketchEntity& e) {
            // The selection keeps only the entity's id, so the entity is looked up at each
            // drawing. An id that is no longer in the sketch falls back to the heading "Sketch1"
            // instead of reaching for a deleted entity.
            const auto& entities = s.part().content.sketch.entities;
            if (const sketch::Entity* entity = sketch::find_entity(entities, e.id)) {
              return sketch::sketch_entity_text(entities, *entity);
            }
            return std::string("Sketch1");
          },
      },
      *wb.selected);
}

// The command of the details' button, if any.
std::optional<CommandId> details_command(const PanelWorkbench& wb) {
  // With nothing selected the button is offered only to start the first sketch; once the part has
  // one, the user has to select something to get a button.
  if (!wb.selected) {
    if (!wb.session.has_sketch()) return command::sketch;
    return std::nullopt;
  }
  return std::visit(platform::Overloaded{
                        [](const tree_item::Plane&) { return command::sketch; },
                        [](const tree_item::Sketch1&) { return command::edit_sketch; },
                        [](const tree_item::SketchEntity&) { return command::edit_sketch; },
                        [](const tree_item::BossExtrude1&) { return command::edit_feature; },
                        [](const tree_item::Feature&) { return command::edit_feature; },
                    },
                    *wb.selected);
}

// The region that remains at the cursor, as wide as the space available there.
ui::Rect content_region(const ui::Rect& region) {
  // The cursor is the top left corner of the result, so the call belongs after whatever is drawn
  // above the area. The width is the smaller of the free space and the region's own: 300 free in a
  // region 240 wide gives 240. A negative width is raised to 0, which keeps x1 from falling left
  // of x0.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::min(ImGui::GetContentRegionAvail().x, region.width());
  return {at.x, at.y, at.x + std::max(width, 0.0f), region.y1};
}

}  // namespace

// The check guards the array access, since operator[] does not test its bounds and a negative
// index would turn into a huge size_t. The returned texts have static storage, so their pointers
// may be kept.
const PlaneTexts& plane_texts(int index) {
  HV_CHECK(index >= 0 && index < 3, "a plane index is 0, 1 or 2");
  return kPlanes[static_cast<std::size_t>(index)];
}

// Weighs the held result against the part. With the part at revision 2 and a result of revision 1,
// the mode is computing while a job is pending and no_result otherwise; in both cases shown stays
// set, so the old values can still be drawn. The pointer is borrowed from the session: use it
// before the session changes, and do not store it.
ResultView result_view(const session::Session& s) {
  ResultView v;
  // A result stamped for another document is treated as absent, even if its revision number
  // happens to equal this part's.
  if (s.displayed() && s.displayed()->stamp.document == s.part().id) v.shown = &*s.displayed();
  // A solid needs a sketch and either an extrusion or a revolve. This test comes first, so the
  // mode can be no_solid while shown still points at an earlier result.
  if ((!s.has_extrusion() && !s.part().content.revolve) || !s.has_sketch()) {
    // Tested before the pending job: a result at the part's own revision is current even if a job
    // is still waiting.
    v.mode = ResultMode::no_solid;
  } else if (v.shown != nullptr && v.shown->part_revision == s.part().revision) {
    v.mode = ResultMode::current;
  } else if (s.pending_job()) {
    v.mode = ResultMode::computing;
  } else {
    v.mode = ResultMode::no_result;
  }
  return v;
}

// Takes the view as an argument rather than working it out, so a caller can pass any pair of
// result and mode. The colour goes with the case: ready for current, busy while computing,
// attention when nothing is on its way.
std::optional<ColouredText> result_status_line(const session::Session& s, const ResultView& v) {
  const std::uint64_t part = s.part().revision;
  if (v.mode == ResultMode::no_solid) return std::nullopt;
  if (v.shown != nullptr) {
    const std::uint64_t shown = v.shown->part_revision;
    switch (v.mode) {
      case ResultMode::current:
        return ColouredText{fmt::format("Current \u00b7 revision {}", shown), PaletteEntry::ready};
      case ResultMode::computing:
        return ColouredText{
            fmt::format("Stale \u00b7 showing revision {}; revision {} computing", shown, part),
            PaletteEntry::busy};
      // In practice this is no_result, because no_solid has already returned above.
      default:
        return ColouredText{
            fmt::format("Stale \u00b7 showing revision {}; revision {} has no result", shown, part),
            PaletteEntry::attention};
    }
  }
  // From here on there is no result to name, so the texts mention the part's revision alone.
  if (v.mode == ResultMode::computing) {
    return ColouredText{fmt::format("Computing revision {}", part), PaletteEntry::busy};
  }
  return ColouredText{fmt::format("Revision {} has no result", part), PaletteEntry::attention};
}

std::string provenance_hover_text(const session::DisplayedResult& shown) {
  return fmt::format("Ran on {} \u00b7 evaluator {}",
                     client::compute_route_label(shown.compute_route), shown.stamp.target.evaluator);
}

// The order of the three cases is the rule: a depth that reads hides any stored refusal, and a
// stored refusal hides the plain parse error. The text is parsed anew here, so the line depends on
// the two arguments only.
ColouredText depth_line(std::string_view depth_text, const std::optional<std::string>& refusal) {
  const auto depth = ui::parse_length_mm(depth_text);
  if (depth) {
    // Lengths are held in nanometres, and 1e6 of them make a millimetre: 12'500'000 nm reads as
    // "12.5".
    return {fmt::format("Reads as {} mm.", ui::format_mm_plain(static_cast<double>(depth->nm) / 1e6)),
            PaletteEntry::muted_text};
  }
  // The stored refusal ends with its own full stop, so only a space separates it from the advice
  // that follows.
  if (refusal) {
    return {fmt::format("Depth: {} Fix it to continue, or Cancel.", *refusal),
            PaletteEntry::attention};
  }
  return {"Depth: " + ui::length_input_error_text(depth.error()), PaletteEntry::busy};
}

std::string dimension_value_text(double mm) { return ui::format_mm_plain(mm) + " mm"; }

// Two revisions appear in the active row: the part's revision the job was made for, and the
// revision in the job's own stamp. They are separate numbers and may differ, for example part
// revision 1 with job revision 9.
ComputeStatusTexts compute_status_texts(const session::Session& s) {
  ComputeStatusTexts t;
  if (const auto& job = s.pending_job()) {
    const jobs::Stamp& stamp = job->job.stamp;
    t.active = fmt::format(
        "Active request: {} \u00b7 document {} \u00b7 revision {} \u00b7 job revision {} \u00b7 "
        "digest {} \u00b7 queued for {}",
        stamp.request, stamp.document, job->part_revision, stamp.revision,
        stamp.input_sha256.substr(0, 12), client::compute_route_label(job->compute_route));
  } else {
    t.active = "Active request: none";
  }
  // Unlike result_view, this does not compare the result's document with the part, so the row
  // names whatever result the session holds. The flag is set only together with this text; without
  // a result it stays false.
  if (const auto& shown = s.displayed()) {
    t.last_accepted = fmt::format(
        "Last accepted: {} at revision {} \u00b7 ran on {} \u00b7 evaluator {}",
        volume_text(shown->volume_mm3), shown->part_revision,
        client::compute_route_label(shown->compute_route), shown->stamp.target.evaluator);
    t.last_from_simulated = is_simulated(shown->compute_route);
  }
  return t;
}

// Draws one row and then acts on its response: a click selects, a double click or Enter runs the
// row's command. The highlight is worked out before the click is handled, so a newly clicked row
// shows as selected from the next frame on.
TreeRowResponse feature_tree_row(PanelWorkbench& wb, const ui::Rect& region, ui::IconKind icon,
                                 const char* caption, float indent, const TreeItem& item) {
  (void)region;
  HV_CHECK(item.has_value(), "a tree row has an item");
  const TreeRowResponse r = feature_tree_row_content(indent, icon, caption,
                                                     same_item(wb.selected, item), wb.theme,
                                                     wb.registry);
  const char* hover = row_hover_text(item);
  // The hover text goes to the control recorded last, so this has to follow the drawing of the row
  // directly, before anything else is recorded.
  wb.registry.set_last_hover_text(hover);
  if (r.hovered) ImGui::SetTooltip("%s", hover);
  if (r.clicked) wb.selected = item;
  // Enter counts only for the focused row. Without that condition one key press would reach every
  // row drawn in the frame.
  if (r.double_clicked || (r.focused && enter_pressed())) {
    if (const auto id = row_command(item)) {
      // The command reads the selection: the row double-clicked is the one it edits.
      wb.selected = item;
      wb.run_command(*id);
    }
  }
  return r;
}

void feature_tree_panel(PanelWorkbench& wb, const ui::Rect& region) {
  const session::Session& s = wb.session;
  recorded_heading("Feature tree", wb.theme, wb.registry);
  ImGui::Dummy(ImVec2(0, 2));
  feature_tree_part_row(wb.theme, s.part().id, wb.registry);
  feature_tree_origin_row(wb.theme, wb.registry);
  // The loop index is the plane index that ends up in the selection, and the order of the rows is
  // that of kPlanes.
  for (int i = 0; i < 3; ++i) {
    feature_tree_row(wb, region, ui::IconKind::plane, plane_texts(i).name, 10,
                     tree_item::Plane{i});
  }
  // At most one of the three branches draws, and an extrusion takes precedence over a revolve.
  // Sketch1 sits at indent 28 beneath the feature that uses it, but at 10, level with the planes,
  // while it stands alone. The rows for later features are drawn only after an extrusion.
  if (s.has_extrusion()) {
    feature_tree_row(wb, region, ui::IconKind::feature, "Boss-Extrude1", 10,
                     tree_item::BossExtrude1{});
    feature_tree_row(wb, region, ui::IconKind::sketch_profile, "Sketch1", 28, tree_item::Sketch1{});
    feature_list_rows(wb, region);
  } else if (s.part().content.revolve) {
    // A turned part's first feature; its row opens the Revolved Boss/Base panel again.
    feature_tree_row(wb, region, ui::IconKind::feature, "Revolve1", 10, tree_item::BossExtrude1{});
    feature_tree_row(wb, region, ui::IconKind::sketch_profile, "Sketch1", 28, tree_item::Sketch1{});
  } else if (s.has_sketch()) {
    feature_tree_row(wb, region, ui::IconKind::sketch_profile, "Sketch1", 10, tree_item::Sketch1{});
  }
  ImGui::Dummy(ImVec2(0, 4));
  if (!s.has_sketch()) {
    (void)recorded_text(kStartHint, wb.theme[PaletteEntry::muted_text], wb.registry);
  }
}

// Works from top to bottom: heading, rows of the selected item, measurements of the result,
// volume, status, provenance, export note. The request, the remote job button and the command
// button come last and are left out while a command is open. The result view is taken once at the
// top, so every row speaks of the same result and mode.
void selection_details_panel(PanelWorkbench& wb, const ui::Rect& region, bool command_open) {
  const session::Session& s = wb.session;
  const ui::Palette& theme = wb.theme;
  const ResultView view = result_view(s);
  recorded_heading(details_heading(wb, command_open), theme, wb.registry);
  // Taken after the heading has been drawn, so that the area starts beneath it.
  const ui::Rect area = content_region(region);
  const ui::Rgba secondary = theme[PaletteEntry::muted_text];
  const ui::Rgba text = theme[PaletteEntry::text];

  if (!command_open && wb.selected) {
    if (const auto* plane = std::get_if<tree_item::Plane>(&*wb.selected)) {
      details_row(secondary, text, area, "Plane", plane_texts(plane->index).value, wb.registry);
    } else if (const auto* feature = std::get_if<tree_item::Feature>(&*wb.selected)) {
      feature_details(wb, area, feature->name);
    }
  }
  // Values of a result that is not current are drawn muted: they remain readable, but stand apart
  // from values that belong to the part as it is now.
  const bool current = view.mode == ResultMode::current;
  const ui::Rgba value_colour = current ? text : secondary;
  const session::DisplayedResult* shown = view.shown;
  if (shown != nullptr) {
    // The kind of result decides the rows. A turned solid is tested first and shows its diameter
    // by its length, from the first two sizes; a profile result shows area and three extents;
    // anything else is a plain box with one row for each side.
    if (const auto& turned = shown->turned) {
      // The turned solid's exact volume, as a multiple of π and to the last digit shown.
      details_row(secondary, value_colour, area, "Exact volume", turned->volume_pi, wb.registry);
      details_row(secondary, value_colour, area, "Extent",
                  fmt::format("\u00d8{} \u00d7 {} mm", ui::format_mm_plain(shown->size_mm[0]),
                              ui::format_mm_plain(shown->size_mm[1])),
                  wb.registry);
    } else if (shown->profile_result) {
      details_row(secondary, value_colour, area, "Area",
                  ui::format_number_grouped(shown->profile_result->area_mm2, 3) + " mm\u00b2",
                  wb.registry);
      // The exact texts are optional even for a profile result, so these two rows may be missing
      // between the area and the extent.
      if (const auto& exact = shown->exact) {
        details_row(secondary, value_colour, area, "Exact area", exact->area, wb.registry);
        details_row(secondary, value_colour, area, "Exact volume", exact->volume, wb.registry);
      }
      details_row(secondary, value_colour, area, "Extent",
                  fmt::format("{} \u00d7 {} \u00d7 {} mm", ui::format_mm_plain(shown->size_mm[0]),
                              ui::format_mm_plain(shown->size_mm[1]),
                              ui::format_mm_plain(shown->size_mm[2])),
                  wb.registry);
    } else {
      // The labels pair with size_mm by position: sizes of 40, 20 and 10 give Width 40 mm, Height
      // 20 mm and Depth 10 mm.
      static constexpr std::array<const char*, 3> kLabels{"Width", "Height", "Depth"};
      for (std::size_t i = 0; i < kLabels.size(); ++i) {
        details_row(secondary, value_colour, area, kLabels[i],
                    dimension_value_text(shown->size_mm[i]), wb.registry);
      }
    }
  }
  // The row is always drawn, so it needs a text for each state. The mode is tested before the
  // result: without a solid it reads "no solid" even if an earlier result is still held. A turned
  // result brings its volume as finished text, the others as a number to format.
  std::string volume = "not computed";
  if (view.mode == ResultMode::no_solid) {
    volume = "no solid";
  } else if (shown != nullptr) {
    volume = shown->turned ? shown->turned->volume : volume_text(shown->volume_mm3);
  }
  // Without a result the placeholder takes the normal text colour, since the muted one stands for
  // a value out of date.
  details_row(secondary, shown != nullptr ? value_colour : text, area, "Volume", volume,
              wb.registry);

  // The line is recorded by hand from the rectangle that marked_text returns, so the registry
  // holds the same text as the screen.
  if (const auto line = result_status_line(s, view)) {
    const ui::Rect rect = marked_text(line->text, theme[line->colour]);
    wb.registry.record_control({line->text, ui::ControlKind::label, rect, true, false, {}});
  }
  if (shown != nullptr) {
    // The presence of a profile result selects the wording of the provenance line.
    const bool mesh = shown->profile_result.has_value();
    const std::string provenance = client::result_provenance(shown->compute_route, mesh);
    // Secondary for the local worker, link blue for a remote one, violet for the simulated one.
    PaletteEntry colour = PaletteEntry::muted_text;
    if (is_simulated(shown->compute_route)) {
      colour = PaletteEntry::remote;
    } else if (!is_local(shown->compute_route)) {
      colour = PaletteEntry::accent;
    }
    (void)recorded_text(provenance, theme[colour], wb.registry, provenance_hover_text(*shown));
  }
  if (wb.export_note) (void)recorded_text(*wb.export_note, secondary, wb.registry);
  if (command_open) return;
  if (shown != nullptr) {
    (void)recorded_text(fmt::format("{} \u00b7 revision {} \u00b7 job revision {}",
                                    shown->stamp.request, shown->part_revision,
                                    shown->stamp.revision),
                        secondary, wb.registry);
    // This covers the simulated route as well as a remote one, since both are anything but local.
    if (!is_local(shown->compute_route)) {
      constexpr const char* kHover = "The destination and every field of the job that was sent";
      const bool clicked = ImGui::Button("Remote job details\u2026");
      // ImGui reports the rectangle of the item submitted last, so both corners, and the hover
      // test below, must be read before another item is drawn.
      const ImVec2 a = ImGui::GetItemRectMin();
      const ImVec2 b = ImGui::GetItemRectMax();
      wb.registry.record_control({"Remote job details\u2026", ui::ControlKind::button,
                                  {a.x, a.y, b.x, b.y}, true, false, kHover});
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kHover);
      // Acted on only after the button has been recorded and its tooltip handled, so the frame in
      // which it is clicked is recorded like any other.
      if (clicked) wb.open_remote_job_details();
    }
  }
  ImGui::Dummy(ImVec2(0, 2));
  if (const auto id = details_command(wb)) wb.command_button(*id);
}

std::string revolve_axis_text(const sketch::PartSketch& sketch) {
  if (!sketch.centerline) {
    return "Axis: none. Draw a centerline on the vertical axis through the origin in Sketch1 "
           "first (Centerline).";
  }
  return fmt::format("Axis: {}, the vertical axis through the origin.",
                     sketch::centerline_name(sketch.centerline->id));
}

namespace {

// The revolve variant of the command panel. It has no field to type in, so it changes nothing in
// the command's state, and a stored refusal stays on show until other code clears it.
void revolve_properties_panel(PanelWorkbench& wb, ExtrudeCommandState& x) {
  const ui::Palette& theme = wb.theme;
  const ui::Rgba secondary = theme[PaletteEntry::muted_text];
  recorded_heading(x.existed ? "Revolve1 (editing)" : "Revolve1 (new)", theme, wb.registry);
  const std::optional<CommandId> chosen =
      ok_cancel_row(theme, "Apply and start the compute job (Enter)", wb.registry);
  (void)recorded_text(revolve_axis_text(wb.session.part().content.sketch), theme[PaletteEntry::text],
                      wb.registry);
  (void)recorded_text("Angle: 360\u00b0 (full turns only)", theme[PaletteEntry::text], wb.registry);
  if (x.refusal) {
    (void)recorded_text(*x.refusal + " Fix it to continue, or Cancel.",
                        theme[PaletteEntry::attention], wb.registry);
  }
  (void)recorded_text(
      "The sketch's X is the radius and its Y the position along the axis; the solid's axis runs "
      "along the Front Plane's vertical direction. Dimensions from the centerline are diameters "
      "(\u00d8).",
      secondary, wb.registry);
  (void)recorded_text(
      "OK sends the part to the selected worker; Cancel leaves the part and its revision "
      "unchanged.",
      secondary, wb.registry);
  // Run last because the rows above still read the command's state through x, which the command is
  // free to change.
  if (chosen) wb.run_command(*chosen);
}

}  // namespace

// Must be called only while the command is open, since its state is reached through a pointer that
// is checked for null. The same state serves both features, and its revolve flag picks the panel.
void extrude_properties_panel(PanelWorkbench& wb, const ui::Rect& region) {
  (void)region;
  ExtrudeCommandState* x = wb.extrude;
  HV_CHECK(x != nullptr, "the Boss-Extrude1 panel is drawn while its command is open");
  if (x->revolve) {
    revolve_properties_panel(wb, *x);
    return;
  }
  const ui::Palette& theme = wb.theme;
  const ui::Rgba secondary = theme[PaletteEntry::muted_text];
  recorded_heading(x->existed ? "Boss-Extrude1 (editing)" : "Boss-Extrude1 (new)", theme,
                   wb.registry);
  std::optional<CommandId> chosen =
      ok_cancel_row(theme, "Apply and start the compute job (Enter)", wb.registry);
  (void)recorded_text("From: Sketch Plane. Direction 1: Blind, along +Z.", secondary, wb.registry);
  // The field is drawn before the text is parsed, so the depth, the refusal and the line below
  // reflect what was typed in this very frame.
  const ui::TextFieldResponse field = command_field_row(wb, 2, "Depth", "e.g. 10");
  // Only a text that reads changes the state. Typing "12.5" and then "abc" leaves depth_mm at
  // 12.5, so the preview keeps its last good depth. A readable text also drops the refusal stored
  // by an earlier OK.
  if (const auto depth = ui::parse_length_mm(x->depth_text)) {
    x->depth_mm = static_cast<double>(depth->nm) / 1e6;
    x->refusal.reset();
  }
  // Has to come after the reset above; a copy of the refusal taken earlier could outlive its
  // cause.
  const ColouredText line = depth_line(x->depth_text, x->refusal);
  (void)recorded_text(line.text, theme[line.colour], wb.registry);
  // Enter in the field stands for OK and replaces a choice made in the button row. It does so even
  // when the text does not read, which leaves it to the command to refuse the depth.
  if (field.entered) chosen = command::ok;
  (void)recorded_text(
      "The amber preview is not computed. OK sends the part to the selected worker; Cancel "
      "leaves the part and its revision unchanged.",
      secondary, wb.registry);
  (void)recorded_text("Reverse Direction, Direction 2, Draft and Thin Feature are not in this "
                      "prototype.",
                      secondary, wb.registry);
  // Deferred to the end for the same reason as in the revolve panel: x is read right up to the
  // rows above.
  if (chosen) wb.run_command(*chosen);
}

void compute_status_rows(const session::Session& s, const ui::Rect& region, ui::Rgba first,
                         ui::Rgba second, ui::AccessibilityRegistry& registry) {
  (void)region;
  // The second colour is reserved for a last result that came from the simulated route; the active
  // row has the first colour whatever its route.
  const ComputeStatusTexts t = compute_status_texts(s);
  (void)one_line_text(t.active, first, registry, false);
  if (t.last_accepted) {
    (void)one_line_text(*t.last_accepted, t.last_from_simulated ? second : first, registry, true);
  }
}

}  // namespace hv::panels
