/*
 * Pins the exact wording of the rebuild texts, along with the actions and revision that go with
 * them. Most tests compare a whole Attention, so a change to any of its fields shows up, not just
 * a change of summary. Contents come from simple_rectangle_content and operations from
 * checked_operation, the same call a real part goes through, while sketch problems are made by
 * hand with problem(). Since the failure texts are included in the expected strings, rewording
 * those for the local worker also breaks tests here.
 */
#include "workbench/session/rebuild_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "workbench/sketch/part_edits.hpp"

namespace hv::session {
namespace {

// Sets just the two fields the texts read and leaves the others value-initialised.
sketch::SketchProblem problem(std::uint8_t stage, std::string message) {
  sketch::SketchProblem p{};
  p.message = std::move(message);
  p.stage = stage;
  return p;
}

TEST(RebuildTexts, NotComputedByProblemKindAndDraft) {
  struct Row {
    const char* name;
    std::vector<sketch::SketchProblem> problems;
    std::optional<std::string> draft;
    std::string summary;
    std::string detail;
  };
  // The rows cover stages 0, 1 and 2, an empty problem list, and a draft. In the last row the
  // problem's own message is missing from the expected detail, which shows that the draft sentence
  // replaces it. The empty list leaves "Nothing was sent. " with its closing space.
  const Row rows[] = {
      {"open", {problem(0, "L3 ends free."), problem(0, "L4 ends free.")}, std::nullopt,
       "Revision 7 not computed: the sketch is not a closed profile yet",
       "Nothing was sent. L3 ends free. L4 ends free."},
      {"invalid", {problem(1, "C2 crosses L1.")}, std::nullopt,
       "Revision 7 not computed: the sketch geometry is invalid", "Nothing was sent. C2 crosses L1."},
      {"beyond the limits", {problem(2, "Too wide.")}, std::nullopt,
       "Revision 7 not computed: valid, but not displayable by this version",
       "Nothing was sent. Too wide."},
      {"no problem named", {}, std::nullopt,
       "Revision 7 not computed: the sketch is not a closed profile yet", "Nothing was sent. "},
      {"a draft", {problem(1, "C2 crosses L1.")}, "Draft, not computed (x): y.",
       "Revision 7 is a draft: not computed",
       "Draft, not computed (x): y. Revision 7 keeps its positions and relations so it can be "
       "repaired. Any solid shown is from an earlier revision and is stale; a pending reply for "
       "it was retired."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Attention notice = not_computed_notice("D-x", 7, row.problems, row.draft);
    // The document, the single dismiss action and the revision are the same for each row,
    // whichever branch built the notice.
    EXPECT_EQ(notice, (Attention{"D-x", row.summary, row.detail, {AttentionAction::dismiss}, 7}));
  }
}

TEST(RebuildTexts, DraftSentenceOnlyForASketchWithRelations) {
  // Lengths are in nanometres: 40'000'000 is the 40 mm that the queued line below prints.
  sketch::Content content = sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000});
  // The stage 2 problem is put first on purpose: the sentence must follow the list's order, not
  // the lowest stage.
  const PartOperation problems = std::vector<sketch::SketchProblem>{
      problem(2, "Too wide."), problem(0, "L3 ends free.")};
  // Without relations there is no draft, whatever the problems.
  EXPECT_EQ(draft_status_text(content, problems), std::nullopt);
  // Which relation it is does not matter; the function asks only whether the list is empty.
  content.sketch.relations = {
      sketch::SketchRelation{2, sketch::Fixed{sketch::PointRef::point(1), sketch::Axis::x}}};
  EXPECT_EQ(draft_status_text(content, problems),
            "Draft, not computed (valid, but beyond this version's display limits): Too wide. "
            "Nothing is sent until an edit makes it valid.");
  // From here on the content has relations, so each missing sentence is due to the operation: an
  // empty problem list, no solid, or an operation that can be sent.
  EXPECT_EQ(draft_status_text(content, std::vector<sketch::SketchProblem>{}), std::nullopt);
  EXPECT_EQ(draft_status_text(content, NoSolid{}), std::nullopt);
  EXPECT_EQ(draft_status_text(content, *checked_operation(sketch::simple_rectangle_content(
                                           {40'000'000}, {20'000'000}, {10'000'000}))),
            std::nullopt);
}

TEST(RebuildTexts, LocalWorkerNotReadyByProbeState) {
  struct Row {
    const char* name;
    ProbeState probe;
    std::string summary;
    std::string detail;
    std::vector<AttentionAction> actions;
  };
  // One row for each branch of the notice. ProbeReady has no row because the function's contract
  // excludes it.
  const Row rows[] = {
      {"probing", ProbeProbing{}, "Local worker is still being checked",
       "Revision 3 was not sent: the local worker is still being probed. Rebuild when it is ready.",
       {AttentionAction::rebuild}},
      {"unavailable", ProbeUnavailable{client::WorkerError{client::WorkerErrorKind::invalid_settings}},
       "Local worker unavailable: settings refused",
       "Revision 3 was not sent: The local worker settings were refused (its path or deadline). "
       "Nothing ran on the remote worker. Re-probe the local worker after fixing it, then Rebuild.",
       {AttentionAction::re_probe}},
      {"not probed", ProbeNotProbed{}, "Local worker not probed",
       "Revision 3 was not sent: the local worker has no valid probe. Re-probe the local worker, "
       "then Rebuild.",
       {AttentionAction::re_probe}},
  };
  // The "unavailable" row passes through both failure texts: the short one ends the summary, and
  // the long one sits in the middle of the detail.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(local_worker_not_ready_notice("D-x", 3, row.probe),
              (Attention{"D-x", row.summary, row.detail, row.actions, 3}));
  }
}

TEST(RebuildTexts, RefusedOnTheWayAsksForReProbeOrRebuild) {
  // A busy worker needs no fresh probe, so the flag is false and Rebuild is offered.
  const client::WorkerError busy{client::WorkerErrorKind::busy};
  EXPECT_EQ(local_refusal_notice("D-x", 4, busy, false),
            (Attention{"D-x", "Revision 4 was not sent: local worker still busy",
                       "Revision 4 was not sent to the local worker. The local worker is still busy "
                       "with an earlier request. Your edits and the last good model are kept. "
                       "Rebuild to send it again.",
                       {AttentionAction::rebuild}, 4}));
  // Refused settings are paired with a true flag, which moves the error's short text behind "Local
  // worker not ready" and offers Re-probe.
  const client::WorkerError settings{client::WorkerErrorKind::invalid_settings};
  EXPECT_EQ(local_refusal_notice("D-x", 4, settings, true),
            (Attention{"D-x", "Local worker not ready: settings refused",
                       "Revision 4 was not sent to the local worker. The local worker settings were "
                       "refused (its path or deadline). Re-probe the local worker, then Rebuild. "
                       "Your edits and the last good model are kept.",
                       {AttentionAction::re_probe}, 4}));
}

TEST(RebuildTexts, ProfileRefusalNamesTheWorker) {
  const Attention notice = profile_refusal_notice("D-x", 5, "The local worker");
  EXPECT_EQ(notice.summary, "Revision 5 not sent: this worker cannot extrude general profiles");
  // Only the start of the detail is pinned, up to the sentence that names the worker; the advice
  // after it can be reworded without touching this test.
  EXPECT_TRUE(notice.detail.starts_with(
      "Revision 5 was not sent: The local worker does not offer the profile operation, so it "
      "cannot extrude this sketch."))
      << notice.detail;
  EXPECT_EQ(notice.actions, std::vector<AttentionAction>{AttentionAction::dismiss});
  EXPECT_EQ(notice.revision, 5u);
}

TEST(RebuildTexts, QueuedLineNamesTheJobAndItsRoute) {
  // A lone rectangle at the origin becomes the plain extrude, which is why the expected line ends
  // in "extrude 40 × 20 mm, depth 10 mm.".
  const auto operation = checked_operation(
      sketch::simple_rectangle_content({40'000'000}, {20'000'000}, {10'000'000}));
  ASSERT_TRUE(operation.has_value());
  // The job revision is 2 while the line is asked for revision 9, so swapping the two would be
  // noticed.
  const auto job = jobs::build_job(
      "D-x", 2, "R-s1-0002", jobs::Target{"local", "hv-test", jobs::Backend::cpu}, *operation);
  ASSERT_TRUE(job.has_value());
  // The digest is taken from the job itself and cut to 12 characters, so the test checks the
  // shortening without fixing a hash value.
  EXPECT_EQ(local_queued_line(*job, 9, client::ComputeRoute::Local{}),
            "R-s1-0002 · document D-x · revision 9 · job revision 2 · digest " +
                job->stamp.input_sha256.substr(0, 12) +
                " · evaluator hv-test · queued for Local native worker: extrude 40 × 20 mm, depth "
                "10 mm.");
}

}  // namespace
}  // namespace hv::session
