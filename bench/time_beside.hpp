// Times a subject beside a reference in the same iteration, so that both see the same machine
// load; the benchmark's time is the subject's, `reference_us` the reference's and `ratio` the
// subject's time over the reference's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace hv::bench {

// Runs `prepare` (untimed), then `subject` and `reference` once per iteration, and reports the
// subject's time and the ratio.
template <typename Prepare, typename Subject, typename Reference>
void time_beside_prepared(benchmark::State& state, Prepare prepare, Subject subject,
                          Reference reference) {
  using Clock = std::chrono::steady_clock;
  double subject_s = 0;
  double reference_s = 0;
  for (auto _ : state) {
    prepare();
    const auto t0 = Clock::now();
    subject();
    const auto t1 = Clock::now();
    reference();
    const auto t2 = Clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    subject_s += s;
    reference_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(s);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["reference_us"] = reference_s / n * 1e6;
  state.counters["ratio"] = reference_s > 0 ? subject_s / reference_s : 0;
}

// Runs `subject` and `reference` once per iteration, reports the subject's time and the ratio.
template <typename Subject, typename Reference>
void time_beside(benchmark::State& state, Subject subject, Reference reference) {
  time_beside_prepared(state, [] {}, subject, reference);
}

}  // namespace hv::bench
