// Validation and the component tree of a model at every limit at once (8192 components, 65536
// children entries, 16384 fits), beside reading the same model's compact text in the same run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/records/model.hpp"
#include "project/records/queries.hpp"
#include "project/records/validation.hpp"

namespace bench_model_validation {

using namespace hv::records;

constexpr std::size_t kSubs = 127;
constexpr std::size_t kParts = kMaxComponents - 1 - kSubs;  // 8064: pins and plates in turn

std::string part(std::size_t i) { return fmt::format("part-{:05}", i); }

// Root "r" holds the sub-assemblies, which share the parts among them in overlapping runs.
Model limit_model() {
  Model m{"r", {}, {}};
  Shape::Assembly root;
  std::size_t entries = kSubs;
  for (std::size_t s = 0; s < kSubs; ++s) {
    Shape::Assembly sub;
    const std::size_t count = (kMaxChildEntries - kSubs) / kSubs + (s == 0 ? 4 : 0);
    for (std::size_t j = 0; j < count; ++j) sub.children.push_back(part((s * 64 + j) % kParts));
    entries += count;
    root.children.push_back(fmt::format("sub-{:03}", s));
    m.components.push_back({root.children.back(), std::move(sub)});
  }
  HV_CHECK(entries == kMaxChildEntries, "the model holds every children entry it may");
  m.components.insert(m.components.begin(), {"r", std::move(root)});
  for (std::size_t i = 0; i < kParts; ++i) {
    m.components.push_back({part(i), i % 2 == 0 ? Shape(Shape::Pin{6000, 20000})
                                                : Shape(Shape::Plate{20000, 20000, 5000, 6010})});
  }
  for (std::size_t k = 0; k < kMaxFits; ++k) {
    const std::size_t pair = k % (kParts / 2);
    m.fits.push_back({part(2 * pair), part(2 * pair + 1), 10});
  }
  HV_CHECK(m.components.size() == kMaxComponents, "the model holds every component it may");
  HV_CHECK(validate_model(m).has_value(), "the limit model is valid");
  return m;
}

const Model& model() {
  static const Model m = limit_model();
  return m;
}

void BM_ValidateModelAtLimits(benchmark::State& state) {
  const Model& m = model();
  for (auto _ : state) benchmark::DoNotOptimize(validate_model(m));
}
BENCHMARK(BM_ValidateModelAtLimits)->Unit(benchmark::kMillisecond);

void BM_ComponentTreeRowsAtLimits(benchmark::State& state) {
  const Model& m = model();
  for (auto _ : state) benchmark::DoNotOptimize(component_tree_rows(m));
}
BENCHMARK(BM_ComponentTreeRowsAtLimits)->Unit(benchmark::kMillisecond);

// Reference: reading the same model from its compact text.
void BM_ReadModelTextAtLimits(benchmark::State& state) {
  const std::string text = hv::platform::write_json_compact(model());
  for (auto _ : state) {
    auto read = parse_model_file(text);
    HV_CHECK(read.has_value(), "the model text reads");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadModelTextAtLimits)->Unit(benchmark::kMillisecond);

}  // namespace bench_model_validation
