// The plate mesh at its largest bore and the preview mesh of the largest pin, each timed beside
// the same rings built from std::sin and std::cos.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "bench/time_beside.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "compute/solids/preview_mesh.hpp"

namespace {

using hv::profiles::Point3;
using hv::profiles::Triangle;

using hv::bench::time_beside;

struct RefMesh {
  std::vector<Point3> vertices;
  std::vector<Triangle> triangles;
};

// Indices are 16 bits wide, so a mesh may have at most 65536 vertices; the largest pin's last
// index is 32769.
std::uint16_t idx(std::uint64_t i) { return static_cast<std::uint16_t>(i); }

// The pin's ring, walls and caps with every ring point from std::cos and std::sin.
RefMesh trig_pin(std::uint64_t n, double radius_pm, std::int64_t length_pm) {
  RefMesh m;
  // Vertices 0 to n - 1 are the bottom ring, n to 2n - 1 the top ring, 2n the bottom centre and 2n
  // + 1 the top centre. The triangles below rely on this order.
  m.vertices.reserve(2 * n + 2);
  for (std::uint64_t k = 0; k < n; ++k) {
    const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    m.vertices.push_back(
        {std::llround(radius_pm * std::cos(a)), std::llround(radius_pm * std::sin(a)), 0});
  }
  for (std::uint64_t k = 0; k < n; ++k) {
    m.vertices.push_back({m.vertices[k].x, m.vertices[k].y, length_pm});
  }
  m.vertices.push_back({0, 0, 0});
  m.vertices.push_back({0, 0, length_pm});
  m.triangles.reserve(4 * n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t j = (i + 1) % n;
    // The ring runs counter-clockwise seen from above, so the bottom cap takes j before i to face
    // down, while the top cap keeps the ring's order to face up.
    m.triangles.push_back({idx(2 * n), idx(j), idx(i)});
    m.triangles.push_back({idx(2 * n + 1), idx(n + i), idx(n + j)});
    m.triangles.push_back({idx(i), idx(j), idx(n + j)});
    m.triangles.push_back({idx(i), idx(n + j), idx(n + i)});
  }
  return m;
}

// The bored plate's outline points, caps and walls with the bore points from std::cos and
// std::sin.
RefMesh trig_plate(std::int64_t w, std::int64_t h, std::int64_t z, std::uint64_t n,
                   double radius_pm) {
  // Corner q lies in the same quadrant as quarter q of the bore, which lets each corner fan out to
  // its own quarter.
  std::vector<std::array<std::int64_t, 2>> outline = {{w, h}, {0, h}, {0, 0}, {w, 0}};
  std::vector<std::array<std::uint16_t, 2>> edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  std::vector<Triangle> caps;
  // n must be a multiple of 4, or the four quarters would not cover the bore; 512 gives 128
  // segments each.
  const std::uint64_t t = n / 4;
  for (std::uint64_t q = 0; q < 4; ++q) {
    for (std::uint64_t j = 0; j < t; ++j) {
      const std::uint64_t k = q * t + j;
      const double a = 2 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
      outline.push_back({w / 2 + std::llround(radius_pm * std::cos(a)),
                         h / 2 + std::llround(radius_pm * std::sin(a))});
      caps.push_back({idx(q), idx(4 + (k + 1) % n), idx(4 + k)});
      // Bore edges run against the ring's direction, so their walls face into the hole.
      edges.push_back({idx(4 + (k + 1) % n), idx(4 + k)});
    }
    // This triangle fills the gap between two neighbouring fans. For q = 3 and n = 512 the bore
    // index wraps from 512 to 0, giving vertex 4.
    caps.push_back({idx(q), idx((q + 1) % 4), idx(4 + ((q + 1) * t) % n)});
  }
  RefMesh m;
  const std::uint64_t count = outline.size();
  for (const auto& p : outline) m.vertices.push_back({p[0], p[1], 0});
  for (const auto& p : outline) m.vertices.push_back({p[0], p[1], z});
  for (const Triangle& c : caps) {
    // Caps are wound to face up, so the bottom copy is reversed; the top copy shifts each index by
    // `count`, 516 for 512 segments.
    m.triangles.push_back({c[2], c[1], c[0]});
    m.triangles.push_back({idx(c[0] + count), idx(c[1] + count), idx(c[2] + count)});
  }
  for (const auto& e : edges) {
    m.triangles.push_back({e[0], e[1], idx(e[1] + count)});
    m.triangles.push_back({e[0], idx(e[1] + count), idx(e[0] + count)});
  }
  return m;
}

// The largest pin: 16384 ring segments, 32770 vertices and 65536 triangles.
void BM_PreviewMeshLargestPin(benchmark::State& state) {
  const hv::solids::PreviewShape pin{2, {1000000000, 1000, 0, 0}};
  time_beside(
      state, [&] { benchmark::DoNotOptimize(hv::solids::preview_mesh(pin)); },
      [] { benchmark::DoNotOptimize(trig_pin(16384, 1e9 * 500000.0, 1000000000)); });
  // A vertex takes 24 bytes as three 64-bit coordinates and a triangle 6 as three 16-bit indices:
  // 1,179,696 bytes in all.
  state.counters["bytes_per_mesh"] = 32770 * 24 + 65536 * 6;
}
BENCHMARK(BM_PreviewMeshLargestPin)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The largest bore: 512 segments, 1032 vertices and 2064 triangles.
void BM_BuildPlateMeshLargestBore(benchmark::State& state) {
  time_beside(
      state,
      [] {
        benchmark::DoNotOptimize(
            hv::solids::build_plate_mesh(500000000, 500000000, 10000000, 499800000));
      },
      [] {
        // The reference takes picometres: lengths are multiplied by 1000, and the bore diameter by
        // 500 to give its radius.
        benchmark::DoNotOptimize(
            trig_plate(500000000000, 500000000000, 10000000000, 512, 499800000 * 500.0));
      });
  state.counters["bytes_per_mesh"] = 1032 * 24 + 2064 * 6;
}
BENCHMARK(BM_BuildPlateMeshLargestBore)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
