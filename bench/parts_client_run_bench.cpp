// One parts client run of `python3 -I` on an empty script through `run_parts_client` (the child,
// its two reader threads and the 5 ms watch), beside starting and reaping the same command
// directly in the same run: the difference is the cost of the watcher and the readers.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "workbench/library/parts_client_run.hpp"

namespace bench_parts_client_run {

const std::string& empty_script() {
  static const std::string path = [] {
    auto folder = hv::platform::make_temporary_folder(hv::platform::temporary_root(), "bench-");
    HV_CHECK(folder.has_value(), "the benchmark folder is made");
    const std::string script = *folder + "/empty.py";
    std::ofstream(script) << "";
    return script;
  }();
  return path;
}

void BM_PartsClientRunOfAnEmptyScript(benchmark::State& state) {
  hv::library::PartsClientSettings settings;
  settings.interpreter = "/usr/bin/python3";
  settings.client = empty_script();
  const std::atomic<bool> cancel{false};
  hv::platform::ChildCommand direct;
  direct.program = settings.interpreter;
  direct.arguments = {"-I", settings.client, "search"};
  direct.environment = hv::platform::cleared_environment();
  direct.working_folder = hv::platform::temporary_root();
  hv::bench::time_beside(
      state,
      [&] {
        auto out = hv::library::run_parts_client(settings, {"search"}, std::chrono::seconds(30),
                                                 cancel);
        HV_CHECK(out.has_value() && out->empty(), "the empty script succeeds");
      },
      [&] {
        auto child = hv::platform::Child::start(direct);
        HV_CHECK(child.has_value(), "python3 starts");
        auto status = child->wait();
        HV_CHECK(status.has_value() && status->success(), "the empty script succeeds");
      });
}
BENCHMARK(BM_PartsClientRunOfAnEmptyScript)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_parts_client_run
