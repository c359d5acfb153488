#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/many_testing.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/profile_many.hpp"
#include "compute/solids/testing/pocket_testing.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;

// The output check the workbench runs on every profile_many reply it accepts, at the largest
// profile (512 holes, 32767 vertices); the reference is CGAL's capping of the same section, the
// worker's step that produced the reply.
void BM_CheckProfileManyOutput(benchmark::State& state) {
  const ProfileV2 profile = hv::profiles::internal::largest_many_profile();
  const auto section = build_profile_many(profile);
  if (!section || section->vertices.size() != 32767 || section->holes != 512) {
    state.SkipWithError("the largest many profile must build to 32767 vertices");
    return;
  }
  auto cap = hv::profiles::internal::cgal_cap_section(section->cap_input());
  if (!cap) {
    state.SkipWithError("CGAL must cap the section");
    return;
  }
  const auto reply = finish_profile_many_output(*section, std::move(*cap));
  if (!reply || check_profile_many_output(*reply, profile)) {
    state.SkipWithError("the reply must pass its check");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(check_profile_many_output(*reply, profile)); },
      [&] {
        benchmark::DoNotOptimize(hv::profiles::internal::cgal_cap_section(section->cap_input()));
      });
}
BENCHMARK(BM_CheckProfileManyOutput)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pocket output check at the vertex budget 4096: the faces rebuilt from the stock and the
// reply's cap digests compared and assembled; the reference is CGAL's capping of every face
// section.
void BM_RunPocketCapDigests(benchmark::State& state) {
  const Stock stock = hv::solids::internal::budget_stock(28);
  const auto section = run_pocket(stock);
  if (!section || section->walls.size() != 4096) {
    state.SkipWithError("the budget stock must run at 4096 vertices");
    return;
  }
  const auto reply = hv::solids::internal::right_pocket_output(stock);
  if (!reply) {
    state.SkipWithError("the budget stock must be answered");
    return;
  }
  hv::bench::time_beside(
      state,
      [&] {
        const auto rebuilt = run_pocket(stock);
        benchmark::DoNotOptimize(pocket_cap_digests(*rebuilt, *reply));
      },
      [&] { benchmark::DoNotOptimize(hv::solids::internal::cgal_pocket_caps(*section)); });
}
BENCHMARK(BM_RunPocketCapDigests)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
