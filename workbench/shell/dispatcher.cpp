/*
 * Decides whether a command may run now, and runs it. command_unavailable_reason gathers a State
 * from the app and reason_for turns it into a sentence for the user, or into nothing when the
 * command is available. run_command asks that same question first and enters run_handler only
 * without a sentence, so the handlers lean on conditions the rules have already checked. The rules
 * read a const app; the handlers change its panels, windows, view, open command or session. A rule
 * returns at its first match, so the order of its checks decides which sentence the user reads
 * when several apply.
 */
#include "workbench/shell/dispatcher.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "workbench/collaboration/assembly_preview.hpp"
#include "workbench/collaboration/exchange_panel.hpp"
#include "workbench/shell/export_flow.hpp"
#include "workbench/shell/feature_commands.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/smoke/reference_demo.hpp"
#include "workbench/ui/text_field.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/navigation.hpp"

namespace hv::shell {
namespace {

using Reason = std::optional<std::string>;

constexpr std::string_view kFinishExtrude = "Finish Boss-Extrude1 first: OK (Enter) or Cancel (Esc).";
constexpr std::string_view kExitSketchFirst = "Exit or cancel the sketch first.";
constexpr std::string_view kAnswerDialog = "Answer the open dialog first.";
constexpr std::string_view kNoRemote =
    "No remote worker is configured. Start the workbench with the --remote-\u2026 launch options.";
constexpr std::string_view kRemoteRuns = "A remote rebuild is running; cancel it or wait for it.";
constexpr std::string_view kConnecting = "Connecting now: the probe sends no part data.";
constexpr std::string_view kNothingToRebuild = "Nothing to rebuild: there is no Boss-Extrude1 yet.";
constexpr std::string_view kFileInProgress = "A file operation is in progress.";
constexpr std::string_view kAlreadyExtruded =
    "Sketch1 is already extruded by Boss-Extrude1. Double-click it in the feature tree to change "
    "the depth.";
constexpr std::string_view kDeleteNeedsSketch = "Open the sketch (Edit Sketch) to delete its entities.";
constexpr std::string_view kNoSketchOpen = "No sketch is open.";
constexpr std::string_view kExtrudeOpen = "Boss-Extrude1 is already open.";
constexpr std::string_view kFinishRevolve = "Finish Revolve1 first: OK (Enter) or Cancel (Esc).";
constexpr std::string_view kRevolveOpen = "Revolve1 is already open.";
constexpr std::string_view kAlreadyRevolved =
    "Sketch1 is already revolved by Revolve1. Double-click it in the feature tree to open it "
    "again.";
constexpr std::string_view kDimensionHint =
    "Smart Dimension drives a distance between two points, or a rectangle's width and height.";
constexpr std::string_view kRelationHint =
    "Relations bind points, rectangle corners, circle centres and the origin.";

Reason say(std::string_view text) { return std::string(text); }
// An empty Reason means available, so a Reason that tests true is a refusal. The `if (auto reason
// = …)` checks below depend on this.
const Reason kAvailable = std::nullopt;

// What the rules read, gathered once per question.
struct State {
  // The State borrows from the app, and `editor` points into app.open_command. It must not be kept
  // past the question it was built for, since a handler may replace the open command.
  const WorkbenchApp& app;
  const session::Session& s;
  const sketch::SketchEditor* editor;  // while the sketch editor is open
  bool extrude_open;                   // Boss-Extrude1's or another feature's panel is open
  bool feature_open;                   // a hole's, pocket's, … panel is open

  // The sentence of the open panel that must finish first.
  [[nodiscard]] Reason finish() const {
    // The extrude sentence is the fallback, returned even when no panel is open, so the result has
    // meaning only while extrude_open is true. reason_for computes it up front and each use there
    // depends on that flag.
    if (feature_open) return feature_panel_busy_text(app);
    if (revolve_open()) return std::string(kFinishRevolve);
    return std::string(kFinishExtrude);
  }
  [[nodiscard]] bool revolve_open() const {
    // Boss-Extrude1 and Revolve1 share the FeatureEditor alternative and only its `revolve` flag
    // tells them apart. With any other command open, get_if gives null and the answer is false.
    const auto* base = std::get_if<FeatureEditor>(&app.open_command);
    return base != nullptr && base->revolve;
  }

  [[nodiscard]] bool dialog_open() const {
    // Any one of these counts as a dialog waiting for an answer. A file operation or export being
    // written is not included; rules that care about those ask in_flight() separately. A new
    // window that should hold back commands has to be added here.
    return s.remote_question_open() || app.remote_window.has_value() ||
           app.file_ui.prompt_pending() || app.path_window.has_value() || app.alert.has_value() ||
           app.discard_sketch_question || app.library_settings_window.has_value() ||
           app.export_ui.replace_question.has_value();
  }
  [[nodiscard]] bool connecting() const {
    return std::holds_alternative<remote::Connecting>(s.remote().connection);
  }
};

Reason front_plane_rule(const State& st) {
  const auto sel = st.app.selection;
  // The plane matters only until a sketch exists. With the Top Plane selected and no sketch this
  // refuses; with no selection, or once the part has a sketch, it does not.
  if (!st.s.has_sketch() && (sel == Selection::top_plane || sel == Selection::right_plane)) {
    return say("Only the Front Plane can be sketched on in this prototype.");
  }
  return kAvailable;
}

// The part has its first feature: Boss-Extrude1 or Revolve1.
bool has_base_feature(const session::Session& s) {
  return s.has_extrusion() || s.part().content.revolve.has_value();
}

Reason rebuild_rule(const State& st) {
  // The missing sketch or feature is reported before the draft text, so a part with nothing to
  // rebuild always gets the plain sentence.
  if (!st.s.has_sketch() || !has_base_feature(st.s)) return say(kNothingToRebuild);
  if (auto draft = st.s.draft_status_text()) return draft;
  return kAvailable;
}

Reason file_rule(const State& st) {
  // A running operation is named before an open dialog, so when both hold the user is told about
  // the operation. The open sketch and feature panel are not looked at here: reason_for checks
  // them before it calls this rule.
  if (st.app.file_ui.in_flight()) return say(kFileInProgress);
  if (st.dialog_open()) return say(kAnswerDialog);
  return kAvailable;
}

// The exports need the solid of the part's present revision first; then the same as the file
// commands, and one export at a time.
Reason export_rule(const State& st) {
  if (auto reason = exports::export_unavailable_reason(st.s)) return say(*reason);
  // These two checks stand inside the rule, unlike those for the file commands, because the reason
  // about the solid has to come ahead of them.
  if (st.editor) return say(kExitSketchFirst);
  if (st.extrude_open) return st.finish();
  if (st.dialog_open()) return say(kAnswerDialog);
  if (st.app.export_ui.in_flight()) return say(exports::kExportInProgress);
  return kAvailable;
}

Reason reprobe_rule(const State& st) {
  if (std::holds_alternative<session::ProbeProbing>(st.s.probe_state())) {
    return say("The local worker is being checked now.");
  }
  // Only a local job stands in the way. With a job pending while remote_job_runs() is true, the
  // local worker can still be probed.
  if (!st.s.pending_job() || st.s.remote_job_runs()) return kAvailable;
  return say("A local job is running; cancel it or wait before re-probing.");
}

Reason connect_rule(const State& st) {
  if (!st.s.remote().configured()) return say(kNoRemote);
  if (st.dialog_open()) return say(kAnswerDialog);
  if (st.s.remote_job_runs()) return say(kRemoteRuns);
  // Only an attempt under way is refused. An established connection is no ground for refusal in
  // this rule.
  if (st.connecting()) return say(kConnecting);
  return kAvailable;
}

Reason remote_rebuild_rule(const State& st) {
  if (!st.s.remote().configured()) return say(kNoRemote);
  // With a sketch or panel open the draft text is skipped, so that the user reads which command to
  // finish instead. That cannot let a draft through, because both cases are refused further down.
  if (st.editor == nullptr && !st.extrude_open) {
    if (auto draft = st.s.draft_status_text()) return draft;
  }
  if (st.dialog_open()) return say(kAnswerDialog);
  if (st.s.remote_job_runs()) return say(kRemoteRuns);
  if (st.connecting()) return say(kConnecting);
  if (st.s.remote_request_phase()) {
    return say("A remote rebuild is being checked against this account's setting.");
  }
  if (st.editor != nullptr) return say(kExitSketchFirst);
  if (st.extrude_open) return st.finish();
  if (!st.s.has_sketch() || !has_base_feature(st.s)) return say(kNothingToRebuild);
  // Connecting was answered above, so this sentence is left for the other states that are not
  // Connected.
  if (!std::holds_alternative<remote::Connected>(st.s.remote().connection)) {
    return say("Not connected: choose Connect to remote worker\u2026 first (it sends no part data).");
  }
  if (st.app.file_ui.in_flight()) return say(kFileInProgress);
  return kAvailable;
}

Reason disconnect_rule(const State& st) {
  if (!st.s.remote().configured()) return say(kNoRemote);
  // Both conditions are needed: while a remote job still runs, Disconnect stays available even in
  // the NotConnected state. Connecting passes too, so an attempt under way does not block the
  // command.
  if (std::holds_alternative<remote::NotConnected>(st.s.remote().connection) &&
      !st.s.remote_job_runs()) {
    return say("Not connected.");
  }
  return kAvailable;
}

Reason job_details_rule(const State& st) {
  if (st.dialog_open()) return say(kAnswerDialog);
  if (!st.s.remote().configured()) return say(kNoRemote);
  // Either set of rows is enough. Which of the two the window shows is settled later, in
  // run_handler.
  if (st.s.preview_remote_job_rows() || st.s.last_remote_job_rows()) return kAvailable;
  return say("Nothing to show yet: connect to the remote worker and extrude the part.");
}

Reason demo_rule(const State& st) {
  if (!st.s.remote().simulated()) {
    return say(
        "The reference demo's step 5 uses the labelled simulated remote: start with "
        "--simulated-remote (a demo option) or --smoke.");
  }
  // Narrower than dialog_open() on purpose of wording: the prompt, path window and alert are left
  // for the check below, which has its own sentence about files.
  if (st.s.remote_question_open() || st.app.remote_window) return say(kAnswerDialog);
  const auto& files = st.app.file_ui;
  const bool unsaved = part_has_unsaved_changes(st.app);
  if (unsaved) {
    return say(
        "The part has unsaved changes: save it, or close it and Discard, before running the "
        "demo.");
  }
  const bool file_dialog = files.prompt_pending() || st.app.path_window || st.app.alert;
  // `unsaved` is false by this point, since the return above took the other case. That is why the
  // sentence speaks only of the file operation and the file dialog.
  if (smoke::demo_blocker(unsaved, files.in_flight(), file_dialog)) {
    return say("Wait for the file operation or close the file dialog before running the demo.");
  }
  const std::optional<smoke::ReferenceDemo>& demo = st.app.smoke_driver().demo();
  // The driver may hold no demo at all, so the optional is tested first. A demo with any outcome
  // other than running does not prevent a new start.
  if (demo && demo->outcome == smoke::DemoOutcome::running) {
    return say("The reference demo is running.");
  }
  return kAvailable;
}

// One column per open command: none, the sketch editor, Boss-Extrude1.
Reason by_column(const State& st, Reason none, Reason sketching, Reason extruding) {
  if (st.editor != nullptr) return sketching;
  if (st.extrude_open) return extruding;
  return none;
}

// Also false when no sketch is open, so callers that need to tell the two cases apart test the
// editor first.
bool edited_sketch_has_entity(const State& st) {
  return st.editor != nullptr && !st.editor->sketch.entities.empty();
}

Reason reason_for(const State& st, CommandId id) {
  const auto& s = st.s;
  const auto finish = st.finish();
  // Feature commands are answered here, before the switch, so a case for one of their ids below
  // would never be reached. The panel's sentence is passed along only while a panel is open.
  if (is_feature_command(id)) {
    return feature_command_reason(st.app, id, st.extrude_open ? finish : std::nullopt);
  }
  // An id without a case falls to the default and counts as available, so a new command that needs
  // a condition must get its own case.
  switch (id) {
    case cmd::sketch:
      if (st.editor) return say("A sketch is already open.");
      return st.extrude_open ? finish : front_plane_rule(st);
    case cmd::rectangle:
    case cmd::line:
    case cmd::circle:
    case cmd::centerpoint_arc:
    case cmd::three_point_arc:
    case cmd::tangent_arc:
    case cmd::sketch_fillet:
    case cmd::straight_slot:
    case cmd::centerline:
    case cmd::chamfer:
    case cmd::select:
      // Unlike Sketch, which refuses while a sketch is open, the tools are available then. Without
      // one they follow the same plane rule as Sketch, as they go through the same
      // choose_sketch_tool call.
      if (st.editor) return kAvailable;
      return st.extrude_open ? finish : front_plane_rule(st);
    case cmd::delete_:
      if (st.editor) {
        // The centerline Revolve1 turns about stays: Delete says why.
        if (auto refusal = sketch::centerline_delete_refusal(*st.editor)) return refusal;
        // Reached only when the centerline gave no refusal. A selected entity or a selected
        // relation is enough on its own.
        if (st.editor->selection || st.editor->selected_relation) return kAvailable;
        return say(
            "Select a sketch entity or a relation first (Select tool, or the Entities or "
            "Relations list).");
      }
      return say(kDeleteNeedsSketch);
    case cmd::smart_dimension:
    case cmd::horizontal:
    case cmd::vertical:
    case cmd::fix: {
      const std::string_view hint = id == cmd::smart_dimension ? kDimensionHint : kRelationHint;
      // An open sketch must already contain an entity, while a closed one only has to exist.
      // Horizontal in an empty open sketch thus gives "Draw something first. Relations bind
      // points, …", and with no sketch at all the text begins "Draw in a sketch first."
      if (st.extrude_open) return finish;
      if (st.editor) {
        if (edited_sketch_has_entity(st)) return kAvailable;
        return "Draw something first. " + std::string(hint);
      }
      if (s.has_sketch()) return kAvailable;
      return "Draw in a sketch first. " + std::string(hint);
    }
    case cmd::exit_sketch: return st.editor ? kAvailable : say(kNoSketchOpen);
    case cmd::extruded_boss:
      // extrude_open covers all the feature panels, so "already open" is said only when neither a
      // plate feature nor Revolve1 is the one showing; otherwise the sentence names the panel to
      // finish.
      if (st.extrude_open) {
        return st.feature_open || st.revolve_open() ? finish : say(kExtrudeOpen);
      }
      if (s.has_extrusion()) return say(kAlreadyExtruded);
      // An open sketch does not block this command, because its handler exits the sketch first.
      // Any entity satisfies the test; the sentence about a closed profile appears only when the
      // sketch is empty.
      if (st.editor) {
        if (edited_sketch_has_entity(st)) return kAvailable;
        return say("Draw a rectangle first: there is no closed profile to extrude.");
      }
      if (s.has_sketch()) return kAvailable;
      return say("Sketch a rectangle on the Front Plane first: there is no closed profile to extrude.");
    case cmd::revolved_boss: {
      if (st.extrude_open) return st.revolve_open() ? say(kRevolveOpen) : finish;
      // While sketching, the editor's own sketch is examined rather than the part's, so a
      // centerline just drawn counts before the sketch has been applied.
      const sketch::PartSketch& drawn = st.editor ? st.editor->sketch : s.part().content.sketch;
      // Asked only with the sketch closed. If Revolve1 exists and its sketch is being edited, the
      // command stays available, and the handler exits the sketch and goes on to revolve_feature.
      if (!st.editor && s.part().content.revolve) return say(kAlreadyRevolved);
      if (drawn.entities.empty()) {
        return say("Draw a closed half-section beside a centerline first: there is nothing to "
                   "turn.");
      }
      if (!drawn.centerline) {
        return say("Draw a centerline on the vertical axis through the origin first "
                   "(Centerline): the section turns about it.");
      }
      return kAvailable;
    }
    case cmd::edit_sketch:
      return by_column(st, s.has_sketch() ? kAvailable : say("There is no sketch yet."),
                       say("The sketch is already open."), finish);
    case cmd::edit_feature:
      // With a panel open, the last column tells Boss-Extrude1's own panel from the others in the
      // same way as the extrude command does.
      return by_column(st,
                       s.has_extrusion() || s.part().content.revolve
                           ? kAvailable
                           : say("There is no Boss-Extrude1 yet."),
                       say("Exit the sketch first (Exit Sketch)."),
                       st.feature_open || st.revolve_open() ? finish : say(kExtrudeOpen));
    case cmd::ok:
    case cmd::cancel:
      return by_column(st, say("No command is open."), kAvailable, kAvailable);
    case cmd::undo:
      // Each of the first two columns has three outcomes: steps to undo, none left because old
      // ones were dropped at the bound, or none at all. With the sketch closed, a restorable
      // discarded sketch also counts as something to undo. `!st.editor ||` keeps the second
      // argument from reading a null editor; the value it then yields is not picked.
      return by_column(
          st,
          !s.part().undo.empty() || discarded_sketch_restorable(st.app) ? kAvailable
          : s.part().undo_dropped ? say(sketch::undo_bound_text())
                                  : say("Nothing to undo."),
          !st.editor || !st.editor->undo.empty() ? kAvailable
          : st.editor->undo_dropped              ? say(sketch::undo_bound_text())
                                                 : say("No sketch changes to undo."),
          finish);
    case cmd::redo:
      return by_column(
          st, s.part().redo.empty() ? say("Nothing to redo.") : kAvailable,
          st.editor && st.editor->redo.empty() ? say("No sketch changes to redo.") : kAvailable,
          finish);
    case cmd::rebuild: return rebuild_rule(st);
    case cmd::new_part:
    case cmd::open_part:
    case cmd::save:
    case cmd::save_as:
    case cmd::close_part:
      // The same order holds for all five: sketch, then panel, then file_rule, which relies on
      // these two having been checked.
      if (st.editor) return say(kExitSketchFirst);
      return st.extrude_open ? finish : file_rule(st);
    case cmd::quit:
      if (st.editor) return say(kExitSketchFirst);
      if (st.extrude_open) return finish;
      // The export being written finishes first.
      if (st.app.export_ui.in_flight()) return say(exports::kExportInProgress);
      return file_rule(st);
    case cmd::export_step:
    case cmd::export_stl:
    case cmd::export_dxf: return export_rule(st);
    case cmd::cancel_job:
      return s.pending_job() ? kAvailable : say("No job is running.");
    case cmd::reprobe: return reprobe_rule(st);
    case cmd::connect_remote: return connect_rule(st);
    case cmd::rebuild_remote: return remote_rebuild_rule(st);
    case cmd::disconnect_remote: return disconnect_rule(st);
    // No remote has to be configured for this one, unlike the other remote commands; only an open
    // dialog holds it back.
    case cmd::remote_setting: return st.dialog_open() ? say(kAnswerDialog) : kAvailable;
    case cmd::remote_job_details: return job_details_rule(st);
    case cmd::parts_library:
    case cmd::project:
      return by_column(st, kAvailable, say(kExitSketchFirst), finish);
    case cmd::reference_demo:
      if (st.editor) return say(kExitSketchFirst);
      return st.extrude_open ? finish : demo_rule(st);
    case cmd::library_settings: return st.dialog_open() ? say(kAnswerDialog) : kAvailable;
    case cmd::edit_layout:
      if (st.editor) return say(kExitSketchFirst);
      if (st.dialog_open()) return say(kAnswerDialog);
      if (st.app.collab_const().busy()) return say("Wait for the current project request to finish.");
      // The view may be absent, so it is tested before its revisions are read. A project without
      // any revision is refused with the same sentence.
      if (!st.app.collab_const().view || st.app.collab_const().view->revisions.empty()) {
        return say("Open a project with a saved revision first.");
      }
      return kAvailable;
    case cmd::new_project:
    case cmd::open_project:
    case cmd::open_from_exchange:
      if (st.dialog_open()) return say(kAnswerDialog);
      if (st.app.collab_const().busy()) return say("Wait for the current project request to finish.");
      return kAvailable;
    case cmd::publish_exchange:
    case cmd::bring_in:
    case cmd::check_exchange: {
      if (st.dialog_open()) return say(kAnswerDialog);
      const collaboration::CollabUi& collab = st.app.collab_const();
      if (auto refusal = collab.action_refusal()) return say(*refusal);
      // Publishing is the one of the three that can start without a remembered exchange. For the
      // other two this check is what permits run_handler to dereference remembered_exchange().
      if (id != cmd::publish_exchange && collab.remembered_exchange() == nullptr) {
        return say(collaboration::kNeedsExchange);
      }
      return kAvailable;
    }
    default:
      // 16 to 24, 43 and 45 are always available.
      return kAvailable;
  }
}

// The part selection as the viewport's Normal To reads it.
viewport::ViewportPick view_selection(Selection selection) {
  // The planes are numbered 0 for front, 1 for top and 2 for right. Any other selection gives no
  // pick.
  switch (selection) {
    case Selection::front_plane: return viewport::ViewportPick::of_plane(0);
    case Selection::top_plane: return viewport::ViewportPick::of_plane(1);
    case Selection::right_plane: return viewport::ViewportPick::of_plane(2);
    default: return viewport::ViewportPick::none();
  }
}

void view_event(WorkbenchApp& app, viewport::ViewEvent event) {
  // The pick is taken from the selection as it stands before the event. The selection is cleared
  // only afterwards, and only if the effect asks for it.
  const viewport::ViewEventEffect effect =
      viewport::apply_view_event(app.view, event, view_selection(app.selection));
  if (effect.clear_selection) app.selection = Selection::none;
}

// Expects that command_unavailable_reason has just returned nothing for this id, and does not
// repeat the check. Calling it by another way than run_command would skip conditions that some
// cases need.
void run_handler(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id) {
  using sketch::SketchTool;
  switch (id) {
    case cmd::sketch: choose_sketch_tool(app, pass, SketchTool::select); break;
    case cmd::rectangle: choose_sketch_tool(app, pass, SketchTool::rectangle); break;
    case cmd::line: choose_sketch_tool(app, pass, SketchTool::line); break;
    case cmd::circle: choose_sketch_tool(app, pass, SketchTool::circle); break;
    case cmd::centerpoint_arc: choose_sketch_tool(app, pass, SketchTool::centerpoint_arc); break;
    case cmd::three_point_arc: choose_sketch_tool(app, pass, SketchTool::three_point_arc); break;
    case cmd::tangent_arc: choose_sketch_tool(app, pass, SketchTool::tangent_arc); break;
    case cmd::sketch_fillet: choose_sketch_tool(app, pass, SketchTool::sketch_fillet); break;
    case cmd::straight_slot: choose_sketch_tool(app, pass, SketchTool::straight_slot); break;
    case cmd::centerline: choose_sketch_tool(app, pass, SketchTool::centerline); break;
    case cmd::chamfer: choose_sketch_tool(app, pass, SketchTool::chamfer); break;
    case cmd::select: choose_sketch_tool(app, pass, SketchTool::select); break;
    case cmd::delete_: delete_selection(app); break;
    case cmd::smart_dimension: choose_sketch_tool(app, pass, SketchTool::smart_dimension); break;
    case cmd::horizontal: relation_command(app, pass, SketchTool::horizontal); break;
    case cmd::vertical: relation_command(app, pass, SketchTool::vertical); break;
    case cmd::fix: relation_command(app, pass, SketchTool::fix); break;
    case cmd::exit_sketch: exit_sketch(app, pass); break;
    case cmd::extruded_boss:
      // The rule lets this command through with a sketch open, so the sketch has to be exited
      // before the feature is opened. Success is read from app.open_command, which is why the same
      // test appears twice.
      if (std::holds_alternative<sketch::SketchEditor>(app.open_command)) {
        exit_sketch(app, pass);
        // The sketch was not applied: the editor stays and Boss-Extrude1 does not open.
        if (std::holds_alternative<sketch::SketchEditor>(app.open_command)) break;
      }
      edit_feature(app, pass);
      break;
    case cmd::revolved_boss:
      if (std::holds_alternative<sketch::SketchEditor>(app.open_command)) {
        exit_sketch(app, pass);
        // The sketch was not applied: the editor stays and Revolve1 does not open.
        if (std::holds_alternative<sketch::SketchEditor>(app.open_command)) break;
      }
      revolve_feature(app, pass);
      break;
    case cmd::edit_sketch: choose_sketch_tool(app, pass, SketchTool::select); break;
    case cmd::edit_feature:
      // An editable selected feature takes precedence; otherwise the command opens the part's
      // first feature through edit_feature.
      if (selected_feature_editable(app)) {
        edit_selected_feature(app, pass);
      } else {
        edit_feature(app, pass);
      }
      break;
    case cmd::ok: accept_open_command(app, pass); break;
    case cmd::cancel: cancel_open_command(app, pass); break;
    case cmd::zoom_to_fit: view_event(app, viewport::ViewEvent::zoom_to_fit); break;
    case cmd::zoom_in: view_event(app, viewport::ViewEvent::zoom_in); break;
    case cmd::zoom_out: view_event(app, viewport::ViewEvent::zoom_out); break;
    case cmd::front: view_event(app, viewport::ViewEvent::front); break;
    case cmd::top: view_event(app, viewport::ViewEvent::top); break;
    case cmd::right: view_event(app, viewport::ViewEvent::right); break;
    case cmd::isometric: view_event(app, viewport::ViewEvent::isometric); break;
    case cmd::normal_to: view_event(app, viewport::ViewEvent::normal_to); break;
    case cmd::view_orientation: open_view_orientation_menu(app, pass, std::nullopt); break;
    case cmd::undo: undo_command(app); break;
    case cmd::redo: redo_command(app); break;
    case cmd::rebuild: app.session().rebuild_local(); break;
    case cmd::new_part: new_part_command(app); break;
    case cmd::open_part: open_part_command(app); break;
    case cmd::new_project: open_path_window(app, PathWindowMode::new_project); break;
    case cmd::open_project: open_path_window(app, PathWindowMode::open_project); break;
    case cmd::publish_exchange:
    case cmd::open_from_exchange:
      // The project panel and the parts library replace one another, so showing the first hides
      // the second. This pair of lines recurs in the cases that lead into the project panel.
      app.panels.project_panel = true;
      app.panels.parts_library = false;
      app.project_screen.set_role(collaboration::ProjectRole::owner);
      app.project_screen.exchange_form = collaboration::exchange_form_for(
          app.collab_const(), id == cmd::publish_exchange ? collaboration::ExchangeAction::publish
                                                          : collaboration::ExchangeAction::open);
      app.collab().cancel_publication();
      break;
    case cmd::bring_in:
    case cmd::check_exchange: {
      app.panels.project_panel = true;
      app.panels.parts_library = false;
      collaboration::CollabUi& collab = app.collab();
      // The rule has made sure that the pointer is not null. The link is copied out of the collab
      // object first, so the calls below, which act on that same object, do not receive a
      // reference into it.
      const exchange::ExchangeLink link = *collab.remembered_exchange();
      (void)(id == cmd::bring_in ? collab.bring_in(link) : collab.check_exchange(link));
      break;
    }
    case cmd::edit_layout:
      app.panels.project_panel = true;
      app.panels.parts_library = false;
      (void)collaboration::edit_layout(app.project_screen, app.collab());
      break;
    case cmd::save: save_command(app); break;
    case cmd::save_as: open_path_window(app, PathWindowMode::save_as); break;
    case cmd::export_step: open_export_window(app, exports::ExportFormat::step); break;
    case cmd::export_stl: open_export_window(app, exports::ExportFormat::stl); break;
    case cmd::export_dxf: open_export_window(app, exports::ExportFormat::dxf); break;
    case cmd::close_part:
      run_file_action(app, FileAction::close);
      close_command_on_new_part(app);
      break;
    case cmd::quit: run_file_action(app, FileAction::quit); break;
    case cmd::cancel_job: (void)app.session().cancel_pending_job(); break;
    case cmd::reprobe: app.session().probe_local(false); break;
    case cmd::connect_remote: app.remote_window = RemoteWindow{RemoteWindowKind::connect}; break;
    case cmd::rebuild_remote: request_remote_rebuild_command(app); break;
    case cmd::disconnect_remote: (void)app.session().disconnect_remote(); break;
    case cmd::remote_setting:
      app.remote_window = RemoteWindow{RemoteWindowKind::remote_compute_setting};
      break;
    case cmd::remote_job_details: {
      const auto& s = app.session();
      // The preview is chosen only if the last job is not current, the remote is connected and the
      // part has a sketch with a first feature. If one of these fails, for instance because the
      // connection is gone, the window shows the last job instead.
      const bool preview = !s.last_remote_job_current() &&
                           std::holds_alternative<remote::Connected>(s.remote().connection) &&
                           s.has_sketch() && has_base_feature(s);
      app.remote_window = RemoteWindow{RemoteWindowKind::remote_job_details,
                                       preview ? JobDetails::preview : JobDetails::last_remote_job};
      break;
    }
    case cmd::parts_library:
      // The flag is flipped first, so the test below reads the new state. Opening hides the
      // project panel and the diagnostics drawer and puts the focus in the search field; closing
      // gives the focus back to the viewport.
      app.panels.parts_library = !app.panels.parts_library;
      if (app.panels.parts_library) {
        app.panels.project_panel = false;
        app.panels.diagnostics_drawer = false;
        focus_widget(app, pass, text_field_widget_id(TextField::library_search));
      } else {
        focus_widget(app, pass, ui::kViewportWidgetId);
      }
      break;
    case cmd::project:
      app.panels.project_panel = !app.panels.project_panel;
      // Only opening hides the library, and the diagnostics drawer is left as it is. The focus
      // goes to the viewport in both directions, unlike with the parts library.
      if (app.panels.project_panel) app.panels.parts_library = false;
      focus_widget(app, pass, ui::kViewportWidgetId);
      break;
    case cmd::diagnostics: app.panels.diagnostics_drawer = !app.panels.diagnostics_drawer; break;
    case cmd::reference_demo: app.smoke_driver().start_demo(app.session().now_ms()); break;
    case cmd::help: app.panels.keyboard_help = true; break;
    case cmd::library_settings: open_library_settings(app); break;
    default:
      // An id that is neither listed above nor a feature command does nothing here, although
      // run_command still returns true for it.
      if (is_feature_command(id)) run_feature_command(app, pass, id);
      break;
  }
}

}  // namespace

std::optional<std::string> command_unavailable_reason(const WorkbenchApp& app, CommandId id) {
  // app.open_command holds one alternative at a time, so `editor` and `extrude_open` are never
  // both set, and by_column can test them in either order. A plate feature sets both flags,
  // whereas Boss-Extrude1 and Revolve1 set only extrude_open.
  const bool feature_open = std::holds_alternative<PlateFeatureEditor>(app.open_command);
  const State st{app, app.session(), std::get_if<sketch::SketchEditor>(&app.open_command),
                 std::holds_alternative<FeatureEditor>(app.open_command) || feature_open,
                 feature_open};
  return reason_for(st, id);
}

bool run_command(WorkbenchApp& app, desktop::WindowPass& pass, CommandId id) {
  // A refused command leaves the app untouched: the pop-up stays open, no repaint is requested,
  // and the caller gets false. It can ask command_unavailable_reason for the sentence.
  if (command_unavailable_reason(app, id)) return false;
  // The pop-up is closed before the handler runs, so that one set by the handler itself survives.
  app.pop_up.reset();
  run_handler(app, pass, id);
  pass.request_repaint();
  // True means that the handler was entered, not that it achieved its aim: an extrude whose sketch
  // could not be applied also ends here.
  return true;
}

std::uint32_t text_field_widget_id(int kind) {
  return ui::text_field_id(kind);
}

void focus_widget(WorkbenchApp& app, desktop::WindowPass& pass, std::uint32_t widget) {
  // Replaces an earlier request that has not been served, so the last call wins. The empty third
  // member means that no text comes with the focus.
  app.focus_request = FocusRequest{widget, 5, std::nullopt};
  pass.request_repaint();
}

void focus_text_field(WorkbenchApp& app, desktop::WindowPass& pass, std::uint32_t widget,
                      std::string text) {
  // Differs from focus_widget only in the text it carries, which is taken by value and moved into
  // the request, so the caller's string need not outlive the call.
  app.focus_request = FocusRequest{widget, 5, std::move(text)};
  pass.request_repaint();
}

}  // namespace hv::shell
