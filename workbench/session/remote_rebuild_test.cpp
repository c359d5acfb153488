/*
 * Drives a session through remote rebuilds, from the request over the account's setting and the
 * user's answer to the job, its result or its explanation, and compares the exact texts along with
 * counts of account requests and remote contacts. Most tests use a SimulatedRebuild, where
 * settle_account brings in the account's replies and tick moves the session's clock, so the order
 * of those calls is the order of events under test. A request first reads the stored setting:
 * undecided opens a question, allowed leads to a job, local only ends it with a notice. States
 * that are awkward to reach through the session's calls are written with testing::writable. The
 * last two tests log in to a loopback ssh server and poll in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "client/testing/route_testing.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/process.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/session.hpp"
#include "workbench/session/testing/remote_testing.hpp"
#include "workbench/session/testing/session_access.hpp"

namespace hv::session {
namespace {

using namespace std::chrono_literals;
using client::ComputeAccess;
using testing::AccountRoot;
using testing::kMm;
using testing::RemoteSession;
using testing::SimulatedRebuild;

// How refusals and notices name the simulated target. The log line of a queued job says "Simulated
// remote worker" instead, so this constant does not fit there.
constexpr const char* kLabel = "Simulated remote (demo option, no network)";

// The number in front is part of what lines() returns for an entry. The status notice shows a
// message without it, which is why later checks prepend "8 " to a text they also compare with the
// notice.
const std::string kRequested =
    "8 Rebuild on Simulated remote (demo option, no network) requested for revision 3: reading "
    "the account's remote compute setting first.";

// A question belongs to the revision it was asked for. The edit takes the part from 3 to 4 and
// closes the question at once, while the log line about the withdrawal comes with the next tick.
TEST(RemoteRebuild, AnUndecidedAccountIsAskedAndAnEditWithdrawsTheQuestion) {
  SimulatedRebuild t;
  // Log size before the action: lines(from) then gives just the entries added since, whatever the
  // fixture logged while it was set up. The other tests use the same pattern.
  const std::size_t from = t.r.size();
  ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
  EXPECT_EQ(t.r.lines(from), std::vector<std::string>{kRequested});
  EXPECT_EQ(t.s.remote_request_phase(), RemoteRequestPhase::reading_setting);
  EXPECT_FALSE(t.s.remote_question_open());
  // Brings in the reply to the read. Because the stored setting is undecided, the request moves
  // from reading_setting to asking_user and no job is made.
  t.settle_account();
  EXPECT_TRUE(t.s.remote_question_open());
  EXPECT_EQ(t.s.remote_request_phase(), RemoteRequestPhase::asking_user);
  EXPECT_EQ(t.s.remote_setting(), RemoteComputeSetting{SettingKnown{ComputeAccess::undecided}});
  EXPECT_FALSE(t.s.pending_job().has_value());
  EXPECT_EQ(t.s.remote_contact_count(), 1u);  // the Connect alone

  // Every tick leaves a question that still holds alone.
  t.tick(1400);
  EXPECT_TRUE(t.s.remote_question_open());

  ASSERT_TRUE(t.s.edit(sketch::part_edit::SetDepth{{12 * kMm}}));
  ASSERT_EQ(t.s.part().revision, 4u);
  EXPECT_FALSE(t.s.remote_question_open());
  // No tick has run since the edit, yet the answer is already turned down, so a consent to
  // revision 3 cannot send revision 4.
  EXPECT_FALSE(t.s.answer_remote_compute_question(RemoteComputeAnswer::allow));
  // Taken after the edit and the late answer, so the withdrawal has to be the one line that the
  // tick adds.
  const std::size_t edited = t.r.size();
  const std::uint64_t sent = t.requests();
  t.tick(1401);
  const std::string withdrawn =
      "The remote rebuild of revision 3 was withdrawn: you edited the part. Nothing was sent.";
  EXPECT_EQ(t.r.lines(edited), std::vector<std::string>{"8 " + withdrawn});
  EXPECT_EQ(t.s.status_notice(), withdrawn);
  EXPECT_FALSE(t.s.remote_request().has_value());
  // Withdrawing costs nothing outside the session: no further account request, and the contact
  // count stays at the one from Connect.
  EXPECT_EQ(t.requests(), sent);
  EXPECT_EQ(t.s.remote_contact_count(), 1u);
}

// Without an edit's kept reason the withdrawal names what changed.
TEST(RemoteRebuild, AQuestionThatNoLongerHoldsIsWithdrawnWithItsReason) {
  // Each change is made while the question is open. The reason is the part of the message between
  // "was withdrawn: " and ". Nothing was sent."
  struct Row {
    const char* name;
    std::function<void(SimulatedRebuild&)> change;
    const char* reason;
  };
  const Row rows[] = {
      {"the revision", [](SimulatedRebuild& t) { testing::writable(t.s).part.revision = 4; },
       "the part changed (revision 3 is now 4)"},
      {"the part", [](SimulatedRebuild& t) { testing::writable(t.s).part.id = "D-other"; },
       "the part was replaced"},
      {"the dimensions",
       [](SimulatedRebuild& t) {
         // The id and the revision stay as they were, so a comparison of those two alone would
         // miss this change; the content has to be compared as well.
         testing::writable(t.s).part.content = testing::rectangle_part(5, 0);
       },
       "the part's dimensions changed"},
      {"the pinned target",
       [](SimulatedRebuild& t) {
         // Still a connected state, but with a default target. The reason therefore names the
         // target and not a lost connection, which the Disconnect row covers.
         testing::writable(t.s).remote.connection = remote::Connected{jobs::Target{}};
       },
       "the pinned target changed"},
      {"Disconnect", [](SimulatedRebuild& t) { ASSERT_TRUE(t.s.disconnect_remote()); },
       "the remote worker was disconnected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new session for each row, since a withdrawn request and a changed part would otherwise
    // carry over into the next one.
    SimulatedRebuild t;
    ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
    t.settle_account();
    ASSERT_TRUE(t.s.remote_question_open());
    row.change(t);
    // Measured after the change, because a row such as Disconnect acts through the session and may
    // log lines of its own. Below, just the last new line is compared, so others may come before
    // it.
    const std::size_t from = t.r.size();
    t.tick(1400);
    const std::string text = fmt::format(
        "The remote rebuild of revision 3 was withdrawn: {}. Nothing was sent.", row.reason);
    ASSERT_FALSE(t.r.lines(from).empty());
    EXPECT_EQ(t.r.lines(from).back(), "8 " + text);
    EXPECT_FALSE(t.s.remote_request().has_value());
  }
}

// Allow takes two round trips before anything is sent: the choice is stored, then read back, and
// the job is queued on what the read returns. The phase goes from storing_choice through the read
// to no request at all, and from then on pending_job carries the work.
TEST(RemoteRebuild, AllowIsStoredReadAgainAndOnlyThenSent) {
  SimulatedRebuild t;
  ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
  t.settle_account();
  ASSERT_TRUE(t.s.remote_question_open());
  const std::uint64_t before = t.requests();
  const std::size_t from = t.r.size();
  EXPECT_TRUE(t.s.answer_remote_compute_question(RemoteComputeAnswer::allow));
  EXPECT_EQ(t.s.remote_request_phase(), RemoteRequestPhase::storing_choice);
  // Answering closes the question right away, without waiting for the store's reply, so the same
  // question cannot be answered twice.
  EXPECT_FALSE(t.s.remote_question_open());
  t.settle_account();
  EXPECT_EQ(t.requests(), before + 2);  // one store, one read
  const auto lines = t.r.lines(from);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "8 Remote compute for this account: allowed. Change it any time with Remote compute "
            "setting\u2026.");
  // The digest is not spelled out: this check covers the text up to it and the next one the text
  // after it.
  EXPECT_TRUE(lines[1].starts_with("1 R-s1-0001 · document " + t.s.part().id +
                                   " · revision 3 · job revision 1 · digest "))
      << lines[1];
  EXPECT_TRUE(lines[1].ends_with(
      " · evaluator simulated-remote-analytic-v1 · queued for Simulated remote worker (demo "
      "option, no network) (remote compute allowed for this account; the client checks the "
      "setting again before it starts ssh): extrude 40 × 20 mm, depth 10 mm."))
      << lines[1];
  // The entry's detail holds the bare request id, which ties the log line to its job without
  // parsing the message.
  EXPECT_EQ(t.s.event_log().entries().back().detail, "R-s1-0001");
  ASSERT_TRUE(t.s.remote_job_runs());
  EXPECT_EQ(t.s.pending_job()->access, ComputeAccess::allow_remote);
  // Connect was the first contact and the queued job is the second; it is counted although no
  // answer has come yet.
  EXPECT_EQ(t.s.remote_contact_count(), 2u);
  EXPECT_EQ(t.account.stored(), ComputeAccess::allow_remote);
  EXPECT_FALSE(t.s.remote_request().has_value());

  // The simulated answer takes 1500 ms from queueing: at 1499 ms nothing is displayed, and one
  // more millisecond brings the result.
  t.tick(t.clock + 1499);
  EXPECT_FALSE(t.s.displayed().has_value());
  t.tick(t.clock + 1);
  ASSERT_TRUE(t.s.displayed().has_value());
  EXPECT_EQ(analytic_prism_provenance(t.s.displayed()->compute_route),
            "Simulated result · simulated remote worker, no network");
  EXPECT_EQ(t.s.displayed()->part_revision, 3u);
}

// The stored Allow is read again; another process changed it to local only in between.
TEST(RemoteRebuild, TheReadAfterTheStoreDecides) {
  SimulatedRebuild t;
  ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
  t.settle_account();
  ASSERT_TRUE(t.s.answer_remote_compute_question(RemoteComputeAnswer::allow));
  // Has to follow the answer. The store is then already under way and gets its reply, and just the
  // read that comes after it is held back, which leaves a gap for the other process to write in.
  t.s.hold_account_requests(true);
  t.settle_account();  // the store's reply; the read it asks for is held
  ASSERT_EQ(t.s.remote_request_phase(), RemoteRequestPhase::reading_setting);
  ASSERT_NE(t.s.account_thread().held_requests(), nullptr);
  // The one held request is the read. Without this check the test could pass with the read already
  // done before the other process wrote.
  EXPECT_EQ(t.s.account_thread().held_requests()->size(), 1u);
  // Goes from the Allow just stored to local only. It shows that the choice did reach the store,
  // and that the session's own memory of the answer must not decide.
  EXPECT_EQ(t.account.other_process_stores("allow_remote", "local_only"), "stored");
  t.s.hold_account_requests(false);
  t.settle_account();
  ASSERT_TRUE(t.s.notice().has_value());
  EXPECT_EQ(t.s.notice()->summary, "Remote compute is local only: nothing was sent");
  EXPECT_EQ(t.s.notice()->detail,
            "Remote compute is set to local only for this account, so nothing was sent to "
            "Simulated remote (demo option, no network). To change it, use Remote compute "
            "setting\u2026 (in the status bar, or search for it).");
  EXPECT_EQ(t.s.notice()->actions, (std::vector<AttentionAction>{AttentionAction::change_setting,
                                                                 AttentionAction::dismiss}));
  EXPECT_EQ(t.s.notice()->revision, 3u);
  EXPECT_FALSE(t.s.pending_job().has_value());
  // Still the Connect alone: the user said Allow in this session, but the later read said local
  // only, so no job was made and the simulated worker has nothing running.
  EXPECT_EQ(t.s.remote_contact_count(), 1u);
  EXPECT_FALSE(t.s.remote().simulated_remote()->running_for().has_value());
  EXPECT_FALSE(t.s.remote_request().has_value());
}

// The link is lost between the request and the reply to its read. The connection was good when the
// request was accepted, so the loss can only show when the allowed job is about to be sent.
TEST(RemoteRebuild, ALinkDroppedAfterConnectRefusesTheAllowedJob) {
  SimulatedRebuild t;
  // Written straight to the account's store, so the read finds an allowed setting and no question
  // comes up. Later tests prepare a job the same way.
  t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
  ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
  ASSERT_TRUE(t.s.simulate_remote_disconnect());
  t.settle_account();
  ASSERT_TRUE(t.s.notice().has_value());
  EXPECT_EQ(t.s.notice()->summary,
            std::string("Remote rebuild not sent: could not reach or use ") + kLabel);
  // The cause stands in the middle of the detail and is left open: just the start and the end are
  // compared.
  EXPECT_TRUE(t.s.notice()->detail.starts_with(std::string("Revision 3 was not sent to ") + kLabel +
                                               ". Could not reach or use "))
      << t.s.notice()->detail;
  EXPECT_TRUE(t.s.notice()->detail.ends_with(
      " Your edits and the last good result are kept. Nothing ran on this computer instead. "
      "Connect again or Cancel."))
      << t.s.notice()->detail;
  EXPECT_EQ(t.s.notice()->actions,
            (std::vector<AttentionAction>{AttentionAction::connect, AttentionAction::dismiss}));
  EXPECT_EQ(t.r.lines().back(), "3 " + t.s.notice()->detail);
  EXPECT_EQ(t.r.connection(), "not connected");
  EXPECT_FALSE(t.s.pending_job().has_value());
  // The job was refused before it existed, so there is no record of a last remote job either,
  // unlike a job that was queued and then retired or cancelled.
  EXPECT_FALSE(t.s.last_remote_job().has_value());
  EXPECT_EQ(t.s.remote_contact_count(), 1u);
}

// Two ways to decline. Local only is a choice and is stored; cancel stores nothing, so the account
// stays undecided. Both end the request inside the call that gives the answer.
TEST(RemoteRebuild, LocalOnlyAndCancelAnswers) {
  {
    SCOPED_TRACE("local only");
    SimulatedRebuild t;
    ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
    t.settle_account();
    const std::uint64_t before = t.requests();
    const std::size_t from = t.r.size();
    EXPECT_TRUE(t.s.answer_remote_compute_question(RemoteComputeAnswer::local_only));
    // Checked before the store has replied: the request does not wait for it, because no later
    // read could lead to a job.
    EXPECT_FALSE(t.s.remote_request().has_value());
    t.settle_account();
    EXPECT_EQ(t.requests(), before + 1);  // the store alone
    const std::string text =
        "Remote compute for this account: local only. Change it any time with Remote compute "
        "setting\u2026.";
    EXPECT_EQ(t.r.lines(from), std::vector<std::string>{"8 " + text});
    // The notice has an extra sentence that the log line lacks, as it also has to tell what became
    // of the rebuild.
    EXPECT_EQ(t.s.status_notice(), text + " Nothing was sent.");
    EXPECT_EQ(t.account.stored(), ComputeAccess::local_only);
    EXPECT_FALSE(t.s.pending_job().has_value());
  }
  // The value 7 matches no named answer used here. It has to end like cancel, so an unexpected
  // value can neither count as consent nor store a choice.
  for (const auto answer : {RemoteComputeAnswer::cancel, static_cast<RemoteComputeAnswer>(7)}) {
    SCOPED_TRACE(static_cast<int>(answer));
    SimulatedRebuild t;
    ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
    t.settle_account();
    const std::uint64_t before = t.requests();
    const std::size_t from = t.r.size();
    EXPECT_TRUE(t.s.answer_remote_compute_question(answer));
    const std::string text = "Remote compute is still not chosen for this account; nothing was sent.";
    EXPECT_EQ(t.r.lines(from), std::vector<std::string>{"8 " + text});
    EXPECT_EQ(t.s.status_notice(), text);
    // No settle_account is needed in this branch, since cancel makes no account request that could
    // be waiting for a reply.
    EXPECT_EQ(t.requests(), before);
    EXPECT_FALSE(t.s.remote_request().has_value());
    // The first answer used up the question, so an Allow that follows it is refused and the stored
    // setting stays undecided.
    EXPECT_FALSE(t.s.answer_remote_compute_question(RemoteComputeAnswer::allow));
    EXPECT_EQ(t.account.stored(), ComputeAccess::undecided);
  }
}

// A reply for an older number leaves the current request alone.
TEST(RemoteRebuild, OnlyTheReplyWithTheRequestsNumberMovesIt) {
  SimulatedRebuild t;
  ASSERT_TRUE(t.s.request_remote_rebuild().has_value());
  // The request moved on to a newer number: the reply to its read is an older one's.
  ++testing::writable(t.s).remote_request->account_request;
  t.settle_account();
  ASSERT_TRUE(t.s.remote_request().has_value());
  // An undecided reply with the right number would have moved the request to asking_user, as in
  // the first test. It stays in reading_setting because the numbers differ by one.
  EXPECT_EQ(t.s.remote_request()->phase, RemoteRequestPhase::reading_setting);
  EXPECT_EQ(t.s.remote_setting(), RemoteComputeSetting{SettingKnown{ComputeAccess::undecided}});
}

// One row for each reason to turn a request down at once. Some rows break two conditions together,
// and the text they expect shows which check comes first.
TEST(RemoteRebuild, Refusals) {
  const std::string not_closed =
      "Nothing is closed yet: close a chain of lines, or draw a rectangle or a circle.";
  struct Row {
    const char* name;
    remote::RemoteEndpoint endpoint;
    std::function<void(SimulatedRebuild&)> setup;
    std::string refusal;
  };
  const auto none = [](SimulatedRebuild&) {};
  // A single point is no closed profile. The lambda serves two rows: alone it gives the sketch
  // problem, and with a relation added it gives the draft.
  const auto open_point = [](SimulatedRebuild& t) {
    testing::writable(t.s).part.content = sketch::Content{};
    testing::writable(t.s).part.content.sketch.entities = {sketch::Entity{1, sketch::Point{}}};
    testing::writable(t.s).part.content.sketch.last_id = 1;
    // An extrusion is present, so these rows are refused for their sketch and not for the missing
    // Boss-Extrude1.
    testing::writable(t.s).part.content.extrusion = sketch::PartExtrusion{10 * kMm};
  };
  const Row rows[] = {
      {"no remote target", remote::NoRemote{}, none, std::string(kNoRemoteConfigured)},
      {"a draft", remote::Simulated{},
       [&](SimulatedRebuild& t) {
         // Point, relation and a lost connection together: the refusal names the draft, so that
         // check comes before the one for the connection.
         open_point(t);
         testing::writable(t.s).part.content.sketch.relations = {
             sketch::SketchRelation{2, sketch::Fixed{sketch::PointRef::point(1), sketch::Axis::x}}};
         // Entities and relations draw on one run of ids. The point has 1 and the relation 2, so
         // last_id has to rise to 2 with it.
         testing::writable(t.s).part.content.sketch.last_id = 2;
         testing::writable(t.s).remote.connection = remote::NotConnected{};
       },
       "Draft, not computed (the sketch is not a closed profile yet): " + not_closed +
           " Nothing is sent until an edit makes it valid."},
      {"a remote job runs, before the connection", remote::Simulated{},
       [](SimulatedRebuild& t) {
         // Both a lost connection and a running remote job are set up. The expected text names the
         // job, so that check must come before the connection's.
         testing::writable(t.s).remote.connection = remote::NotConnected{};
         testing::writable(t.s).pending_job = PendingJob{
             {}, client::ComputeRoute::Simulated{}, 3, 0, JobRoute::remote, ComputeAccess::allow_remote};
       },
       "A remote rebuild is already running."},
      {"a request waits", remote::Simulated{},
       [](SimulatedRebuild& t) { ASSERT_TRUE(t.s.request_remote_rebuild().has_value()); },
       "A remote rebuild is already being checked."},
      {"connecting", remote::Simulated{},
       [](SimulatedRebuild& t) { testing::writable(t.s).remote.connection = remote::Connecting{}; },
       std::string("Still connecting to ") + kLabel + "."},
      {"not connected", remote::Simulated{},
       [](SimulatedRebuild& t) {
         testing::writable(t.s).remote.connection = remote::NotConnected{};
       },
       std::string("Not connected to ") + kLabel + ". Connect first (a probe with no part data)."},
      {"a failed connection", remote::Simulated{},
       [](SimulatedRebuild& t) {
         // A failed connection gives the same refusal as none at all; the io error is not repeated
         // in it.
         testing::writable(t.s).remote.connection =
             remote::ConnectionFailed{client::WorkerError{client::WorkerErrorKind::io}};
       },
       std::string("Not connected to ") + kLabel + ". Connect first (a probe with no part data)."},
      {"no extrusion", remote::Simulated{},
       [](SimulatedRebuild& t) { testing::writable(t.s).part.content.extrusion.reset(); },
       "The part has no solid to rebuild: there is no Boss-Extrude1 yet."},
      {"a sketch problem", remote::Simulated{}, open_point,
       "Nothing was sent: the sketch has a problem. " + not_closed},
      {"a profile part", remote::Simulated{},
       [](SimulatedRebuild& t) {
         // This part gets past the checks on the sketch and the extrusion and is refused for what
         // the worker offers. The default rectangle used in other tests is accepted.
         testing::writable(t.s).part.content = testing::rectangle_part(5, 5);
       },
       std::string("Nothing was sent: ") + kLabel +
           " cannot extrude general profiles (its worker does not offer the profile operation). "
           "This part is not a rectangle at the origin, so an older worker cannot compute it; "
           "nothing is sent in its place."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedRebuild t(std::holds_alternative<remote::Simulated>(row.endpoint));
    if (!std::holds_alternative<remote::Simulated>(row.endpoint)) {
      // The fixture is built around a simulated remote, so the row without a target swaps in a
      // whole remote built from NoRemote before its setup runs.
      testing::writable(t.s).remote =
          remote::build_remote_target(remote::NoRemote{}, t.account.store, 30s);
    }
    row.setup(t);
    // Both counts are taken after the setup, because the row with a waiting request logs a line
    // and asks the account while it is being set up.
    const std::size_t from = t.r.size();
    const std::uint64_t requests = t.requests();
    const auto refused = t.s.request_remote_rebuild();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), row.refusal);
    // A refusal exists only as the returned text: it adds no log line and makes no account
    // request, so showing it is up to the caller.
    EXPECT_EQ(t.r.size(), from);
    EXPECT_EQ(t.requests(), requests);
  }
}

// Setting the account to local only outside a rebuild. The change needs a known current value to
// start from, it retires a running remote job at once, and its success is reported after the
// store's reply.
TEST(RemoteRebuild, TheRemoteComputeSetting) {
  {
    SCOPED_TRACE("not known yet");
    SimulatedRebuild t(false);
    // Puts the setting back to unknown. The call is then refused, and the one request it makes is
    // a new read and not a store.
    testing::writable(t.s).remote_setting = SettingReading{};
    const std::uint64_t before = t.requests();
    EXPECT_EQ(t.s.set_remote_compute_local_only(ComputeAccess::local_only),
              std::unexpected(std::string(
                  "The current setting is not known yet; it is being read again. Try once it shows.")));
    EXPECT_EQ(t.requests(), before + 1);
    t.settle_account();
    EXPECT_EQ(t.s.remote_setting(), RemoteComputeSetting{SettingKnown{ComputeAccess::undecided}});
    EXPECT_EQ(t.s.set_remote_compute_local_only(ComputeAccess::undecided),
              std::unexpected(std::string("A choice can be changed, not unmade.")));
    // Still one above the start: undecided is refused before anything is asked of the account.
    EXPECT_EQ(t.requests(), before + 1);
  }
  {
    SCOPED_TRACE("local only retires the running remote job; the local result stays");
    SimulatedRebuild t;
    t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
    // Relies on the Allow stored just before; with an undecided account the request would stop at
    // the question.
    t.queue_allowed_job();
    // A local result for the same revision 3. With it the user has a valid result after the remote
    // job is gone, so the outcome goes to the status line and no notice is raised.
    t.show_local_result();
    const std::size_t from = t.r.size();
    ASSERT_TRUE(t.s.set_remote_compute_local_only(ComputeAccess::local_only).has_value());
    // The job goes within the call, before the store has replied; settle_account comes further
    // down and then replaces this status text with the confirmation.
    EXPECT_FALSE(t.s.pending_job().has_value());
    EXPECT_EQ(t.s.status_notice(),
              "Remote compute set to local only: R-s1-0001 was retired. The local result for "
              "revision 3 stays valid.");
    EXPECT_FALSE(t.s.notice().has_value());
    // The job had already been handed over when it was retired, so the record cannot say whether
    // the worker acted on it.
    EXPECT_EQ(t.s.last_remote_job()->delivery, RemoteDelivery::effect_not_known);
    t.settle_account();
    EXPECT_EQ(t.s.status_notice(), "Remote compute for this account is now local only.");
    EXPECT_EQ(t.r.lines(from).back(), "8 Remote compute for this account is now local only.");
    EXPECT_EQ(t.account.stored(), ComputeAccess::local_only);
    EXPECT_EQ(t.s.remote_setting(), RemoteComputeSetting{SettingKnown{ComputeAccess::local_only}});
  }
  {
    SCOPED_TRACE("Disconnect in the same state");
    SimulatedRebuild t;
    t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
    t.queue_allowed_job();
    t.show_local_result();
    // Retires the job with the same outcome as above, though the account's setting is not part of
    // it; just the opening words of the message differ.
    ASSERT_TRUE(t.s.disconnect_remote());
    EXPECT_EQ(t.s.status_notice(),
              "Disconnected: R-s1-0001 was retired. The local result for revision 3 stays valid.");
    EXPECT_FALSE(t.s.notice().has_value());
  }
  {
    SCOPED_TRACE("changed elsewhere");
    SimulatedRebuild t;
    // The store changes behind the session's back. Its own change starts from undecided, finds
    // allowed and is not made, so the report gives the stored value and allow_remote stays in
    // place.
    EXPECT_EQ(t.account.other_process_stores("undecided", "allow_remote"), "stored");
    ASSERT_TRUE(t.s.set_remote_compute_local_only(ComputeAccess::local_only).has_value());
    t.settle_account();
    EXPECT_EQ(t.s.status_notice(),
              "The remote compute setting was not changed: it is allowed (it was changed "
              "elsewhere, or could not be written).");
    EXPECT_EQ(t.account.stored(), ComputeAccess::allow_remote);
  }
}

TEST(RemoteRebuild, CancelOfTheLocalJob) {
  // The local worker answers its probe and never a job.
  testing::FaultWorker worker(testing::probe_real_then("exec /usr/bin/sleep 60"));
  Session s = testing::session_of(worker.program);
  (void)testing::settle(s);
  // The probe has to have succeeded before the part is opened, so that a job can be queued for
  // this worker.
  ASSERT_TRUE(std::holds_alternative<ProbeReady>(s.probe_state()));
  // With nothing pending, cancel returns an empty value; the same call after a real cancel is
  // checked at the end.
  EXPECT_EQ(s.cancel_pending_job(), std::nullopt);
  // Opening the part queues its job without a further call, and the sleeping worker keeps it
  // pending long enough to be cancelled.
  s.open_part("D-cancel", 3, testing::rectangle_part());
  ASSERT_TRUE(s.pending_job().has_value());
  // A copy, because the cancel empties pending_job while the expected texts below still need the
  // request id and the job revision.
  const jobs::Stamp stamp = s.pending_job()->job.stamp;
  EXPECT_EQ(s.cancel_pending_job(), stamp);
  const auto& last = s.event_log().entries().back();
  const std::string text =
      "Cancelled " + stamp.request + " (job revision " + std::to_string(stamp.revision) +
      "). Your edit is kept; the result stays stale until you rebuild.";
  EXPECT_EQ(last.kind, ui::EventKind::cancelled);
  EXPECT_EQ(last.message, text);
  EXPECT_EQ(last.detail, stamp.request);
  ASSERT_TRUE(s.notice().has_value());
  EXPECT_EQ(
      *s.notice(),
      (Attention{
          "D-cancel", "Cancelled: revision 3 has no result", text, {AttentionAction::rebuild}, 3}));
  EXPECT_FALSE(s.pending_job().has_value());
  // A second cancel must be a plain no-op: no stamp is returned and the log does not grow.
  const std::size_t entries = s.event_log().entries().size();
  EXPECT_EQ(s.cancel_pending_job(), std::nullopt);
  EXPECT_EQ(s.event_log().entries().size(), entries);
}

TEST(RemoteRebuild, CancelOfTheRemoteJob) {
  SimulatedRebuild t;
  t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
  t.queue_allowed_job();
  // last_remote_job outlives the cancel, so the comparison holds whichever of its two sides is
  // evaluated first.
  EXPECT_EQ(t.s.cancel_pending_job(), t.s.last_remote_job()->job.stamp);
  ASSERT_TRUE(t.s.notice().has_value());
  EXPECT_EQ(t.s.notice()->summary, "Remote rebuild cancelled: revision 3 has no result");
  EXPECT_EQ(t.r.lines().back(),
            "5 Cancelled R-s1-0001 (job revision 1). Your edit is kept; the result stays stale "
            "until you rebuild.");
  const std::size_t from = t.r.size();
  // Goes 5000 ms on, well past the 1500 ms the simulated worker needs, so an answer that still got
  // through would show up as a log line or a displayed result.
  t.tick(t.clock + 5000);
  EXPECT_EQ(t.r.size(), from);
  EXPECT_FALSE(t.s.displayed().has_value());
}

// The account check refused the queued job before ssh: the fresh read picks the explanation.
TEST(RemoteRebuild, ExplanationsOfAJobTheAccountCheckRefused) {
  const std::string first =
      "R-s1-0001 was not sent: the account check refused it before ssh started, so no host was "
      "contacted and no job data was sent";
  // Offered where the stored setting stands in the way. If it is still allowed, changing it would
  // not help, so those rows offer dismiss alone.
  const std::vector<AttentionAction> change_or_dismiss{AttentionAction::change_setting,
                                                       AttentionAction::dismiss};
  // Leaves the stored Allow alone, so the rows that use it differ in the error kind and the cause
  // named for it.
  const auto keep = [](const AccountRoot&) {};
  struct Row {
    const char* name;
    std::function<void(const AccountRoot&)> change;  // what the store holds at the fresh read
    client::AccountErrorKind kind;
    std::string summary;
    std::string detail;
    std::vector<AttentionAction> actions;
  };
  // An absent record reads as not chosen, whereas a record that holds a lone brace cannot be read
  // at all; the last two rows keep these cases apart.
  const Row rows[] = {
      {"allowed, another window", keep, client::AccountErrorKind::would_block,
       "Could not confirm the account setting: nothing was sent",
       first + ". The setting could not be confirmed at launch (another window was changing it); "
               "it is stored as allowed. " + kLabel + " stays connected: try Rebuild on " + kLabel +
           " again.",
       {AttentionAction::dismiss}},
      {"allowed, not allowed at that moment", keep, client::AccountErrorKind::permission_denied,
       "Could not confirm the account setting: nothing was sent",
       first + ". The setting could not be confirmed at launch (it was not allowed at that "
               "moment, or the account's settings folder was missing); it is stored as allowed. " +
           kLabel + " stays connected: try Rebuild on " + kLabel + " again.",
       {AttentionAction::dismiss}},
      {"allowed, invalid data", keep, client::AccountErrorKind::invalid_data,
       "Could not confirm the account setting: nothing was sent",
       first + ". The setting could not be confirmed at launch (the stored setting could not be "
               "read); it is stored as allowed. " + kLabel + " stays connected: try Rebuild on " +
           kLabel + " again.",
       {AttentionAction::dismiss}},
      {"allowed, another kind", keep, client::AccountErrorKind::not_found,
       "Could not confirm the account setting: nothing was sent",
       first + ". The setting could not be confirmed at launch (entity not found); it is stored "
               "as allowed. " + kLabel + " stays connected: try Rebuild on " + kLabel + " again.",
       {AttentionAction::dismiss}},
      {"local only",
       [](const AccountRoot& a) { a.store_choice(ComputeAccess::allow_remote, ComputeAccess::local_only); },
       client::AccountErrorKind::permission_denied, "Remote compute is not allowed: nothing was sent",
       first + ". Remote compute is local only for this account (it was changed in another "
               "window). To change it, use Remote compute setting\u2026.",
       change_or_dismiss},
      {"not chosen",
       [](const AccountRoot& a) { std::filesystem::remove(client::record_path(a.location)); },
       client::AccountErrorKind::permission_denied, "Remote compute is not allowed: nothing was sent",
       first + ". Remote compute is not chosen for this account (it was changed in another "
               "window). To change it, use Remote compute setting\u2026.",
       change_or_dismiss},
      {"unreadable",
       [](const AccountRoot& a) { std::ofstream(client::record_path(a.location)) << "{"; },
       client::AccountErrorKind::invalid_data, "Remote compute setting unreadable: nothing was sent",
       first + ". The account setting cannot be read (invalid account compute settings).",
       change_or_dismiss},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimulatedRebuild t;
    t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
    t.queue_allowed_job();
    // Has to fall between the queueing, which needs the stored Allow, and the reply, which leads
    // to the new read.
    row.change(t.account);
    client::WorkerError blocked{client::WorkerErrorKind::account_blocked};
    blocked.account_kind = row.kind;
    // Carries the stamp of the pending job, so the session takes the reply as the answer to that
    // job.
    t.s.handle_job_reply(JobRoute::remote,
                         client::WorkerResult{blocked, t.s.pending_job()->job.stamp});
    EXPECT_FALSE(t.s.pending_job().has_value());
    // The job is already gone but the user sees nothing yet: the notice waits for the account's
    // reply, since its text depends on it.
    EXPECT_FALSE(t.s.notice().has_value());
    EXPECT_EQ(t.s.last_remote_job()->delivery, RemoteDelivery::account_refused);
    t.settle_account();
    ASSERT_TRUE(t.s.notice().has_value());
    EXPECT_EQ(*t.s.notice(), (Attention{t.s.part().id, row.summary, row.detail, row.actions, 3}));
    EXPECT_EQ(t.r.lines().back(), "3 " + row.detail);
    // Equal to the notice as long as the explanation is what is shown, which is the condition for
    // the supersede below to clear it.
    EXPECT_EQ(t.s.explanation_copy(), t.s.notice());

    // A supersede withdraws the explanation while it is shown unchanged.
    t.s.supersede_local("you edited the part");
    EXPECT_FALSE(t.s.notice().has_value());
    EXPECT_EQ(t.r.lines().back(),
              "8 The explanation of an earlier refused request was cleared: you edited the part.");
  }
}

TEST(RemoteRebuild, AnExplanationAfterAnEditIsOnlyLogged) {
  SimulatedRebuild t;
  t.account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
  t.queue_allowed_job();
  t.s.handle_job_reply(
      JobRoute::remote,
      client::WorkerResult{client::WorkerError{client::WorkerErrorKind::account_blocked},
                           t.s.pending_job()->job.stamp});
  // Falls between the refusal and the account's reply. The explanation speaks of revision 3 while
  // the part is now at 4, so it goes to the log and does not appear as a notice on the edited
  // part.
  ASSERT_TRUE(t.s.edit(sketch::part_edit::SetDepth{{12 * kMm}}));
  const std::size_t from = t.r.size();
  t.settle_account();
  const std::string text =
      "4 The explanation for refused request R-s1-0001 (part " + t.s.part().id +
      ", revision 3) arrived after the part, the remote worker or the jobs had changed; it was "
      "not shown.";
  EXPECT_EQ(t.r.lines(from), std::vector<std::string>{text});
  EXPECT_EQ(t.s.event_log().entries().back().detail, "R-s1-0001");
  // No copy is kept either, so a later supersede has no explanation to withdraw.
  EXPECT_FALSE(t.s.explanation_copy().has_value());
}

// The lines of `text` holding both `first` and `second`.
std::size_t lines_with(const std::string& text, const std::string& first, const std::string& second) {
  std::size_t n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) ++n;
  }
  return n;
}

// Ticks 1 ms apart until `done` holds, at most 30 seconds.
void tick_until(Session& s, std::uint64_t& clock, const std::function<bool()>& done) {
  for (const std::uint64_t end = clock + 30'000; clock < end; ++clock) {
    s.update(clock);
    if (done()) return;
    std::this_thread::sleep_for(1ms);
  }
  // Not fatal and does not stop the caller, so callers assert what they waited for before they use
  // it.
  ADD_FAILURE() << "the session did not get there";
}

// Over the loopback OpenSSH server with the session's own user key, whose logins are counted in
// the server's log.
TEST(RemoteRebuild, OverTheLoopbackSshd) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  AccountRoot account;
  const remote::SshSettings endpoint = testing::loopback_endpoint("known_hosts", "session_key");
  const std::string label = endpoint.account + "@127.0.0.1:" + std::to_string(endpoint.port);
  const std::string sshd_log = client::testing::sshd_fixture_path("sshd.log");
  const std::string key = "SHA256:" + client::testing::sshd_fixture_line("session_key.sha256");
  // Reads the log anew on each call and asks for both the account and the key's fingerprint, so
  // logins with other keys do not disturb the count.
  const auto logins = [&] {
    return lines_with(client::testing::file_text(sshd_log), "Accepted publickey for " + endpoint.account, key);
  };
  // The log may already hold logins with this key, so the checks below compare differences from
  // this count.
  const std::size_t earlier = logins();

  RemoteSession r(endpoint, account.store);
  Session& s = r.s;
  std::uint64_t clock = 1;
  // An empty return is the good case here, the reverse of request_remote_rebuild, where a value
  // means the request was accepted.
  ASSERT_FALSE(s.connect_remote().has_value());
  // Returns the clock at which connecting ended; later ticks go on from there, so session time
  // does not run backwards.
  clock = testing::wait_while_connecting(s, clock);
  ASSERT_TRUE(s.pinned_remote_target().has_value());
  EXPECT_EQ(logins() - earlier, 1u);
  testing::writable(s).part.content = testing::rectangle_part();
  testing::writable(s).part.revision = 3;

  ASSERT_TRUE(s.request_remote_rebuild().has_value());
  tick_until(s, clock, [&] { return s.remote_question_open(); });
  ASSERT_TRUE(s.answer_remote_compute_question(RemoteComputeAnswer::allow));
  tick_until(s, clock, [&] { return s.displayed().has_value(); });
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_EQ(analytic_prism_provenance(s.displayed()->compute_route),
            "Analytic prism · remote worker " + label + " · CPU f64");
  EXPECT_EQ(account.stored(), ComputeAccess::allow_remote);
  // One login for Connect and one for the job. Asking the user, storing the choice and reading it
  // back took none.
  EXPECT_EQ(logins() - earlier, 2u);
  ASSERT_TRUE(s.result_job_rows().has_value());
  EXPECT_EQ(s.result_job_rows()->delivery, RemoteDelivery::answered);

  {
    SCOPED_TRACE("another process holds the lock");
    const std::string held = account.folder.at("held");
    platform::ChildCommand command;
    command.program = "/usr/bin/flock";
    // flock runs the shell once it has the lock, so the file named by held appears only while the
    // lock is taken. The sleep then keeps it for longer than the rebuild needs to be refused.
    command.arguments = {"-x", client::lock_path(account.location), "/bin/sh", "-c",
                         "/usr/bin/touch '" + held + "'; exec /usr/bin/sleep 30"};
    auto holder = platform::Child::start(command);
    ASSERT_TRUE(holder.has_value());
    // Waits for that file, up to 5000 polls of 1 ms. Without it the rebuild could reach the lock
    // first and be sent.
    for (int i = 0; i < 5000 && !std::filesystem::exists(held); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(std::filesystem::exists(held));
    // The account is allowed by now, so no question comes up. The setting can still be read while
    // the lock is held; it is the check at launch that gets refused.
    ASSERT_TRUE(s.request_remote_rebuild().has_value());
    tick_until(s, clock, [&] { return s.notice().has_value(); });
    (void)holder->kill();
    ASSERT_TRUE(s.notice().has_value());
    EXPECT_EQ(s.notice()->summary, "Could not confirm the account setting: nothing was sent");
    EXPECT_EQ(s.notice()->detail,
              s.last_remote_job()->job.stamp.request +
                  " was not sent: the account check refused it before ssh started, so no host "
                  "was contacted and no job data was sent. The setting could not be confirmed at "
                  "launch (another window was changing it); it is stored as allowed. " +
                  label + " stays connected: try Rebuild on " + label + " again.");
    EXPECT_EQ(s.notice()->actions, std::vector<AttentionAction>{AttentionAction::dismiss});
    EXPECT_EQ(s.last_remote_job()->delivery, RemoteDelivery::account_refused);
    // Still the two logins from before, which shows that the refusal came before ssh started.
    EXPECT_EQ(logins() - earlier, 2u);
    // A search from position 0 that must match there, so it is a test for a prefix; "not
    // connected" would fail it.
    EXPECT_EQ(r.connection().rfind("connected · ", 0), 0u) << r.connection();
  }
}

// A remote worker that answers probes and sleeps on jobs, under a limit shorter than its sleep.
TEST(RemoteRebuild, ASleepingRemoteWorkerMissesTheDeadline) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  AccountRoot account;
  account.store_choice(ComputeAccess::undecided, ComputeAccess::allow_remote);
  // The remote option check wants the worker's own file name.
  const client::testing::FaultWorker sleeper(
      client::testing::FaultWorker::probes_to(HV_WORKER) + "exec /usr/bin/sleep 30",
      "halvermoss-worker");
  remote::SshSettings endpoint = testing::loopback_endpoint();
  endpoint.remote_worker_path = sleeper.program;
  const std::string label = endpoint.account + "@127.0.0.1:" + std::to_string(endpoint.port);
  RemoteSession r(endpoint, account.store, client::testing::kSleepingWorkerLimit);
  Session& s = r.s;
  std::uint64_t clock = 1;
  ASSERT_FALSE(s.connect_remote().has_value());
  clock = testing::wait_while_connecting(s, clock);
  ASSERT_TRUE(s.pinned_remote_target().has_value());
  testing::writable(s).part.content = testing::rectangle_part();
  testing::writable(s).part.revision = 3;
  // A result of revision 2 while the part is at 3: already stale, but it has to outlast the failed
  // rebuild.
  DisplayedResult kept;
  kept.stamp.document = s.part().id;
  kept.part_revision = 2;
  testing::writable(s).displayed = kept;

  ASSERT_TRUE(s.request_remote_rebuild().has_value());
  // Two waits in this order: no job runs at first, so the second condition alone would hold at
  // once, before anything was sent.
  tick_until(s, clock, [&] { return s.remote_job_runs(); });
  tick_until(s, clock, [&] { return !s.remote_job_runs(); });
  ASSERT_TRUE(s.notice().has_value());
  EXPECT_EQ(s.notice()->summary,
            "Remote rebuild failed: no answer from " + label + " before the deadline");
  EXPECT_NE(s.notice()->detail.find(" The remote target was disconnected."), std::string::npos)
      << s.notice()->detail;
  EXPECT_TRUE(s.notice()->detail.ends_with(
      "Nothing ran on this computer instead. Connect again to check the worker before another "
      "remote rebuild, or Cancel."))
      << s.notice()->detail;
  EXPECT_EQ(r.connection(), "not connected");
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_EQ(s.displayed()->part_revision, 2u);
  EXPECT_EQ(s.part().revision, 3u);
  // The job did leave this computer, so whether the worker acted on it stays open. A job stopped
  // by the account check gets account_refused instead.
  EXPECT_EQ(s.last_remote_job()->delivery, RemoteDelivery::effect_not_known);
}

}  // namespace
}  // namespace hv::session
