// Reading a job's reply of 8 MiB (a mesh output, the largest answer there is) with the reply
// reader, timed beside the bare `Output` read of the same output value: the ratio is what the
// envelope (stamp, outcome, line end) costs on top of the record reading.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/time_beside.hpp"
#include "client/reply_reader.hpp"
#include "compute/jobs/job.hpp"
#include "platform/json_record.hpp"

namespace {

using namespace hv::solids;
using namespace hv::jobs;
using hv::bench::time_beside;

constexpr std::size_t kFrameBytes = 8388608;

Output mesh_output(std::size_t vertices) {
  Mesh mesh;
  for (std::size_t i = 0; i < vertices; ++i) {
    const auto v = static_cast<std::int64_t>(i);
    mesh.vertices_pm.push_back({123456789000 + v, 223456789000 - v, 1000000 + v});
    const auto a = static_cast<std::uint16_t>(i % 65536);
    mesh.triangles.push_back({a, static_cast<std::uint16_t>((i + 1) % 65536),
                              static_cast<std::uint16_t>((i + 2) % 65536)});
  }
  mesh.bore_error_nm = 22;
  return make_output<OperationKind::plate_mesh>(std::move(mesh));
}

Reply mesh_reply(std::size_t vertices) {
  Stamp stamp{
      1, "part-1", 1, "R-ab-0001", {"w1", "hv-bench-cpu", Backend::cpu}, std::string(64, 'a')};
  return Reply{std::move(stamp), mesh_output(vertices)};
}

void BM_ReadReply_Mesh8MiB(benchmark::State& state) {
  // As many vertices (one triangle each) as keep the reply line within the frame limit.
  const std::size_t per_vertex = (hv::jobs::write_reply(mesh_reply(1000)).size() -
                                  hv::jobs::write_reply(mesh_reply(0)).size()) /
                                 1000;
  std::size_t vertices = (kFrameBytes - 1024) / per_vertex;
  std::string line = hv::jobs::write_reply(mesh_reply(vertices)) + "\n";
  while (line.size() > kFrameBytes) {
    vertices -= 1000;
    line = hv::jobs::write_reply(mesh_reply(vertices)) + "\n";
  }
  const std::string output = hv::platform::write_json_compact(mesh_output(vertices));
  if (!hv::client::read_reply(line) || !hv::jobs::read_output(output)) {
    state.SkipWithError("the reply and its output must read");
    return;
  }
  state.counters["bytes"] = static_cast<double>(line.size());
  time_beside(
      state, [&] { benchmark::DoNotOptimize(hv::client::read_reply(line)); },
      [&] { benchmark::DoNotOptimize(hv::jobs::read_output(output)); });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ReadReply_Mesh8MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
