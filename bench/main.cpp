// The benchmark program: Google Benchmark's runner, with a console reporter that also prints the
// summary lines some benchmarks define once every run is done.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <string>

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
    // The rasteriser against llvmpipe: ours on one thread, ours on every thread it may use, and
    // the reference; the ratio is ours-T over llvmpipe.
    const auto one = ms_.find("BM_RasterGear1000x600_Ours/1");
    const auto ref = ms_.find("BM_RasterGear1000x600_Llvmpipe/");
    auto many = ms_.end();
    for (auto it = ms_.begin(); it != ms_.end(); ++it) {
      if (it->first.starts_with("BM_RasterGear1000x600_Ours/") && it != one) many = it;
    }
    if (one != ms_.end() && ref != ms_.end() && many != ms_.end()) {
      const std::string threads = many->first.substr(many->first.find('/') + 1);
      fmt::print("raster gear 1000x600: ours-1 {:.2f} ms, ours-{} {:.2f} ms, llvmpipe {:.2f} ms, ratio {:.3f}\n",
                 one->second, threads, many->second, ref->second, many->second / ref->second);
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
