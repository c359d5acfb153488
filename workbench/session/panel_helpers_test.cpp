/*
 * Checks the shared panel helpers, mostly with tables of inputs and expected values placed at the
 * edges: a stream one byte over its limit, zooms that hit either end, and coordinates that are
 * huge, infinite or not a number. The stream test runs a real child process, so that reading,
 * cutting and closing work on a true pipe; the other tests are pure calculation.
 */
#include "workbench/session/panel_helpers.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace hv::session {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PanelHelpers, UnchangedPathText) {
  EXPECT_EQ(unchanged_path_text(std::string("/t/a.hvpart"), "x"), " /t/a.hvpart is unchanged.");
  EXPECT_EQ(unchanged_path_text(std::nullopt, "x"), "x");
  EXPECT_EQ(unchanged_path_text(std::nullopt, ""), "");
}

TEST(PanelHelpers, SetFileNotice) {
  FileNoticeState state;
  state.counter = 41;
  // Starts with a non-zero flag and the other kind, so that a field left untouched by the call
  // would show.
  state.notice = {"old", 41, 1, 7};
  set_file_notice(state, 0, "Not saved: x");
  EXPECT_EQ(state.counter, 42U);
  EXPECT_EQ(state.notice, (FileNotice{"Not saved: x", 42, 0, 0}));
  state.notice.flag = 1;
  set_file_notice(state, 1, "Saved revision 3 to /t/a.hvpart.");
  EXPECT_EQ(state.notice, (FileNotice{"Saved revision 3 to /t/a.hvpart.", 43, 1, 0}));
}

// The standard output of `head -c N /dev/zero`, read by the reader thread's body.
struct StreamRun {
  std::string bytes;
  bool truncated = false;
};
// Returns an empty run if the child cannot start; the expectation before it has then already
// failed the test.
StreamRun read_zeros(std::size_t count, std::size_t limit) {
  platform::ChildCommand command;
  command.program = "/usr/bin/head";
  command.arguments = {"-c", std::to_string(count), "/dev/zero"};
  command.output = platform::StreamMode::pipe;
  auto child = platform::Child::start(command);
  EXPECT_TRUE(child.has_value());
  if (!child) return {};
  auto flag = std::make_shared<std::atomic<bool>>(false);
  StreamRun run;
  // The pipe is read and closed before the wait. Waiting first could hang, as head would block on
  // a full pipe that nobody empties; once the read end is closed, its further writes fail and it
  // exits.
  run.bytes = read_client_stream(std::move(child->output()), flag, limit);
  run.truncated = flag->load();
  (void)child->wait();
  return run;
}

TEST(PanelHelpers, ReadClientStream) {
  struct Row {
    const char* name;
    std::size_t count;
    std::size_t limit;
    std::size_t kept;
    bool truncated;
  };
  // The first two rows sit on either side of the limit: 65,536 bytes fit, 65,537 are cut by one
  // and flagged. 9 MiB is 9,437,184 bytes, above the output limit of 8,388,608.
  const Row rows[] = {
      {"exactly the limit", 65'536, 65'536, 65'536, false},
      {"one byte over", 65'537, 65'536, 65'536, true},
      {"nothing written", 0, 65'536, 0, false},
      {"9 MiB into the output reader", 9 * 1'048'576, kClientOutputLimit, kClientOutputLimit, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StreamRun run = read_zeros(row.count, row.limit);
    EXPECT_EQ(run.bytes.size(), row.kept);
    EXPECT_EQ(run.bytes, std::string(row.kept, '\0'));
    EXPECT_EQ(run.truncated, row.truncated);
  }
  auto flag = std::make_shared<std::atomic<bool>>(false);
  EXPECT_EQ(read_client_stream(std::nullopt, flag, 10), "");
  EXPECT_FALSE(flag->load());
}

TEST(PanelHelpers, ZoomAbout) {
  struct Row {
    const char* name;
    PanZoomView view;
    double factor;
    double ax;
    double ay;
    PanZoomView expected;
  };
  // In the first row 50 × 10 = 500 stops at 200, so the pan grows by 4: 3 becomes 12 and -2
  // becomes -8. In the second 0.06 × 0.8 = 0.048 is raised to 0.05. With the anchor at 10 and a
  // ratio of 2, the pan becomes 2 · (0 + 10) − 10 = 10.
  const Row rows[] = {
      {"stops at 200, the pan scaled by 4", {3, -2, 50}, 10, 0, 0, {12, -8, 200}},
      {"stops at 0.05", {0, 0, 0.06}, 0.8, 0, 0, {0, 0, 0.05}},
      {"the button in", {8, 4, 1}, 1.25, 0, 0, {10, 5, 1.25}},
      {"the anchor keeps its place", {0, 0, 1}, 2, 10, 20, {10, 20, 2}},
      {"no number changes nothing", {3, -2, 50}, std::nan(""), 0, 0, {3, -2, 50}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PanZoomView v = row.view;
    zoom_about(v, row.factor, row.ax, row.ay);
    EXPECT_DOUBLE_EQ(v.zoom, row.expected.zoom);
    EXPECT_DOUBLE_EQ(v.pan_x, row.expected.pan_x);
    EXPECT_DOUBLE_EQ(v.pan_y, row.expected.pan_y);
  }
}

TEST(PanelHelpers, FixedPointAndWideNanometres) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Fixed {
    const char* name;
    double x;
    double y;
    std::array<std::int64_t, 2> fixed;
  };
  // 0.001953125 is 1/512, so times 256 it is exactly 0.5 and shows the rounding direction for both
  // signs.
  const Fixed fixed[] = {
      {"half a step away from zero", 0.001953125, -0.001953125, {1, -1}},
      {"beyond the range saturates", 1e300, -1e300, {kMax, kMin}},
      {"not a number", std::nan(""), 2, {0, 512}},
  };
  for (const Fixed& row : fixed) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(to_subpixel_fixed(row.x, row.y), row.fixed);
  }
  struct Wide {
    const char* name;
    double mm;
    std::string nm;
  };
  // 1e25 mm is 1e31 nm and gets clamped, while 1e305 mm overflows to infinity when multiplied and
  // gives 0. 0.0000025 mm is 2.5 nm, rounded to 3.
  const Wide wide[] = {
      {"1e25 mm stops at exactly 10^30", 1e25, "1000000000000000000000000000000"},
      {"-1e25 mm", -1e25, "-1000000000000000000000000000000"},
      {"a half nanometre goes up", 0.0000025, "3"},
      {"a large value", 1e12, "1000000000000000000"},
      {"not a number", std::nan(""), "0"},
      {"infinity", kInf, "0"},
      {"a product beyond the doubles", 1e305, "0"},
  };
  for (const Wide& row : wide) {
    SCOPED_TRACE(row.name);
    // Compared as decimal text, since 10^30 is too large for a 64-bit integer literal.
    EXPECT_EQ(curves::decimal_text(mm_to_nm_wide(row.mm)), row.nm);
  }
}

TEST(PanelHelpers, SmokePartPath) {
  EXPECT_EQ(smoke_part_path("/t"), "/t/dimensioned-bracket.hvpart");
  // A slash already at the end of the folder is not doubled.
  EXPECT_EQ(smoke_part_path("/t/"), "/t/dimensioned-bracket.hvpart");
}

}  // namespace
}  // namespace hv::session
