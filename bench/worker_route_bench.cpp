// The probe and the tiny extrude through the local worker route, as the session makes them: hand
// the request over, then poll until the route gives its event (ProbeAnswer, JobReply). Beside it
// in the same iteration, run_worker runs the same request directly on the calling thread, so
// `ratio` is the route's cost over the bare run (hand-over, thread wake-up, reply channel).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "bench/time_beside.hpp"
#include "client/worker_route.hpp"
#include "client/worker_run.hpp"
#include "compute/jobs/job_validation.hpp"
#include "worker/worker.hpp"

namespace {

using namespace std::chrono_literals;
using namespace hv::client;

// Polls the route every 50 µs until it gives an event (a poll loop that never sleeps takes a
// core from the job thread and the child, and doubles the time).
std::optional<WorkerEvent> next_event(ComputeWorker& route) {
  for (;;) {
    if (auto event = route.poll()) return event;
    if (!route.running_for()) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void BM_WorkerRouteBesideRunWorker(benchmark::State& state) {
  const bool probe = state.range(0) == 0;
  state.SetLabel(probe ? "probe" : "extrude");
  auto started = start_local_worker_route(HV_WORKER_PROGRAM, "local", 30s);
  if (!started) {
    state.SkipWithError("the local route must start");
    return;
  }
  ComputeWorker& route = **started;
  if (!route.start_probe() || !next_event(route)) {
    state.SkipWithError("the worker must answer the probe");
    return;
  }
  const auto job = hv::jobs::build_job(
      "fixture", 1, "sample",
      {"local", std::string(hv::worker::evaluator_id()), hv::jobs::Backend::cpu},
      hv::jobs::make_operation<hv::jobs::OperationKind::extrude>(
          hv::jobs::Operation::Extrude{40, 20, 5}));
  if (!job) {
    state.SkipWithError("the job must build");
    return;
  }
  const auto through_route = [&] {
    const auto handed = probe ? route.start_probe() : route.submit(*job);
    if (!handed) return false;
    const auto event = next_event(route);
    if (!event) return false;
    if (probe) return std::holds_alternative<ProbeAnswer>(*event);
    const auto* reply = std::get_if<JobReply>(&*event);
    return reply != nullptr && std::holds_alternative<hv::jobs::Reply>(reply->result.outcome);
  };
  const auto directly = [&] {
    auto request = make_request(probe ? std::nullopt : std::optional(*job));
    const RunResponse response =
        run_worker(HV_WORKER_PROGRAM, std::nullopt, "local", 30s, request.first);
    if (probe) return std::get<ProbeResult>(response).has_value();
    return std::holds_alternative<hv::jobs::Reply>(std::get<WorkerResult>(response).outcome);
  };
  if (!through_route() || !directly()) {
    state.SkipWithError("the worker must answer through the route and directly");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(through_route()); },
      [&] { benchmark::DoNotOptimize(directly()); });
}
BENCHMARK(BM_WorkerRouteBesideRunWorker)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
