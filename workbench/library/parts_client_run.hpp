// One run of the outside parts client: the interpreter started with "-I", the client script and
// the request's arguments, in an empty environment (only SystemRoot is kept when this process
// has it), in the temporary folder, with /dev/null as standard input. Standard output is kept up
// to 8 MiB and standard error up to 64 KiB by two reader threads; the run is watched every 5 ms
// for its deadline, the readers' overflow and the cancel flag.
//
// run_parts_client returns the standard output bytes of a run that exited with 0, or
// `CouldNotStart` ("<interpreter> (<errno words>)"), `TimedOut`, `TooMuchOutput`, `Failed`
// ("Cancelled." or the client's cleaned error line) or `Offline` (an error line naming a network
// failure). Every way out has reaped the client's process group and joined both readers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"
#include "workbench/library/parts_client_error.hpp"

namespace hv::library {

inline constexpr std::size_t kMaxClientOutput = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxClientErrors = 64 * 1024;
inline constexpr std::chrono::milliseconds kClientWatchInterval{5};
// The longest message taken from the client's error line, in characters.
inline constexpr std::size_t kMaxClientMessage = 400;

// The texts that mark a client's message as a network failure, tested in this order.
inline constexpr std::string_view kNetworkFailureTexts[] = {
    "urlopen error",          "Connection refused",           "timed out",
    "Network is unreachable", "nodename nor servname",        "Name or service not known",
    "Remote end closed connection", "Connection reset",
};

struct PartsClientSettings {
  std::string interpreter;  // the Python interpreter
  std::string client;       // the parts client script
  std::optional<std::string> site;
  std::optional<std::string> project;
  std::chrono::nanoseconds search_limit = std::chrono::seconds(30);
  std::chrono::nanoseconds pull_limit = std::chrono::seconds(120);
  std::chrono::nanoseconds open_limit = std::chrono::seconds(15);

  // The settings of a client that may run, or `Refused` with "The parts client needs absolute
  // interpreter and script paths.", "The project folder must be an absolute path." or the
  // site's refusal text, in that order. Touches no file.
  [[nodiscard]] std::expected<PartsClientSettings, PartsClientError> check() const;
};

// Runs the client with the arguments (never empty) under the time limit; blocks until the run is
// over. The cancel flag is read between watches.
[[nodiscard]] std::expected<std::string, PartsClientError> run_parts_client(
    const PartsClientSettings& settings, const std::vector<std::string>& arguments,
    std::chrono::nanoseconds limit, const std::atomic<bool>& cancel);

// The failure of a run that ended with `status` (not success): the last non-blank line of the
// standard error, the text after its first ": error: " or "the parts client failed: <line>",
// control characters dropped and cut to 400 characters; `Offline` with the site's origin (or
// "the site") when the message names a network failure, else `Failed`.
[[nodiscard]] PartsClientError classify_client_failure(std::string_view errors,
                                                       const platform::ExitStatus& status,
                                                       const std::optional<std::string>& site);

}  // namespace hv::library
