/*
 * Runs the watchdog loop on a clock that moves only when the loop sleeps, and checks the lines and
 * exit codes of a finished run. No test here waits in real time or ends the process, because the
 * hooks record what the loop would have done. The report tests use a handle directly, without a
 * watchdog.
 */
#include "workbench/shell/smoke.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hv::shell {
namespace {

using namespace std::chrono_literals;

// The watchdog on a scripted clock: each sleep moves the clock, and a callback may publish.
struct ScriptedWatchdog {
  std::chrono::steady_clock::time_point now{};
  std::string err;
  // The loop passes 1 to the exit hook, so -1 left in place means the hook was not called.
  int exit_code = -1;
  int sleeps = 0;
  std::function<void(int)> on_sleep = [](int) {};

  void run(const SmokeHandle& handle) {
    // The hooks capture this object, which must outlive the call. The exit hook returns here, so
    // the loop has to stop by itself after it.
    run_smoke_watchdog(handle, {[this] { return now; },
                                [this](std::chrono::milliseconds d) {
                                  now += d;
                                  // The clock has already moved when the callback runs, and the
                                  // count starts at 1.
                                  on_sleep(++sleeps);
                                },
                                [this](std::string_view t) { err += t; },
                                [this](int code) { exit_code = code; }});
  }
};

// Each limit gains 15 s and the loop sleeps 250 ms at a time: 30 s becomes 45 s and 180 sleeps,
// 120 s becomes 135 s and 540 sleeps. The exact counts show that the loop stops at the deadline
// and not one sleep later.
TEST(SmokeWatchdog, DeadlineTable) {
  struct Case {
    const char* name;
    std::chrono::seconds limit;
    std::uint64_t frames;
    std::string line;
    int sleeps;
  };
  const Case cases[] = {
      {"30 s runs", 30s, 7,
       "smoke: FAIL, no result: the app stopped running after 7 painted frame(s) in 45 s\n", 180},
      {"the remote run", 120s, 0,
       "smoke: FAIL, no result: the app stopped running after 0 painted frame(s) in 135 s\n", 540},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmokeHandle handle(c.limit);
    handle.set_painted_frames(c.frames);
    ScriptedWatchdog w;
    w.run(handle);
    EXPECT_EQ(w.err, c.line);
    EXPECT_EQ(w.exit_code, 1);
    EXPECT_EQ(w.sleeps, c.sleeps);
  }
}

TEST(SmokeWatchdog, AReportEndsItSilently) {
  SmokeHandle handle(30s);
  ScriptedWatchdog w;
  // The report comes during sleep 40, 10 s into the 45 s allowed. The loop looks for it right
  // after that sleep, so the count must stay at 40.
  w.on_sleep = [&](int n) {
    if (n == 40) handle.publish({{"done"}, 1, 1, true, false});
  };
  w.run(handle);
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.exit_code, -1);
  EXPECT_EQ(w.sleeps, 40);
}

// The middle row fixes the order of the output: the run's lines, the occlusion line, then the
// verdict. Only a missing report writes to the error text; a failed run still reports on the
// normal one.
TEST(SmokeReport, FinishTable) {
  struct Case {
    const char* name;
    std::optional<SmokeReport> report;
    int code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"no report", std::nullopt, 1, "", "smoke: FAIL, the window closed before the demo finished\n"},
      {"passed and occluded", SmokeReport{{"one", "two"}, 3, 9, true, true}, 0,
       "smoke: one\nsmoke: two\nsmoke: the window was occluded during part of the run; app logic "
       "kept running\nsmoke: PASS after 3 painted frames and 9 logic passes\n",
       ""},
      {"failed", SmokeReport{{"step 2 failed"}, 12, 40, false, false}, 1,
       "smoke: step 2 failed\nsmoke: FAIL after 12 painted frames and 40 logic passes\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmokeHandle handle(30s);
    // The row without a report leaves the handle empty, as when the window closes early.
    if (c.report) handle.publish(*c.report);
    std::string out;
    std::string err;
    const int code = finish_smoke_run(
        handle, [&](std::string_view t) { out += t; }, [&](std::string_view t) { err += t; });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

// The second report differs in its lines and its verdict, so a late failure must not overwrite an
// earlier pass.
TEST(SmokeReport, TheFirstReportStays) {
  SmokeHandle handle(30s);
  handle.publish({{"first"}, 1, 1, true, false});
  handle.publish({{"second"}, 2, 2, false, false});
  ASSERT_TRUE(handle.report().has_value());
  EXPECT_EQ(handle.report()->lines, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace hv::shell
