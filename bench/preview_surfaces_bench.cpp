// The preview surfaces of 8192 distinct pins of growing diameter (32 and 64 segments, about
// 29 MB of mesh): `issue_preview_batch` and `layout_preview_surfaces` of every batch into a new
// table, beside `preview_mesh` of the same definitions alone in the same run. Both report MB of
// mesh per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "compute/solids/preview_mesh.hpp"
#include "platform/check.hpp"
#include "platform/random.hpp"
#include "project/placement/preview_surfaces.hpp"

namespace bench_preview_surfaces {

using namespace hv::records;
using namespace hv::placement;

constexpr std::uint32_t kPins = 8192;

// The issue reads only the components' shapes, so the placement is built directly: 8192 pins
// are one more part than a validated model may hold beside its root.
Placement pins_placement() {
  Placement placement;
  placement.components["R"].shape = Shape::Assembly{{}};
  for (std::uint32_t i = 0; i < kPins; ++i) {
    placement.components[fmt::format("pin-{:04}", i)].shape = Shape::Pin{100 + i, 20000};
  }
  return placement;
}

void BM_PreviewSurfacesOfDistinctPins(benchmark::State& state) {
  const Placement placement = pins_placement();
  std::vector<PreviewDefinition> definitions;
  std::uint64_t bytes = 0;
  for (const auto& [id, component] : placement.components) {
    const auto d = preview_definition(component.shape);
    if (!d) continue;
    definitions.push_back(*d);
    bytes += mesh_bytes(*definition_counts(*d));
  }
  std::uint64_t stored = 0;
  hv::bench::time_beside(
      state,
      [&] {
        SurfaceTable table;
        auto batches = issue_preview_batch(table, placement, hv::platform::system_random());
        HV_CHECK(batches.has_value(), "the pins are issued");
        stored = 0;
        for (const PreviewBatch& batch : *batches) {
          const auto n = layout_preview_surfaces(table, batch);
          HV_CHECK(n.has_value(), "every batch is built");
          stored += *n;
        }
        benchmark::DoNotOptimize(table);
      },
      [&] {
        for (const PreviewDefinition& d : definitions) {
          auto mesh = hv::solids::preview_mesh(preview_shape(d));
          benchmark::DoNotOptimize(mesh);
        }
      });
  HV_CHECK(stored == kPins, "every pin has its surface");
  const double mb = static_cast<double>(bytes) / 1e6;
  state.counters["mesh_MB"] = mb;
  state.counters["MB_per_s"] = benchmark::Counter(
      mb * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["reference_MB_per_s"] = mb / (state.counters["reference_us"].value * 1e-6);
}
BENCHMARK(BM_PreviewSurfacesOfDistinctPins)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace bench_preview_surfaces
