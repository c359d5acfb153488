// One frame's local search at the catalogue's limit: `matching_records` over 100,000 records
// with a two-term search (the terms lower-cased, each stored key scanned), beside
// std::string_view::find of the same two terms over the same stored keys in the same run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "workbench/library/library_texts.hpp"
#include "workbench/library/parts_library.hpp"

namespace bench_library_search {

using namespace hv::library;

void BM_MatchingRecords100000(benchmark::State& state) {
  PartsLibrary library(RefusingClient{"none"}, std::nullopt, std::nullopt);
  std::vector<PartRecord> records;
  for (std::size_t i = 0; i < kMaxCatalogRecords; ++i) {
    records.push_back({fmt::format("part-{:06}", i), "1",
                       fmt::format("Dowel Pin {} \u00d7 {} mm", i % 50, i % 7),
                       std::string(64, 'a'), "MIT", "Notice.", "https://parts.test/p"});
  }
  std::vector<std::string> keys;
  for (const PartRecord& r : records) keys.push_back(record_search_key(r));
  library.set_catalog(std::move(records));
  library.search_text = "PIN 12";
  const std::vector<std::string> terms = search_terms(library.search_text);
  std::size_t expected = 0;
  hv::bench::time_beside(
      state,
      [&] {
        const auto found = library.matching_records();
        benchmark::DoNotOptimize(found.data());
        expected = found.size();
      },
      [&] {
        std::size_t n = 0;
        for (const std::string& key : keys) {
          const std::string_view k(key);
          if (k.find(terms[0]) != std::string_view::npos &&
              k.find(terms[1]) != std::string_view::npos) {
            ++n;
          }
        }
        HV_CHECK(n == expected, "both searches find the same records");
      });
}
BENCHMARK(BM_MatchingRecords100000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_library_search
