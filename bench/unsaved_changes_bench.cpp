// `part_has_unsaved_changes` of the file flow on the largest version 3 part that reads (2114
// entities, 256 relations, the longest numbers and ID), whose file holds exactly the part's
// bytes, so that the whole file is rebuilt and compared; beside SHA-256 of the same bytes in the
// same run. The title bar and the command availability ask this on every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/largest_v3_sketch.hpp"
#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/sha256.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/shell/file_flow.hpp"

namespace bench_unsaved_changes {

namespace se = hv::part_files;
namespace sk = hv::sketch;

sk::PartDocument largest_v3_part() {
  const sk::PartSketch s = hv::bench::largest_v3_sketch();
  sk::PartDocument part;
  part.id = std::string(128, 'D');
  part.revision = se::kMaxPartFileRevision;
  part.content = {s, sk::PartExtrusion{1'000'000'000'000}};
  return part;
}

void BM_PartHasUnsavedChangesV3(benchmark::State& bench) {
  const sk::PartDocument part = largest_v3_part();
  hv::shell::FileUi files;
  auto bytes = hv::shell::part_file_bytes(part, part.id);
  HV_CHECK(bytes.has_value(), "the bench part is saved");
  const auto parsed = se::parse_part_file(*bytes);
  HV_CHECK(parsed && std::holds_alternative<se::PartFileV3>(*parsed), "the bench file is version 3");
  files.file = hv::shell::PartFileOnDisk{"/t/limit.hvpart", *bytes};
  bench.counters["file_bytes"] = static_cast<double>(bytes->size());
  hv::bench::time_beside(
      bench,
      [&] {
        const bool unsaved = hv::shell::part_has_unsaved_changes(files, part);
        HV_CHECK(!unsaved, "the saved part has no unsaved changes");
        benchmark::DoNotOptimize(unsaved);
      },
      [&] { benchmark::DoNotOptimize(hv::platform::sha256(files.file->bytes)); });
}
BENCHMARK(BM_PartHasUnsavedChangesV3)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace bench_unsaved_changes
