/*
 * Pins the writer's output byte for byte: number formats, entity numbering, curves, faces, the
 * file tail and the string escape. Most tests build a fresh StepWriter, call one or two write
 * functions, check the returned numbers and compare the text behind the header, which body_of cuts
 * out. Numbering restarts at 1 in a fresh writer, so the expected numbers also fix the order in
 * which each function writes its parts. References to entities that were not written are fine
 * here, because the writer prints numbers without looking them up.
 */
#include "compute/step/step_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace hv::step {
namespace {

// Each row prints one integer in both units. The two columns tie together through 5000 e10 units
// being one half nanometre: 5000 as e10 and 1 as half nanometres both read "0.0000005".
TEST(StepWriter, MillimetreFormats) {
  struct Row {
    std::int64_t value;
    const char* half_nm;
    const char* e10;
  };
  // The rows cover zero, the smallest steps, signs, trailing zeros and whole values that keep a
  // bare point. The lowest int64 checks the unsigned negation.
  const Row rows[] = {
      {0, "0.", "0."},
      {1, "0.0000005", "0.0000000001"},
      {2, "0.000001", "0.0000000002"},
      {-1, "-0.0000005", "-0.0000000001"},
      {-3, "-0.0000015", "-0.0000000003"},
      {200, "0.0001", "0.00000002"},
      {5000, "0.0025", "0.0000005"},
      {2000000, "1.", "0.0002"},
      {20000000, "10.", "0.002"},
      {25000001, "12.5000005", "0.0025000001"},
      {123456789, "61.7283945", "0.0123456789"},
      {10000000000, "5000.", "1."},
      {12500000000, "6250.", "1.25"},
      {-25000000000, "-12500.", "-2.5"},
      {std::numeric_limits<std::int64_t>::min(), nullptr, "-922337203.6854775808"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // A null column skips the half-nanometre check: for the lowest int64 the value times 5 does
    // not fit in 64 bits.
    if (row.half_nm != nullptr) {
      EXPECT_EQ(format_mm_half_nm(row.value), row.half_nm);
    }
    EXPECT_EQ(format_mm_e10(row.value), row.e10);
  }
}

// Covers both sides of each break: 10 references have no line feed, 11 and 20 have one, 21 have
// two.
TEST(StepWriter, JoinRefsBreaksTheLineAfterEveryTenthComma) {
  const auto numbers = [](std::size_t n) {
    std::vector<std::uint64_t> v(n);
    std::iota(v.begin(), v.end(), 1);
    return v;
  };
  EXPECT_EQ(join_refs({}), "");
  EXPECT_EQ(join_refs(numbers(1)), "#1");
  EXPECT_EQ(join_refs(numbers(12)), "#1,#2,#3,#4,#5,#6,#7,#8,#9,#10,\n#11,#12");
  EXPECT_EQ(join_refs(numbers(10)), "#1,#2,#3,#4,#5,#6,#7,#8,#9,#10");
  const auto line_feeds = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
  EXPECT_EQ(line_feeds(join_refs(numbers(11))), 1);
  // The first nine references with their commas take 3 characters each, so offset 27 is where
  // "#10" starts.
  EXPECT_EQ(join_refs(numbers(11)).substr(27), "#10,\n#11");
  EXPECT_EQ(line_feeds(join_refs(numbers(20))), 1);
  EXPECT_EQ(line_feeds(join_refs(numbers(21))), 2);
}

// The text after the HEADER.
std::string body_of(const StepWriter& w) {
  // 6 is the length of "DATA;\n", so the result starts at the first entity.
  const std::string& text = w.text();
  return text.substr(text.find("DATA;\n") + 6);
}

// Mixes the typed helpers with a raw write_entity call to show that they draw on one counter. The
// point also shows the units: 20 half nanometres print as 0.00001 mm.
TEST(StepWriter, EntitiesAreNumberedInWriteOrder) {
  StepWriter w("00ff");
  EXPECT_EQ(w.last(), 0u);
  EXPECT_EQ(write_direction(w, {-1, 0, 0}), 1u);
  EXPECT_EQ(write_direction(w, {-40, 7, 0}), 2u);
  EXPECT_EQ(write_cartesian_point(w, {-1, 3}, 20), 3u);
  EXPECT_EQ(w.write_entity("VECTOR('',#1,1.)"), 4u);
  EXPECT_EQ(body_of(w),
            "#1 = DIRECTION('',(-1.,0.,0.));\n"
            "#2 = DIRECTION('',(-40.,7.,0.));\n"
            "#3 = CARTESIAN_POINT('',(-0.0000005,0.0000015,0.00001));\n"
            "#4 = VECTOR('',#1,1.);\n");
}

// The same arc and start are written twice, and just the presence of `extremes` differs, so the
// differing digits come from the choice between rounded and full-precision coordinates.
TEST(StepWriter, ArcPlacementUsesTheHalfNmGridOnlyInCentreForm) {
  RingArc arc{.center_e10 = {12345, -5000},
              .radius_e10 = 10000,
              .extremes = std::nullopt,
              .ccw = true,
              .inexact = false};
  {
    StepWriter w("");
    // The start x is 27345, which truncates to 5, and the centre x of 12345 to 2, giving the
    // direction 3. In y both are -5000, that is -1, so the difference is 0.
    EXPECT_EQ(write_arc_placement(w, arc, {22345 + 5000, -5000}, 2), 4u);
    // Centre form: centre and start divided by 5000, each truncated toward zero.
    EXPECT_EQ(body_of(w),
              "#1 = CARTESIAN_POINT('',(0.000001,-0.0000005,0.000001));\n"
              "#2 = DIRECTION('',(0.,0.,1.));\n"
              "#3 = DIRECTION('',(3.,0.,0.));\n"
              "#4 = AXIS2_PLACEMENT_3D('',#1,#2,#3);\n");
  }
  // The placement asks only whether the array is there, so which flags are set has no effect on
  // the expected text.
  arc.extremes = std::array<bool, 4>{false, true, false, false};
  {
    StepWriter w("");
    // Now the centre prints as 0.0000012345 and the direction is 27345 - 12345 = 15000, with
    // nothing rounded away.
    EXPECT_EQ(write_arc_placement(w, arc, {22345 + 5000, -5000}, 2), 4u);
    EXPECT_EQ(body_of(w),
              "#1 = CARTESIAN_POINT('',(0.0000012345,-0.0000005,0.000001));\n"
              "#2 = DIRECTION('',(0.,0.,1.));\n"
              "#3 = DIRECTION('',(15000.,0.,0.));\n"
              "#4 = AXIS2_PLACEMENT_3D('',#1,#2,#3);\n");
  }
}

// Runs angle_fixed62 and radians_text together, so a row fails if either the angle or its decimal
// text is off.
TEST(StepWriter, AnglesAreExactOnTheAxesAndKeepEighteenDecimals) {
  struct Row {
    profiles::Int128 x;
    profiles::Int128 y;
    const char* text;
  };
  // 2^100 times the 2^62 scale would not fit in 128 bits. The halving loop brings it down to 2^61,
  // and big / 2 to 2^60, so the ratio survives exactly and these rows expect the same text as (3,
  // 3) and (-2, 1).
  const profiles::Int128 big = profiles::Int128{1} << 100;
  // The rows visit the four axis directions, which skip the series, and a diagonal in three
  // quadrants, where the reduced ratio is 0. (2, 1) sits right at the limit of the reduction: 2 <
  // 2 * 1 is false, so the series runs on 1/2, the largest ratio it gets.
  const Row rows[] = {
      {1, 0, "0.000000000000000000"},
      {0, 5, "1.570796326794896619"},
      {-7, 0, "3.141592653589793238"},
      {0, -1, "4.712388980384689857"},
      {3, 3, "0.785398163397448310"},
      {-2, -2, "3.926990816987241548"},
      {1, -1, "5.497787143782138167"},
      // atan(1/2) and its mirror image; the last digit may be one off the true rounding.
      {2, 1, "0.463647609000806117"},
      {-2, 1, "2.677945044588987122"},
      // Products too wide for the series are scaled down first.
      {big, big, "0.785398163397448310"},
      {-big, big / 2, "2.677945044588987122"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(radians_text(angle_fixed62(row.x, row.y)), row.text);
  }
}

// The first curve ends at 7 and the second at 13: seven entities, then six, because #5 is written
// once and #12 refers back to it. Surfaces 40 and 41 and curve 39 are bare numbers that the writer
// passes through.
TEST(StepWriter, ParameterCurvesShareOneContextAndNameTheirSurface) {
  StepWriter w("");
  EXPECT_EQ(write_pcurve(w, 40, {"0.", 10, {0, -1}}), 7u);
  EXPECT_EQ(write_pcurve(w, 41, {"3.141592653589793238", 0, {1, 0}}), 13u);
  const std::uint64_t pcurves[] = {7, 13};
  EXPECT_EQ(write_surface_curve(w, 39, pcurves), 14u);
  EXPECT_EQ(body_of(w),
            "#1 = CARTESIAN_POINT('',(0.,0.000005));\n"
            "#2 = DIRECTION('',(0.,-1.));\n"
            "#3 = VECTOR('',#2,1.);\n"
            "#4 = LINE('',#1,#3);\n"
            "#5 = (GEOMETRIC_REPRESENTATION_CONTEXT(2) PARAMETRIC_REPRESENTATION_CONTEXT()\n"
            "REPRESENTATION_CONTEXT('2D SPACE',''));\n"
            "#6 = DEFINITIONAL_REPRESENTATION('',(#4),#5);\n"
            "#7 = PCURVE('',#40,#6);\n"
            "#8 = CARTESIAN_POINT('',(3.141592653589793238,0.));\n"
            "#9 = DIRECTION('',(1.,0.));\n"
            "#10 = VECTOR('',#9,1.);\n"
            "#11 = LINE('',#8,#10);\n"
            "#12 = DEFINITIONAL_REPRESENTATION('',(#11),#5);\n"
            "#13 = PCURVE('',#41,#12);\n"
            "#14 = SURFACE_CURVE('',#39,(#7,#13),.CURVE_3D.);\n");
}

// One writer takes a line span, an arc span and a loft edge in turn, so the numbers also show how
// many entities each needs: 5, 6 and 8.
TEST(StepWriter, SpanEdgesAndLoftEdges) {
  StepWriter w("");
  // In half nanometres the ends are (2, 4) and (8, -1), hence the direction (6, -5, 0) and a start
  // printed as 0.000001, 0.000002.
  const RingSpan line{{10000, 20000}, {40000, -5000}, "w", std::nullopt};
  EXPECT_EQ(write_span_edge(w, line, 4, 7, 8), 5u);
  // A clockwise half circle: the placement keeps its upward axis and the edge carries the .F.
  // instead. The radius of 10000 e10 units prints as 0.000001 mm.
  const RingSpan arc{{10000, 0},
                     {-10000, 0},
                     "c",
                     RingArc{.center_e10 = {0, 0},
                             .radius_e10 = 10000,
                             .extremes = std::nullopt,
                             .ccw = false,
                             .inexact = false}};
  EXPECT_EQ(write_span_edge(w, arc, 4, 8, 7), 11u);
  // Points come first as 12 and 13, then vertices 14 and 15, then the line's three entities, then
  // edge 19. The heights and points are doubled, the direction (2, 3, 10) is not.
  EXPECT_EQ(write_loft_edge(w, {1, 2}, {3, 5}, 10), (VerticalEdge{14, 15, 19}));
  EXPECT_EQ(body_of(w),
            "#1 = CARTESIAN_POINT('',(0.000001,0.000002,0.000002));\n"
            "#2 = DIRECTION('',(6.,-5.,0.));\n"
            "#3 = VECTOR('',#2,1.);\n"
            "#4 = LINE('',#1,#3);\n"
            "#5 = EDGE_CURVE('',#7,#8,#4,.T.);\n"
            "#6 = CARTESIAN_POINT('',(0.,0.,0.000002));\n"
            "#7 = DIRECTION('',(0.,0.,1.));\n"
            "#8 = DIRECTION('',(2.,0.,0.));\n"
            "#9 = AXIS2_PLACEMENT_3D('',#6,#7,#8);\n"
            "#10 = CIRCLE('',#9,0.000001);\n"
            "#11 = EDGE_CURVE('',#8,#7,#10,.F.);\n"
            "#12 = CARTESIAN_POINT('',(0.000001,0.000002,0.));\n"
            "#13 = CARTESIAN_POINT('',(0.000003,0.000005,0.00001));\n"
            "#14 = VERTEX_POINT('',#12);\n"
            "#15 = VERTEX_POINT('',#13);\n"
            "#16 = DIRECTION('',(2.,3.,10.));\n"
            "#17 = VECTOR('',#16,1.);\n"
            "#18 = LINE('',#12,#17);\n"
            "#19 = EDGE_CURVE('',#14,#15,#18,.T.);\n");
}

// Tabulates the orientation rule of write_planar_face: caps turn both loops the same way, while
// floors and named faces turn the second loop against the first.
TEST(StepWriter, PlanarFacesFlipTheirLoopsByKindAndFacing) {
  struct Row {
    const char* name;
    PlanarFaceKind kind;
    const char* loop0;  // the sense of loop 0's oriented edges
    const char* loop1;
    const char* axis;
    const char* face;
  };
  const Row rows[] = {
      {"floor up", PlanarFaceKind::floor("f", true), ".F.", ".T.", "(0.,0.,1.)", "'floor:f'"},
      {"floor down", PlanarFaceKind::floor("f", false), ".T.", ".F.", "(0.,0.,-1.)", "'floor:f'"},
      {"named up", PlanarFaceKind::named("n", true), ".T.", ".F.", "(0.,0.,1.)", "'n'"},
      {"named down", PlanarFaceKind::named("n", false), ".F.", ".T.", "(0.,0.,-1.)", "'n'"},
      {"top cap", PlanarFaceKind::top_cap(), ".T.", ".T.", "(0.,0.,1.)", "'cap:top'"},
      {"bottom cap", PlanarFaceKind::bottom_cap(), ".F.", ".F.", "(0.,0.,-1.)", "'cap:bottom'"},
  };
  // The loops have different lengths and number ranges, so an edge found in the text identifies
  // its loop and its place in it.
  const std::vector<std::vector<std::uint64_t>> loops{{101, 102, 103}, {201, 202}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Loop 0 takes #1 to #5 and loop 1 #6 to #9, the placement #10 to #13, then come the plane #14
    // and the face #15.
    StepWriter w("");
    // (3 + 2) + (2 + 2) + 6 entities.
    EXPECT_EQ(write_planar_face(w, row.kind, 4, loops), 15u);
    const std::string body = body_of(w);
    // The edge written first shows the order as well as the sense: a forward loop starts with
    // #101, a reversed one with #103.
    const bool first_forward = std::string(row.loop0) == ".T.";
    const std::string loop0 = first_forward
                                  ? "#1 = ORIENTED_EDGE('',*,*,#101," + std::string(row.loop0)
                                  : "#1 = ORIENTED_EDGE('',*,*,#103," + std::string(row.loop0);
    EXPECT_NE(body.find(loop0 + ");\n"), std::string::npos) << body;
    EXPECT_NE(body.find("#5 = FACE_OUTER_BOUND('',#4,.T.);\n"), std::string::npos) << body;
    // Looks for the edge that would lead loop 1, #201 when forward and #202 when reversed,
    // together with its sense.
    EXPECT_NE(body.find(",#20" + std::string(std::string(row.loop1) == ".T." ? "1," : "2,") +
                        row.loop1 + ");\n"),
              std::string::npos)
        << body;
    // Both bounds keep .T. in all rows, since a flip shows up in the oriented edges and not in the
    // bound.
    EXPECT_NE(body.find("#9 = FACE_BOUND('',#8,.T.);\n"), std::string::npos) << body;
    EXPECT_NE(body.find("#10 = CARTESIAN_POINT('',(0.,0.,0.000002));\n"), std::string::npos);
    EXPECT_NE(body.find("#11 = DIRECTION(''," + std::string(row.axis) + ");\n"), std::string::npos);
    EXPECT_NE(body.find("#12 = DIRECTION('',(1.,0.,0.));\n"), std::string::npos);
    EXPECT_NE(body.find("#14 = PLANE('',#13);\n"), std::string::npos);
    EXPECT_NE(body.find("#15 = ADVANCED_FACE(" + std::string(row.face) + ",(#5,#9),#14,.T.);\n"),
              std::string::npos)
        << body;
  }
}

// One dummy entity makes n equal to 1 in write_part_tail, so an offset n+k appears as #(k+1) and
// the last entity is #23. Comparing the whole tail checks each reference, which the function's own
// count check cannot do.
TEST(StepWriter, TailClosesTheShellAndNamesTheProduct) {
  StepWriter w("abc");
  w.write_entity("X");
  const std::vector<std::uint64_t> faces{1};
  const std::string text = write_part_tail(std::move(w), faces);
  const std::string expected_tail =
      "#2 = CLOSED_SHELL('',(#1));\n"
      "#3 = MANIFOLD_SOLID_BREP('halvermoss',#2);\n"
      "#4 = CARTESIAN_POINT('',(0.,0.,0.));\n"
      "#5 = DIRECTION('',(0.,0.,1.));\n"
      "#6 = DIRECTION('',(1.,0.,0.));\n"
      "#7 = AXIS2_PLACEMENT_3D('',#4,#5,#6);\n"
      "#8 = (LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.));\n"
      "#9 = (NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.));\n"
      "#10 = (NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT());\n"
      "#11 = "
      "UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#8,'distance_accuracy_value','');\n"
      "#12 = (GEOMETRIC_REPRESENTATION_CONTEXT(3)\n"
      "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#11))\n"
      "GLOBAL_UNIT_ASSIGNED_CONTEXT((#8,#9,#10))\n"
      "REPRESENTATION_CONTEXT('','3D'));\n"
      "#13 = ADVANCED_BREP_SHAPE_REPRESENTATION('',(#7,#3),#12);\n"
      "#14 = APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
      "#15 = APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,"
      "#14);\n"
      "#16 = PRODUCT_CONTEXT('',#14,'mechanical');\n"
      "#17 = PRODUCT('part','halvermoss','',(#16));\n"
      "#18 = PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(#17));\n"
      "#19 = PRODUCT_DEFINITION_FORMATION('','',#17);\n"
      "#20 = PRODUCT_DEFINITION_CONTEXT('part definition',#14,'design');\n"
      "#21 = PRODUCT_DEFINITION('design','',#19,#20);\n"
      "#22 = PRODUCT_DEFINITION_SHAPE('','',#21);\n"
      "#23 = SHAPE_DEFINITION_REPRESENTATION(#22,#13);\n"
      "ENDSEC;\n"
      "END-ISO-10303-21;\n";
  // Including "#1 = X;" in the expected ending proves that the tail follows the last entity
  // directly, with nothing in between.
  EXPECT_TRUE(text.ends_with("#1 = X;\n" + expected_tail)) << text;
  EXPECT_TRUE(
      text.starts_with("ISO-10303-21;\nHEADER;\n"
                       "FILE_DESCRIPTION(('halvermoss input sha256 abc'),'2;1');\n"));
}

// Renames the product in a finished text, the way with_product_name is meant to be used, and
// covers each branch of the escape.
TEST(StepWriter, TheProductTakesTheGivenNameAsAStepString) {
  StepWriter w("abc");
  w.write_entity("X");
  const std::vector<std::uint64_t> faces{1};
  const std::string text = write_part_tail(std::move(w), faces);
  struct Row {
    const char* name;
    const char* written;
  };
  const Row rows[] = {
      {"bracket", "bracket"},
      {"O'Neil\\part", "O''Neil\\\\part"},
      // Beyond ASCII: UTF-16 units in one run, a pair for a code point above U+FFFF.
      {"Halter \u00e4\u00f6 2", "Halter \\X2\\00E400F6\\X0\\ 2"},
      {"\U0001F600", "\\X2\\D83DDE00\\X0\\"},
      {"a\tb", "a\\X2\\0009\\X0\\b"},
      {"bad \xff", "bad \\X2\\FFFD\\X0\\"},
  };
  // Each pass starts again from the unrenamed text, because a text already renamed no longer holds
  // the default name to search for. The size comparison also works for a shorter name: "bracket"
  // is 3 characters less than the default, and both unsigned differences wrap to the same value.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string named = with_product_name(text, row.name);
    EXPECT_EQ(named.find("PRODUCT('part','halvermoss'"), std::string::npos);
    EXPECT_NE(named.find(std::string("#17 = PRODUCT('part','") + row.written + "','',(#16));\n"),
              std::string::npos)
        << named;
    // Nothing else changes.
    EXPECT_EQ(named.size() - text.size(),
              std::string_view(row.written).size() - kDefaultProductName.size());
  }
  // Without a PRODUCT entity the search finds nothing and the text comes back untouched.
  EXPECT_EQ(with_product_name("no product here", "x"), "no product here");
}

// A writer whose counter stands at `last`.
StepWriter writer_at(std::uint64_t last) {
  // Each filler entity raises the counter by one, so 41 takes 41 points; a `last` of 0 returns the
  // writer as constructed.
  StepWriter w("");
  while (w.last() < last) w.write_entity("CARTESIAN_POINT('',(0.,0.,0.))");
  return w;
}

// Checks the text, the returned numbers and the counter separately, since
// write_reversed_oriented_edges reports its results through `numbers` alone.
TEST(ReversedEdges, LinesRunFromTheLastEdgeToTheFirst) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> edges;
    std::string lines;
    std::vector<std::uint64_t> numbers;
  };
  // An empty list must write nothing, a repeated edge must be written twice, and the largest
  // 64-bit number must print in full.
  const std::vector<Case> cases = {
      {"three edges",
       {7, 9, 12},
       "#42 = ORIENTED_EDGE('',*,*,#12,.F.);\n#43 = ORIENTED_EDGE('',*,*,#9,.F.);\n"
       "#44 = ORIENTED_EDGE('',*,*,#7,.F.);\n",
       {42, 43, 44}},
      {"empty", {}, "", {}},
      {"repeated edge",
       {5, 5},
       "#42 = ORIENTED_EDGE('',*,*,#5,.F.);\n#43 = ORIENTED_EDGE('',*,*,#5,.F.);\n",
       {42, 43}},
      {"widest edge number",
       {18446744073709551615u},
       "#42 = ORIENTED_EDGE('',*,*,#18446744073709551615,.F.);\n",
       {42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepWriter w = writer_at(41);
    // A copy, because the writer's own string grows during the call; it shows that earlier text is
    // left alone and where the new lines begin.
    const std::string before = w.text();
    // The 3 already in the list shows that numbers are appended and the earlier content is kept.
    std::vector<std::uint64_t> numbers = {3};
    write_reversed_oriented_edges(c.edges, w, numbers);
    EXPECT_EQ(w.text().substr(0, before.size()), before);
    EXPECT_EQ(w.text().substr(before.size()), c.lines);
    std::vector<std::uint64_t> want = {3};
    want.insert(want.end(), c.numbers.begin(), c.numbers.end());
    EXPECT_EQ(numbers, want);
    // The counter moves by exactly one for each edge, so the empty case leaves it at 41.
    EXPECT_EQ(w.last(), 41 + c.edges.size());
    // The next entity takes the following number.
    EXPECT_EQ(w.write_entity("X"), 42 + c.edges.size());
  }
}

}  // namespace
}  // namespace hv::step
