/*
 * Writes timed lines to one file by two paths. Queued lines pass through a channel to a detached
 * thread that holds its own open file, while a line written at once is appended by the caller
 * through a file opened just for it, so it can land ahead of lines queued earlier. The log object
 * owns the channel's sending end; replacing that in close() is what lets the thread finish.
 */
#include "workbench/session/quit_probe_log.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/file.hpp"
#include "platform/thread.hpp"

namespace hv::session {

namespace {

// The thread's body: each line goes to the file in one write as soon as it arrives.
void quit_probe_writer(platform::Receiver<std::string> lines, platform::UniqueFd file) {
  while (auto line = lines.receive()) {
    line->push_back('\n');
    (void)platform::write_all(file, *line);
  }
}

}  // namespace

std::string quit_probe_line(double seconds, std::string_view message) {
  return fmt::format("{:7.2f} s  {}", seconds, message);
}

std::string quit_probe_line_at_once(double seconds, std::string_view message) {
  return fmt::format("{:7.2f} s  {} (written at once)", seconds, message);
}

// Takes live_ out of `other`, so the moved-from log's destructor writes no drop line for a log
// that lives on here.
QuitProbeLog::QuitProbeLog(QuitProbeLog&& other) noexcept
    : last_close_request_logged(other.last_close_request_logged),
      dirty_part_logged(other.dirty_part_logged),
      lines_(std::move(other.lines_)),
      path_(std::move(other.path_)),
      started_at_(other.started_at_),
      live_(std::exchange(other.live_, false)) {}

QuitProbeLog& QuitProbeLog::operator=(QuitProbeLog&& other) noexcept {
  if (this != &other) {
    // Must run before the members are replaced: the old log's drop line needs its own path_ and
    // started_at_.
    close();
    lines_ = std::move(other.lines_);
    path_ = std::move(other.path_);
    started_at_ = other.started_at_;
    live_ = std::exchange(other.live_, false);
    last_close_request_logged = other.last_close_request_logged;
    dirty_part_logged = other.dirty_part_logged;
  }
  return *this;
}

QuitProbeLog::~QuitProbeLog() { close(); }

void QuitProbeLog::close() {
  if (!live_) return;
  live_ = false;
  // Comes before the sender is let go and bypasses the queue, so the line does not depend on how
  // far the thread has got.
  log_now(kAppDroppedLine);
  lines_ = platform::Sender<std::string>();  // the writer drains what is queued and ends
}

double QuitProbeLog::elapsed_seconds() const {
  const auto since = std::chrono::steady_clock::now() - started_at_;
  // Whole seconds and the rest are converted apart: 2.5 s becomes 2 + 500000000 / 1e9.
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

void QuitProbeLog::log(std::string_view message) {
  (void)lines_.send(quit_probe_line(elapsed_seconds(), message));
}

void QuitProbeLog::log_now(std::string_view message) const {
  auto file = platform::open_for_append(path_, false);
  if (!file) return;
  std::string line = quit_probe_line_at_once(elapsed_seconds(), message);
  line.push_back('\n');
  (void)platform::write_all(*file, line);
}

std::expected<QuitProbeLog, std::string> start_quit_probe_log(std::string path) {
  auto file = platform::open_for_append(path, true);
  if (!file) return std::unexpected(file.error().text());
  auto channel = platform::make_channel<std::string>();
  auto started = platform::start_detached_thread(
      kQuitProbeThreadName,
      [lines = std::move(channel.receiver), fd = std::move(*file)]() mutable {
        quit_probe_writer(std::move(lines), std::move(fd));
      });
  if (!started) return std::unexpected(std::move(started.error()));
  QuitProbeLog log(std::move(channel.sender), std::move(path), std::chrono::steady_clock::now());
  // Queued before the caller gets the log, so it is first in the queue.
  log.log("started");
  return log;
}

}  // namespace hv::session
