#include "client/local_worker_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "client/worker_reply.hpp"
#include "compute/job_slot.hpp"
#include "compute/job_validation.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"

namespace hv::client {
namespace {

namespace fs = std::filesystem;
using compute::Failure;
using compute::OperationKind;

// Polls until the route has an event (at most 30 seconds).
std::optional<WorkerEvent> wait_for_event(ComputeWorker& route) {
  for (int i = 0; i < 30'000; ++i) {
    if (auto event = route.poll()) return event;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

compute::Job job_for(const compute::Target& target, std::uint64_t revision,
                     compute::Operation operation, std::string document = "part-7") {
  auto job = compute::build_job(std::move(document), revision, "R-" + std::to_string(revision),
                                target, std::move(operation));
  HV_CHECK(job.has_value(), "the test job builds");
  return std::move(*job);
}

compute::Operation extrude(double depth = 5) {
  return compute::make_operation<OperationKind::extrude>(compute::Operation::Extrude{40, 20, depth});
}

std::unique_ptr<ComputeWorker> started(const std::string& program,
                                       std::chrono::nanoseconds limit = std::chrono::seconds(30)) {
  auto route = start_local_worker_client(program, "local", limit);
  HV_CHECK(route.has_value(), "the test route starts");
  return std::move(*route);
}

// Probes and gives the probed target.
compute::Target probed(ComputeWorker& route) {
  HV_CHECK(route.start_probe().has_value(), "the probe starts");
  const auto event = wait_for_event(route);
  HV_CHECK(event && std::holds_alternative<ProbeAnswer>(*event), "the probe answers");
  return std::get<ProbeAnswer>(*event).target;
}

TEST(WorkerRoute, TheRealWorkerFromProbeToAcceptedPrism) {
  auto route = started(HV_WORKER);
  EXPECT_FALSE(route->serves_profile() || route->serves_pocket() || route->serves_plate_mesh());
  EXPECT_EQ(route->curve_prism_status(), 0);
  const compute::Target guess{"local", "exact-cpu", compute::Backend::cpu};
  EXPECT_EQ(route->submit(job_for(guess, 1, extrude())).error(),
            WorkerError{WorkerErrorKind::not_probed});

  ASSERT_TRUE(route->start_probe().has_value());
  EXPECT_TRUE(route->running_for().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeAnswer>(*event));
  const compute::Target target = std::get<ProbeAnswer>(*event).target;
  EXPECT_EQ(target.worker, "local");
  EXPECT_EQ(target.backend, compute::Backend::cpu);
  EXPECT_TRUE(target.evaluator.starts_with("hv-0.1.0-x86_64-linux-gnu-")) << target.evaluator;
  EXPECT_TRUE(target.evaluator.ends_with("-cpu")) << target.evaluator;
  EXPECT_FALSE(route->running_for().has_value());
  for (const bool served :
       {route->serves_revolve(), route->serves_profile_v2(), route->serves_profile_many(),
        route->serves_profile_round(), route->serves_profile(), route->serves_pocket(),
        route->serves_stock(), route->serves_sketch(), route->serves_plate_mesh()}) {
    EXPECT_TRUE(served);
  }
  EXPECT_EQ(route->curve_prism_status(), 255);
  EXPECT_EQ(route->plate_schema(), std::nullopt);
  EXPECT_EQ(route->fillet_schema(), std::nullopt);

  // Refused before anything starts.
  compute::Job preview = job_for(
      target, 2,
      compute::make_operation<OperationKind::preview>(compute::Operation::Preview{
          {{0.0f, 1.5f, -2.25f}, {0.1f, 1e-7f, 1000000.0f}},
          {{{1, 0, 0, 0.5f}, {0, 1, 0, -0.5f}, {0.25f, 0, 1, 0}}}}));
  EXPECT_EQ(route->submit(preview).error(), protocol_error(Failure::unsupported));
  compute::Target other = target;
  other.evaluator = "x";
  EXPECT_EQ(route->submit(job_for(other, 2, extrude())).error(), protocol_error(Failure::wrong_worker));
  compute::Job bad_digest = job_for(target, 2, extrude());
  bad_digest.stamp.input_sha256[0] = bad_digest.stamp.input_sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(route->submit(bad_digest).error(), protocol_error(Failure::digest));
  EXPECT_FALSE(route->running_for().has_value());

  // The extrude runs and its prism is accepted by the document's slot.
  const compute::Job job = job_for(target, 2, extrude());
  compute::JobSlot slot("part-7");
  ASSERT_EQ(slot.submit(job), std::nullopt);
  ASSERT_TRUE(route->submit(job).has_value());
  const auto reply = wait_for_event(*route);
  ASSERT_TRUE(reply.has_value());
  ASSERT_TRUE(std::holds_alternative<JobReply>(*reply));
  const WorkerResult& result = std::get<JobReply>(*reply).result;
  EXPECT_EQ(result.submitted, job.stamp);
  const auto decoded = decode_worker_reply(result, slot);
  ASSERT_TRUE(std::holds_alternative<DecodedAccepted>(decoded));
  EXPECT_EQ(std::get<DecodedAccepted>(decoded).output,
            compute::make_output<OperationKind::extrude>(
                compute::Output::Prism{{40.0, 20.0, 5.0}, 4000.0}));
  // The probe record stays for the next job.
  EXPECT_TRUE(route->serves_profile());
}

// A stand-in worker: a POSIX sh script in a folder of its own.
struct FaultWorker {
  fs::path folder;
  std::string program;
  explicit FaultWorker(const std::string& body) {
    auto made = platform::make_temporary_folder(platform::temporary_root(), "hv-fault-worker-");
    HV_CHECK(made.has_value(), "the fault worker's folder is made");
    folder = *made;
    program = (folder / "worker").string();
    std::ofstream(program) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(program, fs::perms(0755));
  }
  ~FaultWorker() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

TEST(WorkerRoute, AProbeOfAMissingProgramFailsWithNotFound) {
  auto route = started("/nonexistent/halvermoss-worker");
  ASSERT_TRUE(route->start_probe().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeFailed>(*event));
  EXPECT_EQ(std::get<ProbeFailed>(*event).error, WorkerError{WorkerErrorKind::not_found});
}

TEST(WorkerRoute, AProbeWhileARequestIsInFlightIsBusy) {
  FaultWorker slow("sleep 5");
  auto route = started(slow.program);
  ASSERT_TRUE(route->start_probe().has_value());
  EXPECT_EQ(route->start_probe().error(), WorkerError{WorkerErrorKind::busy});
  EXPECT_TRUE(route->running_for().has_value());
}

TEST(WorkerRoute, TheDeadlineEndsARunAndLeavesNoChild) {
  FaultWorker slow("sleep 30");
  auto route = started(slow.program, std::chrono::milliseconds(200));
  ASSERT_TRUE(route->start_probe().has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<ProbeFailed>(*event));
  EXPECT_EQ(std::get<ProbeFailed>(*event).error, WorkerError{WorkerErrorKind::deadline});
  // No process runs the script any more.
  bool left = false;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    left = left || cmdline.find(slow.program) != std::string::npos;
  }
  EXPECT_FALSE(left);
}

TEST(WorkerRoute, TheNewestRequestWins) {
  // Probes go to the real worker; each job run logs its revision, sleeps a second and answers
  // nothing.
  FaultWorker logging("");
  const std::string log = (logging.folder / "revisions").string();
  std::ofstream(logging.program, std::ios::trunc)
      << "#!/bin/sh\n"
      << "if [ \"$2\" = capabilities ]; then exec '" << HV_WORKER << "' \"$@\"; fi\n"
      << "revision=$(/usr/bin/sed -n 's/.*\"revision\":\\([0-9]*\\).*/\\1/p')\n"
      << "echo \"$revision\" >> '" << log << "'\n"
      << "/usr/bin/sleep 1\n";
  auto route = started(logging.program);
  const compute::Target target = probed(*route);
  const auto log_lines = [&] {
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all;
  };
  // 5 runs; 6 replaces it while it runs; 7 replaces 6 before the thread takes it.
  ASSERT_TRUE(route->submit(job_for(target, 5, extrude(5))).has_value());
  for (int i = 0; i < 5000 && !log_lines().ends_with('\n'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(log_lines(), "5\n");
  EXPECT_EQ(route->submit(job_for(target, 5, extrude(6))).error(), protocol_error(Failure::stale));
  ASSERT_TRUE(route->submit(job_for(target, 6, extrude(6))).has_value());
  EXPECT_EQ(route->start_probe().error(), WorkerError{WorkerErrorKind::busy});
  EXPECT_TRUE(route->serves_profile());  // the probe record is kept
  const compute::Job seven = job_for(target, 7, extrude(7));
  ASSERT_TRUE(route->submit(seven).has_value());
  const auto event = wait_for_event(*route);
  ASSERT_TRUE(event.has_value());
  ASSERT_TRUE(std::holds_alternative<JobReply>(*event));
  // Only 7's run is answered (nothing readable came back), and 6 never ran.
  EXPECT_EQ(std::get<JobReply>(*event).result.submitted, seven.stamp);
  EXPECT_EQ(std::get<WorkerError>(std::get<JobReply>(*event).result.outcome),
            WorkerError{WorkerErrorKind::invalid_message});
  EXPECT_EQ(log_lines(), "5\n7\n");
  EXPECT_FALSE(route->poll().has_value());
}

TEST(WorkerRoute, RetireDropsOnlyTheJobInFlight) {
  auto route = started(HV_WORKER);
  const compute::Target target = probed(*route);
  const compute::Job job = job_for(target, 3, extrude());
  ASSERT_TRUE(route->submit(job).has_value());
  compute::Stamp other = job.stamp;
  other.input_sha256[0] = other.input_sha256[0] == '0' ? '1' : '0';
  EXPECT_FALSE(route->retire(other));
  EXPECT_TRUE(route->running_for().has_value());
  // Stale submissions while it runs: the same revision, and another document.
  EXPECT_EQ(route->submit(job_for(target, 3, extrude(6))).error(), protocol_error(Failure::stale));
  EXPECT_EQ(route->submit(job_for(target, 4, extrude(6), "part-8")).error(),
            protocol_error(Failure::stale));
  EXPECT_TRUE(route->retire(job.stamp));
  EXPECT_FALSE(route->running_for().has_value());
  // Whatever the worker answered is never delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(route->poll().has_value());
}

}  // namespace
}  // namespace hv::client
