#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/testing/corner_testing.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;
using hv::solids::internal::kMm;

// One profile_round job as the worker and the workbench see it: the bounds check, the finisher
// and the output check each prepare the section once.
void BM_ProfileRoundJob(benchmark::State& state) {
  const RoundPart part = hv::solids::internal::largest_round_part();
  if (part.fillets.size() != 256 || !prepare_round_profile(part)) {
    state.SkipWithError("the largest round part must prepare");
    return;
  }
  for (auto _ : state) {
    for (int build = 0; build < 3; ++build) benchmark::DoNotOptimize(prepare_round_profile(part));
  }
}
BENCHMARK(BM_ProfileRoundJob)->Unit(benchmark::kMillisecond);

// The same profile without its fillets, built once as a plain version 2 section.
void BM_ProfileRoundUnrounded(benchmark::State& state) {
  const RoundPart part = hv::solids::internal::largest_round_part();
  const ProfileView view = ProfileView::of(part.source);
  if (!build_profile_v2_extrusion(view, kManyHoleLimit, kManySampleBudget)) {
    state.SkipWithError("the unrounded profile must build");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_profile_v2_extrusion(view, kManyHoleLimit, kManySampleBudget));
  }
}
BENCHMARK(BM_ProfileRoundUnrounded)->Unit(benchmark::kMillisecond);

}  // namespace
