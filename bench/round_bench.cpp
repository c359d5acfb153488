#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compute/circle.hpp"
#include "compute/corner.hpp"
#include "compute/internal/corner_testing.hpp"
#include "compute/profile_section.hpp"
#include "compute/profile_validation.hpp"
#include "compute/round_jobs.hpp"

namespace {

using namespace hv::compute;
using internal::kMm;

// The largest rounded profile a job may ask for: a 200 mm square outline with 63 square holes
// (256 polygon edges) and a fillet on every one of their 256 corners, 512 in all.
RoundPart largest_round_part() {
  RoundPart part;
  part.source = internal::profile(
      internal::boundary(internal::rectangle({0, 0}, {200 * kMm, 200 * kMm}, "o")));
  const auto add = [&part](const std::string& p, Role role, Sense sense) {
    const std::string walls[] = {p + "b", p + "r", p + "t", p + "l"};
    for (int k = 0; k < 4; ++k) {
      const std::string& a = walls[(k + 3) % 4];
      const std::string& b = walls[k];
      part.fillets.push_back(
          internal::fillet(std::min(a, b), std::max(a, b), "", kMm, role, sense));
    }
  };
  add("o", Role::Outline, Sense::Convex);
  for (int i = 0; i < 63; ++i) {
    const Point2 lo{(i % 8) * 24 * kMm + 6 * kMm, (i / 8) * 24 * kMm + 6 * kMm};
    const std::string p = "h" + std::to_string(i);
    part.source.holes.push_back(
        internal::boundary(internal::rectangle(lo, {lo.x + 12 * kMm, lo.y + 12 * kMm}, p)));
    add(p, Role::Opening, Sense::Concave);
  }
  // Wall ids strictly ascending in list order.
  for (std::size_t k = 0; k < part.fillets.size(); ++k) {
    const std::string n = std::to_string(k);
    part.fillets[k].wall_id = "f" + std::string(3 - n.size(), '0') + n;
  }
  return part;
}

// One profile_round job as the worker and the workbench see it: the bounds check, the finisher
// and the output check each prepare the section once.
void BM_ProfileRoundJob(benchmark::State& state) {
  const RoundPart part = largest_round_part();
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
  const RoundPart part = largest_round_part();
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
