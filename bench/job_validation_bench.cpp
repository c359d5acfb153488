// The worker's double rebuild of a profile job: validation (bounds and digest) and the output
// check of the job's right output, timed beside one CGAL cap of the same section.
#include <benchmark/benchmark.h>

#include <optional>
#include <utility>

#include "bench/time_beside.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_output_testing.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;
using namespace hv::jobs;
using hv::bench::time_beside;

// A job, its section and its right output, made once outside the timing.
struct Prepared {
  Job job;
  ProfileSection section;
  Output output;
};

std::optional<Prepared> prepare(Operation operation, ProfileSection section) {
  auto job = build_job("part-1", 1, "R-1", hv::jobs::internal::cpu_target(), std::move(operation));
  if (!job) return std::nullopt;
  auto output = hv::jobs::internal::right_output(job->operation);
  if (!output || check_output(job->operation, *output)) return std::nullopt;
  return Prepared{std::move(*job), std::move(section), std::move(*output)};
}

void run(benchmark::State& state, const std::optional<Prepared>& prepared) {
  if (!prepared) {
    state.SkipWithError("the job must build and its output must pass");
    return;
  }
  state.counters["vertices"] = static_cast<double>(prepared->section.vertices.size());
  time_beside(
      state,
      [&] {
        benchmark::DoNotOptimize(validate_job(prepared->job));
        benchmark::DoNotOptimize(check_output(prepared->job.operation, prepared->output));
      },
      [&] {
        benchmark::DoNotOptimize(
            hv::profiles::internal::cgal_cap_section(prepared->section.cap_input()));
      });
}

// One circle of diameter 30 m: 4096 samples, the whole budget of a profile.
void BM_ValidateAndCheck_Circle4096(benchmark::State& state) {
  Profile profile{hv::profiles::internal::circle("rim", {0, 0}, 30000000000), {}, 1000000};
  auto section = build_profile(profile);
  if (!section || section->vertices.size() != 4096) {
    state.SkipWithError("the circle must build to 4096 vertices");
    return;
  }
  run(state, prepare(make_operation<OperationKind::profile>(std::move(profile)), std::move(*section)));
}
BENCHMARK(BM_ValidateAndCheck_Circle4096)->UseManualTime()->Unit(benchmark::kMillisecond);

// The largest profile_round job: 256 polygon edges and 256 fillets.
void BM_ValidateAndCheck_LargestRound(benchmark::State& state) {
  RoundPart part = hv::solids::internal::largest_round_part();
  auto section = prepare_round_profile(part);
  if (!section) {
    state.SkipWithError("the largest round part must prepare");
    return;
  }
  run(state, prepare(make_operation<OperationKind::profile_round>(std::move(part)),
                     std::move(*section)));
}
BENCHMARK(BM_ValidateAndCheck_LargestRound)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
