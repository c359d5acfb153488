/*
 * Checks the text names of sketch points and the lookups built on point references. Two tests deal
 * with names alone: a table of accepted and refused spellings, then a round trip from reference to
 * name and back. The other two build small sketches with SketchBuilder and compare positions, map
 * order, constraint counts and relation misses with fixed figures. Each test builds its own data,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "workbench/sketch/model.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

TEST(PointRefs, ParseTable) {
  struct Row {
    std::string text;
    std::optional<PointRef> expected;
  };
  // The refused rows are mostly near misses of valid names: wrong case, a leading zero, a sign, a
  // stray space, a missing or extra suffix. 18446744073709551615 is the largest 64-bit number and
  // must parse. One more would wrap to 0, which is refused in its own right, so the row of nines
  // is the one that would expose a parser that wraps.
  const std::vector<Row> rows = {
      {"origin", PointRef::origin()},
      {"P1", PointRef::point(1)},
      {"C12.center", PointRef::center(12)},
      {"R3.sw", PointRef::corner_of(3, WhichCorner::sw)},
      {"R3.se", PointRef::corner_of(3, WhichCorner::se)},
      {"R3.ne", PointRef::corner_of(3, WhichCorner::ne)},
      {"R3.nw", PointRef::corner_of(3, WhichCorner::nw)},
      {"P18446744073709551615", PointRef::point(kMaxU64)},
      {"Origin", std::nullopt},
      {"p1", std::nullopt},
      {"P0", std::nullopt},
      {"P01", std::nullopt},
      {"P+1", std::nullopt},
      {" P1", std::nullopt},
      {"P1 ", std::nullopt},
      {"P1.", std::nullopt},
      {"P", std::nullopt},
      {"P1a", std::nullopt},
      {"C1", std::nullopt},
      {"C1.centre", std::nullopt},
      {"C1.Center", std::nullopt},
      {"R2", std::nullopt},
      {"R2.", std::nullopt},
      {"R2.SW", std::nullopt},
      {"R2.sw.x", std::nullopt},
      {"L2", std::nullopt},
      {".sw", std::nullopt},
      {"P18446744073709551616", std::nullopt},
      {"P99999999999999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    // The quotes make a leading or trailing space visible in a failure message.
    SCOPED_TRACE("\"" + row.text + "\"");
    EXPECT_EQ(parse_point_ref(row.text), row.expected);
  }
}

TEST(PointRefs, EveryNameParsesBack) {
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 rng(33);
  // These sit where the digit count changes and at the very top of the range.
  std::vector<EntityId> numbers = {1, 9, 10, 99, 100, kMaxU64 - 1, kMaxU64};
  for (int i = 0; i < 200; ++i) {
    // The remainder is at most kMaxU64 - 1, so adding 1 gives 1 to kMaxU64 and cannot wrap to 0,
    // which is not a valid number in a name.
    numbers.push_back(1 + rng() % kMaxU64);
    numbers.push_back(1 + rng() % 100000);
  }
  std::vector<PointRef> refs = {PointRef::origin()};
  for (const EntityId n : numbers) {
    refs.push_back(PointRef::point(n));
    refs.push_back(PointRef::center(n));
    for (const WhichCorner c :
         {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
      refs.push_back(PointRef::corner_of(n, c));
    }
  }
  for (const PointRef& ref : refs) {
    const std::string name = point_ref_name(ref);
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_point_ref(name), ref);
  }
  // The round trip would also pass if both functions agreed on a wrong spelling, so one name is
  // pinned literally.
  EXPECT_EQ(point_ref_name(PointRef::corner_of(4, WhichCorner::ne)), "R4.ne");
}

TEST(PointRefs, Positions) {
  internal::SketchBuilder b;
  const EntityId p = b.point(-5, 7);
  const EntityId q = b.point(3, 3);
  const EntityId line = b.line(p, q);
  const EntityId circle = b.circle(10, -20, 40000);
  const EntityId rect = b.rectangle(100, 200, 30, 40);
  // The far corner of this one lies beyond the signed 64-bit range and is expected at kMaxI64 on
  // both axes.
  const EntityId huge = b.rectangle(1'000'000'000'000, 1'000'000'000'000, kMaxU64, kMaxU64);
  // Here the sum just fits: -2^63 + (2^64 - 1) = 2^63 - 1, which is kMaxI64 without clamping.
  // Adding in signed arithmetic after narrowing the width would get it wrong.
  const EntityId low = b.rectangle(-kMaxI64 - 1, -kMaxI64 - 1, kMaxU64, kMaxU64);
  const PartSketch& sketch = b.sketch();
  struct Row {
    std::string name;
    PointRef ref;
    std::optional<Position> expected;
  };
  const std::vector<Row> rows = {
      {"origin", PointRef::origin(), Position{0, 0}},
      {"point", PointRef::point(p), Position{-5, 7}},
      {"centre", PointRef::center(circle), Position{10, -20}},
      {"sw", PointRef::corner_of(rect, WhichCorner::sw), Position{100, 200}},
      {"se", PointRef::corner_of(rect, WhichCorner::se), Position{130, 200}},
      {"ne", PointRef::corner_of(rect, WhichCorner::ne), Position{130, 240}},
      {"nw", PointRef::corner_of(rect, WhichCorner::nw), Position{100, 240}},
      {"ne clamped", PointRef::corner_of(huge, WhichCorner::ne), Position{kMaxI64, kMaxI64}},
      {"ne from the lowest corner", PointRef::corner_of(low, WhichCorner::ne),
       Position{kMaxI64, kMaxI64}},
      {"centre of a rectangle", PointRef::center(rect), std::nullopt},
      {"point of a line", PointRef::point(line), std::nullopt},
      {"corner of a circle", PointRef::corner_of(circle, WhichCorner::sw), std::nullopt},
      {"missing entity", PointRef::point(99), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(point_position(sketch, row.ref), row.expected);
    // Existence must agree with position for every row, including those where the entity is there
    // but has the wrong kind.
    EXPECT_EQ(point_exists(sketch, row.ref), row.expected.has_value());
  }
}

TEST(PointRefs, PointMapAndDiscrepancy) {
  internal::SketchBuilder b;
  const EntityId p = b.point(0, 0);
  const EntityId q = b.point(10, 5);
  b.line(p, q);
  const EntityId rect = b.rectangle(1, 2, 3, 4);
  const EntityId level = b.relate(Horizontal{PointRef::point(p), PointRef::point(q)});
  const EntityId along = b.relate(Distance{Axis::x, PointRef::point(p), PointRef::point(q), 10});
  PartSketch sketch = b.take();

  PointMap map = build_point_map(sketch.entities, sketch.relations);
  std::vector<PointRef> keys;
  for (const auto& [ref, at] : map) {
    keys.push_back(ref);
  }
  // Keys run by entity number and then by corner in the order sw, se, ne, nw. The line adds no key
  // of its own, since it only refers to p and q.
  const std::vector<PointRef> expected_keys = {
      PointRef::point(p), PointRef::point(q), PointRef::corner_of(rect, WhichCorner::sw),
      PointRef::corner_of(rect, WhichCorner::se), PointRef::corner_of(rect, WhichCorner::ne),
      PointRef::corner_of(rect, WhichCorner::nw)};
  EXPECT_EQ(keys, expected_keys);
  EXPECT_EQ(solver_constraint_count(sketch.entities, sketch.relations), 8u);

  // The points are at y 0 and y 5, so the horizontal relation misses by 5, while their x distance
  // is exactly the 10 asked for.
  EXPECT_EQ(relation_discrepancy(sketch.relations[0], map), (RelationMiss{"D5", 5}));
  EXPECT_EQ(relation_discrepancy(sketch.relations[1], map), std::nullopt);
  EXPECT_EQ(level, 5u);
  EXPECT_EQ(along, 6u);

  // A relation that binds the origin adds it at (0, 0) and two constraints.
  sketch.relations.push_back({7, Fixed{PointRef::origin(), Axis::y}});
  map = build_point_map(sketch.entities, sketch.relations);
  EXPECT_EQ(map.begin()->first, PointRef::origin());
  EXPECT_EQ(map.size(), 7u);
  // Three more than before: two for the origin and one for the Fixed relation itself.
  EXPECT_EQ(solver_constraint_count(sketch.entities, sketch.relations), 11u);
}

}  // namespace
}  // namespace hv::sketch
