/*
 * Runs sessions against worker programs that fail in chosen ways and checks what the user is left
 * with: the log line, the notice, the displayed model and the probe state. Small shell scripts
 * play the faulty worker, passing the first job to the real one so that a good model exists before
 * the fault strikes. Most tests follow one order: create a session, settle its probe, open a part,
 * then provoke a reply and settle again. The settle calls matter because requests only start work;
 * the state stays "probing", or the job pending, until they have run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using ui::EventKind;

// The first job runs on the real worker; every later one runs `fault` (shell text) instead.
std::string first_run_real_then(const FaultWorker& placeholder, const std::string& fault) {
  // The marker file is the script's only memory between runs, as each run is a new process. The
  // first job finds no marker, creates it and `exec`s the real worker, which replaces the shell,
  // so `fault` is not reached. Later jobs find the marker and fall through. Probes have to stay
  // clear of this branch: a probe that created the marker would use up the one good run.
  const std::string marker = placeholder.folder.at("ran-once");
  return probe_real_then("if [ ! -e '" + marker + "' ]; then : > '" + marker + "'; exec '" +
                         HV_WORKER + "' \"$@\"; fi\n" + fault);
}

// A fault worker whose first job is good: `fault` answers the jobs after it.
struct TwoFacedWorker {
  // Built with an empty fault first because the script needs the path of the worker's folder,
  // which exists only once this member does. The constructor then overwrites the program in place.
  FaultWorker worker{""};
  explicit TwoFacedWorker(const std::string& fault) {
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before a session can run it.
    std::ofstream(worker.program) << "#!/bin/sh\n" << first_run_real_then(worker, fault) << "\n";
  }
};

// Reads the job and answers it with the job's own stamp and the failure `kind`.
std::string answer_failure(const std::string& kind) {
  // The sed pattern keeps what lies between `{"stamp":` and `,"operation":`, so it depends on the
  // job starting with its stamp and the operation coming next. If that layout changes, sed prints
  // the whole job unchanged and the reply no longer carries a matching stamp.
  return "job=$(/usr/bin/cat)\n"
         "stamp=$(printf '%s' \"$job\" | /usr/bin/sed 's/^{\"stamp\":\\(.*\\),\"operation\":.*$/\\1/')\n"
         "printf '{\"stamp\":%s,\"outcome\":{\"Err\":\"" +
         kind + "\"}}\\n' \"$stamp\"\n";
}

TEST(JobReplies, FailuresKeepTheLastGoodModel) {
  struct Row {
    const char* name;
    std::string fault;
    // Such a row leaves `fault` empty, since the script is gone before a second job could reach
    // it.
    bool delete_worker;  // after the first job
    std::string summary;
    std::vector<AttentionAction> actions;
    std::string detail_end;
    std::string line_end;  // of the kind 3 line
    // For ProbeReady only the alternative counts; the check compares against the target saved from
    // the first probe.
    ProbeState probe_after;
  };
  // The real worker does the job and only the document name in its reply is altered, so the reply
  // is well formed and fails on its stamp alone.
  const std::string mismatch = std::string("'") + HV_WORKER +
                               "' \"$@\" | /usr/bin/sed 's/\"document\":\"D-x\"/\"document\":\"D-y\"/'";
  const Row rows[] = {
      {"exit 3", "exit 3", false,
       "Revision 3 failed on the local worker: stopped unexpectedly (exit code: 3)",
       {AttentionAction::rebuild}, "Rebuild to send it again.",
       " (stopped unexpectedly (exit code: 3)) · Local native worker · failed: stopped "
       "unexpectedly (exit code: 3).",
       ProbeReady{}},
      {"worker deleted after its probe", "", true,
       "Revision 3 failed on the local worker: program not found", {AttentionAction::rebuild},
       "Rebuild to send it again; if the worker was replaced, Re-probe the local worker first.",
       " (program not found) · Local native worker · failed: program not found.", ProbeReady{}},
      {"altered stamp", mismatch, false,
       "Revision 3 failed on the local worker: its reply does not match the submitted job",
       {AttentionAction::rebuild}, "Rebuild to send it again.",
       " · Local native worker · failed: its reply does not match the submitted job.",
       ProbeReady{}},
      {"wrong worker", answer_failure("wrong_worker"), false, "Local worker changed: re-probe it",
       {AttentionAction::re_probe},
       "Its pin was dropped. Re-probe the local worker, then Rebuild. Your edits and the last good "
       "model are kept.",
       " (worker error WrongWorker) · Local native worker · failed: refused or failed the job "
       "(WrongWorker).",
       ProbeNotProbed{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TwoFacedWorker faulty(row.fault);
    Session s = session_of(faulty.worker.program);
    settle(s);
    const auto* ready = std::get_if<ProbeReady>(&s.probe_state());
    ASSERT_NE(ready, nullptr);
    // Copied, because `ready` points into the session's probe state, which the wrong worker row
    // replaces later.
    const jobs::Target target = ready->target;
    s.open_part("D-x", 2, rectangle_part());
    settle(s);
    ASSERT_TRUE(s.displayed().has_value());
    const DisplayedResult good = *s.displayed();
    if (row.delete_worker) std::filesystem::remove(faulty.worker.program);

    // The edit submits a job by itself, with no rebuild call. It also moves the part from revision
    // 2 to 3.
    ASSERT_TRUE(s.edit(sketch::part_edit::SetWidth{{30 * kMm}}).has_value());
    ASSERT_EQ(s.part().revision, 3u);
    ASSERT_TRUE(s.pending_job().has_value());
    settle(s);

    const ui::EventLogEntry& line = s.event_log().entries().back();
    EXPECT_EQ(line.kind, EventKind::rejected);
    EXPECT_EQ(line.detail, "R-s1-0002");
    // Two counters appear here. The document was opened at 2 and edited once, giving revision 3;
    // opening sent job 1 and the edit job 2, giving job revision 2 and the 0002 in the id.
    EXPECT_TRUE(line.message.starts_with("R-s1-0002 · document D-x · revision 3 · job revision 2 · "))
        << line.message;
    EXPECT_TRUE(line.message.ends_with(row.line_end)) << line.message;
    ASSERT_TRUE(s.notice().has_value());
    EXPECT_EQ(s.notice()->summary, row.summary);
    EXPECT_EQ(s.notice()->actions, row.actions);
    EXPECT_EQ(s.notice()->revision, 3u);
    EXPECT_TRUE(s.notice()->detail.ends_with(row.detail_end)) << s.notice()->detail;
    EXPECT_TRUE(s.notice()->detail.starts_with("R-s1-0002 ")) << s.notice()->detail;
    // The last good model stays on screen; nothing is pending.
    ASSERT_TRUE(s.displayed().has_value());
    EXPECT_EQ(s.displayed()->stamp, good.stamp);
    EXPECT_EQ(s.displayed()->size_mm, good.size_mm);
    EXPECT_FALSE(s.pending_job().has_value());
    // The slot and the session record the pending job separately, so both must be empty after a
    // failure.
    EXPECT_EQ(s.job_slot().pending(), std::nullopt);
    if (std::holds_alternative<ProbeReady>(row.probe_after)) {
      EXPECT_EQ(s.probe_state(), ProbeState{ProbeReady{target}});
    } else {
      EXPECT_EQ(s.probe_state(), row.probe_after);
    }
  }
}

TEST(JobReplies, AProbeAfterAWrongWorkerAsksForARebuild) {
  TwoFacedWorker faulty(answer_failure("wrong_worker"));
  Session s = session_of(faulty.worker.program);
  settle(s);
  s.open_part("D-x", 2, rectangle_part());
  settle(s);
  ASSERT_TRUE(s.edit(sketch::part_edit::SetWidth{{30 * kMm}}).has_value());
  settle(s);
  ASSERT_EQ(probe_state_text(s.probe_state()), "not probed");
  ASSERT_TRUE(s.notice().has_value());
  ASSERT_EQ(s.notice()->actions, std::vector<AttentionAction>{AttentionAction::re_probe});

  // A rebuild before the probe is refused until the worker is probed again.
  EXPECT_EQ(s.rebuild_local().error(), "Local worker not probed");
  // The probe only makes the worker usable again. Revision 3 still has no result, so the re-probe
  // notice gives way to one offering a rebuild.
  s.run_attention_action(AttentionAction::re_probe);
  EXPECT_EQ(probe_state_text(s.probe_state()), "probing");
  settle(s);
  ASSERT_TRUE(s.notice().has_value());
  EXPECT_EQ(
      *s.notice(),
      (Attention{"D-x",
                 "Local worker ready: revision 3 has no result",
                 "The local worker answered the probe. Rebuild to compute revision 3; nothing "
                 "is sent until you do.",
                 {AttentionAction::rebuild},
                 3}));
}

TEST(JobReplies, AProbeAnswerClearsAReProbeNoticeWhenTheResultIsCurrent) {
  Session s = session_of(HV_WORKER);
  settle(s);
  s.open_part("D-x", 3, rectangle_part());
  settle(s);
  // The notice is planted by hand, as a session with a good worker has no reason to raise it.
  // Revision 3 already has its result, so the probe's answer leaves nothing to ask for and the
  // notice goes away, with no rebuild offered.
  testing::writable(s).notice =
      Attention{"D-x", "Local worker not probed", "", {AttentionAction::re_probe}, 3};
  s.probe_local(false);
  settle(s);
  EXPECT_EQ(s.notice(), std::nullopt);
}

TEST(JobReplies, ALocalProbeFailureIsAWorkerFailure) {
  // This script has no good first run, so the opening probe itself fails. It is logged as
  // disconnected, where a failed job is logged as rejected.
  FaultWorker broken("exit 3");
  Session s = session_of(broken.program);
  settle(s);
  const ui::EventLogEntry& line = s.event_log().entries().back();
  EXPECT_EQ(line.kind, EventKind::disconnected);
  EXPECT_EQ(line.message,
            "Local worker probe failed: The local worker stopped unexpectedly (exit code: 3).");
  EXPECT_EQ(probe_state_text(s.probe_state()), "unavailable (stopped unexpectedly (exit code: 3))");
}

TEST(JobReplies, AFailedReplyWithoutItsPendingJobRaisesNoNotice) {
  Session s = session_of(HV_WORKER);
  settle(s);
  s.open_part("D-x", 3, rectangle_part());
  // There is no settle after opening the part, so the job is still pending and its stamp can be
  // taken.
  ASSERT_TRUE(s.pending_job().has_value());
  const jobs::Stamp stamp = s.pending_job()->job.stamp;
  // The slot still expects the job, so its output check refuses a profile answer to an extrude;
  // the session no longer has the job pending, so only the line is written.
  jobs::Output profile = jobs::make_output<jobs::OperationKind::profile>(profiles::Extrusion{});
  testing::writable(s).pending_job.reset();
  // The reply carries the expected stamp on both sides, so it gets past the stamp comparison and
  // is refused for its output kind, as InvalidOutput.
  s.handle_job_reply(JobRoute::local, client::WorkerResult{jobs::Reply{stamp, profile}, stamp});
  EXPECT_EQ(s.event_log().entries().back().kind, EventKind::rejected);
  EXPECT_EQ(s.event_log().entries().back().message,
            std::string("R-s1-0001 · document D-x · revision 3 · job revision 1 · digest "
                        "d7da1b8da02b (an extruded profile) · Local native worker · failed: "
                        "refused or failed the job (InvalidOutput)."));
  EXPECT_EQ(s.notice(), std::nullopt);
  EXPECT_FALSE(s.displayed().has_value());
}

}  // namespace
}  // namespace hv::session
