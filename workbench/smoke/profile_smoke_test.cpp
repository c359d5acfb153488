/*
 * Tests the profile smoke run in three ways. The first starts the workbench with the run requested
 * and compares its report with the expected lines, after shape_of has taken out what varies
 * between runs. The second steps the run through RunHarness, whose hooks spoil the state at a
 * chosen moment, and looks for that step's failure text. The third calls step() by hand with a
 * worker that cannot start properly.
 */
#include "workbench/smoke/profile_smoke.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/scratch_files.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/shell/smoke.hpp"
#include "workbench/shell/testing/run_harness.hpp"
#include "workbench/sketch/sketch_editor.hpp"

namespace hv::smoke {
namespace {

using shell::testing::RunHarness;

// The report with the changing parts (revisions, the evaluator, the folder) replaced.
std::vector<std::string> shape_of(std::vector<std::string> lines, const std::string& folder) {
  for (std::string& line : lines) {
    // Searches from the beginning after each replacement until no occurrence is left. The folder
    // path must not be empty, since an empty text is found at every turn and the loop would not
    // end.
    for (std::size_t at = line.find(folder); at != std::string::npos; at = line.find(folder)) {
      line.replace(at, folder.size(), "$D");
    }
    const std::size_t revision = line.find(" at revision ");
    // The phrase " at revision " is 13 characters long, so the cut keeps it and drops the number
    // and all that follows. Expected lines therefore end in "at revision " with the space.
    if (revision != std::string::npos) line.erase(revision + 13);
  }
  return lines;
}

TEST(ProfileSmoke, RunsThroughInTheWorkbench) {
  platform::testing::ScratchFolder folder{"hv-profile-smoke-"};
  shell::StartOptions start = shell::testing::run_start();
  start.profile_smoke = shell::SmokeFolderGroup{folder.path};
  start.smoke = shell::SmokeHandle(std::chrono::seconds(30));
  // A copy taken before start is moved into the app; the report is read through it.
  const shell::SmokeHandle handle = *start.smoke;
  desktop::HeadlessWindow window;
  shell::WorkbenchApp app(std::move(start));
  // Bounded by passes, not by a clock: 20,000 passes are 400 s of window time but, at 200 µs of
  // sleep each, only some 4 s of sleeping.
  for (int i = 0; i < 20'000 && !handle.has_report(); ++i) {
    window.advance_time(0.02);
    (void)window.run_pass(app);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto report = handle.report();
  ASSERT_TRUE(report.has_value());
  // The figures can be worked out by hand. The holes give −(6² + 8²) = −100 mm², shown as −1e14
  // nm²; the annulus gives 40² − 20² = 1200 mm², or 1.2e15 nm². Volumes are area times depth:
  // 1,121.460184 × 10 and 942.477796 × 5.
  const std::vector<std::string> expected = {
      "bracket drawn by pointer and typed values: 14 entities, IDs P1 to C14, closed by clicking "
      "its first point",
      "bracket extruded 10 mm: polygon_twice_nm2 2400000000000000, diameter_squared_nm2 "
      "-100000000000000, area 1,121.460184 mm², volume 11,214.601837 mm³ at revision ",
      "corner (100, 90) moved to (100, 95): polygon_twice_nm2 2500000000000000, "
      "diameter_squared_nm2 -100000000000000, area 1,171.460184 mm², volume 11,714.601837 mm³ at "
      "revision ",
      "undo: polygon_twice_nm2 2400000000000000, diameter_squared_nm2 -100000000000000, area "
      "1,121.460184 mm², volume 11,214.601837 mm³ at revision ",
      "redo: polygon_twice_nm2 2500000000000000, diameter_squared_nm2 -100000000000000, area "
      "1,171.460184 mm², volume 11,714.601837 mm³ at revision ",
      "saved $D/bracket.hvpart as version 2 at revision ",
      "reopened as version 2, fresh local rebuild: polygon_twice_nm2 2500000000000000, "
      "diameter_squared_nm2 -100000000000000, area 1,171.460184 mm², volume 11,714.601837 mm³ at "
      "revision ",
      "annulus 40/20 mm extruded 5 mm: polygon_twice_nm2 0, diameter_squared_nm2 "
      "1200000000000000, area 942.477796 mm², volume 4,712.38898 mm³ at revision ",
  };
  EXPECT_EQ(shape_of(report->lines, folder.path), expected);
  EXPECT_TRUE(report->passed);
  // The saved file is version 2 with the moved corner.
  const auto file =
      part_files::parse_part_file(platform::testing::read_file(folder.at("bracket.hvpart")));
  // Fatal, because the next lines look inside the parsed file.
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(std::holds_alternative<part_files::PartFileV2>(*file));
  // Moving a corner changes a point but adds none, so the count is the same as when the bracket
  // was drawn.
  EXPECT_EQ(part_files::part_from_file(*file).sketch.entities.size(), 14u);
}

// Each doctored state fails its step with the step's own text.
TEST(ProfileSmoke, DoctoredStatesFailWithTheirText) {
  // A row spoils the state in one of two hooks: before a step, which gets the step number, or
  // after a command, which gets the command's ID. A null hook is simply not used by that row.
  struct Row {
    const char* name;
    std::function<void(shell::WorkbenchApp&, std::uint64_t)> before_step;
    std::function<void(shell::WorkbenchApp&, std::uint8_t)> after_command;
    // The expected failure is given in two pieces, because values such as revisions and part IDs
    // between them differ from run to run.
    std::string failure_start;
    std::string failure_part;  // found after the start
  };
  std::vector<Row> rows;
  rows.push_back({"a drawn sketch with one extra relation", nullptr,
                  [](shell::WorkbenchApp& app, std::uint8_t id) {
                    auto* editor = std::get_if<sketch::SketchEditor>(&app.open_command);
                    // At the circle command the outline already has its six points and six lines,
                    // IDs 1 to 12. The added relation takes 13, which pushes the circles to 14 and
                    // 15 instead of 13 and 14.
                    if (id != commands::circle || editor == nullptr) return;
                    (void)sketch::apply_sketch_command(
                        *editor, sketch::commands::FixPoint{sketch::PointRef::point(1), true, false});
                  },
                  "FAILED: the drawn bracket differs: PartSketch { entities: [Entity { id: 1, "
                  "shape: Point { at: Position { x: 100000000, y: 50000000 } } }, ",
                  "}, Entity { id: 14, shape: Circle { center: Position { x: 140000000, y: 55000000 }, "
                  "diameter: 6000000 } }, Entity { id: 15, shape: Circle { center: Position { x: "
                  "110000000, y: 75000000 }, diameter: 8000000 } }], relations: [SketchRelation { id: "
                  "13, kind: Fixed { point: PointRef { kind: Point, id: 1, corner: Sw }, axis: X } }], "
                  "last_id: 15 }"});
  rows.push_back({"a version 3 file",
                  [&](shell::WorkbenchApp& app, std::uint64_t step) {
                    // Step 10 has saved the file and step 11 reads it back, so this is the moment
                    // to put a version 3 file in its place.
                    if (step != 11) return;
                    // A copy, so only the file changes and the open part stays as it was.
                    sketch::Content content = app.session().part().content;
                    content.sketch.relations.push_back(
                        {99, sketch::Fixed{sketch::PointRef::point(1), sketch::Axis::x}});
                    // Raised together with the new relation's ID, so that the last ID still covers
                    // the highest one in use.
                    content.sketch.last_id = 99;
                    const part_files::PartFileV3 v3{
                        part_files::PartFileV23{app.session().part().id, 7, content}};
                    platform::testing::write_file(app.file_ui.current_path().value(),
                                                  part_files::write_part_file(v3));
                  },
                  nullptr, "FAILED: the saved file is wrong: Some(PartFileV3 { file: PartFileV23 { id: \"",
                  "last_id: 99 }, extrusion: Some(PartExtrusion { depth_nm: 10000000 }) } } })"});
  rows.push_back({"a reopen whose rebuild reuses a job revision",
                  [](shell::WorkbenchApp& app, std::uint64_t step) {
                    // Step 13 compares the shown job revision with the counter noted before the
                    // reopen. After the earlier rebuilds, 1 is not above it, so the result counts
                    // as not fresh.
                    if (step == 13 && app.session().displayed())
                      session::testing::writable(app.session()).displayed->stamp.revision = 1;
                  },
                  nullptr, "FAILED: reopened at revision ",
                  " (undo false, fresh false), expected "});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform::testing::ScratchFolder folder{"hv-profile-doctored-"};
    RunHarness h;
    h.before_step = row.before_step;
    h.after_command = row.after_command;
    ProfileSmokeRun run(folder.path);
    const auto outcome = h.run(run, RunKind::profile);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->passed);
    // A failing step ends the run with its message, so that is the last line.
    const std::string& last = outcome->lines.back();
    EXPECT_TRUE(last.starts_with(row.failure_start)) << last;
    // The search starts behind the first piece, so the second cannot be found inside it.
    EXPECT_NE(last.find(row.failure_part, row.failure_start.size()), std::string::npos) << last;
  }
}

TEST(ProfileSmoke, AWorkerThatFailsItsProbeEndsStepZero) {
  platform::testing::ScratchFolder folder{"hv-profile-worker-"};
  desktop::HeadlessWindow window;
  // /bin/false exits at once with code 1, so the worker's probe cannot succeed.
  shell::StartOptions start("1-1", shell::LocalWorkerSettings{"/bin/false", std::chrono::seconds(10)});
  start.account = shell::AccountSessionOnly{};
  shell::WorkbenchApp app(std::move(start));
  ProfileSmokeRun run(folder.path);
  std::optional<SmokeOutcome> outcome;
  for (int i = 0; i < 20'000 && !outcome; ++i) {
    window.advance_time(0.02);
    (void)window.run_pass(app);
    desktop::WindowPass pass;
    shell::AppSmokeHost host(app, pass);
    // No smoke run is requested in the start options; the test steps its own after each pass.
    // While step 0 waits for the probe, it returns nothing and the loop goes on.
    outcome = run.step(host);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(outcome.has_value());
  // Exactly one line: step 0 fails before any step has added to the report.
  EXPECT_EQ(outcome->lines,
            std::vector<std::string>{"FAILED: local worker: worker stopped with exit code: 1"});
}

}  // namespace
}  // namespace hv::smoke
