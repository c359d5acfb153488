/*
 * Drives the part smoke run against a headless application with a worker process behind it, and
 * checks the report it leaves. PartRunApp holds window, application and run; its run_to_end makes
 * passes until the run gives an outcome, and hands the number of the coming step to a callback,
 * where a test can spoil the state that step is about to check. The tests then compare report
 * lines, the last line of failing runs and the saved fixture file. The final two tests need no
 * application and call late_reply_ignored and extrusion_reply directly.
 */
#include "workbench/smoke/part_smoke.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/smoke_steps.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/smoke/testing/line_match.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;

// The number that follows `after` in the text.
std::uint64_t number_after(const std::string& text, std::string_view after) {
  const std::size_t at = text.find(after);
  // Gives 0 when the phrase is absent. When it is present a digit must follow, since std::stoull
  // throws without one; it stops at the first character that is no digit, so "12), on the local
  // worker" reads as 12.
  if (at == std::string::npos) return 0;
  return std::stoull(text.substr(at + after.size()));
}

shell::StartOptions part_start(std::string worker) {
  shell::StartOptions start("1-1", shell::LocalWorkerSettings{std::move(worker), 10000ms});
  start.account = shell::AccountSessionOnly{};
  return start;
}

// The application host with a Cancel on the Save changes? question that also undoes the last
// edit (a faulty Cancel).
class LosingCancelHost final : public shell::AppSmokeHost {
 public:
  using AppSmokeHost::AppSmokeHost;
  void cancel_unsaved_prompt() override {
    // The base call answers the question first, so the prompt closes as usual and only the part's
    // content differs from a proper Cancel.
    AppSmokeHost::cancel_unsaved_prompt();
    (void)session().edit(session::edits::Undo{});
  }
};

// A headless application with the part run stepped as the driver steps it: one step per pass
// once the part run's gate is clear. `before` sees the step about to run.
struct PartRunApp {
  // Members are destroyed in reverse order, so the window outlives the application and the run
  // that use it.
  desktop::HeadlessWindow window;
  shell::WorkbenchApp app;
  PartSmokeRun run;
  bool losing_cancel = false;

  explicit PartRunApp(const std::string& folder, std::string worker = HV_WORKER)
      : app(part_start(std::move(worker))), run(folder) {}

  SmokeOutcome run_to_end(const std::function<void(std::uint64_t)>& before = {}) {
    // The bound turns a stuck run into a test failure: 40,000 passes of 0.05 s are 2,000 s of the
    // window's time, and at least 8 s of real time through the sleeps.
    for (int i = 0; i < 40'000; ++i) {
      window.advance_time(0.05);
      (void)window.run_pass(app);
      desktop::WindowPass pass;
      // Built anew on each turn because the host is tied to that turn's WindowPass.
      std::unique_ptr<shell::AppSmokeHost> host =
          losing_cancel ? std::make_unique<LosingCancelHost>(app, pass)
                        : std::make_unique<shell::AppSmokeHost>(app, pass);
      if (!run_held_back(*host, RunKind::part)) {
        // next_step is read before the step runs, so a change made in the callback is what the
        // coming step sees.
        if (before) before(run.next_step);
        if (auto outcome = run.step(*host)) return *outcome;
      }
      // Advancing the window's clock gives the worker process no time to compute; this real pause
      // does.
      std::this_thread::sleep_for(200us);
    }
    ADD_FAILURE() << "the run did not finish";
    return {};
  }
};

TEST(PartSmoke, TakesFixtureAThroughItsLife) {
  platform::testing::ScratchFolder folder{"hv-part-smoke-"};
  PartRunApp d(folder.path);
  const SmokeOutcome outcome = d.run_to_end();
  ASSERT_TRUE(outcome.passed) << fmt::format("{}", fmt::join(outcome.lines, "\n"));
  const std::string path = folder.at("fixture-a.hvpart");
  // # and * stand for the parts that differ between runs, such as revisions and IDs. The volumes
  // follow the 40 × 20 base: 10 mm gives 8,000, 15 mm gives 12,000 and 20 mm gives 16,000. The 17
  // mm edit has no volume line, and the reopened part is back at 12,000 because that edit was
  // discarded.
  const std::vector<std::string> patterns = {
      "sketch 40 × 20, extrude 10: 8,000 mm³ at revision #",
      "edit depth 15: 12,000 mm³ at revision #",
      "undo: 8,000 mm³ at revision #",
      "redo: 12,000 mm³ at revision #",
      "late 15 mm reply from R-* (job revision #) ignored",
      "saved " + path + ": width_nm 40000000, height_nm 20000000, depth_nm 15000000, revision #, "
          "ID D-*",
      "Close asked Save, Discard or Cancel; Cancel kept the 17 mm edit",
      "Close again, Discard: an empty part; the file is unchanged",
      "reopened, fresh local rebuild: 12,000 mm³ at revision #",
      "reopen rebuild: request R-*, job revision # (above every earlier job, #), on the local "
      "worker",
      "re-edit depth 20: 16,000 mm³ at revision #",
      "Quit asked Save, Discard or Cancel; Cancel kept the window",
      "saved again: depth_nm 20000000 at revision #; no unsaved changes",
  };
  ASSERT_EQ(outcome.lines.size(), patterns.size()) << fmt::format("{}", fmt::join(outcome.lines, "\n"));
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    SCOPED_TRACE(patterns[i]);
    EXPECT_TRUE(testing::line_matches(patterns[i], outcome.lines[i])) << outcome.lines[i];
  }
  // Index 9 is the reopen rebuild line. Its pattern only proves that two numbers are there; this
  // compares them, so a reopened part whose job revisions started over would fail here.
  EXPECT_GT(number_after(outcome.lines[9], ", job revision "),
            number_after(outcome.lines[9], "earlier job, "));

  // The file holds the last revision, and nothing staged is left beside it.
  const std::optional<part_files::PartFile> file = read_fixture_file(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->depth.nm, 20'000'000u);
  // The ID in the file still equals that of the open part, although the part was closed and
  // reopened between the two saves.
  EXPECT_EQ(file->id, d.app.session().part().id);
  EXPECT_TRUE(outcome.lines.back().ends_with(
      fmt::format("at revision {}; no unsaved changes", file->revision)));
  for (const std::string& name : folder.names()) {
    EXPECT_EQ(name.find(".hv-staged-"), std::string::npos) << name;
  }
}

TEST(PartSmoke, TheSameFolderAgainRefusesTheSave) {
  platform::testing::ScratchFolder folder{"hv-part-smoke-"};
  {
    // The inner scope ends the first application before the second one starts on the same folder.
    PartRunApp first(folder.path);
    ASSERT_TRUE(first.run_to_end().passed);
  }
  const std::string path = folder.at("fixture-a.hvpart");
  // Taken before the second run, so the comparison at the end shows that the first run's file was
  // left byte for byte as it was.
  const std::string bytes = platform::testing::read_file(path);
  const std::optional<part_files::PartFile> file = read_fixture_file(path);
  ASSERT_TRUE(file.has_value());

  PartRunApp second(folder.path);
  const SmokeOutcome outcome = second.run_to_end();
  EXPECT_FALSE(outcome.passed);
  // The message quotes the first run's file: its ID, its revision and its final depth of 20 mm,
  // where the second run's first save would have put 15 mm. Doubled braces are fmt's escape for
  // single ones.
  EXPECT_EQ(outcome.lines.back(),
            fmt::format("FAILED: the saved file is wrong: Some(PartFile {{ id: \"{}\", revision: "
                        "{}, width_nm: 40000000, height_nm: 20000000, depth_nm: 20000000 }})",
                        file->id, file->revision));
  EXPECT_EQ(platform::testing::read_file(path), bytes);
}

// Each row spoils one thing just before a step and expects the run's last line.
TEST(PartSmoke, FailuresEndTheRunWithTheirMessage) {
  struct Row {
    std::string name;
    std::uint64_t before_step;
    std::function<void(session::Session&)> spoil;
    std::string last_line;
  };
  // Step 2 checks the first volume and step 4 the one after the 15 mm edit. Half a cubic
  // millimetre is far outside the 1e-6 tolerance and is printed as a value, while a result of
  // another revision counts as not current and prints None. The step 9 row has an empty spoil
  // because its target is not in the session.
  const std::vector<Row> rows = {
      {"volume off by half a cubic millimetre", 4,
       [](session::Session& s) { session::testing::writable(s).displayed->volume_mm3 += 0.5; },
       "FAILED: edit depth 15: expected 12000 mm³, have Some(12000.5)"},
      {"a result of another revision", 4,
       [](session::Session& s) { session::testing::writable(s).displayed->part_revision -= 1; },
       "FAILED: edit depth 15: expected 12000 mm³, have None"},
      {"no result at all", 2,
       [](session::Session& s) { session::testing::writable(s).displayed.reset(); },
       "FAILED: sketch 40 × 20, extrude 10: expected 8000 mm³, have None"},
      {"no 15 mm job", 9, [](session::Session&) {}, "FAILED: no 15 mm job was recorded"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::ScratchFolder folder{"hv-part-smoke-"};
    PartRunApp d(folder.path);
    const SmokeOutcome outcome = d.run_to_end([&](std::uint64_t step) {
      if (step == row.before_step) row.spoil(d.app.session());
      // The recorded job belongs to the run, which spoil cannot reach through its Session
      // argument, so it is dropped here.
      if (step == row.before_step && row.before_step == 9) d.run.fifteen_mm_job.reset();
    });
    EXPECT_FALSE(outcome.passed);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.back(), row.last_line);
  }
}

TEST(PartSmoke, AnUnavailableLocalWorkerEndsTheRunAtTheProbe) {
  platform::testing::ScratchFolder folder{"hv-part-smoke-"};
  // /bin/false exits at once with code 1, which is the code in the expected message. Comparing the
  // whole list also shows that no passing check was reported before it.
  PartRunApp d(folder.path, "/bin/false");
  const SmokeOutcome outcome = d.run_to_end();
  EXPECT_FALSE(outcome.passed);
  EXPECT_EQ(outcome.lines, std::vector<std::string>{"FAILED: local worker: worker stopped with exit code: 1"});
}

TEST(PartSmoke, ACancelThatLosesTheEditFails) {
  platform::testing::ScratchFolder folder{"hv-part-smoke-"};
  PartRunApp d(folder.path);
  // The first Cancel answers the question on Close, after the 17 mm edit. The extra Undo takes
  // that edit back, so the run stops there, with the lines up to the first save already in the
  // report.
  d.losing_cancel = true;
  const SmokeOutcome outcome = d.run_to_end();
  EXPECT_FALSE(outcome.passed);
  ASSERT_GE(outcome.lines.size(), 6u);
  EXPECT_EQ(outcome.lines.back(), "FAILED: Cancel did not keep the part");
}

TEST(PartSmoke, ALateReplyIsIgnoredOnlyWhenLoggedOnceAndNotShown) {
  session::DisplayedResult shown;
  shown.volume_mm3 = 12000;
  session::DisplayedResult other = shown;
  // Same volume as shown and only another request in the stamp, so a comparison by volume alone
  // would miss that the result was replaced.
  other.stamp.request = "R-late";
  other.volume_mm3 = 12000;
  struct Row {
    std::string name;
    std::uint64_t after;
    std::optional<session::DisplayedResult> before_shown, after_shown;
    bool ignored;
  };
  const std::vector<Row> rows = {
      {"logged once, unchanged", 3, shown, shown, true},
      {"logged once, nothing shown before or after", 3, std::nullopt, std::nullopt, true},
      {"accepted as the result", 3, shown, other, false},
      {"shown where nothing was", 3, std::nullopt, shown, false},
      {"logged twice", 4, shown, shown, false},
      {"not logged", 2, shown, shown, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The count before is 2 in each row, so only 3 means exactly one new IGNORED entry; 4 and 2
    // fail even with the display unchanged.
    EXPECT_EQ(late_reply_ignored(2, row.after, row.before_shown, row.after_shown), row.ignored);
  }
}

TEST(PartSmoke, TheLateReplyIsThePrismOfTheJob) {
  jobs::Job job;
  job.stamp.request = "R-1";
  job.operation = jobs::Operation::Extrude{40, 20, 15};
  const std::optional<jobs::Reply> reply = extrusion_reply(job);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->stamp, job.stamp);
  const auto& output = std::get<jobs::Output>(reply->outcome);
  // 40 × 20 × 15 = 12,000, so the reply carries the job's own dimensions together with the volume
  // they give.
  EXPECT_EQ(std::get<jobs::Output::Prism>(output), (jobs::Output::Prism{{40, 20, 15}, 12000}));
  job.operation = jobs::Operation::Preview{};
  EXPECT_FALSE(extrusion_reply(job).has_value());
}

}  // namespace
}  // namespace hv::smoke
