/*
 * Compares the sketch code's user-facing texts with literal strings, character for character. A
 * table is built first, each row holding a name, the text a formatter returned and the text
 * wanted, and one test then walks it. Small helpers make error values with just the kind set, and
 * the rows fill in the fields their text quotes. The error variables are reused from row to row,
 * so a field stays set until the variable is assigned afresh, and the order of the statements
 * matters. Rewording a message means changing its literal here too.
 */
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

// Both texts are finished strings: the formatter has already run when the test compares them. The
// name serves only to label a failure.
struct TextRow {
  std::string name;
  std::string actual;
  std::string expected;
};

// The amount is in nanometres, so 500000 appears as 0.5 mm in a conflict text.
jobs::Cycle cycle(std::vector<std::string> ids, jobs::Axis axis, std::uint64_t nm) {
  return jobs::Cycle{axis, std::move(ids), nm};
}

// Returns the first n of five fixed conflicts. n must be at most 5, or the end iterator would run
// past the list. The first three amounts, 500000, 1000000 and 2000000 nm, are the 0.5, 1 and 2 mm
// of the expected texts; the last two conflicts are only counted there, so their 1 nm never shows.
std::vector<jobs::Cycle> cycles(std::size_t n) {
  const std::vector<jobs::Cycle> all = {
      cycle({"D1", "D2"}, jobs::Axis::x, 500000), cycle({"D3", "D4"}, jobs::Axis::y, 1000000),
      cycle({"D5", "R1.width"}, jobs::Axis::x, 2000000), cycle({"D6", "D7"}, jobs::Axis::y, 1),
      cycle({"D8", "D9"}, jobs::Axis::x, 1)};
  return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n)};
}

// Sets the kind alone. The caller adds the names, counts or flags that the text of this kind
// quotes, and the other fields keep their defaults.
SolverError refusal(SolverErrorKind kind) {
  SolverError r;
  r.kind = kind;
  return r;
}

// Assigning a fresh value also clears what an earlier row left behind, such as a number, a name or
// an axis.
SketchError error(SketchErrorKind kind) {
  SketchError e;
  e.kind = kind;
  return e;
}

std::string refusal_text(SolverError r) { return solver_refusal_text(r); }

// Calls the formatters while the table is being built, so a crash inside one of them happens
// before the test can name the row.
std::vector<TextRow> text_rows() {
  // Inputs are nanometres, with 1,000,000 to the millimetre and trailing zeros dropped: 1500000
  // gives 1.5. The exact form and the point form do not group digits, while the mm form puts a
  // comma at each thousand. The smallest 64-bit value is included because its magnitude does not
  // fit the signed type. Eight names are listed in full, and a ninth turns the end into "and 1
  // more". The capped cycle passes the largest unsigned amount and expects the largest signed one,
  // 9223372036854775807 nm, in the text.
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
      {"entity name", entity_name(EntityKind::circle, 5), "C5"},
      {"cycle capped",
       conflict_cycle_text(
           cycle({"D1", "D2"}, jobs::Axis::y, std::numeric_limits<std::uint64_t>::max())),
       "D1 and D2 conflict on Y by 9,223,372,036,854.775807 mm"},
  };

  // Every SketchError variant.
  SketchError e = error(SketchErrorKind::missing_entity);
  e.number = 7;
  rows.push_back({"MissingEntity", sketch_error_text(e), "Entity 7 no longer exists."});
  e = error(SketchErrorKind::not_a_point);
  e.number = 3;
  rows.push_back({"NotAPoint", sketch_error_text(e), "Entity 3 is not a point."});
  e = error(SketchErrorKind::wrong_kind);
  // The name in the text is built from the expected kind and the number: rectangle and 4 give R4.
  e.expected = EntityKind::rectangle;
  e.number = 4;
  rows.push_back({"WrongKind", sketch_error_text(e), "R4 is not a rectangle."});
  rows.push_back({"DegenerateLine", sketch_error_text(error(SketchErrorKind::degenerate_line)),
                  "A line needs two different end points."});
  rows.push_back({"CoordinateRange", sketch_error_text(error(SketchErrorKind::coordinate_range)),
                  "Out of range: coordinates are limited to ±1,000,000 mm."});
  e = error(SketchErrorKind::diameter_range);
  // 19999 nm is one below the 0.02 mm minimum. The text quotes the allowed range, not the value
  // that was refused.
  e.number = 19999;
  rows.push_back({"DiameterRange", sketch_error_text(e),
                  "A circle's diameter must be from 0.02 mm to 2,000,000 mm."});
  rows.push_back({"SketchFull", sketch_error_text(error(SketchErrorKind::sketch_full)),
                  "The sketch is full: at most 2114 entities. Delete something first."});
  rows.push_back({"NumbersExhausted", sketch_error_text(error(SketchErrorKind::numbers_exhausted)),
                  "This part has used every entity number; nothing was added."});
  rows.push_back({"NothingSelected", sketch_error_text(error(SketchErrorKind::nothing_selected)),
                  "Nothing is selected to delete."});
  e = error(SketchErrorKind::unknown_point);
  e.first = "R9.ne";
  rows.push_back({"UnknownPoint", sketch_error_text(e),
                  "R9.ne is not a point of this sketch: relations bind points, circle centres, "
                  "rectangle corners and the origin."});
  rows.push_back({"SamePoints", sketch_error_text(error(SketchErrorKind::same_points)),
                  "A relation needs two different points."});
  // The axis is not set here, and the expected text reads its default as X. The next row changes
  // only the axis, which must swap both the letter and the suggested relation, Vertical for X and
  // Horizontal for Y.
  e = error(SketchErrorKind::level_points);
  e.first = "P1";
  e.second = "P2";
  rows.push_back({"LevelPoints X", sketch_error_text(e),
                  "P1 and P2 are level on X: a distance needs them apart. Use Vertical to keep "
                  "them level."});
  e.axis = Axis::y;
  rows.push_back({"LevelPoints Y", sketch_error_text(e),
                  "P1 and P2 are level on Y: a distance needs them apart. Use Horizontal to keep "
                  "them level."});
  e = error(SketchErrorKind::unknown_relation);
  e.number = 7;
  rows.push_back({"UnknownRelation", sketch_error_text(e), "D7 is not a relation of this sketch."});
  rows.push_back({"TooManyRelations", sketch_error_text(error(SketchErrorKind::too_many_relations)),
                  "The sketch already has 256 relations, the solver's limit. Delete one first."});
  // A refusal carried inside a sketch error must read exactly like the bare refusal, so this text
  // is the same as that of the "point limit" row further down.
  e = error(SketchErrorKind::refused);
  e.refusal = refusal(SolverErrorKind::point_limit);
  e.refusal.count = 129;
  rows.push_back({"Refused", sketch_error_text(e),
                  "Refused, nothing changed: relations work on at most 128 points (the solver's "
                  "limit), counting points, circle centres, rectangle corners and the origin; this "
                  "sketch would have 129."});
  e = error(SketchErrorKind::inconsistent);
  // The stored-sketch text is embedded after a colon and gets its full stop from the wrapper; the
  // bare text, as in the "stored 5" row, ends without one.
  e.stored = StoredSketchError{StoredSketchErrorKind::loose_point, 4, 0, {}};
  rows.push_back({"Inconsistent", sketch_error_text(e),
                  "Refused, nothing changed: the sketch is not consistent: point 4 is not on any "
                  "line."});

  // Every SolverError variant.
  SolverError r = refusal(SolverErrorKind::conflicts);
  // Three conflicts are spelled out and the rest are counted: of five, 5 - 3 = 2 more. The rows
  // with four and three conflicts cover both sides of that limit.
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
  // Exactly three conflicts fit, so the list ends with the third and no count follows.
  r.cycles = cycles(3);
  rows.push_back({"conflicts 3", refusal_text(r),
                  "Refused, nothing changed: D1 and D2 conflict on X by 0.5 mm; D3 and D4 "
                  "conflict on Y by 1 mm; D5 and R1.width conflict on X by 2 mm."});
  r = refusal(SolverErrorKind::bound_points);
  // One name and one relation give "is" and "that relation". The next row has two of each and
  // expects "are" and "those relations", with the names joined by "and".
  r.names = {"P1"};
  r.others = {"D2"};
  rows.push_back({"bound one", refusal_text(r),
                  "Refused, nothing changed: P1 is bound by D2. Delete that relation first."});
  r.names = {"P1", "R2.sw"};
  r.others = {"D3", "D4"};
  rows.push_back({"bound several", refusal_text(r),
                  "Refused, nothing changed: P1 and R2.sw are bound by D3 and D4. Delete those "
                  "relations first."});
  r = refusal(SolverErrorKind::unknown_point);
  r.first = "D3";
  r.second = "P9";
  rows.push_back({"unknown point", refusal_text(r),
                  "Refused, nothing changed: D3 refers to P9, which no longer exists."});
  r = refusal(SolverErrorKind::out_of_range);
  // The point and the axis both come from the refusal; the limit itself is part of the fixed
  // wording.
  r.first = "P2";
  r.axis = Axis::y;
  rows.push_back({"out of range", refusal_text(r),
                  "Refused, nothing changed: P2 would move beyond ±1,000,000 mm on Y."});
  r = refusal(SolverErrorKind::shared_check_text);
  // The text passed in brings its own full stop and is appended as it stands, so the formatter
  // must not add a second one. The "solver text" row expects the same.
  r.first = "the shared check refused it.";
  rows.push_back({"shared check", refusal_text(r),
                  "Refused, nothing changed: the shared check refused it."});
  r = refusal(SolverErrorKind::no_length_to_set);
  r.first = "R1.bh";
  rows.push_back({"no length", refusal_text(r),
                  "Refused, nothing changed: R1.bh has no length to set: a length belongs to an X "
                  "or Y distance, from 0.000001 to 1,000,000 mm."});
  r = refusal(SolverErrorKind::inside_out);
  r.first = "the outer loop (R1)";
  rows.push_back({"inside out", refusal_text(r),
                  "Refused, nothing changed: the outer loop (R1) would turn inside out (its "
                  "direction would reverse); lengths keep their direction."});
  r = refusal(SolverErrorKind::not_a_circle);
  r.first = "C4";
  rows.push_back({"not a circle", refusal_text(r),
                  "Refused, nothing changed: C4 is not a circle of the profile."});
  r = refusal(SolverErrorKind::point_limit);
  r.count = 129;
  rows.push_back({"point limit", refusal_text(r),
                  "Refused, nothing changed: relations work on at most 128 points (the solver's "
                  "limit), counting points, circle centres, rectangle corners and the origin; this "
                  "sketch would have 129."});
  r = refusal(SolverErrorKind::relation_limit);
  // The total includes relations the user did not draw. By the text's own rule, one rectangle and
  // the origin account for 6 + 2 = 8, so 249 drawn relations would already make 257.
  r.count = 257;
  rows.push_back({"relation limit", refusal_text(r),
                  "Refused, nothing changed: at most 256 relations (the solver's limit), counting "
                  "six for each rectangle and two for the origin; this sketch would have 257."});
  r = refusal(SolverErrorKind::solver_text);
  r.first = "the solver failed.";
  rows.push_back({"solver text", refusal_text(r), "Refused, nothing changed: the solver failed."});
  r = refusal(SolverErrorKind::outline_and_hole);
  // The order matters: the first name is the shape that would become the outline, the second the
  // one that would become a hole and should be resized.
  r.first = "C2";
  r.second = "R1";
  rows.push_back({"outline and hole", refusal_text(r),
                  "Refused, nothing changed: C2 would become the outline of the part and R1 a "
                  "hole. Resize R1 first, or delete and redraw."});
  // Only the flag changes, so the row shows that the closing sentence is appended to an otherwise
  // identical text.
  r.stays_open = true;
  rows.push_back({"outline and hole, open", refusal_text(r),
                  "Refused, nothing changed: C2 would become the outline of the part and R1 a "
                  "hole. Resize R1 first, or delete and redraw. The sketch stays open with your "
                  "changes."});
  r = refusal(SolverErrorKind::exact_box);
  r.first = "R2";
  r.second = "R1";
  // The flag chooses between "fill R1" and "share the box around the part". R1 is still named in
  // the second wording, as the shape to resize first.
  r.fills = true;
  rows.push_back({"exact box, fills", refusal_text(r),
                  "Refused, nothing changed: R2 would exactly fill R1, so the outline of the part "
                  "would be ambiguous. Use a smaller size, or resize R1 first."});
  // Both flags change at once, so this row covers the other wording together with the appended
  // sentence.
  r.fills = false;
  r.stays_open = true;
  rows.push_back({"exact box, shares", refusal_text(r),
                  "Refused, nothing changed: R2 would exactly share the box around the part, so "
                  "the outline of the part would be ambiguous. Use a smaller size, or resize R1 "
                  "first. The sketch stays open with your changes."});

  // Every StoredSketchError kind.
  using K = StoredSketchErrorKind;
  // Takes the numbers and the name in the field order of the stored error. Kinds that quote a
  // single number leave b at 0, and those that name a point pass it as text.
  const auto stored = [](K kind, std::uint64_t a, std::uint64_t b = 0, std::string text = {}) {
    return stored_sketch_error_text(StoredSketchError{kind, a, b, std::move(text)});
  };
  // One more than allowed, as in the other count rows: 2115 against 2114, 257 against 256 and 129
  // against 128.
  rows.push_back({"stored 0", stored(K::too_many_entities, 2115),
                  "2115 entities, more than the 2114 allowed"});
  rows.push_back({"stored 1", stored(K::bad_entity_number, 2),
                  "entity number 2 is zero, repeated, out of creation order or above the counter"});
  // The value is 2^53, one above the limit of 2^53 - 1 that the text quotes.
  rows.push_back({"stored 2", stored(K::counter_too_large, 9007199254740992),
                  "the entity counter 9007199254740992 is above the limit of 9007199254740991"});
  // The first number is the line and the second the entity it refers to; swapping them would still
  // read well but blame the wrong item.
  rows.push_back({"stored 3", stored(K::line_end_not_point, 3, 1),
                  "line 3 refers to 1, which is not a point"});
  rows.push_back(
      {"stored 4", stored(K::line_of_one_point, 2), "line 2 starts and ends at the same point"});
  rows.push_back({"stored 5", stored(K::loose_point, 1), "point 1 is not on any line"});
  rows.push_back({"stored 6", stored(K::coordinate_out_of_range, 1),
                  "entity 1 has a coordinate beyond ±1,000,000 mm"});
  rows.push_back(
      {"stored 7", stored(K::diameter_out_of_range, 1), "circle 1 has a diameter out of range"});
  rows.push_back({"stored 8", stored(K::too_many_relations, 257),
                  "257 relations, more than the 256 allowed"});
  rows.push_back({"stored 9", stored(K::bad_relation_number, 1),
                  "relation number 1 is zero, repeated, out of creation order, above the counter "
                  "or an entity's number"});
  rows.push_back({"stored 10", stored(K::unknown_relation_point, 5, 0, "C1.center"),
                  "relation 5 names C1.center, which is not a point, circle centre, rectangle "
                  "corner or the origin of this sketch"});
  rows.push_back(
      {"stored 11", stored(K::relation_of_one_point, 4), "relation 4 binds a point to itself"});
  rows.push_back({"stored 12", stored(K::bad_distance, 4),
                  "distance 4 has an offset of zero or beyond ±1,000,000 mm"});
  rows.push_back({"stored 13", stored(K::too_many_solver_points, 129),
                  "129 points with relations, more than the solver's 128"});
  rows.push_back({"stored 14", stored(K::too_many_solver_constraints, 257),
                  "257 relations with the implicit ones, more than the solver's 256"});
  // This text identifies the point by name alone, so the number is passed as 0 and must not
  // appear.
  rows.push_back({"stored 15", stored(K::point_out_of_solver_range, 0, 0, "R1.se"),
                  "R1.se lies beyond ±1,000,000 mm, which relations cannot reach"});
  // The amount is the largest unsigned value, and the text must stop at the largest signed one, as
  // in the "cycle capped" row.
  rows.push_back(
      {"stored 16 capped",
       stored(K::relation_not_holding, std::numeric_limits<std::uint64_t>::max(), 0, "D4"),
       "D4 does not hold for the stored positions: they are off by "
       "9,223,372,036,854.775807 mm"});
  return rows;
}

// The trace adds the row's name to a failure. EXPECT_EQ lets the loop go on after a mismatch, so
// one run reports all differing rows.
TEST(SketchTexts, EveryTextAsWritten) {
  for (const TextRow& row : text_rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.actual, row.expected);
  }
}

}  // namespace
}  // namespace hv::sketch
