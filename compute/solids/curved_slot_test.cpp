/*
 * The tests build slots and split circles from small integer inputs and compare the resulting
 * spans with exact coordinates. Most start from one quarter slot about the origin whose ends lie
 * on the axes, so each corner can be worked out by hand. Span starts are in half nanometres, while
 * arc centres and widths are in nanometres, which is why the expected values double the radius but
 * not the width. The later tests feed a built section on into the functions that reverse it, add
 * it to a boundary or change its width.
 */
#include "compute/solids/curved_slot.hpp"

#include <gtest/gtest.h>

#include "compute/solids/testing/curve_testing.hpp"

namespace hv::solids {
namespace {

using curves::ResolvedSpan;

// Doubles as a check that the span is an arc, since std::get throws for another kind. The
// reference points into the span, so the span must outlive it.
const curves::Support::Arc& arc_of(const ResolvedSpan& span) {
  return std::get<curves::Support::Arc>(span.support.value);
}

// S lies on the x axis and E on the y axis, so the centreline is the counter-clockwise quarter
// from (r, 0) to (0, r). Corners then sit at r ± width/2 along an axis, which is 2r ± width in
// half nanometres and a whole number even for an odd width.
CurvedSlot quarter_slot(std::int64_t r, std::uint64_t width) {
  return CurvedSlot{
      {SlotEnd{"s", {r, 0}}, SlotEnd{"e", {0, r}}}, "outer", "inner", {0, 0}, width, false};
}

TEST(CurvedSlot, SplitCircleSpans) {
  const std::vector<ResolvedSpan> spans = split_circle_spans("h", {0, 0}, 20000, false);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].wall, "h");
  EXPECT_EQ(spans[1].wall, "split-aaa9402664f1a41f40ebbc52c9");
  EXPECT_EQ(spans[0].start_twice_nm, (std::array<std::int64_t, 2>{-20000, 0}));
  EXPECT_EQ(spans[1].start_twice_nm, (std::array<std::int64_t, 2>{20000, 0}));
  for (const ResolvedSpan& span : spans) {
    EXPECT_EQ(arc_of(span).numerators, (std::array<std::string, 2>{"0", "0"}));
    EXPECT_EQ(arc_of(span).denominator, "1");
    EXPECT_FALSE(arc_of(span).clockwise);
  }
  // An odd diameter and an off-origin centre still give whole half nanometres: 2·(−7) − 20001 =
  // −20015 and 2·(−7) + 20001 = 19987, both at y = 2·3 = 6.
  const std::vector<ResolvedSpan> moved = split_circle_spans("h", {-7, 3}, 20001, true);
  EXPECT_EQ(moved[0].start_twice_nm, (std::array<std::int64_t, 2>{-20015, 6}));
  EXPECT_EQ(moved[1].start_twice_nm, (std::array<std::int64_t, 2>{19987, 6}));
  EXPECT_EQ(arc_of(moved[0]).numerators, (std::array<std::string, 2>{"-7", "3"}));
  EXPECT_TRUE(arc_of(moved[1]).clockwise);
}

TEST(CurvedSlot, QuarterSlotCornersLieOnTheGrid) {
  // 20000 is the least width accepted. The odd widths put the corners on half nanometres: 20001
  // gives 2000000 − 20001 = 1979999.
  for (const std::uint64_t width : {20000u, 20001u, 123457u}) {
    SCOPED_TRACE(width);
    const std::int64_t r = 1000000;
    auto section = build_curved_slot(quarter_slot(r, width));
    ASSERT_TRUE(section) << int(section.error().code);
    const auto w = static_cast<std::int64_t>(width);
    ASSERT_EQ(section->ring.size(), 4u);
    EXPECT_EQ(section->radius_nm, r);
    // The ring starts at the least start: the inner end of the cap at E, on the y axis.
    EXPECT_EQ(section->ring[0].wall, "inner");
    // Two spans start at x = 0, so y decides: 2r − w comes before 2r + w.
    EXPECT_EQ(section->ring[0].start_twice_nm, (std::array<std::int64_t, 2>{0, 2 * r - w}));
    EXPECT_EQ(section->ring[1].wall, "s");
    EXPECT_EQ(section->ring[1].start_twice_nm, (std::array<std::int64_t, 2>{2 * r - w, 0}));
    EXPECT_EQ(section->ring[2].wall, "outer");
    EXPECT_EQ(section->ring[2].start_twice_nm, (std::array<std::int64_t, 2>{2 * r + w, 0}));
    EXPECT_EQ(section->ring[3].wall, "e");
    EXPECT_EQ(section->ring[3].start_twice_nm, (std::array<std::int64_t, 2>{0, 2 * r + w}));
    // The ring as a whole is counter-clockwise, but the inner arc runs back from E to S and so
    // turns clockwise.
    EXPECT_TRUE(arc_of(section->ring[0]).clockwise);
    EXPECT_EQ(arc_of(section->ring[1]).numerators, (std::array<std::string, 2>{"1000000", "0"}));
  }
}

TEST(CurvedSlot, Failures) {
  struct Row {
    const char* name;
    CurvedSlot slot;
    std::uint8_t code;
    std::string payload;
  };
  // Starts from a slot that builds and changes one thing, so the code a row expects comes from
  // that change.
  const auto with = [](auto change) {
    CurvedSlot slot = quarter_slot(1000000, 100000);
    change(slot);
    return slot;
  };
  // Width 2000000 makes the half width equal the radius of 1000000, which leaves the inner arc no
  // radius. The diagonal ends lie at 1000000·√2 from the pivot, so their corners have irrational
  // coordinates; both ends are off the grid and S is the one reported.
  const std::vector<Row> rows = {
      {"pivot beyond 10^12", with([](CurvedSlot& s) { s.pivot_nm[1] = -1000000000001; }), 4, ""},
      {"width 19999", with([](CurvedSlot& s) { s.width_nm = 19999; }), 5, ""},
      {"width 2·10^12", with([](CurvedSlot& s) { s.width_nm = 2000000000000; }), 5, ""},
      {"width above 2·10^12", with([](CurvedSlot& s) { s.width_nm = 2000000000001; }), 5, ""},
      {"coincident ends", with([](CurvedSlot& s) {
         s.ends[1].center_nm = {1000000, 0};
       }),
       6, ""},
      {"end on the pivot", with([](CurvedSlot& s) {
         s.ends[1].center_nm = {0, 0};
       }),
       7, ""},
      {"outer wall equal to an end id", with([](CurvedSlot& s) { s.outer_wall = "e"; }), 3, "e"},
      {"inner wall equal to the outer wall", with([](CurvedSlot& s) { s.inner_wall = "outer"; }), 3,
       "outer"},
      {"bad inner wall", with([](CurvedSlot& s) { s.inner_wall = "in ner"; }), 3, "in ner"},
      {"unequal end distances", with([](CurvedSlot& s) {
         s.ends[1].center_nm = {0, 1000002};
       }),
       8, ""},
      {"width against the radius", with([](CurvedSlot& s) { s.width_nm = 2000000; }), 9, ""},
      {"diagonal ends off the grid",
       CurvedSlot{{SlotEnd{"start", {1000000, 1000000}}, SlotEnd{"end", {-1000000, 1000000}}},
                  "outer",
                  "inner",
                  {0, 0},
                  100000,
                  false},
       10, "start"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto section = build_curved_slot(row.slot);
    ASSERT_FALSE(section);
    EXPECT_EQ(section.error().code, row.code);
    EXPECT_EQ(section.error().name, row.payload);
  }
}

TEST(CurvedSlot, ReversedSlotStartsAtItsSecondEnd) {
  // Reversed, the centreline runs counter-clockwise from (0, R) to (R, 0): three quarters.
  CurvedSlot slot = quarter_slot(1000000, 100000);
  slot.reversed = true;
  auto section = build_curved_slot(slot);
  ASSERT_TRUE(section);
  auto forward = build_curved_slot(quarter_slot(1000000, 100000));
  ASSERT_TRUE(forward);
  EXPECT_NE(section->ring, forward->ring);
  // Reversing swaps the roles of the ends and moves neither, so the corners at the new S are those
  // at the forward slot's E.
  EXPECT_EQ(section->corners[0], forward->corners[1]);
}

TEST(CurvedSlot, ReverseRing) {
  auto section = build_curved_slot(quarter_slot(1000000, 100000));
  ASSERT_TRUE(section);
  const std::vector<ResolvedSpan> once = reverse_ring(section->ring);
  EXPECT_EQ(reverse_ring(once), section->ring);
  // [a, b, c, d] with starts (A, B, C, D) becomes [d', c', b', a'] with starts (A, D, C, B).
  ASSERT_EQ(once.size(), 4u);
  EXPECT_EQ(once[0].wall, section->ring[3].wall);
  // The reversed ring keeps its first start point and begins with the last span turned round. That
  // is why reversing twice restores the ring exactly, without rotating it.
  EXPECT_EQ(once[0].start_twice_nm, section->ring[0].start_twice_nm);
  EXPECT_EQ(once[1].start_twice_nm, section->ring[3].start_twice_nm);
  EXPECT_EQ(once[3].wall, section->ring[0].wall);
  EXPECT_EQ(once[3].start_twice_nm, section->ring[1].start_twice_nm);
  EXPECT_NE(arc_of(once[0]).clockwise, arc_of(section->ring[3]).clockwise);
  EXPECT_TRUE(reverse_ring({}).empty());
}

TEST(CurvedSlot, BoundaryEntryPoints) {
  auto section = build_curved_slot(quarter_slot(1000000, 100000));
  ASSERT_TRUE(section);
  auto alone = slot_boundary(*section, 5000);
  ASSERT_TRUE(alone);
  EXPECT_TRUE(compute_curve_prism(*alone));

  // The outline begins below zero because each cap bulges half a width past its axis: 50000 nm
  // here and 100000 nm after the widening below.
  const curves::Boundary square = internal::make_boundary(
      {internal::line_span("a", -400000, -400000), internal::line_span("b", 4000000, -400000),
       internal::line_span("c", 4000000, 4000000), internal::line_span("d", -400000, 4000000)},
      {}, 5000);
  auto with_slot = add_slot_opening(*section, square);
  ASSERT_TRUE(with_slot);
  ASSERT_EQ(with_slot->openings.size(), 1u);
  // Openings are stored against the ring's own direction, so a comparison with a section has to
  // reverse its ring first.
  EXPECT_EQ(with_slot->openings[0], reverse_ring(section->ring));

  auto wider = replace_slot_width(*section, *with_slot, 200000);
  ASSERT_TRUE(wider);
  EXPECT_EQ(wider->second.slot.width_nm, 200000u);
  EXPECT_EQ(wider->first.openings[0], reverse_ring(wider->second.ring));
  EXPECT_TRUE(compute_curve_prism(wider->first));

  // The section passed here has width 200000, but the boundary still holds the ring of width
  // 100000, so no opening matches. The new width of 300000 is itself acceptable, which leaves code
  // 14 as the only outcome.
  EXPECT_EQ(replace_slot_width(wider->second, *with_slot, 300000).error().code, 14);
  EXPECT_EQ(replace_slot_width(*section, *with_slot, 19999).error().code, 5);
  curves::Boundary bad = square;
  bad.depth_nm = 0;
  EXPECT_EQ(add_slot_opening(*section, bad).error().code, 12);
  EXPECT_EQ(add_slot_opening(*section, bad).error().boundary,
            curves::BoundaryError{curves::BoundaryError::BadDepth{}});
  // A plain boundary with the slot stays admitted; the slot alone too, whatever the square.
  EXPECT_EQ(curved_slot_with_width(section->slot, 200000)->ring, wider->second.ring);
}

}  // namespace
}  // namespace hv::solids
