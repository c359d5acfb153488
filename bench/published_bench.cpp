// Reading published history back: `read_published_history` of 1024 commits beside the same two
// `git cat-file --batch` runs alone (through the repository, as the reader makes them), in the
// same run. The difference is the cost of the checks: canonical texts, validation and the id of
// every revision, and the replica that proves the tip. Each revision changes four components.
// The expanded history (commits times the model's compact bytes) may hold 128 MiB, so 1024
// commits carry a model of 1024 components and the 8192-component model 128 commits.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/exchange_history.hpp"
#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/file.hpp"
#include "project/exchange/published.hpp"
#include "project/records/digest.hpp"

namespace bench_published {

using namespace hv::records;
using namespace hv::exchange;
using hv::bench::time_beside;

std::vector<Revision> history(std::size_t components, std::size_t revisions) {
  return hv::bench::exchange_revisions(components, revisions);
}

void BM_ReadPublishedHistory(benchmark::State& state) {
  const auto components = static_cast<std::size_t>(state.range(0));
  const auto commits = static_cast<std::size_t>(state.range(1));
  const std::vector<Revision> revisions = history(components, commits);
  std::random_device random;
  const std::string scratch =
      fmt::format("{}/hv-published-bench-{:08x}", hv::platform::temporary_root(), random());
  const auto repository = Repository::create(scratch);
  HV_CHECK(repository.has_value(), "bench repository");
  HV_CHECK(repository->fast_import(*publication_stream(revisions)).has_value(), "history");
  const auto ids = repository->first_parent_history(**repository->tip());
  HV_CHECK(ids.has_value(), "commit list");
  const std::string first_request = first_batch_request(*ids);
  const auto first = read_first_batch(*ids, *repository->read_batch(first_request));
  HV_CHECK(first.has_value(), "first batch");
  std::size_t read = 0;
  time_beside(
      state,
      [&] {
        const auto history = read_published_history(*repository);
        HV_CHECK(history.has_value(), "the history reads");
        read = history->size();
      },
      [&] {
        HV_CHECK(repository->read_batch(first_request).has_value(), "first batch");
        HV_CHECK(repository->read_batch(first->part_request).has_value(), "second batch");
      });
  (void)hv::platform::remove_tree(scratch);
  HV_CHECK(read == commits, "every commit read");
  state.counters["commits"] = static_cast<double>(commits);
  state.counters["components"] = static_cast<double>(components);
}
BENCHMARK(BM_ReadPublishedHistory)
    ->Args({1024, 1024})
    ->Args({8192, 128})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace bench_published
