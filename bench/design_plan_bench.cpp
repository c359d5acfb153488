#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/time_beside.hpp"
#include "compute/jobs/design_plan.hpp"
#include "compute/profiles/testing/profile_testing.hpp"
#include "compute/solids/profile_many.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;
using namespace hv::jobs;
constexpr std::int64_t kMm = 1000000;

// A 400 mm plate with one circle of 1 mm through it, copied by a 16 × 32 grid to 511 more.
StockDesign grid_design() {
  StockDesign design;
  design.outer = hv::profiles::internal::boundary(
      hv::profiles::internal::rectangle(0, 0, 400 * kMm, 400 * kMm, "o"));
  design.thickness_nm = 5 * kMm;
  design.cuts = {Cut{"k",
                     hv::profiles::internal::boundary(
                         hv::profiles::internal::circle("c", {10 * kMm, 10 * kMm}, kMm)),
                     Limit::Through{}}};
  design.patterns = {PatternFeature{
      "g", "c", GridLayout{16, 32, {10 * kMm, 0}, {0, 10 * kMm}, {}}, std::nullopt}};
  return design;
}

// Planning (pattern expansion, validation and the proving build) beside the build of the
// expanded profile alone; `ratio` is what planning costs over that build.
void BM_PlanGridDesignBesideItsBuild(benchmark::State& state) {
  const StockDesign design = grid_design();
  const auto plan = plan_design_operation(design);
  if (!plan || plan->kind != PlanKind::profile_many) {
    state.SkipWithError("the grid design must plan as profile_many");
    return;
  }
  const ProfileV2& expanded = std::get<static_cast<std::size_t>(OperationKind::profile_many)>(
      plan->operation);
  if (expanded.holes.size() != 512) {
    state.SkipWithError("the grid must expand to 512 holes");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(plan_design_operation(design)); },
      [&] { benchmark::DoNotOptimize(build_profile_v2_auto(expanded)); });
}
BENCHMARK(BM_PlanGridDesignBesideItsBuild)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
