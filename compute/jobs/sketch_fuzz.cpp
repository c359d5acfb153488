// Bytes as a tagged sketch operation: read the sketch from the held content, check its bounds,
// solve it, then solve a shuffled copy and require the same solution to the byte. A sketch that
// reads must also write back to a text that reads as the same sketch.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <variant>

#include "compute/jobs/sketch.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/jobs/solution.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"

namespace {

using hv::jobs::Sketch;
using hv::jobs::Solution;

// A sketch is read only as the payload of a tagged object, so this variant with one alternative
// supplies the object whose "kind" is "sketch".
struct Operation : std::variant<Sketch> {
  using variant::variant;
};

constexpr auto json_shape(std::type_identity<Operation>) {
  using namespace hv::platform::json;
  return tagged<Operation>("Operation", "kind",
                           custom_variant<Sketch>(
                               "sketch", &hv::jobs::deserialize_sketch_content,
                               +[](hv::platform::JsonWriter& w, const Sketch& s) {
                                 hv::platform::write_json_fields(w, s);
                               }));
}

// The solution as text, so that the comparison below also covers the order and form in which it is
// written.
std::string written(const Solution& s) {
  hv::platform::JsonWriter w;
  hv::jobs::serialize_solution_fields(w, s, "kind", "sketch");
  return w.take();
}

// Folds the input bytes into the seed of the shuffle, so a failing input repeats the same shuffle
// in the same build.
std::uint64_t seed_of(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 1469598103934665603u;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto op = hv::platform::read_json<Operation>(bytes);
  if (!op) return 0;
  const Sketch& sketch = std::get<Sketch>(*op);

  hv::platform::JsonWriter w;
  hv::jobs::serialize_sketch_fields(w, sketch, "kind", "sketch");
  auto back = hv::platform::read_json<Operation>(w.text());
  HV_CHECK(back && std::get<Sketch>(*back) == sketch, "a written sketch reads back the same");

  const auto refused = hv::jobs::check_sketch_bounds(sketch);
  // The solve runs even for a refused sketch, because its own first step must give the same
  // refusal as the separate check.
  const auto first = hv::jobs::solve_sketch(sketch);
  if (refused) {
    HV_CHECK(!first && first.error() == *refused, "the solve gives the bounds check's verdict");
    return 0;
  }
  // This also demands that no sum of offsets overflows 64 bits once the bounds check has passed,
  // since solve_sketch answers such an overflow with an error.
  HV_CHECK(first.has_value(), "a sketch within its bounds solves");

  std::mt19937_64 rng(seed_of(bytes));
  Sketch copy = sketch;
  std::shuffle(copy.points.begin(), copy.points.end(), rng);
  // Only the order of the two lists changes, not an id, a relation or the drag, so the sorting by
  // id inside the solve must cancel it.
  std::shuffle(copy.constraints.begin(), copy.constraints.end(), rng);
  const auto second = hv::jobs::solve_sketch(copy);
  HV_CHECK(second.has_value() && *second == *first, "the list order never changes the solution");
  HV_CHECK(written(*second) == written(*first), "equal solutions are written alike");
  return 0;
}
