/*
 * Checks the Git runner mainly through a fake child linked under the name `git`. A test writes the
 * fake's actions into a file beside the link, calls `run_git`, then compares the result with what
 * the fake recorded about its arguments, environment, descriptors and input. A few cases run the
 * real /usr/bin/git instead, where its own behaviour matters. The fixture gives each test a
 * private folder tree and checks at the end that no temporary file or open descriptor remains.
 */
#include "project/exchange/git.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/hex.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/sha256.hpp"
#include "project/exchange/testing/git_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using internal::slurp;

const std::string kRefused = "Git operation refused or failed";
const std::string kExceeded = "Git process exceeded time or transfer limit";

// Takes two digits at a time, so "6c6f67" gives "log"; a single digit left at the end is dropped.
// The hex form lets arguments with blanks or line feeds pass through a file that is read word by
// word.
std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// The directory walk itself holds a descriptor that is counted too. It appears in both the first
// and the last count, so comparing them still works.
std::size_t open_descriptors() {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// Whether a process still runs (a zombie counts as gone), waiting up to a second for it to go.
bool process_gone(const std::string& pid) {
  // 200 rounds of 5 ms make up the one second.
  for (int i = 0; i < 200; ++i) {
    const std::string stat = slurp(fs::path("/proc") / pid / "stat");
    if (stat.empty()) return true;
    // The process name stands in parentheses and may itself contain ')', so the last one is
    // searched for. In "12 (git) Z 1" the state letter is two bytes after it.
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z')
      return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What the fake child recorded of its start.
struct Record {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string cwd;
  // The descriptor numbers the fake found open in itself.
  std::vector<int> fds;
  std::size_t input_length = 0;
  std::string input_sha256;
};

// An absent file gives nullopt, which lets a test tell that the fake never started. Each entry is
// a verb and one value; `input` alone carries a second value, the digest, which must be read
// inside the loop to keep the pairs aligned.
std::optional<Record> read_record(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  Record r;
  std::string verb;
  std::string value;
  while (in >> verb >> value) {
    if (verb == "arg") r.args.push_back(unhex(value));
    if (verb == "env") r.env.push_back(unhex(value));
    if (verb == "cwd") r.cwd = unhex(value);
    if (verb == "fd") r.fds.push_back(std::stoi(value));
    if (verb == "input") {
      r.input_length = std::stoull(value);
      in >> r.input_sha256;
    }
  }
  return r;
}

// A private folder with the fake git (a link to the fake child, reading its actions beside the
// link), a private TMPDIR and a working folder; HALVERMOSS_GIT and TMPDIR point into it.
class GitRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random name keeps test processes running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / fmt::format("hv-git-{:08x}{:08x}", random(), random());
    fs::create_directories(root_ / "fake");
    fs::create_directories(root_ / "tmp");
    fs::create_directories(root_ / "work");
    // The runner derives Git's ceiling from the canonical path. The expected texts are built from
    // `root_`, so they match only if no symbolic link is left in it.
    root_ = fs::canonical(root_);
    fs::create_symlink(fs::path(HV_BIN_DIR) / "platform-fake-child", fake());
    // Both variables must be remembered before they are overwritten below.
    remember("HALVERMOSS_GIT");
    remember("TMPDIR");
    ::setenv("HALVERMOSS_GIT", fake().c_str(), 1);
    ::setenv("TMPDIR", tmp().c_str(), 1);
    // Counted last, so that whatever the setup opened and closed does not disturb the baseline.
    descriptors_ = open_descriptors();
  }

  void TearDown() override {
    // These checks come before the tree is removed, since removal would hide a leftover file.
    EXPECT_TRUE(fs::is_empty(tmp())) << "a temporary file was left behind";
    EXPECT_EQ(open_descriptors(), descriptors_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void remember(const std::string& name) { saved_.remember(name); }

  // Opening the file truncates it, so each call replaces the earlier actions. The stream is a
  // temporary and closes at the end of the statement, so the text is on disk before the next run.
  void actions(std::string_view text) { std::ofstream(root_ / "fake" / "actions") << text; }
  [[nodiscard]] fs::path fake() const { return root_ / "fake" / "git"; }
  [[nodiscard]] fs::path tmp() const { return root_ / "tmp"; }
  [[nodiscard]] fs::path work() const { return root_ / "work"; }
  [[nodiscard]] std::optional<Record> record() const {
    return read_record(root_ / "fake" / "record");
  }
  [[nodiscard]] std::string beside(std::string_view name) const {
    return trimmed(slurp(root_ / "fake" / name));
  }

  // Folds success and failure into one text, so a single comparison covers both. The "ok: " prefix
  // keeps an output from passing for an error message.
  static std::string message(const std::expected<std::string, records::ProjectError>& result) {
    return result ? "ok: " + *result : result.error().message();
  }

  fs::path root_;
  std::size_t descriptors_ = 0;
  internal::SavedEnvironment saved_;
};

TEST_F(GitRunner, FixedEnvironmentArgumentsAndStreams) {
  // Variables that would change where Git looks for its files or configuration if they were
  // inherited. The comparison of the whole environment below fails if one gets through.
  for (const char* name : {"HOME", "GIT_DIR", "GIT_CONFIG_PARAMETERS", "GIT_EXEC_PATH"}) {
    remember(name);
    ::setenv(name, "/elsewhere", 1);
  }
  // A descriptor opened without close-on-exec must not reach Git.
  std::FILE* leaky = std::fopen("/proc/self/stat", "r");
  ASSERT_NE(leaky, nullptr);
  // Each text must arrive as one unchanged element. If a shell took part, the blanks would split
  // and the `$(touch ...)` text would create a file, which the last two checks look for.
  const auto out =
      run_git(work(), {"log", "a b", "\"quoted\" 'too'", "$(touch PWNED)", ";", "line\nfeed"}, "");
  std::fclose(leaky);
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_EQ(*out, "");
  const auto r = record();
  ASSERT_TRUE(r.has_value());
  // Compared as a whole and in order, so adding, dropping or moving a variable in the runner needs
  // a change here too.
  const std::vector<std::string> env{"TMPDIR=" + tmp().string(),
                                     "PATH=" + (root_ / "fake").string(),
                                     "GIT_CONFIG_NOSYSTEM=1",
                                     "GIT_CONFIG_GLOBAL=/dev/null",
                                     "GIT_NO_REPLACE_OBJECTS=1",
                                     "GIT_TERMINAL_PROMPT=0",
                                     "GIT_ALLOW_PROTOCOL=file",
                                     "LC_ALL=C",
                                     "GIT_CEILING_DIRECTORIES=" + root_.string()};
  EXPECT_EQ(r->env, env);
  const std::vector<std::string> args{fake().string(),
                                      "--no-pager",
                                      "-c",
                                      "gc.auto=0",
                                      "-c",
                                      "core.fsmonitor=false",
                                      "-c",
                                      "core.hooksPath=/dev/null",
                                      "log",
                                      "a b",
                                      "\"quoted\" 'too'",
                                      "$(touch PWNED)",
                                      ";",
                                      "line\nfeed"};
  EXPECT_EQ(r->args, args);
  // Only the three standard streams may be open: neither the leaked file nor extra copies of the
  // temporary files.
  EXPECT_EQ(r->fds, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(r->cwd, work().string());
  // An empty input reads as the end of the file at once.
  EXPECT_EQ(r->input_length, 0u);
  EXPECT_EQ(r->input_sha256, platform::sha256_hex(""));
  EXPECT_FALSE(fs::exists(work() / "PWNED"));
  EXPECT_FALSE(fs::exists(root_ / "fake" / "PWNED"));
}

TEST_F(GitRunner, ExecutableFromTheEnvironment) {
  const fs::path plain = root_ / "fake" / "not-executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // Asks the real Git for its version without using the runner, which gives the "unset" row an
  // independent text to compare with. The test therefore needs /usr/bin/git.
  platform::ChildCommand ask;
  ask.program = "/usr/bin/git";
  ask.arguments = {"--version"};
  ask.output = platform::StreamMode::pipe;
  platform::RunOptions options;
  options.output_cap = 4096;
  const auto version = platform::run_child(ask, options);
  ASSERT_TRUE(version.has_value());
  ASSERT_TRUE(version->output.starts_with("git version "));

  struct ExecutableRow {
    std::string_view name;
    std::optional<std::string> value;  // nullopt: unset
    std::string expected;
  };
  // The first four rows are refused from the text of the path alone. The missing and
  // non-executable files pass that check and fail only when the child is started.
  const ExecutableRow rows[] = {
      {"relative", "git", "set HALVERMOSS_GIT to an absolute executable path"},
      {"empty", "", "set HALVERMOSS_GIT to an absolute executable path"},
      {"root folder", "/", "invalid Git executable"},
      {"folder", "/usr/bin/", "invalid Git executable"},
      {"missing file", "/nonexistent/git", "cannot launch Git, check HALVERMOSS_GIT"},
      {"not executable", plain.string(), "cannot launch Git, check HALVERMOSS_GIT"},
      {"unset", std::nullopt, "ok: " + version->output},
  };
  for (const ExecutableRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.value) {
      ::setenv("HALVERMOSS_GIT", row.value->c_str(), 1);
    } else {
      ::unsetenv("HALVERMOSS_GIT");
    }
    EXPECT_EQ(message(run_git(work(), {"version"}, "")), row.expected);
  }
}

TEST_F(GitRunner, TransferBudgets) {
  // Exactly the budget, 134217728 bytes, must still pass. The digest shows that all of it reached
  // the child unchanged.
  const std::string whole(kGitTransferBudget, 'i');
  actions("");
  const auto in = run_git(work(), {"x"}, whole);
  ASSERT_TRUE(in.has_value()) << in.error().message();
  ASSERT_TRUE(record().has_value());
  EXPECT_EQ(record()->input_length, whole.size());
  EXPECT_EQ(record()->input_sha256, platform::sha256_hex(whole));
  // The old record has to go first, or the check that the next run never started the fake would
  // find it.
  fs::remove(root_ / "fake" / "record");

  EXPECT_EQ(message(run_git(work(), {"x"}, whole + "i")), "Git input exceeds transfer budget");
  EXPECT_FALSE(fs::exists(root_ / "fake" / "record")) << "the fake was started";

  // Asked only every 2 s, the run ends before its size is seen while it runs.
  actions(fmt::format("write {}\nexit 0\n", kGitTransferBudget + 1));
  // The message differs from the one given inside the polling loop, so this shows that the check
  // after the exit did the refusing.
  EXPECT_EQ(message(run_git(work(), {"x"}, "", GitLimits{60s, 2000ms})), "Git transfer too large");
  actions(fmt::format("write {}\nexit 0\n", 1000));
  EXPECT_EQ(message(run_git(work(), {"x"}, "")), "ok: " + std::string(1000, 'x'));

  actions("pid\nwrite_forever\n");
  // The long deadline leaves the output size as the reason for stopping the run.
  EXPECT_EQ(message(run_git(work(), {"x"}, "", GitLimits{60s})), kExceeded);
  EXPECT_TRUE(process_gone(beside("pid")));
}

TEST_F(GitRunner, Outcomes) {
  // No actions have been written yet; the fake then exits 0 without output.
  EXPECT_EQ(message(run_git(work(), {"x"}, "")), "ok: ");
  // Output written before a failing exit is not returned, and Git's error text does not show in
  // the message.
  actions("write 10\nstderr fatal: not a git repository\nexit 128\n");
  EXPECT_EQ(message(run_git(work(), {"x"}, "")), kRefused);
  actions("signal 11\n");
  EXPECT_EQ(message(run_git(work(), {"x"}, "")), kRefused);

  // Sets the deadline only; the poll interval keeps its default of 5 ms.
  const GitLimits short_deadline{1000ms};
  actions("grandchild\nsleep 20000\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(message(run_git(work(), {"x"}, "", short_deadline)), kExceeded);
  // The deadline of 1000 ms and a full grace of 1000 ms make 2000 ms, which leaves 500 ms to
  // spare.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  // Stopping the run must also end a process that the child itself started.
  EXPECT_TRUE(process_gone(beside("grandchild")));

  actions("record_term\nsleep 20000\n");
  EXPECT_EQ(message(run_git(work(), {"x"}, "", short_deadline)), kExceeded);
  // The child was asked to end and had time to note it, which is what lets Git remove its lock
  // files.
  EXPECT_EQ(beside("signals"), "term");

  // A child that ignores the request has to be killed, and only after the grace has run out.
  actions("pid\nignore_term\nsleep 20000\n");
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(message(run_git(work(), {"x"}, "", short_deadline)), kExceeded);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 2000ms);  // the deadline, then the whole grace
  EXPECT_LT(took, 4000ms);
  EXPECT_TRUE(process_gone(beside("pid")));
}

// Run in a child of the test below: waits on a sleeping fake until it is killed.
TEST(GitRunnerHelper, WaitsOnASleepingFake) {
  // In an ordinary run of the tests the variable is unset and this case skips itself.
  const char* folder = std::getenv("HV_GIT_HELPER_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "only run by GitRunner.KilledWhileWaiting";
  (void)run_git(folder, {"x"}, "input");
}

TEST_F(GitRunner, KilledWhileWaitingLeavesNoFile) {
  actions("sleep 3000\n");
  // The helper is this same test program, started again with a filter that selects the one waiting
  // test. A separate process is needed because it is going to be killed.
  const auto self = platform::own_executable_path();
  ASSERT_TRUE(self.has_value());
  auto env = platform::own_environment();
  env.push_back("HV_GIT_HELPER_FOLDER=" + work().string());
  platform::ChildCommand command;
  command.program = *self;
  command.arguments = {"--gtest_filter=GitRunnerHelper.WaitsOnASleepingFake"};
  command.environment = env;
  auto helper = platform::Child::start(command);
  ASSERT_TRUE(helper.has_value());
  // Waits up to 5 s (1000 rounds of 5 ms) for the record, which shows that the fake has started
  // and both temporary files exist.
  for (int i = 0; i < 1000 && !record(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(record().has_value());
  EXPECT_EQ(record()->input_length, 5u);
  // Signal 9 cannot be caught, so no cleanup code runs in the helper. An empty folder afterwards
  // can only come from files that had no name.
  EXPECT_EQ(helper->kill(), (platform::ExitStatus{true, 9}));
  // The fake still holds both files; they have no names.
  EXPECT_TRUE(fs::is_empty(tmp()));
}

TEST_F(GitRunner, DamagedRepositoryInsideAnotherIsRefused) {
  ::unsetenv("HALVERMOSS_GIT");
  const fs::path outer = root_ / "work";
  ASSERT_EQ(message(run_git(outer, {"init", "--bare", "--quiet"}, "")), "ok: ");
  // With an empty input this writes the empty tree, enough for a commit without adding files.
  const auto tree = run_git(outer, {"mktree"}, "");
  ASSERT_TRUE(tree.has_value()) << tree.error().message();
  const auto tree_id = ObjectId::parse(trimmed(*tree));
  ASSERT_TRUE(tree_id.has_value());
  // The identity is passed as options because the runner shuts out the system and global
  // configuration that would normally supply it.
  const auto commit = run_git(outer,
                              {"-c", "user.name=t", "-c", "user.email=t@example.invalid",
                               "commit-tree", *tree_id, "-m", "first"},
                              "");
  ASSERT_TRUE(commit.has_value()) << commit.error().message();
  const auto commit_id = ObjectId::parse(trimmed(*commit));
  ASSERT_TRUE(commit_id.has_value());
  ASSERT_EQ(message(run_git(outer, {"update-ref", "refs/heads/main", *commit_id}, "")), "ok: ");
  const auto refs = run_git(outer, {"for-each-ref"}, "");
  ASSERT_TRUE(refs.has_value());
  // Shows that the outer repository really has a ref to list. Otherwise the refusal below would
  // prove little.
  ASSERT_NE(refs->find(commit_id->text()), std::string::npos);

  // The folder has a HEAD and a config but no objects or refs, so Git does not accept it as a
  // repository. Its parent is a valid one, and without the ceiling Git would climb there and
  // answer with the outer refs.
  const fs::path inner = outer / "inner";
  fs::create_directories(inner);
  std::ofstream(inner / "HEAD") << "ref: refs/heads/main\n";
  std::ofstream(inner / "config") << "[core]\n\trepositoryformatversion = 0\n\tbare = true\n";
  EXPECT_EQ(message(run_git(inner, {"for-each-ref"}, "")), kRefused);
  // The outer repository still answers as before when it is asked directly.
  EXPECT_EQ(message(run_git(outer, {"for-each-ref"}, "")), "ok: " + *refs);
}

TEST(GitRunnerIds, ObjectIdsAreFortyHexDigits) {
  EXPECT_TRUE(ObjectId::parse(std::string(40, 'a')).has_value());
  // Both cases of letter are accepted and come back unchanged, not folded to lower case.
  EXPECT_EQ(ObjectId::parse("0123456789ABCDEFabcdef0123456789abcdef01")->text(),
            "0123456789ABCDEFabcdef0123456789abcdef01");
  EXPECT_FALSE(ObjectId::parse(std::string(39, 'a')).has_value());
  EXPECT_FALSE(ObjectId::parse(std::string(41, 'a')).has_value());
  // The length is right, so only the digit check can refuse it. This keeps an id from ever reading
  // as an option.
  EXPECT_FALSE(ObjectId::parse("-" + std::string(39, 'a')).has_value());
  EXPECT_FALSE(ObjectId::parse(std::string(39, 'a') + "g").has_value());
}

}  // namespace
}  // namespace hv::exchange
