#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/time_beside.hpp"
#include "platform/json_value.hpp"
#include "workbench/session/part_file.hpp"

namespace {

namespace se = hv::session;
namespace sk = hv::sketch;
constexpr std::int64_t kMm = 1'000'000;

// A version 3 file at the limits: 2114 entities and 256 relations, padded by long coordinates
// towards 512 KiB. The solver's limit of 128 points with relations is kept by binding only the
// first 64 points.
std::string limit_file() {
  sk::PartSketch s;
  for (std::int64_t i = 0; s.entities.size() + 3 <= sk::kMaxEntities; ++i) {
    const std::int64_t x = -999'999'999'999 + i * 400 * kMm;
    const sk::EntityId a = ++s.last_id;
    s.entities.push_back({a, sk::Point{{x, -999'999'999'999}}});
    const sk::EntityId b = ++s.last_id;
    s.entities.push_back({b, sk::Point{{x + 100 * kMm, -999'999'999'999}}});
    s.entities.push_back({++s.last_id, sk::Line{a, b}});
  }
  while (s.entities.size() < sk::kMaxEntities) {
    s.entities.push_back(
        {++s.last_id, sk::Circle{{999'999'999'999, 999'999'999'999}, 1'999'999'999'999}});
  }
  for (std::size_t i = 0; s.relations.size() < sk::kMaxRelations; ++i) {
    const sk::EntityId a = s.entities[3 * (i % 32)].id;
    const sk::EntityId b = s.entities[3 * (i % 32) + 1].id;
    s.relations.push_back(
        {++s.last_id, sk::Horizontal{sk::PointRef::point(a), sk::PointRef::point(b)}});
  }
  return se::write_part_file_v3({"D-bench-0001", 9'007'199'254'740'991, {s, std::nullopt}});
}

// The strict reader beside the record layer's plain decoding of the same bytes; "ratio" is the
// reader's time over the decoding's.
void BM_ParsePartFile_VersusDecoding(benchmark::State& state) {
  const std::string text = limit_file();
  if (text.size() > se::kMaxPartFileV23Bytes || !se::parse_part_file(text)) {
    state.SkipWithError("the limit file does not read");
    return;
  }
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
BENCHMARK(BM_ParsePartFile_VersusDecoding)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
