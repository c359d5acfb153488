// The remote smoke run (--smoke-remote): one round trip to the configured remote worker. Fixture
// A is rebuilt locally, Connect reaches the endpoint with one request, the job's details show
// before anything is sent, the first remote rebuild asks the account's first-use question
// (answered "Allow remote compute"), its result comes back with one request, a 15 mm edit is
// rebuilt locally without a remote request, and a second remote rebuild goes out without asking.
// One step per logic pass. Every text a failure message takes from the session or the endpoint
// passes through redact_endpoint, so the endpoint's host, account and paths never reach the
// report; the run's own wording names the endpoint only as "the configured endpoint" (and is
// not redacted itself, so that an account named like a word of it cannot garble it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/jobs/job.hpp"
#include "workbench/session/session.hpp"
#include "workbench/smoke/smoke_driver.hpp"

namespace hv::smoke {

// A copy of the displayed result, taken only while it is current (result_current).
struct ResultSnapshot {
  jobs::Stamp stamp;
  session::JobRoute route = session::JobRoute::local;
  bool simulated = false;  // answered by the simulated remote
  std::uint64_t part_revision = 0;
  double volume_mm3 = 0;
};

[[nodiscard]] std::optional<ResultSnapshot> result_snapshot(const session::Session& session);

class RemoteSmokeRun final : public SmokeRun {
 public:
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;

  std::vector<std::string> lines;
  std::optional<std::string> evaluator;  // of the connected target
  std::uint64_t next_step = 0;
  std::uint64_t requests_mark = 0;
  bool asked = false;

 private:
  std::optional<SmokeOutcome> run_step(SmokeHost& host);
  std::optional<SmokeOutcome> fail(std::string_view message);
  [[nodiscard]] std::uint64_t new_requests(SmokeHost& host);
  std::optional<SmokeOutcome> connected(SmokeHost& host);
  std::optional<SmokeOutcome> details_before_sending(SmokeHost& host);
  // The remote result check: appends the accepted line and gives none, or gives the failure.
  std::optional<std::string> remote_result(SmokeHost& host, double expected_mm3);
};

}  // namespace hv::smoke
