#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compute/jobs/solution.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

using ui::format_mm;
using ui::format_nm_exact;
using ui::format_point_mm;

struct TextRow {
  std::string name;
  std::string actual;
  std::string expected;
};

jobs::Cycle cycle(std::vector<std::string> ids, jobs::Axis axis, std::uint64_t nm) {
  return jobs::Cycle{axis, std::move(ids), nm};
}

std::vector<jobs::Cycle> cycles(std::size_t n) {
  const std::vector<jobs::Cycle> all = {
      cycle({"D1", "D2"}, jobs::Axis::x, 500000), cycle({"D3", "D4"}, jobs::Axis::y, 1000000),
      cycle({"D5", "R1.width"}, jobs::Axis::x, 2000000), cycle({"D6", "D7"}, jobs::Axis::y, 1),
      cycle({"D8", "D9"}, jobs::Axis::x, 1)};
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

SolverRefusal refusal(SolverRefusalKind kind) {
  SolverRefusal r;
  r.kind = kind;
  return r;
}

SketchError error(SketchErrorKind kind) {
  SketchError e;
  e.kind = kind;
  return e;
}

std::string refusal_text(SolverRefusal r) { return solver_refusal_text(r); }

std::vector<TextRow> text_rows() {
  std::vector<TextRow> rows = {
      {"nm 0", format_nm_exact(0), "0"},
      {"nm 999", format_nm_exact(999), "0.000999"},
      {"nm 1000", format_nm_exact(1000), "0.001"},
      {"nm -1", format_nm_exact(-1), "-0.000001"},
      {"nm -5000", format_nm_exact(-5000), "-0.005"},
      {"nm 1500000", format_nm_exact(1500000), "1.5"},
      {"nm 1e12", format_nm_exact(1'000'000'000'000), "1000000"},
      {"nm min", format_nm_exact(std::numeric_limits<std::int64_t>::min()),
       "-9223372036854.775808"},
      {"mm 1e12", format_mm(1'000'000'000'000), "1,000,000"},
      {"mm 2e12", format_mm(2'000'000'000'000), "2,000,000"},
      {"mm 5000", format_mm(5000), "0.005"},
      {"mm 20000", format_mm(20000), "0.02"},
      {"mm 1000000001", format_mm(1000000001), "1,000.000001"},
      {"mm 999999999", format_mm(999999999), "999.999999"},
      {"mm -1234567000000", format_mm(-1234567000000), "-1,234,567"},
      {"point", format_point_mm(1500000, 20000000), "(1.5, 20) mm"},
      {"point negative", format_point_mm(-1500000, -1000000000000), "(-1.5, -1000000) mm"},
      {"join none", join_with_and({}), ""},
      {"join one", join_with_and(std::vector<std::string>{"P1"}), "P1"},
      {"join two", join_with_and(std::vector<std::string>{"L1", "L2"}), "L1 and L2"},
      {"join three", join_with_and(std::vector<std::string>{"L1", "L2", "L3"}), "L1, L2 and L3"},
      {"limited 8",
       join_names_limited(std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}),
       "P1, P2, P3, P4, P5, P6, P7 and P8"},
      {"limited 9",
       join_names_limited(
           std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}),
       "P1, P2, P3, P4, P5, P6, P7, P8 and 1 more"},
      {"edge name", edge_name(3, 2), "R3.top"},
      {"entity name", entity_name(EntityKind::Circle, 5), "C5"},
      {"cycle capped",
       conflict_cycle_text(
           cycle({"D1", "D2"}, jobs::Axis::y, std::numeric_limits<std::uint64_t>::max())),
       "D1 and D2 conflict on Y by 9,223,372,036,854.775807 mm"},
  };

  // Every SketchError variant.
  SketchError e = error(SketchErrorKind::MissingEntity);
  e.number = 7;
  rows.push_back({"MissingEntity", sketch_error_text(e), "Entity 7 no longer exists."});
  e = error(SketchErrorKind::NotAPoint);
  e.number = 3;
  rows.push_back({"NotAPoint", sketch_error_text(e), "Entity 3 is not a point."});
  e = error(SketchErrorKind::WrongKind);
  e.expected = EntityKind::Rectangle;
  e.number = 4;
  rows.push_back({"WrongKind", sketch_error_text(e), "R4 is not a rectangle."});
  rows.push_back({"DegenerateLine", sketch_error_text(error(SketchErrorKind::DegenerateLine)),
                  "A line needs two different end points."});
  rows.push_back({"CoordinateRange", sketch_error_text(error(SketchErrorKind::CoordinateRange)),
                  "Out of range: coordinates are limited to ±1,000,000 mm."});
  e = error(SketchErrorKind::DiameterRange);
  e.number = 19999;
  rows.push_back({"DiameterRange", sketch_error_text(e),
                  "A circle's diameter must be from 0.02 mm to 2,000,000 mm."});
  rows.push_back({"SketchFull", sketch_error_text(error(SketchErrorKind::SketchFull)),
                  "The sketch is full: at most 2114 entities. Delete something first."});
  rows.push_back({"NumbersExhausted", sketch_error_text(error(SketchErrorKind::NumbersExhausted)),
                  "This part has used every entity number; nothing was added."});
  rows.push_back({"NothingSelected", sketch_error_text(error(SketchErrorKind::NothingSelected)),
                  "Nothing is selected to delete."});
  e = error(SketchErrorKind::UnknownPoint);
  e.first = "R9.ne";
  rows.push_back({"UnknownPoint", sketch_error_text(e),
                  "R9.ne is not a point of this sketch: relations bind points, circle centres, "
                  "rectangle corners and the origin."});
  rows.push_back({"SamePoints", sketch_error_text(error(SketchErrorKind::SamePoints)),
                  "A relation needs two different points."});
  e = error(SketchErrorKind::LevelPoints);
  e.first = "P1";
  e.second = "P2";
  rows.push_back({"LevelPoints X", sketch_error_text(e),
                  "P1 and P2 are level on X: a distance needs them apart. Use Vertical to keep "
                  "them level."});
  e.axis = Axis::Y;
  rows.push_back({"LevelPoints Y", sketch_error_text(e),
                  "P1 and P2 are level on Y: a distance needs them apart. Use Horizontal to keep "
                  "them level."});
  e = error(SketchErrorKind::UnknownRelation);
  e.number = 7;
  rows.push_back({"UnknownRelation", sketch_error_text(e), "D7 is not a relation of this sketch."});
  rows.push_back({"TooManyRelations", sketch_error_text(error(SketchErrorKind::TooManyRelations)),
                  "The sketch already has 256 relations, the solver's limit. Delete one first."});
  e = error(SketchErrorKind::Refused);
  e.refusal = refusal(SolverRefusalKind::PointLimit);
  e.refusal.count = 129;
  rows.push_back({"Refused", sketch_error_text(e),
                  "Refused, nothing changed: relations work on at most 128 points (the solver's "
                  "limit), counting points, circle centres, rectangle corners and the origin; this "
                  "sketch would have 129."});
  e = error(SketchErrorKind::Inconsistent);
  e.stored = StoredSketchError{StoredSketchErrorKind::LoosePoint, 4, 0, {}};
  rows.push_back({"Inconsistent", sketch_error_text(e),
                  "Refused, nothing changed: the sketch is not consistent: point 4 is not on any "
                  "line."});

  // Every SolverRefusal variant.
  SolverRefusal r = refusal(SolverRefusalKind::Conflicts);
  r.cycles = cycles(5);
  rows.push_back({"conflicts 5", refusal_text(r),
                  "Refused, nothing changed: D1 and D2 conflict on X by 0.5 mm; D3 and D4 "
                  "conflict on Y by 1 mm; D5 and R1.width conflict on X by 2 mm; and 2 more "
                  "conflicts."});
  r.cycles = cycles(4);
  rows.push_back({"conflicts 4", refusal_text(r),
                  "Refused, nothing changed: D1 and D2 conflict on X by 0.5 mm; D3 and D4 "
                  "conflict on Y by 1 mm; D5 and R1.width conflict on X by 2 mm; and 1 more "
                  "conflicts."});
  r.cycles = cycles(3);
  rows.push_back({"conflicts 3", refusal_text(r),
                  "Refused, nothing changed: D1 and D2 conflict on X by 0.5 mm; D3 and D4 "
                  "conflict on Y by 1 mm; D5 and R1.width conflict on X by 2 mm."});
  r = refusal(SolverRefusalKind::BoundPoints);
  r.names = {"P1"};
  r.others = {"D2"};
  rows.push_back({"bound one", refusal_text(r),
                  "Refused, nothing changed: P1 is bound by D2. Delete that relation first."});
  r.names = {"P1", "R2.sw"};
  r.others = {"D3", "D4"};
  rows.push_back({"bound several", refusal_text(r),
                  "Refused, nothing changed: P1 and R2.sw are bound by D3 and D4. Delete those "
                  "relations first."});
  r = refusal(SolverRefusalKind::UnknownPoint);
  r.first = "D3";
  r.second = "P9";
  rows.push_back({"unknown point", refusal_text(r),
                  "Refused, nothing changed: D3 refers to P9, which no longer exists."});
  r = refusal(SolverRefusalKind::OutOfRange);
  r.first = "P2";
  r.axis = Axis::Y;
  rows.push_back({"out of range", refusal_text(r),
                  "Refused, nothing changed: P2 would move beyond ±1,000,000 mm on Y."});
  r = refusal(SolverRefusalKind::SharedCheckText);
  r.first = "the shared check refused it.";
  rows.push_back({"shared check", refusal_text(r),
                  "Refused, nothing changed: the shared check refused it."});
  r = refusal(SolverRefusalKind::NoLengthToSet);
  r.first = "R1.bh";
  rows.push_back({"no length", refusal_text(r),
                  "Refused, nothing changed: R1.bh has no length to set: a length belongs to an X "
                  "or Y distance, from 0.000001 to 1,000,000 mm."});
  r = refusal(SolverRefusalKind::InsideOut);
  r.first = "the outer loop (R1)";
  rows.push_back({"inside out", refusal_text(r),
                  "Refused, nothing changed: the outer loop (R1) would turn inside out (its "
                  "direction would reverse); lengths keep their direction."});
  r = refusal(SolverRefusalKind::NotACircle);
  r.first = "C4";
  rows.push_back({"not a circle", refusal_text(r),
                  "Refused, nothing changed: C4 is not a circle of the profile."});
  r = refusal(SolverRefusalKind::PointLimit);
  r.count = 129;
  rows.push_back({"point limit", refusal_text(r),
                  "Refused, nothing changed: relations work on at most 128 points (the solver's "
                  "limit), counting points, circle centres, rectangle corners and the origin; this "
                  "sketch would have 129."});
  r = refusal(SolverRefusalKind::RelationLimit);
  r.count = 257;
  rows.push_back({"relation limit", refusal_text(r),
                  "Refused, nothing changed: at most 256 relations (the solver's limit), counting "
                  "six for each rectangle and two for the origin; this sketch would have 257."});
  r = refusal(SolverRefusalKind::SolverText);
  r.first = "the solver failed.";
  rows.push_back({"solver text", refusal_text(r), "Refused, nothing changed: the solver failed."});
  r = refusal(SolverRefusalKind::OutlineAndHole);
  r.first = "C2";
  r.second = "R1";
  rows.push_back({"outline and hole", refusal_text(r),
                  "Refused, nothing changed: C2 would become the outline of the part and R1 a "
                  "hole. Resize R1 first, or delete and redraw."});
  r.stays_open = true;
  rows.push_back({"outline and hole, open", refusal_text(r),
                  "Refused, nothing changed: C2 would become the outline of the part and R1 a "
                  "hole. Resize R1 first, or delete and redraw. The sketch stays open with your "
                  "changes."});
  r = refusal(SolverRefusalKind::ExactBox);
  r.first = "R2";
  r.second = "R1";
  r.fills = true;
  rows.push_back({"exact box, fills", refusal_text(r),
                  "Refused, nothing changed: R2 would exactly fill R1, so the outline of the part "
                  "would be ambiguous. Use a smaller size, or resize R1 first."});
  r.fills = false;
  r.stays_open = true;
  rows.push_back({"exact box, shares", refusal_text(r),
                  "Refused, nothing changed: R2 would exactly share the box around the part, so "
                  "the outline of the part would be ambiguous. Use a smaller size, or resize R1 "
                  "first. The sketch stays open with your changes."});

  // Every StoredSketchError kind.
  using K = StoredSketchErrorKind;
  const auto stored = [](K kind, std::uint64_t a, std::uint64_t b = 0, std::string text = {}) {
    return stored_sketch_error_text(StoredSketchError{kind, a, b, std::move(text)});
  };
  rows.push_back({"stored 0", stored(K::TooManyEntities, 2115),
                  "2115 entities, more than the 2114 allowed"});
  rows.push_back({"stored 1", stored(K::BadEntityNumber, 2),
                  "entity number 2 is zero, repeated, out of creation order or above the counter"});
  rows.push_back({"stored 2", stored(K::CounterTooLarge, 9007199254740992),
                  "the entity counter 9007199254740992 is above the limit of 9007199254740991"});
  rows.push_back({"stored 3", stored(K::LineEndNotPoint, 3, 1),
                  "line 3 refers to 1, which is not a point"});
  rows.push_back(
      {"stored 4", stored(K::LineOfOnePoint, 2), "line 2 starts and ends at the same point"});
  rows.push_back({"stored 5", stored(K::LoosePoint, 1), "point 1 is not on any line"});
  rows.push_back({"stored 6", stored(K::CoordinateOutOfRange, 1),
                  "entity 1 has a coordinate beyond ±1,000,000 mm"});
  rows.push_back(
      {"stored 7", stored(K::DiameterOutOfRange, 1), "circle 1 has a diameter out of range"});
  rows.push_back({"stored 8", stored(K::TooManyRelations, 257),
                  "257 relations, more than the 256 allowed"});
  rows.push_back({"stored 9", stored(K::BadRelationNumber, 1),
                  "relation number 1 is zero, repeated, out of creation order, above the counter "
                  "or an entity's number"});
  rows.push_back({"stored 10", stored(K::UnknownRelationPoint, 5, 0, "C1.center"),
                  "relation 5 names C1.center, which is not a point, circle centre, rectangle "
                  "corner or the origin of this sketch"});
  rows.push_back(
      {"stored 11", stored(K::RelationOfOnePoint, 4), "relation 4 binds a point to itself"});
  rows.push_back({"stored 12", stored(K::BadDistance, 4),
                  "distance 4 has an offset of zero or beyond ±1,000,000 mm"});
  rows.push_back({"stored 13", stored(K::TooManySolverPoints, 129),
                  "129 points with relations, more than the solver's 128"});
  rows.push_back({"stored 14", stored(K::TooManySolverConstraints, 257),
                  "257 relations with the implicit ones, more than the solver's 256"});
  rows.push_back({"stored 15", stored(K::PointOutOfSolverRange, 0, 0, "R1.se"),
                  "R1.se lies beyond ±1,000,000 mm, which relations cannot reach"});
  rows.push_back({"stored 16 capped",
                  stored(K::RelationNotHolding, std::numeric_limits<std::uint64_t>::max(), 0, "D4"),
                  "D4 does not hold for the stored positions: they are off by "
                  "9,223,372,036,854.775807 mm"});
  return rows;
}

TEST(SketchTexts, EveryTextAsWritten) {
  for (const TextRow& row : text_rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.actual, row.expected);
  }
}

}  // namespace
}  // namespace hv::sketch
