// Assign runs of the owner killed with SIGKILL at chosen system calls, each in a child process of
// this binary: whatever staged files a dead run left in the project folder or the work files'
// folder, the next Assign removes them and says so, one line each.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/stale_files.hpp"
#include "platform/testing/syscall_trace.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/testing/service_testing.hpp"

namespace hv::collaboration {
namespace {

namespace fs = std::filesystem;
using internal::describe;
using internal::ScratchFolder;
using internal::shell_quoted;
using internal::write_file;

constexpr std::string_view kChildVariable = "HV_COLLAB_CHILD";

// The other half of the kill test, run in a child: HV_COLLAB_CHILD is "PROJECT\nWORK_FILE", and
// the child assigns the leaf in parallel, its work file at WORK_FILE.
TEST(StaleStagedFilesChild, OneAssign) {
  const char* job = std::getenv(std::string(kChildVariable).c_str());
  if (job == nullptr) GTEST_SKIP() << "run by the kill test";
  const std::string text(job);
  const std::string project = text.substr(0, text.find('\n'));
  const std::string work_file = text.substr(text.find('\n') + 1);
  const CollabService service{"owner", project};
  platform::testing::mark_request_start();
  EXPECT_EQ(describe(service.handle(requests::Assign{"agent-1", {"leaf"}, work_file, true})),
            "Assigned " + work_file);
}

// Our hidden staged names in `folder`: the project store's and the shared staged prefix's.
std::vector<std::string> staged_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".tmp") || name.starts_with(".hv-staged-")) out.push_back(name);
  }
  std::ranges::sort(out);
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

TEST(StaleStagedFiles, TheNextWritesRemoveWhatKilledCollaborationRunsLeft) {
  ScratchFolder t;
  const std::string project = t.at("project");
  const std::string work = t.at("work");
  fs::create_directory(work);
  write_file(t.at("model.json"), internal::model_file_text(internal::hinge_model()));
  const CollabService service{"owner", project};
  ASSERT_EQ(describe(service.handle(requests::Create{t.at("model.json")})), "Created");

  int runs = 0;
  const auto child = [&](const std::string& strace) {
    const std::string work_file = fs::path(work) / fmt::format("w-{}.json", runs++);
    // The leak checker cannot run under a tracer.
    return internal::command_output(fmt::format(
        "ASAN_OPTIONS=detect_leaks=0 {}=\"$(printf '%s\\n%s' {} {})\" strace -f -qq {} {} "
        "--gtest_filter=StaleStagedFilesChild.OneAssign >/dev/null 2>&1",
        kChildVariable, shell_quoted(project), shell_quoted(work_file), strace,
        shell_quoted(fs::read_symlink("/proc/self/exe").string())));
  };
  ASSERT_TRUE(child("-o " + shell_quoted(t.at("trace"))).has_value()) << "the traced run failed";
  platform::testing::RequestCalls calls = platform::testing::read_request_calls(t.at("trace"));
  ASSERT_TRUE(calls.names.contains("rename")) << "the traced run did not write";
  // The calls around the staged files: their creation, lock, writes, flushes, names and removal.
  const std::set<std::string> chosen = {"flock", "fchmod", "write", "fsync",
                                        "link",  "rename", "unlink"};
  std::erase_if(calls.names, [&](const std::string& name) { return !chosen.contains(name); });

  int left = 0;
  int next = 0;
  const int deaths = platform::testing::kill_at_every_call(
      calls, [&](const std::string& strace) { return child(strace) ? "done" : ""; }, [] {},
      [&] {
        std::vector<std::string> expected;
        for (const std::string& folder : {work, project}) {
          for (const std::string& name : staged_in(folder)) {
            expected.push_back(platform::stale_removal_text({fs::path(folder) / name, {}}));
          }
          age(folder, staged_in(folder));
        }
        if (!expected.empty()) ++left;
        // The next write of both folders: an Assign of the pin, in parallel.
        const std::string work_file = fs::path(work) / fmt::format("next-{}.json", next++);
        const CollabResult result =
            service.handle(requests::Assign{"agent-2", {"pin"}, work_file, true});
        ASSERT_EQ(describe(result), "Assigned " + work_file);
        EXPECT_EQ(std::get<replies::Assigned>(*result).cleanup, expected);
        EXPECT_EQ(staged_in(work), std::vector<std::string>{});
        EXPECT_EQ(staged_in(project), std::vector<std::string>{});
      });
  EXPECT_GE(deaths, 20);
  EXPECT_GT(left, 0) << "no kill left a staged file";
  RecordProperty("kills", deaths);
  RecordProperty("left", left);
}

}  // namespace
}  // namespace hv::collaboration
