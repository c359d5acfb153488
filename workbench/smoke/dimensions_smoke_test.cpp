/*
 * Plays the whole dimensions run through a harness: once untouched, comparing its report line by
 * line, the entity ids it recorded and the part file it saved, then once for each doctored row.
 * There a hook alters the application or the run just before one step, and that step must fail
 * with its own message. Each run gets a scratch folder and harness of its own, so no state passes
 * between them.
 */
#include "workbench/smoke/dimensions_smoke.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/quoted.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/testing/run_harness.hpp"

namespace hv::smoke {
namespace {

using shell::testing::RunHarness;

// The report with the changing parts (digests, revisions, the draft sentence) cut off.
std::vector<std::string> heads_of(const std::vector<std::string>& lines) {
  std::vector<std::string> heads;
  for (const std::string& line : lines) {
    std::string head = line;
    for (const char* cut : {", input ", "undo: revision ", " (job revision still ", " at revision ",
                            "applied as revision "}) {
      // The marker itself stays and only what follows it goes, so "undo: revision 12" and "undo:
      // revision 9" both become "undo: revision ". A line without a marker is compared whole.
      const std::size_t at = head.find(cut);
      if (at != std::string::npos) head.erase(at + std::string_view(cut).size());
    }
    heads.push_back(head);
  }
  return heads;
}

TEST(DimensionsSmoke, RunsThroughWithTheRealWorker) {
  platform::testing::ScratchFolder folder{"hv-dimensions-smoke-"};
  RunHarness h;
  DimensionsSmokeRun run(folder.path);
  const auto outcome = h.run(run, RunKind::dimensions);
  ASSERT_TRUE(outcome.has_value());
  const std::vector<std::string> expected = {
      "free bracket 80 × 60 mm, 8 mm deep: 20,450.902785048 mm³, input ",
      "first dimension on the free sketch by Smart Dimension: D15 = 80 mm, free axes 16 → 15",
      "rebuilt locally; the job input is unchanged",
      "the reference's 16 relations (Fix by name, Horizontal and Vertical commands, 8 distances): "
      "fully defined",
      "width 80 → 100 mm: 23,970.902785048 mm³ (+3,520 exactly); left bore stays at (-27, 17), right "
      "bore moves to (47, -19); moved P2, P4, C14.center",
      "undo: revision ",
      "inset 13 → 5 mm: a draft, no job (job revision still ",
      "saved as version 3 at revision ",
      "reopened: the same draft at revision ",
      "repaired: the bore at 9 mm rebuilt locally, 20,570.283305885 mm³ (2,748 − 56.25π mm² × 8 mm)",
      "OW-053: a new part, the bracket's outline typed open (no closing line, no bores), its 12 "
      "outline relations by name and Smart Dimension: fully defined while open",
      "open width 80 → 100 mm: P2 and P4 moved; applied as revision ",
      "closed: one local rebuild, the L at 100 mm, 25,504 mm³ (3,188 mm² × 8 mm)",
  };
  EXPECT_EQ(heads_of(outcome->lines), expected);
  EXPECT_TRUE(outcome->passed);
  // The width dimension and the inset that the steps found.
  EXPECT_EQ(run.width_dimension, 15u);
  EXPECT_EQ(run.inset_relation, 29u);
  // The saved file holds the draft: version 3, C14's centre at x = 35 mm.
  const auto file = part_files::parse_part_file(
      platform::testing::read_file(folder.at("dimensioned-bracket.hvpart")));
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(std::holds_alternative<part_files::PartFileV3>(*file));
  const auto centre = sketch::point_position(part_files::part_from_file(*file).sketch,
                                             sketch::PointRef::center(14));
  // Positions are in nanometres. At 100 mm wide the report puts this bore at x = 47 with an inset
  // of 13, so the edge is at 60; back at 80 mm the edge is at 40, and the draft's inset of 5 gives
  // 40 − 5 = 35.
  EXPECT_EQ(centre, (sketch::Position{35'000'000, -19'000'000}));
}

// Each doctored state fails its step with the step's own text.
TEST(DimensionsSmoke, DoctoredStatesFailWithTheirText) {
  struct Row {
    const char* name;
    std::uint64_t step;
    std::function<void(shell::WorkbenchApp&, DimensionsSmokeRun&)> doctor;
    // The failure line, from the application after the run.
    std::function<std::string(shell::WorkbenchApp&)> failure;
  };
  const Row rows[] = {
      {"a first dimension that changes the input digest", 4,
       [](shell::WorkbenchApp& app, DimensionsSmokeRun&) {
         // 64 characters is the length of a SHA-256 digest in hex, so the digest changes in value
         // but not in form.
         session::testing::writable(app.session()).displayed->stamp.input_sha256 =
             std::string(64, 'a');
       },
       [](shell::WorkbenchApp&) {
         return std::string("FAILED: the first dimension changed the job input");
       }},
      {"a job sent for the draft", 8,
       [](shell::WorkbenchApp&, DimensionsSmokeRun& run) { run.draft_jobs -= 1; },
       [](shell::WorkbenchApp& app) {
         // The doctor lowered the run's noted count, not the session's counter, so a counter at 7
         // is reported as "jobs 7 (was 6)". The text is built after the run because the count is
         // not known when the table is written.
         const std::uint64_t jobs = app.session().job_counter();
         return fmt::format("FAILED: draft: jobs {} (was {}), stale true, banner true, rebuild Some({})",
                            jobs, jobs - 1, platform::quoted_text(*app.session().draft_status_text()));
       }},
      {"an open chain that sends a job", 13,
       [](shell::WorkbenchApp&, DimensionsSmokeRun& run) { run.open_chain_jobs -= 1; },
       [](shell::WorkbenchApp& app) {
         const std::uint64_t jobs = app.session().job_counter();
         return fmt::format("FAILED: open chain applied: job revision {} (was {}), None", jobs, jobs - 1);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::ScratchFolder folder{"hv-dimensions-doctored-"};
    RunHarness h;
    DimensionsSmokeRun run(folder.path);
    // Must be set before h.run. The hook holds `run` and `row` by reference and leaves the other
    // steps alone.
    h.before_step = [&](shell::WorkbenchApp& app, std::uint64_t step) {
      if (step == row.step) row.doctor(app, run);
    };
    const auto outcome = h.run(run, RunKind::dimensions);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->passed);
    // A failing step still counts, so a row doctored at step 8 leaves next_step at 9. A smaller
    // number would mean that the run stopped before the doctored step, a larger one that the step
    // let the state through.
    EXPECT_EQ(run.next_step, row.step + 1);
    EXPECT_EQ(outcome->lines.back(), row.failure(h.app));
  }
}

}  // namespace
}  // namespace hv::smoke
