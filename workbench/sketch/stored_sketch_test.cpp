/*
 * Runs stored sketches through the checks and compares either the accepted sketch or the exact
 * refusal. A table supplies most cases: each row builds a sketch, and one loop passes it to
 * `sketch_from_stored` and `recheck_sketch`, which must agree on whether it is accepted. Many rows
 * sit on a limit or one step past it, and some carry several faults to pin down which check comes
 * first. Two further tests cover the number reported for bad numbering and the limits that apply
 * only when there are relations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/stored.hpp"
#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::sketch {
namespace {

using K = StoredSketchErrorKind;
constexpr std::string_view kPrefix = "Refused, nothing changed: the sketch is not consistent: ";

// A closed triangle P1 P2 P3 with lines L4 L5 L6.
internal::SketchBuilder triangle() {
  internal::SketchBuilder b;
  b.polygon({{0, 0}, {10'000'000, 0}, {0, 10'000'000}});
  return b;
}

// The rectangles are numbered 1 to n, each 5 wide and starting 10 after the last, so they never
// touch. A rectangle needs no separate point entities, so n is also the entity count.
internal::SketchBuilder rectangles(std::size_t n) {
  internal::SketchBuilder b;
  for (std::size_t i = 0; i < n; ++i) {
    b.rectangle(static_cast<std::int64_t>(i) * 10, 0, 5, 5);
  }
  return b;
}

// The input is a function, so a row's sketch is built only when the loop reaches it. An empty
// `text` on a refused row means that only the kind is compared.
struct Row {
  std::string name;
  std::function<PartSketch()> input;
  std::optional<K> kind;  // none: accepted
  std::string text;       // the clause, when refused; checked in full when given
};

std::vector<Row> rows() {
  return {
      {"2114 entities", [] { return rectangles(2114).take(); }, std::nullopt, ""},
      {"2115 entities", [] { return rectangles(2115).take(); }, K::too_many_entities,
       "2115 entities, more than the 2114 allowed"},
      {"counter at the limit",
       [] {
         PartSketch s = triangle().take();
         // This is 2^53 - 1, the largest counter accepted; the next row uses 2^53 itself. The
         // counter may lie far above the highest number in use.
         s.last_id = 9007199254740991;
         return s;
       },
       std::nullopt, ""},
      {"counter above the limit",
       [] {
         PartSketch s = triangle().take();
         s.last_id = 9007199254740992;
         return s;
       },
       K::counter_too_large,
       "the entity counter 9007199254740992 is above the limit of 9007199254740991"},
      {"numbers 1, 3, 2",
       [] {
         PartSketch s = rectangles(3).take();
         // Shapes and numbers are both exchanged, so each rectangle keeps its own number and only
         // the list order is wrong. The refusal names 2, the first number not greater than the one
         // before it.
         std::swap(s.entities[1].shape, s.entities[2].shape);
         s.entities[1].id = 3;
         s.entities[2].id = 2;
         return s;
       },
       K::bad_entity_number,
       "entity number 2 is zero, repeated, out of creation order or above the counter"},
      {"numbers 1, 1",
       [] {
         PartSketch s = rectangles(2).take();
         s.entities[1].id = 1;
         return s;
       },
       K::bad_entity_number, ""},
      {"number 0",
       [] {
         PartSketch s = rectangles(1).take();
         s.entities[0].id = 0;
         return s;
       },
       K::bad_entity_number, ""},
      {"number above the counter",
       [] {
         PartSketch s = rectangles(2).take();
         // The numbers 1 and 2 are in order, so only the counter makes entity 2 unacceptable.
         s.last_id = 1;
         return s;
       },
       K::bad_entity_number, ""},
      {"loose point",
       [] {
         internal::SketchBuilder b = triangle();
         b.point(5, 5);
         return b.take();
       },
       K::loose_point, "point 7 is not on any line"},
      {"line from P1 to P1",
       [] {
         internal::SketchBuilder b = triangle();
         // P1 exists and is a point, so both ends pass the lookup and only the comparison of the
         // two ends can refuse the line.
         b.line(1, 1);
         return b.take();
       },
       K::line_of_one_point, "line 7 starts and ends at the same point"},
      {"line end on a circle",
       [] {
         internal::SketchBuilder b = triangle();
         const EntityId c = b.circle(0, 0, 20000);
         b.line(1, c);
         return b.take();
       },
       K::line_end_not_point, "line 8 refers to 7, which is not a point"},
      {"line start missing",
       [] {
         internal::SketchBuilder b = triangle();
         b.line(99, 1);
         return b.take();
       },
       K::line_end_not_point, "line 7 refers to 99, which is not a point"},
      {"diameter 20,000",
       [] {
         internal::SketchBuilder b;
         b.circle(0, 0, 20000);
         return b.take();
       },
       std::nullopt, ""},
      {"diameter 19,999",
       [] {
         internal::SketchBuilder b;
         b.circle(0, 0, 19999);
         return b.take();
       },
       K::diameter_out_of_range, "circle 1 has a diameter out of range"},
      {"diameter 2e12 + 1",
       [] {
         internal::SketchBuilder b;
         b.circle(0, 0, 2'000'000'000'001);
         return b.take();
       },
       K::diameter_out_of_range, ""},
      {"centre at x = 1e12",
       [] {
         internal::SketchBuilder b;
         // The limit is inclusive and applies to the centre: with a radius of 10,000 the circle's
         // edge reaches 1e12 + 10,000 and is still accepted.
         b.circle(1'000'000'000'000, 0, 20000);
         return b.take();
       },
       std::nullopt, ""},
      {"centre at x = 1e12 + 1",
       [] {
         internal::SketchBuilder b;
         b.circle(1'000'000'000'001, 0, 20000);
         return b.take();
       },
       K::coordinate_out_of_range, "entity 1 has a coordinate beyond ±1,000,000 mm"},
      {"point at y = -1e12 - 1",
       [] {
         internal::SketchBuilder b;
         b.polygon({{0, -1'000'000'000'001}, {1, 0}, {0, 1}});
         return b.take();
       },
       K::coordinate_out_of_range, "entity 1 has a coordinate beyond ±1,000,000 mm"},
      {"rectangle of width 0",
       [] {
         internal::SketchBuilder b;
         b.rectangle(0, 0, 0, 10);
         return b.take();
       },
       std::nullopt, ""},
      {"256 relations",
       [] {
         internal::SketchBuilder b = triangle();
         // Identical relations may repeat. The total also sits exactly at the solver's limit of
         // 256 constraints, so the triangle's lines must add no implicit ones.
         for (int i = 0; i < 256; ++i) {
           b.relate(Fixed{PointRef::point(1), Axis::x});
         }
         return b.take();
       },
       std::nullopt, ""},
      {"257 relations before any entity",
       [] {
         // The sketch also has too many entities and a zero number. Getting the relation count
         // back shows that it is checked before both.
         PartSketch s = rectangles(2115).take();
         s.entities[0].id = 0;
         s.relations.resize(257);
         return s;
       },
       K::too_many_relations, "257 relations, more than the 256 allowed"},
      {"relation numbered like an entity",
       [] {
         PartSketch s = triangle().take();
         // P1 and P2 both have y = 0, so the relation would hold; its number, already taken by P1,
         // is the only fault.
         s.relations.push_back({1, Horizontal{PointRef::point(1), PointRef::point(2)}});
         return s;
       },
       K::bad_relation_number,
       "relation number 1 is zero, repeated, out of creation order, above the counter or an "
       "entity's number"},
      {"relation above the counter",
       [] {
         PartSketch s = triangle().take();
         // Adding to the list directly leaves the counter where the triangle put it, at 6, so 7 is
         // above it.
         s.relations.push_back({7, Horizontal{PointRef::point(1), PointRef::point(2)}});
         return s;
       },
       K::bad_relation_number, ""},
      {"relation naming a circle as a point",
       [] {
         internal::SketchBuilder b = triangle();
         b.circle(0, 0, 20000);
         // Number 7 is a circle, and a circle's point has to be named through `PointRef::center`.
         // The way a point is named must fit the kind of entity.
         b.relate(Vertical{PointRef::point(1), PointRef::point(7)});
         return b.take();
       },
       K::unknown_relation_point,
       "relation 8 names P7, which is not a point, circle centre, rectangle corner or the origin "
       "of this sketch"},
      {"Horizontal P1 to P1",
       [] {
         internal::SketchBuilder b = triangle();
         b.relate(Horizontal{PointRef::point(1), PointRef::point(1)});
         return b.take();
       },
       K::relation_of_one_point, "relation 7 binds a point to itself"},
      {"distance of 0",
       [] {
         internal::SketchBuilder b = triangle();
         // P1 and P3 both have x = 0, so an offset of 0 matches the positions. It is refused for
         // its value alone.
         b.relate(Distance{Axis::x, PointRef::point(1), PointRef::point(3), 0});
         return b.take();
       },
       K::bad_distance, "distance 7 has an offset of zero or beyond ±1,000,000 mm"},
      {"distance of 1e12 + 1",
       [] {
         internal::SketchBuilder b = triangle();
         // The offset does not match the positions either, but its range is checked earlier, so
         // the refusal is `bad_distance`. The negative value shows that the limit applies to the
         // size, not the sign.
         b.relate(Distance{Axis::x, PointRef::point(1), PointRef::point(3), -1'000'000'000'001});
         return b.take();
       },
       K::bad_distance, ""},
      {"distance that holds",
       [] {
         internal::SketchBuilder b = triangle();
         b.relate(Distance{Axis::x, PointRef::point(1), PointRef::point(2), 10'000'000});
         b.relate(Fixed{PointRef::origin(), Axis::x});
         b.relate(Distance{Axis::y, PointRef::origin(), PointRef::point(3), 10'000'000});
         return b.take();
       },
       std::nullopt, ""},
      {"131 solver points",
       [] {
         internal::SketchBuilder b;
         // Each rectangle counts as four points, so 32 of them make exactly 128 and the three
         // corners of the triangle bring the total to 131. The single relation is what brings the
         // limit into force, and points it does not touch count too.
         for (int i = 0; i < 32; ++i) {
           b.rectangle(i * 10, 0, 5, 5);
         }
         b.polygon({{0, 100}, {10, 100}, {0, 110}});
         b.relate(Horizontal{PointRef::point(33), PointRef::point(34)});
         return b.take();
       },
       K::too_many_solver_points, "131 points with relations, more than the solver's 128"},
      {"257 solver constraints",
       [] {
         internal::SketchBuilder b;
         // Each rectangle adds six implicit constraints: 21 * 6 = 126, and 126 + 131 = 257. The 84
         // corner points stay under 128, and the 131 relations under 256, so neither of those
         // limits refuses the sketch first.
         for (int i = 0; i < 21; ++i) {
           b.rectangle(i * 10, 0, 5, 5);
         }
         for (int i = 0; i < 131; ++i) {
           b.relate(Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::x});
         }
         return b.take();
       },
       K::too_many_solver_constraints,
       "257 relations with the implicit ones, more than the solver's 256"},
      {"rectangle beyond reach with a relation",
       [] {
         internal::SketchBuilder b;
         // The south-west corner is in range, but adding the width puts the south-east one at
         // 1.1e12. The relation names only the south-west corner, yet every point is checked.
         b.rectangle(900'000'000'000, 0, 200'000'000'000, 10);
         b.relate(Fixed{PointRef::corner_of(1, WhichCorner::sw), Axis::x});
         return b.take();
       },
       K::point_out_of_solver_range,
       "R1.se lies beyond ±1,000,000 mm, which relations cannot reach"},
      {"rectangle beyond reach without relations",
       [] {
         internal::SketchBuilder b;
         b.rectangle(900'000'000'000, 0, 200'000'000'000, 10);
         return b.take();
       },
       std::nullopt, ""},
      {"vertical off by 5 nm",
       [] {
         internal::SketchBuilder b;
         const EntityId p = b.point(0, 0);
         const EntityId q = b.point(5, 100);
         b.line(p, q);
         b.relate(Vertical{PointRef::point(p), PointRef::point(q)});
         return b.take();
       },
       K::relation_not_holding,
       "D4 does not hold for the stored positions: they are off by 0.000005 mm"},
  };
}

// A row fails if the kind, the sentence or the recheck differs, and the trace names the row.
TEST(StoredSketch, ChecksInOrder) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    PartSketch input = row.input();
    const std::expected<PartSketch, StoredSketchError> result =
        sketch_from_stored(input.entities, input.relations, input.last_id);
    if (!row.kind) {
      // The streamed text is evaluated only when the assertion fails, which matters because
      // `error()` must not be called on an accepted result. A failed `ASSERT` also leaves the
      // whole test, so later rows do not run.
      ASSERT_TRUE(result.has_value()) << stored_sketch_error_text(result.error());
      EXPECT_EQ(*result, input);
      EXPECT_EQ(recheck_sketch(input), input);
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, *row.kind);
    EXPECT_EQ(recheck_sketch(input), std::nullopt);
    if (!row.text.empty()) {
      SketchError error;
      error.kind = SketchErrorKind::inconsistent;
      error.stored = result.error();
      // Rows hold just the clause; the prefix and the full stop are added here, so the whole
      // sentence is compared.
      EXPECT_EQ(sketch_error_text(error), std::string(kPrefix) + row.text + ".");
    }
  }
}

TEST(StoredSketch, NumbersAndCountersNamed) {
  PartSketch s = rectangles(3).take();
  s.entities[1].id = 3;
  s.entities[2].id = 2;
  EXPECT_EQ(check_entity_numbers(s.entities, s.last_id).error(),
            (StoredSketchError{K::bad_entity_number, 2, 0, {}}));
  // The numbers are now 1, 1, 2, and the repeated 1 is reported rather than the 2 after it.
  s.entities[1].id = 1;
  EXPECT_EQ(check_entity_numbers(s.entities, s.last_id).error(),
            (StoredSketchError{K::bad_entity_number, 1, 0, {}}));
  s.entities[0].id = 0;
  EXPECT_EQ(check_entity_numbers(s.entities, s.last_id).error(),
            (StoredSketchError{K::bad_entity_number, 0, 0, {}}));
  s = rectangles(2).take();
  s.last_id = 1;
  // The error carries the number of the offending entity, 2, and not the counter, 1.
  EXPECT_EQ(check_entity_numbers(s.entities, s.last_id).error(),
            (StoredSketchError{K::bad_entity_number, 2, 0, {}}));
}

TEST(StoredSketch, WithoutRelationsSkipsTheRelationChecks) {
  // Corners out of the solver's reach and far more than 128 points are fine without relations.
  PartSketch s = rectangles(40).take();
  // The far corners lie at x = 1.1e12, and the 41 rectangles have 164 corners, so one relation
  // would be enough to have this sketch refused.
  s.entities.push_back({41, Rectangle{{900'000'000'000, 0}, {200'000'000'000}, {1}}});
  // Adding to the list does not move the counter; left at 40, it would make entity 41 a bad
  // number.
  s.last_id = 41;
  const auto result = sketch_from_stored(s.entities, {}, s.last_id);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, s);
  // Without relations both entry points must give the same result.
  EXPECT_EQ(check_entity_numbers(s.entities, s.last_id), result);
  EXPECT_EQ(rectangle_sketch({40}, {20}),
            (PartSketch{{{1, Rectangle{{0, 0}, {40}, {20}}}}, {}, 1}));
}

}  // namespace
}  // namespace hv::sketch
