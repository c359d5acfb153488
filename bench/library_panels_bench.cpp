/*
 * Measures what the open parts library adds to a workbench frame when its catalogue is large. One
 * app and one window serve both sides: the frame lambda sets the panel flag, steps the clock and
 * draws, so the flag is what separates the two timings. Catalogue, search text and selection are
 * set once, before the first frame.
 */
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "bench/time_beside.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace {

// One headless frame of the workbench with both library panels open over 100000 catalogue
// records and a two-term search, timed beside the same frame with the library closed.
void BM_LibraryPanels_Frame100kRecordsTwoTermSearch(benchmark::State& state) {
  hv::desktop::HeadlessWindow window;
  hv::shell::WorkbenchApp app(
      hv::shell::StartOptions("1-1", {"/opt/hv/bin/halvermoss-worker", {}}));
  std::vector<hv::library::PartRecord> records;
  records.reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    // Both searched words occur only where i divides by 7 and by 3, so in every 21st record: 0,
    // 21, 42 and on to 99981, 4762 in all.
    records.push_back({fmt::format("part-{:06}", i), "r1",
                       fmt::format("{} {} {}", i % 7 == 0 ? "Bracket" : "Washer",
                                   i % 3 == 0 ? "steel" : "brass", i),
                       std::string(64, 'a'), "MIT", "Notice.", "https://parts.test/p"});
  }
  auto& lib = app.parts_library();
  lib.set_catalog(std::move(records));
  lib.search_text = "steel BRACKET";
  lib.select({"part-000000", "r1"});
  const auto frame = [&](bool open) {
    app.panels.parts_library = open;
    window.advance_time(1.0 / 60);
    window.run_pass(app);
    benchmark::DoNotOptimize(window.draw_data());
  };
  // Draws the open panels once untimed, so first-frame work stays out of the measurement.
  frame(true);
  hv::bench::time_beside(state, [&] { frame(true); }, [&] { frame(false); });
  state.counters["shown"] = static_cast<double>(lib.matching_records().size());
}
BENCHMARK(BM_LibraryPanels_Frame100kRecordsTwoTermSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
