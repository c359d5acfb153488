// Building a replica of a long history: `build_replica` of 1024 revisions of an 8192-component
// model, each revision changing four components, beside `git fast-import` of the same stream into
// a fresh bare repository, started directly, in the same run. The difference is the cost of
// writing the stream and of making the replica's repository.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/exchange_history.hpp"
#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "project/exchange/publish.hpp"

namespace bench_publish {

namespace fs = std::filesystem;
using namespace hv::records;
using namespace hv::exchange;
using hv::bench::time_beside;

constexpr std::size_t kComponents = 8192;
constexpr std::size_t kRevisions = 1024;

// Root assembly over plates, pins and blocks; revision k moves four of them.
const std::vector<Revision>& history() {
  static const std::vector<Revision> revisions = [] {
    Model model = hv::bench::exchange_model(kComponents);
    std::vector<Revision> list;
    list.reserve(kRevisions);
    std::string parent;
    for (std::size_t k = 0; k < kRevisions; ++k) {
      for (std::size_t j = 0; k > 0 && j < 4; ++j) {
        (void)hv::bench::move_for_revision(model, k, j);
      }
      Record record{k == 0 ? std::nullopt : std::optional<std::string>(parent), "bench",
                    Action::Restore{"r"}, model};
      parent = fmt::format("{:064x}", k);
      list.push_back({parent, std::move(record)});
    }
    return list;
  }();
  return revisions;
}

void BM_BuildReplica1024Revisions(benchmark::State& state) {
  const auto& revisions = history();
  const auto stream = publication_stream(revisions);
  HV_CHECK(stream.has_value(), "the stream fits the budget");
  std::random_device random;
  const std::string scratch = fmt::format("{}/hv-publish-bench-{:08x}", hv::platform::temporary_root(), random());
  HV_CHECK(hv::platform::make_folder(scratch).has_value(), "scratch folder");
  int run = 0;
  std::string tip;
  time_beside(
      state,
      [&] {
        auto replica = build_replica(revisions);
        HV_CHECK(replica.has_value(), "the replica is built");
        tip = replica->tip().text();
      },
      [&] {
        const std::string repo = fmt::format("{}/direct-{}.git", scratch, run++);
        hv::platform::ChildCommand init;
        init.program = "/usr/bin/git";
        init.arguments = {"init", "--quiet", "--bare", repo};
        HV_CHECK(hv::platform::run_child(init, {})->status.success(), "git init");
        hv::platform::ChildCommand import;
        import.program = "/usr/bin/git";
        import.arguments = {"-C", repo, "fast-import", "--quiet", "--done"};
        import.input = hv::platform::StreamMode::pipe;
        hv::platform::RunOptions options;
        options.input = *stream;
        HV_CHECK(hv::platform::run_child(import, options)->status.success(), "git fast-import");
        (void)hv::platform::remove_tree(repo);
      });
  (void)hv::platform::remove_tree(scratch);
  state.counters["stream_bytes"] = static_cast<double>(stream->size());
  benchmark::DoNotOptimize(tip);
}
BENCHMARK(BM_BuildReplica1024Revisions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_publish
