// What the logic pass runs of the smoke runs and the reference demo: one step of the smoke
// driver (the demo's machine, then the run asked for) over the application object as the smoke
// folder sees it.
#pragma once

#include <fmt/format.h>

#include "platform/desktop/window.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/remote_windows.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/parts_smoke.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::shell {

// The application object as the parts run sees it, for one logic pass.
class AppPartsSmokeHost final : public smoke::PartsSmokeHost {
 public:
  // Keeps references only, so the host must not outlive the application or the pass it was made
  // for.
  AppPartsSmokeHost(WorkbenchApp& app, desktop::WindowPass& pass) : app_(app), pass_(pass) {}
  library::PartsLibrary& parts_library() override { return app_.parts_library(); }
  library::LibraryPanelState& library_panels() override { return app_.library_panels; }
  bool parts_library_open() override { return app_.panels.parts_library; }
  // The shell:: prefix is needed: inside the class the plain name finds this member, which hides
  // the free function. The result is dropped, so a run has to learn from the application's state
  // whether the command took effect.
  void run_command(std::uint8_t id) override { (void)shell::run_command(app_, pass_, id); }

 private:
  WorkbenchApp& app_;
  desktop::WindowPass& pass_;
};

// The application object as the smoke runs see it, for one logic pass.
class AppSmokeHost : public smoke::SmokeHost {
 public:
  // The parts host is built on the same application and pass, so both views act on one state
  // during the step.
  AppSmokeHost(WorkbenchApp& app, desktop::WindowPass& pass)
      : app_(app), pass_(pass), parts_(app, pass) {}

  session::Session& session() override { return app_.session(); }
  // Time comes from the application's clock and not straight from the system, so the runs measure
  // on the same clock as the application.
  std::chrono::steady_clock::time_point monotonic_now() override { return app_.wall_clock(); }

  void run_command(std::uint8_t id) override { (void)shell::run_command(app_, pass_, id); }
  void commit_rectangle_entry() override { shell::commit_rectangle_entry(app_); }
  void close_command_on_new_part() override { shell::close_command_on_new_part(app_); }
  void confirm_connect_remote() override { shell::confirm_connect_remote(app_); }
  // Tests that a remote window exists before reading its kind; a remote window of another kind
  // answers false.
  bool connect_window_open() override {
    return app_.remote_window && app_.remote_window->kind == RemoteWindowKind::connect;
  }

  bool command_open() override { return app_.open_command_kind() != OpenCommand::none; }
  // Null unless the open command is a sketch. The pointer leads into the application's command
  // variant, so it is dead once another command takes its place; fetch it again after each action
  // that may open or close a command.
  sketch::SketchEditor* open_sketch() override {
    return std::get_if<sketch::SketchEditor>(&app_.open_command);
  }
  // Points at the editor's own text, so writing through it edits the entry in place. Null when the
  // open command is not a feature editor, and subject to the same lifetime as the sketch pointer.
  std::string* open_depth_text() override {
    auto* editor = std::get_if<FeatureEditor>(&app_.open_command);
    return editor == nullptr ? nullptr : &editor->depth_text;
  }

  bool unsaved_changes() override { return part_has_unsaved_changes(app_); }
  bool file_operation_in_flight() override { return app_.file_ui.in_flight(); }
  // True for the Save changes? question, the path window or an alert. A run that must know which
  // one asks unsaved_prompt_open or path_window; an alert shows up here alone.
  bool file_dialog_open() override {
    return app_.file_ui.prompt_pending() || app_.path_window.has_value() || app_.alert.has_value();
  }
  // nullopt while no path window is open. Every mode other than open is reported as save.
  std::optional<smoke::PathPurpose> path_window() override {
    if (!app_.path_window) return std::nullopt;
    return app_.path_window->mode == PathWindowMode::open ? smoke::PathPurpose::open
                                                          : smoke::PathPurpose::save;
  }
  // The text goes into the window first because submit_path_prompt is handed only the application.
  // Without an open path window the text is dropped and nothing is submitted.
  void submit_path(std::string text) override {
    if (!app_.path_window) return;
    app_.path_window->text = std::move(text);
    submit_path_prompt(app_);
  }
  bool unsaved_prompt_open() override { return app_.file_ui.prompt_pending(); }
  // Carries out the waiting action without saving. Does nothing when no question is pending.
  void discard_unsaved_prompt() override {
    if (!app_.file_ui.pending_prompt) return;
    PendingAction action = std::move(*app_.file_ui.pending_prompt);
    // Moving the action out leaves the optional engaged, so without this reset the question would
    // still count as pending while the part is being replaced.
    app_.file_ui.pending_prompt.reset();
    replace_open_part(app_, std::move(action));
    shell::close_command_on_new_part(app_);
  }
  std::optional<std::string> command_unavailable_reason(std::uint8_t id) override {
    return shell::command_unavailable_reason(app_, id);
  }
  // The kinds close, quit and open_other have equal numbers in both enums, which static_asserts
  // beside run_smoke_driver hold at compile time. open_chosen has no counterpart there, so it is
  // mapped by hand before the cast; a new kind needs the same care.
  std::optional<smoke::UnsavedPromptAction> unsaved_prompt_action() override {
    if (!app_.file_ui.pending_prompt) return std::nullopt;
    const PendingKind kind = app_.file_ui.pending_prompt->kind;
    // Both opens read as opening another part.
    if (kind == PendingKind::open_chosen) return smoke::UnsavedPromptAction::open_other;
    return static_cast<smoke::UnsavedPromptAction>(kind);
  }
  void cancel_unsaved_prompt() override {
    (void)shell::answer_unsaved_prompt(app_, PromptAnswer::cancel);
  }
  // No status and an empty status both read as an empty string.
  std::string status_text() override { return app_.status_line.text().value_or(std::string()); }

  viewport::Camera camera() override { return app_.view.camera; }
  ui::Rect viewport_rect() override { return app_.view.rect; }
  void fit_view(viewport::Vec2 min_mm, viewport::Vec2 max_mm) override {
    viewport::fit_view_to_viewport(app_.view, min_mm, max_mm);
  }
  bool draft_status_painted() override { return app_.view.painter_boxes.draft_status.has_value(); }
  void open_dimension_entry(sketch::EntityId relation, viewport::ScreenPoint at) override {
    shell::open_dimension_entry(app_, pass_, relation, at);
  }
  void apply_dimension_entry() override { shell::apply_dimension_entry(app_, pass_); }

  // nullopt outside a smoke run. The watchdog allows 15 s more than this limit, which leaves a run
  // time to publish its own failure first.
  std::optional<std::chrono::seconds> smoke_time_limit() override {
    const auto& handle = app_.start_options().smoke;
    if (!handle) return std::nullopt;
    return handle->time_limit();
  }
  // The handle alone does not tell, because the other runs set it too. With --smoke-arcs both
  // smoke and arcs_smoke are set and the answer is false; with --smoke alone just the handle is
  // set and the answer is true. A new run with its own group must be added to this list, or the
  // demo would start alongside it.
  bool reference_demo_asked() override {
    const StartOptions& o = app_.start_options();
    return o.smoke && !o.remote_smoke && !o.dimensions_smoke && !o.arcs_smoke && !o.features_smoke &&
           !o.turned_smoke &&
           !o.profile_smoke &&
           !o.part_smoke && !o.collab_smoke && !o.parts_smoke;
  }
  std::uint64_t painted_frames() override { return app_.painted_frames(); }
  // Sets the flag and never clears it, so a single hidden pass marks the whole run as occluded
  // even if the window is visible again later.
  void latch_occlusion() override {
    if (pass_.hidden) app_.occluded = true;
  }
  std::string local_worker_label() override {
    const LocalWorkerSettings& worker = app_.start_options().local_worker;
    return fmt::format("{} (deadline {} ms)", worker.program, worker.time_limit.count());
  }
  // Without a smoke handle the result is dropped, since nobody waits for a report.
  void publish_report(bool passed, std::vector<std::string> lines) override {
    const auto& handle = app_.start_options().smoke;
    if (handle) publish_smoke_report(app_, pass_, *handle, passed, std::move(lines));
  }

  // Not null here: the address is that of an object the application holds. The same goes for the
  // project screen.
  collaboration::CollabUi* collab() override { return &app_.collab(); }
  collaboration::ProjectScreenState* project_screen() override { return &app_.project_screen; }
  bool project_panel_shown() override { return app_.panels.project_panel; }

  // The returned host is a member of this one, and run_smoke_driver makes this one afresh for each
  // step, so the pointer must not be kept for a later pass.
  smoke::PartsSmokeHost* parts_host() override { return &parts_; }

 private:
  WorkbenchApp& app_;
  desktop::WindowPass& pass_;
  AppPartsSmokeHost parts_;
};

// Once per logic pass: the application's smoke driver steps over the application.
void run_smoke_driver(WorkbenchApp& app, desktop::WindowPass& pass);

}  // namespace hv::shell
