/*
 * Runs a scripted check of one part: a typed 40 × 20 × 10 mm box goes through edits, undo, redo, a
 * late worker reply, a save, a close, a reopen, a cancelled quit and a second save.
 * PartSmokeRun::step performs one numbered step per call, and many steps start something that a
 * following step checks, so the session's work must have settled between calls. Members such as
 * fifteen_mm_job, saved_revision and jobs_before_reopen carry facts from one step to a later one.
 * Log lines gather in lines, which goes into the outcome; the first failure ends the run.
 */
#include "workbench/smoke/part_smoke.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "client/worker_error.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "project/records/debug_form.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

// Lengths in files and in the session are compared as whole nanometres, so no tolerance is needed:
// 40 mm is exactly 40,000,000.
constexpr std::uint64_t kNmPerMm = 1'000'000;

// Compares areas exactly, because the question is whether a result was replaced, not whether two
// computations agree. Extrusions are held by pointer: two nulls are equal, one null is a
// difference, and otherwise the objects are compared, not their addresses.
bool same_profile(const std::optional<session::ProfileResult>& a,
                  const std::optional<session::ProfileResult>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->area_mm2 != b->area_mm2) return false;
  if ((a->extrusion == nullptr) != (b->extrusion == nullptr)) return false;
  return a->extrusion == nullptr || *a->extrusion == *b->extrusion;
}

// Counts over the whole log, so one value says little by itself; late_reply takes the count before
// and after an event and looks at the difference.
std::uint64_t ignored_entries(const session::Session& s) {
  std::uint64_t count = 0;
  for (const ui::EventLogEntry& entry : s.event_log().entries()) {
    count += entry.kind == ui::EventKind::ignored ? 1 : 0;
  }
  return count;
}

// Empty when the content has no depth. The result can be compared directly with a number, since an
// empty optional is unequal to any value.
std::optional<std::uint64_t> depth_nm(const session::Session& s) {
  const auto depth = sketch::part_dimension_value(sketch::PartDimension::depth, s.part().content);
  if (!depth) return std::nullopt;
  return depth->nm;
}

}  // namespace

std::string part_edit_refusal_text(const sketch::PartEditError& error) {
  return sketch::part_edit_error_text(error);
}

std::optional<std::string> check_part_volume(const session::Session& session,
                                             std::vector<std::string>& lines,
                                             std::string_view label, double expected_mm3) {
  std::optional<std::string> found;
  // Does not wait for a rebuild: without a current result the check fails at once, so callers must
  // come here after the rebuild has finished.
  if (result_current(session)) {
    const double volume = session.displayed()->volume_mm3;
    // The tolerance is absolute, in mm³, and exclusive: for an expected 8000, a volume of
    // 8000.0000005 passes and 8000.00001 fails.
    if (std::abs(volume - expected_mm3) < 1e-6) {
      push_text_line(lines,
                     fmt::format("{}: {} mm³ at revision {}", label,
                                 ui::format_number_grouped(volume, 3), session.part().revision));
      return std::nullopt;
    }
    // Set only when a current result has the wrong volume, so the message tells a wrong volume
    // from no current result at all.
    found = records::debug_float(volume);
  }
  return fmt::format("{}: expected {} mm³, have {}", label, expected_mm3,
                     records::debug_optional(found));
}

// Computes the answer to an extrude job without a worker: sides of 40, 20 and 15 mm give 12000
// mm³. The reply carries the job's own stamp, so it presents itself as the answer to that very
// job. Other operations give none.
std::optional<jobs::Reply> extrusion_reply(const jobs::Job& job) {
  const auto* extrude = std::get_if<jobs::Operation::Extrude>(&job.operation);
  if (extrude == nullptr) return std::nullopt;
  const double volume = extrude->width_mm * extrude->height_mm * extrude->depth_mm;
  return jobs::Reply{job.stamp,
                     jobs::make_output<jobs::OperationKind::extrude>(jobs::Output::Prism{
                         {extrude->width_mm, extrude->height_mm, extrude->depth_mm}, volume})};
}

std::string part_file_debug(const std::optional<part_files::PartFile>& file) {
  if (!file) return records::debug_optional(std::nullopt);
  return records::debug_optional(records::DebugRecord("PartFile")
                                     .field("id", records::debug_text(file->id))
                                     .field("revision", std::to_string(file->revision))
                                     .field("width_nm", std::to_string(file->width.nm))
                                     .field("height_nm", std::to_string(file->height.nm))
                                     .field("depth_nm", std::to_string(file->depth.nm))
                                     .text());
}

// Uses the version 1 size limit and reader. A failed read and a failed parse both give none, which
// the checks below count as a failure.
std::optional<part_files::PartFile> read_fixture_file(const std::string& path) {
  auto bytes = platform::read_regular_file(path, part_files::kMaxPartFileV1Bytes);
  if (!bytes) return std::nullopt;
  auto file = part_files::read_part_file_v1(std::string_view(*bytes));
  if (!file) return std::nullopt;
  return std::move(*file);
}

bool same_displayed(const std::optional<session::DisplayedResult>& a,
                    const std::optional<session::DisplayedResult>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  // The stamp and the time of acceptance are compared along with the numbers, so a newly accepted
  // result shows up as a change even when its volume is the same.
  return a->stamp == b->stamp && a->compute_route == b->compute_route &&
         a->part_revision == b->part_revision && a->size_mm == b->size_mm &&
         a->volume_mm3 == b->volume_mm3 && same_profile(a->profile_result, b->profile_result) &&
         a->accepted_at_ms == b->accepted_at_ms && a->route == b->route;
}

bool late_reply_ignored(std::uint64_t ignored_before, std::uint64_t ignored_after,
                        const std::optional<session::DisplayedResult>& shown_before,
                        const std::optional<session::DisplayedResult>& shown_after) {
  // Both signs are needed: exactly one new ignored entry and an unchanged display. With 4 entries
  // before, 5 must follow; 4 would mean that the reply was not logged as ignored, and 6 that
  // something else was ignored too.
  return ignored_after == ignored_before + 1 && same_displayed(shown_before, shown_after);
}

PartSmokeRun::PartSmokeRun(std::string folder_)
    : folder(std::move(folder_)), fixture_path(platform::join_path(folder, kFixtureFileName)) {}

std::optional<SmokeOutcome> PartSmokeRun::step(SmokeHost& host) {
  if (next_step > 18) return std::nullopt;  // the run has ended
  std::optional<SmokeOutcome> outcome = run_step(host);
  // Any outcome, pass or failure, moves the counter past the last step, so later calls return
  // nothing and the outcome is delivered once.
  if (outcome) next_step = 19;
  return outcome;
}

std::optional<SmokeOutcome> PartSmokeRun::fail(std::string_view message) {
  return fail_smoke_run(lines, message);
}

// Sends the depth as text through the session's edit, as typed input. An empty return means that
// the edit was accepted; the resulting volume is checked in a separate step.
std::optional<SmokeOutcome> PartSmokeRun::type_depth(SmokeHost& host, std::string_view text) {
  const sketch::PartEditResult edit = host.session().edit(
      session::edits::TypedDimension{sketch::PartDimension::depth, std::string(text)});
  if (!edit) return fail(part_edit_refusal_text(edit.error()));
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::volume(SmokeHost& host, std::string_view label,
                                                 double expected_mm3) {
  if (auto failure = check_part_volume(host.session(), lines, label, expected_mm3)) {
    return fail(*failure);
  }
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::run_step(SmokeHost& host) {
  session::Session& s = host.session();
  // The counter moves on before the step's work is done, so a step that has to run again must set
  // it back itself.
  const std::uint64_t current = next_step++;
  switch (current) {
    case 0:
      if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&s.probe_state())) {
        return fail(fmt::format("local worker: {}", client::worker_error_display(unavailable->error)));
      }
      // While the probe has not answered, the counter returns to 0 and the next call asks again.
      // This is the only step that repeats.
      if (!std::holds_alternative<session::ProbeReady>(s.probe_state())) next_step = 0;
      return std::nullopt;
    case 1: {
      const auto width = ui::parse_length_mm("40");
      const auto height = ui::parse_length_mm("20");
      HV_CHECK(width && height, "fixture A's sides are lengths");
      // The rectangle and the depth are both set in this step, so step 2 sees the finished box: 40
      // × 20 × 10 = 8000 mm³.
      const sketch::PartEditResult rectangle =
          s.edit(sketch::part_edit::SetRectangle{*width, *height});
      if (!rectangle) return fail(part_edit_refusal_text(rectangle.error()));
      return type_depth(host, "10");
    }
    case 2: return volume(host, "sketch 40 × 20, extrude 10", 8000);
    case 3: {
      const sketch::PartEditResult edit =
          host.session().edit(session::edits::TypedDimension{sketch::PartDimension::depth, "15"});
      // The job is copied right after the edit, while it is still pending, because late_reply
      // needs it in step 9. If nothing is pending here, fifteen_mm_job stays empty and step 9
      // reports that.
      if (s.pending_job()) fifteen_mm_job = s.pending_job()->job;
      if (!edit) return fail(part_edit_refusal_text(edit.error()));
      return std::nullopt;
    }
    case 4: return volume(host, "edit depth 15", 12000);
    // Undo takes the depth from 15 back to 10 mm, so step 6 expects 8000 again; the redo in step 7
    // restores 15 mm and 12000.
    case 5: host.run_command(commands::undo); return std::nullopt;
    case 6: return volume(host, "undo", 8000);
    case 7: host.run_command(commands::redo); return std::nullopt;
    case 8: return volume(host, "redo", 12000);
    case 9: return late_reply(host);
    case 10:
      host.run_command(commands::save);
      if (host.path_window() != PathPurpose::save) return fail("Save did not ask for a path");
      host.submit_path(fixture_path);
      return std::nullopt;
    case 11: return check_first_save(host);
    case 12:
      // The edit comes after the save of step 10, so the part is dirty when it is closed. The
      // prompt is left open for step 13 to examine.
      if (auto refused = type_depth(host, "17")) return refused;
      host.run_command(commands::close_part);
      return std::nullopt;
    case 13: return close_with_unsaved(host);
    case 14:
      // The counter is read before the file is opened, so that check_reopen can tell a job started
      // by the reopening from any earlier one.
      jobs_before_reopen = s.job_counter();
      host.run_command(commands::open_part);
      if (host.path_window() != PathPurpose::open) return fail("Open did not ask for a path");
      host.submit_path(fixture_path);
      return std::nullopt;
    case 15: return check_reopen(host);
    case 16: return type_depth(host, "20");
    case 17:
      // The reopened part had a depth of 15 mm and step 16 typed 20, hence 40 × 20 × 20 = 16000
      // mm³.
      if (auto failed = volume(host, "re-edit depth 20", 16000)) return failed;
      return quit_with_unsaved(host);
    case 18: return check_second_save(host);
    default: return std::nullopt;
  }
}

std::optional<SmokeOutcome> PartSmokeRun::late_reply(SmokeHost& host) {
  session::Session& s = host.session();
  if (!fifteen_mm_job) return fail("no 15 mm job was recorded");
  const std::uint64_t before = ignored_entries(s);
  // This has to be a copy, since the session's own value could change while the event is handled.
  const std::optional<session::DisplayedResult> shown = s.displayed();
  const std::optional<jobs::Reply> reply = extrusion_reply(*fifteen_mm_job);
  if (!reply) return fail(kLateReplyNotIgnored);
  // The redo already shows 12000 mm³, the same volume that this reply carries, so a volume check
  // could not reveal a wrongly accepted reply. The ignored count and the full comparison of the
  // display can.
  s.handle_worker_event(session::JobRoute::local,
                        client::JobReply{client::WorkerResult{*reply, fifteen_mm_job->stamp}});
  if (!late_reply_ignored(before, ignored_entries(s), shown, s.displayed())) {
    return fail(kLateReplyNotIgnored);
  }
  push_text_line(lines, fmt::format("late 15 mm reply from {} (job revision {}) ignored",
                                    fifteen_mm_job->stamp.request, fifteen_mm_job->stamp.revision));
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::check_first_save(SmokeHost& host) {
  const std::optional<part_files::PartFile> file = read_fixture_file(fixture_path);
  const bool right = file && file->width.nm == 40 * kNmPerMm && file->height.nm == 20 * kNmPerMm &&
                     file->depth.nm == 15 * kNmPerMm && !host.unsaved_changes();
  if (!right) return fail(fmt::format("the saved file is wrong: {}", part_file_debug(file)));
  // Kept for two later checks: discarding must leave the file at this revision, and the reopened
  // part must start from it.
  saved_revision = file->revision;
  push_text_line(lines, fmt::format("saved {}: width_nm 40000000, height_nm 20000000, depth_nm "
                                    "15000000, revision {}, ID {}",
                                    fixture_path, file->revision, file->id));
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::close_with_unsaved(SmokeHost& host) {
  session::Session& s = host.session();
  if (host.unsaved_prompt_action() != UnsavedPromptAction::close) {
    return fail("Close of a dirty part did not ask");
  }
  host.cancel_unsaved_prompt();
  // A missing depth also fails here, because an empty optional is unequal to 17,000,000.
  if (!host.unsaved_changes() || !s.has_extrusion() || depth_nm(s) != 17 * kNmPerMm) {
    return fail("Cancel did not keep the part");
  }
  push_text_line(lines, "Close asked Save, Discard or Cancel; Cancel kept the 17 mm edit");
  // The first close was cancelled, so the part is still dirty and is closed a second time, now
  // with Discard as the answer.
  host.run_command(commands::close_part);
  if (host.unsaved_prompt_open()) host.discard_unsaved_prompt();
  const std::optional<part_files::PartFile> file = read_fixture_file(fixture_path);
  // The file still has to be at the revision of the first save; a higher one would mean that the
  // discarded 17 mm edit had been written.
  if (s.has_sketch() || !file || file->revision != saved_revision) {
    return fail("Discard did not close cleanly");
  }
  push_text_line(lines, "Close again, Discard: an empty part; the file is unchanged");
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::check_reopen(SmokeHost& host) {
  const session::Session& s = host.session();
  const bool history = !s.part().undo.empty();
  // The test for a displayed result comes first because its stamp is read next. A job revision
  // equal to the earlier counter is not enough: it must be higher, which proves a rebuild after
  // the reopening. An undo history carried over from before also fails.
  if (!s.displayed() || s.part().revision != saved_revision ||
      s.displayed()->stamp.revision <= jobs_before_reopen || history) {
    return fail(fmt::format("reopened at revision {} (undo {}), expected {}", s.part().revision,
                            history, saved_revision));
  }
  // The volume failure is held back until the rebuild line has been added, so the log names the
  // request and job revision even when the volume is wrong.
  const std::optional<std::string> failure =
      check_part_volume(s, lines, "reopened, fresh local rebuild", 12000);
  push_text_line(lines, fmt::format("reopen rebuild: request {}, job revision {} (above every "
                                    "earlier job, {}), on the local worker",
                                    s.displayed()->stamp.request, s.displayed()->stamp.revision,
                                    jobs_before_reopen));
  if (failure) return fail(*failure);
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::quit_with_unsaved(SmokeHost& host) {
  host.run_command(commands::quit);
  if (host.unsaved_prompt_action() != UnsavedPromptAction::quit) {
    return fail("Quit of a dirty part did not ask");
  }
  host.cancel_unsaved_prompt();
  push_text_line(lines, "Quit asked Save, Discard or Cancel; Cancel kept the window");
  // Cancelling the quit leaves the 20 mm edit unsaved, so there is something to save. No path is
  // submitted this time; step 18 looks for the result at the path used before.
  host.run_command(commands::save);
  return std::nullopt;
}

std::optional<SmokeOutcome> PartSmokeRun::check_second_save(SmokeHost& host) {
  const std::optional<part_files::PartFile> file = read_fixture_file(fixture_path);
  // Only the depth is compared, since neither side of the rectangle was edited after the first
  // save, which checked all three lengths.
  if (!file || file->depth.nm != 20 * kNmPerMm || host.unsaved_changes()) {
    return fail(fmt::format("the second save is wrong: {}", part_file_debug(file)));
  }
  push_text_line(lines, fmt::format("saved again: depth_nm 20000000 at revision {}; no unsaved "
                                    "changes",
                                    file->revision));
  return SmokeOutcome{true, lines};
}

}  // namespace hv::smoke
