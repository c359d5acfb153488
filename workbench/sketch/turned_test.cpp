/*
 * Builds small half-sections by hand and checks that the turned-part functions accept or refuse
 * them, down to the exact sentence and the last digit of the volume. The local builders start from
 * a numbered polygon or the stepped shaft and spoil one property, and the tests pass the result to
 * check_turned_section, chamfer_corner or the centerline functions. Entity numbers carry much of
 * the meaning: points come first, then the lines between them, then the centerline, so
 * expectations such as L14 or CL9 hold only while the corners keep their order. The sketches are
 * values built afresh, so the tests share no state and can run in any order.
 */
#include "workbench/sketch/turned.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/testing/turned_sections.hpp"

namespace hv::sketch {
namespace {

using internal::kShaftCoefficient;
using internal::kTurnMm;
using internal::polygon_sketch;
using internal::stepped_shaft_corners;
using internal::stepped_shaft_sketch;
// One millimetre in the sketch's nanometres: 10 * m as an x coordinate is a radius of 10 mm and
// comes back as the diameter 20 * m.
constexpr std::int64_t m = kTurnMm;

// Four corners with a centerline take P1 to P4, L5 to L8 and 9 for the centerline; with
// `centerline` false last_id stays 8. The numbers expected in the tests below follow from this.
PartSketch polygon(std::vector<Position> corners, bool centerline = true) {
  return polygon_sketch(corners, centerline);
}

// The shaft mirrored to the left of the axis, walked the same way (so clockwise).
PartSketch left_shaft() {
  std::vector<Position> corners = stepped_shaft_corners();
  // Negating x in place keeps the order of the corners, and with it the numbering, so the edge ids
  // expected of the right-hand shaft can be expected here too.
  for (Position& p : corners) p.x = -p.x;
  return polygon(corners);
}

PartSketch with_arc() {
  PartSketch s = stepped_shaft_sketch();
  // The arc takes number 26, hence "A26" in the expected sentence. It reuses three existing
  // corners and the twelve lines still close their loop, so the curve alone is what makes the
  // section refusable.
  s.curves.push_back(CurveEntity{s.last_id + 1, Arc{2, 3, 4}});
  s.last_id += 1;
  return s;
}

PartSketch with_rectangle() {
  PartSketch s = polygon({{0, 0}, {5 * m, 0}, {5 * m, 5 * m}, {0, 5 * m}});
  // Placed 20 mm out, clear of the 5 mm square, and numbered 10 after the centerline's 9. The
  // square on its own would be a valid section.
  s.entities.push_back(Entity{s.last_id + 1, Rectangle{{20 * m, 0}, {m}, {m}}});
  s.last_id += 1;
  return s;
}

PartSketch open_shaft() {
  PartSketch s = stepped_shaft_sketch();
  // L24 joins the last corner to the first along the axis. Its two points and last_id stay, so the
  // other numbers do not shift and only the loop is broken.
  std::erase_if(s.entities, [](const Entity& e) { return e.id == 24; });  // the closing line
  return s;
}

// Two squares beside each other, each of four lines.
PartSketch two_loops() {
  PartSketch a = polygon({{0, 0}, {5 * m, 0}, {5 * m, 5 * m}, {0, 5 * m}}, false);
  // base is 8 here, so the second square gets P9 to P12 and L13 to L16, and the centerline 17. The
  // first square is built without a centerline so that these numbers follow on directly.
  const EntityId base = a.last_id;
  const std::vector<Position> b = {{0, 10 * m}, {5 * m, 10 * m}, {5 * m, 15 * m}, {0, 15 * m}};
  for (EntityId i = 0; i < 4; ++i) a.entities.push_back(Entity{base + i + 1, Point{b[i]}});
  for (EntityId i = 0; i < 4; ++i) {
    // The modulo closes the loop: for i = 3 the line runs from P12 back to P9.
    a.entities.push_back(Entity{base + 5 + i, Line{base + i + 1, base + (i + 1) % 4 + 1}});
  }
  a.last_id = base + 9;
  a.centerline = Centerline{a.last_id, 0, 15 * m};
  return a;
}

TEST(TurnedSketchRules, TheSteppedShaftIsOneSectionOfTheExactVolume) {
  // Both sides must give the same coefficient and the same diameters, because the section takes
  // 2·|x| and drops the sign of x.
  for (const PartSketch& sketch : {stepped_shaft_sketch(), left_shaft()}) {
    const auto section = check_turned_section(sketch);
    ASSERT_TRUE(section.has_value()) << section.error().message;
    EXPECT_EQ(section->coefficient, kShaftCoefficient);
    ASSERT_EQ(section->section.vertices.size(), 12U);
    // Diameters are twice the radius, z the sketch's y, each vertex starting the line to the
    // next one counter-clockwise in the (diameter, z) half-plane.
    const auto& v = section->section.vertices;
    const auto at = [&](std::int64_t d, std::int64_t z) {
      return std::ranges::find_if(v, [&](const solids::Vertex& x) {
               return x.diameter_nm == d && x.z_nm == z;
             }) != v.end();
    };
    EXPECT_TRUE(at(20 * m, 0) && at(20 * m, 30 * m) && at(14 * m, 49 * m) && at(12 * m, 90 * m));
    EXPECT_TRUE(at(0, 0) && at(0, 90 * m));
    // Either side, each corner starts the same line: walked the other way round, the left
    // shaft's vertices are reversed.
    const auto edge_at = [&](std::int64_t d, std::int64_t z) {
      const auto it = std::ranges::find_if(v, [&](const solids::Vertex& x) {
        return x.diameter_nm == d && x.z_nm == z;
      });
      // A missing vertex yields an empty string, so the comparison fails with a readable message
      // instead of dereferencing the end iterator.
      return it == v.end() ? std::string() : it->edge_id;
    };
    EXPECT_EQ(edge_at(0, 0), "L13");         // out along the end face to Ø20
    EXPECT_EQ(edge_at(20 * m, 0), "L14");    // up the Ø20 wall
    EXPECT_EQ(edge_at(0, 90 * m), "L24");    // the closing edge on the axis
  }
}

TEST(TurnedSketchRules, EachRefusalNamesWhatTheRevolveCannotTurn) {
  struct Row {
    const char* name;
    PartSketch sketch;
    TurnedProblemKind kind;
    std::string sentence;
  };
  PartSketch bare = stepped_shaft_sketch();
  bare.centerline.reset();
  // An empty sentence means that only the kind is compared, though the message must still be
  // non-empty. In the row with a second axis edge, the outline touches x = 0 from 10 to 8 mm and
  // again from 2 to 0 mm, around a pocket 3 mm deep. In the last row the radius of 10^12 nm gives
  // exactly the largest diameter, so the diameter check passes and the two outer corners exceed
  // the ring point limit instead.
  const std::vector<Row> rows = {
      {"no centerline", bare, TurnedProblemKind::no_centerline,
       "Revolve1 needs a centerline to turn about: draw one on the vertical axis through the "
       "origin with the Centerline tool."},
      {"across the axis", polygon({{-5 * m, 0}, {5 * m, 0}, {5 * m, 10 * m}, {-5 * m, 10 * m}}),
       TurnedProblemKind::crosses_axis,
       "L5 crosses the axis: it runs from x = -5 mm to x = 5 mm. Keep the whole section on one "
       "side of the centerline."},
      {"two loops", two_loops(), TurnedProblemKind::several_loops, ""},
      {"lines on both sides of the axis",
       [] {
         PartSketch s = two_loops();
         for (Entity& e : s.entities) {
           // Of the points from P10 on, only P10 and P11 lie off the axis, so they alone move to x
           // = -5 mm. The sketch still has two loops, yet the refusal expected is the one about
           // opposite sides.
           if (auto* p = std::get_if<Point>(&e.shape); p != nullptr && e.id >= 10) p->at.x *= -1;
         }
         return s;
       }(),
       TurnedProblemKind::crosses_axis,
       "L5 and L13 lie on opposite sides of the axis: keep the whole section on one side of the "
       "centerline."},
      {"open", open_shaft(), TurnedProblemKind::open_section, ""},
      {"an arc", with_arc(), TurnedProblemKind::not_a_line,
       "A26 is an arc: the revolve sweeps straight edges only (planes, cylinders and cones), so "
       "a turned section is drawn with lines."},
      {"a rectangle", with_rectangle(), TurnedProblemKind::not_a_line,
       "R10 is a rectangle: the revolve sweeps straight edges only (planes, cylinders and "
       "cones), so a turned section is drawn with lines."},
      {"a second edge on the axis",
       polygon({{0, 0}, {5 * m, 0}, {5 * m, 10 * m}, {0, 10 * m}, {0, 8 * m}, {3 * m, 8 * m},
                {3 * m, 2 * m}, {0, 2 * m}}),
       TurnedProblemKind::axis_edge_not_closing, ""},
      {"a point on the axis without an edge",
       polygon({{0, 5 * m}, {5 * m, 0}, {10 * m, 5 * m}, {5 * m, 10 * m}}),
       TurnedProblemKind::axis_edge_not_closing,
       "P1 touches the axis without an edge along it: the section meets the axis along one "
       "closing edge, or not at all."},
      {"a diameter below the writer's smallest",
       polygon({{0, 0}, {5, 0}, {5, 10 * m}, {0, 10 * m}}), TurnedProblemKind::diameter_too_small,
       "P2 is too close to the axis: Ø0.00001 mm is below the smallest turned diameter, "
       "Ø0.00002 mm. Put it on the axis or farther from it."},
      {"too many ring points for the largest diameter",
       polygon({{0, 0}, {1'000'000'000'000, 0}, {1'000'000'000'000, m}, {0, m}}),
       TurnedProblemKind::too_many_ring_points, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto section = check_turned_section(row.sketch);
    ASSERT_FALSE(section.has_value());
    EXPECT_EQ(section.error().kind, row.kind) << section.error().message;
    if (!row.sentence.empty()) {
      EXPECT_EQ(section.error().message, row.sentence);
    }
    EXPECT_FALSE(section.error().message.empty());
    const SketchProblem shown = turned_sketch_problem(section.error());
    EXPECT_EQ(shown.kind, ProblemKind{LoopProblem::turned_section});
    EXPECT_EQ(shown.message, section.error().message);
  }
}

TEST(TurnedSketchRules, TheLimitsAreTheWriters) {
  // Ø0.00002 mm is the smallest diameter; one nanometre of radius less is refused.
  EXPECT_TRUE(check_turned_section(polygon({{0, 0}, {10, 0}, {10, m}, {0, m}})).has_value());
  // A radius of 10 nm is the diameter 20 and passes; 9 nm is 18 and is refused.
  EXPECT_FALSE(check_turned_section(polygon({{0, 0}, {9, 0}, {9, m}, {0, m}})).has_value());
  // Two ring points fewer than the limit at the largest diameter: one corner off the axis.
  EXPECT_TRUE(
      check_turned_section(polygon({{0, 0}, {1'000'000'000'000, 0}, {0, m}})).has_value());
}

TEST(TurnedSketchRules, TheCenterlineLiesOnTheVerticalOriginAxisOnly) {
  const PartSketch plain = polygon({{0, 0}, {5 * m, 0}, {5 * m, 5 * m}, {0, 5 * m}}, false);
  // The ends reach past the 5 mm square on both sides: a centerline need not match the section's
  // extent.
  const auto added = add_centerline(plain, {0, -m}, {0, 9 * m});
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->centerline, (Centerline{9, -m, 9 * m}));
  EXPECT_EQ(added->last_id, 9U);
  EXPECT_TRUE(check_centerline(*added).has_value());

  const auto off = add_centerline(plain, {m, 0}, {m, 5 * m});
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(off.error().message,
            "A centerline runs on the vertical axis through the origin only (x = 0): a turned "
            "part turns about the Front Plane's vertical direction.");
  EXPECT_EQ(add_centerline(plain, {0, 0}, {5 * m, 0}).error().kind,
            TurnedProblemKind::centerline_off_axis);
  EXPECT_EQ(add_centerline(plain, {0, m}, {0, m}).error().kind,
            TurnedProblemKind::centerline_off_axis);
  EXPECT_EQ(add_centerline(*added, {0, 0}, {0, m}).error().message,
            "Sketch1 has its centerline CL9 already: a turned part has one axis.");

  // add_centerline would not produce these two states, a number already taken and equal ends, so
  // they are written into the sketch directly to exercise the check on stored data.
  PartSketch reused = *added;
  reused.centerline->id = 5;  // L5's number
  EXPECT_EQ(check_centerline(reused).error().kind, TurnedProblemKind::bad_centerline);
  PartSketch flat = *added;
  flat.centerline->y1_nm = flat.centerline->y0_nm;
  EXPECT_EQ(check_centerline(flat).error().kind, TurnedProblemKind::bad_centerline);
}

TEST(TurnedSketchRules, AChamferIsOneMoreSectionLine) {
  // The outer corner P3 at (10, 30) mm between L14 (up the Ø20 wall) and L15 (in to Ø16).
  const PartSketch shaft = stepped_shaft_sketch();
  // Without a second distance the first is used on both lines. P3 keeps its number and slides 1 mm
  // down L14, the lower-numbered line; the new point P26 lies 1 mm along L15, which now starts
  // there, and L27 joins the two.
  const auto cut = chamfer_corner(shaft, 3, 1 * m, std::nullopt);
  ASSERT_TRUE(cut.has_value()) << cut.error().message;
  EXPECT_EQ(find_entity(*cut, 3)->shape, (EntityShape{Point{{10 * m, 29 * m}}}));
  EXPECT_EQ(find_entity(*cut, 26)->shape, (EntityShape{Point{{9 * m, 30 * m}}}));
  EXPECT_EQ(find_entity(*cut, 15)->shape, (EntityShape{Line{26, 4}}));
  EXPECT_EQ(find_entity(*cut, 27)->shape, (EntityShape{Line{3, 26}}));
  const auto section = check_turned_section(*cut);
  ASSERT_TRUE(section.has_value()) << section.error().message;
  EXPECT_EQ(section->section.vertices.size(), 13U);
  // The ring cut off: the cylinder of radius 10 and height 1 less the frustum from radius 10 to
  // 9, π · (100 − 271 / 3) = 29π / 3 mm³, i.e. 116 · 10^18 of the coefficient.
  EXPECT_EQ(section->coefficient,
            kShaftCoefficient - profiles::UInt128{116} * 1'000'000'000'000'000'000ULL);

  // Unequal distances show which line gets which: 2 mm go along L14, 1 mm along L15.
  const auto two = chamfer_corner(shaft, 3, 2 * m, 1 * m);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(find_entity(*two, 3)->shape, (EntityShape{Point{{10 * m, 28 * m}}}));
  EXPECT_EQ(find_entity(*two, 26)->shape, (EntityShape{Point{{9 * m, 30 * m}}}));

  // A distance equal to the line's length is refused too, since the new point would fall on P4 and
  // leave L15 with no length.
  EXPECT_EQ(chamfer_corner(shaft, 3, 1 * m, 2 * m).error().message,
            "The chamfer does not fit: 2 mm along L15, which is 2 mm long.");
  EXPECT_EQ(chamfer_corner(shaft, 3, 0, std::nullopt).error().kind, TurnedProblemKind::chamfer_zero);
  // 14 is the number of a line, so there is no such point to break.
  EXPECT_EQ(chamfer_corner(shaft, 14, m, std::nullopt).error().message,
            "P14 is no corner of two lines: a chamfer breaks the corner where two section lines "
            "meet.");
  // The relation takes number 25, which the shaft's centerline holds, so the centerline moves to
  // 26 and last_id follows. Entities, relations and the centerline share one run of numbers.
  PartSketch bound = shaft;
  bound.relations.push_back(
      SketchRelation{25, Distance{Axis::x, PointRef::origin(), PointRef::point(3), 10 * m}});
  bound.last_id = 25;
  bound.centerline->id = 26;
  bound.last_id = 26;
  EXPECT_EQ(chamfer_corner(bound, 3, m, std::nullopt).error().message,
            "P3 cannot be chamfered: D25 binds it. Delete D25 first, then dimension the "
            "chamfer's ends.");
}

TEST(TurnedSketchRules, DimensionsFromTheCenterlineAreDiameters) {
  const PartSketch shaft = stepped_shaft_sketch();
  const SketchRelation from_axis{30, Distance{Axis::x, PointRef::origin(), PointRef::point(2), 10 * m}};
  const SketchRelation along{31, Distance{Axis::y, PointRef::origin(), PointRef::point(3), 30 * m}};
  // A horizontal distance between two corners is a step in radius and must not be doubled, so it
  // stays an ordinary dimension.
  const SketchRelation between{32, Distance{Axis::x, PointRef::point(4), PointRef::point(3), 2 * m}};
  EXPECT_TRUE(is_diameter_dimension(shaft, from_axis));
  EXPECT_FALSE(is_diameter_dimension(shaft, along));
  EXPECT_FALSE(is_diameter_dimension(shaft, between));
  PartSketch plate = shaft;
  // The same relation on a sketch without a centerline is a plain distance again: the meaning
  // comes from the sketch, not from what the relation stores.
  plate.centerline.reset();
  EXPECT_FALSE(is_diameter_dimension(plate, from_axis));

  EXPECT_EQ(diameter_of_offset(10 * m), 20U * m);
  EXPECT_EQ(diameter_of_offset(-8 * m), 16U * m);
  EXPECT_EQ(offset_of_diameter(18 * m, 10 * m), 9 * m);
  // The current offset supplies only the side: 18 mm typed over -10 mm becomes -9 mm, so the point
  // does not jump across the axis.
  EXPECT_EQ(offset_of_diameter(18 * m, -10 * m), -9 * m);
  // Half of 3 nm is no whole number of nanometres, so an odd diameter is refused rather than
  // rounded.
  EXPECT_EQ(offset_of_diameter(3, m).error().kind, TurnedProblemKind::odd_diameter);
  EXPECT_EQ(offset_of_diameter(0, m).error().kind, TurnedProblemKind::diameter_out_of_range);
  EXPECT_EQ(diameter_text(20 * m), "Ø20 mm");
  EXPECT_EQ(diameter_text(500'000), "Ø0.5 mm");
}

TEST(TurnedSketchRules, TheVolumeIsShownToItsLastDigit) {
  EXPECT_EQ(turned_volume_text(kShaftCoefficient), "19,634.954085 mm³");
  // A cubic millimetre is 10^18 nm³, so the coefficient is 12 · 10^18 for one π mm³. 6250π is
  // therefore 7.5 · 10^22, beyond 64 bits, which is why coefficients are UInt128.
  EXPECT_EQ(turned_volume_pi_text(kShaftCoefficient), "6250π mm³");
  // π / 12 nm³ is 0.000000 mm³; 12 · 10^12 of the coefficient is π · 10^-6 mm³, shown 0.000003.
  EXPECT_EQ(turned_volume_text(1), "0.000000 mm³");
  EXPECT_EQ(turned_volume_text(profiles::UInt128{12'000'000'000'000}), "0.000003 mm³");
  // 4 · 10^18 over 12 · 10^18 is reduced to 1/3, and the fraction is written before the π.
  EXPECT_EQ(turned_volume_pi_text(profiles::UInt128{4'000'000'000'000'000'000ULL}),
            "1/3π mm³");
  // The largest coefficient the operation sums: 2^127 − 1, about 4.45 · 10^19 mm³.
  const profiles::UInt128 top = (profiles::UInt128{1} << 127) - 1;
  // The result has 26 significant digits, more than a double can hold, so a formatter that went
  // through floating point would fail here.
  EXPECT_EQ(turned_volume_text(top), "44,542,857,669,373,614,494.153349 mm³");
}

}  // namespace
}  // namespace hv::sketch
