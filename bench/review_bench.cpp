// A combined review of 32 returns on a model of 8192 components, beside `validate_model` of the
// merged model (reference, same run).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/time_beside.hpp"
#include "platform/check.hpp"
#include "platform/random.hpp"
#include "project/records/validation.hpp"
#include "project/workflow/assignments.hpp"
#include "project/workflow/review.hpp"

namespace bench_review {

using namespace hv::records;
using namespace hv::workflow;

// The count includes the root, so part numbers run from 1 to 8191.
constexpr std::size_t kComponents = 8192;
constexpr std::size_t kReturns = 32;

std::string part_id(std::size_t i) { return fmt::format("part-{:05}", i); }

// Component i > 0 is a pin, a plate or a block by i mod 3; each pin sits in the plate after it.
Model big_model() {
  // The root takes index 0 with no children yet; its shape is replaced once the list of part ids
  // is complete.
  Model m{"root", {{"root", Shape::Assembly{}}}, {}};
  std::vector<std::string> children;
  for (std::size_t i = 1; i < kComponents; ++i) {
    children.push_back(part_id(i));
    const auto n = static_cast<std::uint32_t>(i);
    switch (i % 3) {
      case 1:
        m.components.push_back({part_id(i), Shape::Pin{8000, 20000 + n}});
        // The last part, 8191 = 3 × 2730 + 1, is a pin with no plate after it. Without the test
        // its fit would name part-08192, which is not in the model.
        if (i + 1 < kComponents) m.fits.push_back({part_id(i), part_id(i + 1), 50});
        break;
      case 2:
        m.components.push_back({part_id(i), Shape::Plate{40000, 30000 + n, 8000, 8100}});
        break;
      default:
        m.components.push_back({part_id(i), Shape::Block{10000 + n, 20000, 5000}});
    }
  }
  m.components[0].shape = Shape::Assembly{std::move(children)};
  return m;
}

struct Setup {
  State state;
  ReviewRequest request;
};

// 32 assignments of 60 parts each; every return changes each block's and plate's width.
Setup setup() {
  auto state = create_project("owner", big_model(), hv::platform::system_random());
  HV_CHECK(state.has_value(), "the benchmark project is created");
  ReviewRequest::Combined combined;
  for (std::size_t r = 0; r < kReturns; ++r) {
    std::vector<std::string> parts;
    // Each return gets its own run of 60 numbers, starting at 1 so that the root is left out:
    // return 0 has 1 to 60, return 31 has 1861 to 1920. A run holds 20 pins, 20 plates and 20
    // blocks.
    for (std::size_t k = 0; k < 60; ++k) parts.push_back(part_id(1 + r * 60 + k));
    auto packet =
        assign_parts(*state, fmt::format("worker-{}", r), parts, false, hv::platform::system_random());
    HV_CHECK(packet.has_value(), "the benchmark parts are assigned");
    // Only widths change, 40 per return and 1280 altogether. Pins and the plates' other figures
    // keep their values, so the fits between them are unaffected.
    for (Component& c : packet->parts) {
      if (auto* b = std::get_if<Shape::Block>(&c.shape)) b->width_um += 1;
      if (auto* p = std::get_if<Shape::Plate>(&c.shape)) p->width_um += 1;
    }
    combined.packets.push_back(std::move(*packet));
  }
  return {std::move(*state), std::move(combined)};
}

void BM_CombinedReview32Of8192(benchmark::State& state) {
  const Setup s = setup();
  // This untimed review proves that the request is accepted and supplies the merged model that the
  // reference validates.
  const auto first = review(s.state, "owner", s.request);
  HV_CHECK(first.has_value(), "the benchmark review succeeds");
  hv::bench::time_beside(
      state,
      [&] {
        auto r = review(s.state, "owner", s.request);
        benchmark::DoNotOptimize(r);
      },
      [&] { benchmark::DoNotOptimize(validate_model(first->proposed.record.model)); });
  state.counters["differences"] = static_cast<double>(first->differences.size());
}
BENCHMARK(BM_CombinedReview32Of8192)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_review
