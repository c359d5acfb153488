// The project history at its limits: the "state" digest of a 16 MiB state beside SHA-256 of the
// same compact text, and `Journal::snapshots` of 128 revisions of a 1 MiB model beside writing
// those 128 models compactly (references, same run).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/sha256.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/records/project_file.hpp"

namespace bench_project_history {

using namespace hv::records;

constexpr std::size_t kStateBytes = 16u << 20;
constexpr std::size_t kModelBytes = 1u << 20;

// Root "root" over `count` pins with 64-character ids, values growing with their position.
Model pins(std::size_t count) {
  Model m{"root", {{"root", Shape::Assembly{}}}, {}};
  std::vector<std::string> children;
  for (std::size_t i = 0; i < count; ++i) {
    std::string id = fmt::format("pin-{:060}", i);
    children.push_back(id);
    m.components.push_back(
        {std::move(id), Shape::Pin{static_cast<std::uint32_t>(100000 + i), 20000}});
  }
  m.components[0].shape = Shape::Assembly{std::move(children)};
  return m;
}

// A model of about 1 MiB of compact text.
Model megabyte_model() {
  std::size_t count = 1000;
  while (hv::platform::write_json_compact(pins(count + 100)).size() <= kModelBytes) count += 100;
  return pins(count);
}

// A state of about 16 MiB: the megabyte head and older revisions of a few undo values each.
State big_state() {
  State state;
  state.version = 2;
  state.history.head = {std::string(64, 'c'),
                        {std::string(64, 'b'), "owner", Action::Restore{std::string(64, 'd')},
                         megabyte_model()}};
  std::size_t size = hv::platform::write_json_compact(state).size();
  for (std::size_t r = 0; size < kStateBytes; ++r) {
    Previous p{fmt::format("{:064x}", r), "owner", Action::Restore{std::string(64, 'd')}, {}};
    for (std::size_t k = 1; k <= 4; ++k) {
      p.undo.emplace_back(k + r % 4000, Shape::Pin{static_cast<std::uint32_t>(r + k), 20000});
    }
    size += hv::platform::write_json_compact(p).size() + 1;
    state.history.previous.push_back(std::move(p));
  }
  return state;
}

// 128 genuine revisions of the megabyte model, each changing one pin.
Journal long_journal() {
  Model model = megabyte_model();
  Record first{std::nullopt, "owner", Action::Create{std::string(32, '0')}, model};
  Journal journal{{record_digest(DigestKind::revision, first), first}, {}};
  for (std::uint32_t i = 1; i < 128; ++i) {
    std::get<Shape::Pin>(model.components[1 + i].shape).diameter_um += 1;
    Record next{journal.head.id, "owner", Action::Restore{journal.head.id}, model};
    HV_CHECK(journal.advance({record_digest(DigestKind::revision, next), std::move(next)}),
             "the benchmark journal advances");
  }
  return journal;
}

void BM_StateDigest16MiB(benchmark::State& state) {
  const State s = big_state();
  std::string digest;
  hv::bench::time_beside(
      state, [&] { digest = state_digest(s); },
      [&] { benchmark::DoNotOptimize(hv::platform::sha256_hex(state_to_json(s))); });
  benchmark::DoNotOptimize(digest);
  state.counters["MiB"] = static_cast<double>(state_to_json(s).size()) / (1 << 20);
}
BENCHMARK(BM_StateDigest16MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Snapshots128Of1MiB(benchmark::State& state) {
  const Journal journal = long_journal();
  const auto listed = journal.snapshots();
  HV_CHECK(listed.has_value() && listed->size() == 128, "the benchmark journal lists");
  hv::bench::time_beside(
      state,
      [&] {
        auto list = journal.snapshots();
        benchmark::DoNotOptimize(list);
      },
      [&] {
        for (const Revision& r : *listed) {
          benchmark::DoNotOptimize(hv::platform::write_json_compact(r.record.model));
        }
      });
}
BENCHMARK(BM_Snapshots128Of1MiB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_project_history
