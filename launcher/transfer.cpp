/*
 * Runs curl as a child process to find a usable update server and to fetch single files from it.
 * Both operations choose their streams and limits and pass through Transfers::run, which adds the
 * program, the common arguments and a reduced environment. Failures come back as an empty optional
 * or false, without a cause.
 */
#include "launcher/transfer.hpp"

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/file.hpp"

namespace hv::launcher {
namespace {

using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// One more than the 512 bytes the probe allows curl, so the largest permitted answer still fits
// under the cap.
constexpr std::size_t kProbeOutputCap = 513;
constexpr std::size_t kErrorCap = 64 * 1024;
// curl keeps its own time limits; this only guards against a curl that never ends.
constexpr seconds kBackstop{5};

}  // namespace

// Adds to the cleared environment just the listed variables that are set; a variable set to an
// empty text is passed on as "NAME=".
std::vector<std::string> curl_environment() {
  std::vector<std::string> env = platform::cleared_environment();
  for (const std::string_view name : kCurlVariables) {
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str()); value != nullptr) {
      env.push_back(fmt::format("{}={}", key, value));
    }
  }
  return env;
}

const std::vector<std::string>& common_curl_arguments() {
  // curl honours --disable only as its first argument; elsewhere its configuration file would
  // still be read. --fail turns an HTTP error status into a failing exit code. When an option is
  // repeated the last one counts, so the probe's --max-time 5 replaces the 90 here.
  static const std::vector<std::string> args = {"--disable", "--silent",   "--fail",
                                                "--proto",   "=https",     "--connect-timeout",
                                                "4",         "--max-time", "90"};
  return args;
}

std::optional<platform::RunResult> Transfers::run(std::vector<std::string> arguments,
                                                  platform::ChildCommand streams,
                                                  const platform::RunOptions& options) const {
  platform::ChildCommand command = std::move(streams);
  command.program = setup_.curl_program;
  command.arguments = common_curl_arguments();
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  command.environment = curl_environment();
  command.working_folder.clear();
  if (observer_) observer_(command);
  auto result = platform::run_child(command, options);
  // Empty means the run itself failed. A curl that ended with an error code is still a result, so
  // callers must check its status.
  if (!result) return std::nullopt;
  return std::move(*result);
}

std::optional<std::string> Transfers::probe_server() const {
  for (const std::string* base : {&setup_.primary_base, &setup_.backup_base}) {
    platform::ChildCommand streams;
    streams.input = platform::StreamMode::pipe;
    streams.output = platform::StreamMode::pipe;
    streams.error = platform::StreamMode::pipe;
    platform::RunOptions options;
    options.output_cap = kProbeOutputCap;
    options.error_cap = kErrorCap;
    options.deadline = Clock::now() + seconds(5) + kBackstop;
    const auto result =
        run({"--max-time", "5", "--max-filesize", "512", *base + "/downloads/beta-public.pem"},
            std::move(streams), options);
    // The body must equal the built-in PEM text byte for byte, line feeds included; otherwise the
    // backup is tried.
    if (result && result->status.success() && result->output == setup_.server_key_pem) {
      return *base;
    }
  }
  return std::nullopt;
}

// `prefix` is empty or ends with its own slash, as in "7/", since none is added before `name`. A
// false result can leave a partial file in `folder`.
bool Transfers::curl_download(std::string_view base, std::string_view prefix, std::string_view name,
                              const std::string& folder, std::uint64_t limit) const {
  const std::string path = platform::join_path(folder, name);
  const std::string url = fmt::format("{}/updates/{}/{}{}", base, kUpdatePlatform, prefix, name);
  auto within_limit = [&path, limit] {
    // A file not yet created is within any limit; curl creates it with the first bytes.
    auto file = platform::open_regular(path);
    return !file || file->size <= limit;
  };
  platform::ChildCommand streams;
  streams.input = platform::StreamMode::inherit;
  streams.output = platform::StreamMode::inherit;
  streams.error = platform::StreamMode::inherit;
  platform::RunOptions options;
  options.deadline = Clock::now() + seconds(90) + kBackstop;
  options.check_every = std::chrono::milliseconds(100);
  options.check = within_limit;
  const auto result = run({"--max-filesize", std::to_string(limit), "--output", path, url},
                          std::move(streams), options);
  // The size is checked again because curl may have written more after the last 100 ms check.
  return result && result->status.success() && within_limit();
}

}  // namespace hv::launcher
