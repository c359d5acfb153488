// The local round trip through a transport's job thread, as the workbench makes it: hand the
// request over, the thread starts the worker, writes the job, reads the line and checks the
// reply, and the response comes back on the request's channel. The reference in the same
// iteration makes the same round trip with a minimal static child that reads its input and
// writes one line (answered as an unreadable reply), so `ratio` is the worker's share.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <variant>

#include "bench/time_beside.hpp"
#include "client/job_thread.hpp"
#include "compute/jobs/job_validation.hpp"
#include "worker/worker.hpp"

namespace {

using namespace std::chrono_literals;
using namespace hv::client;

std::optional<JobThread> transport(const char* program) {
  auto started = JobThread::start({"halvermoss-local", program, "w1", std::nullopt, 30s});
  if (!started) return std::nullopt;
  return std::move(*started);
}

// One request through the thread; true when a reply (not an error) came back.
bool round_trip(JobThread& thread, const hv::jobs::Job& job) {
  auto [request, reply] = make_request(job);
  (void)thread.submit(std::move(request));
  const auto response = reply.receive();
  if (!response) return false;
  const auto* result = std::get_if<WorkerResult>(&*response);
  return result != nullptr && std::holds_alternative<hv::jobs::Reply>(result->outcome);
}

void BM_JobThreadRoundTripBesideMinimalChild(benchmark::State& state) {
  const auto job =
      hv::jobs::build_job("fixture", 1, "sample",
                          {"w1", std::string(hv::worker::evaluator_id()), hv::jobs::Backend::cpu},
                          hv::jobs::make_operation<hv::jobs::OperationKind::extrude>(
                              hv::jobs::Operation::Extrude{40, 20, 5}));
  auto worker = transport(HV_WORKER_PROGRAM);
  auto minimal = transport(HV_BENCH_MINIMAL_CHILD);
  if (!job || !worker || !minimal || !round_trip(*worker, *job)) {
    state.SkipWithError("the worker must answer the job through its thread");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(round_trip(*worker, *job)); },
      [&] { benchmark::DoNotOptimize(round_trip(*minimal, *job)); });
}
BENCHMARK(BM_JobThreadRoundTripBesideMinimalChild)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
