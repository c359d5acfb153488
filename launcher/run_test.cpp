/*
 * Runs the launcher as a separate process, with a fake workbench in its folder, and checks what
 * can be seen from outside. Each test fills in a Launch from the fixture's base or from scratch,
 * runs it, and looks at the exit status, the recorded workbench starts, the boxes, the preferences
 * file and the requests at a local server. Some tests use the harness with scripted answers and
 * others the shipped program, which takes no such script. The data folder belongs to the fixture,
 * so tests that launch several times reset what they depend on.
 */
#include "launcher/run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/feed.hpp"
#include "launcher/prefs.hpp"
#include "launcher/testing/fixtures.hpp"

namespace hv::launcher {
namespace {

using namespace testing;

class launcher_run : public LaunchTest {};

// Runs with and without a data root, since the check needs only the launcher's own folder. It must
// stay silent and start no workbench in both cases.
TEST_F(launcher_run, ShippedProgramVerifyInstall) {
  const fs::path app = make_launcher_folder(dir.path / "shipped", true);
  Launch l;
  l.program = (app / "halvermoss-launcher").string();
  l.args = {"--verify-install"};
  for (bool env_set : {true, false}) {
    SCOPED_TRACE(env_set);
    l.data_root = env_set ? std::optional<std::string>(dir.at("local")) : std::nullopt;
    fs::path worker = app / "halvermoss-worker";
    // Written again in each round, because the round before ended by removing it.
    write_file(worker, "w");
    auto both = run(l);
    EXPECT_EQ(both.status.text(), "exit code: 0");
    EXPECT_TRUE(both.runs.empty());
    fs::remove(worker);
    auto missing = run(l);
    EXPECT_EQ(missing.status.text(), "exit code: 1");
    EXPECT_EQ(both.out + both.err + missing.out + missing.err, "");
  }
}

// `env -i` starts the launcher with no variables at all, so finding its own folder cannot depend
// on HOME, PATH or the like.
TEST_F(launcher_run, ShippedProgramUnderAnEmptyEnvironment) {
  const fs::path app = make_launcher_folder(dir.path / "shipped", true);
  platform::ChildCommand c;
  c.program = "/usr/bin/env";
  c.arguments = {"-i", (app / "halvermoss-launcher").string(), "--verify-install"};
  c.output = platform::StreamMode::pipe;
  c.error = platform::StreamMode::pipe;
  platform::RunOptions o;
  o.output_cap = o.error_cap = 4096;
  auto both = platform::run_child(c, o);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->status.text(), "exit code: 0");
  fs::remove(app / "halvermoss-worker");
  auto missing = platform::run_child(c, o);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->status.text(), "exit code: 1");
  EXPECT_EQ(both->output + both->error + missing->output + missing->error, "");
}

TEST_F(launcher_run, ArgumentsReachTheWorkbenchUnchanged) {
  set_prefs(R"({"crashes":false,"updates":false})");
  // Covers an empty argument, a space, a byte that is not valid UTF-8 and a lone "--".
  // "--settings" stands second on purpose: only the first argument selects a mode, so here it is
  // passed on like the others.
  const std::vector<std::string> args = {"--x",  "--settings", "",  "a b",
                                         "\xff", "--setup",    "x", "--"};
  const fs::path app = make_launcher_folder(dir.path / "shipped", true);
  for (bool shipped : {false, true}) {
    SCOPED_TRACE(shipped);
    Launch l = base;
    // The shipped program works out its folder from its own path, so the expected workbench path
    // has to move with it.
    if (shipped) {
      l.program = (app / "halvermoss-launcher").string();
      l.launcher_folder = app;
    }
    l.args = args;
    l.working_folder = dir.str();
    const auto r = run(l);
    EXPECT_EQ(r.status.text(), "exit code: 0");
    ASSERT_EQ(r.runs.size(), 1u);
    EXPECT_EQ(r.runs[0].argv, args);
    const std::string program = (l.launcher_folder / "halvermoss-workbench").string();
    EXPECT_EQ(r.runs[0].argv0, program);
    EXPECT_EQ(r.runs[0].exe, program);
    EXPECT_EQ(r.runs[0].cwd, dir.str());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.boxes.empty());
  }
}

TEST_F(launcher_run, SettingsMode) {
  set_prefs(R"({"crashes":true,"updates":true})");
  Launch l = base;
  l.args = {"--settings", "ignored"};
  // No then Yes over a stored pair of yes values: only the first choice changes, which shows that
  // the answers land on the right members.
  l.answers = {7, 6};
  auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_TRUE(r.runs.empty());
  ASSERT_EQ(r.boxes.size(), 2u);
  const LauncherSetup s = test_setup(l.primary, l.backup);
  EXPECT_EQ(r.boxes[0].text, crash_question(s));
  EXPECT_EQ(r.boxes[1].text, update_question(s));
  EXPECT_EQ(read_file(data() / "preferences.json"), R"({"crashes":false,"updates":true})");
  // Saving fails: the notice, still 0, nothing started.
  fs::remove_all(data());
  // Only the parent is created; the file written next takes the data folder's own place, so saving
  // must fail.
  fs::create_directories(data().parent_path());
  write_file(data(), "a file");
  r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_TRUE(r.runs.empty());
  // Two questions and then the notice. The count is asserted first because the third box is
  // indexed below.
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[2].text, kSaveFailureNotice);
  EXPECT_EQ(r.boxes[2].flags, 0x10u);
}

// The stored yes values make the effect visible: settings mode writes null over them rather than
// keeping the old answers.
TEST_F(launcher_run, ShippedProgramSettingsWithoutADisplay) {
  // Both questions are asked but no box can be shown: both are saved as null.
  const fs::path app = make_launcher_folder(dir.path / "shipped", true);
  set_prefs(R"({"crashes":true,"updates":true})");
  Launch l = base;
  l.program = (app / "halvermoss-launcher").string();
  l.args = {"--settings"};
  auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_TRUE(r.runs.empty());
  EXPECT_EQ(read_file(data() / "preferences.json"), R"({"crashes":null,"updates":null})");
  EXPECT_EQ(r.out + r.err, "");
  fs::remove_all(data());
  write_file(data(), "a file");
  r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_TRUE(r.runs.empty());
  EXPECT_EQ(r.out + r.err, "");
}

// The lookup of the data root fails before the choices are settled, so no question appears and no
// workbench starts.
TEST_F(launcher_run, NoDataRootEndsWithOne) {
  Launch l = base;
  l.data_root.reset();
  const auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 1");
  EXPECT_TRUE(r.runs.empty());
  EXPECT_TRUE(r.boxes.empty());
}

// Both choices are yes, so the server would see traffic if the launch went any further. A failed
// start returns before the update thread exists and before any crash report.
TEST_F(launcher_run, MissingWorkbenchEndsWithOne) {
  set_prefs(R"({"crashes":true,"updates":true})");
  fs::remove(base.launcher_folder / "halvermoss-workbench");
  TestServer server;
  server.put("downloads/beta-public.pem", test_key().pem);
  Launch l = base;
  l.primary = l.backup = server.base();
  const auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 1");
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_TRUE(server.requests().empty());
}

// The workbench's exit code must come through unchanged in each row, whatever the launcher does
// about it. Signal 11 becomes 128 + 11 = 139, both as exit code and in the report.
TEST_F(launcher_run, ExitTable) {
  TestServer server;
  server.put("downloads/beta-public.pem", test_key().pem);
  struct Row {
    const char* name;
    const char* prefs;
    std::vector<std::string> env;
    bool servers_ok;
    std::string status;
    std::optional<std::string> body;  // the one POST expected
    bool bad_options_box;
  };
  const char* yes = R"({"crashes":true,"updates":false})";
  const char* no = R"({"crashes":false,"updates":false})";
  const char* unset = R"({"crashes":null,"updates":false})";
  const std::string prefs_path = (data() / "preferences.json").string();
  // 255 is far below 0xC0000000, so it is no crash, and 2 brings up the box but sends nothing. In
  // "101 switched off" the fake workbench itself rewrites the preferences to no, so the launch
  // began with yes and only the second read stops the report.
  const Row rows[] = {
      {"0", yes, {"HV_FAKE_EXIT=0"}, true, "exit code: 0", std::nullopt, false},
      {"3", yes, {"HV_FAKE_EXIT=3"}, true, "exit code: 3", std::nullopt, false},
      {"255", yes, {"HV_FAKE_EXIT=255"}, true, "exit code: 255", std::nullopt, false},
      {"2", yes, {"HV_FAKE_EXIT=2"}, true, "exit code: 2", std::nullopt, true},
      {"101 Yes",
       yes,
       {"HV_FAKE_EXIT=101"},
       true,
       "exit code: 101",
       R"({"build":2026121704,"code":101,"platform":"linux-x64"})",
       false},
      {"SIGSEGV Yes",
       yes,
       {"HV_FAKE_SIGNAL=11"},
       true,
       "exit code: 139",
       R"({"build":2026121704,"code":139,"platform":"linux-x64"})",
       false},
      {"101 No", no, {"HV_FAKE_EXIT=101"}, true, "exit code: 101", std::nullopt, false},
      {"101 unset", unset, {"HV_FAKE_EXIT=101"}, true, "exit code: 101", std::nullopt, false},
      {"101 switched off",
       yes,
       {"HV_FAKE_EXIT=101", "HV_FAKE_WRITE_FILE=" + prefs_path,
        std::string("HV_FAKE_WRITE_TEXT=") + no},
       true,
       "exit code: 101",
       std::nullopt,
       false},
      {"101 no server", yes, {"HV_FAKE_EXIT=101"}, false, "exit code: 101", std::nullopt, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_prefs(row.prefs);
    // The server and its log are shared by the rows, so requests before this index belong to
    // earlier ones.
    const auto before = server.requests().size();
    Launch l = base;
    l.env = row.env;
    // A crash choice left unset is asked; no box is shown, so it stays unset.
    if (row.servers_ok) l.primary = l.backup = server.base();
    const auto r = run(l);
    EXPECT_EQ(r.status.text(), row.status);
    EXPECT_EQ(r.runs.size(), 1u);
    std::vector<LoggedRequest> posts;
    const auto all = server.requests();
    for (std::size_t i = before; i < all.size(); ++i) {
      // Only POSTs count as reports; other requests are left out of the comparison.
      if (all[i].method == "POST") posts.push_back(all[i]);
    }
    if (row.body) {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].path, "/api/crash");
      EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
      EXPECT_EQ(posts[0].body, *row.body);
    } else {
      EXPECT_TRUE(posts.empty());
    }
    std::vector<Box> expected_boxes;
    // Compares the text and not the pointer. This is the one set of preferences with an open
    // choice, and so the one that brings up a question.
    if (std::string_view(row.prefs) == unset) {
      expected_boxes.push_back(
          {"Halvermoss Beta", 0x124, crash_question(test_setup(l.primary, l.backup))});
    }
    if (row.bad_options_box)
      expected_boxes.push_back({"Halvermoss Beta", 0x10, std::string(kBadOptionsText)});
    EXPECT_EQ(r.boxes, expected_boxes);
    EXPECT_EQ(r.out + r.err, "");
  }
}

// The first launch has no preferences file: Yes and No are asked for, saved and followed by a
// normal start of the built-in workbench.
TEST_F(launcher_run, FirstLaunch) {
  TestServer server;
  Launch l = base;
  l.primary = l.backup = server.base();
  l.answers = {6, 7};
  auto r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_EQ(read_file(data() / "preferences.json"), R"({"crashes":true,"updates":false})");
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].exe, (base.launcher_folder / "halvermoss-workbench").string());
  EXPECT_EQ(r.boxes.size(), 2u);

  // A data folder that is a file: the notice once, the workbench runs (a crash here sends
  // nothing), no request reaches a server.
  TempDir other;
  // "Halvermoss" is a file here, so "Halvermoss/Beta" below it can be neither read nor created.
  write_file(other.path / "Halvermoss", "file");
  l.data_root = other.str();
  // Yes to both, and the workbench then exits with 101: only the failed save keeps the report and
  // the update check from running.
  l.answers = {6, 6};
  l.env = {"HV_FAKE_EXIT=101"};
  r = run(l);
  EXPECT_EQ(r.status.text(), "exit code: 101");
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[2], (Box{"Halvermoss Beta", 0x10, std::string(kSaveFailureNotice)}));
  EXPECT_EQ(r.runs.size(), 1u);
  // Covers both launches: the first declined updates and ended with 0, the second lost its
  // answers.
  EXPECT_TRUE(server.requests().empty());
}

// Each row fills the data folder with candidates and checks which folder's workbench really ran.
// The built-in build is 2026121704, so only higher numbers can win.
TEST_F(launcher_run, BuildChoice) {
  struct Row {
    const char* name;
    std::vector<std::string> verified;  // folders made to verify under their own number
    std::vector<std::string> failing;   // folders that do not verify
    std::vector<std::string> files;     // plain files
    std::string started;                // "" for the launcher folder
  };
  // In "the highest failing" 2026121706 is tried first, fails and gives way to 2026121705.
  // 18446744073709551616 is 2 to the power 64, one more than a 64-bit number can hold, so it must
  // not wrap round to a small one.
  const Row rows[] = {
      {"at or below the built-in build", {"2026121704", "2026121703"}, {}, {}, ""},
      {"the highest failing", {"2026121705"}, {"2026121706"}, {}, "2026121705"},
      {"a leading zero alone", {}, {}, {}, ""},
      {"signed and plain names", {"2026121705"}, {"+2026121705"}, {}, "2026121705"},
      {"a file and an overflow",
       {"2026121705"},
       {"18446744073709551616"},
       {"2026121707"},
       "2026121705"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Builds left by the row before would otherwise still be candidates.
    fs::remove_all(data());
    set_prefs(R"({"crashes":false,"updates":false})");
    for (const std::string& v : row.verified) make_fake_build(data() / v, std::stoull(v));
    for (const std::string& f : row.failing) {
      // The content is made for build 2026121799, which differs from the folder's name, so it must
      // not verify under that name.
      auto files = make_fake_build(data() / f, 2026121799);
      (void)files;
    }
    for (const std::string& f : row.files) write_file(data() / f, "not a folder");
    if (std::string_view(row.name) == "a leading zero alone") {
      // The content is right for 2026121705, so the spelling of the name is all that keeps this
      // build from starting.
      make_fake_build(data() / "02026121705", 2026121705);
    }
    const auto r = run(base);
    ASSERT_EQ(r.runs.size(), 1u);
    const fs::path folder = row.started.empty() ? base.launcher_folder : data() / row.started;
    EXPECT_EQ(r.runs[0].exe, (folder / "halvermoss-workbench").string());
  }
}

}  // namespace
}  // namespace hv::launcher
