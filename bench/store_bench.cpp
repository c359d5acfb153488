// The project store on a 16 MiB and on a 100 KiB "project.json": `tasks` (lock, read, verify)
// and `assign` (the same, then a save), each beside `read_limited` plus SHA-256 of the same file
// (reference, same run).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/sha256.hpp"
#include "project/records/digest.hpp"
#include "project/workflow/store.hpp"

namespace bench_store {

using namespace hv::records;
using namespace hv::workflow;

// Root "root" over `count` blocks with 40-character ids.
Model blocks(std::size_t count) {
  Model m{"root", {{"root", Shape::Assembly{}}}, {}};
  std::vector<std::string> children;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = fmt::format("block-{:034}", i);
    children.push_back(id);
    m.components.push_back(
        {std::move(id), Shape::Block{static_cast<std::uint32_t>(1000 + i), 1000, 1000}});
  }
  m.components[0].shape = Shape::Assembly{std::move(children)};
  return m;
}

// A verified state of about `bytes` of text: the model of `components` blocks as the head, and
// older revisions of four undo values each (not rebuilt by these operations).
State state_of(std::size_t components, std::size_t bytes) {
  State s;
  s.version = 2;
  s.history.head.record = {std::nullopt, "owner", Action::Create{std::string(32, '0')},
                           blocks(components)};
  std::size_t size = state_to_json(s).size();
  for (std::size_t r = 0; size < bytes; ++r) {
    Previous p{fmt::format("{:064x}", r), "owner", Action::Restore{std::string(64, 'd')}, {}};
    for (std::size_t k = 1; k <= 4; ++k) {
      p.undo.emplace_back(k + r % (components - 4),
                          Shape::Block{static_cast<std::uint32_t>(r + k), 1000, 1000});
    }
    size += hv::platform::write_json_compact(p).size() + 1;
    s.history.previous.push_back(std::move(p));
  }
  if (!s.history.previous.empty()) s.history.head.record.parent = s.history.previous.back().id;
  s.history.head.id = record_digest(DigestKind::revision, s.history.head.record);
  return s;
}

std::string make_folder(const State& state, std::string_view name) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / fmt::format("hv-store-bench-{}", name)).string();
  std::filesystem::remove_all(folder);
  ProjectStore store(folder);
  HV_CHECK(store.write_new(state).has_value(), "the benchmark project is written");
  return folder;
}

void reference(const std::string& folder) {
  auto bytes = system_store_files().read_limited(folder + "/project.json", kProjectFileLimit);
  HV_CHECK(bytes.has_value(), "the benchmark project reads");
  benchmark::DoNotOptimize(hv::platform::sha256_hex(*bytes));
}

void run_tasks(benchmark::State& bench, const State& state, std::string_view name) {
  const std::string folder = make_folder(state, name);
  ProjectStore store(folder);
  hv::bench::time_beside(
      bench,
      [&] {
        auto tasks = store.tasks();
        HV_CHECK(tasks.has_value(), "the benchmark tasks read");
        benchmark::DoNotOptimize(tasks);
      },
      [&] { reference(folder); });
}

void run_assign(benchmark::State& bench, const State& state, std::string_view name) {
  const std::string folder = make_folder(state, name);
  ProjectStore store(folder);
  std::size_t next = 1;
  hv::bench::time_beside(
      bench,
      [&] {
        // A part that no open task holds yet: each iteration takes the next block.
        const std::vector<std::string> one{fmt::format("block-{:034}", next++)};
        auto packet = store.assign("worker", one, false);
        HV_CHECK(packet.has_value(), "the benchmark assignment is made");
      },
      [&] { reference(folder); });
}

const State& big() {
  static const State s = state_of(8000, 15u << 20);
  return s;
}
const State& small() {
  static const State s = state_of(200, 100u << 10);
  return s;
}

void BM_StoreTasks16MiB(benchmark::State& b) { run_tasks(b, big(), "tasks-16"); }
void BM_StoreTasks100KiB(benchmark::State& b) { run_tasks(b, small(), "tasks-100"); }
void BM_StoreAssign16MiB(benchmark::State& b) { run_assign(b, big(), "assign-16"); }
void BM_StoreAssign100KiB(benchmark::State& b) { run_assign(b, small(), "assign-100"); }
BENCHMARK(BM_StoreTasks16MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StoreTasks100KiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);
BENCHMARK(BM_StoreAssign16MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StoreAssign100KiB)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}  // namespace bench_store
