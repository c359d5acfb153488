/*
 * Exercises the slot code from the outside: construction through WireSlot::validate, relations
 * between shapes, outline sampling, measures, and the checks and naming of ids. Most tests are
 * tables whose rows are run by one loop, with the row's name put in the trace so that a failure
 * can be placed. The slots under test go through validate first, usually by way of make_slot, and
 * are then passed to the relation, sampling or measure functions. Lengths are whole nanometres, so
 * the limit cases sit exactly on a bound and one step past it.
 */
#include "compute/profiles/slot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/pattern_ids.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/unique_ids.hpp"

namespace hv::profiles {
namespace {

// This value has no positive counterpart in 64 bits, so a range check that negated or doubled it
// before comparing would overflow.
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

// The defaults form a valid horizontal slot, so a table row states only the fields it changes and
// a refusal can be traced to those changes.
struct SlotInput {
  std::array<End, 2> ends{End{"p0", {0, 0}, "e0"}, End{"p1", {100000, 0}, "e1"}};
  std::array<std::string, 2> sides{"lo", "hi"};
  std::int64_t diameter = 20000;
};

// The ids are fixed, so sampled outlines can be compared with known names. The arguments must
// describe a valid slot, because the result is unwrapped here; tests of refusals call validate
// themselves.
WireSlot make_slot(Point2 a, Point2 b, std::int64_t diameter) {
  auto slot = WireSlot::validate({End{"p0", a, "e0"}, End{"p1", b, "e1"}}, {"lo", "hi"}, diameter);
  EXPECT_TRUE(slot.has_value());
  return *slot;
}

// Rows with two faults pin the order of the checks: ids come before the diameter, and the diameter
// before the test for diagonal ends. Reordering the checks in validate would change the error
// reported for such input even though it would still be refused.
TEST(WireSlotValidate, RefusalsInOrder) {
  struct Case {
    const char* name;
    SlotInput input;
    std::optional<SlotError> error;
  };
  // Starts from a fresh default input on every call, so an edit in one row cannot leak into
  // another.
  const auto with = [](auto edit) {
    SlotInput in;
    edit(in);
    return in;
  };
  using E = SlotError;
  const Case cases[] = {
      {"valid", {}, std::nullopt},
      {"vertical", with([](SlotInput& s) {
         // The centres are only 5 nm apart and the second lies below the first: neither a short
         // distance nor a descending order is refused.
         s.ends[1].center_nm = {0, -5};
       }),
       std::nullopt},
      {"32-byte id", with([](SlotInput& s) { s.sides[1] = std::string(32, 'x'); }), std::nullopt},
      {"33-byte id", with([](SlotInput& s) { s.sides[1] = std::string(33, 'x'); }), E::invalid_id},
      {"bad second centre id before a duplicate",
       with([](SlotInput& s) { s.ends[1].center_id = "p 1"; }), E::invalid_id},
      {"shared centre ids", with([](SlotInput& s) { s.ends[1].center_id = "p0"; }),
       E::duplicate_id},
      {"wall id repeats a centre id", with([](SlotInput& s) { s.ends[1].wall_id = "p0"; }),
       E::duplicate_id},
      // sides[0] is checked before the empty sides[1].
      {"side repeats a centre id, empty last side", with([](SlotInput& s) {
         s.sides[0] = "p0";
         s.sides[1] = "";
       }),
       E::duplicate_id},
      {"empty last side", with([](SlotInput& s) { s.sides[1] = ""; }), E::invalid_id},
      {"ids before the diameter", with([](SlotInput& s) {
         s.ends[0].wall_id = "";
         s.diameter = 5;
       }),
       E::invalid_id},
      {"diameter before diagonal ends", with([](SlotInput& s) {
         s.diameter = 19999;
         s.ends[1].center_nm = {7, 7};
       }),
       E::diameter},
      {"diameter 19999", with([](SlotInput& s) { s.diameter = 19999; }), E::diameter},
      {"diameter -20000", with([](SlotInput& s) { s.diameter = -20000; }), E::diameter},
      {"diameter 2e12 leaves no room", with([](SlotInput& s) {
         // Half of this diameter is 10^12, the whole coordinate range, so only a centre at the
         // origin fits; a centre at x = 1 would reach 10^12 + 1.
         s.diameter = 2000000000000;
         s.ends[1].center_nm = {1, 0};
       }),
       E::coordinates},
      {"diameter 2e12 at the origin twice", with([](SlotInput& s) {
         // With both centres at the origin the shape just fits the range, so the check for equal
         // centres is the one that refuses it.
         s.diameter = 2000000000000;
         s.ends[1].center_nm = {0, 0};
       }),
       E::coincident_centers},
      {"largest acceptable slot", with([](SlotInput& s) {
         // The radius is 999999999999, and adding the centre's x of 1 gives exactly 10^12, which
         // is still allowed.
         s.diameter = 1999999999998;
         s.ends[1].center_nm = {1, 0};
       }),
       std::nullopt},
      {"one nanometre wider", with([](SlotInput& s) {
         // The radius is now 999999999999.5, so the end reaches half a nanometre past 10^12.
         // Halving the diameter with rounding down before adding the centre would lose that half
         // and accept the slot.
         s.diameter = 1999999999999;
         s.ends[1].center_nm = {1, 0};
       }),
       E::coordinates},
      {"h rounded down, at the limit", with([](SlotInput& s) {
         // An odd diameter gives a radius of 500000.5. The centres at 999999499999 reach
         // 999999999999.5, inside the limit, while the next row's 999999500000 reaches
         // 1000000000000.5 and is refused.
         s.diameter = 1000001;
         s.ends[0].center_nm = {-999999499999, 999999499999};
         s.ends[1].center_nm = {999999499999, 999999499999};
       }),
       std::nullopt},
      {"h rounded down, one beyond", with([](SlotInput& s) {
         s.diameter = 1000001;
         s.ends[1].center_nm = {0, -999999500000};
       }),
       E::coordinates},
      {"most negative coordinate", with([](SlotInput& s) {
         s.ends[0].center_nm = {kMin64, 0};
       }),
       E::coordinates},
      {"coincident centres", with([](SlotInput& s) {
         s.ends[1].center_nm = {0, 0};
       }),
       E::coincident_centers},
      {"diagonal", with([](SlotInput& s) {
         // One nanometre off the axis is enough to count as diagonal; there is no tolerance.
         s.ends[1].center_nm = {100000, 1};
       }),
       E::diagonal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = WireSlot::validate(c.input.ends, c.input.sides, c.input.diameter);
    if (c.error) {
      // The assertion must come before error() is read, since there is an error to read only when
      // no slot was made.
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(slot_error_name(result.error()), slot_error_name(*c.error));
    } else {
      ASSERT_TRUE(result.has_value()) << slot_error_name(result.error());
      // The ends come back in the order given, not sorted, so later code has to cope with either
      // order.
      EXPECT_EQ(result->ends, c.input.ends);
      EXPECT_EQ(result->sides, c.input.sides);
      EXPECT_EQ(result->diameter_nm, c.input.diameter);
    }
  }
}

// Only the centres and the diameter are replaced; the ids stay with their position, so e1 still
// belongs to ends[1] after the slot turns from horizontal to vertical. The second call shows that
// the new geometry must pass the same checks as a new slot.
TEST(WireSlotValidate, WithCentersValidatesAgain) {
  const WireSlot slot = make_slot({0, 0}, {100000, 0}, 20000);
  const auto moved = slot.with_centers({Point2{0, 0}, Point2{0, 40000}}, 30000);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->ends[1].center_nm, (Point2{0, 40000}));
  EXPECT_EQ(moved->ends[1].wall_id, "e1");
  EXPECT_EQ(moved->diameter_nm, 30000);
  EXPECT_EQ(slot.with_centers({Point2{0, 0}, Point2{5, 5}}, 20000).error(), SlotError::diagonal);
}

// The table is indexed by the enum's numeric value, so its order must match the order of the
// SlotRelation enumerators, and a new enumerator needs its name at the same index.
const char* relation_name(SlotRelation r) {
  static const char* const kNames[] = {"Apart",    "Tangent", "Overlap",
                                       "Contains", "Within",  "Identical"};
  return kNames[static_cast<int>(r)];
}

// Gives the relation expected when the two arguments are swapped: if a contains b, then b is
// within a. The other relations read the same from both sides.
SlotRelation mirrored(SlotRelation r) {
  if (r == SlotRelation::contains) return SlotRelation::within;
  if (r == SlotRelation::within) return SlotRelation::contains;
  return r;
}

// Covers the borderline between touching, crossing and lying inside. A shape that lies inside
// another but reaches its border counts as tangent, so contains requires a gap all round.
TEST(SlotRelation, Table) {
  const WireSlot wide = make_slot({0, 0}, {100000, 0}, 40000);
  const WireSlot base = make_slot({0, 0}, {100000, 0}, 20000);
  const Capsule wide_c = wide.capsule();
  // A Capsule holds doubled coordinates, so its radius in those units equals the diameter in
  // nanometres, and an odd diameter needs no fraction. A circle is a capsule whose ends coincide:
  // centre (5000, 0) with diameter 20000 becomes both ends at (10000, 0) and radius 20000.
  const auto circle = [](Point2 c, std::int64_t d) {
    return Capsule{{c.x * 2, c.y * 2}, {c.x * 2, c.y * 2}, d};
  };
  // A contour edge is a capsule of radius 0, with its ends doubled like those of the circle.
  const auto edge = [](Point2 p, Point2 q) {
    return Capsule{{p.x * 2, p.y * 2}, {q.x * 2, q.y * 2}, 0};
  };
  struct Case {
    const char* name;
    Capsule first, second;
    SlotRelation expected;
  };
  using R = SlotRelation;
  // The wide slot reaches y = 20000. A circle of radius 10000 centred at y = 10000 touches that
  // border from inside and is tangent; at y = 10001 it crosses and overlaps. Two bare segments
  // that cross are only tangent, as neither has an interior to share.
  const Case cases[] = {
      {"side by side 20000 apart", base.capsule(),
       make_slot({0, 20000}, {100000, 20000}, 20000).capsule(), R::tangent},
      {"side by side 19999 apart", base.capsule(),
       make_slot({0, 19999}, {100000, 19999}, 20000).capsule(), R::overlap},
      {"side by side 20001 apart", base.capsule(),
       make_slot({0, 20001}, {100000, 20001}, 20000).capsule(), R::apart},
      {"end to end, touching", base.capsule(), make_slot({120000, 0}, {200000, 0}, 20000).capsule(),
       R::tangent},
      {"circle on the segment near an end", wide_c, circle({5000, 0}, 20000), R::contains},
      {"circle touching the border from inside", wide_c, circle({50000, 10000}, 20000), R::tangent},
      {"circle crossing the border", wide_c, circle({50000, 10001}, 20000), R::overlap},
      {"circle around the round end", wide_c, circle({-10000, 0}, 20000), R::tangent},
      {"edge ending on the border", wide_c, edge({50000, 20000}, {50000, 90000}), R::tangent},
      {"edge crossing the slot", wide_c, edge({50000, -90000}, {50000, 90000}), R::overlap},
      {"edge inside the slot", wide_c, edge({10000, 5000}, {90000, -5000}), R::contains},
      {"edge along the centre segment", wide_c, edge({0, 0}, {100000, 0}), R::contains},
      {"edge apart", wide_c, edge({0, 20001}, {100000, 20001}), R::apart},
      {"end-swapped copy", base.capsule(), make_slot({100000, 0}, {0, 0}, 20000).capsule(),
       R::identical},
      {"equal radii, one along the other", base.capsule(),
       make_slot({20000, 0}, {80000, 0}, 20000).capsule(), R::tangent},
      {"equal radii, collinear overlap", base.capsule(),
       make_slot({50000, 0}, {150000, 0}, 20000).capsule(), R::overlap},
      {"crossing slots", base.capsule(),
       make_slot({50000, -50000}, {50000, 50000}, 20000).capsule(), R::overlap},
      {"bare segments crossing", edge({0, 0}, {10, 10}), edge({0, 10}, {10, 0}), R::tangent},
      {"bare segments apart", edge({0, 0}, {10, 0}), edge({0, 1}, {10, 1}), R::apart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(relation_name(slot_relation(c.first, c.second)), relation_name(c.expected));
    // The relation seen from the other shape is the mirrored one.
    EXPECT_STREQ(relation_name(slot_relation(c.second, c.first)),
                 relation_name(mirrored(c.expected)));
  }
}

// Turning or mirroring both shapes together must not change their relation, so this catches code
// that treats one axis or direction differently from the other.
TEST(SlotRelation, UnchangedByQuarterTurnsAndMirrors) {
  // The fixed seed repeats the same engine sequence on each run, so a failing pair can be
  // reproduced.
  std::mt19937_64 rng(7);
  // A coarse grid makes touching shapes common.
  std::uniform_int_distribution<std::int64_t> step(-6, 6);
  // Radius 0 is included, so bare segments and single points are drawn too.
  std::uniform_int_distribution<std::int64_t> radius_step(0, 4);
  const auto coord = [&](std::mt19937_64& g) { return step(g) * 10000; };
  const auto radius = [&](std::mt19937_64& g) { return radius_step(g) * 10000; };
  // Maps (x, y) to (-y, x), a counter-clockwise quarter turn that is exact in integers and makes a
  // horizontal capsule vertical.
  const auto turn = [](Capsule c) { return Capsule{{-c.a.y, c.a.x}, {-c.b.y, c.b.x}, c.radius}; };
  const auto mirror = [](Capsule c) { return Capsule{{-c.a.x, c.a.y}, {-c.b.x, c.b.y}, c.radius}; };
  int seen[6] = {};
  for (int i = 0; i < 4000; ++i) {
    // The first shape lies along the x axis, and is a circle when both draws agree. The braces
    // matter: they fix the order of the random draws from left to right, which parentheses would
    // not.
    Capsule a{{coord(rng), 0}, {coord(rng), 0}, radius(rng)};
    Capsule b{{coord(rng), coord(rng)}, {0, 0}, radius(rng)};
    // Odd rounds make the second shape a circle, even rounds a vertical capsule, so neither shape
    // is ever diagonal.
    b.b = i % 2 ? b.a : Point2{b.a.x, coord(rng)};
    const SlotRelation r = slot_relation(a, b);
    ++seen[static_cast<int>(r)];
    ASSERT_EQ(slot_relation(turn(a), turn(b)), r);
    ASSERT_EQ(slot_relation(mirror(a), mirror(b)), r);
    ASSERT_EQ(slot_relation(b, a), mirrored(r));
  }
  // Guards against a run that passes without meeting the interesting cases. Identical is left out
  // because it needs a horizontal and a vertical shape that have both shrunk to the same circle,
  // which the draws seldom give.
  for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 0) << relation_name(SlotRelation(k));
}

// The circle and segment arguments have not passed validate, so these calls check them and may
// return an error. For a circle the whole extent counts: 999999990000 plus the radius 10000 is
// exactly 10^12 and passes, one nanometre more does not.
TEST(WireSlotRelations, CirclesAndSegmentsAreChecked) {
  const WireSlot wide = make_slot({0, 0}, {100000, 0}, 40000);
  EXPECT_EQ(wide.relation_to_circle({5000, 0}, 20000), SlotRelation::contains);
  EXPECT_EQ(wide.relation_to_circle({5000, 0}, 19999).error(), SlotError::diameter);
  EXPECT_EQ(wide.relation_to_circle({999999990000, 0}, 20000), SlotRelation::apart);
  EXPECT_EQ(wide.relation_to_circle({999999990001, 0}, 20000).error(), SlotError::coordinates);
  // A segment has no width, so its end may itself lie on the 10^12 limit. It is tangent because it
  // starts on the slot's border and leads away.
  EXPECT_EQ(wide.relation_to_segment({50000, 20000}, {50000, 1000000000000}),
            SlotRelation::tangent);
  EXPECT_EQ(wide.relation_to_segment({0, 0}, {-1000000000001, 0}).error(), SlotError::coordinates);
  EXPECT_EQ(wide.relation(make_slot({100000, 0}, {0, 0}, 40000)), SlotRelation::identical);
  EXPECT_EQ(wide.relation(make_slot({50000, 0}, {50000, 1}, 20000)), SlotRelation::contains);
}

// Two parallel lists: ids[k] names the edge from vertices[k] to the next vertex, and the last edge
// closes the ring back to the first.
struct Outline {
  std::vector<Point2> vertices;
  std::vector<std::string> ids;
};

Outline outline_of(const WireSlot& slot) {
  Outline o;
  sample_slot_outline(slot, o.vertices, o.ids);
  return o;
}

TEST(SampleSlotOutline, RingAndIds) {
  const WireSlot horizontal = make_slot({0, 0}, {100000, 0}, 20000);
  const Outline h = outline_of(horizontal);
  // Each cap has 16 edges and so 17 points, and the two straight sides join the caps without
  // adding points: 2 × 17 = 34.
  ASSERT_EQ(h.vertices.size(), 34u);
  ASSERT_EQ(h.ids.size(), 34u);
  // The cap around the end with the greater x comes first, from its lowest point.
  EXPECT_EQ(h.vertices[0], (Point2{100000, -10000}));
  EXPECT_EQ(h.vertices[16], (Point2{100000, 10000}));
  EXPECT_EQ(h.vertices[17], (Point2{0, 10000}));
  EXPECT_EQ(h.vertices[33], (Point2{0, -10000}));
  // Edge 16 runs along the top from (100000, 10000) to (0, 10000), hence "hi", and edge 33 closes
  // the ring along the bottom, hence "lo".
  std::vector<std::string> ids(16, "e1");
  ids.push_back("hi");
  ids.insert(ids.end(), 16, "e0");
  ids.push_back("lo");
  EXPECT_EQ(h.ids, ids);
  EXPECT_TRUE(validate_ring(h.vertices).has_value());
  // A positive area means that the ring runs counter-clockwise.
  EXPECT_GT(ring_twice_area(h.vertices), 0);

  // Listing the ends the other way round changes nothing.
  const auto swapped = WireSlot::validate({horizontal.ends[1], horizontal.ends[0]},
                                          horizontal.sides, horizontal.diameter_nm);
  ASSERT_TRUE(swapped.has_value());
  const Outline hs = outline_of(*swapped);
  EXPECT_EQ(hs.vertices, h.vertices);
  EXPECT_EQ(hs.ids, h.ids);

  // A quarter turn of the slot turns its ring point for point; its sides trade places, since
  // sides[0] names the smaller coordinate across the slot.
  const auto vertical = WireSlot::validate({End{"p0", {0, 0}, "e0"}, End{"p1", {0, 100000}, "e1"}},
                                           {"hi", "lo"}, 20000);
  ASSERT_TRUE(vertical.has_value());
  const Outline v = outline_of(*vertical);
  ASSERT_EQ(v.vertices.size(), h.vertices.size());
  for (std::size_t k = 0; k < v.vertices.size(); ++k) {
    EXPECT_EQ(v.vertices[k], (Point2{-h.vertices[k].y, h.vertices[k].x})) << k;
  }
  EXPECT_EQ(v.vertices[0], (Point2{10000, 100000}));
  EXPECT_EQ(v.ids, h.ids);
  // Edge 16 was the top side at y = 10000; the turn takes it to x = -10000, the smaller coordinate
  // across the slot, so it now carries sides[0].
  EXPECT_EQ(v.ids[16], vertical->sides[0]);
}

// The sampler adds to the vectors it is given, so indices here are shifted by the one entry
// already present. The wider diameter takes 64 arc edges instead of 32, which gives 66 vertices
// with the two sides.
TEST(SampleSlotOutline, AppendsAfterExistingEntries) {
  Outline o;
  o.vertices = {{1, 2}};
  o.ids = {"x"};
  const WireSlot slot = make_slot({0, 0}, {0, -100000}, 2047181);
  sample_slot_outline(slot, o.vertices, o.ids);
  ASSERT_EQ(o.vertices.size(), 1u + 66u);
  ASSERT_EQ(o.ids.size(), 1u + 66u);
  EXPECT_EQ(o.vertices[0], (Point2{1, 2}));
  EXPECT_EQ(o.ids[0], "x");
  // The upper end, here ends[0], comes first, from its rightmost point. The radius 1023590.5 is
  // rounded towards zero, not up.
  EXPECT_EQ(o.vertices[1], (Point2{1023590, 0}));
  EXPECT_EQ(o.ids[1 + 32], "lo");
  EXPECT_EQ(o.ids[66], "hi");
}

// The slot reaches 10^12 exactly, so a sample rounded outwards by one nanometre would leave the
// allowed range.
TEST(SampleSlotOutline, LargestSlotStaysInRange) {
  const WireSlot slot = make_slot({0, 0}, {1, 0}, 1999999999998);
  const Outline o = outline_of(slot);
  ASSERT_EQ(o.vertices.size(), 32770u);
  // One flag gathers the result for all 32770 vertices, so a failure gives a single message.
  bool inside = true;
  for (const Point2 p : o.vertices) {
    inside &= p.x >= -1000000000000 && p.x <= 1000000000000 && p.y >= -1000000000000 &&
              p.y <= 1000000000000;
  }
  EXPECT_TRUE(inside);
}

// The terms stay exact integers because π is kept out of them. For a length of 300000 and a
// diameter of 20000 the first is 2 · 300000 · 20000 = 12000000000 and the second is 20000² =
// 400000000. An opening negates both terms but not the depth.
TEST(WireSlotMeasure, TermsAndDepth) {
  const WireSlot h = make_slot({0, 0}, {300000, 0}, 20000);
  const WireSlot v = make_slot({0, 300000}, {0, 0}, 20000);
  struct Case {
    const char* name;
    const WireSlot* slot;
    Role role;
    // Unsigned, so a depth of 2^63 can be passed in. It must be refused by its size, as a
    // conversion to a signed 64-bit type would turn it negative.
    std::uint64_t depth;
    std::optional<Measure> expected;  // nullopt: Depth
  };
  const Measure outline{{12000000000}, {400000000}, 5};
  const Measure opening{{-12000000000}, {-400000000}, 5};
  const Case cases[] = {
      {"outline", &h, Role::outline, 5, outline},
      {"opening", &h, Role::opening, 5, opening},
      {"vertical outline", &v, Role::outline, 5, outline},
      {"depth 1", &h, Role::outline, 1, Measure{{12000000000}, {400000000}, 1}},
      {"depth 1e12", &h, Role::outline, 1000000000000,
       Measure{{12000000000}, {400000000}, 1000000000000}},
      {"depth 0", &h, Role::outline, 0, std::nullopt},
      {"depth 1e12 + 1", &h, Role::outline, 1000000000001, std::nullopt},
      {"depth beyond 63 bits", &h, Role::opening, std::uint64_t{1} << 63, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = c.slot->measure(c.role, c.depth);
    if (c.expected) {
      ASSERT_TRUE(m.has_value());
      EXPECT_TRUE(*m == *c.expected);
    } else {
      ASSERT_FALSE(m.has_value());
      EXPECT_EQ(m.error(), SlotError::depth);
    }
  }
  // The largest slot's terms need more than 64 bits.
  const auto big = make_slot({-1, 0}, {0, 0}, 1999999999998).measure(Role::outline, 1);
  ASSERT_TRUE(big.has_value());
  // Both factors are widened before they are multiplied; a 64-bit product would already have
  // overflowed.
  EXPECT_TRUE(big->diameter_squared_nm2.value == Int128{1999999999998} * Int128{1999999999998});
}

TEST(ValidateUniqueIds, FirstFailingPosition) {
  // The extra field shows that the check takes elements of any type with an id, not just strings.
  struct Cut {
    std::string id;
    int other = 0;
  };
  struct Case {
    const char* name;
    std::vector<Cut> cuts;
    // Counts from zero. For a repeated id it is the later occurrence, so a, b, a fails at 2; with
    // several faults the earliest position is reported.
    std::optional<std::size_t> position;
  };
  const Case cases[] = {
      {"empty", {}, std::nullopt},
      {"distinct", {{"a"}, {"b"}, {"ab"}}, std::nullopt},
      {"repeat", {{"a"}, {"b"}, {"a"}}, 2},
      {"empty id", {{"a"}, {""}}, 1},
      {"33 bytes", {{std::string(33, 'c')}}, 0},
      {"32 bytes", {{std::string(32, 'c')}}, std::nullopt},
      {"not an identifier", {{"a"}, {"b/c"}, {"a"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = validate_unique_ids(c.cuts);
    if (c.position) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().position, *c.position);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

// The first number of the index picks the form: 0 gives "2.0", 1 gives "r1-4", and both 2 and 9
// give "mirror", where the other two numbers are dropped. The wall id leads the result although
// the pattern id is the first argument.
TEST(PatternCopyId, DerivedAndRenamed) {
  struct Case {
    CopyIndex copy;
    const char* id;
  };
  const Case cases[] = {
      {{0, 2, 0}, "h1.p1.2.0"},    {{1, 1, 4}, "h1.p1.r1-4"},          {{2, 0, 0}, "h1.p1.mirror"},
      {{9, 3, 3}, "h1.p1.mirror"}, {{0, 65535, 12}, "h1.p1.65535.12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(derived_wall_id("p1", c.copy, "h1"), c.id);
    // Without renames the id must equal the derived one.
    EXPECT_EQ(pattern_copy_id("p1", std::nullopt, c.copy, "h1"), c.id);
  }
  // A rename is keyed by the copy index together with the wall id and replaces the whole id.
  // Changing either part of the key, as the last two checks do, falls back to the derived id.
  const PatternRenames renames{{{CopyIndex{0, 1, 0}, "h1"}, "left-bore"}};
  EXPECT_EQ(pattern_copy_id("p1", renames, {0, 1, 0}, "h1"), "left-bore");
  EXPECT_EQ(pattern_copy_id("p1", renames, {0, 1, 0}, "h2"), "h2.p1.1.0");
  EXPECT_EQ(pattern_copy_id("p1", renames, {1, 1, 0}, "h1"), "h1.p1.r1-0");
}

}  // namespace
}  // namespace hv::profiles
