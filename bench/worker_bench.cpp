// One local job end to end as the workbench runs it: start the worker, write the job, read the
// reply line and parse it; beside a minimal static child that reads the same input and writes
// one line, in the same iteration. Rows: the tiny extrude and the largest profile_many (512
// holes, 32767 section vertices), whose reply carries 33789 cap triangles.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <variant>

#include "bench/time_beside.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/testing/many_testing.hpp"
#include "platform/process.hpp"
#include "worker/worker.hpp"

namespace {

using hv::jobs::OperationKind;

std::string job_text(hv::jobs::Operation operation) {
  auto job =
      hv::jobs::build_job("fixture", 1, "sample",
                          {"w1", std::string(hv::worker::evaluator_id()), hv::jobs::Backend::cpu},
                          std::move(operation));
  return job ? hv::jobs::write_job(*job) : std::string();
}

// The captured line of one run, or empty when the run failed.
std::string run_once(const std::string& program, std::vector<std::string> arguments,
                     const std::string& input) {
  hv::platform::ChildCommand command;
  command.program = program;
  command.arguments = std::move(arguments);
  command.environment = hv::platform::cleared_environment();
  command.input = hv::platform::StreamMode::pipe;
  command.output = hv::platform::StreamMode::pipe;
  hv::platform::RunOptions options;
  options.input = input;
  options.output_cap = 64 << 20;
  auto result = hv::platform::run_child(command, options);
  if (!result || !result->status.success()) return {};
  return std::move(result->output);
}

void BM_WorkerJobBesideMinimalChild(benchmark::State& state) {
  const bool large = state.range(0) == 1;
  const std::string job = large ? job_text(hv::jobs::make_operation<OperationKind::profile_many>(
                                      hv::profiles::internal::largest_many_profile()))
                                : job_text(hv::jobs::make_operation<OperationKind::extrude>(
                                      hv::jobs::Operation::Extrude{40, 20, 5}));
  state.SetLabel(large ? "profile_many 512 holes" : "extrude");
  const auto answered = [&job] {
    const std::string line = run_once(HV_WORKER_PROGRAM, {"w1", "run"}, job);
    const auto reply = hv::jobs::read_reply(line);
    return reply && std::holds_alternative<hv::jobs::Output>(reply->outcome);
  };
  if (job.empty() || !answered()) {
    state.SkipWithError("the worker must answer the job");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(answered()); },
      [&] { benchmark::DoNotOptimize(run_once(HV_BENCH_MINIMAL_CHILD, {}, job)); });
}
BENCHMARK(BM_WorkerJobBesideMinimalChild)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
