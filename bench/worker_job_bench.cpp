// One local job end to end, as the workbench runs it: start the worker, write the job, read the
// reply line and parse it. The reference in the same iteration is a minimal statically linked
// child that reads the same input and writes one line, so `ratio` is what the worker costs over
// bare process start and pipe traffic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "bench/time_beside.hpp"
#include "compute/internal/profile_testing.hpp"
#include "compute/job.hpp"
#include "compute/job_validation.hpp"
#include "compute/profile_many.hpp"
#include "platform/process.hpp"
#include "worker/worker.hpp"

namespace {

using namespace hv::compute;
using hv::platform::ChildCommand;
using hv::platform::StreamMode;

// Enough for any reply within the frame limit.
constexpr std::size_t kOutputCap = 16u << 20;

// The program's standard output for `input`; empty when it could not run or failed.
std::string run_once(const ChildCommand& command, const std::string& input) {
  hv::platform::RunOptions options;
  options.input = input;
  options.output_cap = kOutputCap;
  options.error_cap = 4096;
  auto ran = hv::platform::run_child(command, options);
  if (!ran || !ran->status.success()) return {};
  return std::move(ran->output);
}

ChildCommand piped(std::string program, std::vector<std::string> arguments) {
  ChildCommand command;
  command.program = std::move(program);
  command.arguments = std::move(arguments);
  command.environment = hv::platform::cleared_environment();
  command.input = StreamMode::pipe;
  command.output = StreamMode::pipe;
  command.error = StreamMode::pipe;
  return command;
}

std::expected<Job, Failure> stamped(Operation operation) {
  return build_job("bench", 1, "job",
                   Target{"w1", std::string(hv::worker::evaluator_id()), Backend::cpu},
                   std::move(operation));
}

// Times the job through the worker beside the minimal child; skips with `unsupported_text` while
// the worker answers the job's family `unsupported`.
void time_job(benchmark::State& state, const Job& job, const char* unsupported_text) {
  const std::string input = write_job(job);
  const ChildCommand worker = piped(HV_WORKER_PROGRAM, {"w1", "run"});
  const ChildCommand minimal = piped(HV_MINIMAL_CHILD_PROGRAM, {});
  const auto first = read_reply(run_once(worker, input));
  if (!first) {
    state.SkipWithError("the worker's reply does not read");
    return;
  }
  if (const auto* failure = std::get_if<Failure>(&first->outcome)) {
    state.SkipWithError(*failure == Failure::unsupported ? unsupported_text
                                                         : "the worker refused the job");
    return;
  }
  if (run_once(minimal, input) != "{}\n") {
    state.SkipWithError("the minimal child must answer one line");
    return;
  }
  state.counters["input_bytes"] = static_cast<double>(input.size());
  hv::bench::time_beside(
      state,
      [&] {
        auto reply = read_reply(run_once(worker, input));
        benchmark::DoNotOptimize(reply);
      },
      [&] { benchmark::DoNotOptimize(run_once(minimal, input)); });
}

// The 40 × 20 × 5 mm block of the example job.
void BM_WorkerJob_Extrude(benchmark::State& state) {
  const auto job = stamped(make_operation<OperationKind::extrude>(Operation::Extrude{40, 20, 5}));
  if (!job) {
    state.SkipWithError("the extrude job does not build");
    return;
  }
  time_job(state, *job, "the worker does not answer extrude");
}
BENCHMARK(BM_WorkerJob_Extrude)->UseManualTime()->Unit(benchmark::kMillisecond);

// 512 circle holes near the vertex limit: 511 circles of 64 samples and one of 32 in a square,
// 32740 section vertices.
void BM_WorkerJob_ProfileMany512(benchmark::State& state) {
  constexpr std::int64_t kCell = 4000000;
  ProfileV2 profile;
  profile.depth_nm = 5000;
  profile.outer = internal::boundary(internal::rectangle(0, 0, 23 * kCell, 23 * kCell, "o"));
  for (std::int64_t k = 0; k < 512; ++k) {
    const Point2 centre{(k % 23) * kCell + kCell / 2, (k / 23) * kCell + kCell / 2};
    profile.holes.push_back(internal::boundary(
        internal::circle("h" + std::to_string(k), centre, k == 511 ? 1000000 : 3000000)));
  }
  const auto section = build_profile_many(profile);
  if (!section) {
    state.SkipWithError("the profile does not build");
    return;
  }
  state.counters["vertices"] = static_cast<double>(section->vertices.size());
  auto operation = operation_for_profile_v2_auto(std::move(profile));
  if (!operation) {
    state.SkipWithError("the profile is refused");
    return;
  }
  const auto job = stamped(std::move(*operation));
  if (!job) {
    state.SkipWithError("the profile_many job does not build");
    return;
  }
  time_job(state, *job, "profile_many is answered unsupported until its family is dispatched");
}
BENCHMARK(BM_WorkerJob_ProfileMany512)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
