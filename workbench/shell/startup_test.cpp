/*
 * Drives run_workbench with scripted hooks and compares the printed text, the exit code and the
 * start record handed to the window, without opening a real window or starting a watchdog thread.
 * A test passes arguments, and sometimes a Fake, to run(), which plays the world and returns what
 * it saw as a Run. The Startup fixture supplies a scratch folder per test, holding a plain file
 * under which no folder can be made. Two tables cover most options, one for output and exit codes
 * and one for the start record; the other tests take single situations. Texts are mostly compared
 * whole, so a changed word or newline in the program's output fails here.
 */
#include "workbench/shell/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hv::shell {
namespace {

namespace fs = std::filesystem;

// Start-up with scripted hooks: what it printed, whether it opened the window and with which
// start record, and whether it started the watchdog.
struct Run {
  // Both streams collect their text in the order written, but apart from each other, so the order
  // between a line on one and a line on the other is not seen.
  std::string out;
  std::string err;
  // Starts outside the documented exit codes 0, 1 and 2, so a code that was not set cannot pass
  // for a real one.
  int code = -1;
  int watchdogs = 0;
  // Empty means that the window hook was not called; a window that opened and then failed still
  // leaves its record here.
  std::optional<StartOptions> window;
};

// The defaults describe a start that goes well: a known executable path, a window that closes
// without an error (a default-made expected<void> holds success) and nothing done while it is
// open. A test changes just the field it is about.
struct Fake {
  std::expected<std::string, std::string> exe = "/opt/hv/bin/halvermoss-workbench";
  std::expected<void, std::string> window_result;
  std::function<void(const StartOptions&)> in_window = [](const StartOptions&) {};
};

// Runs the start-up once to its end. The hooks hold references to `r` and `fake`, which works
// because run_workbench has returned before either goes away.
Run run(const std::vector<std::string>& args, const Fake& fake = {}) {
  Run r;
  // Filled by position, in the field order of StartupHooks. The two writers have the same type, so
  // swapping them would compile and exchange output with error text.
  StartupHooks hooks{
      [&] { return fake.exe; },
      [&](std::string_view t) { r.out += t; },
      [&](std::string_view t) { r.err += t; },
      [&](const SmokeHandle&) { ++r.watchdogs; },
      [&](StartOptions s) -> std::expected<void, std::string> {
        // Must come before the move below: afterwards `s` is moved from, and a test's callback
        // would see an emptied record.
        fake.in_window(s);
        // Keeps the record beyond the run, so that a test can look at it after run_workbench has
        // returned.
        r.window.emplace(std::move(s));
        return fake.window_result;
      },
      [] { return std::string("1766800000000000000-42"); },
  };
  r.code = run_workbench(args, hooks);
  return r;
}

// Gives each test a folder of its own under the system's temporary folder, named after the test,
// for example hv-startup-NoExecutablePath. Two processes running the same test at once would share
// it.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("hv-startup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that was cut off before TearDown may have left; an old folder could
    // otherwise make a check for a created folder pass.
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // test body starts. A path such as file/x then cannot become a folder, which gives the "not a
    // directory" cases their failure.
    std::ofstream(root_ / "file") << "x";
  }
  // GoogleTest calls this after a failed ASSERT in the test body too, so the folder does not stay
  // behind.
  void TearDown() override { fs::remove_all(root_); }
  // Joins the path and creates nothing. `rest` must be relative: with an absolute path, the /
  // operator would drop root_.
  std::string at(const std::string& rest) const { return (root_ / rest).string(); }
  fs::path root_;
};

// The usage as it is printed, with its closing newline. Refusals of the command line put it after
// their own line; refusals of a folder are expected without it.
const std::string kUsageLine = std::string(usage_text()) + "\n";

// Checks both streams, the exit code, the window and the watchdog for each command line. The smoke
// cases expect code 1 because the fake window closes at once without publishing a report. The
// cases share one folder and run in order, so what one creates is there for those after it.
TEST_F(Startup, ExitsAndLines) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;
    bool window;
    // 1 for the smoke runs that reach the window. The quit log alone opens the window too but
    // expects 0, as it is not a smoke run.
    int watchdogs;
  };
  const std::string a = at("a");
  const Case cases[] = {
      {"help", {"--help", "--smoke-part", at("a/b")}, 0, kUsageLine, "", false, 0},
      {"unknown argument", {"--bogus"}, 2, "",
       "halvermoss-workbench: unknown argument --bogus\n" + kUsageLine, false, 0},
      {"smoke-collab on a file", {"--smoke-collab", at("file")}, 2, "",
       "halvermoss-workbench: --smoke-collab " + at("file") +
           ": give an existing folder for the demo files\n",
       false, 0},
      {"smoke-collab on a missing folder", {"--smoke-collab", at("none")}, 2, "",
       "halvermoss-workbench: --smoke-collab " + at("none") +
           ": give an existing folder for the demo files\n",
       false, 0},
      {"smoke-part under a file", {"--smoke-part", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-part " + at("file/x") + ": not a directory\n", false, 0},
      {"smoke-profile under a file", {"--smoke-profile", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-profile " + at("file/x") + ": not a directory\n", false, 0},
      {"smoke-dimensions under a file", {"--smoke-dimensions", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-dimensions " + at("file/x") + ": not a directory\n", false,
       0},
      {"smoke-arcs under a file", {"--smoke-arcs", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-arcs " + at("file/x") + ": not a directory\n", false, 0},
      {"smoke-features under a file", {"--smoke-features", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-features " + at("file/x") + ": not a directory\n", false,
       0},
      {"smoke-turned under a file", {"--smoke-turned", at("file/x")}, 2, "",
       "halvermoss-workbench: --smoke-turned " + at("file/x") + ": not a directory\n", false,
       0},
      {"account root under a file", {"--account-root", at("file/acc")}, 2, "",
       "halvermoss-workbench: --account-root " + at("file/acc") + ": not a directory\n", false, 0},
      {"remote settings the worker client refuses",
       {"--remote-ssh", "/tmp", "--remote-host", "h.test", "--remote-port", "22",
        "--remote-account", "u", "--remote-identity", "/k/id", "--remote-known-hosts", "/k/kh",
        "--remote-worker-path", "/hv/halvermoss-worker", "--remote-worker-id", "r1"},
       2, "",
       "halvermoss-workbench: the remote settings were refused by the worker client\n" +
           kUsageLine,
       false, 0},
      {"python alone", {"--parts-python", "/usr/bin/python3"}, 2, "",
       "halvermoss-workbench: give both --parts-python and --parts-client, or neither\n" +
           kUsageLine,
       false, 0},
      {"client alone", {"--parts-client", "/c.py"}, 2, "",
       "halvermoss-workbench: give both --parts-python and --parts-client, or neither\n" +
           kUsageLine,
       false, 0},
      {"smoke-collab", {"--smoke-collab", root_.string()}, 1,
       "smoke-collab: project " + root_.string() + "/hinge-project \u00b7 files in " +
           root_.string() + " \u00b7 actor lead\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"smoke-part", {"--smoke-part", at("p/q")}, 1, "smoke-part: files in " + at("p/q") + "\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"smoke", {"--smoke"}, 1,
       "smoke: worker /opt/hv/bin/halvermoss-worker (sibling of this executable) \u00b7 remote: "
       "Simulated remote (demo option, no network) (step 5)\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"smoke with a worker", {"--smoke", "--worker", "/w/halvermoss-worker"}, 1,
       "smoke: worker /w/halvermoss-worker (from --worker) \u00b7 remote: Simulated remote (demo "
       "option, no network) (step 5)\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"smoke-parts", {"--smoke-parts", "m3-bolt"}, 1,
       "smoke-parts: site (none: nothing goes online) \u00b7 project (none) \u00b7 client "
       "NotConfigured\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"smoke-parts configured",
       {"--smoke-parts", "m3-bolt", "--parts-site", "https://p.test", "--project", "/proj",
        "--parts-python", "/usr/bin/python3", "--parts-client", "/c.py"},
       1,
       "smoke-parts: site https://p.test \u00b7 project /proj \u00b7 client "
       "Process(/usr/bin/python3 -I /c.py)\n",
       "smoke: FAIL, the window closed before the demo finished\n", true, 1},
      {"quit log alone", {"--smoke-quit", at("q.log")}, 0, "", "", true, 0},
      {"no options", {}, 0, "", "", true, 0},
  };
  for (const auto& c : cases) {
    // Adds the case's name to a failure message. The EXPECT checks below do not stop the loop, so
    // one run shows every failing case.
    SCOPED_TRACE(c.name);
    const auto r = run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.window.has_value(), c.window);
    EXPECT_EQ(r.watchdogs, c.watchdogs);
    EXPECT_EQ(r.code, c.code);
  }
  // The help case named a/b, and making that would have made its parent as well, so looking for
  // the parent is enough.
  EXPECT_FALSE(fs::exists(at("a")));  // --help touched no folder
  // Left by the smoke-part case; p did not exist before, so missing parents are created too.
  EXPECT_TRUE(fs::is_directory(at("p/q")));
}

// A window error replaces the smoke verdict: no report was published here either, yet the expected
// error text is the window's line alone, without the "smoke: FAIL" line. The line about the
// project is still expected, since it is printed before the window is run.
TEST_F(Startup, TheWindowCannotRun) {
  Fake fake;
  fake.window_result = std::unexpected(std::string("SDL_Init: x11 not available"));
  const auto r = run({"--smoke-collab", root_.string()}, fake);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "smoke-collab: project " + root_.string() + "/hinge-project \u00b7 files in " +
                       root_.string() + " \u00b7 actor lead\n");
  EXPECT_EQ(r.err, "halvermoss-workbench: could not run the window: SDL_Init: x11 not available\n");
}

// Expects code 1 even for --help, so the executable's path is looked up before the help is
// answered.
TEST_F(Startup, NoExecutablePath) {
  Fake fake;
  fake.exe = std::unexpected(std::string("entity not found"));
  const auto r = run({"--help"}, fake);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "halvermoss-workbench: cannot find its own executable: entity not found\n");
}

// Publishes a report from inside the window hook, while the window counts as open, and expects
// run_workbench to print it once the hook has returned. Each report line gets the prefix "smoke:
// ".
TEST_F(Startup, AReportedRunPrintsItsReport) {
  Fake fake;
  fake.in_window = [](const StartOptions& s) {
    // Needs a smoke option among the arguments: without one `smoke` is empty, as the defaults case
    // below shows, and must not be dereferenced. The 3 and the 9 return as painted frames and
    // logic passes in the PASS line.
    s.smoke->publish({{"step 1 ok", "step 2 ok"}, 3, 9, true, true});
  };
  const auto r = run({"--smoke-part", at("p")}, fake);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "smoke-part: files in " + at("p") +
                "\nsmoke: step 1 ok\nsmoke: step 2 ok\nsmoke: the window was occluded during part "
                "of the run; app logic kept running\nsmoke: PASS after 3 painted frames and 9 "
                "logic passes\n");
  EXPECT_EQ(r.err, "");
}

// Checks how options become fields of the start record. Each check gets the record that run()
// kept, after the start-up has ended.
TEST_F(Startup, StartRecordTable) {
  using Check = std::function<void(const StartOptions&)>;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Check check;
  };
  const Case cases[] = {
      {"defaults", {}, [](const StartOptions& s) {
         // The text from the session_tag hook arrives unchanged.
         EXPECT_EQ(s.run_identity, "1766800000000000000-42");
         // Derived from the fake executable: the same folder, /opt/hv/bin, with the worker's file
         // name in place of the program's.
         EXPECT_EQ(s.local_worker.program, "/opt/hv/bin/halvermoss-worker");
         EXPECT_EQ(s.local_worker.time_limit, std::chrono::seconds(10));
         EXPECT_EQ(s.collab_actor, "owner");
         EXPECT_TRUE(std::holds_alternative<RemoteNone>(s.remote));
         EXPECT_TRUE(std::holds_alternative<AccountThisComputer>(s.account));
         EXPECT_TRUE(std::holds_alternative<PartsClientNotConfigured>(s.parts.client));
         EXPECT_FALSE(s.smoke.has_value());
         EXPECT_EQ(s.time_factor, 1.0);
       }},
      {"simulated remote keeps this computer's account", {"--simulated-remote"},
       [](const StartOptions& s) {
         // This option changes the remote alone; --smoke in the next case brings the same
         // simulated remote and also a session-only account.
         EXPECT_TRUE(std::holds_alternative<RemoteSimulated>(s.remote));
         EXPECT_TRUE(std::holds_alternative<AccountThisComputer>(s.account));
       }},
      {"smoke", {"--smoke", "--worker-timeout-ms", "2500"}, [](const StartOptions& s) {
         EXPECT_TRUE(std::holds_alternative<RemoteSimulated>(s.remote));
         EXPECT_TRUE(std::holds_alternative<AccountSessionOnly>(s.account));
         // Guards the dereference below. A failed ASSERT inside a lambda leaves the lambda, not
         // the test, so the loop goes on with the next case.
         ASSERT_TRUE(s.smoke.has_value());
         EXPECT_EQ(s.smoke->time_limit(), std::chrono::seconds(30));
         EXPECT_EQ(s.time_factor, 4.0);
         EXPECT_EQ(s.local_worker.time_limit, std::chrono::milliseconds(2500));
       }},
      {"quit log alone", {"--smoke-quit", "/q.log"}, [](const StartOptions& s) {
         EXPECT_TRUE(std::holds_alternative<AccountSessionOnly>(s.account));
         EXPECT_FALSE(s.smoke.has_value());
         EXPECT_EQ(s.quit_log_path, "/q.log");
       }},
      {"collab options", {"--collab-project", "/cp", "--collab-actor", "rev"},
       [](const StartOptions& s) {
         EXPECT_EQ(s.collab_project, "/cp");
         EXPECT_EQ(s.collab_actor, "rev");
       }},
      {"parts smoke", {"--smoke-parts", "abc", "--smoke-parts-search", "hex nut"},
       [](const StartOptions& s) {
         ASSERT_TRUE(s.parts_smoke.has_value());
         EXPECT_EQ(s.parts_smoke->search_text, "hex nut");
         ASSERT_TRUE(s.smoke.has_value());
         // The limit follows from the parts client. No client is configured here, and the limit
         // must still exceed a process client's default pull limit, so that a pull can end before
         // the smoke run does.
         EXPECT_EQ(s.smoke->time_limit(), parts_smoke_time_limit(s.parts.client));
         EXPECT_GT(s.smoke->time_limit(), PartsClientProcess{}.pull_limit);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.args);
    // Stops the whole test when a case opened no window, because the next line dereferences the
    // record; the error text shows why the start was refused.
    ASSERT_TRUE(r.window.has_value()) << r.err;
    c.check(*r.window);
  }
}

// Uses the same remote settings as the refused case in ExitsAndLines, except for the --remote-ssh
// path, and expects them to be accepted. The window is a fake, so the settings are just read back
// from the record.
TEST_F(Startup, AccountRootAndRemoteSmoke) {
  const std::string root = at("acc/deep");
  std::vector<std::string> args = {"--remote-ssh",         "/usr/bin/ssh",
                                   "--remote-host",        "h.test",
                                   "--remote-port",        "22",
                                   "--remote-account",     "u",
                                   "--remote-identity",    "/k/id",
                                   "--remote-known-hosts", "/k/kh",
                                   "--remote-worker-path", "/hv/halvermoss-worker",
                                   "--remote-worker-id",   "r1",
                                   "--smoke-remote",       "--worker",
                                   "/w/halvermoss-worker", "--account-root",
                                   root};
  const auto r = run(args);
  ASSERT_TRUE(r.window.has_value()) << r.err;
  // Pins the start and the end of the announcement; the text between them may change without
  // failing this test.
  EXPECT_TRUE(r.out.starts_with("smoke-remote: running this flag is the operator's explicit "
                                "approval for two remote rebuilds of fixture A"));
  EXPECT_TRUE(r.out.ends_with("Nothing else is sent.\n"));
  EXPECT_TRUE(fs::is_directory(root));
  const auto& s = *r.window;
  // Comes before std::get, which throws when the variant holds another alternative.
  ASSERT_TRUE(std::holds_alternative<AccountIsolatedRoot>(s.account));
  EXPECT_EQ(std::get<AccountIsolatedRoot>(s.account).root, root);
  ASSERT_TRUE(std::holds_alternative<remote::SshSettings>(s.remote));
  EXPECT_TRUE(s.remote_smoke.has_value());
  ASSERT_TRUE(s.smoke.has_value());
  // Four times the 30 seconds that the plain smoke run gets in StartRecordTable.
  EXPECT_EQ(s.smoke->time_limit(), std::chrono::seconds(120));
}

// Folders are handled in order; an earlier one stays when a later one fails.
TEST_F(Startup, EarlierFoldersStay) {
  const auto r = run({"--account-root", at("acc"), "--smoke-part", at("file/x")});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(fs::is_directory(at("acc")));
}

}  // namespace
}  // namespace hv::shell
