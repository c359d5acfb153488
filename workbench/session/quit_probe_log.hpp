// The quit-probe log of --smoke-quit: timed lines about the way to closing the window, appended
// to one file by the "quit-probe-log" thread, and the teardown lines written at once.
//
// A line is the seconds since the log started, with two decimals in a field seven wide, " s  "
// and the message; a line written at once ends with " (written at once)". The file is opened for
// appending and never truncated, so several runs follow each other in it.
//
// start_quit_probe_log fails with the system's error words when the file cannot be opened or the
// thread cannot start; `log` and `log_now` never fail (a line that cannot be written is dropped).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/channel.hpp"

namespace hv::session {

inline constexpr std::string_view kQuitProbeThreadName = "quit-probe-log";
inline constexpr std::string_view kAppDroppedLine = "app exiting: the app was dropped";
inline constexpr std::string_view kWindowExitingLine =
    "window exiting: the window shell's exit hook ran";

// "  12.35 s  started" (no line feed).
[[nodiscard]] std::string quit_probe_line(double seconds, std::string_view message);
// The same with " (written at once)" after the message.
[[nodiscard]] std::string quit_probe_line_at_once(double seconds, std::string_view message);

class QuitProbeLog {
 public:
  QuitProbeLog(QuitProbeLog&& other) noexcept;
  QuitProbeLog& operator=(QuitProbeLog&& other) noexcept;
  QuitProbeLog(const QuitProbeLog&) = delete;
  QuitProbeLog& operator=(const QuitProbeLog&) = delete;
  // Writes kAppDroppedLine at once, then closes the channel: the thread writes what is still
  // queued and ends. Nobody waits for it, so lines queued when the process ends can be lost.
  ~QuitProbeLog();

  [[nodiscard]] const std::string& path() const { return path_; }

  // Queues the line for the thread, never waiting; dropped when the thread is gone.
  void log(std::string_view message);
  // Opens the file for appending (never creating it), writes the line marked " (written at
  // once)" and closes it. Failures are ignored: a removed file loses the line.
  void log_now(std::string_view message) const;

  // The application object's record of the lines it writes once each.
  std::uint32_t last_close_request_logged = 0;
  bool dirty_part_logged = false;

 private:
  friend std::expected<QuitProbeLog, std::string> start_quit_probe_log(std::string path);
  QuitProbeLog(platform::Sender<std::string> lines, std::string path,
               std::chrono::steady_clock::time_point started_at)
      : lines_(std::move(lines)), path_(std::move(path)), started_at_(started_at), live_(true) {}
  void close();
  [[nodiscard]] double elapsed_seconds() const;

  platform::Sender<std::string> lines_;
  std::string path_;
  std::chrono::steady_clock::time_point started_at_;
  bool live_ = false;  // false once moved from
};

// Opens (creating it when missing) the file for appending, starts the thread and logs
// "started", so that every run begins with that line.
[[nodiscard]] std::expected<QuitProbeLog, std::string> start_quit_probe_log(std::string path);

}  // namespace hv::session
