/*
 * Checks the solve and the edits of sketches with arcs and slots through their public functions,
 * mostly on one reference link. An edit returns a new sketch, whose points are read back by id or
 * which is solved again and measured. Areas are compared as exact rational and π parts, so no
 * tolerance hides a small error. Refusals are matched by a fragment of their sentence. The numbers
 * in the tests are entity and relation ids of the link, so renumbering it breaks them.
 */
#include "workbench/sketch/arcs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/solids/curve_prism.hpp"
#include "workbench/sketch/errors.hpp"

namespace hv::sketch {
namespace {

// Sketch lengths are whole nanometres, so 1 mm is 1,000,000.
constexpr std::int64_t kMm = 1'000'000;

Position mm(std::int64_t x, std::int64_t y) { return {x * kMm, y * kMm}; }

// The link: ends R10 about (0, 0) and (40, 0) joined by tangent lines, a bore Ø8 about the left
// end's centre, a slot 6 mm wide between (15, 0) and (25, 0). The right end takes its curve from
// its tangent at P4; its centre P6 is bound by nothing.
PartSketch link() { return reference_link_sketch(); }

std::string refusal_text(const SketchError& e) { return sketch_error_text(e); }

// The exact area of the solved sketch's solid as (rational, pi coefficient) in mm².
std::pair<mpq_class, mpq_class> exact_area_mm2(const ArcSolve& solved) {
  // The area is taken from the prepared prism section, so a boundary has to pass validation before
  // it is measured.
  EXPECT_TRUE(solved.boundary.has_value());
  const auto resolved = curves::validate_boundary(*solved.boundary);
  EXPECT_TRUE(resolved.has_value());
  const auto section = solids::prepare_curve_prism(*resolved);
  EXPECT_TRUE(section.has_value());
  const curves::ExactArea& a = section->measurement.exact_area;
  // A residual would be a part of the area that neither returned number carries, and comparing the
  // pair would then prove nothing.
  EXPECT_FALSE(a.residual.has_value());
  // One mm² is 10^12 nm², which multiplies the common denominator of both parts.
  const mpq_class scale = mpq_class(a.denominator) * mpq_class(mpz_class("1000000000000"));
  mpq_class r = mpq_class(a.rational) / scale;
  mpq_class p = mpq_class(a.pi_coefficient) / scale;
  // GMP compares rationals correctly only in canonical form.
  r.canonicalize();
  p.canonicalize();
  return {r, p};
}

// The id must name an existing Point: a missing entity would be dereferenced as null, and another
// shape makes std::get throw. The reference points into the sketch passed in, which has to outlive
// it.
const Position& at(const PartSketch& s, EntityId id) {
  return std::get<Point>(find_entity(s, id)->shape).at;
}

TEST(SketchArcs, TheLinkSolvesToItsExactArea) {
  const auto solved = solve_arc_sketch(link(), 5 * kMm, std::nullopt, nullptr);
  ASSERT_TRUE(solved.has_value()) << refusal_text(solved.error());
  const auto [rational, pi] = exact_area_mm2(*solved);
  // The 40 × 20 body less the slot's 10 × 6 middle gives 740; the round parts give 100 − 16 − 9 =
  // 75 from the ends, the bore and the slot's ends.
  EXPECT_EQ(rational, 740);
  EXPECT_EQ(pi, 75);
  EXPECT_EQ(solved->sketch, link());  // every relation already held: nothing moved
}

TEST(SketchArcs, ARadiusEditDrivesBothEndsAndTheTangentEnd) {
  // 24 is the id of the Radius relation, not of the arc it dimensions. The right end has no radius
  // of its own, so P4 and P5 can reach ±12 only through the tangent lines.
  const auto edited = set_radius(link(), 24, 12 * kMm);
  ASSERT_TRUE(edited.has_value()) << refusal_text(edited.error());
  EXPECT_EQ(at(*edited, 2), mm(0, 12));
  EXPECT_EQ(at(*edited, 3), mm(0, -12));
  EXPECT_EQ(at(*edited, 4), mm(40, -12));
  EXPECT_EQ(at(*edited, 5), mm(40, 12));
  EXPECT_EQ(at(*edited, 6), mm(40, 0));  // the tangent arc's centre, written back
  const auto solved = solve_arc_sketch(*edited, 5 * kMm, std::nullopt, nullptr);
  ASSERT_TRUE(solved.has_value());
  const auto [rational, pi] = exact_area_mm2(*solved);
  EXPECT_EQ(rational, 900);  // 40 × 24 − 6 × 10
  EXPECT_EQ(pi, 119);        // 144 − 16 − 9
}

TEST(SketchArcs, SlotWidthAndDragDriveTheDrawingAgain) {
  const auto wider = set_slot_width(link(), 14, 8 * kMm);
  ASSERT_TRUE(wider.has_value()) << refusal_text(wider.error());
  EXPECT_EQ(std::get<Slot>(find_curve(*wider, 14)->shape).width_nm, 8 * kMm);
  // Dragging the free end of the slot along its axis keeps it horizontal.
  const auto dragged = drag_curve_point(link(), PointRef::point(13), mm(28, 3));
  ASSERT_TRUE(dragged.has_value()) << refusal_text(dragged.error());
  // The drop point lies 3 mm off the axis, so a y of 0 shows that the relations win over the drag.
  EXPECT_EQ(at(*dragged, 13).y, 0);
}

TEST(SketchArcs, AddingArcsAndSlotsTakesPointsAndNumbers) {
  PartSketch s;
  // In an empty sketch the centre, start and end take ids 1 to 3 and the arc takes 4. A lone arc
  // is an open drawing, which is accepted.
  const auto arc = add_arc(s, mm(0, 0), mm(10, 0), mm(0, 10));
  ASSERT_TRUE(arc.has_value()) << refusal_text(arc.error());
  ASSERT_EQ(arc->entities.size(), 3U);
  ASSERT_EQ(arc->curves.size(), 1U);
  EXPECT_EQ(arc->curves[0], (CurveEntity{4, Arc{1, 2, 3}}));
  EXPECT_EQ(curve_name(arc->curves[0]), "A4");
  // A second arc from the first one's end reuses its point.
  const auto second = add_arc(*arc, mm(0, 20), mm(0, 10), mm(0, 30));
  ASSERT_TRUE(second.has_value()) << refusal_text(second.error());
  // The second arc starts at (0, 10), where P3 already stands.
  EXPECT_EQ(std::get<Arc>(second->curves[1].shape).start, 3U);
  // Built on the still empty sketch, so numbering starts again: two points, then the slot as 3.
  const auto slot = add_slot(s, mm(0, 0), mm(0, 10), 3 * kMm);
  ASSERT_TRUE(slot.has_value()) << refusal_text(slot.error());
  EXPECT_EQ(curve_name(slot->curves[0]), "S3");
  EXPECT_TRUE(has_curves(*slot));
  EXPECT_FALSE(has_curves(s));
}

TEST(SketchArcs, DeletingACurveTakesItsRelationsAndLoosePoints) {
  const auto deleted = delete_curve_item(link(), 14);
  ASSERT_TRUE(deleted.has_value()) << refusal_text(deleted.error());
  EXPECT_EQ(find_curve(*deleted, 14), nullptr);
  // The slot's points stay: the relations D20 to D22 bind them.
  EXPECT_NE(find_entity(*deleted, 13), nullptr);
  // The same call takes a relation's id; of the link's six curve relations five remain.
  const auto no_radius = delete_curve_item(link(), 24);
  ASSERT_TRUE(no_radius.has_value()) << refusal_text(no_radius.error());
  EXPECT_EQ(no_radius->curve_relations.size(), 5U);
}

TEST(ArcRelations, RefusalsSayWhyAndChangeNothing) {
  struct Case {
    const char* name;
    std::expected<PartSketch, SketchError> (*edit)(const PartSketch&);
    // Null means that the edit must be accepted.
    const char* sentence;  // a part of the refusal's sentence
  };
  // The first two cases sit on either side of the width limit: 19,999 nm is refused and 20,000 nm
  // passes.
  const Case cases[] = {
      {"a slot narrower than 0.02 mm",
       [](const PartSketch& s) { return set_slot_width(s, 14, 19'999); },
       "S14 cannot be narrower than 0.02 mm"},
      {"a slot of exactly 0.02 mm is accepted, its ends then touch nothing",
       [](const PartSketch& s) { return set_slot_width(s, 14, 20'000); }, nullptr},
      {"an oblique slot",
       [](const PartSketch& s) { return add_slot(s, mm(10, 3), mm(20, 5), 1 * kMm); },
       "must run horizontally or vertically"},
      {"an arc crossing another edge",
       [](const PartSketch& s) {
         // The slot's ends widened to R11 cross the straight sides (R10) and the bore.
         return set_slot_width(s, 14, 22 * kMm);
       },
       "cross"},
      {"a point coincident with itself",
       [](const PartSketch& s) {
         return add_curve_relation(s, Coincident{PointRef::point(12), PointRef::point(12)});
       },
       "coincide with itself"},
      {"a tangent without a shared point",
       [](const PartSketch& s) {
         // L8 is paired with a slot, so the refusal is about the kind of curve.
         return add_curve_relation(s, Tangent{8, 14});
       },
       "a Tangent relation joins a line and an arc"},
      {"a second radius on one arc",
       [](const PartSketch& s) {
         // D24 already sets A9 to 10 mm.
         return add_curve_relation(s, Radius{9, 11 * kMm});
       },
       "already dimensions the radius of A9"},
      {"a repeated tangent",
       [](const PartSketch& s) {
         // D25 already holds this same pair.
         return add_curve_relation(s, Tangent{8, 9});
       },
       "the sketch would be over-defined"},
      {"concentric circles already sharing the centre",
       [](const PartSketch& s) {
         PartSketch t = s;
         t.curve_relations.erase(t.curve_relations.begin());  // D23
         // Both operands are C11, so the two centres are trivially one point.
         return add_curve_relation(t, Concentric{11, 11});
       },
       "already share the centre"},
      {"a radius on an arc whose ends leave the centre's axes",
       [](const PartSketch& s) {
         // Both ends are equally far from the centre (7² + 7² = 98), so the arc itself is valid,
         // but neither shares its x or y. The link's ids end at 28: the points become 29 to 31 and
         // the arc 32.
         const auto arc = add_arc(s, mm(100, 0), mm(107, 7), mm(93, 7));
         return arc ? add_curve_relation(*arc, Radius{32, 10 * kMm}) : arc;
       },
       "on a horizontal or vertical line"},
      {"conflicting relations: the bore drawn about the other end",
       [](const PartSketch& s) {
         // D23 holds the bore to the left end, whose centre is 40 mm from that of A10.
         return add_curve_relation(s, Concentric{10, 11});
       },
       "Refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartSketch before = link();
    const auto got = c.edit(before);
    EXPECT_EQ(before, link());
    if (c.sentence == nullptr) {
      EXPECT_TRUE(got.has_value()) << refusal_text(got.error());
      continue;
    }
    // Reading the error of an accepted edit would be undefined, so the test stops here.
    ASSERT_FALSE(got.has_value());
    EXPECT_NE(refusal_text(got.error()).find(c.sentence), std::string::npos)
        << refusal_text(got.error());
  }
}

TEST(ArcRelations, ATangentThatNoLongerHoldsIsRefused) {
  // The bottom line made to rise: the tangent D26 at P3 cannot hold on the left end.
  PartSketch s = link();
  std::erase_if(s.relations, [](const SketchRelation& r) { return r.id == 18; });
  // P4 now lies 1 mm off P3 in y while the radius at P3 still runs vertically, so line and arc are
  // no longer tangent there.
  s.relations.push_back({29, Distance{Axis::y, PointRef::point(3), PointRef::point(4), 1 * kMm}});
  // The relation is pushed by hand, so the last used id has to be moved along with it.
  s.last_id = 29;
  const auto got = solve_arc_sketch(s, 5 * kMm, std::nullopt, nullptr);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(refusal_text(got.error()).find("cannot hold"), std::string::npos)
      << refusal_text(got.error());
}

TEST(ArcRelations, RowsAndTheNotesOfWhatIsLeftOut) {
  const PartSketch s = link();
  // Index 0 is D23, so the rows at 1 and 2 are D24 and D25; the stored nanometres are printed as
  // millimetres.
  EXPECT_EQ(curve_relation_row_text(s.curve_relations[1]), "D24 · Radius · A9 · R 10 mm");
  EXPECT_EQ(curve_relation_row_text(s.curve_relations[2]), "D25 · Tangent · L8 and A9");
  EXPECT_NE(kEqualRadiiNote.find("Equal radii"), std::string_view::npos);
  EXPECT_NE(kArcTangencyNote.find("Two arcs"), std::string_view::npos);
}

}  // namespace
}  // namespace hv::sketch
