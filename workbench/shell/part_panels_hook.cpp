/*
 * Connects the shell's state to the part panels. place_part_panels fills the layout's slots with
 * callbacks; each part panel callback builds a fresh PanelWorkbench from the app, lets the panel
 * draw with it, then writes a changed selection back. The selection thus has two forms, the
 * shell's enum with its companion fields and the panels' TreeItem, and tree_item_of and
 * select_tree_item convert between them. The callbacks hold references to the app, and most of
 * them to the window pass, so they must run while that pass is alive.
 */
#include "workbench/shell/part_panels_hook.hpp"

#include <imgui.h>

#include <string>
#include <variant>

#include "workbench/shell/command_bars.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/export_flow.hpp"
#include "workbench/shell/feature_commands.hpp"
#include "workbench/shell/workers_drawer.hpp"
#include "workbench/sketch/panels/feature_panels.hpp"
#include "workbench/sketch/panels/part_panels.hpp"
#include "workbench/sketch/panels/sketch_panel.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/icon_button.hpp"

namespace hv::shell {
namespace {

// A panel hands its command id straight to the shell's dispatcher, so both sets of ids must agree;
// a mismatch stops the build here instead of running a different command.
static_assert(panels::command::sketch == cmd::sketch);
static_assert(panels::command::edit_sketch == cmd::edit_sketch);
static_assert(panels::command::edit_feature == cmd::edit_feature);
static_assert(panels::command::ok == cmd::ok);
static_assert(panels::command::cancel == cmd::cancel);
static_assert(panels::command::remote_job_details == cmd::remote_job_details);
static_assert(panels::command::suppress_feature == cmd::suppress_feature);
static_assert(panels::command::delete_feature == cmd::delete_feature);
static_assert(panels::command::roll_back == cmd::roll_back);
static_assert(panels::command::roll_forward == cmd::roll_forward);

}  // namespace

// Plane indexes 0, 1 and 2 stand for front, top and right, and select_tree_item relies on the same
// order. selected_entity and selected_feature are read only under their own selection kind, so
// what they hold under another kind does not show.
panels::TreeItem tree_item_of(const WorkbenchApp& app) {
  switch (app.selection) {
    case Selection::front_plane: return panels::tree_item::Plane{0};
    case Selection::top_plane: return panels::tree_item::Plane{1};
    case Selection::right_plane: return panels::tree_item::Plane{2};
    case Selection::sketch1: return panels::tree_item::Sketch1{};
    case Selection::boss_extrude1: return panels::tree_item::BossExtrude1{};
    case Selection::other: return panels::tree_item::SketchEntity{app.selected_entity};
    case Selection::feature: return panels::tree_item::Feature{app.selected_feature};
    case Selection::none: break;
  }
  return std::nullopt;
}

void select_tree_item(WorkbenchApp& app, const panels::TreeItem& item) {
  if (!item) {
    app.selection = Selection::none;
    return;
  }
  if (const auto* plane = std::get_if<panels::tree_item::Plane>(&*item)) {
    // An index other than 1 or 2 lands on the front plane: 0 does, and so would 5.
    app.selection = plane->index == 1   ? Selection::top_plane
                    : plane->index == 2 ? Selection::right_plane
                                        : Selection::front_plane;
  } else if (std::holds_alternative<panels::tree_item::Sketch1>(*item)) {
    app.selection = Selection::sketch1;
  } else if (std::holds_alternative<panels::tree_item::BossExtrude1>(*item)) {
    app.selection = Selection::boss_extrude1;
  } else if (const auto* feature = std::get_if<panels::tree_item::Feature>(&*item)) {
    app.selection = Selection::feature;
    app.selected_feature = feature->name;
  } else {
    // SketchEntity is the one alternative left; std::get throws if the variant ever gains another
    // that is not tested above.
    app.selection = Selection::other;
    app.selected_entity = std::get<panels::tree_item::SketchEntity>(*item).id;
  }
}

void place_part_panels(WorkbenchApp& app, desktop::WindowPass& pass, LayoutState& state) {
  // One frame's view of the workbench for a panel: the selection goes back when a panel changed it.
  const auto with_workbench = [&app, &pass](auto draw) {
    panels::TreeItem selected = tree_item_of(app);
    const panels::TreeItem before = selected;
    panels::PanelWorkbench wb{app.session(), selected, app.registry(), app.palette()};
    // get_if gives null unless that editor is the open command, so at most one of these three
    // pointers is set. They point into app.open_command and hold only until it takes another
    // value.
    wb.sketch_editor = std::get_if<sketch::SketchEditor>(&app.open_command);
    wb.extrude = std::get_if<FeatureEditor>(&app.open_command);
    wb.feature = std::get_if<PlateFeatureEditor>(&app.open_command);
    wb.feature_refusal = feature_refusal(app);
    wb.export_note = mesh_note_text(app);
    // A command run from a panel reads the selection the panel just made.
    wb.run_command = [&](panels::CommandId id) {
      if (selected != tree_item_of(app)) select_tree_item(app, selected);
      (void)run_command(app, pass, id);
      // The command may itself have moved the selection; without this read-back the final check
      // could put the panel's older choice over it.
      selected = tree_item_of(app);
    };
    wb.replace_sketch = [&](sketch::PartSketch sketch) -> std::optional<std::string> {
      const auto edit = app.session().edit(sketch::part_edit::ReplaceSketch{std::move(sketch)});
      if (!edit) return sketch::part_edit_error_text(edit.error());
      return std::nullopt;
    };
    wb.command_button = [&](panels::CommandId id) {
      (void)command_button(app, pass, id, false, app.palette()[ui::PaletteEntry::accent]);
    };
    // The remote job details window is the one the dispatcher's command opens.
    wb.open_remote_job_details = [&] { (void)run_command(app, pass, cmd::remote_job_details); };
    wb.show_status = [&](std::string text) { app.status_line.show(std::move(text)); };
    wb.focus_widget = [&](std::uint32_t widget) { focus_widget(app, pass, widget); };
    wb.request_frame = [&] { pass.request_repaint(); };
    draw(wb);
    // Nothing is written when the panel left the selection alone, or when run_command has already
    // passed the panel's choice to the app.
    if (selected != before && selected != tree_item_of(app)) select_tree_item(app, selected);
  };
  const OpenCommand open = state.open_command;
  if (open == OpenCommand::none) {
    // with_workbench is local to this function, so the stored callback keeps a copy of it; a
    // reference would dangle once the function returns.
    state.left_panel = [with_workbench](const ui::Rect& r) {
      with_workbench([&](panels::PanelWorkbench& wb) { panels::feature_tree_panel(wb, r); });
    };
  } else if (open == OpenCommand::sketch_editor) {
    state.left_panel = [with_workbench](const ui::Rect& r) {
      with_workbench([&](panels::PanelWorkbench& wb) { panels::sketch_properties_panel(wb, r); });
    };
  } else if (open == OpenCommand::depth_entry) {
    state.left_panel = [with_workbench](const ui::Rect& r) {
      with_workbench([&](panels::PanelWorkbench& wb) { panels::extrude_properties_panel(wb, r); });
    };
  } else if (open == OpenCommand::feature_entry) {
    state.left_panel = [with_workbench](const ui::Rect& r) {
      with_workbench([&](panels::PanelWorkbench& wb) { panels::feature_properties_panel(wb, r); });
    };
  }
  state.details = [with_workbench, open](const ui::Rect& r) {
    with_workbench([&](panels::PanelWorkbench& wb) {
      panels::selection_details_panel(wb, r, open != OpenCommand::none);
    });
  };
  state.drawer_controls = [&app, &pass](const ui::Rect& r) {
    workers_and_demo_drawer(app, pass, r);
  };
  state.event_log_header = [&app] { event_log_header(app.palette(), app, app.registry()); };
}

}  // namespace hv::shell
