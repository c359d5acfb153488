/*
 * Checks the quit-probe log against real files in scratch folders: the line format, appending
 * across runs, the teardown line, and what happens when the file or its folder is missing. The
 * writer thread is detached, so the tests poll the file through TempLog::lines_once instead of
 * joining it. Where the order of lines matters, a test first waits for the queued ones to arrive,
 * because the line the log's destructor writes does not go through the queue.
 */
#include "workbench/session/quit_probe_log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::session {
namespace {

// Blanks, digits, a point and two decimals, " s  " and one of the messages the test logs.
bool whole_line(std::string_view line) {
  // For "  12.35 s  started", i is 2 and `digits` is 4, the index of the point; the decimals end
  // at 7 (digits + 3), " s  " fills 7 to 10 and the message starts at 11 (digits + 7).
  std::size_t i = line.find_first_not_of(' ');
  const std::size_t digits = line.find_first_not_of("0123456789", i);
  if (i == std::string_view::npos || digits == i || digits == std::string_view::npos) return false;
  // The size check keeps the substr calls below in range; substr throws when its start lies past
  // the end.
  if (line.substr(digits, 1) != "." || line.size() < digits + 7) return false;
  if (line.find_first_not_of("0123456789", digits + 1) != digits + 3) return false;
  if (line.substr(digits + 3, 4) != " s  ") return false;
  const std::string_view message = line.substr(digits + 7);
  if (message == "started" || message == "app exiting: the app was dropped (written at once)") {
    return true;
  }
  return message.starts_with("line ") && message.size() > 5 &&
         message.find_first_not_of("0123456789", 5) == std::string_view::npos;
}

// A log path in a scratch folder of its own.
class TempLog {
 public:
  TempLog() : path_(scratch_.at("q.log")) {}

  [[nodiscard]] const std::string& folder() const { return scratch_.path; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::optional<std::string> contents() const {
    // Reads at most 16 MiB; a failed read gives none, which lines_once treats as an empty file and
    // tries again.
    auto bytes = platform::read_regular_file(path_, 1 << 24);
    if (!bytes) return std::nullopt;
    return *bytes;
  }
  // The file's lines once it holds at least `count` whole lines; the writer thread is not
  // waited for by the log, so the test gives it time (up to 20 s on a loaded machine).
  [[nodiscard]] std::vector<std::string> lines_once(std::size_t count) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
      lines.clear();
      std::istringstream in(contents().value_or(""));
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the last try this may hold fewer than `count` lines, so callers check the size before
    // they index.
    return lines;
  }

 private:
  // Declared before path_, whose initialiser already uses it.
  platform::testing::ScratchFolder scratch_{"hv-quit-"};
  std::string path_;
};

TEST(QuitProbeLog, LineFormat) {
  struct Row {
    double seconds;
    std::string line;
  };
  // Seven is a minimum width: 1000 fills it exactly, and 12345.678 takes eight characters rather
  // than being cut.
  const Row rows[] = {
      {0, "   0.00 s  x"},
      {12.3456, "  12.35 s  x"},
      {999.994, " 999.99 s  x"},
      {1000, "1000.00 s  x"},
      {12345.678, "12345.68 s  x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(quit_probe_line(row.seconds, "x"), row.line);
    EXPECT_EQ(quit_probe_line_at_once(row.seconds, "x"), row.line + " (written at once)");
  }
}

TEST(QuitProbeLog, FirstLineIsStartedAndRunsAppend) {
  const TempLog t;
  {
    auto log = start_quit_probe_log(t.path());
    ASSERT_TRUE(log.has_value()) << log.error();
    log->log("file action: Quit");
    // Both queued lines must be in the file before the scope ends, or the drop line could come
    // before them and the indexes below would not hold.
    EXPECT_EQ(t.lines_once(2).size(), 2U);
  }
  const std::vector<std::string> first = t.lines_once(3);
  ASSERT_EQ(first.size(), 3U);
  EXPECT_EQ(first[0], "   0.00 s  started");
  EXPECT_TRUE(first[1].ends_with(" s  file action: Quit")) << first[1];
  EXPECT_TRUE(first[2].ends_with(" s  app exiting: the app was dropped (written at once)"))
      << first[2];
  const std::string before = t.contents().value_or("");

  {
    auto second = start_quit_probe_log(t.path());
    ASSERT_TRUE(second.has_value());
    // A line written at once passes the queue: wait for "started" before the teardown.
    ASSERT_EQ(t.lines_once(4).size(), 4U);
  }
  const std::vector<std::string> both = t.lines_once(5);
  ASSERT_EQ(both.size(), 5U);
  // The first run's bytes are still the file's beginning, so the second start did not truncate it.
  EXPECT_EQ(t.contents().value_or("").substr(0, before.size()), before);
  EXPECT_EQ(both[3], "   0.00 s  started");
}

TEST(QuitProbeLog, LogNowNeverCreatesTheFile) {
  const TempLog t;
  auto started = start_quit_probe_log(t.path());
  ASSERT_TRUE(started.has_value());
  // Held in an optional so that reset() below runs the destructor at a chosen moment, while the
  // scratch folder still exists.
  std::optional<QuitProbeLog> log(std::move(*started));
  ASSERT_EQ(t.lines_once(1).size(), 1U);
  const auto folder = platform::open_folder(t.folder());
  ASSERT_TRUE(folder.has_value());
  // The writer thread keeps its open file after the removal, but the name is gone; only an open
  // that creates files could bring it back.
  ASSERT_TRUE(platform::remove_at(*folder, "q.log").has_value());
  log->log_now("window exiting: the window shell's exit hook ran");
  EXPECT_FALSE(platform::path_exists(t.path()));
  log.reset();  // the teardown line is lost too
  EXPECT_FALSE(platform::path_exists(t.path()));
}

TEST(QuitProbeLog, TeardownLineSurvivesAQueueStillFull) {
  const TempLog t;
  {
    auto log = start_quit_probe_log(t.path());
    ASSERT_TRUE(log.has_value());
    for (int i = 0; i < 1000; ++i) log->log("line " + std::to_string(i));
  }
  // Written before the log let its thread go, whatever the thread had left.
  EXPECT_NE(
      t.contents().value_or("").find(" s  app exiting: the app was dropped (written at once)\n"),
      std::string::npos);
  // 1002 is "started", the 1000 queued lines and the drop line, which may stand anywhere among
  // them.
  const std::vector<std::string> lines = t.lines_once(1002);
  ASSERT_EQ(lines.size(), 1002U);
  int next = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(whole_line(line));
    // Neither "started" nor the drop line contains "line ", so just the numbered lines are counted
    // here.
    if (const auto at = line.find("line "); at != std::string::npos) {
      EXPECT_EQ(line.substr(at), "line " + std::to_string(next));  // queued lines keep their order
      ++next;
    }
  }
  EXPECT_EQ(next, 1000);
}

TEST(QuitProbeLog, MissingFolderIsAnError) {
  const TempLog t;
  // Opening may create the file but not the folder above it, so the start fails before any thread
  // exists.
  const auto log = start_quit_probe_log(platform::join_path(t.folder(), "none/q.log"));
  ASSERT_FALSE(log.has_value());
  EXPECT_EQ(log.error(), "entity not found");
  EXPECT_FALSE(platform::path_exists(platform::join_path(t.folder(), "none")));
}

}  // namespace
}  // namespace hv::session
