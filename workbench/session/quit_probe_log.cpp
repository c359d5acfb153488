#include "workbench/session/quit_probe_log.hpp"

#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/errno_words.hpp"
#include "platform/file.hpp"
#include "platform/thread.hpp"

namespace hv::session {

// The lines between the UI thread and the writer; closed by the log's owner.
struct QuitProbeQueue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::string> lines;
  bool closed = false;

  void push(std::string line) {
    {
      const std::lock_guard lock(mutex);
      if (closed) return;
      lines.push_back(std::move(line));
    }
    ready.notify_one();
  }
  void close() {
    {
      const std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_one();
  }
  // The next line, waiting for it; none once the queue is closed and empty.
  std::optional<std::string> pop() {
    std::unique_lock lock(mutex);
    ready.wait(lock, [this] { return closed || !lines.empty(); });
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
  }
};

namespace {

// The thread's body: each line goes to the file in one write as soon as it arrives.
void quit_probe_writer(const std::shared_ptr<QuitProbeQueue>& queue, platform::UniqueFd file) {
  while (auto line = queue->pop()) {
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

QuitProbeLog& QuitProbeLog::operator=(QuitProbeLog&& other) noexcept {
  if (this != &other) {
    close();
    lines_ = std::move(other.lines_);
    path_ = std::move(other.path_);
    started_at_ = other.started_at_;
    last_close_request_logged = other.last_close_request_logged;
    dirty_part_logged = other.dirty_part_logged;
  }
  return *this;
}

QuitProbeLog::~QuitProbeLog() { close(); }

void QuitProbeLog::close() {
  if (!lines_) return;
  log_now(kAppDroppedLine);
  lines_->close();
  lines_.reset();
}

double QuitProbeLog::elapsed_seconds() const {
  const auto since = std::chrono::steady_clock::now() - started_at_;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

void QuitProbeLog::log(std::string_view message) const {
  if (!lines_) return;
  lines_->push(quit_probe_line(elapsed_seconds(), message));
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
  auto queue = std::make_shared<QuitProbeQueue>();
  auto started = platform::start_detached_thread(
      std::string(kQuitProbeThreadName),
      [queue, fd = std::make_shared<platform::UniqueFd>(std::move(*file))]() mutable {
        quit_probe_writer(queue, std::move(*fd));
      });
  if (!started) return std::unexpected(platform::errno_words(started.error()));
  QuitProbeLog log(std::move(queue), std::move(path), std::chrono::steady_clock::now());
  log.log("started");
  return log;
}

}  // namespace hv::session
