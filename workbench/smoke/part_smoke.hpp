// The part smoke run (--smoke-part <DIR>): fixture A through its whole life on the local worker,
// one step per logic pass: the first rebuild, a depth edit, Undo and Redo, a late reply that
// must be ignored, the first save as a version 1 file, the Save changes? question on Close
// (Cancel, then Discard), the reopen with a fresh rebuild, a second edit, the question on Quit
// (Cancel) and the save in place. Every passing check adds one report line; the first failing
// one ends the run with "FAILED: <message>".
//
// Also the checks the remote run shares: the refusal text of a part edit and the volume check
// of the displayed result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/jobs/job.hpp"
#include "workbench/session/part_files/part_file_v1.hpp"
#include "workbench/session/session.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/smoke/smoke_driver.hpp"

namespace hv::smoke {

inline constexpr std::string_view kFixtureFileName = "fixture-a.hvpart";
inline constexpr std::string_view kLateReplyNotIgnored = "the late reply was not ignored";

// "Sketch a rectangle first.", the rectangle sentence, the length's own message or the sketch
// refusal's message.
[[nodiscard]] std::string part_edit_refusal_text(const sketch::PartEditError& error);

// The displayed result is current (result_current) and within 1e-6 mm³ of `expected_mm3`: then
// "<label>: 8,000 mm³ at revision <r>" is appended to `lines` and none given; otherwise
// "<label>: expected 8000 mm³, have Some(8000.5)" (None when the result is not current).
[[nodiscard]] std::optional<std::string> check_part_volume(const session::Session& session,
                                                           std::vector<std::string>& lines,
                                                           std::string_view label,
                                                           double expected_mm3);

// The reply the worker gives the extrusion job: its stamp with a prism of the job's width,
// height and depth and their product. None for a job that is no extrusion.
[[nodiscard]] std::optional<jobs::Reply> extrusion_reply(const jobs::Job& job);

// `Some(PartFile { id: "…", revision: …, width_nm: …, height_nm: …, depth_nm: … })`, or None.
[[nodiscard]] std::string part_file_debug(const std::optional<part_files::PartFile>& file);

// The file at `path` read bounded (64 KiB, a regular file) and read as a version 1 part file;
// none when either refuses.
[[nodiscard]] std::optional<part_files::PartFile> read_fixture_file(const std::string& path);

// Equal by value (the profile result's extrusion compared by its contents).
[[nodiscard]] bool same_displayed(const std::optional<session::DisplayedResult>& a,
                                  const std::optional<session::DisplayedResult>& b);

// A late reply was ignored: the log holds exactly one more IGNORED entry than before it came, and
// the displayed result is what it was.
[[nodiscard]] bool late_reply_ignored(std::uint64_t ignored_before, std::uint64_t ignored_after,
                                      const std::optional<session::DisplayedResult>& shown_before,
                                      const std::optional<session::DisplayedResult>& shown_after);

class PartSmokeRun final : public SmokeRun {
 public:
  explicit PartSmokeRun(std::string folder);

  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;

  std::string folder;
  std::string fixture_path;  // the folder joined with kFixtureFileName
  std::vector<std::string> lines;
  std::optional<jobs::Job> fifteen_mm_job;
  std::uint64_t next_step = 0;
  std::uint64_t saved_revision = 0;
  std::uint64_t jobs_before_reopen = 0;

 private:
  // One step; none: the run goes on.
  std::optional<SmokeOutcome> run_step(SmokeHost& host);
  std::optional<SmokeOutcome> fail(std::string_view message);
  std::optional<SmokeOutcome> type_depth(SmokeHost& host, std::string_view text);
  std::optional<SmokeOutcome> volume(SmokeHost& host, std::string_view label, double expected_mm3);
  std::optional<SmokeOutcome> late_reply(SmokeHost& host);
  std::optional<SmokeOutcome> check_first_save(SmokeHost& host);
  std::optional<SmokeOutcome> close_with_unsaved(SmokeHost& host);
  std::optional<SmokeOutcome> check_reopen(SmokeHost& host);
  std::optional<SmokeOutcome> quit_with_unsaved(SmokeHost& host);
  std::optional<SmokeOutcome> check_second_save(SmokeHost& host);
};

}  // namespace hv::smoke
