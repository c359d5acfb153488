/*
 * Drives a Session through opening a part, asking the local worker for its solid and taking the
 * reply, and checks the event log, the notice, the pending job and the displayed result along the
 * way. A session begins with a probe of the worker in flight, and settle brings that probe, and
 * later a job, to its end. Tests that want a result therefore settle before open_part, which
 * queues a job by itself, and again before they read displayed(). The refusal tests stop earlier
 * and check that no request number was used up.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "client/unavailable_route.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using ui::EventKind;

// The head of the first row's queued line, up to " · queued for ". It holds the request, document,
// revisions, digest and evaluator, so a change to any of these parts shows up as a text mismatch.
constexpr const char* kIdentity =
    "R-s1-0001 · document D-x · revision 3 · job revision 1 · digest d7da1b8da02b · evaluator "
    "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu";

// Both rows describe the same 40 × 20 × 10 mm block of 8,000 mm³. Moving the rectangle off the
// origin turns the queued operation from an extrude into a profile, which changes the wording and
// adds an area.
TEST(LocalRebuild, OpeningAComputablePartQueuesItAndShowsTheResult) {
  struct Row {
    const char* name;
    sketch::Content content;
    std::string queued_tail;
    std::string accepted_tail;
    // Also the switch between the two kinds of row: 0 asks for the full queued text and no profile
    // result, any other value for the tail alone and a profile result.
    double area_mm2;  // 0 for the analytic prism
  };
  const Row rows[] = {
      {"rectangle at the origin", rectangle_part(), "extrude 40 × 20 mm, depth 10 mm.",
       "8,000 mm³ (Analytic prism · native worker · CPU f64 · not a general solid kernel).", 0},
      {"rectangle off the origin", rectangle_part(1, 0),
       "extrude profile: outer loop of 4 edges, 0 holes, depth 10 mm.",
       "area 800 mm², 8,000 mm³ (Extruded profile · native worker · CPU · exact area and volume, "
       "faceted display mesh).",
       800},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The probe has to finish before the part is opened. While it is in flight a rebuild is
    // refused with "Local worker is still being checked" and no job would be queued.
    Session s = session_of(HV_WORKER);
    settle(s);
    // Planted so that the check for no notice at the end proves an old one was removed, not that
    // none ever existed.
    testing::writable(s).notice =
        Attention{"D-s1-001", "an older notice", "", {AttentionAction::dismiss}, 0};
    s.open_part("D-x", 3, row.content);
    const auto& entries = s.event_log().entries();
    // The next check indexes size() - 2, which would wrap round to a huge unsigned index in a log
    // of fewer than two entries.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].message, "Opened part D-x at revision 3.");
    // Taken as a copy because it is read again after settle, which adds to the log and could
    // invalidate a reference into it.
    const ui::EventLogEntry queued = entries.back();
    EXPECT_EQ(queued.kind, EventKind::queued);
    EXPECT_EQ(queued.detail, "R-s1-0001");
    if (row.area_mm2 == 0) {
      EXPECT_EQ(queued.message,
                std::string(kIdentity) + " · queued for Local native worker: " + row.queued_tail);
    } else {
      // The profile's digest is its own.
      EXPECT_TRUE(queued.message.ends_with(" · queued for Local native worker: " + row.queued_tail))
          << queued.message;
    }
    ASSERT_TRUE(s.pending_job().has_value());
    EXPECT_EQ(s.pending_job()->part_revision, 3u);
    // The status is 2 while the job is pending and 1 once its result has been accepted, as the end
    // of the loop checks.
    EXPECT_EQ(s.result_status(), 2);

    settle(s);
    const ui::EventLogEntry accepted = s.event_log().entries().back();
    EXPECT_EQ(accepted.kind, EventKind::accepted);
    EXPECT_EQ(accepted.detail, "R-s1-0001");
    // The accepted line is rebuilt from the queued one. Cutting at " · queued for " and then at "
    // · evaluator " leaves, in the first row, "R-s1-0001 · document D-x · revision 3 · job
    // revision 1 · digest d7da1b8da02b". This ties both lines to the same digest without spelling
    // out the profile's.
    const std::string queued_head = queued.message.substr(0, queued.message.find(" · queued for "));
    EXPECT_EQ(accepted.message, queued_head.substr(0, queued_head.find(" · evaluator ")) +
                                    " · ran on Local native worker · evaluator " +
                                    "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu · " +
                                    row.accepted_tail);
    ASSERT_TRUE(s.displayed().has_value());
    EXPECT_EQ(s.displayed()->size_mm, (std::array<double, 3>{40, 20, 10}));
    EXPECT_EQ(s.displayed()->volume_mm3, 8000);
    EXPECT_EQ(s.displayed()->part_revision, 3u);
    EXPECT_EQ(s.displayed()->profile_result.has_value(), row.area_mm2 != 0);
    if (s.displayed()->profile_result) {
      // 40 mm × 20 mm; times the depth of 10 mm this gives the volume checked above.
      EXPECT_EQ(s.displayed()->profile_result->area_mm2, 800);
    }
    EXPECT_EQ(s.notice(), std::nullopt);
    EXPECT_FALSE(s.pending_job().has_value());
    EXPECT_EQ(s.result_status(), 1);
  }
}

// Two points joined by a line: an open chain.
sketch::Content open_chain(bool with_relation) {
  // Entities and relations draw their ids from one sequence, and last_id must be the highest in
  // use: 3 for two points and a line, 4 once the relation is added.
  sketch::Content c;
  c.sketch.entities = {{1, sketch::Point{{0, 0}}},
                       {2, sketch::Point{{10 * static_cast<std::int64_t>(kMm), 0}}},
                       {3, sketch::Line{1, 2}}};
  c.sketch.last_id = 3;
  // The relation decides which refusal follows: with it the open sketch counts as a draft, without
  // it the revision is merely not computed.
  if (with_relation) {
    c.sketch.relations = {{4, sketch::Horizontal{sketch::PointRef::point(1), sketch::PointRef::point(2)}}};
    c.sketch.last_id = 4;
  }
  // The depth is set so that the open outline is what gets refused; without an extrusion the
  // answer would be "the part has no solid".
  c.extrusion = sketch::PartExtrusion{10 * kMm};
  return c;
}

// A session whose probe has already ended, so that a rebuild gets past the check for a probe in
// flight.
Session probed_session() {
  Session s = session_of(HV_WORKER);
  settle(s);
  return s;
}

// The route stands in for a worker whose settings were refused, so no settle is needed: the failed
// probe is already in the log when the session is returned.
Session unavailable_session() {
  return session_over(std::make_unique<client::UnavailableRoute>(
      client::WorkerError{client::WorkerErrorKind::invalid_settings}));
}

TEST(LocalRebuild, RefusalsLeaveANoticeAndOneLine) {
  struct Row {
    const char* name;
    // A factory, not a session, so that each row gets a fresh one inside the loop and the "while
    // probing" row is still probing when its part is opened.
    std::function<Session()> make;
    sketch::Content content;
    std::string summary;
    std::optional<EventKind> kind;  // none: nothing logged
    std::string detail_start;
    std::vector<AttentionAction> actions;
  };
  sketch::Content no_extrusion = rectangle_part();
  no_extrusion.extrusion.reset();
  const Row rows[] = {
      {"no extrusion", probed_session, no_extrusion, "the part has no solid", std::nullopt, "", {}},
      {"while probing", [] { return session_of(HV_WORKER); }, rectangle_part(),
       "Local worker is still being checked", EventKind::disconnected,
       "Revision 3 was not sent: the local worker is still being probed. Rebuild when it is ready.",
       {AttentionAction::rebuild}},
      {"a draft", probed_session, open_chain(true), "Revision 3 is a draft: not computed",
       EventKind::info, "Draft, not computed (the sketch is not a closed profile yet): ",
       {AttentionAction::dismiss}},
      {"not closed, no relations", probed_session, open_chain(false),
       "Revision 3 not computed: the sketch is not a closed profile yet", EventKind::info,
       "Nothing was sent. ", {AttentionAction::dismiss}},
      {"settings refused", unavailable_session, rectangle_part(),
       "Local worker unavailable: settings refused", EventKind::disconnected,
       "Revision 3 was not sent: The local worker settings were refused (its path or deadline). "
       "Nothing ran on the remote worker. Re-probe the local worker after fixing it, then Rebuild.",
       {AttentionAction::re_probe}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session s = row.make();
    s.open_part("D-x", 3, row.content);
    // Counted after open_part, which makes an attempt of its own and may log it. The checks below
    // then measure the explicit rebuild alone.
    const std::size_t before = s.event_log().entries().size();
    const std::uint64_t generation = s.supersede_generation();
    const auto outcome = s.rebuild_local();
    // Must stop the test on success, since error() may not be read from an outcome that holds a
    // value.
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), row.summary);
    // Still 0 after both the open and the rebuild: a refused attempt takes no request number, so
    // the first job really sent would be number 1.
    EXPECT_EQ(s.job_counter(), 0u);
    EXPECT_EQ(s.supersede_generation(), generation);
    EXPECT_FALSE(s.pending_job().has_value());
    // A part without an extrusion is refused through the return value alone, with neither a log
    // line nor a notice.
    if (!row.kind) {
      EXPECT_EQ(s.event_log().entries().size(), before);
      EXPECT_EQ(s.notice(), std::nullopt);
      continue;
    }
    ASSERT_EQ(s.event_log().entries().size(), before + 1);
    const ui::EventLogEntry& line = s.event_log().entries().back();
    EXPECT_EQ(line.kind, *row.kind);
    ASSERT_TRUE(s.notice().has_value());
    EXPECT_EQ(s.notice()->summary, row.summary);
    EXPECT_EQ(s.notice()->document, "D-x");
    EXPECT_EQ(s.notice()->revision, 3u);
    EXPECT_EQ(s.notice()->actions, row.actions);
    // The log line and the notice carry the same text, so the prefix check that follows covers
    // both. A prefix is enough because the draft row goes on with the sketch's own problem.
    EXPECT_EQ(line.message, s.notice()->detail);
    EXPECT_TRUE(s.notice()->detail.starts_with(row.detail_start)) << s.notice()->detail;
  }
}

// The notice is expected after open_part alone. Its detail is the draft sentence followed by fixed
// text about what is kept and what is stale, so the two cannot drift apart.
TEST(LocalRebuild, DraftDetailNamesTheProblemAndItsRepair) {
  Session s = probed_session();
  s.open_part("D-x", 3, open_chain(true));
  const auto draft = s.draft_status_text();
  ASSERT_TRUE(draft.has_value());
  EXPECT_TRUE(draft->ends_with(" Nothing is sent until an edit makes it valid.")) << *draft;
  ASSERT_TRUE(s.notice().has_value());
  EXPECT_EQ(s.notice()->detail,
            *draft +
                " Revision 3 keeps its positions and relations so it can be repaired. Any "
                "solid shown is from an earlier revision and is stale; a pending reply for it "
                "was retired.");
  // Without relations there is no draft sentence.
  s.open_part("D-y", 3, open_chain(false));
  EXPECT_EQ(s.draft_status_text(), std::nullopt);
}

// The operation the session keeps follows every change of the content, also those that keep
// the revision (an Open at the same revision, a test's write); the job a rebuild queues and the
// draft sentence read the same one.
TEST(LocalRebuild, TheKeptOperationFollowsEveryChangeOfTheContent) {
  // Reduces the operation to a short text for the table. A profile's depth is left out, so the
  // "written depth" row reads "profile" before and after; the comparison with operation_for_part
  // is what notices a depth that was not followed.
  const auto shape = [](const PartOperation& operation) -> std::string {
    if (std::holds_alternative<NoSolid>(operation)) return "no solid";
    if (std::holds_alternative<std::vector<sketch::SketchProblem>>(operation)) return "problems";
    const auto& op = std::get<jobs::Operation>(operation);
    if (const auto* extrude = std::get_if<jobs::Operation::Extrude>(&op)) {
      return fmt::format("extrude, depth {} mm", extrude->depth_mm);
    }
    return op.kind() == jobs::OperationKind::profile ? "profile" : "another kind";
  };
  struct Row {
    const char* name;
    std::function<void(Session&)> change;
    std::string shape;
    bool draft;
  };
  // The order matters, because the rows run on one session and each starts from the state the last
  // one left. Undo goes from 25 back to 10 mm, Redo needs that Undo, and the written depth needs
  // the extrusion that the Open before it brought back.
  const Row rows[] = {
      {"a typed depth",
       [](Session& s) { (void)s.edit(edits::TypedDimension{sketch::PartDimension::depth, "25"}); },
       "extrude, depth 25 mm", false},
      {"Undo", [](Session& s) { (void)s.edit(edits::Undo{}); }, "extrude, depth 10 mm", false},
      {"Redo", [](Session& s) { (void)s.edit(edits::Redo{}); }, "extrude, depth 25 mm", false},
      {"a written content at the same revision",
       [](Session& s) { writable(s).part.content = open_chain(true); }, "problems", true},
      {"an Open at the same revision",
       [](Session& s) { s.open_part("D-y", s.part().revision, rectangle_part(1, 0)); }, "profile",
       false},
      {"a written depth at the same revision",
       [](Session& s) { writable(s).part.content.extrusion->depth_nm = 4 * kMm; }, "profile",
       false},
      {"a new part", [](Session& s) { s.new_part(); }, "no solid", false},
  };
  Session s = probed_session();
  s.open_part("D-x", 3, rectangle_part());
  ASSERT_EQ(shape(s.part_operation()), "extrude, depth 10 mm");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.change(s);
    // Works the operation out afresh from the present content; a kept operation left over from
    // before the change would differ.
    EXPECT_EQ(s.part_operation(), operation_for_part(s.part().content));
    EXPECT_EQ(shape(s.part_operation()), row.shape);
    EXPECT_EQ(s.draft_status_text().has_value(), row.draft);
    // Rows ending in "problems" or "no solid" have no operation to send, so they skip the rebuild.
    if (const auto* operation = std::get_if<jobs::Operation>(&s.part_operation())) {
      // A rebuild sends the kept operation.
      ASSERT_TRUE(s.rebuild_local().has_value());
      ASSERT_TRUE(s.pending_job().has_value());
      EXPECT_EQ(s.pending_job()->job.operation, *operation);
    }
  }
}

TEST(LocalRebuild, ProbeThatCannotStartAndReProbeWhileBusy) {
  Session unavailable = unavailable_session();
  // Both entries are written while the session is being made; the second reports the probe that
  // could not start.
  ASSERT_EQ(unavailable.event_log().entries().size(), 2u);
  const ui::EventLogEntry& line = unavailable.event_log().entries()[1];
  EXPECT_EQ(line.message,
            "Local worker probe could not start: The local worker settings were refused (its path "
            "or deadline).");
  EXPECT_EQ(line.kind, EventKind::disconnected);
  EXPECT_EQ(probe_state_text(unavailable.probe_state()), "unavailable (settings refused)");

  // Left unsettled on purpose, so the second probe request meets the first one still running. It
  // gets an info line and the state stays at probing.
  Session probing = session_of(HV_WORKER);
  probing.probe_local(false);
  EXPECT_EQ(probing.event_log().entries().back().message,
            "Local worker is busy; probe it again when it is idle.");
  EXPECT_EQ(probing.event_log().entries().back().kind, EventKind::info);
  EXPECT_TRUE(std::holds_alternative<ProbeProbing>(probing.probe_state()));
}

// open_part queues R-s1-0001 and the rebuild replaces it before any reply is taken in.
TEST(LocalRebuild, TwoRebuildsInARowAdvanceTheCounters) {
  Session s = probed_session();
  s.open_part("D-x", 3, rectangle_part());
  const auto second = s.rebuild_local();
  ASSERT_TRUE(second.has_value());
  // This is the job revision, which counts requests; the part itself stays at revision 3.
  EXPECT_EQ(second->revision, 2u);
  EXPECT_EQ(second->request, "R-s1-0002");
  // The retirement is logged before the new job's queued line, hence the last entry but one.
  EXPECT_EQ(s.event_log().entries()[s.event_log().entries().size() - 2].message,
            "Retired R-s1-0001 (job revision 1) on Local native worker: superseded by a new "
            "request. A reply for it will be ignored.");
  EXPECT_EQ(s.job_slot().pending()->stamp, *second);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  // The result shown must carry the second stamp, whatever became of the retired first job.
  EXPECT_EQ(s.displayed()->stamp, *second);
}

TEST(LocalRebuild, ShortDigestAndOperationComparison) {
  EXPECT_EQ(short_digest("abc"), "abc");
  // Cut to 12 characters, the length seen in the log lines; a shorter digest stays whole.
  EXPECT_EQ(short_digest("0123456789abcdef"), "0123456789ab");
  using jobs::Operation;
  const auto extrude = [](double w) {
    return jobs::make_operation<jobs::OperationKind::extrude>(Operation::Extrude{w, 20, 10});
  };
  EXPECT_FALSE(operation_changed(extrude(40), extrude(40)));
  EXPECT_TRUE(operation_changed(extrude(40), extrude(41)));
  // NaN is unequal to itself, so an operation holding one counts as changed even against its twin.
  EXPECT_TRUE(operation_changed(extrude(std::nan("")), extrude(std::nan(""))));
  const auto profile = checked_operation(rectangle_part(1, 0));
  ASSERT_TRUE(profile.has_value());
  // Operations of different kinds count as changed.
  EXPECT_TRUE(operation_changed(extrude(40), *profile));
}

}  // namespace
}  // namespace hv::session
