// The benchmark program: Google Benchmark's runner, with a console reporter that also prints the
// summary lines some benchmarks define once every run is done.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>
#include <utility>

namespace {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        ms_[run.run_name.function_name + "/" + run.run_name.args] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    // The rasteriser against llvmpipe at each thread count both ran: ours, llvmpipe, ours over
    // llvmpipe, and ours over ours on one thread.
    const std::string ours = "BM_RasterGear1000x600_Ours/";
    const std::string reference = "BM_RasterGear1000x600_Llvmpipe/";
    const auto one = ms_.find(ours + "1");
    std::map<int, std::pair<double, double>> rows;
    for (const auto& [name, ms] : ms_) {
      if (!name.starts_with(ours)) continue;
      const std::string threads = name.substr(ours.size());
      const auto ref = ms_.find(reference + threads);
      if (ref != ms_.end()) rows[std::stoi(threads)] = {ms, ref->second};
    }
    if (rows.empty()) return;
    fmt::print("raster gear 1000x600, ours against llvmpipe:\n");
    fmt::print("{:>8} {:>10} {:>13} {:>7} {:>12}\n", "threads", "ours ms", "llvmpipe ms", "ratio",
               "ours/ours-1");
    for (const auto& [threads, ms] : rows) {
      const std::string scaling =
          one != ms_.end() ? fmt::format("{:.3f}", ms.first / one->second) : std::string("-");
      fmt::print("{:>8} {:>10.2f} {:>13.2f} {:>7.3f} {:>12}\n", threads, ms.first, ms.second,
                 ms.first / ms.second, scaling);
    }
  }

 private:
  std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
