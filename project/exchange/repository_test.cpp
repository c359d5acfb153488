/*
 * Checks repositories on disk, and the parsers of Git's output, mostly through tables of inputs
 * with the outcome each must give. The folder tests work under the fixture's `root_`: they build
 * histories from generated fast-import streams, act through `Repository`, and often confirm the
 * result with a plain Git run or by reading the files. Where a second process is needed, a test
 * starts one of the two `ExchangeRepositoryHelper` tests as a child, passes paths in environment
 * variables and reads the outcome from a report file. The `BatchOutput` tests at the end call the
 * parsers on literal bytes and need no folder.
 */
#include "project/exchange/repository.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/this_process.hpp"
#include "project/exchange/testing/git_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using internal::getenv_text;
using internal::slurp;

// These texts are compared whole with what the library reports, so a change of wording there has
// to be made here too. `kHistory` and `kBadHistory` are different errors: the tests expect the
// second from `first_parent_history` and the first from the parsers and the imports.
const std::string kUnchanged = "expected an unchanged Halvermoss bare repository";
const std::string kNotFound = "project I/O: entity not found";
const std::string kExists = "project I/O: already exists";
const std::string kHistory = "project history or checksum failed validation";
const std::string kRefused = "Git operation refused or failed";
const std::string kPushRefused =
    "Git push refused \u2014 check for concurrent or divergent history";
const std::string kBadHistory = "invalid or excessive Git history";

using internal::plain_git;
using internal::PlainRun;
using internal::spit;

// Turns a result into one string, so that a table can hold success and each kind of failure in the
// same column. The value itself is dropped, and any success reads "ok". The result is taken by
// reference and stays with the caller, which matters for a lock that must remain held.
template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

// A fast-import stream of `count` commits on the branch, each adding one file.
std::string commit_stream(int count, std::string_view tag = "c") {
  // Author, date and contents are fixed, so the same count and tag give the same commit ids, while
  // another tag gives a history with no commit in common. The push and import tests rely on both.
  std::string s;
  for (int i = 1; i <= count; ++i) {
    const std::string msg = fmt::format("{} {}", tag, i);
    const std::string body = fmt::format("content {}\n", i);
    // Each `data` count is in bytes and must match the text after it. For tag "c" and i = 1 the
    // message "c 1" counts 3 and the body "content 1\n" counts 10. No `from` is given: within one
    // stream, fast-import takes the branch's previous commit as the parent.
    s += fmt::format(
        "commit refs/heads/main\nmark :{}\ncommitter T <t@example.invalid> 946684800 +0000\n"
        "data {}\n{}\nM 100644 inline f{}.txt\ndata {}\n{}\n",
        i, msg.size(), msg, i, body.size(), body);
  }
  // Marks the end of the stream. With a count of 0 this would be the whole stream, the case that
  // `FastImportWithoutATipIsDamagedHistory` sends by hand.
  s += "done\n";
  return s;
}

class ExchangeRepository : public internal::ExchangeFolderTest {
 protected:
  // A repository holding `count` commits.
  Repository filled(const fs::path& name, int count = 3, std::string_view tag = "c") {
    // The checks here are EXPECT and not ASSERT because a function that returns a value cannot use
    // ASSERT, which returns nothing. `error()` in the failure text is evaluated just when the
    // check fails, so it is not called on a success.
    Repository repo = make(name);
    const auto tip = repo.fast_import(commit_stream(count, tag));
    EXPECT_TRUE(tip.has_value()) << tip.error().message();
    return repo;
  }

  // Files named PWNED anywhere under the root or in the working folder.
  std::vector<std::string> pwned() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.path().filename() == "PWNED") found.push_back(e.path().string());
    }
    // A shell command such as `touch PWNED` writes to the working folder of the process that runs
    // it, which need not lie under the root, so that folder is looked at separately.
    if (fs::exists("PWNED")) found.emplace_back("./PWNED");
    return found;
  }
};

TEST_F(ExchangeRepository, CreateWritesTheFixedFiles) {
  const Repository repo = make("exchange.git");
  EXPECT_EQ(repo.path(), (root_ / "exchange.git").string());
  const fs::path folder = repo.path();
  const std::string fixture = slurp(fs::path(HV_TEST_DATA) / "exchange_config");
  // Stops here if the stored copy has a different length, for instance after a conversion of line
  // endings, before it is used to judge the new file.
  ASSERT_EQ(fixture.size(), 107u);
  EXPECT_EQ(slurp(folder / "config"), fixture);
  // Has Git itself parse the file, so the fixed bytes are shown to mean the four intended settings
  // and not merely to equal the fixture.
  const PlainRun listed = plain_git({"config", "--file", (folder / "config").string(), "--list"});
  EXPECT_TRUE(listed.status.success());
  EXPECT_EQ(listed.output,
            "core.repositoryformatversion=0\ncore.bare=true\nreceive.denynonfastforwards=true\n"
            "receive.denydeletes=true\n");
  EXPECT_EQ(slurp(folder / "halvermoss"), "halvermoss/accepted-v1\n");
  EXPECT_EQ(slurp(folder / "HEAD"), "ref: refs/heads/main\n");
  EXPECT_EQ(slurp(folder / "HEAD").size(), 21u);
  const auto tip = repo.tip();
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  // The result has two layers: the outer one says that the tip could be read, the inner one is
  // empty as long as the branch has no commit.
  EXPECT_FALSE(tip->has_value());
  // No staged file is left.
  std::vector<std::string> names;
  // A folder is listed in no defined order, hence the sort. Upper case sorts before lower case,
  // which puts HEAD first.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"HEAD", "config", "halvermoss", "objects", "refs"}));
  // A relative path names the same repository.
  const fs::path cwd = fs::current_path();
  // The working folder belongs to the whole process. It is put back before the ASSERT below, since
  // a failure there leaves the test and would otherwise leave later tests in `root_`.
  fs::current_path(root_);
  const auto relative = Repository::open("exchange.git");
  fs::current_path(cwd);
  ASSERT_TRUE(relative.has_value()) << relative.error().message();
  EXPECT_EQ(*relative, repo);
}

TEST_F(ExchangeRepository, CreateRefusesAnExistingName) {
  struct Row {
    const char* name;
    void (*plant)(const fs::path&);
    std::string expected;
  };
  // The dangling link matters because a check that follows links would find nothing at that path,
  // yet the name is taken. The last row plants nothing and gets a target whose parent folder does
  // not exist.
  const Row rows[] = {
      {"empty folder", [](const fs::path& p) { fs::create_directory(p); }, kExists},
      {"folder with a file",
       [](const fs::path& p) {
         fs::create_directory(p);
         spit(p / "keep", "mine");
       },
       kExists},
      {"regular file", [](const fs::path& p) { spit(p, "mine"); }, kExists},
      {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, kExists},
      {"missing parent", [](const fs::path&) {}, kNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The expected error also selects the path, so a new row that expects `kNotFound` gets
    // root/no/such and not a path made from its own name.
    const fs::path target = row.expected == kNotFound ? root_ / "no" / "such" : root_ / row.name;
    row.plant(target);
    // Taken after planting, so the comparison covers what `create` alone does. Planted entries
    // stay for the following rows and appear in both of their lists.
    std::vector<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(root_)) before.push_back(e.path());
    EXPECT_EQ(message(Repository::create(target.string())), row.expected);
    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(root_)) after.push_back(e.path());
    EXPECT_EQ(after, before);
  }
}

// Run in a child by the tests below: creates HV_EXCHANGE_PATH once HV_EXCHANGE_GO exists, killing
// itself after step HV_EXCHANGE_KILL_AT when that is set, and writes the outcome to
// HV_EXCHANGE_REPORT.
TEST(ExchangeRepositoryHelper, Create) {
  // In an ordinary run of the test program the variable is absent and the test skips itself. When
  // it is set, HV_EXCHANGE_REPORT must be set as well, because its value is read below without a
  // check.
  const auto path = getenv_text("HV_EXCHANGE_PATH");
  if (!path) GTEST_SKIP() << "run by the create tests of ExchangeRepository";
  // Without HV_EXCHANGE_GO creation starts at once. With it the child spins with no time limit, so
  // the parent has to write the file before it waits for the child.
  const auto go = getenv_text("HV_EXCHANGE_GO");
  while (go && !fs::exists(*go)) std::this_thread::yield();
  const auto kill_at = getenv_text("HV_EXCHANGE_KILL_AT");
  // The step is matched by its enumerator's number in decimal, the form in which the parent passes
  // it. A killed child never reaches the report, and the parent takes the absence of that file as
  // part of the proof.
  const CreateObserver observer = [&kill_at](CreateStep step) {
    if (kill_at && std::to_string(static_cast<int>(step)) == *kill_at) platform::kill_self();
  };
  const auto repo = Repository::create(*path, kill_at ? observer : CreateObserver{});
  spit(*getenv_text("HV_EXCHANGE_REPORT"), message(repo));
}

// Two processes race to create one path, and exactly one may win. The race is run three times on
// fresh paths because a single round may happen to run one after the other.
TEST_F(ExchangeRepository, TwoCreatorsOfOnePath) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const fs::path target = root_ / fmt::format("shared-{}.git", round);
    const fs::path go = root_ / fmt::format("go-{}", round);
    std::vector<platform::Child> children;
    for (int i = 0; i < 2; ++i) {
      children.push_back(
          helper("ExchangeRepositoryHelper.Create",
                 {"HV_EXCHANGE_PATH=" + target.string(), "HV_EXCHANGE_GO=" + go.string(),
                  fmt::format("HV_EXCHANGE_REPORT={}/report-{}-{}", root_.string(), round, i)}));
    }
    // Written after both children have been started, so that they leave their waiting loops at
    // nearly the same moment.
    spit(go, "");
    // A refused creation is no failure of the child: the helper writes down the outcome and exits
    // normally in both cases.
    for (auto& child : children) EXPECT_TRUE(child.wait()->success());
    std::vector<std::string> reports{slurp(root_ / fmt::format("report-{}-0", round)),
                                     slurp(root_ / fmt::format("report-{}-1", round))};
    // Either child may win, so the reports are sorted before they are compared; "ok" comes before
    // the text of `kExists`.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"ok", kExists}));
    checked_.push_back(target);
    EXPECT_TRUE(Repository::open(target.string()).has_value());
  }
}

TEST_F(ExchangeRepository, KilledCreateLeavesAFolderThatIsRefusedOrWhole) {
  struct Row {
    CreateStep step;
    std::string open;  // what `open` says of the folder left behind
  };
  // Each row kills the child right after the named step. After `initialised` there is a config
  // with other bytes and no marker, and the answer must be `kUnchanged`, so the wrong config has
  // to be noticed before the absent marker is reported.
  const Row rows[] = {
      {CreateStep::folder_made, kNotFound},
      {CreateStep::initialised, kUnchanged},    // Git's own "config"
      {CreateStep::config_written, kNotFound},  // no marker yet
      {CreateStep::marker_written, "ok"},
  };
  for (const Row& row : rows) {
    const int step = static_cast<int>(row.step);
    SCOPED_TRACE(step);
    const fs::path target = root_ / fmt::format("killed-{}.git", step);
    auto child =
        helper("ExchangeRepositoryHelper.Create",
               {"HV_EXCHANGE_PATH=" + target.string(), fmt::format("HV_EXCHANGE_KILL_AT={}", step),
                "HV_EXCHANGE_REPORT=" + (root_ / "report").string()});
    // The status must show death by signal 9, which proves that the step was reached; a child that
    // ran to its end would exit normally.
    EXPECT_EQ(child.wait(), (platform::ExitStatus{true, 9}));
    EXPECT_FALSE(fs::exists(root_ / "report"));
    EXPECT_EQ(message(Repository::open(target.string())), row.open);
    // Whatever was left behind keeps the name taken, even when it cannot be opened: a second
    // `create` neither completes nor replaces it.
    EXPECT_EQ(message(Repository::create(target.string())), kExists);
    for (const auto& e : fs::directory_iterator(target)) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
    if (row.open == "ok") checked_.push_back(target);
  }
}

TEST_F(ExchangeRepository, OpenRefusesAnyChange) {
  const std::string config(kRepositoryConfig);
  std::string crlf;
  for (const char c : config) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string flipped = config;
  // Flips one bit in the middle and keeps the length, so a check of the size alone would miss it.
  flipped[60] = static_cast<char>(flipped[60] ^ 0x20);
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string expected;
  };
  // The rows separate two kinds of failure: a file that is present but of the wrong kind or
  // content gives `kUnchanged`, a missing one gives `kNotFound`. The linked marker has the correct
  // bytes at its target and is refused for being a link. Cutting at 106 drops just the last of the
  // config's 107 bytes.
  const Row rows[] = {
      {"unchanged", [](const fs::path&) {}, "ok"},
      {"config with CRLF", [&](const fs::path& r) { spit(r / "config", crlf); }, kUnchanged},
      {"config one byte changed", [&](const fs::path& r) { spit(r / "config", flipped); },
       kUnchanged},
      {"config one line more",
       [&](const fs::path& r) { spit(r / "config", config + "\thooksPath = x\n"); }, kUnchanged},
      {"config cut short", [&](const fs::path& r) { spit(r / "config", config.substr(0, 106)); },
       kUnchanged},
      {"marker a link to a correct copy",
       [](const fs::path& r) {
         spit(r / "copy", kRepositoryMarker);
         fs::remove(r / "halvermoss");
         fs::create_symlink(r / "copy", r / "halvermoss");
       },
       kUnchanged},
      {"HEAD a folder",
       [](const fs::path& r) {
         fs::remove(r / "HEAD");
         fs::create_directory(r / "HEAD");
       },
       kUnchanged},
      {"HEAD another branch", [](const fs::path& r) { spit(r / "HEAD", "ref: refs/heads/mai2\n"); },
       kUnchanged},
      {"marker missing", [](const fs::path& r) { fs::remove(r / "halvermoss"); }, kNotFound},
      {"HEAD missing", [](const fs::path& r) { fs::remove(r / "HEAD"); }, kNotFound},
      {"folder missing", [](const fs::path& r) { fs::remove_all(r); }, kNotFound},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row changes a fresh repository, so no damage carries over to the next one.
    const fs::path folder = root_ / fmt::format("r{}.git", n++);
    ASSERT_TRUE(Repository::create(folder.string()).has_value());
    row.change(folder);
    EXPECT_EQ(message(Repository::open(folder.string())), row.expected);
  }
}

TEST_F(ExchangeRepository, OpenRefusesAFifoWithoutWaiting) {
  const fs::path folder = root_ / "fifo.git";
  ASSERT_TRUE(Repository::create(folder.string()).has_value());
  fs::remove(folder / "config");
  ASSERT_EQ(::mkfifo((folder / "config").c_str(), 0644), 0);
  // Should the open wait for a writer, the watchdog becomes one after 5 s and the call returns.
  std::atomic<bool> done{false};
  // Set by the watchdog thread and read by the test after `join`, when its value is final.
  std::atomic<bool> had_to_unblock{false};
  std::thread watchdog([&] {
    // 500 naps of 10 ms make the 5 s; napping in short steps lets the thread end soon after `done`
    // is set.
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(10ms);
    if (done) return;
    had_to_unblock = true;
    // Opening a FIFO for writing without blocking succeeds if a reader is waiting and fails at
    // once if there is none, so the watchdog cannot get stuck itself. Closing it again gives the
    // released reader an end of file.
    const int fd = ::open((folder / "config").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  });
  const std::string said = message(Repository::open(folder.string()));
  done = true;
  watchdog.join();
  EXPECT_FALSE(had_to_unblock) << "open waited on the FIFO";
  EXPECT_EQ(said, kUnchanged);
}

// Hooks that each leave a file named after themselves in `canaries`.
void plant_hooks(const fs::path& folder, const fs::path& canaries) {
  fs::create_directories(folder);
  for (const char* hook : {"pre-receive", "update", "post-receive", "post-update",
                           "reference-transaction", "pre-push", "push-to-checkout"}) {
    const fs::path file = folder / hook;
    // The canary path is written into the script between single quotes, so it must not contain a
    // quote itself. A copied hook still reports to the same folder.
    spit(file, fmt::format("#!/bin/sh\ntouch '{}/{}'\n", canaries.string(), hook));
    // Git passes over a hook file that is not executable, so without this the test would succeed
    // for the wrong reason.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ExchangeRepository, PushRunsNoHookOfEitherRepository) {
  struct Row {
    const char* name;
    bool nul_file;    // a file "NUL" in both repositories
    bool nul_folder;  // the hooks also in a folder "NUL/", which the configuration names
  };
  // The name NUL is tried as a plain file and as a folder of hooks, so that a push relying on that
  // name to turn hooks off would be caught in either case.
  const Row rows[] = {
      {"hooks folder", false, false},
      {"a file NUL", true, false},
      {"a folder NUL of hooks named by core.hooksPath", false, true},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path canaries = root_ / fmt::format("canaries-{}", n);
    fs::create_directories(canaries);
    const Repository source = filled(fmt::format("source-{}.git", n));
    const Repository destination = make(fmt::format("destination-{}.git", n));
    for (const Repository* repo : {&source, &destination}) {
      const fs::path folder = repo->path();
      plant_hooks(folder / "hooks", canaries);
      if (row.nul_file) spit(folder / "NUL", "#!/bin/sh\n");
      if (row.nul_folder) {
        plant_hooks(folder / "NUL", canaries);
        // From here on `open` would refuse this folder for its changed config, so the test goes on
        // with the `Repository` objects it already has.
        spit(folder / "config", std::string(kRepositoryConfig) + "[core]\n\thooksPath = NUL\n");
      }
    }
    const fs::path copy = root_ / fmt::format("copy-{}.git", n);
    // Copied before the push, while the branch is still missing. A copy made afterwards would
    // already be up to date, and the plain push below would have nothing to send and no receiving
    // hook to run.
    fs::copy(destination.path(), copy, fs::copy_options::recursive);
    checked_.push_back(copy);
    ++n;

    const auto pushed = source.push_to(destination);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().message();
    EXPECT_EQ(*destination.tip(), *source.tip());
    // Has to come before the plain push, which fills the same folder.
    EXPECT_EQ(names_in(canaries), std::vector<std::string>{}) << "a hook ran";

    // The hooks are live: the test's own push runs them.
    const PlainRun plain = plain_git(
        {"-C", source.path(), "push", "--quiet", copy.string(), "refs/heads/main:refs/heads/main"});
    EXPECT_TRUE(plain.status.success());
    // Seven hooks are planted and six are expected: `push-to-checkout` is meant for a repository
    // with a working tree, and the copy is bare.
    EXPECT_EQ(names_in(canaries),
              (std::vector<std::string>{"post-receive", "post-update", "pre-push", "pre-receive",
                                        "reference-transaction", "update"}));
  }
}

TEST_F(ExchangeRepository, PushIsRefusedUnlessAFastForward) {
  // The different tags give these two repositories unrelated histories, so neither tip can be
  // fast-forwarded to the other.
  const Repository source = filled("source.git", 2, "one");
  const Repository other = filled("other.git", 2, "two");
  const Repository destination = make("destination.git");
  const Repository empty = make("empty.git");
  ASSERT_TRUE(source.push_to(destination).has_value());
  const auto before = destination.tip();
  EXPECT_EQ(message(other.push_to(destination)), kPushRefused);
  EXPECT_EQ(*destination.tip(), *before);
  // A source without the branch has nothing to push.
  EXPECT_EQ(message(empty.push_to(destination)), kPushRefused);
  // A runner that cannot start is a refusal too.
  ::setenv("HALVERMOSS_GIT", "git", 1);
  // The variable holds for the whole process, so it is removed straight after this push; the
  // pushes below need a Git that starts.
  EXPECT_EQ(message(source.push_to(destination)), kPushRefused);
  ::unsetenv("HALVERMOSS_GIT");
  // Forward again.
  ASSERT_TRUE(source
                  .fast_import("commit refs/heads/main\ncommitter T <t@example.invalid> "
                               "946684800 +0000\ndata 4\nmore\nfrom refs/heads/main^0\n\ndone\n")
                  .has_value());
  // The new commit names the old tip as its parent through `refs/heads/main^0`. The destination's
  // tip is therefore an ancestor, and the push is a fast-forward.
  ASSERT_TRUE(source.push_to(destination).has_value());
  EXPECT_EQ(*destination.tip(), *source.tip());
}

TEST_F(ExchangeRepository, PathsAreNeverOptionsOrShellText) {
  // Names that could be taken for something else: a leading dash for an option, "a:b" for a path
  // on a host called a, the rest for shell syntax or the end of a line.
  const std::string names[] = {"-x",
                               "--receive-pack=touch PWNED",
                               "--upload-pack=touch PWNED",
                               "a:b",
                               "it's",
                               "$(touch PWNED)",
                               "line\nfeed"};
  fs::create_directories(root_ / "from");
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The source has the same awkward name as the destination and so needs the separate folder
    // "from". Both sides of a push are thereby tested with each name.
    const Repository source = filled(fs::path("from") / name, 1, fmt::format("s{}", n++));
    const Repository destination = make(root_ / name);
    const auto opened = Repository::open((root_ / name).string());
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    const auto tip = opened->tip();
    ASSERT_TRUE(tip.has_value()) << tip.error().message();
    EXPECT_FALSE(tip->has_value());
    const auto pushed = source.push_to(*opened);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().message();
    EXPECT_EQ(*destination.tip(), *source.tip());
  }

  const fs::path weird = root_ / "we ird'$(touch PWNED)";
  fs::create_directories(weird);
  // The path to the Git program gets a space, a quote and a command substitution too. It must
  // reach the system as one name, or the program is not found.
  fs::create_symlink("/usr/bin/git", weird / "git");
  ::setenv("HALVERMOSS_GIT", (weird / "git").c_str(), 1);
  const Repository source = filled("weird-source.git", 2, "w");
  const Repository destination = make("weird-destination.git");
  const auto pushed = source.push_to(destination);
  ASSERT_TRUE(pushed.has_value()) << pushed.error().message();
  EXPECT_EQ(*destination.tip(), *source.tip());
  // Checked once at the end, so it covers the pushes in the loop as well as the ones made through
  // the oddly named program.
  EXPECT_EQ(pwned(), std::vector<std::string>{});
}

TEST_F(ExchangeRepository, FirstParentHistoryOfAtMost1024Commits) {
  const Repository repo = make("long.git");
  const auto tip = repo.fast_import(commit_stream(1024));
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  EXPECT_EQ(*repo.tip(), std::optional<ObjectId>(*tip));
  const auto history = repo.first_parent_history(*tip);
  ASSERT_TRUE(history.has_value()) << history.error().message();
  ASSERT_EQ(history->size(), 1024u);
  EXPECT_EQ(history->back(), *tip);
  // The history is a single line, so a plain listing from oldest to newest must equal the
  // first-parent history, whose last entry is the tip.
  const PlainRun listed = plain_git({"-C", repo.path(), "rev-list", "--reverse", tip->text()});
  std::string expected;
  for (const ObjectId& id : *history) expected += id.text() + "\n";
  EXPECT_EQ(listed.output, expected);

  // An id is compared as Git printed it: the same commit in upper case is not the tip.
  std::string upper = tip->text();
  // `toupper` is defined for the values of an unsigned char and EOF, hence the inner cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // `ObjectId::parse` keeps the case it is given, and Git finds the commit in either case but
  // prints it in lower case. The comparison with the requested id then fails.
  EXPECT_EQ(message(repo.first_parent_history(*ObjectId::parse(upper))), kBadHistory);
  // One commit more is one id too many.
  const auto longer = repo.fast_import(
      "commit refs/heads/main\ncommitter T <t@example.invalid> 946684800 +0000\ndata 1\nx\n"
      "from refs/heads/main^0\n\ndone\n");
  ASSERT_TRUE(longer.has_value()) << longer.error().message();
  // The chain now has 1025 commits. It must be refused as a whole and not returned cut to 1024.
  EXPECT_EQ(message(repo.first_parent_history(*longer)), kBadHistory);
  // An earlier commit's history ends at that commit.
  EXPECT_EQ(repo.first_parent_history((*history)[9])->size(), 10u);
}

TEST_F(ExchangeRepository, FastImportWithoutATipIsDamagedHistory) {
  const Repository repo = make("empty.git");
  // An empty stream is a success for Git but leaves no tip to return, which is `kHistory`. A bad
  // command makes Git itself fail, which is `kRefused`.
  EXPECT_EQ(message(repo.fast_import("done\n")), kHistory);
  EXPECT_EQ(message(repo.fast_import("not a command\ndone\n")), kRefused);
  EXPECT_FALSE(repo.tip()->has_value());
}

// Run in a child by the lock test: takes the publication lock of HV_EXCHANGE_LOCK, then writes
// HV_EXCHANGE_REPORT.
TEST(ExchangeRepositoryHelper, Lock) {
  const auto path = getenv_text("HV_EXCHANGE_LOCK");
  if (!path) GTEST_SKIP() << "run by ExchangeRepository.PublicationLock";
  const auto repo = Repository::open(*path);
  ASSERT_TRUE(repo.has_value());
  // The lock lives to the end of the test, so the report is written while it is held. The parent
  // can therefore read the report as proof that the lock was obtained.
  const auto lock = repo->lock_publication();
  spit(*getenv_text("HV_EXCHANGE_REPORT"), message(lock));
}

TEST_F(ExchangeRepository, PublicationLock) {
  const Repository repo = make("locked.git");
  const fs::path lock_file = fs::path(repo.path()) / "publication.lock";
  // Gives the file some content, so that the check further down can show that locking does not
  // empty or rewrite it.
  spit(lock_file, "1");
  auto held = repo.lock_publication();
  ASSERT_TRUE(held.has_value()) << held.error().message();
  const fs::path report = root_ / "report";
  auto child = helper("ExchangeRepositoryHelper.Lock",
                      {"HV_EXCHANGE_LOCK=" + repo.path(), "HV_EXCHANGE_REPORT=" + report.string()});
  // Gives the child time to start and reach the lock. A missing report and a child still running
  // are then taken as a sign that it waits.
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(fs::exists(report)) << "the second process did not wait";
  EXPECT_FALSE(*child.has_exited());
  // Releases the lock. It must come before the wait for the child, or the two processes would wait
  // for each other for ever.
  held->reset();
  EXPECT_TRUE(child.wait()->success());
  EXPECT_EQ(slurp(report), "ok");
  EXPECT_EQ(slurp(lock_file), "1");
  // A missing lock file is made.
  fs::remove(lock_file);
  EXPECT_TRUE(repo.lock_publication().has_value());
  // The lock in the line above is a temporary and is already gone here; the new file stays behind,
  // empty.
  EXPECT_EQ(fs::file_size(lock_file), 0u);
}

TEST_F(ExchangeRepository, Bundles) {
  const Repository source = filled("source.git", 4);
  const auto bundle = source.create_bundle();
  ASSERT_TRUE(bundle.has_value()) << bundle.error().message();
  EXPECT_TRUE(bundle->starts_with("# v2 git bundle\n"));
  spit(root_ / "made.bundle", *bundle);
  // Lets Git judge the bundle independently of the code that made it.
  EXPECT_TRUE(plain_git({"-C", source.path(), "bundle", "verify", (root_ / "made.bundle").string()})
                  .status.success());

  const Repository fresh = make("fresh.git");
  const auto imported = fresh.import_bundle(*bundle);
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  EXPECT_EQ(*fresh.tip(), *source.tip());
  EXPECT_EQ(*imported, **source.tip());
  // An import leaves the bundle it was given in the repository under this name; the rows below
  // rely on that.
  EXPECT_EQ(slurp(fs::path(fresh.path()) / "input.bundle"), *bundle);

  const Repository other = filled("other.git", 2, "other");
  const auto other_tip = *other.tip();
  // The two histories share no commit, so the import would not be a fast-forward. It is refused
  // and the tip stays.
  EXPECT_EQ(message(other.import_bundle(*bundle)), kRefused);
  EXPECT_EQ(*other.tip(), other_tip);
  // A repository with nothing to bundle.
  EXPECT_EQ(message(make("empty.git").create_bundle()), kRefused);

  struct Row {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  std::string v3 = *bundle;
  // Index 3 of "# v2 git bundle" is the version digit; all other bytes remain those of a good
  // bundle.
  v3[3] = '3';
  // A bundle of two branches.
  ASSERT_TRUE(plain_git({"-C", source.path(), "branch", "side", "main~1"}).status.success());
  const PlainRun two = plain_git({"-C", source.path(), "bundle", "create", "--version=2", "-",
                                  "refs/heads/main", "refs/heads/side"});
  ASSERT_TRUE(two.status.success());
  const Row rows[] = {
      {"version 3", v3, kHistory},
      {"header without its line feed", "# v2 git bundle", kHistory},
      {"empty", "", kHistory},
      {"two branches", two.output, kHistory},
      {"garbage after the header", "# v2 git bundle\nnonsense\n", kRefused},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Repository target = make(fmt::format("target-{}.git", n++));
    EXPECT_EQ(message(target.import_bundle(row.bytes)), row.expected);
    // The file appears exactly when the bytes begin with the full header line. Other input is
    // refused before anything is written, while the last two rows are written first and refused
    // later.
    EXPECT_EQ(fs::exists(fs::path(target.path()) / "input.bundle"),
              row.bytes.starts_with("# v2 git bundle\n"));
    // Holds for the bundle of two branches as well: although it contains main, a refused import
    // must not set the branch.
    EXPECT_FALSE(target.tip()->has_value());
  }
}

// Both threads import the same bundle into one repository; one must succeed and the other be
// refused, and the tip must be right whichever wins.
TEST_F(ExchangeRepository, TwoImportsAtOnce) {
  const Repository source = filled("source.git", 5);
  const auto bundle = source.create_bundle();
  ASSERT_TRUE(bundle.has_value());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Repository target = make(fmt::format("target-{}.git", round));
    // Each thread writes its own element and the test reads them after both joins, so no lock is
    // needed.
    std::string results[2];
    std::thread a([&] { results[0] = message(target.import_bundle(*bundle)); });
    std::thread b([&] { results[1] = message(target.import_bundle(*bundle)); });
    a.join();
    b.join();
    // The winner is not known in advance. Sorting puts the refusal first, because "G" comes before
    // "o".
    std::sort(std::begin(results), std::end(results));
    EXPECT_EQ(results[0], kRefused);
    EXPECT_EQ(results[1], "ok");
    EXPECT_EQ(*target.tip(), *source.tip());
  }
}

TEST(BatchOutput, TakeBatchObject) {
  struct Row {
    const char* name;
    std::string input;
    std::string type;
    std::optional<std::string> content;  // none: refused
    std::string rest;                    // after a success
  };
  // In the first row the header is "x blob 5", the next 5 bytes are "hello", one line feed is
  // consumed and "rest" remains. 18446744073709551616 is 2^64 and does not fit in 64 bits. One
  // less does fit, but adding 1 for the final line feed would wrap to 0, so the row catches a
  // length check that makes this sum.
  const Row rows[] = {
      {"blob", "x blob 5\nhello\nrest", "blob", "hello", "rest"},
      {"other type expected", "x blob 5\nhello\nrest", "commit", std::nullopt, ""},
      {"plus sign", "x blob +5\nhello\n", "blob", "hello", ""},
      {"empty content", "x blob 0\n\nnext", "blob", "", "next"},
      {"no line feed after the content", "x blob 5\nhello", "blob", std::nullopt, ""},
      {"other byte after the content", "x blob 5\nhello!\n", "blob", std::nullopt, ""},
      {"size too large for the rest", "x blob 6\nhello\n", "blob", std::nullopt, ""},
      {"size above 64 bits", "x blob 18446744073709551616\nhello\n", "blob", std::nullopt, ""},
      {"largest size", "x blob 18446744073709551615\nhello\n", "blob", std::nullopt, ""},
      {"negative size", "x blob -5\nhello\n", "blob", std::nullopt, ""},
      {"plus alone", "x blob +\nhello\n", "blob", std::nullopt, ""},
      {"two signs", "x blob ++5\nhello\n", "blob", std::nullopt, ""},
      {"trailing space", "x blob 5 \nhello\n", "blob", std::nullopt, ""},
      {"double space", "x blob  5\nhello\n", "blob", std::nullopt, ""},
      {"missing object", "0123456789012345678901234567890123456789 missing\n", "blob", std::nullopt,
       ""},
      {"invalid UTF-8 in the header", "x\xff blob 5\nhello\n", "blob", std::nullopt, ""},
      {"no header line feed", "x blob 5", "blob", std::nullopt, ""},
      {"empty", "", "blob", std::nullopt, ""},
      {"type in upper case", "x BLOB 5\nhello\n", "blob", std::nullopt, ""},
      {"first field not examined", " blob 2\nhi\n", "blob", "hi", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string_view rest = row.input;
    const auto taken = take_batch_object(rest, row.type);
    if (row.content) {
      ASSERT_TRUE(taken.has_value()) << taken.error().message();
      EXPECT_EQ(*taken, *row.content);
      EXPECT_EQ(rest, row.rest);
    } else {
      ASSERT_FALSE(taken.has_value());
      EXPECT_EQ(taken.error().message(), kHistory);
      // Compares the position as well as the length, so a refusal must leave the caller's view on
      // the very same bytes, not on equal text elsewhere.
      EXPECT_EQ(rest.data(), row.input.data());
      EXPECT_EQ(rest.size(), row.input.size());
    }
  }
}

TEST(BatchOutput, ParseObjectId) {
  const std::string lower = "0123456789abcdef0123456789abcdef01234567";
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF01234567";
  struct Row {
    const char* name;
    std::string input;
    std::optional<std::string> id;
  };
  // White space is trimmed from both ends, including the no-break and ideographic spaces, and
  // exactly 40 ASCII hexadecimal digits must remain. The full-width digit makes 40 characters out
  // of 39 digits, which would pass if characters were counted or any Unicode digit accepted.
  const Row rows[] = {
      {"lower case", lower, lower},
      {"upper case kept", upper, upper},
      {"line feed after", lower + "\n", lower},
      {"blanks around", " \t" + lower + "\r\n ", lower},
      {"no-break spaces around", "\u00a0" + lower + "\u00a0", lower},
      {"ideographic space", "\u3000" + lower, lower},
      {"39 digits", lower.substr(1), std::nullopt},
      {"41 digits", lower + "8", std::nullopt},
      {"blank inside", lower.substr(0, 20) + " " + lower.substr(20), std::nullopt},
      {"not hexadecimal", lower.substr(1) + "g", std::nullopt},
      {"invalid UTF-8 after", lower + "\xff", std::nullopt},
      {"only white space", " \n", std::nullopt},
      {"empty", "", std::nullopt},
      {"full-width digit", lower.substr(1) + "\uff10", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto id = parse_object_id(row.input);
    if (row.id) {
      ASSERT_TRUE(id.has_value());
      EXPECT_EQ(id->text(), *row.id);
    } else {
      ASSERT_FALSE(id.has_value());
      EXPECT_EQ(id.error().message(), kHistory);
    }
  }
  // Ids that differ in case alone are unequal, which is what makes `first_parent_history` refuse
  // an upper-case tip.
  EXPECT_NE(*parse_object_id(lower), *parse_object_id(upper));
}

TEST(BatchOutput, UnbundleLine) {
  const std::string id = "0123456789abcdef0123456789abcdef01234567";
  struct Row {
    const char* name;
    std::string input;
    bool ok;
  };
  // The input must be one complete line for main. In the row with two branches the last line alone
  // would be accepted, so looking at the end of the input is not enough.
  const Row rows[] = {
      {"the branch", id + " refs/heads/main\n", true},
      {"no line feed", id + " refs/heads/main", false},
      {"another branch", id + " refs/heads/side\n", false},
      {"two branches", id + " refs/heads/side\n" + id + " refs/heads/main\n", false},
      {"no id", " refs/heads/main\n", false},
      {"short id", id.substr(1) + " refs/heads/main\n", false},
      {"tab before the name", id + "\trefs/heads/main\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_unbundle_line(row.input);
    EXPECT_EQ(parsed.has_value(), row.ok);
    // Compares the id on success and the error text on refusal in one check, so a wrong outcome
    // shows what was returned instead.
    EXPECT_EQ(parsed ? parsed->text() : parsed.error().message(), row.ok ? id : kHistory);
  }
}

}  // namespace
}  // namespace hv::exchange
