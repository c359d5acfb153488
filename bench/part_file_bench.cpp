// `parse_part_file` on version 3 files at the sketch limits (2114 entities, 256 relations), beside
// the record layer's plain decoding (`parse_json_value`) of the same bytes in the same run.
//
// A sketch with relations holds at most 128 solver points, so a valid file at the entity limit
// is mostly lines between 127 points, and it stays well below 512 KiB even with the longest
// numbers and names. Two files are timed: the largest that reads, and the same file padded with
// trailing spaces to exactly 512 KiB, which runs every step and is refused only by the final
// byte comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/largest_v3_sketch.hpp"
#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/json_value.hpp"
#include "workbench/session/part_files/part_file.hpp"

namespace bench_part_file {

namespace se = hv::part_files;
namespace sk = hv::sketch;

// The largest sketch, with the longest ID and extrusion depth.
std::string limit_file() {
  const sk::PartSketch s = hv::bench::largest_v3_sketch();
  return se::write_part_file_v3(
      {std::string(128, 'D'), se::kMaxPartFileRevision, {s, sk::PartExtrusion{1'000'000'000'000}}});
}

void run(benchmark::State& state, const std::string& text) {
  hv::bench::time_beside(
      state,
      [&] {
        auto file = se::parse_part_file(text);
        benchmark::DoNotOptimize(file);
      },
      [&] {
        auto value = hv::platform::parse_json_value(text);
        benchmark::DoNotOptimize(value);
      });
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The largest valid file: it reads.
void BM_ParsePartFile_LimitSketchVersusDecoding(benchmark::State& state) {
  const std::string text = limit_file();
  const auto read = se::parse_part_file(text);
  HV_CHECK(read.has_value(), "the limit file reads");
  run(state, text);
}
BENCHMARK(BM_ParsePartFile_LimitSketchVersusDecoding)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same file padded to 512 KiB: refused at the last step, after all the others.
void BM_ParsePartFile_512KiBVersusDecoding(benchmark::State& state) {
  std::string text = limit_file();
  text.resize(se::kMaxPartFileV23Bytes, ' ');
  const auto read = se::parse_part_file(text);
  HV_CHECK(!read.has_value() && se::part_file_error_text(read.error()).starts_with("it is not in "
                                                                                 "the exact form"),
           "the padded file is refused only by the byte comparison");
  run(state, text);
}
BENCHMARK(BM_ParsePartFile_512KiBVersusDecoding)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace bench_part_file
