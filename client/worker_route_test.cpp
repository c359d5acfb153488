/*
 * Drives the route through real child processes: the worker program at HV_WORKER, or shell scripts
 * written by FaultWorker that stall, log or answer wrongly. Most tests probe first, build jobs for
 * the target that came back, submit them and wait for the event that poll delivers. Refusals are
 * checked at the call itself, while run failures are checked in the event. Tests on replaced or
 * retired jobs also poll again after the answer or a pause, to show that nothing late gets
 * through.
 */
#include "client/worker_route.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "client/testing/route_testing.hpp"
#include "client/worker_reply.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"

namespace hv::client {
namespace {

namespace fs = std::filesystem;
using jobs::OperationKind;
using profiles::JobError;

using testing::extrude;
using testing::FaultWorker;
using testing::file_text;
using testing::job_for;
using testing::probed;
using testing::wait_for_event;

std::unique_ptr<ComputeWorker> started(const std::string& program,
                                       std::chrono::nanoseconds limit = std::chrono::seconds(30)) {
  // The worker id "local" comes back as target.worker in a probe answer, and jobs must carry it.
  auto route = start_local_worker_route(program, "local", limit);
  HV_CHECK(route.has_value(), "the test route starts");
  return std::move(*route);
}

TEST(WorkerRoute, TheRealWorkerFromProbeToAcceptedPrism) {
  auto route = started(HV_WORKER);
  // Before the first probe each capability reads as absent, not as an error.
  EXPECT_FALSE(route->serves_profile() || route->serves_pocket() || route->serves_plate_mesh());
  EXPECT_EQ(route->curve_prism_status(), 0);
  // The contents of this target do not matter: submit fails with not_probed before it looks at the
  // job.
  const jobs::Target guess{"local", "exact-cpu", jobs::Backend::cpu};
  EXPECT_EQ(route->submit(job_for(guess, 1, extrude())).error(),
            WorkerError{WorkerErrorKind::not_probed});

  ASSERT_TRUE(route->start_probe().has_value());
  EXPECT_TRUE(route->running_for().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeAnswer>(*event));
  // Jobs below use the target from the answer, since submit compares it whole with the probe's.
  const jobs::Target target = std::get<ProbeAnswer>(*event).target;
  EXPECT_EQ(target.worker, "local");
  EXPECT_EQ(target.backend, jobs::Backend::cpu);
  EXPECT_EQ(target.evaluator, "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu");
  // poll discards the request before it returns the event, so nothing is in flight any more.
  EXPECT_FALSE(route->running_for().has_value());
  for (const bool served :
       {route->serves_revolve(), route->serves_profile_v2(), route->serves_profile_many(),
        route->serves_profile_round(), route->serves_profile(), route->serves_pocket(),
        route->serves_stock(), route->serves_sketch(), route->serves_plate_mesh()}) {
    EXPECT_TRUE(served);
  }
  EXPECT_EQ(route->curve_prism_status(), 255);
  // A worker can be accepted without naming a plate or fillet kernel; the plate job below is then
  // refused.
  EXPECT_EQ(route->plate_schema(), std::nullopt);
  EXPECT_EQ(route->fillet_schema(), std::nullopt);

  // Refused before anything starts.
  jobs::Job preview = job_for(target, 2,
                              jobs::make_operation<OperationKind::preview>(jobs::Operation::Preview{
                                  {{0.0f, 1.5f, -2.25f}, {0.1f, 1e-7f, 1000000.0f}},
                                  {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0.25f, 0, 1, 0}}}}));
  EXPECT_EQ(route->submit(preview).error(), protocol_error(JobError::unsupported));
  // The probe named no plate kernel.
  EXPECT_EQ(
      route
          ->submit(job_for(
              target, 2, jobs::make_operation<OperationKind::plate>(solids::Plate{40, 20, 5, {}})))
          .error(),
      protocol_error(JobError::unsupported));
  jobs::Target other = target;
  // One differing field is enough for wrong_worker, even though the worker id still matches.
  other.evaluator = "x";
  EXPECT_EQ(route->submit(job_for(other, 2, extrude())).error(),
            protocol_error(JobError::wrong_worker));
  jobs::Job bad_digest = job_for(target, 2, extrude());
  // Swaps in a digit that is sure to differ: '0' becomes '1', anything else becomes '0'. The
  // digest then no longer fits the job's input.
  bad_digest.stamp.input_sha256[0] = bad_digest.stamp.input_sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(route->submit(bad_digest).error(), protocol_error(JobError::digest));
  // None of the refused jobs may have left a request behind.
  EXPECT_FALSE(route->running_for().has_value());

  // The extrude runs and its prism is accepted by the document's slot.
  const jobs::Job job = job_for(target, 2, extrude());
  jobs::JobSlot slot("part-7");
  // The slot is given the same job as the route, because the reply is decoded against that slot
  // further down.
  ASSERT_EQ(slot.submit(job), std::nullopt);
  ASSERT_TRUE(route->submit(job).has_value());
  const auto reply = wait_for_event(*route);
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(std::holds_alternative<JobReply>(*reply));
  const WorkerResult& result = std::get<JobReply>(*reply).result;
  EXPECT_EQ(result.submitted, job.stamp);
  const auto decoded = decode_worker_reply(result, slot);
  ASSERT_TRUE(std::holds_alternative<DecodedAccepted>(decoded));
  // The volume follows from the sides: 40 x 20 x 5 = 4000.
  EXPECT_EQ(
      std::get<DecodedAccepted>(decoded).output,
      jobs::make_output<OperationKind::extrude>(jobs::Output::Prism{{40.0, 20.0, 5.0}, 4000.0}));
  // The probe record stays for the next job.
  EXPECT_TRUE(route->serves_profile());
}

TEST(WorkerRoute, AProbeOfAMissingProgramFailsWithNotFound) {
  auto route = started("/nonexistent/halvermoss-worker");
  // Starting succeeds even for a missing program, because the child is launched later, off the
  // caller's thread; the failure arrives as an event.
  ASSERT_TRUE(route->start_probe().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeFailed>(*event));
  // The interpreter field stays empty here, as there is no file from which a #! line could be
  // read.
  EXPECT_EQ(std::get<ProbeFailed>(*event).error, WorkerError{WorkerErrorKind::not_found});
}

TEST(WorkerRoute, AProbeWhileARequestIsInFlightIsBusy) {
  // The script outlasts the two calls below, so the first probe is still in flight when the second
  // is tried.
  FaultWorker slow("sleep 5");
  auto route = started(slow.program);
  ASSERT_TRUE(route->start_probe().has_value());
  EXPECT_EQ(route->start_probe().error(), WorkerError{WorkerErrorKind::busy});
  EXPECT_TRUE(route->running_for().has_value());
}

TEST(WorkerRoute, TheDeadlineEndsARunAndLeavesNoChild) {
  FaultWorker slow("sleep 30");
  // The 200 ms limit is far below the script's 30 seconds, so only the deadline can end this run.
  auto route = started(slow.program, std::chrono::milliseconds(200));
  ASSERT_TRUE(route->start_probe().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeFailed>(*event));
  EXPECT_EQ(std::get<ProbeFailed>(*event).error, WorkerError{WorkerErrorKind::deadline});
  // No process runs the script any more.
  bool left = false;
  // A shell running a script has the script's path in its command line, so a surviving one would
  // be found by that path.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    left = left || file_text(entry.path() / "cmdline").find(slow.program) != std::string::npos;
  }
  EXPECT_FALSE(left);
}

TEST(WorkerRoute, AJobReplacedAtOnceIsNeverAnswered) {
  auto route = started(HV_WORKER);
  const jobs::Target target = probed(*route);
  // Revision 5 is replaced without waiting to see whether its run has begun; the test must hold
  // either way.
  ASSERT_TRUE(route->submit(job_for(target, 5, extrude(5))).has_value());
  const jobs::Job six = job_for(target, 6, extrude(6));
  ASSERT_TRUE(route->submit(six).has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<JobReply>(*event));
  const WorkerResult& result = std::get<JobReply>(*event).result;
  // submitted is the stamp the route sent, while the reply's stamp below is the one the worker
  // gave back. Both must be 6's.
  EXPECT_EQ(result.submitted, six.stamp);
  ASSERT_TRUE(std::holds_alternative<jobs::Reply>(result.outcome));
  EXPECT_EQ(std::get<jobs::Reply>(result.outcome).stamp, six.stamp);
  // 5's run, if it got that far, is never delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(route->poll().has_value());
}

TEST(WorkerRoute, TheNewestRequestWins) {
  // Probes go to the real worker; each job run logs its revision, sleeps a second and answers
  // nothing.
  FaultWorker logging("");
  const fs::path log = logging.folder / "revisions";
  // The stream is a temporary, so the script is written out and closed at the end of this
  // statement, before the route first runs it.
  std::ofstream(logging.program, std::ios::trunc)
      << "#!/bin/sh\n"
      << FaultWorker::probes_to(HV_WORKER) << FaultWorker::logs_revision(log)
      << "/usr/bin/sleep 1\n";
  auto route = started(logging.program);
  const jobs::Target target = probed(*route);
  // 5 runs; 6 replaces it while it runs; 7 replaces 6 before the thread takes it.
  ASSERT_TRUE(route->submit(job_for(target, 5, extrude(5))).has_value());
  // Waits up to about 5 seconds, in 5000 steps of at least 1 ms, for a whole line. The newline
  // shows that the revision is fully written and that 5 is really running.
  for (int i = 0; i < 5000 && !file_text(log).ends_with('\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(file_text(log), "5\n");
  // A different shape does not help: revision 5 is not above the 5 in flight.
  EXPECT_EQ(route->submit(job_for(target, 5, extrude(6))).error(), protocol_error(JobError::stale));
  ASSERT_TRUE(route->submit(job_for(target, 6, extrude(6))).has_value());
  // The busy check comes before start_probe clears the record, which is why the next line still
  // holds.
  EXPECT_EQ(route->start_probe().error(), WorkerError{WorkerErrorKind::busy});
  EXPECT_TRUE(route->serves_profile());  // the probe record is kept
  const jobs::Job seven = job_for(target, 7, extrude(7));
  ASSERT_TRUE(route->submit(seven).has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<JobReply>(*event));
  // Only 7's run is answered (nothing readable came back), and 6 never ran.
  EXPECT_EQ(std::get<JobReply>(*event).result.submitted, seven.stamp);
  // The script ends with status 0 and no output, so the run counts as a success and fails only
  // when the empty reply is read.
  EXPECT_EQ(std::get<WorkerError>(std::get<JobReply>(*event).result.outcome),
            WorkerError{WorkerErrorKind::invalid_message});
  // 5 is in the log because it had started before it was replaced; the missing 6 shows that a
  // waiting job is dropped, not queued.
  EXPECT_EQ(file_text(log), "5\n7\n");
  EXPECT_FALSE(route->poll().has_value());
}

// On the local route a run's own error leaves the probe record; the worker's word that it is the
// wrong worker clears it, so the next job needs a new probe.
TEST(WorkerRoute, OnlyAWrongWorkerAnswerClearsTheLocalProbeRecord) {
  // Probes reach the real worker. A job of revision 1 exits with status 3, and other jobs go to
  // the real worker under the id "other", which does not match the target they name. The comma or
  // brace in the pattern keeps revisions such as 10 from matching 1.
  FaultWorker worker(FaultWorker::probes_to(HV_WORKER) +
                     "job=$(/usr/bin/cat)\n"
                     "case \"$job\" in *'\"revision\":1,'*|*'\"revision\":1}'*) exit 3;; esac\n"
                     "printf '%s' \"$job\" | '" HV_WORKER "' other run\n");
  auto route = started(worker.program);
  const jobs::Target target = probed(*route);

  ASSERT_TRUE(route->submit(job_for(target, 1, extrude())).has_value());
  auto event = wait_for_event(*route);
  ASSERT_TRUE(event && std::holds_alternative<JobReply>(*event));
  WorkerError exited{WorkerErrorKind::exited};
  // The exit status is set as well, so the comparison covers the script's own status and not just
  // the error kind.
  exited.exit_status = 3;
  EXPECT_EQ(std::get<WorkerError>(std::get<JobReply>(*event).result.outcome), exited);
  // The record survives, so revision 2 can be submitted without another probe.
  EXPECT_TRUE(route->serves_profile());
  EXPECT_EQ(route->curve_prism_status(), 255);

  const jobs::Job two = job_for(target, 2, extrude());
  ASSERT_TRUE(route->submit(two).has_value());
  event = wait_for_event(*route);
  ASSERT_TRUE(event && std::holds_alternative<JobReply>(*event));
  const auto& outcome = std::get<JobReply>(*event).result.outcome;
  ASSERT_TRUE(std::holds_alternative<jobs::Reply>(outcome));
  EXPECT_EQ(std::get<jobs::Reply>(outcome).stamp, two.stamp);
  // The refusal is a well-formed reply with a matching stamp, not a WorkerError, so job_result
  // finds it in the reply's outcome.
  EXPECT_EQ(std::get<jobs::Reply>(outcome).outcome, jobs::Outcome{JobError::wrong_worker});
  EXPECT_FALSE(route->serves_profile());
  EXPECT_EQ(route->curve_prism_status(), 0);
  // The target is still the one first probed, but with the record gone submit stops at its first
  // check.
  EXPECT_EQ(route->submit(job_for(target, 3, extrude())).error(),
            WorkerError{WorkerErrorKind::not_probed});
}

TEST(WorkerRoute, RetireDropsOnlyTheJobInFlight) {
  auto route = started(HV_WORKER);
  const jobs::Target target = probed(*route);
  const jobs::Job job = job_for(target, 3, extrude());
  ASSERT_TRUE(route->submit(job).has_value());
  jobs::Stamp other = job.stamp;
  // Only one digit of the digest differs; document, revision and target are the same, yet retire
  // must not accept it.
  other.input_sha256[0] = other.input_sha256[0] == '0' ? '1' : '0';
  EXPECT_FALSE(route->retire(other));
  EXPECT_TRUE(route->running_for().has_value());
  // Stale submissions while it runs: the same revision, and another document.
  EXPECT_EQ(route->submit(job_for(target, 3, extrude(6))).error(), protocol_error(JobError::stale));
  // Revision 4 is above 3, so the refusal comes from the document alone.
  EXPECT_EQ(route->submit(job_for(target, 4, extrude(6), "part-8")).error(),
            protocol_error(JobError::stale));
  EXPECT_TRUE(route->retire(job.stamp));
  EXPECT_FALSE(route->running_for().has_value());
  // Whatever the worker answered is never delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // With no request in flight poll has no channel to read, so a late answer cannot surface.
  EXPECT_FALSE(route->poll().has_value());
}

}  // namespace
}  // namespace hv::client
