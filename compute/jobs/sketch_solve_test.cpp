/*
 * Tests the limits, the canonical digest and the offset solver with worked tables, a reference
 * script and random sketches. Small builders give each table row a sketch of its own, so one row
 * cannot disturb the next. The bounds table also runs the solver, which ties its refusals to those
 * of the check. Expected solutions are compared as whole values, the order of their lists
 * included. The random tests each draw from one generator with a written seed, so adding or moving
 * a draw changes the sketches that come after it in that test.
 */
#include "compute/jobs/sketch_solve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compute/jobs/testing/sketch_testing.hpp"
#include "compute/profiles/testing/reference_script.hpp"
#include "platform/hex.hpp"

namespace hv::jobs {

// Failures print the solution as the worker would write it.
void PrintTo(const Solution& s, std::ostream* os) {
  platform::JsonWriter w;
  // The last two arguments put the pair `kind`, `sketch` ahead of the solution's own fields.
  // `written_output` returns this same text, so the list order test compares what is printed here.
  serialize_solution_fields(w, s, "kind", "sketch");
  *os << w.text();
}

void PrintTo(profiles::JobError f, std::ostream* os) { *os << profiles::display_name(f); }

// std::expected lives in std, but its argument Solution makes hv::jobs an associated namespace, so
// googletest finds this overload by argument-dependent lookup. That lookup does not follow the
// implicit using-directive of an unnamed namespace, so the overload has to stay above the one that
// opens below.
void PrintTo(const std::expected<Solution, profiles::JobError>& r, std::ostream* os) {
  if (r) {
    PrintTo(*r, os);
  } else {
    PrintTo(r.error(), os);
  }
}

namespace {

using internal::coincident;
using internal::fixed;
using internal::horizontal;
using internal::offset;
using internal::point;
using internal::vertical;

// The ±10^12 of the sketch limits. The limit itself is accepted on both sides; the tables step
// over it by exactly 1.
constexpr std::int64_t kLimit = 1000000000000;

std::string digest_hex(const Sketch& s) {
  // `hash_sketch` only appends, so opening and finishing the stream falls to the caller. A new
  // stream for each call keeps the digest down to the bytes of one sketch.
  platform::Sha256 stream;
  hash_sketch(s, stream);
  return platform::lower_hex(stream.finish());
}

// ---------------------------------------------------------------------------------------------
// Bounds

Sketch two_points() { return Sketch{{point("A", 0, 0), point("B", 10, 5)}, {}, std::nullopt}; }

// The ids p0, p1 and so on are distinct and valid, so a refusal can come from the count alone.
// With n = 0 the sketch has no points, which is below the lower limit of 1.
Sketch with_points(std::size_t n) {
  Sketch s;
  for (std::size_t i = 0; i < n; ++i) s.points.push_back(point("p" + std::to_string(i), 0, 0));
  return s;
}

// Each constraint states the same equation, x of A is 0, under its own id. The relations therefore
// agree with each other for any n, and the ids c0, c1 and so on cannot meet the point ids A and B.
Sketch with_constraints(std::size_t n) {
  Sketch s = two_points();
  for (std::size_t i = 0; i < n; ++i) {
    s.constraints.push_back(fixed("c" + std::to_string(i), Axis::x, "A", 0));
  }
  return s;
}

// Applies `edit` to a new two-point sketch. The edit runs before this returns, so the lambdas in
// the table may capture `id32` and `id33` by reference.
Sketch edited(std::function<void(Sketch&)> edit) {
  Sketch s = two_points();
  edit(s);
  return s;
}

TEST(CheckSketchBounds, Table) {
  const std::string id32(32, 'a');
  const std::string id33(33, 'a');
  // Each row gives the first limit broken, or none. Rows that break two limits pin the order of
  // the checks: the point with x of 10^12 + 1 wins over the empty id two places later, so points
  // are checked whole, one after the other, and not all ids first.
  const struct {
    const char* name;
    Sketch sketch;
    std::optional<profiles::JobError> expected;
  } rows[] = {
      {"no points", with_points(0), profiles::JobError::bounds},
      {"128 points", with_points(128), std::nullopt},
      {"129 points", with_points(129), profiles::JobError::bounds},
      {"no constraints", two_points(), std::nullopt},
      {"256 constraints", with_constraints(256), std::nullopt},
      {"257 constraints", with_constraints(257), profiles::JobError::bounds},
      {"257 constraints with bad ids is a count failure first", edited([](Sketch& s) {
         // Breaks the count and an id together. The expected `bounds` shows that the counts are
         // looked at before any id.
         s = with_constraints(257);
         s.points[0].id = "";
       }),
       profiles::JobError::bounds},
      {"point id of 32 bytes", edited([&](Sketch& s) { s.points[0].id = id32; }), std::nullopt},
      {"point id of 33 bytes", edited([&](Sketch& s) { s.points[0].id = id33; }),
       profiles::JobError::identity},
      {"empty point id", edited([](Sketch& s) { s.points[0].id = ""; }),
       profiles::JobError::identity},
      {"point id with a blank", edited([](Sketch& s) { s.points[0].id = "a b"; }),
       profiles::JobError::identity},
      {"point id with a slash", edited([](Sketch& s) { s.points[0].id = "a/b"; }),
       profiles::JobError::identity},
      {"constraint id of 33 bytes",
       edited([&](Sketch& s) { s.constraints.push_back(horizontal(id33, "A", "B")); }),
       profiles::JobError::identity},
      {"two points with one id", edited([](Sketch& s) { s.points[1].id = "A"; }),
       profiles::JobError::identity},
      {"ids differ in case only", edited([](Sketch& s) { s.points[1].id = "a"; }), std::nullopt},
      {"constraint id equal to a point id",
       edited([](Sketch& s) { s.constraints.push_back(horizontal("B", "A", "B")); }),
       profiles::JobError::identity},
      {"two constraints with one id", edited([](Sketch& s) {
         // The two relations differ in kind and in axis; the shared id alone makes the sketch
         // invalid.
         s.constraints.push_back(horizontal("c1", "A", "B"));
         s.constraints.push_back(vertical("c1", "A", "B"));
       }),
       profiles::JobError::identity},
      {"coordinates at the limits", edited([](Sketch& s) {
         s.points = {point("A", kLimit, -kLimit), point("B", -kLimit, kLimit)};
       }),
       std::nullopt},
      {"x beyond the limit", edited([](Sketch& s) { s.points[1].xy_nm[0] = kLimit + 1; }),
       profiles::JobError::bounds},
      {"y beyond the lower limit", edited([](Sketch& s) { s.points[1].xy_nm[1] = -kLimit - 1; }),
       profiles::JobError::bounds},
      {"at_nm at the limits", edited([](Sketch& s) {
         s.constraints = {fixed("c1", Axis::x, "A", kLimit), fixed("c2", Axis::y, "A", -kLimit)};
       }),
       std::nullopt},
      {"at_nm beyond the limit",
       edited([](Sketch& s) { s.constraints = {fixed("c1", Axis::y, "A", -kLimit - 1)}; }),
       profiles::JobError::bounds},
      {"delta_nm at the limits", edited([](Sketch& s) {
         // A keeps its start value 0 on both axes, so B is solved to x = 10^12 and y = -10^12.
         // Both lie exactly on the limit, so the solved values are in range as well as the deltas.
         s.constraints = {offset("c1", Axis::x, "A", "B", kLimit),
                          offset("c2", Axis::y, "A", "B", -kLimit)};
       }),
       std::nullopt},
      {"delta_nm beyond the limit",
       edited([](Sketch& s) { s.constraints = {offset("c1", Axis::x, "A", "B", kLimit + 1)}; }),
       profiles::JobError::bounds},
      {"drag on a known point", edited([](Sketch& s) {
         s.drag = Drag{"B", {kLimit, -kLimit}};
       }),
       std::nullopt},
      {"drag on an unknown point", edited([](Sketch& s) {
         s.drag = Drag{"C", {0, 0}};
       }),
       profiles::JobError::identity},
      {"drag beyond the limit", edited([](Sketch& s) {
         s.drag = Drag{"A", {kLimit + 1, 0}};
       }),
       profiles::JobError::bounds},
      {"drag before constraints", edited([](Sketch& s) {
         // The drag names an unknown point, which is `identity`, and the constraint's value is too
         // large, which is `bounds`. Getting `identity` proves that the drag is checked before the
         // constraints.
         s.drag = Drag{"C", {0, 0}};
         s.constraints = {fixed("c1", Axis::x, "A", kLimit + 1)};
       }),
       profiles::JobError::identity},
      {"horizontal A A", edited([](Sketch& s) { s.constraints = {horizontal("c1", "A", "A")}; }),
       std::nullopt},
      {"offset with delta 0",
       edited([](Sketch& s) { s.constraints = {offset("c1", Axis::y, "A", "B", 0)}; }),
       std::nullopt},
      {"fixed on an unknown point",
       edited([](Sketch& s) { s.constraints = {fixed("c1", Axis::x, "C", kLimit + 1)}; }),
       profiles::JobError::identity},
      {"vertical naming an unknown b",
       edited([](Sketch& s) { s.constraints = {vertical("c1", "A", "a")}; }),
       profiles::JobError::identity},
      {"offset naming an unknown a before its delta",
       edited([](Sketch& s) { s.constraints = {offset("c1", Axis::x, "C", "B", kLimit + 1)}; }),
       profiles::JobError::identity},
      {"first point out of range, third with a bad id",
       Sketch{{point("A", kLimit + 1, 0), point("B", 0, 0), point("", 0, 0)}, {}, std::nullopt},
       profiles::JobError::bounds},
      {"unknown point in a relation beside an out-of-range point", edited([](Sketch& s) {
         // The reverse of the usual pairing: here the point gives `bounds` and the relation's
         // unknown C would give `identity`. The point is reached first, so `bounds` is the answer.
         s.points[1].xy_nm[1] = kLimit + 1;
         s.constraints = {coincident("c1", "A", "C")};
       }),
       profiles::JobError::bounds},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_sketch_bounds(row.sketch), row.expected);
    // The solver has to refuse with the same kind as the check. Running it on each row catches a
    // solver that skips the check or reports another failure.
    const auto solved = solve_sketch(row.sketch);
    if (row.expected) {
      EXPECT_EQ(solved, std::unexpected(*row.expected));
    } else {
      // A sketch within the limits gets a value, but this says nothing of its state: a conflict or
      // an out-of-range result would also count as a value here.
      EXPECT_TRUE(solved.has_value());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Digest

TEST(HashSketch, WorkedExampleStreamsItsBytes) {
  // Numbers take eight bytes with the lowest byte first, so 1 is 01 followed by seven zero bytes
  // and -1 is eight ff bytes in two's complement. The id follows its own length, which keeps
  // neighbouring fields from running together.
  const std::string bytes_hex =
      "6876312f736b657463682f"          // hv1/sketch/
      "78792d6f66667365742d6e6d2d7631"  // xy-offset-nm-v1
      "0100000000000000"                // one point
      "0100000000000000"
      "70"                // its id p
      "0100000000000000"  // x 1
      "ffffffffffffffff"  // y -1
      "0000000000000000"  // no constraints
      "00";               // no drag
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < bytes_hex.size(); i += 2) {
    // Two hex digits make one byte: the first pair, 68, is read in base 16 as 104, the letter h.
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(bytes_hex.substr(i, 2), nullptr, 16)));
  }
  // Guards the table above against a lost or extra digit: 11 + 15 bytes of tags, 8 for the point
  // count, 8 + 1 for the id, 16 for the coordinates, 8 for the constraint count and 1 for the drag
  // make 68.
  ASSERT_EQ(bytes.size(), 68u);
  const Sketch s{{point("p", 1, -1)}, {}, std::nullopt};
  EXPECT_EQ(digest_hex(s), platform::lower_hex(platform::sha256(bytes)));
}

// The sketch in the line format of testdata/sketch_digest.py.
std::string oracle_lines(const Sketch& s) {
  std::ostringstream out;
  const auto axis = [](Axis a) { return a == Axis::x ? "x" : "y"; };
  for (const Point& p : s.points) {
    out << "point " << p.id << " " << p.xy_nm[0] << " " << p.xy_nm[1] << "\n";
  }
  for (const Constraint& c : s.constraints) {
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          // The branches must be `if constexpr`: the lambda is compiled once for each kind, and a
          // Fixed has `point` and `at_nm` where the other kinds have `a` and `b`, so an ordinary
          // `if` would not compile.
          if constexpr (std::is_same_v<R, Relation::Fixed>) {
            out << "fixed " << c.id << " " << axis(r.axis) << " " << r.point << " " << r.at_nm;
          } else if constexpr (std::is_same_v<R, Relation::Offset>) {
            out << "offset " << c.id << " " << axis(r.axis) << " " << r.a << " " << r.b << " "
                << r.delta_nm;
          } else {
            // The three kinds left here share the fields a and b and differ just in the word that
            // opens the line.
            const char* name = std::is_same_v<R, Relation::Horizontal> ? "horizontal"
                               : std::is_same_v<R, Relation::Vertical> ? "vertical"
                                                                       : "coincident";
            out << name << " " << c.id << " " << r.a << " " << r.b;
          }
          out << "\n";
        },
        c.relation);
  }
  // A sketch without a drag writes no drag line at all, so the script has to tell the two cases
  // apart by the absence of the line.
  if (s.drag)
    out << "drag " << s.drag->point << " " << s.drag->xy_nm[0] << " " << s.drag->xy_nm[1] << "\n";
  // Closes one sketch. `oracle_digests` joins many sketches into one text, and without this line
  // the points of the next would run on from the last.
  out << "end\n";
  return out.str();
}

// Runs the reference script over `sketches` and gives its digests, one per sketch.
std::vector<std::string> oracle_digests(const std::vector<Sketch>& sketches) {
  std::string text;
  // All sketches go through a single run of the script, so the digests come back in the order of
  // `sketches` and are matched by index.
  for (const Sketch& s : sketches) text += oracle_lines(s);
  return profiles::internal::run_reference_script(HV_TEST_DATA "/sketch_digest.py", text,
                                                  "sketch_digest");
}

// All five kinds, both axes, a drag, and ids whose byte order differs from their numeric one.
Sketch digest_fixture() {
  // The lists are deliberately unsorted: in byte order P10 comes before P2 and c10 before c2.
  // Tests also reach into them by position: points[2] is P1, constraints[0] is c10 and
  // constraints[2] is the horizontal c2. Moving an entry changes what those edits touch, and
  // std::get throws if constraints[2] is no longer a Horizontal.
  return Sketch{
      {point("P2", -7, 1000000000000), point("P10", 3, -4), point("P1", 0, 9)},
      {offset("c10", Axis::y, "P10", "P2", -250), fixed("c1", Axis::x, "P1", -1000000000000),
       horizontal("c2", "P1", "P10"), vertical("c3", "P10", "P2"), coincident("c4", "P2", "P2"),
       fixed("c5", Axis::y, "P2", 42), offset("c6", Axis::x, "P1", "P2", 17)},
      Drag{"P10", {-5, 6}}};
}

TEST(HashSketch, MatchesTheReferenceScript) {
  std::vector<Sketch> sketches = {digest_fixture(), Sketch{{point("p", 1, -1)}, {}, std::nullopt}};
  Sketch no_drag = digest_fixture();
  no_drag.drag.reset();
  sketches.push_back(no_drag);
  // Random sketches, unchecked and with repeated ids allowed, up to the limits.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 6; ++i) {
    internal::RandomShape shape;
    shape.points = 1 + rng() % 128;
    // The remainder runs from 0 to 256, so both an empty constraint list and a full one are
    // possible. The point count above adds 1 because its remainder can be 0.
    shape.constraints = rng() % 257;
    shape.clusters = 1 + rng() % 8;
    shape.grounded = rng() % 4;
    shape.spread = kLimit;
    shape.drag = (i % 2) == 0;
    Sketch s = internal::random_sketch(rng, shape).sketch;
    // Repeats the first point in the last sketch. `check_sketch_bounds` would refuse the repeated
    // id, but `hash_sketch` accepts it. The copy is identical to its original, so it makes no
    // difference which of the two is put first after sorting.
    if (i == 5) s.points.push_back(s.points.front());
    sketches.push_back(std::move(s));
  }
  const std::vector<std::string> expected = oracle_digests(sketches);
  // Stops the test when the script gave too few or too many digests; the loop below would
  // otherwise read past the end of `expected`.
  ASSERT_EQ(expected.size(), sketches.size());
  for (std::size_t i = 0; i < sketches.size(); ++i) {
    SCOPED_TRACE("sketch " + std::to_string(i));
    EXPECT_EQ(digest_hex(sketches[i]), expected[i]);
  }
}

TEST(HashSketch, OrderFreeButNameSensitive) {
  const Sketch base = digest_fixture();
  const std::string digest = digest_hex(base);
  std::mt19937_64 rng(11);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("shuffle " + std::to_string(i));
    EXPECT_EQ(digest_hex(internal::shuffled(base, rng)), digest);
  }
  // Each edit changes one name and leaves the rest alone. Renaming P1 to P3 leaves c1 and others
  // pointing at an unknown id, which is fine here because the sketch is hashed and never checked.
  // A digest that replaced names by positions in the sorted list would miss some of these edits.
  const struct {
    const char* name;
    std::function<void(Sketch&)> edit;
  } renames[] = {
      {"point id", [](Sketch& s) { s.points[2].id = "P3"; }},
      {"constraint id", [](Sketch& s) { s.constraints[0].id = "c11"; }},
      {"reference inside a relation",
       [](Sketch& s) { std::get<Relation::Horizontal>(s.constraints[2].relation).b = "P2"; }},
      {"drag point", [](Sketch& s) { s.drag->point = "P1"; }},
  };
  for (const auto& row : renames) {
    SCOPED_TRACE(row.name);
    // Starts again from `base`, so each digest differs from the original by one edit and not by
    // the sum of those before it.
    Sketch s = base;
    row.edit(s);
    EXPECT_NE(digest_hex(s), digest);
  }
}

// ---------------------------------------------------------------------------------------------
// Solver

Solution solved(std::vector<Point> points, std::vector<Freedom> free = {},
                std::vector<Cycle> redundant = {}) {
  // The rows leave out the lists they expect to be empty. Points must be given in ascending id
  // order, since the comparison is by position.
  return Solution{Solution::Solved{std::move(points), std::move(free), std::move(redundant)}};
}

Solution conflict(std::vector<Cycle> cycles, std::vector<Cycle> redundant = {}) {
  return Solution{Solution::Conflict{std::move(cycles), std::move(redundant)}};
}

// Four relations for four unknowns, so nothing is free and no loop forms. c1 and c2 put A at (0,
// 0), c3 gives B x = 0 + 30 and c4 gives B the y of A, which moves B from its drawn (10, 5) to
// (30, 0). One relation more closes a loop.
Sketch fully_fixed() {
  return Sketch{{point("A", 0, 0), point("B", 10, 5)},
                {fixed("c1", Axis::x, "A", 0), fixed("c2", Axis::y, "A", 0),
                 offset("c3", Axis::x, "A", "B", 30), horizontal("c4", "A", "B")},
                std::nullopt};
}

// Works on its own copy of the sketch. Without a `drag` argument the sketch keeps the drag it
// already had.
Sketch plus(Sketch s, std::vector<Constraint> more, std::optional<Drag> drag = std::nullopt) {
  for (Constraint& c : more) s.constraints.push_back(std::move(c));
  if (drag) s.drag = drag;
  return s;
}

// The relation ties y alone. P keeps its 7 as the group's anchor and Q moves from 1 to 7, while on
// x each point stays a group of its own.
Sketch free_pair() {
  return Sketch{{point("P", 5, 7), point("Q", 9, 1)}, {horizontal("h", "P", "Q")}, std::nullopt};
}

// Each input is within its limit, so the bounds check passes. The sum is not: A is at x = 10^12
// and B at 10^12 + 1, which only the solver can see.
Sketch at_the_edge() {
  return Sketch{{point("A", 0, 0), point("B", 0, 0)},
                {fixed("c1", Axis::x, "A", kLimit), offset("c2", Axis::x, "A", "B", 1)},
                std::nullopt};
}

Sketch one_point(Constraint c) { return Sketch{{point("A", 4, 6)}, {std::move(c)}, std::nullopt}; }

// c1 and c2 tie A and B to the ground 10 apart, and c3 asks for `delta` between them, so the loop
// misses by |10 - delta|: 0 for a delta of 10 and 2 for 12. No relation touches y.
Sketch ground_loop(std::int64_t delta) {
  return Sketch{{point("A", 0, 0), point("B", 10, 5)},
                {fixed("c1", Axis::x, "A", 0), fixed("c2", Axis::x, "B", 10),
                 offset("c3", Axis::x, "A", "B", delta)},
                std::nullopt};
}

TEST(SolveSketch, Table) {
  // The loop that a second offset from A to B closes in `fully_fixed`: c3 is already in the
  // forest, c5 is the extra relation. Its discrepancy is 0 when c5 also says 30.
  const Cycle c3c5{Axis::x, {"c3", "c5"}, 0};
  const std::vector<Point> ab = {point("A", 0, 0), point("B", 30, 0)};
  // A discrepancy is the size of the gap, without a sign. Against c3's 30, a c5 of 20 misses by
  // 10; a c5 of 30 from B to A puts B at -30 and misses by 60. In the drag row Q is pulled to (20,
  // 3): its group comes first on each axis, is anchored at Q instead of the lowest id, and takes P
  // along to y = 3.
  const struct {
    const char* name;
    Sketch sketch;
    std::expected<Solution, profiles::JobError> expected;
  } rows[] = {
      {"fully fixed", fully_fixed(), solved(ab)},
      {"redundant", plus(fully_fixed(), {offset("c5", Axis::x, "A", "B", 30)}),
       solved(ab, {}, {c3c5})},
      {"second redundant traced through the forest only",
       plus(fully_fixed(),
            {offset("c5", Axis::x, "A", "B", 30), offset("c6", Axis::x, "A", "B", 30)}),
       solved(ab, {}, {c3c5, {Axis::x, {"c3", "c6"}, 0}})},
      {"conflict", plus(fully_fixed(), {offset("c5", Axis::x, "A", "B", 20)}),
       conflict({{Axis::x, {"c3", "c5"}, 10}})},
      {"conflict walked from the other end",
       plus(fully_fixed(), {offset("c5", Axis::x, "B", "A", 30)}),
       conflict({{Axis::x, {"c3", "c5"}, 60}})},
      {"conflict on y keeps the redundant x loop",
       plus(fully_fixed(),
            {offset("c5", Axis::x, "A", "B", 30), offset("c6", Axis::y, "A", "B", -3)}),
       conflict({{Axis::y, {"c4", "c6"}, 3}}, {c3c5})},
      {"loop through the ground", ground_loop(10),
       solved({point("A", 0, 0), point("B", 10, 5)}, {{Axis::y, "A", {"A"}}, {Axis::y, "B", {"B"}}},
              {{Axis::x, {"c1", "c2", "c3"}, 0}})},
      {"loop through the ground that fails", ground_loop(12),
       conflict({{Axis::x, {"c1", "c2", "c3"}, 2}})},
      {"free groups", free_pair(),
       solved({point("P", 5, 7), point("Q", 9, 7)},
              {{Axis::x, "P", {"P"}}, {Axis::x, "Q", {"Q"}}, {Axis::y, "P", {"P", "Q"}}})},
      {"no constraints: one group per point and axis, x first",
       Sketch{{point("Q", 9, 1), point("P", 5, 7)}, {}, std::nullopt},
       solved({point("P", 5, 7), point("Q", 9, 1)}, {{Axis::x, "P", {"P"}},
                                                     {Axis::x, "Q", {"Q"}},
                                                     {Axis::y, "P", {"P"}},
                                                     {Axis::y, "Q", {"Q"}}})},
      {"drag", plus(free_pair(), {}, Drag{"Q", {20, 3}}),
       solved({point("P", 5, 3), point("Q", 20, 3)},
              {{Axis::x, "Q", {"Q"}}, {Axis::x, "P", {"P"}}, {Axis::y, "Q", {"P", "Q"}}})},
      {"drag on a point fixed on both axes", plus(fully_fixed(), {}, Drag{"B", {-8, 99}}),
       solved(ab)},
      {"out of range", at_the_edge(), Solution{Solution::OutOfRange{"B", Axis::x}}},
      {"out of range hidden by a conflict",
       plus(at_the_edge(),
            {offset("c3", Axis::y, "A", "B", 5), offset("c4", Axis::y, "B", "A", 5)}),
       conflict({{Axis::y, {"c3", "c4"}, 10}})},
      {"horizontal A A", one_point(horizontal("c1", "A", "A")),
       solved({point("A", 4, 6)}, {{Axis::x, "A", {"A"}}, {Axis::y, "A", {"A"}}},
              {{Axis::y, {"c1"}, 0}})},
      {"coincident A A", one_point(coincident("c1", "A", "A")),
       solved({point("A", 4, 6)}, {{Axis::x, "A", {"A"}}, {Axis::y, "A", {"A"}}},
              {{Axis::x, {"c1"}, 0}, {Axis::y, {"c1"}, 0}})},
      {"offset x A A 5", one_point(offset("c1", Axis::x, "A", "A", 5)),
       conflict({{Axis::x, {"c1"}, 5}})},
      {"refused by the bounds check", plus(fully_fixed(), {horizontal("A", "A", "B")}),
       std::unexpected(profiles::JobError::identity)},
      {"ids in byte order, not numeric order",
       Sketch{{point("P2", 0, 0), point("P10", 1, 1), point("P1", 2, 2)},
              {offset("c2", Axis::x, "P1", "P10", 5), offset("c10", Axis::x, "P1", "P10", 5)},
              std::nullopt},
       solved({point("P1", 2, 2), point("P10", 7, 1), point("P2", 0, 0)},
              {{Axis::x, "P1", {"P1", "P10"}},
               {Axis::x, "P2", {"P2"}},
               {Axis::y, "P1", {"P1"}},
               {Axis::y, "P10", {"P10"}},
               {Axis::y, "P2", {"P2"}}},
              {{Axis::x, {"c10", "c2"}, 0}})},
      {"out of range on x is found before a lower id on y",
       Sketch{{point("A", 0, 0), point("B", 0, 0), point("C", 0, 0)},
              {fixed("c1", Axis::y, "A", kLimit), offset("c2", Axis::y, "A", "B", 1),
               fixed("c3", Axis::x, "B", kLimit), offset("c4", Axis::x, "B", "C", 1)},
              std::nullopt},
       Solution{Solution::OutOfRange{"C", Axis::x}}},
      {"out of range in the ground's tree is found before a free group's",
       Sketch{{point("A", kLimit, 0), point("B", 0, 0), point("C", 0, 0), point("D", 0, 0)},
              {offset("c1", Axis::x, "A", "B", 1), fixed("c2", Axis::x, "D", kLimit),
               offset("c3", Axis::x, "D", "C", 1)},
              std::nullopt},
       Solution{Solution::OutOfRange{"C", Axis::x}}},
      {"out of range through the drag",
       Sketch{{point("A", 0, 0), point("B", 0, 0)},
              {offset("c1", Axis::y, "B", "A", -1)},
              Drag{"B", {0, -kLimit}}},
       Solution{Solution::OutOfRange{"A", Axis::y}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Compares the whole result, so a wrong group order, a missing redundant loop or a different
    // failure kind all show up here.
    EXPECT_EQ(solve_sketch(row.sketch), row.expected);
  }
}

TEST(WalkOffsets, ReportsOverflowAsBounds) {
  // A chain 0 - 1 - 2 with steps of 2^62: from node 2 the sum reaches -2^63 exactly, from node 0
  // it would pass 2^63 - 1.
  const std::int64_t big = std::int64_t{1} << 62;
  // Edges and reach records hold pointers to this string, not copies of it, so it must outlive the
  // graph and both results.
  const std::string id = "e";
  OffsetGraph graph(3);
  // A relation is entered twice, once at each end and with opposite signs, so a walk can cross it
  // either way.
  graph[0].push_back({&id, 1, big});
  graph[1].push_back({&id, 0, -big});
  graph[1].push_back({&id, 2, big});
  graph[2].push_back({&id, 1, -big});
  // Node 1 gets 2^62, which fits; node 2 would need 2^62 + 2^62 = 2^63, one more than the largest
  // signed 64-bit value.
  const auto from_zero = walk_offsets(graph, 0, 0);
  ASSERT_FALSE(from_zero.has_value());
  EXPECT_EQ(from_zero.error(), profiles::JobError::bounds);
  // Downwards there is room for one more: node 1 gets -2^62 and node 0 gets -2^63, the smallest
  // value. A check that refused sums by their magnitude would fail here.
  const auto from_two = walk_offsets(graph, 2, 0);
  ASSERT_TRUE(from_two.has_value());
  EXPECT_EQ((*from_two)[0].value, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ((*from_two)[0].parent, 1u);
  EXPECT_EQ((*from_two)[2].constraint, nullptr);
  // Compares addresses: the record must point at the very string the edge named.
  EXPECT_EQ((*from_two)[1].constraint, &id);
}

// ---------------------------------------------------------------------------------------------
// Properties over random sketches up to the limits

internal::RandomShape random_shape(std::mt19937_64& rng, int round) {
  internal::RandomShape shape;
  // Every fifth round, starting with round 0, uses the full 128 points and 256 constraints. The
  // others draw 1 to 128 points and 0 to 256 constraints.
  shape.points = round % 5 == 0 ? 128 : 1 + rng() % 128;
  shape.constraints = round % 5 == 0 ? 256 : rng() % 257;
  shape.clusters = 1 + rng() % 12;
  shape.grounded = rng() % 6;
  // Two of the four entries are 0, so about half the rounds get no noise. That keeps solved
  // sketches frequent enough for the count at the end of the list order test.
  shape.noise = std::array{0, 0, 4, 60}[rng() % 4];
  shape.drag = (rng() & 1) != 0;
  return shape;
}

std::string written_output(const Solution& s) {
  std::ostringstream out;
  PrintTo(s, &out);
  return out.str();
}

TEST(SolveSketch, ListOrderNeverChangesTheSolution) {
  std::mt19937_64 rng(2024);
  // Counts rounds by the index of the state inside Solution: 0 is solved and 1 is conflict.
  std::map<std::size_t, int> states;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Sketch sketch = internal::random_sketch(rng, random_shape(rng, round)).sketch;
    const auto expected = solve_sketch(sketch);
    // The random sketches have to pass the bounds check. A refusal would be equal for each shuffle
    // and would prove nothing about order, so it ends the test.
    ASSERT_TRUE(expected.has_value());
    ++states[expected->index()];
    const std::string written = written_output(*expected);
    for (int i = 0; i < 3; ++i) {
      const auto again = solve_sketch(internal::shuffled(sketch, rng));
      ASSERT_TRUE(again.has_value());
      EXPECT_EQ(written_output(*again), written);
      EXPECT_EQ(again, expected);
    }
    // The order inside a solution is part of its value.
    if (const auto* s = std::get_if<Solution::Solved>(&*expected); s && s->free.size() > 1) {
      // Shows that the equality used above can see order. With one group the swap would change
      // nothing, hence the size condition. If these two compared equal, the shuffles could pass
      // while the groups moved about.
      Solution swapped = *expected;
      auto& free = std::get<Solution::Solved>(swapped).free;
      std::swap(free.front(), free.back());
      EXPECT_NE(swapped, *expected);
    }
    if (const auto* c = std::get_if<Solution::Conflict>(&*expected)) {
      Solution swapped = *expected;
      auto& ids = std::get<Solution::Conflict>(swapped).cycles.front().constraints;
      // A loop may consist of one relation, such as an offset from a point to itself, and then
      // there is nothing to swap.
      if (ids.size() > 1) {
        std::swap(ids.front(), ids.back());
        EXPECT_NE(swapped, *expected);
      }
      EXPECT_FALSE(c->cycles.empty());
    }
  }
  // The generator reaches both the solved and the conflict state.
  EXPECT_GT(states[0], 10);
  // Of the 150 rounds more than 10 must end in each of the two states. A change to the generator
  // that made one of them rare would otherwise leave it untested without a sign.
  EXPECT_GT(states[1], 10);
}

// The equation a constraint states on one axis holds on the solved points.
bool holds(const Constraint& c, const std::map<std::string, std::array<std::int64_t, 2>>& at) {
  return std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Relation::Fixed>) {
          // `at()` throws on an unknown id, so a point missing from the solution ends the test
          // instead of reading as zero.
          return at.at(r.point)[r.axis == Axis::x ? 0 : 1] == r.at_nm;
        } else if constexpr (std::is_same_v<R, Relation::Horizontal>) {
          return at.at(r.a)[1] == at.at(r.b)[1];
        } else if constexpr (std::is_same_v<R, Relation::Vertical>) {
          return at.at(r.a)[0] == at.at(r.b)[0];
        } else if constexpr (std::is_same_v<R, Relation::Coincident>) {
          // Compares the pair of coordinates, because this kind states an equation on both axes.
          return at.at(r.a) == at.at(r.b);
        } else {
          const std::size_t k = r.axis == Axis::x ? 0 : 1;
          // The sign follows the relation: b minus a. With a at 10 and b at 7 the delta must be
          // -3.
          return at.at(r.b)[k] - at.at(r.a)[k] == r.delta_nm;
        }
      },
      c.relation);
}

// A sketch whose relations all hold on hidden positions solves without conflict: each point tied
// to the ground lands on its hidden position, each free group keeps its anchor's start value and
// its members' hidden offsets from the anchor, and every relation holds.
TEST(SolveSketch, ConsistentSketchesReachTheirHiddenPositions) {
  std::mt19937_64 rng(99);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    internal::RandomShape shape = random_shape(rng, round);
    // Overrides whatever `random_shape` drew, since one relation that misses the hidden positions
    // could turn the result into a conflict.
    shape.noise = 0;
    const internal::RandomSketch random = internal::random_sketch(rng, shape);
    const Sketch& sketch = random.sketch;
    std::map<std::string, std::array<std::int64_t, 2>> truth;
    std::map<std::string, std::array<std::int64_t, 2>> input;
    // `random.truth` runs parallel to the sketch's points. Both are keyed by id here because the
    // solution lists its points in id order, not in the order of the sketch.
    for (std::size_t i = 0; i < sketch.points.size(); ++i) {
      truth[sketch.points[i].id] = random.truth[i];
      input[sketch.points[i].id] = sketch.points[i].xy_nm;
    }
    const auto result = solve_sketch(sketch);
    ASSERT_TRUE(result.has_value());
    const auto* s = std::get_if<Solution::Solved>(&*result);
    ASSERT_NE(s, nullptr);
    for (const Cycle& c : s->redundant) EXPECT_EQ(c.discrepancy_nm, 0u);

    std::map<std::string, std::array<std::int64_t, 2>> at;
    for (const Point& p : s->points) at[p.id] = p.xy_nm;
    // Equal sizes mean that no point was dropped; a repeated id would have collapsed in the map
    // and left it short.
    ASSERT_EQ(at.size(), sketch.points.size());
    for (const Constraint& c : sketch.constraints) EXPECT_TRUE(holds(c, at)) << c.id;

    for (const Axis axis : {Axis::x, Axis::y}) {
      const std::size_t k = axis == Axis::x ? 0 : 1;
      std::set<std::string> grouped;
      bool first = true;
      std::string previous_anchor;
      for (const Freedom& f : s->free) {
        if (f.axis != axis) continue;
        // The dragged point can anchor just the first group of an axis. When it is tied to the
        // ground there, no group has it as anchor and the drag plays no part on that axis.
        const bool drag_group = first && sketch.drag && f.anchor == sketch.drag->point;
        const std::int64_t start = drag_group ? sketch.drag->xy_nm[k] : input.at(f.anchor)[k];
        EXPECT_TRUE(std::is_sorted(f.points.begin(), f.points.end()));
        // Groups without the drag are anchored at their lowest id and follow each other by
        // ascending anchor. The drag's group is left out because its anchor may be any member, as
        // Q in the group of P and Q.
        if (!drag_group) {
          EXPECT_EQ(f.points.front(), f.anchor);
          EXPECT_LT(previous_anchor, f.anchor);
          previous_anchor = f.anchor;
        }
        for (const std::string& id : f.points) {
          EXPECT_TRUE(grouped.insert(id).second) << id << " in two groups";
          // The group moves as one piece: with a start of 5, a hidden value of 12 for this point
          // and 10 for the anchor, the point must be at 5 + 12 - 10 = 7.
          EXPECT_EQ(at.at(id)[k], start + truth.at(id)[k] - truth.at(f.anchor)[k]) << id;
        }
        // Reached only for groups of the current axis, since the others left the loop at the
        // `continue`. Setting it earlier would let an x group use up the first place on y.
        first = false;
      }
      for (const auto& [id, xy] : at) {
        // A point in no group of this axis is tied to the ground, which leaves it no freedom: it
        // must match its hidden value exactly, wherever it was drawn.
        if (!grouped.contains(id)) {
          EXPECT_EQ(xy[k], truth.at(id)[k]) << id << " tied to ground";
        }
      }
    }
  }
}

}  // namespace
}  // namespace hv::jobs
