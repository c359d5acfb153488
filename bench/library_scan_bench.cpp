// A pin scan at its limit: ScanPins of 500 pins, each opened through the compiled stand-in for
// the interpreter and client and read back (part.json parsed, model.step hashed), beside 500
// direct starts and reaps of the same program in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/json_writer.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"
#include "workbench/library/library_requests.hpp"

namespace bench_library_scan {

using namespace hv::library;

// The project folder is made on the first call only, and later calls return the same path.
const std::string& project() {
  static const std::string folder = [] {
    auto made = hv::platform::make_temporary_folder(hv::platform::temporary_root(), "scan-bench-");
    HV_CHECK(made.has_value(), "the benchmark project is made");
    for (std::size_t i = 0; i < kMaxScannedPins; ++i) {
      const std::string id = fmt::format("part-{:03}", i);
      // The folder name puts its own prefix before the id, which already starts with one: pin 7
      // lies in parts/part-part-007/rev-1.
      const std::string pin = *made + "/parts/part-" + id + "/rev-1";
      std::filesystem::create_directories(pin);
      const std::string model = fmt::format("ISO-10303-21; model {}", i);
      // The unnamed stream closes at the end of this statement, so the model is flushed to disk
      // before anything reads it back.
      std::ofstream(pin + "/model.step") << model;
      // The digest is taken from the same string that went into model.step, so hashing the file
      // gives the recorded value. The index in the text makes each pin's digest different.
      const PartRecord r{id, "1", "Part", hv::platform::sha256_hex(model), "MIT", "Notice.",
                         "https://parts.test/p"};
      std::ofstream(pin + "/part.json") << hv::platform::write_json_compact(r);
    }
    return *made;
  }();
  return folder;
}

void BM_ScanPins500(benchmark::State& state) {
  PartsClientSettings settings;
  settings.interpreter = HV_BENCH_FAKE_INTERPRETER;
  settings.client = "/client.py";
  // Calling project() here writes the 500 pins before timing starts.
  settings.project = project();
  // Constant and false, so nothing can cancel a scan partway.
  const std::atomic<bool> cancel{false};
  hv::bench::time_beside(
      state,
      [&] {
        auto reply = run_library_request(LibraryRequest::ScanPins{}, settings, cancel);
        HV_CHECK(reply.has_value() &&
                     std::get<LibraryReply::Pins>(*reply).pins.size() == kMaxScannedPins,
                 "the scan checks every pin");
      },
      [&] {
        for (std::size_t i = 0; i < kMaxScannedPins; ++i) {
          hv::platform::ChildCommand c;
          c.program = settings.interpreter;
          c.arguments = {"-I", settings.client, "open", fmt::format("part-{:03}", i), "1",
                         "--project", *settings.project};
          c.environment = hv::platform::cleared_environment();
          // The output is discarded, so this side has no pipe to drain and pays only for starting
          // and reaping.
          c.output = hv::platform::StreamMode::null;
          auto child = hv::platform::Child::start(c);
          HV_CHECK(child.has_value(), "the stand-in starts");
          // Waiting inside the loop keeps one child alive at a time.
          auto status = child->wait();
          HV_CHECK(status.has_value() && status->success(), "the stand-in succeeds");
        }
      });
}
// The iteration count is fixed because each reference pass alone starts 500 processes.
BENCHMARK(BM_ScanPins500)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace bench_library_scan
