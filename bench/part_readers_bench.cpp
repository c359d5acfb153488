// The readers of part files and catalogue lines at their sizes in use: `read_part_record` over a
// catalogue of 100,000 lines with 2 KiB notices, and `deserialize_part_fields_v2` of a part file
// with the most entities it may hold (2114), each beside simdjson's On-Demand parser taking the
// same values out of the same bytes in the same run. simdjson is a reference here only.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <simdjson.h>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/records/catalogue_record.hpp"
#include "project/records/part_file_records.hpp"

namespace bench_part_readers {

using namespace hv::records;

constexpr std::size_t kCatalogueLines = 100000;
constexpr std::size_t kNoticeBytes = 2048;

// The text is built on the first call and then kept, so both catalogue benchmarks read identical
// bytes. Each calls this before its loop, which leaves the building out of the timing. The notices
// alone come to 204,800,000 bytes.
const std::string& catalogue_text() {
  static const std::string text = [] {
    std::string notice;
    while (notice.size() < kNoticeBytes) notice += "Licensed under the terms given with the part. ";
    // The phrase is 46 bytes of plain ASCII: 45 copies give 2070 bytes, and the cut to 2048 can't
    // split a character.
    notice.resize(kNoticeBytes);
    std::string out;
    for (std::size_t i = 0; i < kCatalogueLines; ++i) {
      // For i = 123 the varying fields are part-000123, r4 and "Dowel pin 23 × 20"; the × puts
      // non-ASCII text in every line.
      const PartRecord r{fmt::format("part-{:06}", i), fmt::format("r{}", i % 7),
                         fmt::format("Dowel pin {} × 20", i % 50), std::string(64, 'a'),
                         "CC-BY-4.0", notice, fmt::format("https://parts.example/p/{}", i)};
      out += hv::platform::write_json_compact(r);
      // The last line gets its newline too. The reading loop relies on this: its search for '\n'
      // then succeeds for every line, and `end + 1` lands exactly on the text's size after the
      // last one.
      out += '\n';
    }
    return out;
  }();
  return text;
}

const std::string& part_file_text() {
  static const std::string text = [] {
    Fields f{"halvermoss.io/part", 2, "P-000001", 12, kMaxPartEntities, {}, 10000000};
    for (std::uint64_t i = 1; i <= kMaxPartEntities; ++i) {
      EntityFields e;
      e.id = i;
      // Ids start at 1, so the kinds cycle line, rectangle, circle, point. With 2114 entities that
      // makes 529 lines, 529 rectangles, 528 circles and 528 points.
      switch (i % 4) {
        case 0:
          e.kind = "point";
          e.x_nm = -static_cast<std::int64_t>(i) * 1000;
          e.y_nm = static_cast<std::int64_t>(i) * 2000;
          break;
        case 1:
          e.kind = "line";
          // The last line has id 2113 and ends at 2114, so both numbers stay within the ids given
          // out here.
          e.start = i;
          e.end = i + 1;
          break;
        case 2:
          e.kind = "rectangle";
          e.x_nm = static_cast<std::int64_t>(i) * 10;
          e.y_nm = 0;
          e.width_nm = 40000000;
          e.height_nm = 20000000;
          break;
        default:
          e.kind = "circle";
          e.x_nm = 5000;
          e.y_nm = -5000;
          e.diameter_nm = 6000000;
          break;
      }
      f.entities.push_back(std::move(e));
    }
    return hv::platform::write_json_pretty(f) + "\n";
  }();
  return text;
}

// Call this after the timing loop, when the iteration count is final; one iteration must have read
// `size` bytes once.
void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

void BM_ReadPartRecordCatalogue(benchmark::State& state) {
  const std::string& text = catalogue_text();
  for (auto _ : state) {
    std::size_t read = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      auto r = read_part_record(std::string_view(text).substr(at, end - at));
      HV_CHECK(r.has_value(), "every benchmark catalogue line reads");
      benchmark::DoNotOptimize(r);
      ++read;
      at = end + 1;
    }
    HV_CHECK(read == kCatalogueLines, "the benchmark catalogue holds its lines");
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_ReadPartRecordCatalogue)->Unit(benchmark::kMillisecond);

void BM_SimdjsonCatalogue(benchmark::State& state) {
  const std::string& text = catalogue_text();
  // simdjson needs readable padding after the input, so it gets a padded copy. The copy and the
  // parser are made before the loop, which keeps the copying untimed and lets the parser reuse its
  // buffers.
  const simdjson::padded_string padded(text);
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    std::size_t read = 0;
    simdjson::ondemand::document_stream lines = parser.iterate_many(padded);
    for (auto line : lines) {
      simdjson::ondemand::object o = line.get_object();
      std::size_t bytes = 0;
      // On-Demand parses a value only when asked for it, so each string is taken out in full;
      // walking the members alone would measure much less work. The summed lengths give the
      // optimizer barrier something that depends on every string.
      for (auto member : o) bytes += std::string_view(member.value().get_string().value()).size();
      benchmark::DoNotOptimize(bytes);
      ++read;
    }
    HV_CHECK(read == kCatalogueLines, "simdjson reads every catalogue line");
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_SimdjsonCatalogue)->Unit(benchmark::kMillisecond);

void BM_DeserializePartFieldsV2(benchmark::State& state) {
  const std::string& text = part_file_text();
  for (auto _ : state) {
    auto f = deserialize_part_fields_v2(text);
    // Checking the entity count as well as success makes sure that each timed pass did the full
    // work.
    HV_CHECK(f.has_value() && f->entities.size() == kMaxPartEntities,
             "the benchmark part file reads");
    benchmark::DoNotOptimize(f);
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_DeserializePartFieldsV2)->Unit(benchmark::kMicrosecond);

// The same values taken out by simdjson: the file's keys, and every entity's keys with their
// numbers as signed or unsigned 64-bit integers.
void BM_SimdjsonPartFieldsV2(benchmark::State& state) {
  const std::string& text = part_file_text();
  const simdjson::padded_string padded(text);
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    simdjson::ondemand::document doc = parser.iterate(padded);
    std::size_t entities = 0;
    std::int64_t sum = 0;
    for (auto member : doc.get_object()) {
      const std::string_view key = member.unescaped_key().value();
      if (key == "entities") {
        for (auto element : member.value().get_array()) {
          for (auto field : element.get_object()) {
            // On-Demand moves forward through the text, so the key is read before its value.
            const std::string_view name = field.unescaped_key().value();
            simdjson::ondemand::value v = field.value();
            if (name == "kind") {
              benchmark::DoNotOptimize(v.get_string().value());
            } else if (v.is_null()) {
              // Null has to be ruled out before the integer getters, which fail on it.
              continue;
            } else if (name == "x_nm" || name == "y_nm" || name == "diameter_nm") {
              // These fields are read as signed because coordinates can be negative: entity 4 has
              // x_nm -4000, which the unsigned getter would refuse.
              sum += v.get_int64().value();
            } else {
              sum += static_cast<std::int64_t>(v.get_uint64().value());
            }
          }
          ++entities;
        }
      } else if (key == "format" || key == "id") {
        benchmark::DoNotOptimize(member.value().get_string().value());
      } else {
        simdjson::ondemand::value v = member.value();
        // The other top-level keys hold unsigned numbers or null, and they join the same sum so
        // that their parsing is kept.
        if (!v.is_null()) sum += static_cast<std::int64_t>(v.get_uint64().value());
      }
    }
    HV_CHECK(entities == kMaxPartEntities, "simdjson reads every entity");
    benchmark::DoNotOptimize(sum);
  }
  set_bytes(state, text.size());
}
BENCHMARK(BM_SimdjsonPartFieldsV2)->Unit(benchmark::kMicrosecond);

}  // namespace bench_part_readers
