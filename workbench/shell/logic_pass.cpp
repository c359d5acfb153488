// WorkbenchApp::logic_pass: what runs on every pass of the window's loop, also while the window
// is hidden, before any frame is drawn.
#include <fmt/format.h>

#include <string_view>
#include <utility>
#include <variant>

#include "workbench/shell/export_flow.hpp"
#include "workbench/shell/handlers.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/units.hpp"

namespace hv::shell {
namespace {

constexpr std::string_view kFinishCommandFirst = "Finish or cancel the open command first, then quit.";
constexpr std::string_view kFileOperationRuns =
    "A file operation is in progress; quit again when it finishes.";
constexpr std::string_view kQuitConfirmedLine = "quit confirmed: closing the window";

// The longest waits while work is under way, in seconds: each result a background thread posts
// wakes the loop at once (WorkbenchApp's wake-up), so these only bound the wait.
constexpr double kFileOperationWake = 0.015;
constexpr double kBusyWake = 0.030;

// The part that the quit probe leaves unsaved: fixture A's 40 × 20 mm rectangle, then its
// depth typed as "10". True when neither edit was refused.
bool make_part_dirty(session::Session& s) {
  const auto width = ui::parse_length_mm("40");
  const auto height = ui::parse_length_mm("20");
  if (!width || !height) return false;
  if (!s.edit(sketch::part_edit::SetRectangle{*width, *height})) return false;
  return s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value();
}

}  // namespace

void WorkbenchApp::logic_pass(desktop::WindowPass& pass) {
  // 1. Count.
  ++logic_passes_;
  if (pass.hidden) occluded = true;
  if (pass.last_frame_dropped && painted_frames_ > 0) {
    --painted_frames_;
    if (start_.smoke) start_.smoke->set_painted_frames(painted_frames_);
  }
  jobs_before_pass_ = session_->job_counter();

  // 2. Clock.
  advance_app_clock(clock_, pass.input_time, pass.hidden, wall_clock());

  // 3. Session tick.
  session_->update(app_clock_ms(clock_.seconds, start_.time_factor));

  // 4. Session notice.
  status_line.take_session_notice(*session_);

  // 5. The background threads' replies.
  library_->poll();
  (void)rebuild_parts_library_when_idle();
  collab_->poll();
  for (std::string& line : std::exchange(collab_->log_lines, {})) {
    session_->log_event(ui::EventKind::info, std::move(line));
  }
  poll_file_results(*this);
  poll_export_results(*this);
  // A project folder opened from an exchange becomes the window's project, with the status that
  // told of it.
  if (collab_->opened_from_exchange && !collab_->busy()) {
    const std::string folder = *std::exchange(collab_->opened_from_exchange, std::nullopt);
    const std::optional<std::string> told = collab_->status;
    open_project_folder(*this, folder);
    if (told && collab_->project == folder) {
      collab_->status = told;
      collab_->status_ok = true;
    }
  }
  // A project created in the folder opened last goes into the recent files.
  if (project_to_remember && !collab_->busy()) remember_created_project(*this);

  // 6. Part replaced: the open command belonged to the old part.
  close_command_on_new_part(*this);

  // 7. File notice, 8. the path for a save that an action waits for.
  take_file_notice(*this);
  ask_path_for_waiting_save(*this);

  // 9. Close request.
  if (pass.close_requested && !closing_) {
    pass.cancel_close = true;
    ++close_requests_;
    if (open_command_kind() != OpenCommand::none) {
      status_line.show(std::string(kFinishCommandFirst));
    } else if (file_ui.in_flight() || export_ui.in_flight()) {
      // An export finishes its file first, as a save does.
      status_line.show(std::string(kFileOperationRuns));
    } else {
      run_file_action(*this, FileAction::quit);
    }
  }

  // 10. Quit confirmed.
  if (file_ui.quit_confirmed && !closing_) {
    if (quit_log_) quit_log_->log(kQuitConfirmedLine);
    close_window(pass);
  }

  // 11. File operation wake-up.
  if (file_ui.in_flight()) pass.request_repaint_after(kFileOperationWake);

  // 12. Quit probe.
  if (quit_log_) {
    if (!quit_log_->dirty_part_logged &&
        std::holds_alternative<session::ProbeReady>(session_->probe_state())) {
      quit_log_->dirty_part_logged = true;
      const bool applied = make_part_dirty(*session_);
      quit_log_->log(fmt::format("dirty part ready: fixture A at revision {}, unsaved ({})",
                                 session_->part().revision, applied ? "ok" : "edit refused"));
    }
    if (close_requests_ > quit_log_->last_close_request_logged) {
      quit_log_->last_close_request_logged = close_requests_;
      quit_log_->log(fmt::format("close request held (#{}) with CancelClose; prompt shown: {}",
                                 close_requests_, file_ui.prompt_pending()));
    }
  }

  // 13. Smoke driver: a step of the reference demo, then of the smoke run asked for.
  run_smoke_driver(*this, pass);

  // 14. Wake-up: only while something is under way, so that an idle window sleeps.
  if (work_under_way()) pass.request_repaint_after(kBusyWake);
}

}  // namespace hv::shell
