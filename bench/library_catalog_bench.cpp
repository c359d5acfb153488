// The parts library's catalogue reader at its limit: `read_catalog_reply` of 100,000 valid lines
// (JSON read, seven field checks and the duplicate-key lookup of each), beside simdjson's
// On-Demand parser taking the seven strings out of the same lines in the same run. simdjson is a
// reference here only.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <simdjson.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "workbench/library/part_record.hpp"

namespace bench_library_catalog {

using hv::library::PartRecord;

// Built once on the first call and returned by reference, so the views that both readers take into
// it stay valid for the whole run.
const std::string& reply_text() {
  static const std::string text = [] {
    std::string out;
    for (std::size_t i = 0; i < hv::library::kMaxCatalogRecords; ++i) {
      // Only the id has to differ to keep the keys unique, since revisions and names repeat.
      // Record 52 is part-000052, revision r3 (52 % 7), named with pin size 2 (52 % 50).
      const PartRecord r{fmt::format("part-{:06}", i), fmt::format("r{}", i % 7),
                         fmt::format("Dowel pin {} \u00d7 20", i % 50), std::string(64, 'a'),
                         "CC-BY-4.0",
                         "Licensed under CC-BY-4.0.\nAttribution: the parts site's authors.",
                         fmt::format("https://parts.example/p/{}", i)};
      // JSON writes the newline inside the notice as an escape, so the raw one appended below is
      // the only line break of a record.
      out += hv::platform::write_json_compact(r);
      out += '\n';
    }
    return out;
  }();
  return text;
}

std::size_t simdjson_lines(simdjson::ondemand::parser& parser, std::string_view text) {
  std::size_t fields = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    // Each record ends in a newline, so the search finds one every time and the last step sets
    // start to text.size(), which ends the loop.
    const std::size_t end = text.find('\n', start);
    // simdjson reads past the end of its input and needs padding there, hence a copy per line. The
    // document points into it, so it must outlive doc.
    const simdjson::padded_string line(text.substr(start, end - start));
    simdjson::ondemand::document doc = parser.iterate(line);
    for (auto field : doc.get_object()) {
      std::string_view value = field.value().get_string();
      // Counting the non-empty values uses each string and lets the caller check the total, 7 for
      // each record.
      fields += value.empty() ? 0 : 1;
    }
    start = end + 1;
  }
  return fields;
}

void BM_ReadCatalogReply(benchmark::State& state) {
  const std::string& text = reply_text();
  simdjson::ondemand::parser parser;
  hv::bench::time_beside(
      state,
      [&] {
        auto records = hv::library::read_catalog_reply(text);
        HV_CHECK(records.has_value() && records->size() == hv::library::kMaxCatalogRecords,
                 "the benchmark catalogue reads");
        benchmark::DoNotOptimize(records);
      },
      [&] {
        const std::size_t fields = simdjson_lines(parser, text);
        HV_CHECK(fields == 7 * hv::library::kMaxCatalogRecords, "simdjson reads every field");
        benchmark::DoNotOptimize(fields);
      });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadCatalogReply)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_library_catalog
