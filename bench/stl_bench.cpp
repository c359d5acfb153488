// Writing the binary STL of a mesh with 65,536 triangles (a plate mesh's largest vertex count
// allows about that many), timed beside a plain copy of the same number of bytes into a new
// buffer: the ratio is what the conversions and normals cost on top of moving the bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/time_beside.hpp"
#include "client/stl_writer.hpp"

namespace {

using hv::solids::Mesh;

// A 128 × 256 grid of cells, two triangles each, over a gently rippled surface.
Mesh grid_mesh() {
  constexpr std::int64_t kCols = 257;
  constexpr std::int64_t kRows = 129;
  Mesh mesh;
  for (std::int64_t j = 0; j < kRows; ++j) {
    for (std::int64_t i = 0; i < kCols; ++i) {
      mesh.vertices_pm.push_back({i * 100000000, j * 100000000, (i * j % 7) * 1000000});
    }
  }
  for (std::int64_t j = 0; j + 1 < kRows; ++j) {
    for (std::int64_t i = 0; i + 1 < kCols; ++i) {
      const auto at = [&](std::int64_t di, std::int64_t dj) {
        return static_cast<std::uint16_t>((j + dj) * kCols + i + di);
      };
      mesh.triangles.push_back({at(0, 0), at(1, 0), at(1, 1)});
      mesh.triangles.push_back({at(0, 0), at(1, 1), at(0, 1)});
    }
  }
  mesh.bore_error_nm = 22;
  return mesh;
}

void BM_WriteBinaryStl_65536Triangles(benchmark::State& state) {
  const Mesh mesh = grid_mesh();
  const auto written = hv::client::write_binary_stl(mesh);
  if (mesh.triangles.size() != 65536 || !written) {
    state.SkipWithError("the grid must have 65536 triangles with normals");
    return;
  }
  const std::vector<std::uint8_t> source(written->size(), 0x5a);
  state.counters["bytes"] = static_cast<double>(source.size());
  hv::bench::time_beside(
      state, [&] { benchmark::DoNotOptimize(hv::client::write_binary_stl(mesh)); },
      [&] {
        std::vector<std::uint8_t> copy(source);
        benchmark::DoNotOptimize(copy.data());
      });
}
BENCHMARK(BM_WriteBinaryStl_65536Triangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
