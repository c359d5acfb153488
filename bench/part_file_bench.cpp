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

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/json_value.hpp"
#include "workbench/session/part_file.hpp"

namespace bench_part_file {

namespace se = hv::session;
namespace sk = hv::sketch;

constexpr std::uint64_t kPoints = 127;
constexpr std::int64_t kFar = 999'999'999'999;

// 127 points on one horizontal line far from the origin, 1987 lines between them and 256
// relations that all hold and say the same thing many times over: horizontal pairs and
// distance_x between neighbours. Numbers are as long as they may be (the counter ends at
// 2^53 - 1), so the file is as large as a valid one gets.
std::string limit_file() {
  sk::PartSketch s;
  const std::uint64_t first = se::kMaxPartFileRevision - sk::kMaxEntities - sk::kMaxRelations;
  s.last_id = first;
  const std::int64_t step = (2 * kFar) / static_cast<std::int64_t>(kPoints);
  for (std::uint64_t k = 0; k < kPoints; ++k) {
    s.entities.push_back({++s.last_id, sk::Point{{-kFar + static_cast<std::int64_t>(k) * step,
                                                  -kFar}}});
  }
  // Pairs (k, k + d) for d = 1, 2, ...: every point is on a line from the first round on.
  for (std::uint64_t d = 1; s.entities.size() < sk::kMaxEntities; ++d) {
    for (std::uint64_t k = 0; k + d < kPoints && s.entities.size() < sk::kMaxEntities; ++k) {
      s.entities.push_back({++s.last_id, sk::Line{first + 1 + k, first + 1 + k + d}});
    }
  }
  for (std::uint64_t i = 0; s.relations.size() < sk::kMaxRelations; ++i) {
    const std::uint64_t k = i % (kPoints - 1);
    const auto a = sk::PointRef::point(first + 1 + k);
    const auto b = sk::PointRef::point(first + 2 + k);
    if (i % 2 == 0) {
      s.relations.push_back({++s.last_id, sk::Horizontal{a, b}});
    } else {
      s.relations.push_back({++s.last_id, sk::Distance{sk::Axis::X, a, b, step}});
    }
  }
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
