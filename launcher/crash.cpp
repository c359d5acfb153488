/*
 * Posts a small JSON crash record through curl, provided a server address is available and the
 * stored preference allows it, and drops the transfer's result.
 */
#include "launcher/crash.hpp"

#include <chrono>

#include <fmt/format.h>

#include "launcher/prefs.hpp"

namespace hv::launcher {

std::string crash_body(std::uint64_t build, std::int32_t code) {
  // Doubled braces are fmt's escape for literal ones: build 7, code 11 starts
  // {"build":7,"code":11. Nothing is JSON-escaped, so the platform text must need no escaping.
  return fmt::format(R"({{"build":{},"code":{},"platform":"{}"}})", build, code, kUpdatePlatform);
}

void send_crash_report(const std::string& data_folder, std::uint64_t running_build,
                       std::int32_t code, const Transfers& transfers) {
  const auto base = transfers.probe_server();
  if (!base) return;
  // Any answer other than yes sends nothing.
  if (read_prefs(data_folder).crashes != Choice::yes) return;
  platform::ChildCommand streams;
  // Must stay a pipe: curl's "@-" reads the body from standard input.
  streams.input = platform::StreamMode::pipe;
  streams.output = platform::StreamMode::null;
  streams.error = platform::StreamMode::inherit;
  platform::RunOptions options;
  options.input = crash_body(running_build, code);
  // curl's own limit is 6 seconds; this only guards against one that never ends.
  options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(11);
  (void)transfers.run({"--max-time", "6", "--header", "Content-Type: application/json",
                       "--data-binary", "@-", *base + "/api/crash"},
                      std::move(streams), options);
}

}  // namespace hv::launcher
