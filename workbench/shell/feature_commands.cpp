/*
 * Decides when the feature commands may run, runs them, and handles the panel that adds or changes
 * a feature. feature_command_reason is the gate; run_feature_command then either opens the panel,
 * for commands that create a feature, or edits the part at once. With the panel open,
 * accept_feature_panel turns its PlateFeatureEditor into an Add or a Change. Edits go through
 * feature_edit into the session, and show_outcome words their results for the status line. The
 * shared state is app.open_command, which holds the open panel, and the selection, which stores a
 * feature by name.
 */
#include "workbench/shell/feature_commands.hpp"

#include <fmt/format.h>

#include <utility>
#include <variant>

#include "client/route_texts.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

using sketch::FeatureKind;

constexpr std::string_view kSelectFeature =
    "Select a feature after Boss-Extrude1 in the feature tree first.";

// Splits the commands in two: those with a kind here open a panel for a new feature, and those
// without one act on what the list already holds.
std::optional<FeatureKind> created_kind(CommandId id) {
  switch (id) {
    case cmd::hole:
      return FeatureKind::hole;
    case cmd::cut_extrude:
      return FeatureKind::cut_extrude;
    case cmd::fillet:
      return FeatureKind::fillet;
    case cmd::linear_pattern:
      return FeatureKind::linear_pattern;
    case cmd::circular_pattern:
      return FeatureKind::circular_pattern;
    case cmd::mirror:
      return FeatureKind::mirror;
    default:
      return std::nullopt;
  }
}

// Looks the name up in the present list on each call, so a selection whose feature is gone gives
// null, as does a selection of something else.
const sketch::Feature* selected_feature(const WorkbenchApp& app) {
  if (app.selection != Selection::feature) return nullptr;
  return sketch::find_feature(app.session().part().content.features, app.selected_feature);
}

// A hole serves as a source for every pattern, a cut only when holes_only is false. Only the kind
// is looked at, so suppressed features count too.
bool has_source(const sketch::FeatureList& list, bool holes_only) {
  for (const sketch::Feature& f : list.features) {
    if (f.kind() == FeatureKind::hole) return true;
    if (!holes_only && f.kind() == FeatureKind::cut_extrude) return true;
  }
  return false;
}

void focus_viewport(WorkbenchApp& app, desktop::WindowPass& pass) {
  focus_widget(app, pass, ui::kViewportWidgetId);
}

// The status line after a feature edit: accepted with its revision and where it is computed, no
// change, or the refusal's sentence.
void show_outcome(WorkbenchApp& app, const sketch::PartEditResult& edit) {
  session::Session& s = app.session();
  if (!edit) {
    // The result has three states: an error, a success holding nothing because the edit changed
    // nothing, and a success holding the new revision. The outer one must be tested before the
    // inner one is read.
    app.status_line.show(sketch::part_edit_error_text(edit.error()));
  } else if (!edit->has_value()) {
    app.status_line.show("The part is unchanged.");
  } else {
    const std::string head =
        fmt::format("{}: accepted as revision {}", (*edit)->label, (*edit)->revision);
    // A job still pending means the accepted revision is yet to be computed, so the text also
    // names where it will run.
    if (s.pending_job()) {
      app.status_line.show_queued(head + "; queued for " +
                                      client::compute_route_label(s.pending_job()->compute_route) +
                                      ".",
                                  s);
    } else {
      app.status_line.show(head + ".");
    }
  }
}

sketch::PartEditResult feature_edit(WorkbenchApp& app, sketch::FeatureEdit edit) {
  return app.session().edit(sketch::part_edit::EditFeatures{std::move(edit)});
}

// Shows the editor in place of the parts library and the project panel. Assigning open_command
// discards whatever command was open, and the old status text is cleared so that it is not read as
// belonging to the new panel.
void open_panel(WorkbenchApp& app, desktop::WindowPass& pass, PlateFeatureEditor editor) {
  app.panels.parts_library = false;
  app.panels.project_panel = false;
  app.open_command = std::move(editor);
  app.active_tab = CommandTab::features;
  app.status_line.show(std::nullopt);
  pass.request_repaint();
}

}  // namespace

// Relies on the order of the command IDs: hole must stay the first feature command and
// roll_forward the last, and an ID placed between them counts as one.
bool is_feature_command(CommandId id) { return id >= cmd::hole && id <= cmd::roll_forward; }

std::optional<std::string> feature_panel_busy_text(const WorkbenchApp& app) {
  const auto* editor = std::get_if<PlateFeatureEditor>(&app.open_command);
  if (editor == nullptr) return std::nullopt;
  // A feature being changed is called by its own name; a new one has none yet, so the stem of its
  // kind stands in.
  const std::string name =
      editor->editing ? *editor->editing : std::string(sketch::feature_name_stem(editor->kind));
  return fmt::format("Finish {} first: OK (Enter) or Cancel (Esc).", name);
}

// Returns the first reason that applies, or nothing when the command may run. The order matters:
// an open sketch or panel is reported before anything about the part, and the part's state before
// the selection.
std::optional<std::string> feature_command_reason(const WorkbenchApp& app, CommandId id,
                                                  const std::optional<std::string>& busy) {
  const session::Session& s = app.session();
  if (std::holds_alternative<sketch::SketchEditor>(app.open_command)) {
    return "Exit the sketch first (Exit Sketch).";
  }
  if (busy) return busy;
  if (const auto kind = created_kind(id); kind && s.part().content.revolve) {
    // The plate features cut a plate; a turned part takes none of them.
    return sketch::turned_feature_refusal_text(sketch::feature_name_stem(*kind));
  }
  if (!s.has_sketch() || !s.has_extrusion()) {
    return std::string("Features follow Boss-Extrude1: extrude the sketch first.");
  }
  const sketch::FeatureList& list = s.part().content.features;
  if (created_kind(id)) {
    // A circular pattern copies holes only. In a part whose one feature is a cut, the linear
    // pattern and the mirror pass this stage while the circular pattern is refused.
    if (id == cmd::circular_pattern && !has_source(list, true)) {
      return std::string("Add a hole first: a circular pattern copies holes.");
    }
    if ((id == cmd::linear_pattern || id == cmd::mirror) && !has_source(list, false)) {
      return std::string("Add a hole or a pocket first: a pattern copies them.");
    }
    if (list.features.size() >= sketch::kMaxFeatures) {
      return fmt::format("A part holds at most {} features.", sketch::kMaxFeatures);
    }
    return std::nullopt;
  }
  // Tested ahead of the selection because it moves the bar without needing a selected feature.
  if (id == cmd::roll_forward) {
    if (!list.rollback) return std::string("The part is not rolled back.");
    return std::nullopt;
  }
  const sketch::Feature* f = selected_feature(app);
  if (f == nullptr) return std::string(kSelectFeature);
  if (id == cmd::roll_back) {
    const auto& features = list.features;
    // rollback is the index of the feature the bar stands before. With the bar at 2, selecting the
    // third feature is refused, since the bar would not move. The size test keeps the index inside
    // the list.
    if (list.rollback && *list.rollback < features.size() &&
        features[*list.rollback].name == f->name) {
      return fmt::format("The rollback bar is already before {}.", f->name);
    }
  }
  return std::nullopt;
}

void run_feature_command(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id) {
  if (const auto kind = created_kind(id)) {
    // Nothing is edited yet; the part changes only when the panel is accepted.
    open_panel(app, pass, panels::new_feature_state(*kind));
    return;
  }
  if (id == cmd::roll_forward) {
    // Rolling back to no feature takes the bar away.
    show_outcome(app, feature_edit(app, sketch::feature_edit::RollBack{std::nullopt}));
    return;
  }
  const sketch::Feature* f = selected_feature(app);
  if (f == nullptr) return;
  // Copied so that the edits below do not depend on f, which points into the list they change.
  const std::string name = f->name;
  switch (id) {
    case cmd::suppress_feature:
      // One command works both ways: it asks for the opposite of the feature's present state.
      show_outcome(app, feature_edit(app, sketch::feature_edit::Suppress{name, !f->suppressed}));
      break;
    case cmd::delete_feature: {
      const auto edit = feature_edit(app, sketch::feature_edit::Delete{name});
      // The selection is dropped only when the deletion really took place; after a refusal the
      // feature is still there and stays selected.
      if (edit && edit->has_value()) app.selection = Selection::none;
      show_outcome(app, edit);
      break;
    }
    case cmd::roll_back:
      show_outcome(app, feature_edit(app, sketch::feature_edit::RollBack{name}));
      break;
    default:
      break;
  }
  focus_viewport(app, pass);
}

bool selected_feature_editable(const WorkbenchApp& app) { return selected_feature(app) != nullptr; }

void edit_selected_feature(WorkbenchApp& app, desktop::WindowPass& pass) {
  const sketch::Feature* f = selected_feature(app);
  if (f == nullptr) return;
  open_panel(app, pass, panels::edit_feature_state(app.session().part().content.sketch, *f));
}

// The return value tells whether a feature panel was open, not whether the edit was accepted: a
// refusal also returns true and leaves its sentence in the panel.
bool accept_feature_panel(WorkbenchApp& app, desktop::WindowPass& pass) {
  auto* editor = std::get_if<PlateFeatureEditor>(&app.open_command);
  if (editor == nullptr) return false;
  const sketch::Content& content = app.session().part().content;
  auto shape = panels::feature_shape_of(content.sketch, *editor);
  if (!shape) {
    editor->refusal = shape.error();
    return true;
  }
  // A name in editing means an existing feature is changed. An added feature is sent with an empty
  // name and its final one is read back from the list afterwards.
  sketch::FeatureEdit edit =
      editor->editing
          ? sketch::FeatureEdit{sketch::feature_edit::Change{*editor->editing, std::move(*shape)}}
          : sketch::FeatureEdit{sketch::feature_edit::Add{sketch::Feature{{}, std::move(*shape)}}};
  // Counted before the edit, so that growth of the list shows a feature was added.
  const std::size_t before = content.features.features.size();
  const auto result = feature_edit(app, std::move(edit));
  if (!result) {
    // The panel stays open with the sentence; the part is unchanged.
    editor->refusal = sketch::part_edit_error_text(result.error());
    return true;
  }
  std::string name = editor->editing.value_or(std::string{});
  const sketch::FeatureList& list = app.session().part().content.features;
  // Three features and no bar: the new one is at index 3. With the bar at 1, adding moves it to 2
  // and the new feature is at 1.
  if (name.empty() && list.features.size() > before) {
    // The new feature stands at the end, or just before the rollback bar.
    const std::size_t at = list.rollback ? *list.rollback - 1 : list.features.size() - 1;
    name = list.features[at].name;
  }
  // Destroys the editor, so nothing may be read through the pointer from here on; name was copied
  // out earlier for this reason.
  app.open_command = std::monostate{};
  if (!name.empty()) {
    app.selection = Selection::feature;
    app.selected_feature = name;
  }
  show_outcome(app, result);
  focus_viewport(app, pass);
  return true;
}

bool cancel_feature_panel(WorkbenchApp& app, desktop::WindowPass& pass) {
  const auto* editor = std::get_if<PlateFeatureEditor>(&app.open_command);
  if (editor == nullptr) return false;
  // Read before the panel is closed, because closing it destroys the editor that holds the name.
  const std::string name =
      editor->editing ? *editor->editing : std::string(sketch::feature_name_stem(editor->kind));
  app.open_command = std::monostate{};
  app.status_line.show(name + " cancelled; the features are unchanged.");
  focus_viewport(app, pass);
  return true;
}

std::optional<panels::FeatureRefusal> feature_refusal(const WorkbenchApp& app) {
  const auto& problem = app.session().feature_problem();
  if (!problem) return std::nullopt;
  return panels::FeatureRefusal{problem->feature, problem->sentence};
}

}  // namespace hv::shell
