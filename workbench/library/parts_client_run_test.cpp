/*
 * Runs the parts client runner on small Python scripts and checks what comes back: the whole
 * standard output on success, or one typed error and its sentence. Most cases go through run,
 * which builds settings with settings_for and a cancel flag that stays false; the cases that need
 * their own flag or settings call run_parts_client directly. Scripts that have to be stopped are
 * given a pid file in a scratch folder, and process_gone reads it to prove that the process has
 * ended. A variable set in the environment is undone before the result is checked, since a failed
 * ASSERT leaves the test at once.
 */
#include "workbench/library/parts_client_run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::library {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using E = PartsClientError;
using platform::testing::read_file;
using platform::testing::ScratchFolder;

// HV_TEST_DATA has to expand to a string literal, because it is joined to the folder name by
// literal concatenation. The path has to be absolute, or the settings cases in StartUpRefusals
// would stop at the path check.
const std::string kClients = HV_TEST_DATA "/clients/";

// Site and project keep their defaults, which is why the offline cases in ErrorLines expect the
// words "the site" where an origin would stand.
PartsClientSettings settings_for(std::string client) {
  PartsClientSettings s;
  s.interpreter = "/usr/bin/python3";
  s.client = kClients + client;
  return s;
}

std::expected<std::string, PartsClientError> run(const std::string& client,
                                                 std::vector<std::string> arguments,
                                                 std::chrono::nanoseconds limit = 20s) {
  // The flag is const and local, so nothing can raise it: a run through this helper ends by
  // itself, by a bound or by the limit.
  const std::atomic<bool> cancel{false};
  return run_parts_client(settings_for(client), arguments, limit, cancel);
}

// Reads the state letter from the process's stat line. The command name before it stands in
// parentheses and may itself hold spaces or parentheses, so the last ") " is searched for. In "41
// (python3) Z 1" it is found at 11 and the letter is at 13.
bool process_ended_now(const std::string& pid) {
  const std::string stat = read_file("/proc/" + pid + "/stat");
  // A process that has been reaped has no stat entry, so the failed read counts as ended.
  if (stat == "<unreadable>") return true;
  const auto close = stat.rfind(") ");
  // A line without the ") " mark counts as still running, so process_gone asks again until its
  // deadline.
  return close != std::string::npos && stat.substr(close + 2, 1) == "Z";
}

// The process whose pid the file holds has ended: it is gone, or a zombie left to a parent
// that does not reap it (the grandchild of a killed group belongs to init). A killed process
// still shows its old state until the kernel has run its exit, which on a loaded machine can
// take a moment after the kill returned, so the check waits up to 5 s for the end.
bool process_gone(const std::string& pid_file) {
  const std::string pid = read_file(pid_file);
  // Without a pid nothing is proved, so the answer is false. An empty pid would otherwise look up
  // a path that does not exist, and the failed read would pass for an ended process.
  if (pid.empty() || pid == "<unreadable>") return false;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!process_ended_now(pid)) {
    // The deadline is looked at only after a check that found the process alive, so an ended
    // process is reported even if the clock has run on.
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(PartsClientRun, OutputBounds) {
  // The bound on standard output is 8388608 bytes (8 * 1024 * 1024) and is inclusive: this many
  // pass whole, and one more byte below is an error.
  const auto exact = run("write_stdout.py", {"8388608"});
  ASSERT_TRUE(exact.has_value()) << debug_text(exact.error());
  EXPECT_EQ(*exact, std::string(8388608, 'x'));

  ScratchFolder t("bounds");
  EXPECT_EQ(run("write_stdout.py", {"8388609", t.at("pid")}).error(),
            E{E::TooMuchOutput{"stdout"}});
  EXPECT_TRUE(process_gone(t.at("pid")));
  EXPECT_EQ(parts_client_error_text(E::TooMuchOutput{"stdout"}),
            "The parts client wrote too much on stdout; it was stopped.");
  // Standard error has its own, smaller bound of 65536 bytes, and one byte over it stops the run
  // in the same way.
  EXPECT_EQ(run("write_stderr.py", {"65537"}).error(), E{E::TooMuchOutput{"stderr"}});
  // Exactly the bound on standard error, then 0: success, standard error dropped.
  EXPECT_EQ(run("write_stderr.py", {"65536"}), std::string());
}

TEST(PartsClientRun, TheStoppedClientIsGone) {
  ScratchFolder t("run");
  const std::atomic<bool> cancel{false};
  // The sleeping client writes its pid, then the 1 s limit stops it.
  const auto got = run_parts_client(settings_for("sleep.py"), {t.at("pid")}, 1s, cancel);
  // The error carries the limit that was passed in, and its sentence prints it in seconds.
  EXPECT_EQ(got.error(), E{E::TimedOut{1s}});
  EXPECT_EQ(parts_client_error_text(got.error()),
            "The parts client did not finish within 1 s and was stopped.");
  EXPECT_TRUE(process_gone(t.at("pid")));
}

TEST(PartsClientRun, ErrorLines) {
  // 500 + 1 + 499 makes 1000 characters. The expected message is 400 long with its prefix counted:
  // "the parts client failed: " takes 25, which leaves 375 of the a's.
  const std::string long_line = std::string(500, 'a') + "\t" + std::string(499, 'b');
  // The rows fix how a message is chosen: the last line that is not blank is trimmed, and the text
  // after its first "error: " is taken. Without that marker the line gets the prefix "the parts
  // client failed: ". The search for offline wording heeds case, so "Connection Refused" stays a
  // plain failure.
  const struct {
    std::string name;
    std::string errors;
    std::string code;
    // In the invalid UTF-8 row the byte ff comes back as the replacement character ef bf bd. The
    // literals are split before the b because b is a hex digit and would be read as part of the
    // escape.
    PartsClientError want;
  } cases[] = {
      {"error line then blank lines",
       "parts-client: error: Unknown part or revision: bracket-12 r9\n\n\n", "2",
       E::Failed{"Unknown part or revision: bracket-12 r9"}},
      {"white space only", " \n\t\r\n  ", "1",
       E::Failed{"the parts client failed (exit code: 1) without a message"}},
      {"plain line", "boom", "3", E::Failed{"the parts client failed: boom"}},
      {"last line counts", "first: error: a\nsecond line \r\n", "4",
       E::Failed{"the parts client failed: second line"}},
      {"first error marker", "x: error: y: error: z", "2", E::Failed{"y: error: z"}},
      {"long line cut", long_line, "2",
       E::Failed{"the parts client failed: " + std::string(375, 'a')}},
      {"offline", "parts-client: error: <urlopen error [Errno 111] Connection refused>", "2",
       E::Offline{"the site", "<urlopen error [Errno 111] Connection refused>"}},
      {"offline without marker", "socket timed out", "2",
       E::Offline{"the site", "the parts client failed: socket timed out"}},
      {"wrong case", "parts-client: error: Connection Refused", "2",
       E::Failed{"Connection Refused"}},
      {"invalid UTF-8", "parts-client: error: a\xff" "b", "2", E::Failed{"a\xef\xbf\xbd" "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = run("fail.py", {c.errors, c.code});
    // An ASSERT, because reading error() from a result that holds a value is undefined. It also
    // ends the rows that remain.
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.want) << debug_text(got.error());
  }
  // A death by signal is worded "(signal 11)" and not "(exit code: ...)", so the two kinds of end
  // stay apart in the message.
  EXPECT_EQ(run("crash.py", {}).error(),
            E{E::Failed{"the parts client failed (signal 11) without a message"}});
  // The first field of Offline is set into the middle of the sentence, so it has to read as a noun
  // there.
  EXPECT_EQ(parts_client_error_text(
                E::Offline{"the site", "<urlopen error [Errno 111] Connection refused>"}),
            "Offline, or the site cannot be reached: <urlopen error [Errno 111] Connection "
            "refused>");
}

TEST(PartsClientRun, Classifier) {
  // With false in the first field the number is reported as an exit code, as the last check of
  // this test shows with 255.
  const platform::ExitStatus two{false, 2};
  // The error names only the origin: the address passed below ends in /x, and that path is
  // dropped.
  const E offline{E::Offline{"http://127.0.0.1:8000", "<urlopen error x>"}};
  EXPECT_EQ(classify_client_failure("p: error: <urlopen error x>", two,
                                    std::string("http://127.0.0.1:8000/x")),
            offline);
  // A message of 1000 characters with a tab: 400 characters, no tab.
  const std::string line = std::string(600, 'a') + "\t" + std::string(399, 'b');
  // The marker is found here, so no prefix takes up room and the 400 characters all come from the
  // message itself.
  const auto cut = classify_client_failure("c: error: " + line, two, std::nullopt);
  const auto& message = std::get<E::Failed>(cut).message;
  EXPECT_EQ(message.size(), 400u);
  EXPECT_EQ(message.find('\t'), std::string::npos);
  // Characters, not bytes, are counted.
  const auto wide = classify_client_failure("c: error: " + [] {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "\xc3\xa9";
    return s;
  }(), two, std::nullopt);
  // 500 characters of two bytes each are cut to 400 characters, which is 800 bytes. A cut that
  // counted bytes would leave 400.
  EXPECT_EQ(std::get<E::Failed>(wide).message.size(), 800u);
  EXPECT_EQ(classify_client_failure("", platform::ExitStatus{false, 255}, std::nullopt),
            E{E::Failed{"the parts client failed (exit code: 255) without a message"}});
}

TEST(PartsClientRun, TheChildsView) {
  // The expected text below has an empty list on its second line, which holds only while this
  // variable is unset.
  unsetenv("SystemRoot");
  const auto got = run("view.py", {"search", "a b"});
  ASSERT_TRUE(got.has_value()) << debug_text(got.error());
  const std::string cwd = platform::temporary_root();
  // The runner puts -I, Python's isolated mode, before the script. "a b" arrives as one argument,
  // so its space does not split it.
  EXPECT_EQ(*got, "[b'/usr/bin/python3', b'-I', b'" + kClients + "view.py', b'search', b'a b']\n"
                  "[]\n'" + cwd + "'\nb''\n");

  ASSERT_EQ(setenv("SystemRoot", "x", 1), 0);
  const auto with_root = run("view.py", {"search"});
  // Unset before the ASSERT, which would otherwise leave the variable behind for later runs when
  // it fails.
  unsetenv("SystemRoot");
  ASSERT_TRUE(with_root.has_value());
  // The line breaks on both sides make this a match of the whole line, so a second variable in the
  // list would fail it.
  EXPECT_NE(with_root->find("\n[b'SystemRoot=x']\n"), std::string::npos) << *with_root;
}

TEST(PartsClientRun, TheWorkingFolderIsTmpdir) {
  ScratchFolder t("tmpdir");
  const char* old = std::getenv("TMPDIR");
  // Copied now, because the setenv below may invalidate the text that old points to. Afterwards
  // old only tells whether the variable was set.
  const std::string saved = old ? old : "";
  ASSERT_EQ(setenv("TMPDIR", t.path.c_str(), 1), 0);
  const auto got = run("view.py", {});
  // A variable that was absent is removed again instead of being left empty, as the two are not
  // the same to a reader of the environment.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  ASSERT_TRUE(got.has_value());
  EXPECT_NE(got->find("\n'" + t.path + "'\n"), std::string::npos) << *got;
}

TEST(PartsClientRun, Cancel) {
  ScratchFolder t("cancel");
  std::atomic<bool> cancel{false};
  // The run blocks this thread, so the flag has to be raised from another one while the client
  // sleeps.
  std::thread raise([&] {
    std::this_thread::sleep_for(100ms);
    cancel.store(true);
  });
  const auto started = std::chrono::steady_clock::now();
  const auto got = run_parts_client(settings_for("sleep.py"), {t.at("pid")}, 20s, cancel);
  // Joined before any check, since the thread holds a reference to cancel and destroying a
  // joinable thread ends the program.
  raise.join();
  EXPECT_EQ(got.error(), E{E::Failed{"Cancelled."}});
  // 10 s is well under the limit of 20 s, so a run that ignored the flag and waited for its limit
  // would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  // The pid file may not be written yet when the cancel comes early; the group is gone anyway.
  if (fs::exists(t.at("pid"))) {
    EXPECT_TRUE(process_gone(t.at("pid")));
  }
}

TEST(PartsClientRun, AClientThatClosedItsStreamsIsWatchedToItsEnd) {
  // Success needs the exit status as well as the output, so the runner has to wait for the process
  // itself; 10 s bounds that wait.
  EXPECT_EQ(run("quiet_then_exit.py", {}, 10s), std::string());
}

TEST(PartsClientRun, NoHang) {
  ScratchFolder t("nohang");
  // A grandchild in the group holds standard output: the limit ends the run, and the group kill
  // takes the grandchild too.
  const auto held = run("grandchild.py", {t.at("pid")}, 1s);
  EXPECT_EQ(held.error(), E{E::TimedOut{1s}});
  EXPECT_TRUE(process_gone(t.at("pid")));

  // A grandchild that left the group keeps the pipe for 3 s; the run still returns at its limit.
  const auto started = std::chrono::steady_clock::now();
  const auto left = run("grandchild.py", {t.at("pid2"), "setsid"}, 1s);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(left.error(), E{E::TimedOut{1s}});
  // 2500 ms lies between the limit of 1 s and the 3 s for which the pipe is held, so a run that
  // waited for the end of output would fail.
  EXPECT_LT(took, 2500ms);
}

TEST(PartsClientRun, StartUpRefusals) {
  PartsClientSettings s = settings_for("view.py");
  // An absolute path that does not exist gets past the rule on absolute paths and fails only when
  // the process is started.
  s.interpreter = "/nope/python3";
  const std::atomic<bool> cancel{false};
  const auto got = run_parts_client(s, {"search"}, 5s, cancel);
  EXPECT_EQ(parts_client_error_text(got.error()),
            "Could not start the parts client: /nope/python3 (entity not found)");

  // Turns the outcome of check into one string, so that acceptance and refusal are compared in the
  // same way.
  const auto refused = [](PartsClientSettings settings) {
    const auto checked = settings.check();
    return checked ? std::string("accepted") : parts_client_error_text(checked.error());
  };
  // Three settings are bad at once and only one sentence comes back. With the project case below
  // this fixes the order: the paths, then the project folder, then the site.
  PartsClientSettings all_bad = settings_for("view.py");
  all_bad.client = "client.py";
  all_bad.project = "p";
  all_bad.site = "ftp://x";
  EXPECT_EQ(refused(all_bad), "The parts client needs absolute interpreter and script paths.");
  PartsClientSettings relative_interpreter = settings_for("view.py");
  relative_interpreter.interpreter = "python3";
  EXPECT_EQ(refused(relative_interpreter),
            "The parts client needs absolute interpreter and script paths.");
  PartsClientSettings project = settings_for("view.py");
  project.project = "p";
  project.site = "ftp://x";
  EXPECT_EQ(refused(project), "The project folder must be an absolute path.");
  PartsClientSettings site = settings_for("view.py");
  site.project = "/p";
  site.site = "ftp://x";
  EXPECT_EQ(refused(site), "--parts-site \"ftp://x\": use HTTPS, or plain HTTP only to "
                           "127.0.0.1 or [::1] for a local test site");
  // Only the scheme differs from the refused address above, so the scheme alone decides here.
  site.site = "https://x";
  EXPECT_EQ(refused(site), "accepted");
  // settings_for sets no limits, so these three values are the defaults that an accepted check
  // hands back.
  EXPECT_EQ(site.check()->search_limit, 30s);
  EXPECT_EQ(site.check()->pull_limit, 120s);
  EXPECT_EQ(site.check()->open_limit, 15s);
}

}  // namespace
}  // namespace hv::library
