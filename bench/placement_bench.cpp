// Placement of a model at the component limit whose tree has the most occurrences the expanded
// list may hold (8192 components, 65536 occurrences): `place_layout` and `expand_occurrences`
// together, beside `validate_model` of the same model in the same run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "project/placement/layout.hpp"
#include "project/placement/placement.hpp"
#include "project/records/journal.hpp"
#include "project/records/validation.hpp"

namespace bench_placement {

using namespace hv::records;
using namespace hv::placement;

constexpr std::size_t kUses = 8;                           // uses of the middle assembly "m"
constexpr std::size_t kParts = kMaxComponents - 2;         // 8190 parts, all in "m"
constexpr std::size_t kDirect = 7;                         // parts the root holds directly too

std::string part(std::size_t i) { return fmt::format("part-{:05}", i); }

Transform at(std::uint8_t rotation, std::int64_t x, std::int64_t y, std::int64_t z) {
  return Transform{rotation, {x, y, z}};
}

struct Fixture {
  Model model;
  Layout layout;
};

// "r" holds "m" eight times and seven parts; "m" holds every part: 1 + 8 + 8 * 8190 + 7
// occurrences.
Fixture make_fixture() {
  Fixture f;
  f.model.root = "r";
  Shape::Assembly r;
  Shape::Assembly m;
  Group rg{"r", {}};
  Group mg{"m", {}};
  for (std::size_t u = 0; u < kUses; ++u) {
    r.children.push_back("m");
    rg.slots.push_back({fmt::format("m{}", u), "m",
                        at(static_cast<std::uint8_t>(u * 3), 0, 0,
                           static_cast<std::int64_t>(u) * 100000000)});
  }
  for (std::size_t i = 0; i < kDirect; ++i) {
    r.children.push_back(part(i));
    rg.slots.push_back({fmt::format("d{}", i), part(i), at(0, -1000000, 0, 0)});
  }
  for (std::size_t i = 0; i < kParts; ++i) {
    m.children.push_back(part(i));
    mg.slots.push_back({fmt::format("s{}", i), part(i),
                        at(static_cast<std::uint8_t>(i % 24),
                           static_cast<std::int64_t>(i % 128) * 30000000,
                           static_cast<std::int64_t>(i / 128) * 30000000, 0)});
  }
  f.model.components.push_back({"m", std::move(m)});
  f.model.components.push_back({"r", std::move(r)});
  for (std::size_t i = 0; i < kParts; ++i) {
    f.model.components.push_back({part(i), i % 3 == 0   ? Shape(Shape::Pin{6000, 20000})
                                           : i % 3 == 1 ? Shape(Shape::Block{10000, 8000, 4000})
                                                        : Shape(Shape::Plate{20000, 20000, 5000, 6010})});
  }
  f.layout = Layout{1, graph_fingerprint(f.model), at(0, 0, 0, 0), {mg, rg}};
  return f;
}

const Fixture& fixture() {
  static const Fixture f = make_fixture();
  return f;
}

void BM_PlaceAndExpand8192Components(benchmark::State& state) {
  const Fixture& f = fixture();
  std::size_t listed = 0;
  hv::bench::time_beside(
      state,
      [&] {
        auto placed = place_layout(f.model, f.layout, "bench");
        HV_CHECK(placed.has_value(), "the bench layout places");
        auto list = expand_occurrences(*placed);
        HV_CHECK(list.has_value(), "the bench placement expands");
        listed = list->size();
        benchmark::DoNotOptimize(list);
      },
      [&] { benchmark::DoNotOptimize(validate_model(f.model)); });
  HV_CHECK(listed == 65536, "the bench tree has the most occurrences a list may hold");
}
BENCHMARK(BM_PlaceAndExpand8192Components)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace bench_placement
