#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/revolve_mesh.hpp"
#include "compute/solids/stock_rounding.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "compute/solids/testing/pocket_testing.hpp"
#include "platform/json_record.hpp"

namespace {

using namespace hv::profiles;
using namespace hv::solids;

// The largest revolve: a cone of diameter 2·10^12 nm (32768 directions, one ring, 65536
// triangles), meshed and checked as the worker does; the reference writes the same mesh as a
// reply's output text.
void BM_RevolveMeshAndCheck(benchmark::State& state) {
  const Section cone{{{0, 0, "a"}, {2000000000000, 0, "b"}, {0, 1000000, "c"}}};
  const auto prepared = prepare_revolve(cone);
  const auto mesh = prepared ? revolve_mesh(*prepared) : std::unexpected(JobError::bounds);
  if (!mesh || mesh->directions.size() != 32768 || mesh->triangles.size() != 65536) {
    state.SkipWithError("the largest cone must mesh to 65536 triangles");
    return;
  }
  hv::bench::time_beside(
      state,
      [&] {
        const auto made = revolve_mesh(*prepared);
        benchmark::DoNotOptimize(check_revolve_output(*prepared, *made));
      },
      [&] { benchmark::DoNotOptimize(hv::platform::write_json_compact(*mesh)); });
}
BENCHMARK(BM_RevolveMeshAndCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

// A stock at the 4096 budget (one rounded outline corner adds its 8 arc points), beside the
// pocket of the same stock without its fillet.
void BM_RunStockNearTheBudget(benchmark::State& state) {
  const StockPart part{hv::solids::internal::budget_stock(20),
                       {hv::solids::internal::fillet("o0", "o1", "f", hv::solids::internal::kMm)}};
  const auto section = run_stock(part);
  if (!section || section->walls.size() != 4096) {
    state.SkipWithError("the stock must run at 4096 vertices");
    return;
  }
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(run_stock(part)); },
      [&] { benchmark::DoNotOptimize(run_pocket(part.stock)); });
}
BENCHMARK(BM_RunStockNearTheBudget)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
