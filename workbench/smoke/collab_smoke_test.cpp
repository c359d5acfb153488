/*
 * Drives a headless workbench through the scripted collaboration run and checks the text lines it
 * reports, the project it leaves on disk and the project its window ends on. Each test that starts
 * the app makes a scratch folder, builds a CollabApp over it, and then either calls run() for a
 * report or works on the app's collaboration state directly. Any change to the scripted run, such
 * as another model or exchange, has to be made between construction and run(), because run()
 * starts the passes. The remaining tests feed hand-made values straight to the run's helper
 * functions. Report lines are compared by position, so adding or moving a line in the run shifts
 * the indexes used here.
 */
#include "workbench/smoke/collab_smoke.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/testing/loopback_sshd.hpp"
#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/collaboration/project_requests.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/shell/smoke.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::smoke {
namespace {

using namespace std::chrono_literals;
using platform::testing::read_file;
using platform::testing::ScratchFolder;
using platform::testing::write_file;
using ui::short_id;

// Repeated word for word from the run's output, so a change of wording there has to be made here
// too.
constexpr std::string_view kLastLine =
    "the 8 mm pin and both 8.2 mm bores landed together in one revision; no intermediate revision";
// Closing line expected from finish_collab_smoke for each doctored project, whichever difference
// was introduced.
constexpr std::string_view kNotOneRevision =
    "FAILED: the pin and both bores did not land as one revision";

// A headless workbench started as --smoke-collab <folder> starts it, with the run's model
// replaced when a test gives one.
struct CollabApp {
  desktop::HeadlessWindow window;
  // Has to stay declared before app: members are initialised in declaration order, and app's
  // initialiser passes this handle to start(). run() later reads the report through the same
  // handle.
  shell::SmokeHandle handle{30s};
  shell::WorkbenchApp app;

  CollabApp(const std::string& folder, std::optional<std::string> model = std::nullopt)
      : app(start(folder, handle)) {
    // --smoke-collab is the one scripted run of this start.
    if (model) {
      // The cast is unchecked, so it relies on the run registered for RunKind::collaboration being
      // a CollabSmokeRun. The model is replaced here, before the first pass, so step one already
      // uses it.
      static_cast<smoke::CollabSmokeRun&>(*app.smoke_driver().run(smoke::RunKind::collaboration))
          .model = *model;
    }
  }

  // Static because it is called while app is still being constructed; it depends on its two
  // arguments and on no member.
  static shell::StartOptions start(const std::string& folder, const shell::SmokeHandle& handle) {
    shell::StartOptions s("1-1", shell::LocalWorkerSettings{HV_WORKER, 10000ms});
    s.account = shell::AccountSessionOnly{};
    s.collab_project = platform::join_path(folder, "hinge-project");
    s.collab_actor = "lead";
    s.collab_smoke = shell::SmokeFolderGroup{folder};
    s.smoke = handle;
    return s;
  }

  // Passes until the run published its report (the driver's own 30 s limit ends a stuck run).
  shell::SmokeReport run() {
    // The pass limit is a second stop in case no report arrives. 200,000 passes sleep at least 20
    // s of real time in total, while the window's own clock moves 0.02 s per pass, up to 4,000 s.
    for (int i = 0; i < 200'000 && !handle.has_report(); ++i) {
      window.advance_time(0.02);
      (void)window.run_pass(app);
      // Gives real time to work going on outside this loop, which the simulated window clock does
      // not do.
      std::this_thread::sleep_for(100us);
    }
    std::optional<shell::SmokeReport> report = handle.report();
    // EXPECT is used because gtest's ASSERT macros return void and cannot stand in a function that
    // returns a value. Without a report the caller gets a default one after this failure is
    // recorded.
    EXPECT_TRUE(report.has_value());
    return report ? *report : shell::SmokeReport{};
  }
};

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The example model with other fits' clearances.
std::string hinge_with_clearance(std::string text, std::uint32_t um) {
  // Matched as exact text, including the single space after the colon. A model file formatted
  // differently would come back unchanged.
  const std::string from = "\"min_clearance_um\": 100";
  const std::string to = fmt::format("\"min_clearance_um\": {}", um);
  // The search resumes after the replacement, not at its start. With um = 1000 the new text still
  // begins with the searched text, so resuming at its start would find it again without end.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `prefix` followed by 12 lower-case hex digits.
bool prefix_and_short_id(std::string_view text, std::string_view prefix) {
  // The length check makes the match exact, so trailing text is refused, and together with
  // starts_with it keeps the substr below in range.
  if (!text.starts_with(prefix) || text.size() != prefix.size() + 12) return false;
  return text.substr(prefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The full run with the built-in model: the report is compared line by line, then the files and
// the window's project, and finally the closing checks are repeated on altered copies of the
// result.
TEST(CollabSmoke, PlaysTheOwnerAndBothContributorsToOneCombinedRevision) {
  ScratchFolder d{"hv-collab-smoke-"};
  CollabApp c(d.path);
  const shell::SmokeReport report = c.run();
  ASSERT_TRUE(report.passed) << joined_lines(report.lines);
  EXPECT_TRUE(c.app.panels.project_panel);

  // The owner's project as the store holds it (the window has gone on to the copy).
  const std::string project = d.at("hinge-project");
  // Read from disk instead of from the app, whose own project is the copy by the time the run
  // ends.
  auto loaded = collaboration::load_project_view(project);
  ASSERT_TRUE(loaded.has_value()) << collaboration::collab_error_text(loaded.error());
  const std::optional<collaboration::ProjectView> view = std::move(*loaded);
  // An ASSERT, because revisions[0] and revisions[1] are indexed while the expected lines are
  // built.
  ASSERT_EQ(view->revisions.size(), 2u);
  // Shared by both contributor lines. As a variable it is not a compile-time format string, hence
  // fmt::runtime where it is used.
  const std::string contributor =
      "contributor: Proposal saved to {}. Return it to the project owner yourself; the app sends "
      "nothing.";
  // One entry per reported line, 17 in all. The clearances follow from the sizes: an 8 mm pin in
  // an 8 mm bore leaves 0 mm, under the required 0.1 mm, while 8.2 mm bores leave 0.2 mm.
  const std::vector<std::string> expected = {
      fmt::format("created {} at revision {} from {}", project, short_id(view->revisions[0].id),
                  hinge_model_path()),
      fmt::format("assigned pin to agent-1 \u2192 {} (2 read-only interfaces disclosed)", d.at("pin.json")),
      fmt::format("assigned leaf-fixed, leaf-moving to agent-2 \u2192 {} (2 read-only interfaces disclosed)",
                  d.at("leaves.json")),
      fmt::format(fmt::runtime(contributor), d.at("new-pin.json")),
      fmt::format(fmt::runtime(contributor), d.at("new-leaves.json")),
      "pin alone blocked: pin 8 mm in leaf-fixed (8 mm bore) needs at least 0.1 mm clearance",
      "combined review: 3 changes, clearances leaf-fixed 0.2 mm, leaf-moving 0.2 mm, unchecked [], "
      "approval ",
      fmt::format("store: 2 revisions; head {} is a combined merge by lead; 2 task(s) closed by it",
                  short_id(view->revisions[1].id)),
      "head pin diameter 8 mm",
      "head leaf-fixed bore 8.2 mm",
      "head leaf-moving bore 8.2 mm",
      std::string(kLastLine),
      fmt::format("publication planned: 2 revisions to {}; local head {}, a new exchange; "
                  "actors agent-1, agent-2, lead",
                  d.at("exchange.git"), short_id(view->revisions[1].id)),
      fmt::format("exchange: Published 2 revisions to {}; its tip is ", d.at("exchange.git")),
      "opened from the exchange: the same 2 revisions",
      "git fsck --full on the exchange printed nothing",
      "publishing again: Nothing to publish: the exchange already holds every revision of this "
      "project."};
  ASSERT_EQ(report.lines.size(), expected.size()) << joined_lines(report.lines);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 6) {
      EXPECT_TRUE(prefix_and_short_id(report.lines[i], expected[i])) << report.lines[i];
    } else if (i == 13) {
      EXPECT_TRUE(report.lines[i].starts_with(expected[i]) && report.lines[i].ends_with("."))
          << report.lines[i];
    } else {
      EXPECT_EQ(report.lines[i], expected[i]);
    }
  }
  // The window's project is now the copy opened from the exchange, which remembers it.
  EXPECT_EQ(c.app.collab().project, d.at("hinge-copy"));
  // An ASSERT, since the next line dereferences the link.
  ASSERT_TRUE(c.app.collab().view->link.has_value());
  EXPECT_EQ(c.app.collab().view->link->location, d.at("exchange.git"));
  for (const char* name : {"pin.json", "leaves.json", "new-pin.json", "new-leaves.json"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(read_file(d.at(name)).ends_with("}\n"));
  }

  // The final checks over doctored copies of the reloaded project: each shows its difference
  // in the store line or a head line before the failure.
  const std::vector<std::string> earlier = {"earlier"};
  // The undoctored project has to pass first, otherwise a failing case below would prove nothing.
  // The earlier lines are expected back in front of the new ones.
  const SmokeOutcome passed = finish_collab_smoke(view, earlier);
  ASSERT_TRUE(passed.passed);
  EXPECT_EQ(passed.lines.front(), "earlier");
  const std::string store_line = passed.lines[1];
  struct Case {
    const char* name;
    std::function<void(collaboration::ProjectView&)> doctor;
    std::size_t line;  // the line that shows the difference
    std::string shows;
  };
  const std::string head = short_id(view->revisions[1].id);
  // Line indexes count the "earlier" entry as 0: the store line is 1, the pin, leaf-fixed and
  // leaf-moving heads are 2 to 4, and the verdict is 5.
  const std::vector<Case> cases = {
      {"three revisions",
       [](auto& v) { v.revisions.insert(v.revisions.begin() + 1, v.revisions.front()); }, 1,
       fmt::format(
           "store: 3 revisions; head {} is a combined merge by lead; 2 task(s) closed by it",
           head)},
      {"a head that is a single change",
       [](auto& v) {
         auto& action = v.revisions.back().record.action;
         const auto& set = std::get<records::Action::MergeSet>(action);
         // Copied by value, because set refers into action and action is overwritten by the next
         // statement.
         const records::Contribution first = set.returns.front();
         action = records::Action::Merge{first.assignment, first.later_overlaps, first.proposal};
       },
       1,
       fmt::format("store: 2 revisions; head {} is a single change by lead; 2 task(s) closed by it",
                   head)},
      {"one merged task", [](auto& v) { v.tasks.back().status = records::Status::Open{}; }, 1,
       fmt::format(
           "store: 2 revisions; head {} is a combined merge by lead; 1 task(s) closed by it",
           head)},
      {"a bore of 8.1 mm",
       [](auto& v) {
         // 8.1 mm would still give the 8 mm pin its 0.1 mm clearance, so this case shows that the
         // bore size itself is checked and not merely the fit.
         for (auto& component : v.revisions.back().record.model.components) {
           if (component.id == "leaf-moving")
             std::get<records::Shape::Plate>(component.shape).bore_um = 8100;
         }
       },
       4, "head leaf-moving bore 8.1 mm"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // A fresh copy for each row, so one row's change does not reach the next.
    std::optional<collaboration::ProjectView> doctored = view;
    row.doctor(*doctored);
    const SmokeOutcome outcome = finish_collab_smoke(doctored, earlier);
    EXPECT_FALSE(outcome.passed);
    ASSERT_EQ(outcome.lines.size(), 6u);
    EXPECT_EQ(outcome.lines[row.line], row.shows);
    EXPECT_EQ(outcome.lines.back(), kNotOneRevision);
  }
  // A project that could not be loaded keeps the earlier lines and adds a single failure, with no
  // store or head lines.
  EXPECT_EQ(finish_collab_smoke(std::nullopt, earlier),
            (SmokeOutcome{false, {"earlier", "FAILED: the project did not reload"}}));
}

// The run's exchange steps against an exchange reached over the loopback OpenSSH server: the
// first publication makes the remote exchange, the copy is opened from it through a mirror.
TEST(ExchangeOverSsh, TheCollabSmokeRunsItsExchangeStepsOverSsh) {
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  ScratchFolder d{"hv-collab-smoke-"};
  CollabApp c(d.path);
  const client::SshSettings s = client::testing::loopback();
  // No separator stands between port and path: the folder's path supplies the slash itself.
  const std::string location =
      fmt::format("ssh://{}@{}:{}{}", s.account, s.host, s.port, d.at("remote.git"));
  // Set before run(), like the model in CollabApp, so that the exchange steps find the remote
  // link.
  static_cast<CollabSmokeRun&>(*c.app.smoke_driver().run(RunKind::collaboration)).exchange =
      exchange::ExchangeLink{location, s.identity_file, s.known_hosts_file};
  const shell::SmokeReport report = c.run();
  ASSERT_TRUE(report.passed) << joined_lines(report.lines);
  // Guards the indexes 14 to 16 below, which are the last three lines of the same 17-line report.
  ASSERT_EQ(report.lines.size(), 17u) << joined_lines(report.lines);
  EXPECT_EQ(report.lines[14], "opened from the exchange: the same 2 revisions");
  EXPECT_EQ(report.lines[15], "git fsck --full on the exchange printed nothing");
  EXPECT_EQ(report.lines[16],
            "publishing again: Nothing to publish: the exchange already holds every revision of "
            "this project.");
  ASSERT_TRUE(c.app.collab().view->link.has_value());
  EXPECT_EQ(c.app.collab().view->link->location, location);
}

// With a minimum clearance of 0 the 8 mm pin fits the 8 mm bore, so the refusal the script waits
// for does not come. The six lines are one for creating, two for assigning, two for the
// contributors and the failure.
TEST(CollabSmoke, APinThatNeedsNoClearanceIsNotBlockedAlone) {
  ScratchFolder d{"hv-collab-smoke-"};
  const std::string model = d.at("hinge-0.json");
  write_file(model, hinge_with_clearance(read_file(hinge_model_path()), 0));
  CollabApp c(d.path, model);
  const shell::SmokeReport report = c.run();
  EXPECT_FALSE(report.passed);
  ASSERT_EQ(report.lines.size(), 6u) << joined_lines(report.lines);
  EXPECT_TRUE(report.lines[0].ends_with(" from " + model)) << report.lines[0];
  EXPECT_EQ(report.lines.back(), "FAILED: the pin alone was not blocked: None");
}

// The folder is made before the app starts, so creating the project is refused. The final folder
// listing shows that the failed run left nothing else behind.
TEST(CollabSmoke, AProjectFolderThatExistsFailsStepOne) {
  ScratchFolder d{"hv-collab-smoke-"};
  ASSERT_TRUE(platform::make_folder(d.at("hinge-project")).has_value());
  CollabApp c(d.path);
  const shell::SmokeReport report = c.run();
  EXPECT_FALSE(report.passed);
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{fmt::format(
                "FAILED: step 1: {} already exists. Files are never overwritten: choose a new name.",
                d.at("hinge-project"))}));
  EXPECT_EQ(d.names(), (std::vector<std::string>{"hinge-project"}));
}

// The sizes are in micrometres. The bore is a plate's last number and the diameter a pin's first,
// so plate gives 8200 and pin gives 7900; a block or an assembly gives nothing.
TEST(CollabSmoke, ComponentDimension) {
  const std::vector<records::Component> components = {
      {"plate", records::Shape::Plate{40000, 30000, 3000, 8200}},
      {"pin", records::Shape::Pin{7900, 60000}},
      {"block", records::Shape::Block{1000, 1000, 1000}},
      {"both", records::Shape::Block{1000, 1000, 1000}},
      {"both", records::Shape::Pin{5000, 6000}},
      {"asm", records::Shape::Assembly{{"pin"}}},
  };
  const struct {
    const char* id;
    std::optional<ComponentDimension> expected;
  } cases[] = {
      {"plate", ComponentDimension{"bore", 8200}},
      {"pin", ComponentDimension{"diameter", 7900}},
      {"block", std::nullopt},
      {"both", std::nullopt},  // the first of the id decides
      {"asm", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(component_dimension(components, row.id), row.expected);
  }
}

// Rows 1 and 2 are deliberately identical, so a helper that changed every match would fail the
// comparison.
TEST(CollabSmoke, TypeWorkFileValueChangesTheFirstMatchingRowOnly) {
  ScratchFolder d{"hv-collab-smoke-"};
  CollabApp c(d.path);
  collaboration::CollabUi& collab = c.app.collab();
  type_work_file_value(collab, "pin", "diameter_um", "8");  // no work file: nothing happens
  EXPECT_FALSE(collab.work_file.has_value());

  using collaboration::DimensionEdit;
  const std::vector<DimensionEdit> edits = {{"leaf", "8", "bore_um", 8000},
                                            {"pin", "7.9", "diameter_um", 7900},
                                            {"pin", "7.9", "diameter_um", 7900},
                                            {"pin", "60", "length_um", 60000}};
  collab.work_file = collaboration::EditedWorkFile{d.at("w.json"), {}, edits};
  type_work_file_value(collab, "pin", "diameter_um", "8");
  type_work_file_value(collab, "pin", "bore_um", "9");    // no such row
  type_work_file_value(collab, "leaves", "bore_um", "9");  // no such part
  std::vector<DimensionEdit> expected = edits;
  // Only the text changes; the row's stored number stays 7900, because typing alone does not
  // convert it.
  expected[1].text = "8";
  EXPECT_EQ(collab.work_file->edits, expected);
}

// Covers the absent error, a case without fields, quotes inside text, a list of pairs, and an
// optional field both empty and filled.
TEST(CollabSmoke, ErrorDebugForms) {
  namespace e = collaboration::errors;
  const struct {
    std::optional<collaboration::CollabError> error;
    const char* expected;
  } cases[] = {
      {std::nullopt, "None"},
      {e::Busy{}, "Some(Busy)"},
      {e::Refused{"no \"x\""}, R"(Some(Refused { text: "no \"x\"" }))"},
      {e::Overlap{{{"pin", "agent-1"}}}, R"(Some(Overlap { parts: [("pin", "agent-1")] }))"},
      {e::WrongAssignment{"a", std::nullopt, "b", "agent-2"},
       R"(Some(WrongAssignment { selected: "a", selected_assignee: None, returned: "b", returned_assignee: "agent-2" }))"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(collab_error_debug(row.error), row.expected);
  }
}

}  // namespace
}  // namespace hv::smoke
