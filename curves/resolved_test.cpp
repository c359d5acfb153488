/*
 * Tests the path from a stored boundary to a validated section and back. Text goes through
 * parse_boundary_json, which also validates; validate_boundary chooses a working grid, turns the
 * rings into paths and checks them as a region; resolve_boundary turns a region back into the
 * canonical boundary, and sampling and measuring work on the resulting section. Span starts are in
 * half nanometres, while arc centres are fractions of whole nanometres, so the numbers in one span
 * differ by a factor of two. Ring indices in errors count the outline as 0 and the first opening
 * as 1. The builders at the top supply rings in canonical order, which tests then alter in one
 * place to provoke an error.
 */
#include "curves/resolved.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "curves/testing/test_rings.hpp"
#include "curves/testing/test_spans.hpp"

namespace hv::curves {

// GoogleTest finds this by argument-dependent lookup, which does not search an unnamed namespace,
// so it has to stay outside the one below.
void PrintTo(const BoundaryError& error, std::ostream* os) { *os << debug_text(error); }

namespace {

using internal::arc;
using internal::line;
using internal::NamedRegion;
using internal::region_from;
using Ring = std::vector<ResolvedSpan>;
using Err = BoundaryError;

// An axis-aligned square from its least corner: counterclockwise for an outline, clockwise for
// an opening.
Ring square(const std::string& prefix, std::int64_t x, std::int64_t y, std::int64_t size,
            bool clockwise) {
  // Both orders begin at the corner (x, y), the least start, as the canonical form requires. A
  // span stores its start alone and ends where the next one starts, so each wall is named for the
  // side it runs along: clockwise, "w" goes up from (x, y), and counterclockwise, "s" goes right
  // from it. The size is in half nanometres, so 200 makes a square of 100 nm.
  if (clockwise) {
    return {line(prefix + "w", x, y), line(prefix + "n", x, y + size),
            line(prefix + "e", x + size, y + size), line(prefix + "s", x + size, y)};
  }
  return {line(prefix + "s", x, y), line(prefix + "e", x + size, y),
          line(prefix + "n", x + size, y + size), line(prefix + "w", x, y + size)};
}

// The defaults give a boundary without openings and with a depth of 1000 nm, well inside the
// accepted range, so a test need name only what it is about.
Boundary make_boundary(Ring outline, std::vector<Ring> openings = {}, std::int64_t depth = 1000) {
  return Boundary{std::string(kBoundarySchema), depth, std::move(outline), std::move(openings)};
}

// A convex counterclockwise ring of n line spans with corners (k, k²) nm, k from 0: n - 1 spans
// along the parabola and one chord back to its least start.
Ring parabola_ring(const std::string& prefix, std::size_t n) {
  // No three corners lie on one line, so the ring stays valid for large n. The factor 2 turns
  // nanometres into half nanometres: k = 3 is the corner (3, 9) nm and is stored as (6, 18).
  Ring ring;
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::int64_t>(i);
    ring.push_back(line(prefix + std::to_string(i), 2 * k, 2 * k * k));
  }
  return ring;
}

// The lower half disc of radius 5 nm about (5, 0): an arc from (0, 0) to (10, 0) and the chord
// back, with the arc's centre given as the texts.
Ring half_disc(std::string nx, std::string ny, std::string den) {
  // The chord starts at 20 half nanometres, which is 10 nm, while the centre texts count whole
  // nanometres. The arc runs counterclockwise from (0, 0), so it passes below the axis through (5,
  // -5). The texts are taken as they come, which lets callers pass malformed or unreduced ones.
  return {arc("bowl", 0, 0, std::move(nx), std::move(ny), std::move(den), false),
          line("lid", 20, 0)};
}

// A valid boundary with an arc and two openings, in canonical form.
Boundary canonical_sample() {
  // The openings stand in increasing order of their first starts, (20, 20) before (100, 20). The
  // arc runs from (50, 10) to (70, 10) nm about (60, 10), clockwise over the top, and its chord
  // closes the ring. Swapping the openings or reversing a ring would make the sample
  // non-canonical.
  return make_boundary(square("o", 0, 0, 400, false),
                       {square("a", 20, 20, 20, true),
                        {arc("c", 100, 20, "60", "10", "1", true), line("d", 140, 20)}},
                       77);
}

TEST(CanonicalText, RoundTripAndRefusals) {
  const Boundary b = canonical_sample();
  const auto text = boundary_json(b);
  ASSERT_TRUE(text.has_value()) << debug_text(text.error());
  EXPECT_EQ(*text, write_boundary(b).value());
  const auto parsed = parse_boundary_json(*text);
  ASSERT_TRUE(parsed.has_value()) << debug_text(parsed.error());
  EXPECT_EQ(parsed->boundary, b);
  // The section handed out by the parser must be the one that validating the same boundary gives,
  // so callers need not validate again.
  EXPECT_EQ(parsed->section.region, validate_boundary(b).value().region);
  EXPECT_EQ(parsed->section.depth_nm, 77);

  // Each call edits a fresh copy of the canonical text and changes the first match only. If the
  // pattern is absent the expectation records it, and replace then throws because the position is
  // past the end.
  auto replaced = [&](std::string_view from, std::string_view to) {
    std::string t = *text;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  const std::string reordered = replaced(R"("schema":"resolved-prism-half-nm-v1","depth_nm":77)",
                                         R"("depth_nm":77,"schema":"resolved-prism-half-nm-v1")");
  // Spaces after the record are accepted by the JSON reader, so a text padded to exactly the limit
  // gets as far as the canonical comparison and fails there. One more space must give TextTooLarge
  // instead.
  std::string padded = *text;
  padded.resize(kBoundaryTextLimit, ' ');
  std::string too_large = padded + " ";
  // write_boundary does not validate, so it can produce text that is canonical in form and wrong
  // only in its depth.
  Boundary deep = b;
  deep.depth_nm = 0;
  struct Case {
    const char* name;
    std::string text;
    Err error;
  };
  // Text that cannot be read as a record gives BadJson; text that reads as the right record but
  // differs in any byte from what the writer would emit gives NotCanonical. Key order, white
  // space, a needless escape and the list form of a support all count as differences.
  const Case cases[] = {
      {"one space added", replaced(R"("depth_nm":77)", R"("depth_nm": 77)"), {Err::NotCanonical{}}},
      {"keys reordered", reordered, {Err::NotCanonical{}}},
      {"arc keys reordered",
       replaced(R"("kind":"arc","numerators":["60","10"])",
                R"("numerators":["60","10"],"kind":"arc")"),
       {Err::NotCanonical{}}},
      {"line feed at the end", *text + "\n", {Err::NotCanonical{}}},
      {"escaped letter", replaced(R"("wall":"os")", R"("wall":"o\u0073")"), {Err::NotCanonical{}}},
      {"list form of a support",
       replaced(R"({"kind":"line"})", R"(["line"])"),
       {Err::NotCanonical{}}},
      {"missing key", replaced(R"("depth_nm":77,)", ""), {Err::BadJson{}}},
      {"not JSON", "{", {Err::BadJson{}}},
      {"empty text", "", {Err::BadJson{}}},
      {"invalid in canonical form", write_boundary(deep).value(), {Err::BadDepth{}}},
      {"2097152 bytes pass the size test", padded, {Err::NotCanonical{}}},
      {"2097153 bytes", too_large, {Err::TextTooLarge{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse_boundary_json(c.text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(CanonicalText, WriterValidatesFirst) {
  const Boundary no_openings = make_boundary(square("o", 0, 0, 400, false));
  const auto text = boundary_json(no_openings);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->ends_with(R"("openings":[]})"));
  // The plain writer would accept this schema. boundary_json has to refuse it, or it would hand
  // out text that parse_boundary_json rejects.
  Boundary bad = no_openings;
  bad.schema += " ";
  EXPECT_EQ(boundary_json(bad).error(), (Err{Err::BadSchema{}}));
}

TEST(BoundaryError, CodesAndTexts) {
  // BadPath has no code of its own: it passes on the code of the path error inside it, 16 for a
  // crossing here and 10 for the invalid name in PathErrorsCarryTheRing. Its text shows the inner
  // error first and the ring index last.
  PathError crossing;
  crossing.code = PathErrorKind::crossing;
  crossing.index = 0;
  crossing.other = 2;
  struct Case {
    Err error;
    int code;
    std::string text;
  };
  const Case cases[] = {
      {{Err::BadPath{crossing, 1}}, 16, "BadPath(Crossing(0, 2), 1)"},
      {{Err::BadSchema{}}, 17, "BadSchema"},
      {{Err::TextTooLarge{}}, 18, "TextTooLarge"},
      {{Err::BadJson{}}, 19, "BadJson"},
      {{Err::BadDepth{}}, 20, "BadDepth"},
      {{Err::BadCounts{}}, 21, "BadCounts"},
      {{Err::CoordinateRange{}}, 22, "CoordinateRange"},
      {{Err::NotCanonical{}}, 23, "NotCanonical"},
      {{Err::BadSupport{2, 3}}, 24, "BadSupport(2, 3)"},
      {{Err::FrameOverflow{1}}, 25, "FrameOverflow(1)"},
      {{Err::BadRegion{RegionError::rings_cross(0, 3, 2, 1)}},
       27,
       "BadRegion(RingsCross(0, 3, 2, 1))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.error.code(), c.code);
    EXPECT_EQ(debug_text(c.error), c.text);
  }
}

TEST(ParseDecimalI128, CanonicalTextsOnly) {
  const i128 max = kI128Max;
  const i128 min = kI128Min;
  struct Case {
    std::string text;
    std::optional<i128> value;
  };
  // The least value has a magnitude one greater than the largest value, so a parser that built the
  // positive number and then negated it would overflow on it. The longest valid text has 40 bytes,
  // a sign and 39 digits. The 40 nines have that length too, so a length test alone cannot refuse
  // them. Each value has a single accepted spelling, which rules out "+5", "05" and "-0".
  const Case cases[] = {
      {"0", 0},
      {"5", 5},
      {"-5", -5},
      {"170141183460469231731687303715884105727", max},
      {"-170141183460469231731687303715884105728", min},
      {"170141183460469231731687303715884105728", std::nullopt},
      {"-170141183460469231731687303715884105729", std::nullopt},
      {"9999999999999999999999999999999999999999", std::nullopt},   // 40 digits, overflows
      {"-1000000000000000000000000000000000000000", std::nullopt},  // 41 bytes
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"+5", std::nullopt},
      {"05", std::nullopt},
      {"007", std::nullopt},
      {"-0", std::nullopt},
      {"00", std::nullopt},
      {"1 ", std::nullopt},
      {" 1", std::nullopt},
      {"1e3", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal_i128(c.text), c.value);
  }
}

// Several inputs break more than one rule, and the error expected for them fixes the order of the
// checks: schema, depth, counts, start range, placing on the grid, supports, the region as a
// whole, and then canonical form. Moving a check changes which error a caller sees.
TEST(ValidateBoundary, ErrorCodesInCheckOrder) {
  const std::string ok_schema(kBoundarySchema);
  const Ring unit = square("o", 0, 0, 200, false);
  auto with_schema = [&](std::string schema) {
    Boundary b = make_boundary(unit);
    b.schema = std::move(schema);
    return b;
  };
  auto with_depth = [&](std::int64_t depth) { return make_boundary(unit, {}, depth); };
  std::vector<Ring> many_openings;
  // The 33 openings lie on top of each other and would fail as a region. BadCounts shows that they
  // are counted before any geometry is looked at.
  for (int k = 0; k < 33; ++k)
    many_openings.push_back(square("h" + std::to_string(k), 0, 0, 2, true));
  // Rings whose counts add up to 4097 and 4096; the count test comes before any geometry.
  std::vector<Ring> seven_rings(7, parabola_ring("h", 512));
  // The openings now hold 7 · 512 + 2 = 3586 spans, so an outline of 511 brings the total to 4097
  // and one of 510 to 4096, while each ring stays within its own limit of 512.
  seven_rings.push_back({line("ta", 0, 0), line("tb", 2, 0)});
  const Ring outline_513 = parabola_ring("o", 513);
  const Ring outline_511 = parabola_ring("o", 511);
  Ring outline_510 = parabola_ring("o", 510);
  // One half nanometre beyond the largest allowed coordinate of 2000000000000. It gives the
  // boundary with 4096 spans a different error to fail with, which proves that the count test let
  // it through.
  outline_510.back().start_twice_nm[1] = 2000000000001;
  // Each later check would also fail on these: the earlier one must be reported.
  Boundary schema_and_depth = with_depth(0);
  schema_and_depth.schema = "resolved-prism-half-nm-v2";
  // Span 0 has an unreadable numerator and span 1 a start out of range. CoordinateRange is
  // expected, so starts are range-checked before any support is parsed.
  Ring far_with_bad_arc = half_disc("+5", "0", "1");
  far_with_bad_arc[1].start_twice_nm = {2000000000002, 0};
  // On the half grid of these starts span 1 leaves the frame; span 0's arc texts are not
  // canonical, but every start is placed before any support is read.
  const Ring frame_and_support = {arc("a", 0, 2000000000000, "+5", "0", "1", false),
                                  line("b", -1999999999999, 0), line("c", 2000000000000, 0)};
  Ring repeated_wall = square("h", 20, 20, 20, true);
  // The outline made by square("o", ...) also has a wall "on". The name is unique within the
  // opening, so the opening's path can be built, and the clash appears only when the rings are
  // checked together.
  repeated_wall[1].wall = "on";

  struct Case {
    const char* name;
    Boundary boundary;
    Err error;
  };
  // A centre must be in lowest terms over a positive denominator: 10/2 is refused although it
  // equals the accepted 5/1, and 0, 0 over 3 must be written over 1. Limits are probed one step
  // outside, such as a depth of 1000000000001 or a denominator of 16e24 + 1. Starts are ordered by
  // x and then y, so (0, 0) comes before (0, 200), and a ring that begins at the latter is not
  // canonical.
  const Case cases[] = {
      {"schema with a trailing space", with_schema(ok_schema + " "), {Err::BadSchema{}}},
      {"empty schema", with_schema(""), {Err::BadSchema{}}},
      {"depth 0", with_depth(0), {Err::BadDepth{}}},
      {"depth -1", with_depth(-1), {Err::BadDepth{}}},
      {"depth 1000000000001", with_depth(1000000000001), {Err::BadDepth{}}},
      {"33 openings", make_boundary(unit, many_openings), {Err::BadCounts{}}},
      {"513 spans in a ring", make_boundary(outline_513), {Err::BadCounts{}}},
      {"one span", make_boundary({line("a", 0, 0)}), {Err::BadCounts{}}},
      {"an empty opening", make_boundary(unit, {Ring{}}), {Err::BadCounts{}}},
      {"4097 spans in all", make_boundary(outline_511, seven_rings), {Err::BadCounts{}}},
      // 4096 spans pass the count test and meet the start range check behind it.
      {"4096 spans in all", make_boundary(outline_510, seven_rings), {Err::CoordinateRange{}}},
      {"numerators 10, 0 over 2",
       make_boundary(half_disc("10", "0", "2")),
       {Err::BadSupport{0, 0}}},
      {"numerators 0, 0 over 3", make_boundary(half_disc("0", "0", "3")), {Err::BadSupport{0, 0}}},
      {"numerator +5", make_boundary(half_disc("+5", "0", "1")), {Err::BadSupport{0, 0}}},
      {"numerator 007", make_boundary(half_disc("5", "007", "1")), {Err::BadSupport{0, 0}}},
      {"denominator 0", make_boundary(half_disc("0", "0", "0")), {Err::BadSupport{0, 0}}},
      {"denominator -1", make_boundary(half_disc("-5", "0", "-1")), {Err::BadSupport{0, 0}}},
      {"denominator 16e24 + 1",
       make_boundary(half_disc("5", "0", "16000000000000000000000001")),
       {Err::BadSupport{0, 0}}},
      {"numerator beyond 48e36",
       make_boundary(half_disc("48000000000000000000000000000000000001", "0", "1")),
       {Err::BadSupport{0, 0}}},
      // On the half grid about x = 1999999999995 (odd): a half disc of radius 5 nm bulging to
      // the right reaches 2000000000005 half nanometres.
      {"arc beyond the range on the half grid",
       make_boundary({arc("bulge", 1999999999995, -10, "1999999999995", "0", "2", false),
                      line("flat", 1999999999995, 10)}),
       {Err::CoordinateRange{}}},
      // Offset (0, 0): the centre moves to (2·48e36, 2) over the same odd denominator, beyond
      // the numerator bound.
      {"arc centre leaving the half grid's bounds",
       make_boundary({arc("a", -1, -1, "48000000000000000000000000000000000000", "1",
                          "15999999999999999999999999", false),
                      line("b", 1, -1), line("c", 1, 1)}),
       {Err::FrameOverflow{0}}},
      {"clockwise outline", make_boundary(square("o", 0, 0, 200, true)), {Err::NotCanonical{}}},
      {"counterclockwise opening",
       make_boundary(unit, {square("h", 20, 20, 20, false)}),
       {Err::NotCanonical{}}},
      {"outline starting at its second-least start",
       make_boundary({line("w", 0, 200), line("s", 0, 0), line("e", 200, 0), line("n", 200, 200)}),
       {Err::NotCanonical{}}},
      {"openings in decreasing order",
       make_boundary(unit, {square("b", 100, 20, 20, true), square("a", 20, 20, 20, true)}),
       {Err::NotCanonical{}}},
      {"bad schema and depth 0", schema_and_depth, {Err::BadSchema{}}},
      {"depth 0 and 33 openings", make_boundary(unit, many_openings, 0), {Err::BadDepth{}}},
      {"start out of range and a bad arc",
       make_boundary(far_with_bad_arc),
       {Err::CoordinateRange{}}},
      {"start off the frame and a bad arc",
       make_boundary(frame_and_support),
       {Err::FrameOverflow{0}}},
      {"wall repeated in an opening",
       make_boundary(square("o", 0, 0, 400, false), {repeated_wall}),
       {Err::BadRegion{RegionError::duplicate_wall(1, "on")}}},
      {"opening outside the outline",
       make_boundary(unit, {square("h", 300, 20, 20, true)}),
       {Err::BadRegion{RegionError::opening_outside(1)}}},
      // The rings are checked as a region before their canonical form.
      {"clockwise outline around an opening outside it",
       make_boundary(square("o", 0, 0, 200, true), {square("h", 300, 20, 20, true)}),
       {Err::BadRegion{RegionError::opening_outside(1)}}},
  };
  // Each result is compared with the whole error, so the ring and span indices have to match as
  // well as the kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = validate_boundary(c.boundary);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ValidateBoundary, BadSupportNamesRingAndSpan) {
  // The arc of opening 2 at span 2 is not in lowest terms; the rings before it are valid.
  Ring bad = {line("a", 100, 20), line("b", 100, 60), arc("c", 140, 60, "140", "40", "2", false),
              line("d", 140, 20)};
  // The arc's centre 140/2, 40/2 is (70, 20) nm, which fits its ends (70, 30) and (70, 10). The
  // common factor 2 is therefore the only fault. The expected pair is ring 2, the second opening,
  // and span 2 within it, both counted from 0.
  const Boundary b =
      make_boundary(square("o", 0, 0, 400, false), {square("h", 20, 20, 20, true), bad});
  const auto result = validate_boundary(b);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (Err{Err::BadSupport{2, 2}}));
  EXPECT_EQ(result.error().code(), 24);
}

TEST(ValidateBoundary, SameCentreInLowestTermsPasses) {
  // The counterpart of the refused 10, 0 over 2: the same centre, now reduced.
  const auto result = validate_boundary(make_boundary(half_disc("5", "0", "1")));
  ASSERT_TRUE(result.has_value()) << debug_text(result.error());
  EXPECT_EQ(result->scale, 1);
  ASSERT_EQ(result->region.rings.size(), 1u);
  const ArcEdge* a = result->region.rings[0].edges[0].arc();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->center(), (Pair128{5, 0}));
  EXPECT_EQ(a->denominator, 1);
}

TEST(ValidateBoundary, ArcReachingTheRangeLimitPasses) {
  // The arc bulges to the right with a radius of 5 half nanometres, so it reaches 1999999999995 +
  // 5 = 2000000000000, exactly the limit. With the radius doubled, as in the case table above, it
  // would pass the limit by 5 and be refused.
  const auto section = validate_boundary(
      make_boundary({arc("bulge", 1999999999995, -5, "1999999999995", "0", "2", false),
                     line("flat", 1999999999995, 5)}));
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  EXPECT_EQ(section->scale, 2);
  // Both starts have the same x, so the midpoint is that x and the arc lies next to the origin of
  // the grid. This is why max_x is 5 and not a value near the limit.
  EXPECT_EQ(section->offset, (std::array<std::int64_t, 2>{1999999999995, 0}));
  EXPECT_EQ(section->region.rings[0].bounds.max_x, 5);
}

TEST(ValidateBoundary, LargestCountsPass) {
  // 512 spans in a ring and a depth of 1000000000000 nm are the largest accepted values; the case
  // table refuses 513 and 1000000000001.
  const auto ring = validate_boundary(make_boundary(parabola_ring("o", 512)));
  ASSERT_TRUE(ring.has_value()) << debug_text(ring.error());
  EXPECT_EQ(ring->region.rings[0].edges.size(), 512u);
  EXPECT_TRUE(validate_boundary(make_boundary(square("o", 0, 0, 200, false), {}, 1000000000000))
                  .has_value());
}

TEST(WorkingGrid, ScaleAndOffset) {
  struct Case {
    const char* name;
    Boundary boundary;
    WorkingGrid grid;
  };
  // When all starts are even the grid is whole nanometres with offset (0, 0), even if the ring
  // lies off centre. A single odd coordinate switches to half nanometres, with the midpoint of the
  // starts' extent as offset. For x from -401 to 600 that is 199 / 2, cut to 99. For -3 to 0 it is
  // -1.5, cut to -1, where rounding down would give -2.
  const Case cases[] = {
      {"all even", make_boundary(square("o", -400, 200, 1000, false)), {1, {0, 0}}},
      {"one odd x",
       make_boundary({line("a", -401, 200), line("b", 600, 200), line("c", 600, 1200)}),
       {2, {99, 700}}},
      {"truncated toward zero",
       make_boundary({line("a", -1999999999999, 0), line("b", 2000000000000, 0),
                      line("c", 0, 2000000000000)}),
       {2, {0, 1000000000000}}},
      {"negative half truncated",
       make_boundary({line("a", -3, -3), line("b", 0, -3), line("c", 0, 0)}),
       {2, {-1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto grid = working_grid(c.boundary);
    ASSERT_TRUE(grid.has_value());
    EXPECT_EQ(*grid, c.grid);
  }
  Ring far = square("o", 0, 0, 200, false);
  // working_grid checks the range itself, so a caller that uses it without validate_boundary gets
  // the same refusal.
  far[2].start_twice_nm = {2000000000001, 0};
  EXPECT_EQ(working_grid(make_boundary(far)).error(), (Err{Err::CoordinateRange{}}));
}

TEST(ValidateBoundary, HalfNanometreGridOverflowsForTheFarRing) {
  // The odd x makes one unit half a nanometre, and the midpoint of x is cut to 0, so the offset
  // brings the ring no closer. Its x values stay near 2000000000000 units either side, too far for
  // the frame. The starts themselves are in range, which is why working_grid succeeds and the
  // failure appears only when the ring is placed.
  const Boundary b = make_boundary(
      {line("a", -1999999999999, 0), line("b", 2000000000000, 0), line("c", 0, 2000000000000)});
  ASSERT_EQ(working_grid(b).value(), (WorkingGrid{2, {0, 1000000000000}}));
  const auto result = validate_boundary(b);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (Err{Err::FrameOverflow{0}}));
  EXPECT_EQ(result.error().code(), 25);
}

TEST(ValidateBoundary, WholeNanometreRingsOnlyForEvenRings) {
  // Opening 1 has one odd coordinate; the outline and opening 2 are all even.
  Ring odd = square("h", 20, 20, 20, true);
  // Moves the corner (40, 40) right by half a nanometre. This one odd value is enough to put the
  // whole section on the half-nanometre grid.
  odd[2].start_twice_nm = {41, 40};
  const Boundary b =
      make_boundary(square("o", 0, 0, 400, false), {odd, square("k", 100, 20, 20, true)});
  const auto section = validate_boundary(b);
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  EXPECT_EQ(section->scale, 2);
  EXPECT_EQ(section->offset, (std::array<std::int64_t, 2>{200, 200}));
  // The list runs parallel to the region's rings, with the outline first. An entry has a value
  // only if each start of that ring is even, so it must be tested before use.
  ASSERT_EQ(section->whole_nm_rings.size(), 3u);
  ASSERT_TRUE(section->whole_nm_rings[0].has_value());
  EXPECT_FALSE(section->whole_nm_rings[1].has_value());
  ASSERT_TRUE(section->whole_nm_rings[2].has_value());
  EXPECT_EQ(*section->whole_nm_rings[0], ring_to_path({1, {0, 0}}, 0, b.outline).value());
  // Whole-nanometre rings ignore the offset: the start (100, 20) is simply halved to (50, 10).
  EXPECT_EQ(section->whole_nm_rings[2]->edges[0].start().position_nm, (Pair64{50, 10}));
  // On the working grid one unit is half a nanometre about the offset.
  EXPECT_EQ(section->region.rings[0].edges[0].start().position_nm, (Pair64{-200, -200}));
  // The moved corner (41, 40) less the offset (200, 200) gives (-159, -160).
  EXPECT_EQ(section->region.rings[1].edges[2].start().position_nm, (Pair64{-159, -160}));
}

TEST(ValidateBoundary, EvenStartsKeepScaleOneWithFractionalCentre) {
  // Centre (5/2, 0) nm: the arc from (0, 0) to (5, 0) below the axis.
  const Boundary b = make_boundary({arc("bowl", 0, 0, "5", "0", "2", false), line("lid", 10, 0)});
  const auto section = validate_boundary(b);
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  EXPECT_EQ(section->scale, 1);
  EXPECT_EQ(section->offset, (std::array<std::int64_t, 2>{0, 0}));
  // At scale 1 the region is already in whole nanometres and the list is left empty, so it must
  // not be indexed by ring without looking at the scale first.
  EXPECT_TRUE(section->whole_nm_rings.empty());
  const ArcEdge* a = section->region.rings[0].edges[0].arc();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->denominator, 2);
}

TEST(ValidateBoundary, HalfGridMovesArcCentres) {
  // The same half disc moved by half a nanometre in x: starts (1, 0) and (21, 0), centre
  // (11/2, 0) nm. The offset is (11, 0); the centre on the grid is (2·11 − 11·2) / 2 = 0.
  const Boundary b = make_boundary({arc("bowl", 1, 0, "11", "0", "2", false), line("lid", 21, 0)});
  const auto section = validate_boundary(b);
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  EXPECT_EQ(section->scale, 2);
  EXPECT_EQ(section->offset, (std::array<std::int64_t, 2>{11, 0}));
  const ArcEdge* a = section->region.rings[0].edges[0].arc();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->center(), (Pair128{0, 0}));
  // The centre is reduced again after the move: 0 over 2 becomes 0 over 1.
  EXPECT_EQ(a->denominator, 1);
  // The start (1, 0) less the offset (11, 0).
  EXPECT_EQ(a->start(), (Pair64{-10, 0}));
  // At scale 2 the ring still has its entry, but it is empty because both x values are odd.
  ASSERT_EQ(section->whole_nm_rings.size(), 1u);
  EXPECT_FALSE(section->whole_nm_rings[0].has_value());
}

TEST(RingToPath, VertexNamesPassOverWalls) {
  // Spans carry no vertex names, so ring_to_path makes them up as "p" and a number, leaving out
  // numbers already used by a wall. With "p2" taken, the second vertex becomes "p3" and the later
  // ones move up.
  const Ring ring = {line("p0", 0, 0), line("p2", 20, 0), line("x", 20, 20), line("y", 0, 20)};
  const auto path = ring_to_path({1, {0, 0}}, 0, ring);
  ASSERT_TRUE(path.has_value());
  std::vector<std::string> names;
  for (const PathEdge& e : path->edges) names.push_back(e.start().id);
  EXPECT_EQ(names, (std::vector<std::string>{"p1", "p3", "p4", "p5"}));
  // The last edge ends at the vertex where the first one starts, under the same name, which closes
  // the ring.
  EXPECT_EQ(path->edges[3].end().id, "p1");
  EXPECT_EQ(edge_name_text(path->edges[1]), "p2");
}

TEST(RingToPath, PathErrorsCarryTheRing) {
  // A wall repeated within an opening: build_path names it.
  Ring twice = square("h", 20, 20, 20, true);
  // The repeat is inside one ring, so building that ring's path fails and the error is BadPath. A
  // name repeated across two rings gives BadRegion instead.
  twice[3].wall = twice[0].wall;
  const auto result = validate_boundary(make_boundary(square("o", 0, 0, 400, false), {twice}));
  ASSERT_FALSE(result.has_value());
  const auto* bad = std::get_if<Err::BadPath>(&result.error().value);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->ring, 1u);
  EXPECT_EQ(bad->error.code, PathErrorKind::invalid_name);
  EXPECT_EQ(bad->error.id, "hw");
  EXPECT_EQ(result.error().code(), 10);
}

TEST(FirstHalfNmSpan, FindsTheFirstOddStart) {
  Ring second = square("k", 100, 20, 20, true);
  // Wall "ks" starts at (120, 20); moving it up by half a nanometre leaves it as the only odd
  // start, in the last span of the last ring. The search therefore has to pass over the outline
  // and the first opening.
  second[3].start_twice_nm = {120, 21};
  const Boundary b =
      make_boundary(square("o", 0, 0, 400, false), {square("h", 20, 20, 20, true), second});
  const auto found = first_half_nm_span(b);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (HalfNmSpan{2, "ks"}));
  // The result points into the boundary's own string, so it must not be used after the boundary is
  // destroyed or that wall name is changed.
  EXPECT_EQ(found->wall.data(), b.openings[1][3].wall.data());  // borrowed
  EXPECT_FALSE(first_half_nm_span(make_boundary(square("o", 0, 0, 400, false))).has_value());
}

// A clockwise quarter disc A(0, 0) -> B(0, 10) -> C(10, 0): a line up, an arc about A clockwise
// to C, a line back.
CurvePath clockwise_quarter_disc() {
  // Points of a path are in nanometres, unlike the half nanometres of a ring of spans, so B at 10
  // appears as 20 in the rings expected below.
  const NamedPoint a{"A", {0, 0}};
  const NamedPoint b{"B", {0, 10}};
  const NamedPoint c{"C", {10, 0}};
  const std::vector<EdgeSpec> specs = {
      EdgeSpec{EdgeSpec::Line{"ab", a, b}},
      EdgeSpec{EdgeSpec::Arc{"bc", b, c, ArcShape{ArcShape::Rational{{0, 0}, 1, true}}}},
      EdgeSpec{EdgeSpec::Line{"ca", c, a}},
  };
  return build_path(specs, true).value();
}

TEST(CanonicalRing, ReversedRingStartsAtItsLeastStart) {
  const CurvePath path = clockwise_quarter_disc();
  // Reversal turns each span round while its wall keeps its name: "ca" now starts at A, "bc" at C
  // and "ab" at B, and the arc's direction flag flips. The centre is unchanged. The ring is then
  // rotated so that the span starting at (0, 0) comes first.
  const Ring reversed = canonical_ring(path, true);
  const Ring expected = {line("ca", 0, 0), arc("bc", 20, 0, "0", "0", "1", false),
                         line("ab", 0, 20)};
  EXPECT_EQ(reversed, expected);
  const Ring forward = canonical_ring(path, false);
  const Ring expected_forward = {line("ab", 0, 0), arc("bc", 0, 20, "0", "0", "1", true),
                                 line("ca", 20, 0)};
  EXPECT_EQ(forward, expected_forward);

  // The argument is the direction wanted and the result's flag is the direction the path had.
  // Asking for counterclockwise therefore returns the reversed spans along with clockwise set to
  // true, while asking for clockwise keeps the path's own order.
  const auto oriented = orient_ring(path, false);
  ASSERT_TRUE(oriented.has_value());
  EXPECT_TRUE(oriented->clockwise);
  EXPECT_EQ(oriented->spans, expected);
  const auto kept = orient_ring(path, true);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->spans, expected_forward);
}

TEST(CanonicalRing, RotatesToTheEarliestLeastStart) {
  // A ring that passes (0, 0) once, starting elsewhere.
  const std::vector<EdgeSpec> specs = {
      EdgeSpec{EdgeSpec::Line{"e1", {"q1", {10, 0}}, {"q2", {10, 10}}}},
      EdgeSpec{EdgeSpec::Line{"e2", {"q2", {10, 10}}, {"q3", {0, 10}}}},
      EdgeSpec{EdgeSpec::Line{"e3", {"q3", {0, 10}}, {"q0", {0, 0}}}},
      EdgeSpec{EdgeSpec::Line{"e0", {"q0", {0, 0}}, {"q1", {10, 0}}}},
  };
  // The path begins at (10, 0), and the least start belongs to its fourth edge. Rotation brings
  // "e0" to the front and keeps the cyclic order, so the ring's direction and the end of each span
  // are unchanged.
  const CurvePath path = build_path(specs, true).value();
  const Ring ring = canonical_ring(path, false);
  const Ring expected = {line("e0", 0, 0), line("e1", 20, 0), line("e2", 20, 20),
                         line("e3", 0, 20)};
  EXPECT_EQ(ring, expected);
}

TEST(ResolveBoundary, CanonicalFormValidatesAndRoundTrips) {
  // Validate a canonical boundary, resolve its region: the same boundary comes back.
  const Boundary b = make_boundary(square("o", 0, 0, 400, false),
                                   {square("a", 20, 20, 20, true),
                                    square("b", 20, 100, 20, true),
                                    {arc("c", 100, 20, "60", "10", "1", true), line("d", 140, 20)}},
                                   77);
  // The openings start at (20, 20), (20, 100) and (100, 20), ordered by x and then y. Getting the
  // same boundary back shows that resolving keeps this order and the reduced arc centre.
  const auto section = validate_boundary(b);
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  const auto back = resolve_boundary(section->region, 77);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, b);
  // A region holds no depth, so it comes in as an argument, and resolve_boundary applies the same
  // limits as validation: from 1 to 1000000000000.
  EXPECT_EQ(resolve_boundary(section->region, 0).error(), (Err{Err::BadDepth{}}));
  EXPECT_EQ(resolve_boundary(section->region, 1000000000001).error(), (Err{Err::BadDepth{}}));
}

// The regions of the region-sampling tests, built with the same ring builders.
std::vector<NamedRegion> sampling_regions() {
  using internal::fans;
  using internal::polygon;
  using internal::rectangle;
  using internal::RingBuilder;
  std::vector<NamedRegion> out;
  out.push_back({"square", region_from(polygon("s", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}))});
  out.push_back({"clockwise square from a late vertex",
                 region_from(polygon("s", {{10, 10}, {10, 0}, {0, 0}, {0, 10}}))});
  out.push_back(
      {"counterclockwise opening", region_from(rectangle("o", -100, -100, 100, 100),
                                               {polygon("a", {{5, 0}, {5, 5}, {0, 5}, {0, 0}})})});
  out.push_back(
      {"clockwise triangle opening", region_from(rectangle("o", -100, -100, 100, 100),
                                                 {polygon("a", {{0, 9}, {3, 3}, {0, 1}})})});

  const CurvePath half_disc = internal::half_disc_outline();
  // n is the share of the sampling budget that the outline uses. The openings are sized to take up
  // the rest exactly, and in the region after it one more than the rest.
  const std::size_t n = sample_ring(half_disc, kSampleBudget, 1).value().size();
  out.push_back({"budget used up exactly",
                 region_from(half_disc, fans(kSampleBudget - n, 400000000, 1000000))});
  out.push_back({"budget one short",
                 region_from(half_disc, fans(kSampleBudget - n + 1, 400000000, 1000000))});
  const CurvePath disc_ring = internal::disc("d", 0, 0, 1000000000, true);
  std::vector<SampleSegment> first_chords;
  (void)sample_arc(*disc_ring.edges[0].arc(), 0, false, 1, first_chords, kSampleBudget);
  // The rectangle takes 4 of the budget. If the disc's first arc needs m chords, the fans are
  // sized to leave it m - 1, so the budget gives out partway through that arc and not between two
  // rings.
  std::vector<CurvePath> openings =
      fans(kSampleBudget - 4 - (first_chords.size() - 1), 1200000000, 0);
  // The disc has to be the last opening, as the budget left for it counts on the other rings being
  // sampled first.
  openings.push_back(disc_ring);
  out.push_back(
      {"budget running out inside an arc",
       region_from(rectangle("o", -2000000000, -2000000000, 2000000000, 2000000000), openings)});

  // An opening whose apex pokes between a neighbour's chord and its arc.
  const CurvePath notch = internal::notch();
  std::vector<SampleSegment> notch_chords;
  (void)sample_arc(*notch.edges[0].arc(), 0, false, 1, notch_chords, kSampleBudget);
  // The tooth's apex is computed from the notch's second chord as actually sampled, so the case
  // follows the sampling if its chords change. at(1) throws if the arc gives fewer than two
  // chords.
  out.push_back(
      {"chord cutting a neighbour",
       region_from(rectangle("o", -10000000, -10000000, 10000000, 10000000),
                   {notch, internal::tooth(internal::notch_chord_gap(notch_chords.at(1)).apex)})});

  out.push_back({"small square", region_from(rectangle("o", 0, 0, 20, 20))});
  out.push_back({"rounded side", region_from(RingBuilder("r", {0, 0})
                                                 .line({20, 0})
                                                 .arc({20, 20}, {40, 20}, false)
                                                 .line({0, 20})
                                                 .line({0, 0})
                                                 .path())});
  out.push_back({"two clockwise openings", region_from(rectangle("o", 0, 0, 100, 100),
                                                       {rectangle("a", 10, 10, 20, 20, true),
                                                        rectangle("b", 40, 40, 60, 60, true)})});

  // The regions whose sampled polygons are checked independently.
  for (NamedRegion& r : internal::checked_regions()) out.push_back(std::move(r));
  return out;
}

TEST(ResolveBoundary, EverySamplingRegionResolvesToAValidBoundary) {
  for (const NamedRegion& r : sampling_regions()) {
    SCOPED_TRACE(r.name);
    // The input regions may begin at any vertex, run in either direction and list openings in any
    // order; resolving has to bring them into the one form that validation accepts.
    const auto boundary = resolve_boundary(r.region, 1000);
    ASSERT_TRUE(boundary.has_value());
    // Region vertices lie on whole nanometres, so their doubled starts are even, which is also why
    // the scale is 1 below.
    EXPECT_FALSE(first_half_nm_span(*boundary).has_value());
    const auto section = validate_boundary(*boundary);
    ASSERT_TRUE(section.has_value()) << debug_text(section.error());
    EXPECT_EQ(section->scale, 1);
    EXPECT_EQ(section->region.rings.size(), r.region.rings.size());
    // Resolution is idempotent: the validated section resolves to the same boundary.
    EXPECT_EQ(resolve_boundary(section->region, 1000).value(), *boundary);
    // Sampled directly or through the boundary, a region gives the same polygons; the
    // boundary lists its openings by their least points, so they are compared in that order.
    const auto direct = sample_region_default(r.region);
    const auto through = sample_section_points(*section);
    // Some of these regions are built to run out of budget. Both routes must then fail alike, and
    // there is nothing further to compare.
    ASSERT_EQ(direct.has_value(), through.has_value());
    if (!direct) continue;
    SampledRegion expected = *direct;
    // Sorting starts after the first ring so that the outline stays in front. The first point of
    // each ring stands for its least point, matching the order in which the boundary lists its
    // openings.
    std::sort(expected.rings.begin() + 1, expected.rings.end(),
              [](const SampledRing& a, const SampledRing& b) { return a.points[0] < b.points[0]; });
    EXPECT_EQ(through->sampled, expected);
    std::vector<std::array<std::int64_t, 2>> doubled;
    // At scale 1 with offset (0, 0), mapping back to half nanometres is a plain doubling. The
    // points form one flat list, ring after ring.
    for (const SampledRing& ring : expected.rings) {
      for (const Pair64& p : ring.points) doubled.push_back({2 * p[0], 2 * p[1]});
    }
    EXPECT_EQ(through->points_twice_nm, doubled);
  }
}

TEST(SectionPoints, HalfGridPointsMapBackToStarts) {
  // The odd x values force the half-nanometre grid, with offset (201, 200). The start (1, 0) is
  // (-200, -200) on it, and adding the offset gives (1, 0) again.
  Ring outline = {line("s", 1, 0), line("e", 401, 0), line("n", 401, 400), line("w", 1, 400)};
  const Boundary b = make_boundary(outline, {square("h", 101, 100, 40, true)});
  const auto section = validate_boundary(b);
  ASSERT_TRUE(section.has_value()) << debug_text(section.error());
  const auto points = sample_section_points(*section);
  ASSERT_TRUE(points.has_value());
  // With straight sides only, sampling adds no points, so the result must be the starts
  // themselves, the outline's first and then the opening's.
  std::vector<std::array<std::int64_t, 2>> starts;
  for (const ResolvedSpan& s : b.outline) starts.push_back(s.start_twice_nm);
  for (const ResolvedSpan& s : b.openings[0]) starts.push_back(s.start_twice_nm);
  EXPECT_EQ(points->points_twice_nm, starts);
  ASSERT_EQ(points->sampled.rings.size(), 2u);
  EXPECT_EQ(points->sampled.rings[1].wall_names,
            (std::vector<std::string>{"hw", "hn", "he", "hs"}));
}

TEST(MeasureSection, SameSquareOnEitherGrid) {
  // A 1000 nm square, once on whole nanometres and once moved by half a nanometre.
  const auto whole = validate_boundary(make_boundary(square("o", 0, 0, 2000, false), {}, 10));
  // Here one unit is half a nanometre, so the side measures 2000 units. Lengths have to be halved
  // and areas quartered: 4000000 square units are 1000000 square nanometres.
  const auto half = validate_boundary(make_boundary(
      {line("os", 1, 0), line("oe", 2001, 0), line("on", 2001, 2000), line("ow", 1, 2000)}, {},
      10));
  ASSERT_TRUE(whole.has_value());
  ASSERT_TRUE(half.has_value());
  // Without this check the comparison could pass with both squares on the same grid and prove
  // nothing about the conversion.
  ASSERT_EQ(half->scale, 2);
  const auto a = measure_section(*whole);
  const auto b = measure_section(*half);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(a->area, interval_from_i64(1000000));
  // 1000000 square nanometres times the depth of 10 nm. The intervals are compared for equality,
  // so a bound widened by rounding would fail here.
  EXPECT_EQ(a->volume, interval_from_i64(10000000));
  EXPECT_EQ(b->area, a->area);
  EXPECT_EQ(b->perimeter, a->perimeter);
  EXPECT_EQ(b->surface, a->surface);
}

}  // namespace
}  // namespace hv::curves
