// The Git runner's added latency: `run_git` of for-each-ref in a small repository beside the same
// Git command started with posix_spawn and waited for directly, in the same run. The ratio of
// the two times is the runner's cost (temporary files, environment, polling every 5 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/process.hpp"
#include "project/exchange/git.hpp"

namespace bench_git {

namespace fs = std::filesystem;
using namespace hv::exchange;

// A bare repository with one commit on refs/heads/main, made once for the run.
const std::string& repository() {
  static const std::string folder = [] {
    std::random_device random;
    const fs::path path =
        fs::temp_directory_path() / fmt::format("hv-git-bench-{:08x}{:08x}", random(), random());
    fs::create_directories(path);
    const std::string f = fs::canonical(path).string();
    HV_CHECK(run_git(f, {"init", "--bare", "--quiet"}, "").has_value(), "git init");
    const auto tree = run_git(f, {"mktree"}, "");
    HV_CHECK(tree.has_value(), "git mktree");
    const auto tree_id = ObjectId::parse(tree->substr(0, 40));
    HV_CHECK(tree_id.has_value(), "a tree id");
    const auto commit = run_git(f,
                                {"-c", "user.name=b", "-c", "user.email=b@example.invalid",
                                 "commit-tree", *tree_id, "-m", "bench"},
                                "");
    HV_CHECK(commit.has_value(), "git commit-tree");
    const auto commit_id = ObjectId::parse(commit->substr(0, 40));
    HV_CHECK(commit_id.has_value(), "a commit id");
    HV_CHECK(run_git(f, {"update-ref", "refs/heads/main", *commit_id}, "").has_value(),
             "git update-ref");
    return f;
  }();
  return folder;
}

void BM_RunGitForEachRef(benchmark::State& state) {
  const std::string& folder = repository();
  for (auto _ : state) {
    auto out = run_git(folder, {"for-each-ref"}, "");
    HV_CHECK(out.has_value() && !out->empty(), "for-each-ref answers");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RunGitForEachRef)->Unit(benchmark::kMillisecond);

// Reference: the same command, spawned and waited for with nothing around it.
void BM_SpawnGitForEachRefDirectly(benchmark::State& state) {
  hv::platform::ChildCommand command;
  command.program = "/usr/bin/git";
  command.arguments = {"--no-pager", "for-each-ref"};
  command.working_folder = repository();
  for (auto _ : state) {
    auto child = hv::platform::Child::start(command);
    HV_CHECK(child.has_value(), "git starts");
    const auto status = child->wait();
    HV_CHECK(status.has_value() && status->success(), "git succeeds");
  }
}
BENCHMARK(BM_SpawnGitForEachRefDirectly)->Unit(benchmark::kMillisecond);

}  // namespace bench_git
