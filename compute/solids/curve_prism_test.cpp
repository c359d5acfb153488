/*
 * Exercises the curve prism pipeline from a resolved boundary through admission, sampling and
 * digests to the check and extrusion of a mesh reply. Fixtures or hand-built rings go through
 * compute_curve_prism, and the resulting section is capped by CGAL to give a good reply that later
 * cases damage in one place at a time. Digests are compared with a reference script and with bytes
 * laid out by hand, so a change of layout on one side shows up. Span starts are in half nanometres
 * throughout, while arc centres are decimal texts in nanometres over a denominator.
 */
#include "compute/solids/curve_prism.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "compute/jobs/part_operations.hpp"
#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/reference_script.hpp"
#include "compute/solids/curved_slot.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "platform/hex.hpp"

namespace hv::solids {
namespace {

using curves::Boundary;
using curves::ResolvedSpan;
using internal::arc_span;
using internal::line_span;
using internal::make_boundary;

// Folds success and failure into one string, so a table row can name either outcome and a mismatch
// prints the actual cause.
std::string refusal_text(const Boundary& b) {
  auto section = compute_curve_prism(b);
  return section ? "accepted" : debug_text(section.error());
}

// ---------------------------------------------------------------------------------------------
// Admission

TEST(CurvePrism, AdmissionRefusesWhatAPlainProfileExpresses) {
  // A straight slot along x about (0, 0) and (100000, 0) nm, radius 20000 nm, with a circle.
  const std::vector<ResolvedSpan> slot = {
      line_span("s0", 0, -40000), arc_span("s1", 200000, -40000, "100000", "0", "1", false),
      line_span("s2", 200000, 40000), arc_span("s3", 0, 40000, "0", "0", "1", false)};
  // The last number but one is a diameter, so this circle has a radius of 10000 nm. It spans x
  // from 40000 to 60000 nm and stays inside the slot's half-width of 20000 nm, which leaves
  // plainness as the reason for refusal.
  const std::vector<ResolvedSpan> circle = split_circle_spans("c", {50000, 0}, 20000, true);
  struct Row {
    const char* name;
    Boundary boundary;
    std::string expected;
  };
  // The two line-only triangles differ in one unit: 2000 half nm is 1000 nm, while 2001 is 1000.5
  // nm. The first is therefore plain, and the second is not plain but still has no arc to justify
  // a curve prism.
  const std::vector<Row> rows = {
      {"two integer semicircles", make_boundary(split_circle_spans("o", {0, 0}, 20000, false), {}),
       "Refused(AllPlain)"},
      {"straight slot with a circle opening", make_boundary(slot, {circle}), "Refused(AllPlain)"},
      {"no arc, whole nm",
       make_boundary({line_span("a", 0, 0), line_span("b", 2000, 0), line_span("c", 0, 2000)}, {}),
       "Refused(AllPlain)"},
      {"no arc, half-nm vertices",
       make_boundary({line_span("a", 0, 0), line_span("b", 2001, 0), line_span("c", 0, 2001)}, {}),
       "Refused(NoArc)"},
      {"whole-nm polygon with a denominator-2 opening", internal::half_centre_fixture(),
       "accepted"},
      {"invalid schema",
       [] {
         // Starts from the fixture the row above accepts, so the changed schema is the sole cause
         // of the refusal.
         Boundary b = internal::half_centre_fixture();
         b.schema = "resolved-prism-nm-v1";
         return b;
       }(),
       "Invalid(BadSchema)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(refusal_text(row.boundary), row.expected);
    // The job entry point must agree with compute_curve_prism on acceptance, but it reduces each
    // of these refusals to `bounds`. The detailed cause is available from compute_curve_prism
    // alone.
    auto run = run_curve_prism(row.boundary);
    EXPECT_EQ(run.has_value(), row.expected == "accepted");
    if (!run) {
      EXPECT_EQ(run.error(), profiles::JobError::bounds);
    }
  }
}

TEST(CurvePrism, OperationAndBoundaryFromRegion) {
  const Boundary dome = internal::dome_fixture();
  auto op = jobs::operation_for_boundary(dome);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->kind(), jobs::OperationKind::curve_prism);
  // The operation is fetched by its position in the variant, so inserting an alternative ahead of
  // index 5 breaks this line even if the kinds keep their names.
  EXPECT_EQ(std::get<5>(*op).boundary, dome);
  const Boundary plain = make_boundary(split_circle_spans("o", {0, 0}, 20000, false), {});
  // Two integer semicircles form a valid boundary that admission refuses as all plain, hence cause
  // 1 and not the 0 of an invalid boundary.
  EXPECT_EQ(jobs::operation_for_boundary(plain).error().cause(), 1);
  // A whole-nanometre region resolves back to its canonical boundary.
  const Boundary half_disc = make_boundary(
      {line_span("base", 0, 0), arc_span("dome", 2000000, 0, "500000", "0", "1", false)}, {}, 5);
  // The region carries no depth, so the depth is handed over again on the way back. Passing 5
  // restores an equal boundary, names and arc texts included, and passing 0 is refused as a bad
  // depth.
  auto section = curves::validate_boundary(half_disc);
  ASSERT_TRUE(section);
  auto back = boundary_from_region_checked(section->region, 5);
  ASSERT_TRUE(back) << debug_text(back.error());
  EXPECT_EQ(*back, half_disc);
  EXPECT_EQ(debug_text(boundary_from_region_checked(section->region, 0).error()),
            "Invalid(BadDepth)");
}

TEST(CurvePrism, CausesAreNumbered) {
  // Cause 0 groups the validation errors and cause 1 the admission refusals. The number does not
  // tell which validation rule failed, so the wrapped BoundaryError is compared as well.
  Boundary invalid = internal::dome_fixture();
  invalid.depth_nm = 0;
  ASSERT_FALSE(compute_curve_prism(invalid));
  EXPECT_EQ(compute_curve_prism(invalid).error().cause(), 0);
  EXPECT_EQ(compute_curve_prism(invalid).error().value,
            (CurvePrismError{curves::BoundaryError{curves::BoundaryError::BadDepth{}}}).value);
  const Boundary plain = make_boundary(split_circle_spans("o", {0, 0}, 20000, false), {});
  EXPECT_EQ(compute_curve_prism(plain).error().cause(), 1);
}

TEST(CurvePrism, RingIsPlain) {
  struct Row {
    const char* name;
    std::vector<ResolvedSpan> ring;
    bool plain;
  };
  // Plainness needs whole-nanometre geometry in a supported shape, and the rows sit close to each
  // edge of that rule. A start of (20000, 1) about the origin has the squared radius 400000001,
  // which is no perfect square, so no half-nm radius exists. The denominator is judged by its
  // text: "01" equals 1 in value and is still not plain.
  const std::vector<Row> rows = {
      {"empty ring", {}, true},
      {"whole-nm polygon",
       {line_span("a", 0, 0), line_span("b", 2, 0), line_span("c", 0, 2)},
       true},
      {"half-nm polygon",
       {line_span("a", 0, 0), line_span("b", 3, 0), line_span("c", 0, 2)},
       false},
      {"integer circle", split_circle_spans("c", {7, -3}, 20000, true), true},
      {"radius off the half-nm grid", {arc_span("a", 20000, 1, "0", "0", "1", false)}, false},
      {"radius 19999 half nm", {arc_span("a", 19999, 0, "0", "0", "1", false)}, false},
      {"radius 20000 half nm", {arc_span("a", 20000, 0, "0", "0", "1", false)}, true},
      {"denominator 01", {arc_span("a", 20000, 0, "0", "0", "01", false)}, false},
      {"two radii about one centre",
       {arc_span("a", -20000, 0, "0", "0", "1", false),
        arc_span("b", 30000, 0, "0", "0", "1", false)},
       false},
      {"straight slot along y, arcs first",
       {arc_span("s0", -40000, 0, "0", "0", "1", false), line_span("s1", 40000, 0),
        arc_span("s2", 40000, 200000, "0", "100000", "1", false), line_span("s3", -40000, 200000)},
       true},
      {"straight slot whose second arc has another radius",
       {arc_span("s0", -40000, 0, "0", "0", "1", false), line_span("s1", 40000, 0),
        arc_span("s2", 40002, 200000, "0", "100000", "1", false), line_span("s3", -40000, 200000)},
       false},
      {"four spans, centres differ in x and y",
       {line_span("s0", 0, -40000), arc_span("s1", 200000, -40000, "100000", "7", "1", false),
        line_span("s2", 200000, 40000), arc_span("s3", 0, 40000, "0", "0", "1", false)},
       false},
  };
  // ring_is_plain is called directly, without validation, so rows may hold rings that are no legal
  // boundary, such as an empty ring or a single arc.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ring_is_plain(row.ring), row.plain);
  }
}

TEST(CurvePrism, StraightSlotAlongYIsPlainWhenItsStartsFit) {
  // Axis along y: centres (0, 0) and (0, 100000) nm, radius 20000 nm; spans 1 and 3 arcs.
  const std::vector<ResolvedSpan> ring = {
      line_span("s0", 40000, 0), arc_span("s1", 40000, 200000, "0", "100000", "1", false),
      line_span("s2", -40000, 200000), arc_span("s3", -40000, 0, "0", "0", "1", false)};
  // The arc s1 starts at (40000, 200000) half nm about a centre at (0, 200000), so it must end at
  // the mirrored point (-40000, 200000), which is where s2 starts.
  EXPECT_TRUE(ring_is_plain(ring));
  std::vector<ResolvedSpan> shifted = ring;
  // Moves the start of s2 by 1 nm, so it stays on the whole-nm grid but no longer lies where the
  // arc s1 has to end. Equal radii alone must not make a slot plain.
  shifted[2].start_twice_nm[1] += 2;
  EXPECT_FALSE(ring_is_plain(shifted));
}

TEST(CurvePrism, IntegerArcCircleParsesASignedNumerator) {
  // The centre "+5" is 10 half nm and the start is at 20010, which leaves a radius of 20000 half
  // nm. "-0" parses to plain zero.
  const auto circle = integer_arc_circle(arc_span("a", 20010, 0, "+5", "-0", "1", false));
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->center_nm, (std::array<std::int64_t, 2>{5, 0}));
  EXPECT_EQ(circle->radius_twice_nm, 20000);
  // Validation refuses the same text before admission sees it.
  Boundary b = internal::half_centre_fixture();
  // The numerator has the right value, 500001/2 nm or 500001 half nm, which puts the start 100000
  // half nm from the centre. Only its plus sign differs from a canonical text, and cause 0 shows
  // that validation stops it.
  b.openings[0][0] = arc_span("h1", 400001, 500000, "+500001", "500000", "2", true);
  EXPECT_EQ(compute_curve_prism(b).error().cause(), 0);
  // The two long texts fail for size: the first is one past 10^12, and the second does not even
  // fit in 64 bits. The others are empty, lack digits or hold characters other than a sign and
  // digits.
  for (const char* bad : {"", "+", "1e3", " 5", "1000000000001", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(integer_arc_circle(arc_span("a", 20000, 0, bad, "0", "1", false)));
  }
}

// ---------------------------------------------------------------------------------------------
// Digests

TEST(CurvePrismDigest, SignedBytesLe) {
  struct Row {
    long value;
    const char* hex;
  };
  // The encoding is the shortest little-endian two's complement form. 128 needs a second byte,
  // because 80 alone reads as -128, and -129 is ff7f with its low byte first, giving 7fff. Zero
  // still takes one byte.
  for (const Row& row : std::vector<Row>{{0, "00"},
                                         {1, "01"},
                                         {127, "7f"},
                                         {128, "8000"},
                                         {255, "ff00"},
                                         {256, "0001"},
                                         {-1, "ff"},
                                         {-128, "80"},
                                         {-129, "7fff"},
                                         {-256, "00ff"},
                                         {-32769, "ff7fff"}}) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(platform::lower_hex(signed_bytes_le(mpz_class(row.value))), row.hex);
  }
}

// The case in the line format of testdata/curve_prism_digest.py.
std::string oracle_lines(const Boundary& b, const CurvePrismSection* section) {
  // A null section writes the boundary alone, for cases where nothing was computed. The order of
  // lines and fields must stay in step with what the script parses.
  std::ostringstream out;
  out << "boundary " << b.schema << " " << b.depth_nm << " " << b.openings.size() << "\n";
  const auto ring = [&](const std::vector<ResolvedSpan>& spans) {
    out << "ring " << spans.size() << "\n";
    for (const ResolvedSpan& s : spans) {
      out << "span " << s.wall << " " << s.start_twice_nm[0] << " " << s.start_twice_nm[1];
      // Numerators and denominator go out as their original texts, never as parsed numbers, so
      // that "7" and "+7" remain distinct cases for the script.
      if (const auto* arc = std::get_if<curves::Support::Arc>(&s.support.value)) {
        out << " arc " << (arc->clockwise ? 1 : 0) << " " << arc->numerators[0] << " "
            << arc->numerators[1] << " " << arc->denominator << "\n";
      } else {
        out << " line\n";
      }
    }
  };
  ring(b.outline);
  for (const auto& opening : b.openings) ring(opening);
  if (section != nullptr) {
    // Grid vertices, edges and walls are parallel arrays, so one index k serves all three; a
    // shorter edge or wall list would be read past its end.
    for (std::size_t k = 0; k < section->grid_vertices.size(); ++k) {
      out << "grid " << section->grid_vertices[k].x << " " << section->grid_vertices[k].y << " "
          << section->edges[k].from << " " << section->edges[k].to << " " << section->walls[k]
          << "\n";
    }
    const curves::PrismMeasurement& m = section->measurement;
    const auto ends = [](const curves::ExactInterval& v) {
      return v.lo.get_str() + " " + v.hi.get_str();
    };
    out << "measure " << m.depth_nm << "\n";
    for (const auto& w : m.walls) {
      out << "wall " << w.ring << " " << w.wall << " " << ends(w.length) << " " << ends(w.face_area)
          << "\n";
    }
    out << "perimeter " << ends(m.perimeter) << "\narea " << ends(m.area) << "\nsurface "
        << ends(m.surface) << "\nvolume " << ends(m.volume) << "\nterms "
        << m.exact_area.rational.get_str() << " " << m.exact_area.pi_coefficient.get_str() << " "
        << m.exact_area.denominator.get_str() << "\n";
    // The residual is optional, and its line is left out when there is none, so a missing residual
    // is not confused with a zero interval.
    if (m.exact_area.residual) out << "extra " << ends(*m.exact_area.residual) << "\n";
  }
  out << "end\n";
  return out.str();
}

// The library feeds a hasher owned by the caller and leaves finishing to it, so this helper does
// both and returns the hex text the script's output is compared with.
std::string input_hex(const Boundary& b) {
  platform::Sha256 h;
  hash_curve_prism_input(b, h);
  const platform::Digest d = h.finish();
  return platform::lower_hex(d);
}

TEST(CurvePrismDigest, MatchesTheReferenceScript) {
  const std::vector<Boundary> fixtures = {internal::half_centre_fixture(),
                                          internal::dome_fixture()};
  std::string cases;
  std::vector<CurvePrismSection> sections;
  for (const Boundary& b : fixtures) {
    // The sections are kept because their own digests are compared after one single run of the
    // script over all cases.
    auto section = compute_curve_prism(b);
    ASSERT_TRUE(section) << debug_text(section.error());
    sections.push_back(std::move(*section));
  }
  for (std::size_t i = 0; i < fixtures.size(); ++i)
    cases += oracle_lines(fixtures[i], &sections[i]);
  // Input layouts alone: no openings, and "7" against "+7".
  const Boundary bare = make_boundary({arc_span("a", 0, 0, "7", "0", "1", false)}, {});
  // Both spellings mean the same centre, but the digest covers the text, so they must hash
  // differently. Neither boundary is computed here, which allows a single arc that does not have
  // to form a valid ring.
  const Boundary plus = make_boundary({arc_span("a", 0, 0, "+7", "0", "1", false)}, {});
  cases += oracle_lines(bare, nullptr) + oracle_lines(plus, nullptr);
  const std::vector<std::string> digests = profiles::internal::run_reference_script(
      HV_TEST_DATA "/curve_prism_digest.py", cases, "curve_prism_digest");
  // Four cases give three digests each: input, section and measurement. Case i starts at 3i, so
  // the two fixtures fill 0 to 5, `bare` starts at 6 and `plus` at 9.
  ASSERT_EQ(digests.size(), 12u);
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(input_hex(fixtures[i]), digests[3 * i]);
    EXPECT_EQ(sections[i].section_sha256, digests[3 * i + 1]);
    EXPECT_EQ(sections[i].measurement_sha256, digests[3 * i + 2]);
  }
  EXPECT_EQ(input_hex(bare), digests[6]);
  EXPECT_EQ(input_hex(plus), digests[9]);
  EXPECT_NE(digests[6], digests[9]);
  // The two fixtures cover both measurement kinds of grid and both support kinds.
  EXPECT_FALSE(sections[0].measurement.walls.empty());
  EXPECT_EQ(sections[1].chord_error_nm, 5000u);
}

TEST(CurvePrismDigest, InputLayoutBytes) {
  // The whole input of a one-line-span boundary without openings, byte for byte.
  Boundary b = make_boundary({line_span("w", 2, -1)}, {}, 9);
  // The leading tag is written without a length, unlike the texts that follow it.
  std::string bytes = "hv1/curve_prism/input/";
  // Writes the low byte first whatever the host's byte order. The shift binds tighter than the
  // mask, so each step picks out one byte.
  const auto u64 = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(v >> (8 * i) & 0xff));
  };
  // The length in front keeps neighbouring texts apart: without it, "ab" then "c" and "a" then
  // "bc" would give the same bytes.
  const auto text = [&](std::string_view t) {
    u64(t.size());
    bytes += t;
  };
  text("resolved-prism-half-nm-v1");
  text("half_nm");
  text("arc-prism-q384-atan192-v1");
  u64(5000);
  // This is the depth given to make_boundary above. The counts that follow put the number of
  // openings ahead of the outline's span count.
  u64(9);
  u64(0);  // no openings
  u64(1);
  text("w");
  u64(2);
  // Negative coordinates are hashed as 64-bit two's complement, so -1 becomes eight ff bytes.
  u64(static_cast<std::uint64_t>(-1));
  bytes.push_back(0);  // a line
  EXPECT_EQ(input_hex(b), platform::sha256_hex(bytes));

  // An arc: 1, the clockwise byte, then three length-prefixed texts.
  b.outline[0] = arc_span("w", 2, -1, "3", "-4", "5", true);
  // Drops just the line tag. The wall and start are unchanged in the arc version, so the bytes
  // before the tag are reused.
  bytes.pop_back();
  bytes.push_back(1);
  bytes.push_back(1);
  text("3");
  text("-4");
  text("5");
  EXPECT_EQ(input_hex(b), platform::sha256_hex(bytes));
}

// ---------------------------------------------------------------------------------------------
// Output checks

std::vector<profiles::Triangle> cgal_cap(const CurvePrismSection& section) {
  // A function that returns a value cannot use ASSERT, so a failed cap is recorded and an empty
  // list is returned, which the later checks then reject.
  auto cap = profiles::internal::cgal_cap_section(section.cap_input());
  EXPECT_TRUE(cap);
  return cap.value_or(std::vector<profiles::Triangle>{});
}

TEST(CurvePrism, OutputChecks) {
  for (const Boundary& b : {internal::half_centre_fixture(), internal::dome_fixture()}) {
    auto section = compute_curve_prism(b);
    ASSERT_TRUE(section);
    const std::vector<profiles::Triangle> cap = cgal_cap(*section);
    // Wraps the triangles with the section's digests after checking them, so the result serves as
    // the undamaged base for the rows below.
    auto good = curve_prism_output(*section, cap);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->triangles, cap);
    struct Row {
      const char* name;
      PrismMesh reply;
      std::optional<profiles::JobError> expected;
    };
    std::vector<Row> rows;
    rows.push_back({"capped with CGAL", *good, std::nullopt});
    PrismMesh reversed = *good;
    // Swapping two corners turns the winding round while the vertices and the count stay the same,
    // so size checks alone cannot catch it.
    std::swap(reversed.triangles[0][1], reversed.triangles[0][2]);
    rows.push_back({"one triangle reversed", reversed, profiles::JobError::invalid_output});
    PrismMesh section_digest = *good;
    // Picks a character different from the present one, so the digest is sure to change while its
    // length stays right. The measurement digest below is shortened instead, to cover a wrong
    // length too.
    section_digest.section_sha256[0] = section_digest.section_sha256[0] == '0' ? '1' : '0';
    rows.push_back({"changed section digest", section_digest, profiles::JobError::invalid_output});
    PrismMesh measure_digest = *good;
    measure_digest.measurement_sha256.pop_back();
    rows.push_back(
        {"changed measurement digest", measure_digest, profiles::JobError::invalid_output});
    PrismMesh short_list = *good;
    short_list.triangles.pop_back();
    rows.push_back({"V + 2H - 3 triangles", short_list, profiles::JobError::invalid_output});
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      // This check starts from the boundary and recomputes the section itself, and it reports each
      // damaged reply as `invalid_output`. The calls below take the section and tell the damages
      // apart by reply code.
      EXPECT_EQ(check_curve_prism_output(row.reply, b), row.expected);
    }
    EXPECT_EQ(curve_prism_output(*section, reversed.triangles).error(),
              profiles::JobError::invalid_output);
    EXPECT_EQ(verify_curve_prism_reply(*section, section_digest), kReplySectionDigest);
    EXPECT_EQ(verify_curve_prism_reply(*section, measure_digest), kReplyMeasurementDigest);
    EXPECT_EQ(check_curve_prism_reply_triangles(*section, reversed), kReplyShape);
    EXPECT_EQ(check_curve_prism_reply_triangles(*section, *good), kReplyAgrees);

    // A count one short is refused before any triangle is read: out-of-range indices included.
    PrismMesh garbage = short_list;
    // Refusal alone would not prove the order of checks, because bad indices are a shape error
    // too. What this shows is that such indices reach the check with no harm when the count is
    // already wrong.
    for (profiles::Triangle& t : garbage.triangles) t = {65535, 65535, 65535};
    EXPECT_EQ(verify_curve_prism_reply(*section, garbage), kReplyShape);
  }
}

TEST(CurvePrism, ABoundaryNeeding4097SamplesIsBounds) {
  Boundary b = internal::arc_grid_fixture();
  auto at_limit = compute_curve_prism(b);
  ASSERT_TRUE(at_limit) << debug_text(at_limit.error());
  // The fixture sits exactly on the limit of 4096 samples, so a single extra chord anywhere must
  // fail.
  EXPECT_EQ(at_limit->vertices.size(), 4096u);
  EXPECT_EQ(at_limit->holes, 7u);
  // One outline arc of a deep bulge (about 10 µm over a 100 µm chord) needs two chords.
  ResolvedSpan& deep = b.outline[5];
  // A bulge of about 10 µm exceeds the chord error of 5000 nm, so one chord is not enough. Halving
  // the arc cuts the bulge to roughly a quarter, about 2.5 µm, so two chords do. `deep` is a
  // reference, so this edits `b` in place.
  deep = arc_span(deep.wall, deep.start_twice_nm[0], deep.start_twice_nm[1], "550000", "114564",
                  "1", false);
  // Rings are sampled in order, so the budget runs out at the last opening's last wall.
  EXPECT_EQ(refusal_text(b), "Preparation(TooManySamples(h6_511))");
  // The reply is good for the unchanged fixture. Checked against the edited boundary it gives
  // `bounds`, not `invalid_output`, because the failed computation is reported before the reply is
  // judged.
  const auto capped = profiles::internal::cgal_cap_section(at_limit->cap_input());
  ASSERT_TRUE(capped);
  auto reply = curve_prism_output(*at_limit, *capped);
  ASSERT_TRUE(reply);
  EXPECT_EQ(check_curve_prism_output(*reply, b), profiles::JobError::bounds);
  EXPECT_EQ(check_curve_prism_output(*reply, internal::arc_grid_fixture()), std::nullopt);
}

TEST(CurvePrism, LargeArcsOver33RingsReachTheLimit) {
  // Reaches the same vertex limit with 32 holes plus the outline, so the limit is shown to count
  // samples over all rings together.
  auto section = compute_curve_prism(internal::large_arc_fixture());
  ASSERT_TRUE(section) << debug_text(section.error());
  EXPECT_EQ(section->vertices.size(), 4096u);
  EXPECT_EQ(section->holes, 32u);
  EXPECT_EQ(section->chord_error_nm, 5000u);
}

// A section of V vertices in rings of three (the last ring takes the rest) with H holes.
CurvePrismSection sized_section(std::size_t v, std::size_t h, std::int64_t coordinate = 0) {
  CurvePrismSection s;
  s.holes = h;
  for (std::size_t i = 0; i < v; ++i) {
    const auto x = static_cast<std::int64_t>(i);
    s.vertices.push_back({x, coordinate});
    // Clamping to h * 3 puts the remaining vertices in the last ring. With V 7 and H 1, vertices 0
    // to 2 form one ring and 3 to 6 the other: vertex 5 leads to 6, and vertex 6 closes back to 3.
    const std::size_t ring_start = std::min(i / 3 * 3, h * 3);
    const std::size_t ring_end = ring_start == h * 3 ? v : ring_start + 3;
    const std::size_t next = i + 1 == ring_end ? ring_start : i + 1;
    // The largest V used here is 32768, so the indices fit in 16 bits without wrapping.
    s.edges.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(next)});
  }
  // These texts merely have a digest's length. The reply copies them, so the digest comparison
  // passes and the size rules decide.
  s.section_sha256 = std::string(64, 'a');
  s.measurement_sha256 = std::string(64, 'b');
  return s;
}

TEST(CurvePrism, ReplySizeRules) {
  struct Row {
    const char* name;
    std::size_t v;
    std::size_t h;
    std::int64_t coordinate;
    std::uint8_t expected;
  };
  // Each of the 513 rings of a section with 512 holes needs three vertices, so V must be at least
  // 3 * 513 = 1539. The coordinate limit is inclusive on both sides.
  const std::vector<Row> rows = {
      {"V 32767, H 512", 32767, 512, 0, kReplyAgrees},
      {"V 32768", 32768, 512, 0, kReplyShape},
      {"H 513", 32767, 513, 0, kReplyShape},
      {"H 512, V 1538", 1538, 512, 0, kReplyShape},
      {"H 512, V 1539", 1539, 512, 0, kReplyAgrees},
      {"V 2", 2, 0, 0, kReplyShape},
      {"coordinate 10^12", 3, 0, 1000000000000, kReplyAgrees},
      {"coordinate -10^12", 3, 0, -1000000000000, kReplyAgrees},
      {"coordinate 10^12 + 1", 3, 0, 1000000000001, kReplyShape},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CurvePrismSection s = sized_section(row.v, row.h, row.coordinate);
    // The triangle count is always the expected V + 2H - 2, for example 32767 + 1024 - 2 = 33789,
    // so a refusal comes from the row's own values. The triangles are left at zero, and acceptance
    // shows that this check does not judge their geometry.
    PrismMesh reply{s.section_sha256, s.measurement_sha256,
                    std::vector<profiles::Triangle>(row.v + 2 * row.h - 2)};
    EXPECT_EQ(verify_curve_prism_reply(s, reply), row.expected);
  }
  // An edge index at V, and a triangle count one over.
  CurvePrismSection s = sized_section(3, 0);
  PrismMesh reply{s.section_sha256, s.measurement_sha256, std::vector<profiles::Triangle>(1)};
  EXPECT_EQ(verify_curve_prism_reply(s, reply), kReplyAgrees);
  reply.triangles.resize(2);
  EXPECT_EQ(verify_curve_prism_reply(s, reply), kReplyShape);
  reply.triangles.resize(1);
  // With three vertices the last valid index is 2, so 3 is the smallest index that must be
  // refused. The count is restored first, so nothing else is wrong.
  s.edges[2].to = 3;
  EXPECT_EQ(verify_curve_prism_reply(s, reply), kReplyShape);
}

TEST(CurvePrism, ExtrudesAVerifiedReply) {
  const Boundary b = internal::dome_fixture();
  auto section = compute_curve_prism(b);
  ASSERT_TRUE(section);
  auto reply = curve_prism_output(*section, cgal_cap(*section));
  ASSERT_TRUE(reply);
  auto mesh = extrude_curve_prism_reply(*reply, b);
  ASSERT_TRUE(mesh);
  const std::size_t v = section->vertices.size();
  ASSERT_EQ(mesh->vertices3.size(), 2 * v);
  // Heights are doubled into half nanometres like x and y. The top layer takes the first V
  // vertices and the bottom layer the next V, in the same order, so vertex v lies below vertex 0.
  EXPECT_EQ(mesh->vertices3[0].z, 2 * 123456);
  EXPECT_EQ(mesh->vertices3[v].z, 0);
  EXPECT_EQ(mesh->vertices3[v].x, section->grid_vertices[0].x);
  // Both caps reuse the reply's triangles, and each of the V side faces adds two more.
  EXPECT_EQ(mesh->triangles.size(), 2 * reply->triangles.size() + 2 * v);
  EXPECT_EQ(mesh->walls, section->walls);
  PrismMesh reversed = *reply;
  std::swap(reversed.triangles[0][1], reversed.triangles[0][2]);
  // The two entry points report the same damage differently: the one given a boundary returns a
  // job error, and the one given a section returns the reply code.
  EXPECT_EQ(extrude_curve_prism_reply(reversed, b).error(), profiles::JobError::invalid_output);
  EXPECT_EQ(extrusion_from_curve_prism_reply(*section, reversed).error(), kReplyShape);
  Boundary bad = b;
  bad.depth_nm = 0;
  EXPECT_EQ(extrude_curve_prism_reply(*reply, bad).error(), profiles::JobError::bounds);
}

}  // namespace
}  // namespace hv::solids
