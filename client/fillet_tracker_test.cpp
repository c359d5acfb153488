// The fillet job tracker over a scripted route that records every call made to it.
#include "client/fillet_tracker.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "client/worker_route.hpp"
#include "compute/solids/plate_checks.hpp"

namespace hv::client {
namespace {

using profiles::JobError;

// Serves nothing of its own; records "submit R" and "retire R" (R the stamp's revision, and
// whether the retired stamp was the one in flight), and refuses a submission when told to.
class ScriptedRoute final : public ComputeWorker {
 public:
  // Submissions and retirements share one list, so a test can check their order against each
  // other.
  std::vector<std::string> calls;
  // Stays in force for every submission until a test resets it.
  std::optional<WorkerError> refuse_submit;

  std::expected<jobs::Operation, jobs::PlanError> plan_operation(
      const jobs::StockDesign&) override {
    return std::unexpected(jobs::PlanError{jobs::PlanErrorKind::unserved, {}});
  }
  std::uint8_t curve_prism_status() const override { return 0; }
  bool serves_revolve() const override { return false; }
  bool serves_profile_v2() const override { return false; }
  bool serves_profile_many() const override { return false; }
  bool serves_profile_round() const override { return false; }
  bool serves_profile() const override { return false; }
  bool serves_pocket() const override { return false; }
  bool serves_stock() const override { return false; }
  bool serves_sketch() const override { return false; }
  bool serves_plate_mesh() const override { return false; }
  std::optional<std::string> fillet_schema() const override { return "OCCT-7.9.1"; }
  std::optional<std::string> plate_schema() const override { return std::nullopt; }
  std::expected<void, WorkerError> start_probe() override { return {}; }
  std::expected<void, WorkerError> submit(jobs::Job job) override {
    // Recorded ahead of the refusal check, so a refused submission appears in `calls` as well.
    calls.push_back(fmt::format("submit {}", job.stamp.revision));
    if (refuse_submit) return std::unexpected(*refuse_submit);
    in_flight_ = job.stamp;
    return {};
  }
  // No answer ever arrives here: the tests build each WorkerResult themselves and hand it to the
  // tracker, which lets them choose the order of arrival.
  std::optional<WorkerEvent> poll() override { return std::nullopt; }
  bool retire(const jobs::Stamp& stamp) override {
    // An empty optional equals no stamp, so retiring while nothing is in flight counts as a miss
    // and gets the suffix in the record.
    const bool was = in_flight_ == stamp;
    calls.push_back(fmt::format("retire {}{}", stamp.revision, was ? "" : " (not in flight)"));
    if (was) in_flight_.reset();
    return was;
  }
  std::optional<std::chrono::nanoseconds> running_for() const override { return std::nullopt; }

 private:
  std::optional<jobs::Stamp> in_flight_;
};

const jobs::Target kTarget{"w1", "hv-test-occt-7.9.1", jobs::Backend::cpu};
// A plate of 100 by 50 by 10 mm with a radius of 5000000 nm, which is 5 mm, and the back face not
// split.
const solids::Fillet kFillet{{100, 50, 10, std::nullopt}, 5000000, false};

// The answer that passes the fillet's output check.
solids::Rounded rounded_for(const solids::Fillet& fillet) {
  // Volume and face count are computed from the fillet passed in, so the same helper also serves
  // the split variant.
  const solids::ExpectedSolid expected = solids::expected_fillet_solid(fillet);
  solids::Rounded r;
  r.solid.kernel = "OCCT-7.9.1";
  r.solid.size_mm = {fillet.plate.width_mm, fillet.plate.height_mm, fillet.plate.depth_mm};
  r.solid.volume_mm3 = expected.volume_mm3;
  r.solid.step_volume_mm3 = expected.volume_mm3;
  r.solid.faces = expected.faces;
  r.solid.step =
      "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
      "ENDSEC;\nDATA;\n#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\nENDSEC;\n"
      "END-ISO-10303-21;\n";
  // The digest covers the text as it stands now, so `step` has to be filled in before this line.
  r.solid.step_sha256 = solids::step_sha256_hex(r.solid.step);
  // Nanometres to millimetres: for kFillet both coordinates are 5000000 / 1e6 = 5.0.
  r.axis_xy_mm = {fillet.radius_nm / 1e6, fillet.radius_nm / 1e6};
  // The successors follow `split_back`, so the answers for a split and an unsplit fillet always
  // differ at least here.
  r.back_successors = fillet.split_back ? std::vector{solids::FaceId::base_back_left,
                                                      solids::FaceId::base_back_right}
                                        : std::vector{solids::FaceId::base_back};
  return r;
}

jobs::Output rounded_output() {
  return jobs::make_output<jobs::OperationKind::fillet>(rounded_for(kFillet));
}

// Puts one stamp in both places, in the reply and as the submitted one. A test that needs them to
// differ builds the WorkerResult by hand.
WorkerResult answer(const jobs::Stamp& stamp, jobs::Outcome outcome) {
  return WorkerResult{jobs::Reply{stamp, std::move(outcome)}, stamp};
}

class FilletTracker : public ::testing::Test {
 protected:
  std::expected<void, WorkerError> request(std::uint64_t revision,
                                           solids::Fillet fillet = kFillet) {
    // The request id follows from the revision, so revision 3 is sent as "R-3".
    return tracker.request(route, kTarget, revision, fmt::format("R-{}", revision), fillet);
  }
  // The stamp the tracker is waiting for; fails the test when there is none.
  jobs::Stamp pending() {
    // An ASSERT macro returns without a value and so can't be used in this function. The check
    // only records the failure, and the default stamp below keeps an empty optional from being
    // read.
    EXPECT_TRUE(tracker.pending().has_value());
    return tracker.pending().value_or(jobs::Stamp{});
  }

  // GoogleTest makes a new fixture for each test, so every test starts with an empty call list and
  // a newest revision of 0.
  ScriptedRoute route;
  FilletJobTracker tracker{"part-1"};
};

TEST_F(FilletTracker, ARevisionNotAboveTheNewestIsStaleAndSendsNothing) {
  ASSERT_TRUE(request(3).has_value());
  const jobs::Stamp three = pending();
  // Covers both sides of the comparison: 3 equals the newest revision and 2 lies below it.
  for (const std::uint64_t revision : {3, 2}) {
    SCOPED_TRACE(revision);
    EXPECT_EQ(request(revision), std::unexpected(protocol_error(JobError::stale)));
  }
  EXPECT_EQ(route.calls, (std::vector<std::string>{"submit 3"}));
  // The stale check comes before the retirement, so the job of revision 3 is still waited for.
  EXPECT_EQ(pending(), three);
}

TEST_F(FilletTracker, ANewRevisionRetiresThePendingJobBeforeItIsSubmitted) {
  ASSERT_TRUE(request(3).has_value());
  // Taken as a copy now, because the next request replaces the stamp the tracker holds.
  const jobs::Stamp three = pending();
  ASSERT_TRUE(request(4).has_value());
  const jobs::Stamp four = pending();
  // "retire 3" without a suffix shows that the route still had 3 in flight when it was told, which
  // holds only if the retirement came before the new submission.
  EXPECT_EQ(route.calls, (std::vector<std::string>{"submit 3", "retire 3", "submit 4"}));
  EXPECT_EQ(four.revision, 4u);

  // 3's answer, arriving late, is dropped and keeps 4 pending.
  EXPECT_EQ(tracker.accept(answer(three, rounded_output())), FilletAccept::nothing_to_report);
  EXPECT_FALSE(tracker.kept().has_value());
  EXPECT_EQ(pending(), four);

  EXPECT_EQ(tracker.accept(answer(four, rounded_output())), FilletAccept::new_result);
  ASSERT_NE(tracker.latest(), nullptr);
  EXPECT_EQ(*tracker.latest(), rounded_for(kFillet));
  EXPECT_FALSE(tracker.pending().has_value());
  // A second copy of the same answer has nothing left to answer.
  EXPECT_EQ(tracker.accept(answer(four, rounded_output())), FilletAccept::nothing_to_report);
}

TEST_F(FilletTracker, LatestAnswersOnlyTheNewestRevision) {
  EXPECT_EQ(tracker.latest(), nullptr);
  ASSERT_TRUE(request(3).has_value());
  ASSERT_EQ(tracker.accept(answer(pending(), rounded_output())), FilletAccept::new_result);
  ASSERT_NE(tracker.latest(), nullptr);

  solids::Fillet split = kFillet;
  // Gives revision 4 an answer that differs from revision 3's, so the checks below can tell which
  // one is held.
  split.split_back = true;
  ASSERT_TRUE(request(4, split).has_value());
  // The request alone is enough to hide the older result: the newest revision is 4 while the kept
  // stamp still says 3. It remains readable through `kept()`.
  EXPECT_EQ(tracker.latest(), nullptr);
  ASSERT_TRUE(tracker.kept().has_value());
  EXPECT_EQ(tracker.kept()->stamp.revision, 3u);

  const solids::Rounded split_answer = rounded_for(split);
  // Guards the test itself: if the two answers were equal, the comparisons below would pass even
  // with the old result still in place.
  ASSERT_NE(split_answer, rounded_for(kFillet));
  const jobs::Stamp four = pending();
  ASSERT_EQ(
      tracker.accept(answer(four, jobs::make_output<jobs::OperationKind::fillet>(split_answer))),
      FilletAccept::new_result);
  ASSERT_NE(tracker.latest(), nullptr);
  EXPECT_EQ(*tracker.latest(), split_answer);
  EXPECT_EQ(tracker.kept(), (RoundedResult{four, split_answer}));
}

TEST_F(FilletTracker, AcceptingResultsOfThePendingJob) {
  const WorkerError deadline{WorkerErrorKind::deadline};
  struct Row {
    const char* name;
    // A function rather than a value, because the stamp exists only after the row's own request
    // has been made.
    std::function<WorkerResult(const jobs::Stamp&)> result;
    std::expected<FilletAccept, WorkerError> expected;
  };
  const std::vector<Row> rows = {
      {"rounded answer", [](const jobs::Stamp& s) { return answer(s, rounded_output()); },
       FilletAccept::new_result},
      {"run error",
       [&](const jobs::Stamp& s) {
         // A run error has no reply to carry a stamp, so the submitted stamp beside it is what
         // matches it to the pending job.
         return WorkerResult{deadline, s};
       },
       std::unexpected(deadline)},
      {"failure outcome",
       [](const jobs::Stamp& s) { return answer(s, jobs::Outcome{JobError::fillet_build}); },
       std::unexpected(protocol_error(JobError::fillet_build))},
      {"reply stamp differs in version",
       [](const jobs::Stamp& s) {
         jobs::Stamp other = s;
         other.version = 2;
         // The submitted stamp is the pending one, so the answer gets past the first comparison;
         // only the stamp inside the reply differs, and decoding reports that as a mismatch.
         return WorkerResult{jobs::Reply{other, rounded_output()}, s};
       },
       std::unexpected(WorkerError{WorkerErrorKind::mismatch})},
      {"output of another kind",
       [](const jobs::Stamp& s) {
         // The stamps are right here, so the refusal can come only from the output.
         return answer(s, jobs::Output{jobs::Output::Prism{{100, 50, 10}, 50000}});
       },
       std::unexpected(protocol_error(JobError::invalid_output))},
      {"rounded answer off its axis",
       [](const jobs::Stamp& s) {
         solids::Rounded off = rounded_for(kFillet);
         // Moves x from 5.0 to 5.001 mm and leaves the rest acceptable, so this shift alone has to
         // cause the refusal.
         off.axis_xy_mm[0] += 0.001;
         return answer(s, jobs::make_output<jobs::OperationKind::fillet>(off));
       },
       std::unexpected(protocol_error(JobError::invalid_output))},
  };
  // The rows share one tracker, so each needs a higher revision than the last: 1 for the first row
  // up to 6 for the sixth.
  std::uint64_t revision = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(request(++revision).has_value());
    const jobs::Stamp stamp = pending();
    EXPECT_EQ(tracker.accept(row.result(stamp)), row.expected);
    // Holds for the failing rows too: an answer to the pending job ends it whatever it says.
    EXPECT_FALSE(tracker.pending().has_value());
    // The result of row one stays kept through the later rows, but its revision is 1 while the
    // newest is 2 or more, so `latest()` is null there.
    EXPECT_EQ(tracker.latest() != nullptr, row.expected == FilletAccept::new_result);
  }
}

TEST_F(FilletTracker, ResultsForNoPendingJobAreDropped) {
  // Nothing requested yet.
  jobs::Stamp never{1, "part-1", 1, "R-1", kTarget, std::string(64, '0')};
  EXPECT_EQ(tracker.accept(answer(never, rounded_output())), FilletAccept::nothing_to_report);

  ASSERT_TRUE(request(1).has_value());
  const jobs::Stamp one = pending();
  jobs::Stamp other_request = one;
  // Changes the request id alone, which shows that a matching revision isn't enough: the whole
  // stamp has to be equal.
  other_request.request = "R-other";
  EXPECT_EQ(tracker.accept(answer(other_request, rounded_output())),
            FilletAccept::nothing_to_report);
  EXPECT_EQ(pending(), one);

  tracker.retire(route);
  EXPECT_FALSE(tracker.pending().has_value());
  // This stamp would have been accepted before the retirement.
  EXPECT_EQ(tracker.accept(answer(one, rounded_output())), FilletAccept::nothing_to_report);
  EXPECT_FALSE(tracker.kept().has_value());
  tracker.retire(route);  // nothing pending: the route hears nothing more
  EXPECT_EQ(route.calls, (std::vector<std::string>{"submit 1", "retire 1"}));
}

TEST_F(FilletTracker, RefusedRequests) {
  solids::Fillet no_radius = kFillet;
  no_radius.radius_nm = 0;
  EXPECT_EQ(request(1, no_radius), std::unexpected(protocol_error(JobError::fillet_bounds)));
  // Calls the tracker directly because the fixture's helper always sends kTarget. The revision is
  // 2 since the refused request above already used up 1.
  EXPECT_EQ(tracker.request(route, {"w1", "", jobs::Backend::cpu}, 2, "R-2", kFillet),
            std::unexpected(protocol_error(JobError::identity)));
  // Both requests failed while the job was being built, before the route was involved.
  EXPECT_TRUE(route.calls.empty());

  // A refused submission leaves nothing pending, here or in the slot: the next revision goes.
  route.refuse_submit = WorkerError{WorkerErrorKind::busy};
  EXPECT_EQ(request(3), std::unexpected(WorkerError{WorkerErrorKind::busy}));
  EXPECT_FALSE(tracker.pending().has_value());
  route.refuse_submit.reset();
  ASSERT_TRUE(request(4).has_value());
  // The refused 3 is listed because the route records before refusing, and no "retire 3" follows
  // because that job never became pending.
  EXPECT_EQ(route.calls, (std::vector<std::string>{"submit 3", "submit 4"}));
  // The refused revisions still count as requested.
  EXPECT_EQ(request(2), std::unexpected(protocol_error(JobError::stale)));
  EXPECT_EQ(tracker.newest_revision(), 4u);
}

// The built worker serves no fillet jobs: over its real local route the request is refused before
// anything is sent, and the refused job is not left pending.
TEST(FilletTrackerLocalRoute, AFilletRequestIsUnsupported) {
  auto started = start_local_worker_route(HV_WORKER, "local", std::chrono::seconds(30));
  ASSERT_TRUE(started.has_value());
  // `started` owns the route, so it has to outlive this reference and the tracker calls that use
  // it.
  ComputeWorker& route = **started;
  ASSERT_TRUE(route.start_probe().has_value());
  std::optional<WorkerEvent> event;
  // Polls up to 30,000 times with a pause of at least 1 ms after each empty poll, so the wait
  // lasts about 30 seconds or more before giving up, and ends at once when an event arrives.
  for (int i = 0; i < 30'000 && !event; ++i) {
    event = route.poll();
    if (!event) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stops the test on a missing answer or a failed probe, before the `std::get` below could throw.
  ASSERT_TRUE(event && std::holds_alternative<ProbeAnswer>(*event));
  const jobs::Target target = std::get<ProbeAnswer>(*event).target;
  EXPECT_EQ(route.fillet_schema(), std::nullopt);

  FilletJobTracker tracker("part-1");
  EXPECT_EQ(tracker.request(route, target, 1, "R-1", kFillet),
            std::unexpected(protocol_error(JobError::unsupported)));
  EXPECT_FALSE(tracker.pending().has_value());
  // No running time means the route is idle, so the refused job was not started there.
  EXPECT_FALSE(route.running_for().has_value());
  // The revision counts as requested although the route refused it.
  EXPECT_EQ(tracker.newest_revision(), 1u);
}

}  // namespace
}  // namespace hv::client
