/*
 * Drives whole sessions over the built worker, or over a script that delays it, and checks what
 * they log, show and keep pending while parts are opened, copied, edited and undone. The tests
 * settle a session first, so that the probe's entry is already in the log, then note the log's
 * length and compare what is appended after it. Part and request numbers in the expected texts
 * count up within a session, so one more part or job earlier in a test changes the later texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "workbench/session/testing/session_testing.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using ui::EventKind;

// The whole entry that a successful probe logs. The evaluator name in it recurs in the probe state
// text and in the queued-job line of the Save As row, so a worker that reports another name
// changes all three.
constexpr const char* kReady =
    "Local worker ready: local · hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu · CPU f64.";

// Copies the messages, so the result does not change as the log grows. When first equals the log's
// length the result is empty, which is how a row without lines states that nothing was logged.
std::vector<std::string> messages_from(const Session& s, std::size_t first) {
  std::vector<std::string> out;
  const auto& entries = s.event_log().entries();
  for (std::size_t i = first; i < entries.size(); ++i) out.push_back(entries[i].message);
  return out;
}

TEST(SessionLifecycle, FreshSessionProbesAndReadsTheSettingThenIdles) {
  // No update has run yet, so the probe's answer has not been taken in: the probe is still running
  // and the setting still being read.
  Session s = session_of(HV_WORKER);
  ASSERT_EQ(s.event_log().entries().size(), 1u);
  EXPECT_EQ(s.event_log().entries()[0].message, "New part D-s1-001 at revision 0.");
  EXPECT_EQ(s.event_log().entries()[0].kind, EventKind::info);
  EXPECT_TRUE(std::holds_alternative<ProbeProbing>(s.probe_state()));
  EXPECT_TRUE(s.has_work_in_flight());
  EXPECT_EQ(s.remote_setting(), RemoteComputeSetting{SettingReading{}});

  settle(s);
  EXPECT_FALSE(s.has_work_in_flight());
  ASSERT_EQ(s.event_log().entries().size(), 2u);
  EXPECT_EQ(s.event_log().entries()[1].message, kReady);
  EXPECT_EQ(s.event_log().entries()[1].kind, EventKind::info);
  EXPECT_EQ(probe_state_text(s.probe_state()),
            "local · hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu · CPU f64");
  EXPECT_EQ(s.remote_setting(),
            RemoteComputeSetting{SettingKnown{client::ComputeAccess::undecided}});
  EXPECT_TRUE(s.account_requests().empty());

  // The session's clock does not go back: 500 after 1000 leaves it at 1000, and the next entry is
  // stamped 1000.
  s.update(1000);
  s.update(500);
  EXPECT_EQ(s.now_ms(), 1000u);
  s.new_part();
  EXPECT_EQ(s.event_log().entries().back().at_ms, 1000u);
  EXPECT_EQ(s.event_log().entries().back().message, "New part D-s1-002 at revision 0.");
}

// A settled session with a part open: the rectangle D-a at revision 3, rebuilt and shown.
Session shown_rectangle() {
  // The two settles separate the probe from the rebuild. The rebuild uses up request R-s1-0001 and
  // job revision 1, so the next job of this session is R-s1-0002. HV_CHECK stands here because
  // gtest's ASSERT macros need a function that returns void.
  Session s = session_of(HV_WORKER);
  settle(s);
  s.open_part("D-a", 3, rectangle_part());
  settle(s);
  HV_CHECK(s.displayed().has_value(), "the rectangle is shown");
  return s;
}

TEST(SessionLifecycle, PartReplacementsAndHistory) {
  // A row holds a function that makes its session, not the session itself, so no row sees what an
  // earlier one did.
  struct Row {
    const char* name;
    std::function<Session()> make;
    std::function<void(Session&)> act;
    std::vector<std::string> lines;  // appended by act
    bool shown_after;                // the displayed result is still there
    bool pending_after;
  };
  // The second row's lambda captures this by reference, so it has to outlive the table.
  sketch::Content no_extrusion = rectangle_part();
  no_extrusion.extrusion.reset();
  // Save As keeps part revision 3 but takes job revision 2. Its digest is also the one in the
  // late-reply test, where the same 40 × 20 × 10 mm rectangle belongs to D-x.
  const Row rows[] = {
      {"new part", shown_rectangle, [](Session& s) { s.new_part(); },
       {"New part D-s1-002 at revision 0."}, false, false},
      {"open a part without an extrusion", shown_rectangle,
       [&](Session& s) { s.open_part("D-n", 7, no_extrusion); }, {"Opened part D-n at revision 7."},
       false, false},
      {"save as keeps the shown model and rebuilds", shown_rectangle,
       [](Session& s) { s.part_saved_as_copy("D-b"); },
       {"Part D-a is now D-b (Save As gave it a new ID).",
        "R-s1-0002 · document D-b · revision 3 · job revision 2 · digest d7da1b8da02b · evaluator "
        "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu · queued for Local native worker: extrude "
        "40 × 20 mm, depth 10 mm."},
       true, true},
      {"undo with an empty history", shown_rectangle,
       [](Session& s) { EXPECT_FALSE(s.edit(edits::Undo{})->has_value()); },
       {}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session s = row.make();
    // Length and notice are taken before act. No update runs between act and the checks, so a
    // worker's reply cannot clear a pending job before it is checked.
    const std::size_t before = s.event_log().entries().size();
    const auto notice = s.notice();
    row.act(s);
    EXPECT_EQ(messages_from(s, before), row.lines);
    EXPECT_EQ(s.displayed().has_value(), row.shown_after);
    EXPECT_EQ(s.pending_job().has_value(), row.pending_after);
    EXPECT_EQ(s.notice(), notice);
  }
}

TEST(SessionLifecycle, SaveAsResetsTheSlotAndTheCopyIsRebuilt) {
  Session s = shown_rectangle();
  // The job slot moves to D-b at once, while the displayed result keeps its D-a stamp until the
  // rebuild is accepted.
  s.part_saved_as_copy("D-b");
  EXPECT_EQ(s.job_slot().document(), "D-b");
  EXPECT_EQ(s.displayed()->stamp.document, "D-a");
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_EQ(s.displayed()->stamp.document, "D-b");
  EXPECT_EQ(s.event_log().entries().back().kind, EventKind::accepted);
}

TEST(SessionLifecycle, UndoingTheExtrusionRebuildsNothing) {
  Session s = session_of(HV_WORKER);
  settle(s);
  // A sketch alone has nothing to rebuild, so the job comes from the SetDepth below. On a part
  // without an extrusion that edit adds one, hence the label "Extrude 10 mm" and revision 4.
  sketch::Content sketch_only = rectangle_part();
  sketch_only.extrusion.reset();
  s.open_part("D-u", 3, sketch_only);
  const auto edit = s.edit(sketch::part_edit::SetDepth{{10 * kMm}});
  ASSERT_TRUE(edit.has_value());
  ASSERT_EQ(*edit, (sketch::AcceptedEdit{"Extrude 10 mm", 4}));
  // The last entry is the queued job; the edit's own entry comes just before it.
  EXPECT_EQ(s.event_log().entries()[s.event_log().entries().size() - 2].message,
            "Extrude 10 mm (revision 4).");
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  const std::uint64_t jobs = s.job_counter();
  const std::size_t before = s.event_log().entries().size();

  // Undo moves the revision forward, from 4 to 5, and the redo below makes it 6. A revision number
  // is not used again for older content.
  EXPECT_TRUE(s.edit(edits::Undo{})->has_value());
  EXPECT_EQ(messages_from(s, before),
            (std::vector<std::string>{"Undo: Extrude 10 mm (new revision 5)."}));
  EXPECT_EQ(s.event_log().entries().back().kind, EventKind::edit);
  EXPECT_FALSE(s.has_extrusion());
  EXPECT_EQ(s.part().revision, 5u);
  EXPECT_EQ(s.job_counter(), jobs);
  EXPECT_FALSE(s.pending_job().has_value());
  EXPECT_EQ(s.notice(), std::nullopt);

  // Redo brings the extrusion back and rebuilds it.
  EXPECT_TRUE(s.edit(edits::Redo{})->has_value());
  EXPECT_EQ(s.event_log().entries()[before + 1].message, "Redo: Extrude 10 mm (new revision 6).");
  EXPECT_EQ(s.job_counter(), jobs + 1);
  ASSERT_TRUE(s.pending_job().has_value());
  EXPECT_EQ(s.pending_job()->part_revision, 6u);
  // With nothing left to redo the call still succeeds, but the optional inside its result is
  // empty.
  EXPECT_FALSE(s.edit(edits::Redo{})->has_value());
}

TEST(SessionLifecycle, AnEditRetiresTheRunningJobAndItsLateReplyIsIgnored) {
  // The probe goes straight to the real worker; a job sleeps one second first. That keeps the
  // first job pending when the edit arrives, and still gives real results later.
  FaultWorker sleepy(probe_real_then(std::string("/usr/bin/sleep 1\nexec '") + HV_WORKER + "' \"$@\""));
  Session s = session_of(sleepy.program);
  settle(s);
  s.open_part("D-x", 3, rectangle_part());
  ASSERT_TRUE(s.pending_job().has_value());
  // Copied now, because the edit replaces the pending job and the late reply needs the old stamp.
  const jobs::Stamp old = s.pending_job()->job.stamp;
  const std::size_t before = s.event_log().entries().size();

  ASSERT_TRUE(s.edit(sketch::part_edit::SetDepth{{12 * kMm}}).has_value());
  const std::vector<std::string> lines = messages_from(s, before);
  // The order matters: the edit, then the retirement of the old job, then the new job in the
  // queue.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Depth 10 to 12 mm (revision 4).");
  EXPECT_EQ(lines[1],
            "Retired R-s1-0001 (job revision 1) on Local native worker: superseded by revision 4. A "
            "reply for it will be ignored.");
  // Start and end are matched separately to leave out the digest and evaluator between them.
  EXPECT_TRUE(lines[2].starts_with("R-s1-0002 · document D-x · revision 4 · job revision 2 · digest "))
      << lines[2];
  EXPECT_TRUE(lines[2].ends_with("queued for Local native worker: extrude 40 × 20 mm, depth 12 mm."))
      << lines[2];
  EXPECT_EQ(s.event_log().entries()[before + 1].detail, "R-s1-0001");

  // The old job's reply, handed in as the smoke runs do.
  const jobs::Output prism =
      jobs::make_output<jobs::OperationKind::extrude>(jobs::Output::Prism{{40, 20, 10}, 8000});
  // The ignored reply must leave the pending job, the slot, the display and the notice as they
  // are, so they are compared with copies taken before it.
  const PendingJob pending = *s.pending_job();
  const auto notice = s.notice();
  s.handle_worker_event(JobRoute::local,
                        client::JobReply{client::WorkerResult{jobs::Reply{old, prism}, old}});
  EXPECT_EQ(s.event_log().entries().back().message,
            "Ignored a reply for R-s1-0001 (job revision 1, digest d7da1b8da02b) from Local native "
            "worker (8,000 mm³): not the active request (stale, late or duplicate).");
  EXPECT_EQ(s.event_log().entries().back().kind, EventKind::ignored);
  EXPECT_EQ(s.event_log().entries().back().detail, "R-s1-0001");
  ASSERT_TRUE(s.pending_job().has_value());
  EXPECT_EQ(s.pending_job()->job, pending.job);
  EXPECT_EQ(s.job_slot().pending(), pending.job);
  EXPECT_FALSE(s.displayed().has_value());
  EXPECT_EQ(s.notice(), notice);

  // The depth of 12 mm shows that the result comes from the second job, not from the 10 mm prism
  // handed in above.
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_EQ(s.displayed()->stamp, pending.job.stamp);
  EXPECT_EQ(s.displayed()->size_mm, (std::array<double, 3>{40, 20, 12}));
}

}  // namespace
}  // namespace hv::session
