// The quit-probe log of --smoke-quit: timed step lines written by a thread of its own.
//
// start_quit_probe_log fails with the system's error words when the log cannot be started.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace hv::session {

inline constexpr std::string_view kQuitProbeThreadName = "quit-probe-log";

class QuitProbeLog {
 public:
  explicit QuitProbeLog(std::string path) : path_(std::move(path)) {}
  [[nodiscard]] const std::string& path() const { return path_; }

  // Queues one step line.
  void step(std::string_view text);
  // Appends one step line to the file at once, marked " (written at once)".
  void write_at_once(std::string_view text);

 private:
  std::string path_;
};

// The log on the path. The file and its writer thread come with the log's own work; until then
// the log keeps its path and writes nothing.
[[nodiscard]] std::expected<QuitProbeLog, std::string> start_quit_probe_log(std::string path);

}  // namespace hv::session
