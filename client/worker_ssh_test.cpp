// The worker run end to end with the built worker: locally, and through the OpenSSH client to
// the loopback server of the sshd fixture (client/testing/sshd_fixture).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "client/testing/loopback_sshd.hpp"
#include "client/testing/run_testing.hpp"
#include "client/worker_run.hpp"
#include "worker/worker.hpp"

namespace hv::client {
namespace {

using namespace std::chrono_literals;
using internal::job_result;
using internal::outcome_text;

using testing::loopback;
constexpr const char* kSsh = testing::kSshProgram;

// Uses the id "w1" and the evaluator id of the built worker, the same pair that
// expect_probe_accepted looks for in the target.
jobs::Job worker_job() { return internal::extrude_job("w1", std::string(worker::evaluator_id())); }

void expect_probe_accepted(const RunResponse& response) {
  // A response that holds a job's result gives a null pointer here and a plain test failure, not
  // an exception.
  const auto* probe = std::get_if<ProbeResult>(&response);
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(probe->has_value()) << worker_error_display(probe->error());
  EXPECT_EQ((*probe)->target,
            (jobs::Target{"w1", std::string(worker::evaluator_id()), jobs::Backend::cpu}));
}

void expect_job_answered(const RunResponse& response, const jobs::Job& job) {
  const WorkerResult result = job_result(response);
  ASSERT_EQ(outcome_text(result), "reply");
  const auto& reply = std::get<jobs::Reply>(result.outcome);
  EXPECT_EQ(reply.stamp, job.stamp);
  // The extruded solid measures 40 by 20 by 5, and 40 * 20 * 5 = 4000 is its volume.
  EXPECT_EQ(std::get<jobs::Output>(reply.outcome), jobs::make_output<jobs::OperationKind::extrude>(
                                                       jobs::Output::Prism{{40, 20, 5}, 4000}));
}

TEST(WorkerOverSsh, LocalProbeAndJob) {
  auto [probe, probe_reply] = make_request(std::nullopt);
  expect_probe_accepted(run_worker(HV_WORKER, std::nullopt, "w1", 20s, probe));
  const jobs::Job job = worker_job();
  auto [request, reply] = make_request(job);
  expect_job_answered(run_worker(HV_WORKER, std::nullopt, "w1", 20s, request), job);
}

TEST(WorkerOverSsh, ProbeAndJobThroughTheClient) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  const SshSettings settings = loopback();
  // Checked first, so that bad fixture settings fail here and are not mistaken for a failure of
  // the run.
  ASSERT_TRUE(validate_ssh_settings(settings));
  auto [probe, probe_reply] = make_request(std::nullopt);
  expect_probe_accepted(run_worker(kSsh, settings, "w1", 30s, probe));
  const jobs::Job job = worker_job();
  // No account is given, so the account gate plays no part although the job goes through SSH.
  auto [request, reply] = make_request(job);
  expect_job_answered(run_worker(kSsh, settings, "w1", 30s, request), job);
}

TEST(WorkerOverSsh, UntrustedHostKeyStopsTheClient) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  // These settings name another known hosts file, so the server's key is not accepted and the
  // remote worker never starts.
  const SshSettings settings = loopback("other_known_hosts");
  ASSERT_TRUE(validate_ssh_settings(settings));
  auto [probe, probe_reply] = make_request(std::nullopt);
  const auto response = run_worker(kSsh, settings, "w1", 30s, probe);
  const auto* result = std::get_if<ProbeResult>(&response);
  ASSERT_NE(result, nullptr);
  ASSERT_FALSE(result->has_value());
  // OpenSSH exits with 255 for its own errors and otherwise passes on the remote command's status,
  // so 255 points to the connection.
  EXPECT_EQ(worker_error_display(result->error()), "worker stopped with exit code: 255");
}

}  // namespace
}  // namespace hv::client
