// Saves and new files under another process's interference, made certain with strace(1):
// delays at chosen system calls, a SIGKILL at every system call of a request, and eight
// writers at once. Every run of a request is one run of part-file-tool.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/stale_files.hpp"
#include "workbench/session/part_files/part_file_save.hpp"
#include "workbench/session/part_files/part_files.hpp"
#include "workbench/session/part_files/testing/file_testing.hpp"

namespace hv::part_files {
namespace {

using internal::digest_of;
namespace fs = std::filesystem;
using internal::read_file;
using internal::ScratchFolder;
using internal::shell_quoted;
using internal::tool_command;
using internal::write_file;

// The tool's one output line (without its line feed); "" when it printed nothing (it was
// killed). `strace` is put in front of the tool's command line when given.
std::string run_tool(const std::vector<std::string>& args, const std::string& strace = {}) {
  std::string command = tool_command(args);
  if (!strace.empty()) {
    command.replace(command.find(' ') + 1, 0, "strace -f -qq " + strace + " ");
  }
  const auto out = internal::command_output(command + " 2>/dev/null || true");
  if (!out || out->empty()) return "";
  return out->substr(0, out->find('\n'));
}

using platform::testing::call_name;
using platform::testing::call_result;
using platform::testing::RequestCalls;

// Traces one run of the tool and splits its system calls at the request's marker.
RequestCalls calls_of_request(const std::vector<std::string>& args, const std::string& trace) {
  (void)run_tool(args, "-o " + shell_quoted(trace));
  return platform::testing::read_request_calls(trace);
}

// Kills the request at every system call (platform::testing::kill_at_every_call); a run that
// completes must have written.
int kill_at_every_call(const RequestCalls& calls, const std::vector<std::string>& args,
                       const std::function<void()>& reset, const std::function<void()>& check) {
  return platform::testing::kill_at_every_call(
      calls,
      [&](const std::string& strace) {
        const std::string out = run_tool(args, strace);
        if (!out.empty()) {
          EXPECT_EQ(out, "Written");
        }
        return out;
      },
      reset, check);
}

// The names beside a target that a dead request may leave: the target, its lock file and
// staged files.
void expect_only_target_lock_and_staged(const ScratchFolder& dir) {
  for (const std::string& name : dir.names()) {
    EXPECT_TRUE(name == "a.hvpart" || name == ".a.hvpart.hv-lock" || internal::is_staged_name(name))
        << name;
  }
}

void remove_staged(const ScratchFolder& dir) {
  for (const std::string& name : dir.names()) {
    if (name.starts_with(".hv-staged-")) fs::remove(dir.at(name));
  }
}

std::string part_like(char fill, std::size_t size) { return std::string(size, fill); }

TEST(SaveRaces, KilledAtEverySystemCallOfASave) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  const std::string old_bytes = part_like('o', 70'000);
  const std::string new_bytes = part_like('n', 90'000);
  write_file(inputs.at("new"), new_bytes);
  const std::vector<std::string> args = {"save", path, inputs.at("new"), digest_of(old_bytes)};
  write_file(path, old_bytes);
  const RequestCalls calls = calls_of_request(args, inputs.at("trace"));
  ASSERT_TRUE(calls.names.contains("rename")) << "the traced save did not run";
  ASSERT_EQ(read_file(path), new_bytes);

  const int deaths = kill_at_every_call(
      calls, args, [&] { write_file(path, old_bytes); },
      [&] {
        const std::string now = read_file(path);
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << now.size() << " bytes";
        expect_only_target_lock_and_staged(dir);
        EXPECT_EQ(fs::file_size(dir.at(".a.hvpart.hv-lock")), 0u);
        // Whatever the dead save left, the next one with the right digest goes through.
        const std::string after = part_like('a', 10);
        const auto saved = save_part_file(path, after, digest_of(now));
        EXPECT_TRUE(saved.has_value()) << file_op_error_text(saved.error());
        EXPECT_EQ(read_file(path), after);
        remove_staged(dir);
      });
  EXPECT_GT(deaths, 20);
}

TEST(SaveRaces, KilledAtEverySystemCallOfANewFile) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  const std::string bytes = part_like('c', 80'000);
  write_file(inputs.at("new"), bytes);
  const std::vector<std::string> args = {"create", path, inputs.at("new")};
  const RequestCalls calls = calls_of_request(args, inputs.at("trace"));
  ASSERT_TRUE(calls.names.contains("link")) << "the traced creation did not run";
  ASSERT_EQ(read_file(path), bytes);

  const int deaths = kill_at_every_call(
      calls, args, [&] { fs::remove(path); },
      [&] {
        // The name is absent or complete.
        if (fs::exists(fs::symlink_status(path))) {
          EXPECT_EQ(read_file(path), bytes);
        }
        expect_only_target_lock_and_staged(dir);
        remove_staged(dir);
      });
  EXPECT_GT(deaths, 8);
}

// The order of the calls that make a request durable, from a trace of one run.
std::vector<std::string> publishing_steps(const std::string& trace, const std::string& target) {
  std::ifstream in(trace);
  std::vector<std::string> steps;
  std::string staged_fd;
  std::string folder_fd;
  for (std::string line; std::getline(in, line);) {
    const std::string name = call_name(line);
    const std::string fd = call_result(line);
    if (name == "openat" && line.find("/.hv-staged-") != std::string::npos &&
        line.find("O_EXCL") != std::string::npos) {
      staged_fd = fd;
    } else if (name == "openat" && line.find("O_DIRECTORY") != std::string::npos) {
      folder_fd = fd;
    } else if (name == "fsync" && !staged_fd.empty() &&
               line.find("fsync(" + staged_fd + ")") != std::string::npos) {
      steps.push_back("sync staged");
      staged_fd.clear();
    } else if (name == "fsync" && !folder_fd.empty() &&
               line.find("fsync(" + folder_fd + ")") != std::string::npos) {
      steps.push_back("sync folder");
    } else if ((name == "rename" || name == "link") &&
               line.find(", \"" + target + "\")") != std::string::npos) {
      steps.push_back(name);
    }
  }
  return steps;
}

TEST(SaveRaces, StagedFileIsFlushedBeforeItsNameAndTheFolderAfter) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  write_file(inputs.at("new"), "new bytes");
  const std::string trace = inputs.at("trace");
  const std::string calls =
      "-o " + shell_quoted(trace) + " -e trace=openat,fsync,rename,link,close";
  ASSERT_EQ(run_tool({"create", path, inputs.at("new")}, calls), "Written");
  EXPECT_EQ(publishing_steps(trace, path),
            (std::vector<std::string>{"sync staged", "link", "sync folder"}));
  ASSERT_EQ(run_tool({"save", path, inputs.at("new"), digest_of("new bytes")}, calls), "Written");
  EXPECT_EQ(publishing_steps(trace, path),
            (std::vector<std::string>{"sync staged", "rename", "sync folder"}));
}

TEST(SaveRaces, AFailedFolderFlushIsReportedWithTheNewBytesInPlace) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  write_file(inputs.at("new"), "new bytes");
  // The first fsync is the staged file's, the second the folder's.
  const std::string fail_second = "-o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=2";
  EXPECT_EQ(run_tool({"create", path, inputs.at("new")}, fail_second),
            path + ": input/output error");
  EXPECT_EQ(read_file(path), "new bytes");
  write_file(inputs.at("newer"), "newer bytes");
  EXPECT_EQ(run_tool({"save", path, inputs.at("newer"), digest_of("new bytes")}, fail_second),
            "Written. " + flush_warning_text(path, {platform::FileErrorKind::system, EIO}));
  EXPECT_EQ(read_file(path), "newer bytes");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".a.hvpart.hv-lock", "a.hvpart"}));
}

// A save whose folder flush fails after the rename has saved: it says so and what the failure
// risks, and the digest of the new bytes is what the next save is checked against.
TEST(FlushFailure, EioOnTheFolderFlushIsASaveWithAWarning) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  write_file(path, "old bytes");
  write_file(inputs.at("new"), "new bytes");
  write_file(inputs.at("newer"), "newer bytes");
  // The first fsync is the staged file's, the second the folder's.
  EXPECT_EQ(run_tool({"save", path, inputs.at("new"), digest_of("old bytes")},
                     "-o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=2"),
            "Written. " + path +
                " is saved, but its folder could not be flushed to the disk (input/output "
                "error): after a power cut or a system crash the file may show its previous "
                "version.");
  EXPECT_EQ(read_file(path), "new bytes");
  EXPECT_EQ(run_tool({"save", path, inputs.at("newer"), digest_of("new bytes")}), "Written");
  EXPECT_EQ(read_file(path), "newer bytes");
  // A failed flush of the staged file itself is still a save that did not happen.
  EXPECT_EQ(run_tool({"save", path, inputs.at("new"), digest_of("newer bytes")},
                     "-o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=1"),
            "Writing the new version of " + path +
                " failed (input/output error); the file was not changed.");
  EXPECT_EQ(read_file(path), "newer bytes");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".a.hvpart.hv-lock", "a.hvpart"}));
}

// Which write call of a traced run (counted from 1) was the first into the staged file; 0 when
// none was.
int first_staged_write(const std::string& trace) {
  std::ifstream in(trace);
  int writes = 0;
  std::string staged_fd;
  for (std::string line; std::getline(in, line);) {
    const std::string name = call_name(line);
    if (name == "openat" && line.find("/.hv-staged-") != std::string::npos) {
      staged_fd = call_result(line);
    } else if (name == "write") {
      ++writes;
      if (!staged_fd.empty() && line.find("write(" + staged_fd + ",") != std::string::npos) {
        return writes;
      }
    }
  }
  return 0;
}

// A save killed at its first write into the staged file leaves that file as it stood then:
// empty, and already with the target's permission bits whatever the umask took at its creation.
TEST(StagedFileMode, TheStagedFileHasTheTargetsModeAtItsFirstWrite) {
  struct Row {
    fs::perms target;
    const char* umask;
  };
  using P = fs::perms;
  const Row rows[] = {
      {P::owner_read | P::owner_write, "022"},
      {P::owner_read | P::owner_write, "077"},
      {P::owner_read | P::owner_write | P::group_read, "022"},
      {P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read, "022"},
      {P::owner_read | P::owner_write | P::group_read | P::others_read, "077"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(
        fmt::format("target {:o}, umask {}", static_cast<unsigned>(row.target), row.umask));
    ScratchFolder dir;
    ScratchFolder inputs;
    const std::string path = dir.at("a.hvpart");
    write_file(inputs.at("new"), "new bytes");
    const auto run = [&](const std::string& strace) {
      write_file(path, "old bytes");
      fs::permissions(path, row.target);
      const std::string command =
          fmt::format("umask {}; {}", row.umask,
                      tool_command({"save", path, inputs.at("new"), digest_of("old bytes")}));
      const std::size_t tool = command.find(shell_quoted(internal::tool_path()));
      const std::string traced =
          command.substr(0, tool) + "strace -f -qq " + strace + " " + command.substr(tool);
      (void)internal::command_output(traced + " 2>/dev/null || true");
    };
    run("-o " + shell_quoted(inputs.at("trace")) + " -e trace=openat,write");
    const int n = first_staged_write(inputs.at("trace"));
    ASSERT_GT(n, 0) << "the traced save wrote nothing into a staged file";
    for (const std::string& name : dir.names()) {
      if (internal::is_staged_name(name)) fs::remove(dir.at(name));
    }
    run(fmt::format("-o /dev/null -e trace=write -e inject=write:signal=KILL:when={}", n));
    std::vector<std::string> staged;
    for (const std::string& name : dir.names()) {
      if (internal::is_staged_name(name)) staged.push_back(name);
    }
    ASSERT_EQ(staged.size(), 1u) << "the save was not killed at the staged file's first write";
    EXPECT_EQ(fs::file_size(dir.at(staged[0])), 0u);
    EXPECT_EQ(fs::status(dir.at(staged[0])).permissions(), row.target);
    EXPECT_EQ(read_file(path), "old bytes");
  }
}

int tool_process(const std::string& needle) {
  return platform::testing::process_of(internal::tool_path(), needle);
}
using platform::testing::kFlockCall;
using platform::testing::kLinkCall;
using platform::testing::wait_in_call;

TEST(SaveRaces, ALockFileReplacedBeforeTheLockIsTakenStopsTheSave) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  const std::string lock = dir.at(".a.hvpart.hv-lock");
  write_file(path, "old");
  write_file(lock, "");
  write_file(inputs.at("new"), "new");
  auto saving = std::async(std::launch::async, [&] {
    return run_tool({"save", path, inputs.at("new"), digest_of("old")},
                    "-o /dev/null -e trace=flock -e inject=flock:delay_enter=3000000:when=1");
  });
  const int pid = tool_process(dir.path);
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(wait_in_call(pid, kFlockCall));
  // The saver holds the old lock file open; another one takes its name.
  write_file(dir.at("other-lock"), "");
  fs::rename(dir.at("other-lock"), lock);
  EXPECT_EQ(saving.get(),
            fmt::format("The lock file {} for {} was removed or replaced while saving, so another "
                        "save could have run at the same time. Nothing was written.",
                        lock, path));
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".a.hvpart.hv-lock", "a.hvpart"}));
}

TEST(SaveRaces, AFileThatAppearsBeforeTheLinkIsLeftAlone) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  write_file(inputs.at("new"), "mine");
  auto creating = std::async(std::launch::async, [&] {
    return run_tool({"create", path, inputs.at("new")},
                    "-o /dev/null -e trace=link -e inject=link:delay_enter=3000000:when=1");
  });
  const int pid = tool_process(dir.path);
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(wait_in_call(pid, kLinkCall));
  write_file(path, "theirs");
  EXPECT_EQ(creating.get(),
            path + " already exists. Files are never overwritten: choose a new name.");
  EXPECT_EQ(read_file(path), "theirs");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.hvpart"}));
}

// Runs eight tools at once, the i-th with inputs/<i>, and gives their output lines.
std::vector<std::string> eight_at_once(const std::string& verb, const std::string& path,
                                       const ScratchFolder& inputs, const std::string& digest) {
  std::string script;
  for (int i = 0; i < 8; ++i) {
    std::vector<std::string> args = {verb, path, inputs.at(std::to_string(i))};
    if (!digest.empty()) args.push_back(digest);
    script += tool_command(args) + " > " + shell_quoted(inputs.at(fmt::format("out{}", i))) + " & ";
  }
  EXPECT_TRUE(internal::command_output(script + "wait").has_value());
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) {
    const std::string out = read_file(inputs.at(fmt::format("out{}", i)));
    lines.push_back(out.substr(0, out.find('\n')));
  }
  return lines;
}

TEST(SaveRaces, EightWritersAtOnceGiveOneWinner) {
  struct Row {
    std::string verb;
    bool existing;                    // a file "old" is there first
    std::vector<std::string> losses;  // what the others may answer, after the path
    std::vector<std::string> names;   // the folder afterwards
  };
  const std::vector<Row> rows = {
      {"save",
       true,
       {" is being saved by another writer.",
        " changed on disk since this part was opened or last saved."},
       {".a.hvpart.hv-lock", "a.hvpart"}},
      {"create",
       false,
       {" already exists. Files are never overwritten: choose a new name."},
       {"a.hvpart"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.verb);
    ScratchFolder dir;
    ScratchFolder inputs;
    const std::string path = dir.at("a.hvpart");
    if (row.existing) write_file(path, "old");
    for (int i = 0; i < 8; ++i) {
      write_file(inputs.at(std::to_string(i)), part_like(static_cast<char>('0' + i), 200'000));
    }
    const auto lines = eight_at_once(row.verb, path, inputs, row.existing ? digest_of("old") : "");
    int winner = -1;
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      if (lines[i] == "Written") {
        EXPECT_EQ(winner, -1);
        winner = i;
        continue;
      }
      bool allowed = false;
      for (const std::string& loss : row.losses) allowed = allowed || lines[i] == path + loss;
      EXPECT_TRUE(allowed) << lines[i];
    }
    ASSERT_NE(winner, -1);
    EXPECT_EQ(read_file(path), part_like(static_cast<char>('0' + winner), 200'000));
    EXPECT_EQ(dir.names(), row.names);
  }
}

// The staged files of ours in the folder.
std::vector<std::string> staged_in(const ScratchFolder& dir) {
  std::vector<std::string> out;
  for (const std::string& name : dir.names()) {
    if (name.starts_with(".hv-staged-")) out.push_back(name);
  }
  return out;
}

// The event-log lines of a write that removed these staged files.
std::vector<std::string> removal_lines(const ScratchFolder& dir,
                                       const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    out.push_back(platform::stale_removal_text({dir.at(name), {}}));
  }
  return out;
}

// Staged files as a kill a while ago leaves them: an empty one goes only once it is older than
// a writer takes to lock it.
void age(const std::string& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    fs::last_write_time(fs::path(folder) / name,
                        fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
}

// Saves and new files killed at every system call: whatever a dead one left, the next write
// into the folder removes, one log line each, and leaves no staged file of its own.
TEST(StaleStagedFiles, TheNextWriteRemovesWhatKilledSavesAndNewFilesLeft) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  const std::string other = dir.at("b.hvpart");
  const std::string old_bytes = part_like('o', 70'000);
  write_file(inputs.at("new"), part_like('n', 90'000));
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::function<void()> reset;
  };
  const std::vector<Row> rows = {
      {"save",
       {"save", path, inputs.at("new"), digest_of(old_bytes)},
       [&] { write_file(path, old_bytes); }},
      {"new file", {"create", path, inputs.at("new")}, [&] { fs::remove(path); }},
  };
  int deaths = 0;
  int left = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.reset();
    const RequestCalls calls = calls_of_request(row.args, inputs.at("trace"));
    deaths += kill_at_every_call(calls, row.args, row.reset, [&] {
      const std::vector<std::string> before = staged_in(dir);
      if (!before.empty()) ++left;
      age(dir.path, before);
      // The next write: a save of the file when it exists, else a new file beside it.
      FileResult next = fs::exists(path)
                            ? handle_file_request(SaveRequest{path, "after", digest_of(read_file(path))})
                            : handle_file_request(CreateNewRequest{other, "other"});
      ASSERT_TRUE(next.has_value()) << file_op_error_text(next.error());
      EXPECT_EQ(std::get<WrittenReply>(*next).cleanup, removal_lines(dir, before));
      EXPECT_EQ(staged_in(dir), std::vector<std::string>{});
      fs::remove(other);
    });
  }
  EXPECT_GE(deaths, 20);
  EXPECT_GT(left, 0) << "no kill left a staged file";
}

// A stale staged file that cannot be removed is a line after the save's own, not a failed save.
TEST(StaleStagedFiles, ARemovalThatFailsIsALineNotAFailedSave) {
  ScratchFolder dir;
  ScratchFolder inputs;
  const std::string path = dir.at("a.hvpart");
  const std::string stale = dir.at(".hv-staged-Dead00.part");
  write_file(path, "old bytes");
  write_file(stale, "a killed save's copy");
  write_file(inputs.at("new"), "new bytes");
  const auto out = internal::command_output(
      tool_command({"save", path, inputs.at("new"), digest_of("old bytes")})
          .insert(std::string("ASAN_OPTIONS=detect_leaks=0 ").size(),
                  "strace -f -qq -o /dev/null -e trace=unlinkat "
                  "-e inject=unlinkat:error=EIO "));
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, "Written\nCould not remove " + stale +
                      ", a staged copy that an interrupted write left: input/output error.\n");
  EXPECT_EQ(read_file(path), "new bytes");
  EXPECT_EQ(read_file(stale), "a killed save's copy");
  EXPECT_EQ(run_tool({"save", path, inputs.at("new"), digest_of("new bytes")}), "Written");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".a.hvpart.hv-lock", "a.hvpart"}));
}

}  // namespace
}  // namespace hv::part_files
