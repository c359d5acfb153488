/*
 * Tests how an account's compute choice is kept on disk: where its record and lock file go, what
 * load, save and lock answer, and which record bytes are accepted. In-process tests call the store
 * on a temporary root, while tests that need a second process, a system call trace or a death
 * mid-save run a helper tool on that same root and read its output. Results are flattened to short
 * texts, so tables can state expectations as plain strings. Tests of damage or contention first
 * save once, so that folder, lock file and record exist, then disturb the state and check both the
 * answer and the bytes left behind.
 */
#include "client/account_store.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/syscall_trace.hpp"

namespace hv::client {
namespace {

namespace fs = std::filesystem;
using platform::testing::command_output;
using platform::testing::shell_quoted;

// KeysAndFolders recomputes this with sha256sum, so the expected value does not rest on the
// store's own hashing. It also serves as a well-formed key that belongs to a different account.
constexpr std::string_view kThisComputerKey =
    "0a617a6456e3fdcb7ffd91014e4ceb352fa5ef4a7ed5f4d0cbef5fc4d58f5b57";
// The key in the location of each Root; the tool must arrive at the same one, since tests compare
// the record it writes with text built from this key.
constexpr std::string_view kIsolatedKey =
    "1ddd8f21f8ee6c0619ede7a344afe76ab737c2c9577952cb0b04769c1693eed8";

// A fresh, empty settings root for one test, removed afterwards.
struct Root {
  std::string path;
  AccountLocation location;
  Root() {
    // The location is derived from the path, so it can only be filled in once the folder has been
    // made.
    auto made = platform::make_temporary_folder(::testing::TempDir(), "hv-account-");
    if (made) path = *made;
    location = *AccountStore::for_account(path, kIsolatedAccountText);
  }
  ~Root() {
    // The overload with an error code reports failure instead of throwing, since an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // A copy would remove the same folder a second time, and the first copy to die would take it
  // from under the other.
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;
  [[nodiscard]] std::string record() const { return record_path(location); }
  [[nodiscard]] std::string lock() const { return lock_path(location); }
  // The names in the settings folder, sorted ("<key>" stands for the key).
  [[nodiscard]] std::vector<std::string> names() const {
    auto listed = platform::list_folder(location.folder);
    // A failed listing becomes a single bracketed name, so a comparison fails with the reason in
    // its message.
    if (!listed) return {"<" + listed.error().text() + ">"};
    for (std::string& name : *listed) {
      // A name made of the key and ".lock" becomes "<key>.lock". Other names, such as a leftover
      // ".tmp" file, stay whole and can still be used as paths.
      if (name.starts_with(location.key)) name = "<key>" + name.substr(location.key.size());
    }
    return *listed;
  }
};

void write_file(const std::string& path, std::string_view bytes) {
  // Overwrites an existing file in place and follows links, so the file keeps its identity and
  // permissions; only its bytes change.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // This marker equals neither a record nor a tool answer, so a missing file fails a comparison,
  // while an empty file still reads as an empty string.
  if (!in) return "<unreadable>";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string record_text(std::string_view key, std::string_view compute) {
  // Doubled braces are fmt's escape for a single one. The result must match a saved file byte for
  // byte, including key order, absence of blanks and the final line feed.
  return fmt::format("{{\"version\":1,\"account\":\"{}\",\"compute\":\"{}\"}}\n", key, compute);
}

// A choice or an error as one text: "allow_remote", "invalid data: invalid account compute
// settings", "would block".
template <class T>
std::string outcome(const std::expected<T, AccountError>& result) {
  if (!result) {
    const std::string kind(account_error_kind_words(result.error().kind));
    // The kind stands alone when the text adds nothing to it, which keeps "would block" from
    // coming out as "would block: would block".
    if (result.error().text.empty() || result.error().text == kind) return kind;
    return kind + ": " + result.error().text;
  }
  // The branches are chosen at compile time, so the call that names a choice is not compiled for a
  // lock or for void, where it would not fit.
  if constexpr (std::is_same_v<T, ComputeAccess>) {
    return std::string(compute_access_name(*result));
  } else if constexpr (std::is_same_v<T, platform::HeldLock>) {
    return "locked";
  } else {
    // Any other success ends here, including the flag from check_settings_folder: false also reads
    // as "ok", so a test that cares must look at the value itself.
    return "ok";
  }
}

const std::string kInvalid = "invalid data: invalid account compute settings";

// The two parts join as adjacent string literals, so the build must define HV_BIN_DIR as a quoted
// string.
std::string tool_path() { return HV_BIN_DIR "/account-store-tool"; }

// The tool's output line for one operation on the root; strace's options go in front when given.
std::string run_tool(const std::vector<std::string>& args, const std::string& strace = {}) {
  // Leak detection cannot run in a process that is being traced, so it is switched off for builds
  // with the address sanitizer.
  std::string command = "ASAN_OPTIONS=detect_leaks=0 ";
  // The -f option follows threads and child processes too, and -qq keeps strace's own messages
  // down.
  if (!strace.empty()) command += "strace -f -qq " + strace + " ";
  command += shell_quoted(tool_path());
  for (const std::string& arg : args) command += " " + shell_quoted(arg);
  // Errors are dropped and the shell ends with status zero, so a tool that refuses or is killed
  // still yields whatever it printed.
  const auto out = command_output(command + " 2>/dev/null || true");
  // An empty result means the tool printed nothing, which is what a run killed before its answer
  // looks like.
  if (!out || out->empty()) return "";
  return out->substr(0, out->find('\n'));
}

TEST(AccountStore, KeysAndFolders) {
  // Builds a lookup over a fixed map, so a row can choose its variables without touching the real
  // environment. The map is captured by value because the parameter is gone once the lookup is
  // returned.
  const auto env_of = [](std::map<std::string, std::string> vars) {
    return [vars](std::string_view name) -> std::optional<std::string> {
      const auto found = vars.find(std::string(name));
      if (found == vars.end()) return std::nullopt;
      return found->second;
    };
  };
  struct Row {
    std::string name;
    std::map<std::string, std::string> env;
    std::string folder;  // or the error
  };
  // The first two rows also set HOME, which shows that it is used only as a fallback, with
  // ".local/share" added to it.
  const std::vector<Row> rows = {
      {"local application data", {{"LOCALAPPDATA", "/tmp/la"}, {"HOME", "/h"}},
       "/tmp/la/halvermoss.io/compute-access"},
      {"data home", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/halvermoss.io/compute-access"},
      {"home", {{"HOME", "/h"}}, "/h/.local/share/halvermoss.io/compute-access"},
      {"nothing", {}, "entity not found: no user settings folder"},
      {"relative", {{"LOCALAPPDATA", "la"}}, "invalid input: invalid account or settings root"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto location = AccountStore::this_computer(env_of(row.env));
    if (!location) {
      EXPECT_EQ(outcome(std::expected<void, AccountError>(std::unexpected(location.error()))),
                row.folder);
      continue;
    }
    EXPECT_EQ(location->folder, row.folder);
    // The same key is expected in every row that succeeds: it does not depend on the folder.
    EXPECT_EQ(location->key, kThisComputerKey);
  }
  // The key is the digest of the 44 bytes the format names.
  const auto by_shell = command_output(
      "printf 'halvermoss/compute-access/v1\\0offline\\0current' | sha256sum | cut -c1-64");
  // The count is 28 bytes of prefix, a zero byte, 7, a zero byte and 7, giving 44. The shell's
  // printf turns each \0 into the zero byte, and cut drops the file name column of sha256sum.
  ASSERT_TRUE(by_shell.has_value());
  EXPECT_EQ(*by_shell, std::string(kThisComputerKey) + "\n");
  const auto isolated = AccountStore::for_account("/r", kIsolatedAccountText);
  ASSERT_TRUE(isolated.has_value());
  EXPECT_EQ(isolated->key, kIsolatedKey);
  // An explicit root gets only "compute-access" below it, without the "halvermoss.io" level used
  // under the user's own folders.
  EXPECT_EQ(isolated->folder, "/r/compute-access");
}

TEST(AccountStore, RootsAndAccountTextsItRefuses) {
  struct Row {
    std::string name;
    std::string root;
    std::string text;
  };
  // Blanks are refused at the ends, including Unicode ones, and control characters anywhere. The
  // last literal is split because a hex escape would otherwise take the following "a" as another
  // digit.
  const std::vector<Row> rows = {
      {"relative root", "r", "a"},       {"empty root", "", "a"},
      {"leading blank", "/r", " a"},     {"trailing blank", "/r", "a "},
      {"tab inside", "/r", "a\tb"},      {"empty text", "/r", ""},
      {"1,025 bytes", "/r", std::string(1025, 'a')},
      {"C1 control", "/r", "a\xc2\x85"}, {"delete", "/r", "a\x7f"},
      {"trailing em space", "/r", "a\xe2\x80\x83"}, {"leading no-break space", "/r", "\xc2\xa0" "a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto location = AccountStore::at(row.root, "account", row.text);
    ASSERT_FALSE(location.has_value());
    // A bad root and a bad text give the same error, so a caller cannot tell from it which of the
    // two was refused.
    EXPECT_EQ(location.error(),
              (AccountError{AccountErrorKind::invalid_input, "invalid account or settings root"}));
  }
  // The accepted side of two limits: exactly 1,024 bytes, where 1,025 is refused above, and a
  // space inside the text rather than at an end.
  EXPECT_TRUE(AccountStore::at("/r", "account", std::string(1024, 'a')).has_value());
  EXPECT_TRUE(AccountStore::at("/r", "account", "a b").has_value());
}

TEST(AccountStore, FirstSaveCreatesTheFolderTheLockAndTheRecord) {
  Root root;
  // With no folder at all, load answers with a choice rather than an error, and the first save
  // must name that choice as the expected one.
  EXPECT_EQ(outcome(AccountStore::load(root.location)), "undecided");
  // Reading made nothing.
  EXPECT_TRUE(fs::is_empty(root.path));
  ASSERT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::undecided,
                                       ComputeAccess::allow_remote)),
            "ok");
  // Comparing the whole list also shows that no temporary file was left behind.
  EXPECT_EQ(root.names(), (std::vector<std::string>{"<key>.json", "<key>.lock"}));
  // The lock file has to stay empty, because lock refuses one with content.
  EXPECT_EQ(fs::file_size(root.lock()), 0u);
  const std::string expected = record_text(kIsolatedKey, "allow_remote");
  EXPECT_EQ(read_file(root.record()), expected);
  EXPECT_EQ(static_cast<unsigned>(fs::status(root.record()).permissions()), 0600u);
  // An independent JSON tool writes the record in the same compact form.
  const auto compact = command_output("jq -c . " + shell_quoted(root.record()));
  ASSERT_TRUE(compact.has_value());
  // With -c, jq keeps the key order and ends with one line feed, so its output can be compared
  // with the entire file.
  EXPECT_EQ(*compact, expected);
  EXPECT_EQ(outcome(AccountStore::load(root.location)), "allow_remote");
  // And over to the other choice.
  ASSERT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::allow_remote,
                                       ComputeAccess::local_only)),
            "ok");
  EXPECT_EQ(read_file(root.record()), record_text(kIsolatedKey, "local_only"));
  EXPECT_EQ(root.names(), (std::vector<std::string>{"<key>.json", "<key>.lock"}));
}

TEST(AccountStore, SavesThatChangeNothing) {
  Root root;
  {
    SCOPED_TRACE("undecided is never stored");
    // The new choice is judged before anything is created. The second call names an expected
    // choice that does not hold either, and still gets the error about its input.
    EXPECT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::undecided,
                                         ComputeAccess::undecided)),
              "invalid input");
    EXPECT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::local_only,
                                         ComputeAccess::undecided)),
              "invalid input");
    EXPECT_TRUE(fs::is_empty(root.path));
  }
  ASSERT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::undecided,
                                       ComputeAccess::local_only)),
            "ok");
  const std::string stored = read_file(root.record());
  {
    SCOPED_TRACE("a stale expected choice");
    // Save replaces the record only if the expected choice is the stored one, here local_only.
    // Naming allow_remote as both expected and new does not get past that check.
    for (const ComputeAccess stale : {ComputeAccess::undecided, ComputeAccess::allow_remote}) {
      EXPECT_EQ(outcome(AccountStore::save(root.location, stale, ComputeAccess::allow_remote)),
                "already exists: account choice changed, reload settings");
    }
    EXPECT_EQ(read_file(root.record()), stored);
  }
  {
    SCOPED_TRACE("the stored choice again: success, and no rename");
    // The trace lies beside the settings folder, not in it, so it does not mix with the files
    // under test.
    const std::string trace = root.path + "/trace";
    EXPECT_EQ(run_tool({"save", root.path, "local_only", "local_only"},
                       "-o " + shell_quoted(trace) + " -e trace=rename,renameat,renameat2,openat"),
              "stored");
    const std::string calls = read_file(trace);
    // Seeing the lock file also proves that the trace recorded something; without that, the
    // absence of a rename below would mean little.
    EXPECT_NE(calls.find(".lock"), std::string::npos) << "the lock was not taken";
    EXPECT_EQ(calls.find("rename"), std::string::npos) << calls;
    EXPECT_EQ(calls.find(".tmp"), std::string::npos) << calls;
    fs::remove(trace);
    EXPECT_EQ(read_file(root.record()), stored);
  }
}

TEST(AccountStore, WhatLoadMakesOfARecord) {
  const std::string key(kIsolatedKey);
  const std::string good = record_text(key, "allow_remote");
  struct Row {
    std::string name;
    std::function<void(const Root&)> make;  // after a first save of allow_remote
    std::string load;                       // what load gives
    std::string gate;                       // folder check, shared lock and load, as the worker
  };
  // Gives a step that overwrites the record's bytes and leaves the lock file alone. The text is
  // copied into it because the step runs later, from the table.
  const auto record = [](std::string text) {
    return [text](const Root& r) { write_file(r.record(), text); };
  };
  const auto padded = [&](std::size_t size, std::string_view after) {
    // Drops the final line feed, appends the given text and fills up with spaces. The bare object
    // is 115 bytes here, so 909 spaces bring it to exactly 1,024 and one more makes it too long.
    std::string text = good.substr(0, good.size() - 1) + std::string(after);
    text.resize(size, ' ');
    return text;
  };
  // Rows differ from a good record in one respect, so a refusal points at its cause. Version 257
  // would turn into 1 if cut to eight bits (257 - 256), so it shows that the range is checked. The
  // foreign key row is well formed and fails only because the key is not this account's.
  const std::vector<Row> rows = {
      {"as saved", [](const Root&) {}, "allow_remote", "allow_remote"},
      {"keys in another order",
       record(fmt::format("{{\"compute\":\"local_only\",\"version\":1,\"account\":\"{}\"}}", key)),
       "local_only", "local_only"},
      {"blanks to exactly 1,024 bytes", record(padded(1024, "")), "allow_remote", "allow_remote"},
      {"a line feed and blanks", record(padded(1000, "\n")), "allow_remote", "allow_remote"},
      {"blanks, tabs, carriage returns and line feeds around",
       record(" \t\r\n" + good + "\r\n\t "), "allow_remote", "allow_remote"},
      {"1,025 bytes", record(padded(1025, "")), kInvalid, kInvalid},
      {"an extra key",
       record(fmt::format("{{\"version\":1,\"account\":\"{}\",\"compute\":\"allow_remote\","
                          "\"x\":1}}",
                          key)),
       kInvalid, kInvalid},
      {"a repeated key",
       record(fmt::format("{{\"version\":1,\"version\":1,\"account\":\"{}\",\"compute\":"
                          "\"allow_remote\"}}",
                          key)),
       kInvalid, kInvalid},
      {"a missing key", record(fmt::format("{{\"version\":1,\"account\":\"{}\"}}", key)), kInvalid,
       kInvalid},
      {"undecided", record(record_text(key, "undecided")), kInvalid, kInvalid},
      {"an unknown choice", record(record_text(key, "remote")), kInvalid, kInvalid},
      {"the choice as an object",
       record(fmt::format("{{\"version\":1,\"account\":\"{}\",\"compute\":{{\"allow_remote\":"
                          "null}}}}",
                          key)),
       kInvalid, kInvalid},
      {"version 2",
       record(fmt::format("{{\"version\":2,\"account\":\"{}\",\"compute\":\"allow_remote\"}}", key)),
       kInvalid, kInvalid},
      {"version 257",
       record(fmt::format("{{\"version\":257,\"account\":\"{}\",\"compute\":\"allow_remote\"}}",
                          key)),
       kInvalid, kInvalid},
      {"another account's key", record(record_text(kThisComputerKey, "allow_remote")), kInvalid,
       kInvalid},
      {"text after the closing brace", record(good + "x"), kInvalid, kInvalid},
      {"a second object after it", record(good + "{}"), kInvalid, kInvalid},
      {"the values as an array",
       record(fmt::format("[1,\"{}\",\"allow_remote\"]", key)), kInvalid, kInvalid},
      {"empty", record(""), kInvalid, kInvalid},
      {"the record is a link",
       [&](const Root& r) {
         // The target holds a perfectly good record, so the refusal can only come from the link.
         write_file(r.path + "/elsewhere", good);
         fs::remove(r.record());
         fs::create_symlink(r.path + "/elsewhere", r.record());
       },
       kInvalid, kInvalid},
      {"the record is a folder",
       [](const Root& r) {
         fs::remove(r.record());
         fs::create_directory(r.record());
       },
       kInvalid, kInvalid},
      {"the folder is a link",
       [](const Root& r) {
         // The moved folder keeps its valid record and lock file; only the way to reach it has
         // changed.
         fs::rename(r.location.folder, r.path + "/real");
         fs::create_symlink(r.path + "/real", r.location.folder);
       },
       kInvalid, kInvalid},
      {"the folder is a file",
       [](const Root& r) {
         fs::remove_all(r.location.folder);
         write_file(r.location.folder, "");
       },
       kInvalid, kInvalid},
      {"no record", [](const Root& r) { fs::remove(r.record()); }, "undecided", "undecided"},
      {"the lock file is a link",
       [](const Root& r) {
         // The moved file is still an empty regular file. Load does not look at the lock file, so
         // only the gate refuses in this row and the two after it.
         fs::rename(r.lock(), r.path + "/lock");
         fs::create_symlink(r.path + "/lock", r.lock());
       },
       "allow_remote", kInvalid},
      {"the lock file is not empty", [](const Root& r) { write_file(r.lock(), "x"); },
       "allow_remote", kInvalid},
      {"no lock file", [](const Root& r) { fs::remove(r.lock()); }, "allow_remote",
       "permission denied"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new root for each row keeps one row's damage away from the next.
    Root root;
    ASSERT_TRUE(AccountStore::save(root.location, ComputeAccess::undecided,
                                   ComputeAccess::allow_remote));
    row.make(root);
    EXPECT_EQ(outcome(AccountStore::load(root.location)), row.load);
    // Takes the steps in order and answers with the first refusal. The lock is held until the
    // lambda returns, so the record is read while no writer can hold the lock.
    const std::string gate = [&]() -> std::string {
      const auto folder = check_settings_folder(root.location);
      if (!folder) return outcome(folder);
      auto held = AccountStore::lock(root.location, false);
      if (!held) return outcome(held);
      return outcome(AccountStore::load(root.location));
    }();
    EXPECT_EQ(gate, row.gate);
  }
}

TEST(AccountLock, SharedAndExclusiveWithoutWaiting) {
  Root root;
  {
    SCOPED_TRACE("an account never saved");
    EXPECT_EQ(outcome(check_settings_folder(root.location)), "ok");
    // A folder that does not exist is not an error; the check succeeds and answers false.
    EXPECT_FALSE(*check_settings_folder(root.location));
    EXPECT_EQ(outcome(AccountStore::lock(root.location, false)), "permission denied");
    fs::create_directories(root.location.folder);
    // A shared lock does not create the lock file, even when the folder is there; a save has to
    // come first.
    EXPECT_EQ(outcome(AccountStore::lock(root.location, false)), "permission denied");
    EXPECT_TRUE(fs::is_empty(root.location.folder));
  }
  ASSERT_TRUE(AccountStore::save(root.location, ComputeAccess::undecided,
                                 ComputeAccess::allow_remote));
  {
    SCOPED_TRACE("shared locks go together");
    // Each call gets a lock of its own, and both live to the end of this block, so the save below
    // conflicts with them although it runs in the same process.
    auto a = AccountStore::lock(root.location, false);
    auto b = AccountStore::lock(root.location, false);
    EXPECT_EQ(outcome(a), "locked");
    EXPECT_EQ(outcome(b), "locked");
    // A writer cannot get in while a reader holds it.
    EXPECT_EQ(outcome(AccountStore::save(root.location, ComputeAccess::allow_remote,
                                         ComputeAccess::local_only)),
              "would block");
  }
  {
    SCOPED_TRACE("another thread of this process holds it exclusively");
    // One promise reports that the thread has tried for its lock, the other keeps the thread, and
    // so the lock, alive until the main thread has asked for it.
    std::promise<void> locked;
    std::promise<void> done;
    std::thread holder([&] {
      auto held = AccountStore::lock(root.location, true);
      // This must not be an ASSERT: leaving the thread early would skip the signal below, and the
      // main thread would wait forever.
      EXPECT_EQ(outcome(held), "locked");
      locked.set_value();
      done.get_future().wait();
    });
    locked.get_future().wait();
    EXPECT_EQ(outcome(AccountStore::lock(root.location, false)), "would block");
    EXPECT_EQ(outcome(AccountStore::lock(root.location, true)), "would block");
    done.set_value();
    // The lock is released when the thread's function returns, so joining first guarantees that it
    // is free for the next request.
    holder.join();
    EXPECT_EQ(outcome(AccountStore::lock(root.location, false)), "locked");
  }
  {
    SCOPED_TRACE("another process holds it");
    // The shell prints the id of the background process and returns at once. Redirecting that
    // process's output keeps it from holding the command's output open while it sleeps.
    const auto started = command_output(fmt::format(
        "flock -x {} sleep 5 >/dev/null 2>&1 & echo $!", shell_quoted(root.lock())));
    ASSERT_TRUE(started.has_value());
    const std::string holder = started->substr(0, started->find('\n'));
    bool held = false;
    // The shell can return before flock has its lock, so this polls, pausing a millisecond between
    // tries. A shared lock won too early is dropped at the end of the statement, which lets the
    // waiting flock in.
    for (int i = 0; i < 5000 && !held; ++i) {
      held = outcome(AccountStore::lock(root.location, false)) == "would block";
      if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(held);
    // Answered while the holder still runs: nothing waited for it.
    EXPECT_TRUE(fs::exists("/proc/" + holder));
    (void)command_output("kill " + holder);
  }
}

TEST(AccountLock, ALockFileReplacedWhileHeldIsRefused) {
  Root root;
  ASSERT_TRUE(AccountStore::save(root.location, ComputeAccess::undecided,
                                 ComputeAccess::allow_remote));
  // The lock file is swapped between the open and the lock (held at flock by strace): the
  // locked file is no longer the one the name leads to.
  auto saving = std::async(std::launch::async, [&] {
    // The delay is in microseconds, so the first flock call is held for three seconds, which is
    // the time available for the swap below.
    return run_tool({"save", root.path, "allow_remote", "local_only"},
                    "-o /dev/null -e trace=flock -e inject=flock:delay_enter=3000000:when=1");
  });
  const int pid = platform::testing::process_of(tool_path(), root.path);
  ASSERT_NE(pid, 0);
  // Once the process is inside flock it has already opened the old file. Swapping earlier would
  // just make it open the new one, and the case would not be tested.
  ASSERT_TRUE(platform::testing::wait_in_call(pid, platform::testing::kFlockCall));
  // The replacement is an empty regular file too, so only its identity can give it away. The
  // rename swaps the name in one step, with no moment at which the lock file is missing.
  write_file(root.path + "/new-lock", "");
  fs::rename(root.path + "/new-lock", root.lock());
  // Waits for the tool to finish. It prints the error's text without the kind, hence the
  // difference from kInvalid.
  EXPECT_EQ(saving.get(), "invalid account compute settings");
  EXPECT_EQ(read_file(root.record()), record_text(kIsolatedKey, "allow_remote"));
}

TEST(AccountStore, TwoProcessesStoringAtOnce) {
  // The order in which the two processes meet is up to the scheduler, so several rounds on new
  // roots give different orders a chance.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Root root;
    const auto out = command_output(fmt::format(
        "ASAN_OPTIONS=detect_leaks=0 {0} save {1} undecided local_only > {1}/a & "
        "ASAN_OPTIONS=detect_leaks=0 {0} save {1} undecided allow_remote > {1}/b & wait",
        shell_quoted(tool_path()), shell_quoted(root.path)));
    ASSERT_TRUE(out.has_value());
    const std::string a = read_file(root.path + "/a");
    const std::string b = read_file(root.path + "/b");
    // The loser either came while the winner held the lock, or after it, when undecided was no
    // longer the stored choice.
    const std::string lost_texts[] = {"account choice changed, reload settings\n",
                                      "would block\n"};
    const auto lost = [&](const std::string& text) {
      return text == lost_texts[0] || text == lost_texts[1];
    };
    EXPECT_TRUE((a == "stored\n" && lost(b)) || (b == "stored\n" && lost(a))) << a << b;
    // The record must hold the choice of the process that was told "stored", not merely one of the
    // two.
    EXPECT_EQ(read_file(root.record()),
              record_text(kIsolatedKey, a == "stored\n" ? "local_only" : "allow_remote"));
  }
}

TEST(AccountStore, KilledAtEverySystemCallOfASave) {
  Root root;
  ASSERT_TRUE(AccountStore::save(root.location, ComputeAccess::undecided,
                                 ComputeAccess::local_only));
  const std::string old_text = record_text(kIsolatedKey, "local_only");
  const std::string new_text = record_text(kIsolatedKey, "allow_remote");
  const std::vector<std::string> args = {"save", root.path, "local_only", "allow_remote"};
  const std::string trace = root.path + "/trace";
  // A complete run under strace supplies the list of calls to die at. It also stores the new
  // choice, so the old record has to be put back before the next run.
  ASSERT_EQ(run_tool(args, "-o " + shell_quoted(trace)), "stored");
  const auto calls = platform::testing::read_request_calls(trace);
  fs::remove(trace);
  // Without a rename in the list the save would not have replaced anything, and the deaths below
  // would prove nothing.
  ASSERT_TRUE(calls.names.contains("rename"));

  // A run that got past the rename leaves the new choice, which would make the next save's
  // expected choice stale. Writing the old text back makes each run start alike.
  const auto reset = [&] { write_file(root.record(), old_text); };
  const auto check = [&] {
    const std::string now = read_file(root.record());
    // The record is whole at any point of death, either old or new; an empty, partial or missing
    // file fails here.
    EXPECT_TRUE(now == old_text || now == new_text) << now;
    for (const std::string& name : root.names()) {
      // A temporary name is ".tmp" and six more characters. The length alone is not enough, since
      // "<key>.json" has ten characters as well.
      const bool temporary = name.size() == 10 && name.starts_with(".tmp");
      EXPECT_TRUE(name == "<key>.json" || name == "<key>.lock" || temporary) << name;
      if (temporary) fs::remove(root.location.folder + "/" + name);
    }
  };
  const int deaths = platform::testing::kill_at_every_call(
      calls,
      [&](const std::string& strace) {
        const std::string out = run_tool(args, strace);
        // No output means the tool died before answering. If it did answer, the death came too
        // late to matter and the answer must be success.
        if (!out.empty()) {
          EXPECT_EQ(out, "stored");
        }
        return out;
      },
      reset, check);
  // Guards against a loop that ends early or kills nothing, which would otherwise pass without
  // testing anything.
  EXPECT_GT(deaths, 10);
}

TEST(AccountStore, KilledAtEverySystemCallOfTheFirstSave) {
  Root root;
  const std::string new_text = record_text(kIsolatedKey, "allow_remote");
  const std::vector<std::string> args = {"save", root.path, "undecided", "allow_remote"};
  const std::string trace = root.path + "/trace";
  ASSERT_EQ(run_tool(args, "-o " + shell_quoted(trace)), "stored");
  const auto calls = platform::testing::read_request_calls(trace);
  fs::remove(trace);

  // Removes the lock file and leftovers along with the record, so each run has to create
  // everything again.
  const auto reset = [&] { fs::remove_all(root.location.folder); };
  const auto check = [&] {
    // No record, or the whole new one.
    if (fs::exists(fs::symlink_status(root.record()))) {
      EXPECT_EQ(read_file(root.record()), new_text);
    }
    // Whatever a dead first save left, the account reads and takes the next save.
    const std::string loaded = outcome(AccountStore::load(root.location));
    EXPECT_TRUE(loaded == "undecided" || loaded == "allow_remote") << loaded;
    // Save needs the choice that is really stored, which depends on whether the run died before or
    // after its rename. The new choice, local_only, differs from both, so this is a real write
    // over the leftovers.
    const ComputeAccess current =
        loaded == "undecided" ? ComputeAccess::undecided : ComputeAccess::allow_remote;
    EXPECT_EQ(outcome(AccountStore::save(root.location, current, ComputeAccess::local_only)), "ok");
  };
  const int deaths = platform::testing::kill_at_every_call(
      calls, [&](const std::string& strace) { return run_tool(args, strace); }, reset, check);
  EXPECT_GT(deaths, 10);
}

TEST(AccountRecord, WrittenFormAndStrictReading) {
  const ComputeAccessRecord record{1, std::string(kIsolatedKey), ComputeAccess::local_only};
  const std::string text = write_compute_access_record(record);
  // The writer gives the object alone; the line feed that ends a saved file is not part of its
  // result.
  EXPECT_EQ(text + "\n", record_text(kIsolatedKey, "local_only"));
  EXPECT_EQ(parse_compute_access_record(text), record);
  struct Row {
    std::string text;
    std::string refusal;
  };
  // Columns count from 1 and name the last character read: 27 is the closing brace, where the
  // missing field shows; 59 is the quote that ends the second "version"; 13 is the digit of -1.
  const std::vector<Row> rows = {
      {"", "expected an object"},
      {"[1,\"k\",\"local_only\"]", "expected an object"},
      {"{\"version\":1,\"account\":\"k\"}", "missing field `compute` at line 1 column 27"},
      {"{\"version\":1,\"account\":\"k\",\"compute\":\"local_only\",\"version\":1}",
       "duplicate field `version` at line 1 column 59"},
      {"{\"version\":-1,\"account\":\"k\",\"compute\":\"local_only\"}",
       "invalid value: integer `-1`, expected u8 at line 1 column 13"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = parse_compute_access_record(row.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), row.refusal);
  }
  // Every prefix of a record is refused.
  for (std::size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(parse_compute_access_record(std::string_view(text).substr(0, n)).has_value());
  }
}

}  // namespace
}  // namespace hv::client
