// The part session's per-pass cost: the tick of an idle session (nothing to drain), timed beside
// one empty poll of its local route; and accepting an extruded profile of 150,000 vertices,
// timed beside a plain min/max loop over the same vertices: the ratio is what the record, the
// texts and the shared copy cost on top of finding the extents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/time_beside.hpp"
#include "client/worker_route.hpp"
#include "client/unavailable_route.hpp"
#include "workbench/session/session.hpp"

namespace {

using namespace hv;

// Takes over the given route and sets up no remote. A session that fails to start ends the
// process, so callers get a usable one without checking.
session::Session idle_session(std::unique_ptr<client::ComputeWorker> route) {
  auto store = client::AccountStore::session_only();
  auto started = session::Session::start(
      session::IdSource("b1"), std::move(route),
      remote::build_remote_target(remote::NoRemote{}, store, std::chrono::seconds(30)), store);
  if (!started) std::abort();
  return std::move(*started);
}

void BM_SessionUpdate_Idle(benchmark::State& state) {
  auto route = client::start_local_worker_route(HV_WORKER_PROGRAM, "local", std::chrono::seconds(30));
  if (!route) {
    state.SkipWithError("the local route must start");
    return;
  }
  session::Session s = idle_session(std::move(*route));
  // The clock goes up by one for each update and carries on from the warm-up into the timed calls.
  std::uint64_t clock = 0;
  // Starting the session leaves work in flight, so it is driven until that has drained. At 1 ms of
  // sleep per pass, 30,000 passes wait at least 30 seconds before giving up.
  for (int i = 0; i < 30'000 && s.has_work_in_flight(); ++i) {
    s.update(++clock);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s.update(++clock);
  // Both conditions matter: a session can have nothing in flight because its probe failed, and
  // that would not be the idle state to time.
  if (s.has_work_in_flight() || !std::holds_alternative<session::ProbeReady>(s.probe_state())) {
    state.SkipWithError("the session must settle with a probed worker");
    return;
  }
  hv::bench::time_beside(
      state, [&] { s.update(++clock); },
      [&] { benchmark::DoNotOptimize(s.local_route().poll()); });
}
BENCHMARK(BM_SessionUpdate_Idle)->UseManualTime()->Unit(benchmark::kNanosecond);

void BM_AcceptJobResult_150000Vertices(benchmark::State& state) {
  // Results are handed to the session directly, so this benchmark needs no running worker.
  session::Session s = idle_session(std::make_unique<client::UnavailableRoute>(
      client::WorkerError{client::WorkerErrorKind::supervisor_gone}));
  profiles::Extrusion extrusion;
  // Twice the area of a 40,000,000 × 20,000,000 nm rectangle, the range the vertices below are
  // spread over; the depth equals their upper z.
  extrusion.measure.polygon_twice_nm2.value = profiles::Int128{1'600'000'000'000'000};
  extrusion.measure.depth_nm = 10'000'000;
  for (std::int64_t i = 0; i < 150'000; ++i) {
    // The products pass 32 bits, hence the 64-bit index. Vertex 1 is (7919, 104729, 10'000'000),
    // and z alternates between the two end faces.
    extrusion.vertices_nm.push_back({(i * 7919) % 40'000'000, (i * 104729) % 20'000'000,
                                     (i % 2) * 10'000'000});
  }
  const jobs::Stamp stamp{1,
                          "D-b",
                          1,
                          "R-b1-0001",
                          {"local", "hv-bench-cpu", jobs::Backend::cpu},
                          std::string(64, 'a')};
  // The pending job carries the same stamp that is passed with the result, so the two belong
  // together.
  const session::PendingJob pending{
      jobs::Job{stamp, {}}, client::ComputeRoute::Local{}, 1, 0, session::JobRoute::local,
      std::nullopt};
  jobs::Output output;
  // The output is made anew for each round because accepting it moves it away. The extrusion
  // itself is not moved, since the reference loop still reads it.
  hv::bench::time_beside_prepared(
      state, [&] { output = jobs::make_output<jobs::OperationKind::profile>(extrusion); },
      [&] { s.accept_job_result(session::JobRoute::local, stamp, pending, std::move(output)); },
      [&] {
        // Starting from the opposite extremes lets the first vertex replace both bounds.
        std::array<std::int64_t, 3> lo{INT64_MAX, INT64_MAX, INT64_MAX};
        std::array<std::int64_t, 3> hi{INT64_MIN, INT64_MIN, INT64_MIN};
        for (const profiles::Point3& v : extrusion.vertices_nm) {
          lo = {std::min(lo[0], v.x), std::min(lo[1], v.y), std::min(lo[2], v.z)};
          hi = {std::max(hi[0], v.x), std::max(hi[1], v.y), std::max(hi[2], v.z)};
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
      });
  state.counters["vertices"] = 150'000;
}
BENCHMARK(BM_AcceptJobResult_150000Vertices)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
