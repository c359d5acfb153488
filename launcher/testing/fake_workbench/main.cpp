// A stand-in for the workbench in the launcher's tests. It appends one JSON line to
// $HV_FAKE_RECORD (its arguments in hexadecimal, its own path and its working folder), then,
// as the variables say: writes $HV_FAKE_WRITE_TEXT into $HV_FAKE_WRITE_FILE, sleeps
// $HV_FAKE_SLEEP_MS milliseconds, kills itself with signal $HV_FAKE_SIGNAL, or exits with
// $HV_FAKE_EXIT (0 by default).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <thread>

#include "platform/hex.hpp"
#include "platform/json_writer.hpp"
#include "platform/paths.hpp"

namespace {

const char* env(const char* name) { return std::getenv(name); }

}  // namespace

int main(int argc, char** argv) {
  if (const char* record = env("HV_FAKE_RECORD")) {
    hv::platform::JsonWriter w;
    w.begin_object();
    w.key("argv");
    w.begin_array();
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      w.string(hv::platform::lower_hex(
          std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size())));
    }
    w.end_array();
    w.key("argv0");
    w.string(argv[0]);
    w.key("cwd");
    w.string(std::filesystem::current_path().string());
    w.key("exe");
    w.string(hv::platform::own_executable_path().value_or(""));
    w.end_object();
    std::ofstream(record, std::ios::app) << w.text() << "\n";
  }
  if (const char* file = env("HV_FAKE_WRITE_FILE")) {
    const char* text = env("HV_FAKE_WRITE_TEXT");
    std::ofstream(file, std::ios::trunc) << (text ? text : "");
  }
  if (const char* ms = env("HV_FAKE_SLEEP_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  }
  if (const char* sig = env("HV_FAKE_SIGNAL")) {
    const int n = std::atoi(sig);
    // Sanitizer builds catch some signals; the default action must run.
    std::signal(n, SIG_DFL);
    std::raise(n);
  }
  const char* code = env("HV_FAKE_EXIT");
  return code ? std::atoi(code) : 0;
}
