// The exchange as the Project panel uses it, for a project of 1,000 revisions and 200
// components: publishing the project into a new exchange folder (plan and publish: the
// replica, the push and the read-back of the plan's standing) and opening a new project folder
// from the exchange (the verified read-back and the store's write), each beside
// `git clone --bare --no-local` of the same exchange repository in the same run: Git's own copy
// of the very history, packed and unpacked, without any of the checks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/exchange_history.hpp"
#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/workflow/store.hpp"

namespace bench_exchange_sync {

using namespace hv;
constexpr std::size_t kComponents = 200;
constexpr std::size_t kRevisions = 1000;

// A scratch folder with the project folder "owner" and the exchange "exchange.git" published
// from it.
struct Scratch {
  std::string root;
  std::string owner;
  std::string exchange;
  Scratch() {
    std::random_device random;
    root = fmt::format("{}/hv-exchange-sync-bench-{:08x}", platform::temporary_root(), random());
    HV_CHECK(platform::make_folder(root).has_value(), "bench folder");
    owner = platform::join_path(root, "owner");
    exchange = platform::join_path(root, "exchange.git");
    const std::vector<records::Revision> revisions =
        bench::exchange_revisions(kComponents, kRevisions);
    records::State state;
    state.version = 2;
    state.history.head = revisions.front();
    for (std::size_t k = 1; k < revisions.size(); ++k) {
      HV_CHECK(state.history.advance(revisions[k]).has_value(), "history");
    }
    workflow::ProjectStore store(owner);
    HV_CHECK(store.write_new(state).has_value(), "the owner's project");
    HV_CHECK(publish_into(exchange), "the first publication");
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { (void)platform::remove_tree(root); }

  [[nodiscard]] bool publish_into(const std::string& folder) const {
    workflow::ProjectStore store(owner);
    const exchange::ExchangeAccess access{*exchange::parse_exchange_location(folder), {}};
    const auto plan = exchange::plan_exchange_publication(store, access);
    return plan && exchange::publish_to_exchange(store, access, plan->digest).has_value();
  }

  // Git's bare clone of the exchange into `folder`.
  void git_clone(const std::string& folder) const {
    platform::ChildCommand command;
    command.program = "/usr/bin/git";
    command.arguments = {"clone", "--bare", "--quiet", "--no-local", exchange, folder};
    platform::RunOptions options;
    options.deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    const auto run = platform::run_child(command, options);
    HV_CHECK(run && run->status.success(), "git clone --bare");
  }

  void clear(const std::string& name) const {
    (void)platform::remove_tree(platform::join_path(root, name));
  }
};

void BM_PublishToNewExchange(benchmark::State& state) {
  const Scratch scratch;
  const std::string target = platform::join_path(scratch.root, "published.git");
  const std::string copy = platform::join_path(scratch.root, "copy.git");
  bench::time_beside_prepared(
      state,
      [&] {
        scratch.clear("published.git");
        scratch.clear("copy.git");
      },
      [&] { HV_CHECK(scratch.publish_into(target), "publish"); }, [&] { scratch.git_clone(copy); });
  state.counters["revisions"] = static_cast<double>(kRevisions);
  state.counters["components"] = static_cast<double>(kComponents);
}
BENCHMARK(BM_PublishToNewExchange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenFromExchange(benchmark::State& state) {
  const Scratch scratch;
  const exchange::ExchangeAccess access{*exchange::parse_exchange_location(scratch.exchange), {}};
  const exchange::ExchangeLink link{scratch.exchange, "", ""};
  const std::string clone = platform::join_path(scratch.root, "clone");
  const std::string copy = platform::join_path(scratch.root, "copy.git");
  bench::time_beside_prepared(
      state,
      [&] {
        scratch.clear("clone");
        scratch.clear("copy.git");
      },
      [&] {
        workflow::ProjectStore store(clone);
        HV_CHECK(exchange::clone_from_exchange(access, link, store).has_value(), "clone");
      },
      [&] { scratch.git_clone(copy); });
  state.counters["revisions"] = static_cast<double>(kRevisions);
  state.counters["components"] = static_cast<double>(kComponents);
}
BENCHMARK(BM_OpenFromExchange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace bench_exchange_sync
