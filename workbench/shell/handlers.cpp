/*
 * Carries out the workbench's commands: opening, accepting, cancelling and restoring editors, and
 * undo, redo, relation, dimension and delete steps. The state they share is app.open_command, a
 * variant holding at most one open command, with std::monostate when none is open. Sketch work
 * changes the editor's own copy of the sketch, and exit_sketch hands that copy to the session as
 * one edit; the feature panels reach the session when they are accepted. Assigning
 * app.open_command destroys the editor it held, so handlers copy what they still need before
 * closing it. Outcomes go to the status line, or to a message on an editor that stays open.
 */
#include "workbench/shell/handlers.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "client/route_texts.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/feature_commands.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/sketch/turned_tools.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/navigation.hpp"
#include "workbench/viewport/records.hpp"

namespace hv::shell {
namespace {

using sketch::SketchEditor;
using sketch::SketchTool;

constexpr const char* kEditingSketch =
    "Editing Sketch1 on the Front Plane. Changes apply on Exit Sketch (OK).";
constexpr const char* kNewSketch = "New sketch on the Front Plane. Changes apply on Exit Sketch (OK).";

// Null when no command or another kind of command is open. The pointer leads into
// app.open_command, so it dangles once that variant is given another value; callers fetch it again
// after any call that may open or close a command.
SketchEditor* sketch_editor(WorkbenchApp& app) { return std::get_if<SketchEditor>(&app.open_command); }

void focus_viewport(WorkbenchApp& app, desktop::WindowPass& pass) {
  focus_widget(app, pass, ui::kViewportWidgetId);
}

// The step Undo or Redo took, on the status line: "Undo: Add Hole1 (revision 7)."
void show_history_step(WorkbenchApp& app, std::string_view verb,
                       const sketch::PartEditResult& step) {
  // Two levels are tested: the outer one fails when the session refused the step, the inner one is
  // empty when the call succeeded without yielding a step. In both cases the status line keeps its
  // present text.
  if (step && step->has_value()) {
    app.status_line.show(
        fmt::format("{}: {} (revision {}).", verb, (*step)->label, (*step)->revision));
  }
}

bool is_relation_tool(SketchTool tool) {
  return tool == SketchTool::horizontal || tool == SketchTool::vertical || tool == SketchTool::fix;
}

// The editor's tool, with the list its panel shows: the drawing tools the entities, the
// relation tools the relations; Select and Smart Dimension keep the list.
void switch_tool(SketchEditor& editor, SketchTool tool) {
  sketch::set_sketch_tool(editor, tool);
  if (tool == SketchTool::line || tool == SketchTool::rectangle || tool == SketchTool::circle ||
      tool == SketchTool::centerline || sketch::is_curve_tool(tool)) {
    editor.relations_view = false;
  } else if (is_relation_tool(tool)) {
    editor.relations_view = true;
  }
  // Runs after the tool is set, so the entry fields are matched to the new tool and not the
  // previous one.
  sketch::sync_entry_fields(editor);
}

// The size of a distance offset; the most negative offset counts as the largest positive one.
std::uint64_t offset_magnitude(std::int64_t offset) {
  // Negating the smallest 64-bit value overflows, which is undefined behaviour, so it is caught
  // before the negation below. An offset of -25 gives 25, and the smallest value gives
  // 9223372036854775807.
  if (offset == std::numeric_limits<std::int64_t>::min()) {
    return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  return static_cast<std::uint64_t>(offset < 0 ? -offset : offset);
}

// Null both when no relation has this id and when the relation is of another kind, so callers need
// only one test. The result points into the sketch passed in.
const sketch::Distance* distance_relation(const sketch::PartSketch& sketch, sketch::EntityId id) {
  const sketch::SketchRelation* relation = sketch::find_relation(sketch, id);
  return relation == nullptr ? nullptr : std::get_if<sketch::Distance>(&relation->kind);
}

// The view events of the editors and of a replaced part; none of them reads the selection.
viewport::ViewEventEffect view_event(WorkbenchApp& app, viewport::ViewEvent event) {
  return viewport::apply_view_event(app.view, event, viewport::ViewportPick::none());
}

}  // namespace

// Switches the tool of an open sketch editor, or opens an editor on the part's sketch with that
// tool. An open base feature panel blocks this: the side panels are closed, but the panel and its
// values stay. Callers must therefore not assume that a sketch editor exists afterwards.
void choose_sketch_tool(WorkbenchApp& app, desktop::WindowPass& pass, SketchTool tool) {
  app.panels.parts_library = false;
  app.panels.project_panel = false;
  if (std::holds_alternative<FeatureEditor>(app.open_command)) return;
  if (SketchEditor* editor = sketch_editor(app)) {
    switch_tool(*editor, tool);
  } else {
    const session::Session& s = app.session();
    SketchEditor opened =
        sketch::open_sketch_editor(s.part().content.sketch, s.part().entity_number_floor, tool);
    std::vector<sketch::PartSketch> history;
    // Collects the sketches of the part's undo steps from back to front: steps A, B, C give the
    // history C, B, A.
    for (auto step = s.part().undo.rbegin(); step != s.part().undo.rend(); ++step) {
      history.push_back(step->content.sketch);
    }
    app.status_line.show(s.has_sketch() ? kEditingSketch : kNewSketch);
    opened.history_sketches = std::move(history);
    if (const auto& revolve = s.part().content.revolve) opened.revolve_axis = revolve->axis;
    // The editor is complete before it is moved into app.open_command; from here on `opened` is
    // moved-from, and the code below reads the editor through the variant.
    app.open_command = sketch::with_part_trail(std::move(opened), s.part().history_trail);
    app.selection = Selection::none;
    app.active_tab = CommandTab::sketch;
    (void)view_event(app, viewport::ViewEvent::sketch_opened);
  }
  // Safe to dereference: the feature panel case has returned, and both branches above leave a
  // sketch editor open.
  const SketchEditor& editor = *sketch_editor(app);
  // Keyboard focus goes to the viewport when there is geometry to work on or the tool acts by
  // picking. With an empty sketch and a drawing tool it goes to a text field, so that a first
  // shape can be typed: the x field, or the width field for Select.
  if (!editor.sketch.entities.empty() || tool == SketchTool::smart_dimension ||
      is_relation_tool(tool)) {
    focus_viewport(app, pass);
  } else {
    focus_text_field(app, pass,
                     text_field_widget_id(tool == SketchTool::select ? TextField::width : TextField::x),
                     "");
  }
}

// Works in two ways. With typed names in use, or a fitting entity selected, the relation is
// applied at once and the current tool stays. Otherwise the relation tool becomes active and a
// notice says what to click. The tool must be horizontal, vertical or fix, since the branches
// treat whatever is not matched earlier as one of these.
void relation_command(WorkbenchApp& app, desktop::WindowPass& pass, SketchTool tool) {
  if (sketch_editor(app) == nullptr) choose_sketch_tool(app, pass, tool);
  // Fetched again because the call above may have just opened the editor; it is still null when a
  // base feature panel blocked that.
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  const bool typed = sketch::typed_names_in_use(*editor);
  const auto selected = [&](sketch::EntityKind kind) {
    return editor->selection && editor->selection->kind == kind;
  };
  // The outer level tells whether a command was tried, the inner one whether it succeeded. Outer
  // empty means go on and switch the tool, inner empty means the command was refused, and a string
  // is the text for the status line.
  std::optional<std::optional<std::string>> applied;  // set once a command was tried
  if (tool == SketchTool::fix) {
    if (typed || selected(sketch::EntityKind::point)) {
      const auto point = sketch::relation_entry_point(*editor);
      // Names that give no point end the command here, without falling through to the tool switch
      // below.
      if (!point) return;
      applied = sketch::apply_fix_relation(*editor, *point, editor->fix_axis);
    }
  } else if (typed || selected(sketch::EntityKind::line)) {
    const auto points = sketch::relation_entry_points(*editor);
    if (!points) return;
    const sketch::RelationKind kind =
        tool == SketchTool::horizontal
            ? sketch::RelationKind{sketch::Horizontal{points->first, points->second}}
            : sketch::RelationKind{sketch::Vertical{points->first, points->second}};
    applied = sketch::apply_level_relation(*editor, kind);
  }
  if (applied) {
    if (!*applied) return;  // the editor's message holds the refusal
    // The typed names are cleared only after success, so a refused entry stays in place to be
    // corrected.
    editor->point_names.text.clear();
    editor->point_names.error.reset();
    app.status_line.show(std::move(**applied));
    return;
  }
  switch_tool(*editor, tool);
  editor->relations_view = true;
  editor->notice = tool == SketchTool::horizontal ? "Horizontal: click two points, or a line."
                   : tool == SketchTool::vertical
                       ? "Vertical: click two points, or a line."
                       : "Fix: click a point, a corner, a centre or the origin to hold it where it is.";
  focus_viewport(app, pass);
}

// Deletes from the open sketch editor only. A selected relation goes before a selected entity, so
// one call removes one of them and not both.
void delete_selection(WorkbenchApp& app) {
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  if (editor->selected_relation) {
    // The copy is kept for the comparison below: the deletion counts as done only if a label came
    // back and the sketch really differs. Otherwise the relation stays selected and the editor's
    // notice is shown.
    const sketch::PartSketch before = editor->sketch;
    auto label = sketch::delete_relation(*editor, *editor->selected_relation);
    if (label && editor->sketch != before) {
      editor->selected_relation.reset();
      app.status_line.show(std::move(*label));
    } else {
      app.status_line.show(editor->notice.value_or(""));
    }
    return;
  }
  auto deleted = sketch::delete_selected_entity(*editor);
  app.status_line.show(deleted ? std::move(*deleted) : sketch::sketch_error_text(deleted.error()));
}

// Closes the sketch editor and applies its sketch to the part. An unchanged sketch makes no edit
// and so no new revision. If the session refuses the edit, the editor stays open with all its work
// and shows the reason.
void exit_sketch(WorkbenchApp& app, desktop::WindowPass& pass) {
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  session::Session& s = app.session();
  const bool unchanged = editor->sketch == editor->opened_sketch;
  std::optional<sketch::AcceptedEdit> accepted;
  if (!unchanged) {
    auto edit = s.edit(session::edits::ExitSketch{editor->sketch, editor->undo});
    if (!edit) {
      std::string refusal = sketch::part_edit_error_text(edit.error());
      app.status_line.show("Sketch1 was not applied: " + refusal);
      editor->notice = std::move(refusal);
      return;
    }
    // May still be empty after a successful edit, when the session accepted the call without
    // making a revision.
    accepted = *edit;
  }
  // Both flags are read before the editor is destroyed by the assignment to app.open_command;
  // `editor` must not be used after that.
  const bool has_problems = !editor->profile.problems.empty();
  const bool has_entities = !editor->sketch.entities.empty();
  app.open_command = std::monostate{};
  app.active_tab = CommandTab::features;
  if (accepted) {
    std::string notice = "Sketch1 applied as revision " + std::to_string(accepted->revision) + ".";
    if (has_problems) notice += " The sketch is not a valid closed profile yet: see its problems.";
    if (s.part().outline_notice) notice += " " + *s.part().outline_notice;
    app.status_line.show(std::move(notice));
    // Sketch1 becomes the selection only when a revision was made; the two other outcomes leave
    // the selection as it was.
    app.selection = Selection::sketch1;
  } else if (!unchanged || has_entities) {
    app.status_line.show("Sketch1 closed without changes.");
  } else {
    app.status_line.show("Empty sketch closed; nothing was created.");
  }
  focus_viewport(app, pass);
}

// Only opens the panel; the part is not edited until accept_open_command runs. Any command already
// open is replaced, and its unsaved state goes with it.
void revolve_feature(WorkbenchApp& app, desktop::WindowPass& pass) {
  app.panels.parts_library = false;
  app.panels.project_panel = false;
  FeatureEditor editor;
  editor.revolve = true;
  // Records whether the part had a revolve before this panel, which accept_revolve uses to send
  // the view event for a first revolve only.
  editor.existed = app.session().part().content.revolve.has_value();
  app.open_command = std::move(editor);
  app.active_tab = CommandTab::features;
  app.selection = Selection::boss_extrude1;
  app.status_line.show(std::nullopt);
  focus_viewport(app, pass);
}

// Opens the panel of the part's first feature, filled from the stored depth, or with 10 mm when
// there is no extrusion yet. The edit itself is made in accept_open_command.
void edit_feature(WorkbenchApp& app, desktop::WindowPass& pass) {
  if (app.session().part().content.revolve) {
    // A turned part's first feature is Revolve1: its panel, which has no value to type.
    revolve_feature(app, pass);
    return;
  }
  app.panels.parts_library = false;
  app.panels.project_panel = false;
  const auto& extrusion = app.session().part().content.extrusion;
  FeatureEditor editor;
  editor.existed = extrusion.has_value();
  if (extrusion) {
    editor.depth_text = ui::length_mm_text(extrusion->depth_nm);
    // Depths are stored in nanometres and shown in millimetres: 25,000,000 nm becomes 25.0.
    editor.depth_mm = static_cast<double>(extrusion->depth_nm) / 1'000'000.0;
  } else {
    editor.depth_mm = 10.0;
    editor.depth_text = ui::format_mm_plain(editor.depth_mm);
  }
  // Copied out because the editor is moved into app.open_command on the next line, while the text
  // is still needed to fill the focused field.
  std::string text = editor.depth_text;
  app.open_command = std::move(editor);
  app.active_tab = CommandTab::features;
  app.selection = Selection::boss_extrude1;
  app.status_line.show(std::nullopt);
  (void)view_event(app, viewport::ViewEvent::extrude_dialog_opened);
  focus_text_field(app, pass, text_field_widget_id(TextField::depth), std::move(text));
}

namespace {

// The status line after an accepted edit of the part's first feature: unchanged, or the new
// revision and where its job is queued.
void show_base_feature_edit(WorkbenchApp& app, std::string_view feature,
                            const std::optional<sketch::AcceptedEdit>& edit) {
  const session::Session& s = app.session();
  if (!edit.has_value()) {
    app.status_line.show(fmt::format("{} unchanged.", feature));
    return;
  }
  const std::string head = fmt::format("{} accepted as revision {}", feature, edit->revision);
  // Read after the edit has been made, so the message reflects the session's job state as it
  // stands now.
  if (s.pending_job()) {
    app.status_line.show_queued(
        head + "; queued for " + client::compute_route_label(s.pending_job()->compute_route) + ".",
        s);
  } else {
    app.status_line.show(head + "; not computed.");
  }
}

// OK of the Revolved Boss/Base panel: Revolve1 in place of the first feature. A refusal keeps
// the panel open with its sentence; the part is unchanged.
void accept_revolve(WorkbenchApp& app, desktop::WindowPass& pass, FeatureEditor& editor) {
  session::Session& s = app.session();
  // `editor` refers into app.open_command, so this flag is copied before the variant is reset
  // below. The refusal branch can still write to the editor because nothing has been closed at
  // that point.
  const bool existed = editor.existed;
  const auto edit = s.edit(sketch::part_edit::Revolve{});
  if (!edit) {
    editor.refusal = sketch::part_edit_error_text(edit.error());
    app.status_line.show("Revolve1 was not applied: " + *editor.refusal);
    return;
  }
  app.open_command = std::monostate{};
  show_base_feature_edit(app, "Revolve1", *edit);
  if (!existed) (void)view_event(app, viewport::ViewEvent::depth_applied);
  focus_viewport(app, pass);
}

}  // namespace

// The one entry point for OK. The other feature panels are asked first, then the sketch editor,
// then the base feature panel; with none of them open, nothing happens.
void accept_open_command(WorkbenchApp& app, desktop::WindowPass& pass) {
  if (accept_feature_panel(app, pass)) return;
  if (sketch_editor(app) != nullptr) {
    exit_sketch(app, pass);
    return;
  }
  auto* editor = std::get_if<FeatureEditor>(&app.open_command);
  if (editor == nullptr) return;
  if (editor->revolve) {
    accept_revolve(app, pass, *editor);
    return;
  }
  const auto depth = ui::parse_length_mm(editor->depth_text);
  if (!depth) {
    // Text that is not a valid length keeps the panel open with the reason, and the session is not
    // called.
    editor->refusal = ui::length_input_error_text(depth.error());
    return;
  }
  const bool existed = editor->existed;
  // The panel closes before the edit is tried, so `existed` had to be copied first and `editor` is
  // invalid from here on. A refusal by the session is therefore reported on the status line and
  // not in the panel.
  app.open_command = std::monostate{};
  session::Session& s = app.session();
  const auto edit = s.edit(sketch::part_edit::SetDepth{*depth});
  if (!edit) {
    app.status_line.show("Boss-Extrude1 was not applied: " +
                         sketch::part_edit_error_text(edit.error()));
  } else {
    show_base_feature_edit(app, "Boss-Extrude1", *edit);
  }
  if (!existed) (void)view_event(app, viewport::ViewEvent::depth_applied);
  focus_viewport(app, pass);
}

// Closes the open command without any session edit. It does not ask about unsaved sketch work;
// escape_sketch_editor does that before calling here.
void cancel_open_command(WorkbenchApp& app, desktop::WindowPass& pass) {
  if (cancel_feature_panel(app, pass)) return;
  if (sketch_editor(app) != nullptr) {
    app.status_line.show("Sketch changes discarded; the part is unchanged.");
    app.active_tab = CommandTab::features;
  } else if (const auto* base = std::get_if<FeatureEditor>(&app.open_command)) {
    app.status_line.show(base->revolve ? "Revolve1 cancelled; the part is unchanged."
                                       : "Boss-Extrude1 cancelled; the part is unchanged.");
  } else {
    // No command that is handled here is open, so the variant, the status line and the focus are
    // all left alone.
    return;
  }
  app.open_command = std::monostate{};
  focus_viewport(app, pass);
}

// A sketch that differs from the one opened raises the discard question and leaves the editor open
// until it is answered. An unchanged sketch, or another command, is cancelled straight away.
void escape_sketch_editor(WorkbenchApp& app, desktop::WindowPass& pass) {
  const SketchEditor* editor = sketch_editor(app);
  if (editor != nullptr && editor->sketch != editor->opened_sketch) {
    app.discard_sketch_question = true;
    pass.request_repaint();
    return;
  }
  cancel_open_command(app, pass);
}

// The confirmed answer to the discard question. The editor is kept aside so that undo_command can
// bring it back.
void discard_sketch_edits(WorkbenchApp& app, desktop::WindowPass& pass) {
  app.discard_sketch_question = false;
  const SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  // The copy has to be taken before the cancel below, which destroys the editor. The part's id and
  // revision are stored with it to tell later whether the part is still the one the sketch was
  // drawn on.
  app.discarded_sketch =
      DiscardedSketch{*editor, app.session().part().id, app.session().part().revision};
  cancel_open_command(app, pass);
}

// True only while no command is open and the part has the same id and revision as at the discard.
// A sketch discarded at revision 7 is not offered while the part is at revision 8, since its edits
// started from another state.
bool discarded_sketch_restorable(const WorkbenchApp& app) {
  const auto& discarded = app.discarded_sketch;
  return discarded && std::holds_alternative<std::monostate>(app.open_command) &&
         discarded->part_id == app.session().part().id &&
         discarded->part_revision == app.session().part().revision;
}

// Undo acts on the nearest thing first: an edit inside the open sketch, then a discarded sketch
// that can be reopened, then a step of the part. With a feature panel or another command open it
// does nothing, so the part does not change beneath that command.
void undo_command(WorkbenchApp& app) {
  if (SketchEditor* editor = sketch_editor(app)) {
    sketch::undo_sketch_edit(*editor);
  } else if (discarded_sketch_restorable(app)) {
    // The kept editor is moved back whole, with its tool and its edits, and the store is emptied,
    // so one discard can be restored once.
    app.open_command = std::move(app.discarded_sketch->editor);
    app.discarded_sketch.reset();
    app.panels.parts_library = false;
    app.panels.project_panel = false;
    app.selection = Selection::none;
    app.active_tab = CommandTab::sketch;
    app.status_line.show("Sketch edits restored; the sketch is open again.");
    (void)view_event(app, viewport::ViewEvent::sketch_opened);
  } else if (std::holds_alternative<std::monostate>(app.open_command)) {
    show_history_step(app, "Undo", app.session().edit(session::edits::Undo{}));
  }
}

// Has no branch for a discarded sketch: reopening one is done by undo alone.
void redo_command(WorkbenchApp& app) {
  if (SketchEditor* editor = sketch_editor(app)) {
    sketch::redo_sketch_edit(*editor);
  } else if (std::holds_alternative<std::monostate>(app.open_command)) {
    show_history_step(app, "Redo", app.session().edit(session::edits::Redo{}));
  }
}

// The file action comes first because the second call looks at the count of part replacements. If
// the action did not replace the part, the count is unchanged and the open command survives.
void new_part_command(WorkbenchApp& app) {
  run_file_action(app, FileAction::new_part);
  close_command_on_new_part(app);
}

void open_view_orientation_menu(WorkbenchApp& app, desktop::WindowPass& pass,
                                std::optional<ScreenPoint> at) {
  const ui::Rect& r = app.view.rect;
  // Without a given point the menu is anchored at the middle of the viewport: a rectangle from (0,
  // 0) to (800, 600) gives (400, 300).
  const ScreenPoint anchor = at.value_or(ScreenPoint{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
  app.pop_up = ViewOrientationPopUp{anchor};
  app.pop_up_just_opened = true;
  pass.request_repaint();
}

void open_command_search(WorkbenchApp& app, desktop::WindowPass& pass) {
  app.pop_up = CommandSearchPopUp{""};
  focus_widget(app, pass, text_field_widget_id(TextField::command_search));
}

// Selects the relation and, if it is a distance, opens a box at the given point holding its
// present value. The value goes back to the sketch through apply_dimension_entry.
void open_dimension_entry(WorkbenchApp& app, desktop::WindowPass& pass, sketch::EntityId relation,
                          ScreenPoint at) {
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  const bool known = sketch::find_relation(editor->sketch, relation) != nullptr;
  // An id that is not in the sketch clears the relation selection instead of selecting something
  // that does not exist.
  sketch::select_relation(*editor, known ? std::optional<sketch::EntityId>(relation) : std::nullopt);
  const sketch::Distance* distance = distance_relation(editor->sketch, relation);
  // A relation of another kind stays selected, but it has no length to type, so no box opens.
  if (distance == nullptr) return;
  // The magnitude fits a signed value: the most negative offset was taken as the largest one.
  // A dimension from the centerline is shown and typed as the diameter.
  std::string text =
      sketch::shows_diameter(editor->sketch, relation)
          ? ui::length_mm_text(sketch::diameter_of_offset(distance->offset_nm))
          : ui::format_nm_exact(static_cast<std::int64_t>(offset_magnitude(distance->offset_nm)));
  // The box takes its own copy of the text, because the focus call below moves the original away.
  editor->dimension_box = sketch::DimensionBox{{text, std::nullopt},
                                               sketch::dimension_target::ExistingDistance{relation},
                                               at.x, at.y};
  focus_text_field(app, pass, text_field_widget_id(TextField::value_pop_up), std::move(text));
}

// Takes the typed length through three checks: parsing, the conversion for the box's target, and
// the sketch edit itself. A failure at any of them leaves the box open with a message and returns
// the focus to its field; success closes the box.
void apply_dimension_entry(WorkbenchApp& app, desktop::WindowPass& pass) {
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr || !editor->dimension_box) return;
  const std::uint32_t field = text_field_widget_id(TextField::value_pop_up);
  const auto typed = ui::parse_length_mm(editor->dimension_box->field.text);
  if (!typed) {
    editor->dimension_box->field.error = ui::length_input_error_text(typed.error());
    focus_widget(app, pass, field);
    return;
  }
  // Turns the typed number into the length the target needs, as a box can show something other
  // than the stored offset, such as a diameter.
  const auto length =
      sketch::dimension_value_of_box(editor->sketch, editor->dimension_box->target, *typed);
  if (!length) {
    editor->dimension_box->field.error = length.error();
    focus_widget(app, pass, field);
    return;
  }
  // A copy, because the edits below work on the whole editor and may drop its box. The copy keeps
  // the target readable and lets the box be put back after a failure.
  const sketch::DimensionBox box = *editor->dimension_box;
  bool done = false;
  if (const auto* existing = std::get_if<sketch::dimension_target::ExistingDistance>(&box.target)) {
    const sketch::Distance* distance = distance_relation(editor->sketch, existing->relation);
    // A length equal to the present one counts as done without an edit. An offset of -25,000,000
    // nm has the magnitude 25,000,000, so a length of 25,000,000 nm just closes the box and adds
    // no step.
    done = (distance != nullptr && offset_magnitude(distance->offset_nm) == length->nm) ||
           sketch::set_distance_value(*editor, existing->relation, *length).has_value();
  } else if (const auto* side = std::get_if<sketch::dimension_target::RectangleSide>(&box.target)) {
    const sketch::Entity* entity = sketch::find_entity(editor->sketch, side->rectangle);
    // The id may no longer name a rectangle by the time the value is entered; `done` then stays
    // false and the box remains open.
    if (entity != nullptr && std::holds_alternative<sketch::Rectangle>(entity->shape)) {
      done = sketch::set_rectangle_side(*editor, side->rectangle, side->side, *length).has_value();
    }
  } else {
    // The last kind of target: the dimension does not exist yet, and is created here. std::get
    // throws for any other kind, so a new target type needs its own branch above.
    const auto& fresh = std::get<sketch::dimension_target::NewDistance>(box.target);
    done = sketch::apply_relation_command(*editor, fresh.axis, fresh.from, fresh.to, 1, length->nm)
               .has_value();
  }
  if (done) {
    editor->dimension_box.reset();
    focus_viewport(app, pass);
    return;
  }
  // Restores the box if the failed edit removed it; without this the next line would dereference
  // an empty optional. The editor's notice then serves as the field's error text.
  if (!editor->dimension_box) editor->dimension_box = box;
  editor->dimension_box->field.error = editor->notice;
  focus_widget(app, pass, field);
}

void commit_rectangle_entry(WorkbenchApp& app) {
  SketchEditor* editor = sketch_editor(app);
  if (editor == nullptr) return;
  (void)sketch::commit_typed_entry(*editor, sketch::kFieldWidth);
  // Clears the errors of all entry fields, whether or not the commit succeeded, so this command
  // leaves no field marked.
  for (sketch::FieldText& field : editor->fields) field.error.reset();
}

// The window is closed only once the report has been handed over; if publishing fails, it stays
// open.
void publish_smoke_report(WorkbenchApp& app, desktop::WindowPass& pass, const SmokeHandle& handle,
                          bool passed, std::vector<std::string> lines) {
  if (!handle.publish(
          SmokeReport{std::move(lines), app.painted_frames(), app.logic_passes(), passed, app.occluded})) {
    return;
  }
  app.close_window(pass);
}

// Compares the running count of part replacements with the last one handled, so repeated calls are
// harmless. With 3 handled and a count of 4 the open command is dropped once, and the next call
// returns at the first line.
void close_command_on_new_part(WorkbenchApp& app) {
  if (app.file_ui.part_replacements == app.part_replacements_seen) return;
  // Two replacements since the last call are settled together, because the count is copied and not
  // stepped by one.
  app.part_replacements_seen = app.file_ui.part_replacements;
  // An open editor belonged to the part that was replaced: dropped, nothing applied.
  app.open_command = std::monostate{};
  app.selection = Selection::none;
  (void)view_event(app, viewport::ViewEvent::document_replaced);
}

}  // namespace hv::shell
