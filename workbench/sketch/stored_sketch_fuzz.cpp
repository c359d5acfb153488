// Bytes as a stored sketch: entities, relations and a counter. An accepted sketch must pass the
// recheck unchanged, and its loops and profile, and the sentences of any refusal the shared check
// could give for them, must keep their invariants: highlights increasing without repeats,
// messages that start with a capital letter, a profile only with a depth and no problem.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compute/profiles/profile_error.hpp"
#include "platform/check.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/problems.hpp"
#include "workbench/sketch/stored.hpp"

namespace {

using namespace hv::sketch;

// Each read takes bytes off the front of the span, so a value's meaning depends on the reads
// before it. Once the span is empty the reads give zeros, so an input of any length still yields a
// full set of values.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  [[nodiscard]] bool empty() const { return data_.empty(); }
  std::uint8_t u8() {
    if (data_.empty()) {
      return 0;
    }
    const std::uint8_t b = data_.front();
    data_ = data_.subspan(1);
    return b;
  }
  // The first byte read becomes the highest. If the input ends early, the low bytes are zero: a
  // single remaining byte 1 gives 2^56, not 1.
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      v = v << 8 | u8();
    }
    return v;
  }
  // Mostly small or boundary values, sometimes any 64-bit value.
  std::int64_t coordinate() {
    static constexpr std::int64_t kPalette[] = {0,          1,          -1,         1'000'000,
                                                20'000'000, -5'000'000, 1'000'000'000'000,
                                                -1'000'000'000'000};
    // Picks 0 to 199 give multiples of 1,000,000 from -100,000,000 to 99,000,000, so pick 100 is
    // 0. Picks 200 to 247 go through the palette six times, and the last eight picks read eight
    // more bytes.
    const std::uint8_t pick = u8();
    if (pick < 200) {
      return static_cast<std::int64_t>(pick) * 1'000'000 - 100'000'000;
    }
    if (pick < 248) {
      return kPalette[pick % 8];
    }
    return static_cast<std::int64_t>(u64());
  }
  std::uint64_t length() {
    const std::uint8_t pick = u8();
    return pick < 240 ? static_cast<std::uint64_t>(pick) * 500'000 : u64();
  }
  EntityId number(EntityId last) {
    const std::uint8_t pick = u8();
    // With `last` at 3, pick 7 gives 1 + 7 % 3 = 2, so small picks stay within 1 to `last`. The
    // test for zero comes first because `pick % 0` is undefined. The number may belong to an
    // entity of another kind or to none.
    return pick < 250 ? last == 0 ? 0 : 1 + pick % last : u64();
  }
  PointRef point_ref(EntityId last) {
    const std::uint8_t pick = u8();
    switch (pick % 4) {
      case 0:
        return PointRef::origin();
      case 1:
        return PointRef::point(number(last));
      case 2:
        return PointRef::center(number(last));
      default:
        // The low two bits chose the kind, so the corner comes from the next two: pick 7 is kind 3
        // and corner 1.
        return PointRef::corner_of(number(last), static_cast<WhichCorner>(pick / 4 % 4));
    }
  }

 private:
  std::span<const std::uint8_t> data_;
};

void check_problem(const SketchProblem& problem) {
  HV_CHECK(std::ranges::is_sorted(problem.entities), "highlights are increasing");
  // Comparing neighbours finds every repeat only because the list is sorted. An empty list passes
  // both checks.
  HV_CHECK(std::ranges::adjacent_find(problem.entities) == problem.entities.end(),
           "highlights hold each entity once");
  HV_CHECK(!problem.message.empty(), "every problem has a sentence");
  // `islower` is undefined for a negative `char`, hence the cast. Stage 0 is exempt, and a message
  // that starts with a digit passes too.
  HV_CHECK(problem.stage == 0 || !std::islower(static_cast<unsigned char>(problem.message[0])),
           "a rendered problem starts with a capital letter");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in({data, size});
  std::vector<Entity> entities;
  std::vector<SketchRelation> relations;
  EntityId id = 0;
  const std::size_t entity_count = in.u8() % 48;
  // Stopping at the end of the input keeps zeros from filling the remaining count with points at
  // (-100,000,000, -100,000,000).
  for (std::size_t i = 0; i < entity_count && !in.empty(); ++i) {
    const std::uint8_t head = in.u8();
    // Steps of 1 to 3 leave gaps in the numbering. A head of 250 or more on the first entity
    // leaves its number at 0.
    id += head >= 250 ? 0 : 1 + head % 3;  // a repeat now and then
    switch (head % 4) {
      case 0:
        entities.push_back({id, Point{{in.coordinate(), in.coordinate()}}});
        break;
      case 1:
        // `id` has already advanced, so a small pick can name this line itself or an earlier
        // number, but not a later one.
        entities.push_back({id, Line{in.number(id), in.number(id)}});
        break;
      case 2:
        entities.push_back(
            {id, Rectangle{{in.coordinate(), in.coordinate()}, {in.length()}, {in.length()}}});
        break;
      default:
        entities.push_back({id, Circle{{in.coordinate(), in.coordinate()}, in.length()}});
        break;
    }
  }
  const std::size_t relation_count = in.u8() % 8;
  for (std::size_t i = 0; i < relation_count && !in.empty(); ++i) {
    const std::uint8_t head = in.u8();
    // Relations continue the entities' numbering and always advance, so no relation shares a
    // number with an entity here.
    id += 1 + head % 2;
    switch (head % 4) {
      case 0:
        relations.push_back({id, Fixed{in.point_ref(id), static_cast<Axis>(head / 4 % 2)}});
        break;
      case 1:
        relations.push_back({id, Horizontal{in.point_ref(id), in.point_ref(id)}});
        break;
      case 2:
        relations.push_back({id, Vertical{in.point_ref(id), in.point_ref(id)}});
        break;
      default:
        relations.push_back({id, Distance{static_cast<Axis>(head / 4 % 2), in.point_ref(id),
                                          in.point_ref(id), in.coordinate()}});
        break;
    }
  }
  const std::uint8_t counter = in.u8();
  // Small counters land 0 to 3 above the last number given out; the rest can fall anywhere, below
  // it included.
  const std::uint64_t last_id = counter < 250 ? id + counter % 4 : in.u64();

  const auto stored = sketch_from_stored(entities, relations, last_id);
  if (!stored) {
    SketchError error;
    error.kind = SketchErrorKind::inconsistent;
    error.stored = stored.error();
    HV_CHECK(!sketch_error_text(error).empty(), "every refusal has a sentence");
    return 0;
  }
  const std::optional<PartSketch> again = recheck_sketch(*stored);
  // `has_value` must come first, since reading an empty optional is undefined.
  HV_CHECK(again.has_value() && *again == *stored, "an accepted sketch passes the recheck");

  const std::uint8_t depth_pick = in.u8();
  const std::optional<std::uint64_t> depth =
      depth_pick < 128 ? std::optional<std::uint64_t>(in.length()) : std::nullopt;
  const SketchProfile answer = sketch_profile(*stored, depth);
  for (const SketchProblem& problem : answer.problems) {
    check_problem(problem);
  }
  // This holds in one direction only: a missing profile with a depth and no problems is not
  // reported.
  HV_CHECK(!answer.profile || (answer.problems.empty() && depth), "a profile only when valid");
  HV_CHECK(answer.loops == order_loops_outer_first(*stored) || answer.loops.empty(),
           "the profile's loops are the loops in outer-first order");

  // Every refusal the shared check could give for these loops, with numbers in and out of range.
  for (std::uint8_t kind = 0; kind <= 13; ++kind) {
    const auto pick = [&] { return static_cast<std::uint32_t>(in.u8() % 40); };
    // Braces evaluate the four picks from left to right, so the same bytes give the same error
    // under every compiler; parentheses would not promise that.
    const hv::profiles::ProfileError error{static_cast<hv::profiles::ProfileErrorKind>(kind),
                                           pick(), pick(), pick(), pick()};
    check_problem(render_profile_problem(*stored, answer.loops, 1, error));
  }
  return 0;
}
