// Plate and fillet limits, their digest bytes (by hand and against testdata/plate_digest.py,
// written from the layout tables), and the checks of solid replies.
#include "compute/solids/plate_checks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/testing/script_testing.hpp"
#include "compute/solids/plate_mesh.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {
namespace {

// Every ordered comparison with NaN is false, so a limit that only rejects values found to be
// outside would let it through; the NaN rows below require a refusal.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Plate plate(double w, double h, double d) { return Plate{w, h, d, std::nullopt}; }
// A suppressed hole stays in the plate as data, so its diameter can still be refused; only leaving
// out the argument gives a plate with no hole.
Plate plate(double w, double h, double d, double hole, bool suppressed = false) {
  return Plate{w, h, d, Hole{hole, suppressed}};
}

// ---- Bounds -----------------------------------------------------------------------------------

struct PlateRow {
  const char* name;
  Plate plate;
  // Can be empty while sizes holds an error: a plate may keep the limits and still not measure a
  // whole number of nanometres.
  std::optional<profiles::JobError> bounds;               // of check_plate_bounds
  // On success the hole size is 0 both without a hole and with a suppressed one.
  std::expected<PlateSizesNm, profiles::JobError> sizes;  // of plate_dimensions_nm
};

TEST(PlateBounds, PlateLimitsAndWholeNanometres) {
  using F = profiles::JobError;
  const auto fail = [](F f) { return std::unexpected(f); };
  // A hole must leave 0.2 mm of the width: 10 − 0.2 = 9.8 mm fits and 9.800001 does not, while the
  // 5 mm depth plays no part. Suppressing a hole lifts this fit, so 499 passes in a 10 mm plate,
  // but not the diameter's own range, so 600 still fails.
  const std::vector<PlateRow> rows = {
      {"largest sides", plate(500, 1, 500), std::nullopt,
       PlateSizesNm{500000000, 1000000, 500000000, 0}},
      {"width above 500", plate(500.000001, 1, 500), F::base_bounds, fail(F::base_bounds)},
      {"height below 1", plate(10, 0.999999, 10), F::base_bounds, fail(F::base_bounds)},
      {"NaN depth", plate(10, 10, kNaN), F::base_bounds, fail(F::base_bounds)},
      {"sides before a bad hole", plate(0.9, 10, 10, 0.01), F::base_bounds, fail(F::base_bounds)},
      {"suppressed hole too wide", plate(100, 100, 10, 600, true), F::hole_bounds,
       fail(F::hole_bounds)},
      {"smallest hole", plate(10, 10, 10, 0.1), std::nullopt,
       PlateSizesNm{10000000, 10000000, 10000000, 100000}},
      {"hole too small", plate(10, 10, 10, 0.0999), F::hole_bounds, fail(F::hole_bounds)},
      {"NaN hole", plate(10, 10, 10, kNaN), F::hole_bounds, fail(F::hole_bounds)},
      {"hole fits exactly", plate(10, 20, 5, 9.8), std::nullopt,
       PlateSizesNm{10000000, 20000000, 5000000, 9800000}},
      {"hole 1 nm too wide", plate(10, 20, 5, 9.800001), F::hole_bounds, fail(F::hole_bounds)},
      {"suppressed hole unfitted", plate(10, 10, 10, 499, true), std::nullopt,
       PlateSizesNm{10000000, 10000000, 10000000, 0}},
      {"width not whole nm", plate(10.0000005, 10, 10), std::nullopt, fail(F::bounds)},
      {"suppressed diameter not whole nm", plate(10, 10, 10, 5.0000005, true), std::nullopt,
       fail(F::bounds)},
      // Not whole nanometres: the fit falls back to doubles (9.7999995 <= 10 − 0.2).
      {"fit in doubles", plate(10, 20, 5, 9.7999995), std::nullopt, fail(F::bounds)},
  };
  for (const PlateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Both functions see the same plate, so a limit error has to come out of the conversion
    // unchanged.
    EXPECT_EQ(check_plate_bounds(row.plate), row.bounds);
    EXPECT_EQ(plate_dimensions_nm(row.plate), row.sizes);
  }
}

TEST(PlateBounds, FilletRadiusRules) {
  struct Row {
    const char* name;
    // The braces in the rows give the plate, the radius in nanometres and split_back, in that
    // order.
    Fillet fillet;
    std::optional<profiles::JobError> expected;
  };
  using F = profiles::JobError;
  // The greatest radius leaves 0.1 mm: 1 − 0.1 = 0.9 mm in a 1 mm plate, and 5 − 2.5 − 0.1 = 2.4
  // mm beside a 5 mm hole in the middle of a 10 mm plate. A side that is not whole nanometres
  // gives fillet_bounds here, where plate_dimensions_nm gives bounds. The row with 4294967295, the
  // largest 32-bit value, could pass if a 32-bit sum wrapped.
  const std::vector<Row> rows = {
      {"plate not whole nm", {plate(10.0000005, 10, 10), 1000000, false}, F::fillet_bounds},
      {"plate sides", {plate(0.5, 10, 10), 1000000, false}, F::base_bounds},
      {"plate hole", {plate(10, 10, 10, 600), 1000000, false}, F::hole_bounds},
      {"radius 99999", {plate(10, 10, 10), 99999, false}, F::fillet_bounds},
      {"radius 100000", {plate(10, 10, 10), 100000, false}, std::nullopt},
      {"largest in 1 mm", {plate(1, 1, 1), 900000, true}, std::nullopt},
      {"beyond 1 mm", {plate(1, 1, 1), 900001, true}, F::fillet_bounds},
      {"largest beside 5 mm hole", {plate(10, 10, 2, 5), 2400000, false}, std::nullopt},
      {"beyond 5 mm hole", {plate(10, 10, 2, 5), 2400001, false}, F::fillet_bounds},
      {"suppressed hole free", {plate(10, 10, 2, 5, true), 2400001, false}, std::nullopt},
      {"largest radius value", {plate(10, 10, 2, 5), 4294967295u, false}, F::fillet_bounds},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(check_fillet_bounds(row.fillet), row.expected);
  }
}

// ---- Digests ----------------------------------------------------------------------------------

std::string plate_words(const Plate& p) {
  // fmt writes the shortest decimal that reads back as the same double, so the script can rebuild
  // the exact bits that are hashed here.
  std::string s = fmt::format("{} {} {}", p.width_mm, p.height_mm, p.depth_mm);
  // The hole is marked by the word count alone: three words without one, five with one.
  if (p.hole) s += fmt::format(" {} {}", p.hole->diameter_mm, p.hole->suppressed ? 1 : 0);
  return s;
}

std::string mesh_words(const Mesh& m) {
  // Each list follows its length, so the single line can be split again. A plain box gives its
  // error 0, then 8 and 24 coordinates, then 12 and 36 indices.
  std::string s = fmt::format("mesh {} {}", m.bore_error_nm, m.vertices_pm.size());
  for (const profiles::Point3& p : m.vertices_pm) s += fmt::format(" {} {} {}", p.x, p.y, p.z);
  s += fmt::format(" {}", m.triangles.size());
  for (const profiles::Triangle& t : m.triangles) s += fmt::format(" {} {} {}", t[0], t[1], t[2]);
  return s;
}

// The reference script's digest of each request line.
std::vector<std::string> script_digests(const std::vector<std::string>& requests) {
  std::string request;
  for (const std::string& r : requests) request += r + "\n";
  // The name passed along contains the running test's name, so two tests that call this do not use
  // the same one.
  const auto lines = profiles::internal::run_reference_script(
      HV_TEST_DATA "/plate_digest.py",
      std::string("plate_digest_") + testing::UnitTest::GetInstance()->current_test_info()->name() +
          ".txt",
      request);
  // ASSERT_TRUE needs a function that returns void, so the failure is only recorded here; the
  // empty list returned next then fails the caller's comparison too.
  EXPECT_TRUE(lines.has_value());
  return lines.value_or(std::vector<std::string>{});
}

TEST(PlateDigests, PlateBytesByHand) {
  // Typed in as literal bytes rather than built with the hashing helpers, so a changed layout
  // fails here even when the script is changed along with it.
  const std::vector<std::uint8_t> expected = {'h',  'v',  '1',  '/',  'p',  'l',  'a',  't',
                                              'e',  '/',  'm',  'm',                           //
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40,  //
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0x40,  //
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,  //
                                              0x00};
  platform::Sha256 h;
  hash_plate(plate(100, 50, 10), h);
  EXPECT_EQ(platform::lower_hex(h.finish()), platform::lower_hex(platform::sha256(expected)));
  // The digest of the operation has to equal the bare plate hash: for a plate, the operation adds
  // no bytes of its own.
  EXPECT_EQ(
      jobs::input_sha256(jobs::make_operation<jobs::OperationKind::plate>(plate(100, 50, 10))),
      platform::lower_hex(platform::sha256(expected)));
}

TEST(PlateDigests, MatchTheReferenceScript) {
  // Covers the three hole states, none, open and suppressed, and a plate with fractional sides.
  const std::vector<Plate> plates = {plate(100, 50, 10), plate(10, 20, 5, 9.8),
                                     plate(10, 10, 10, 499, true), plate(1.5, 2.25, 3.125)};
  const std::vector<Fillet> fillets = {{plate(100, 50, 10), 5000000, false},
                                       {plate(10, 10, 2, 5), 2400000, true}};
  const Mesh cube = build_plate_mesh(1000000, 1000000, 1000000, 0);
  // 2047591 nm is the smallest bore with 64 segments, so this mesh has 2 · 64 + 8 = 136 vertices
  // and 4 · 64 + 16 = 272 triangles.
  const Mesh bored = build_plate_mesh(10000000, 20000000, 3000000, 2047591);
  // The two lists must grow in step, one digest for each request, because the final comparison
  // goes by position.
  std::vector<std::string> requests;
  std::vector<std::string> ours;
  for (const Plate& p : plates) {
    requests.push_back("plate " + plate_words(p));
    ours.push_back(jobs::input_sha256(jobs::make_operation<jobs::OperationKind::plate>(p)));
    requests.push_back("plate_mesh " + plate_words(p));
    ours.push_back(jobs::input_sha256(jobs::make_operation<jobs::OperationKind::plate_mesh>(p)));
  }
  for (const Fillet& f : fillets) {
    // The radius and the split flag go before the plate's words, whose number depends on the hole.
    requests.push_back(
        fmt::format("fillet {} {} {}", f.radius_nm, f.split_back ? 1 : 0, plate_words(f.plate)));
    ours.push_back(jobs::input_sha256(jobs::make_operation<jobs::OperationKind::fillet>(f)));
  }
  // Pointers, since a braced list of the meshes themselves would copy them.
  for (const Mesh* m : {&cube, &bored}) {
    requests.push_back(mesh_words(*m));
    ours.push_back(plate_mesh_digest(*m));
  }
  EXPECT_EQ(script_digests(requests), ours);
}

TEST(PlateDigests, MeshDigestCoversTheBoreError) {
  // A 5 mm bore gets 64 segments and an error of ceil(25000000 / 8192) + 1 = 3053 nm. The copy
  // says 3054 with the same vertices and triangles, so only that field can make the digests
  // differ.
  Mesh a = build_plate_mesh(10000000, 10000000, 1000000, 5000000);
  Mesh b = a;
  b.bore_error_nm += 1;
  EXPECT_NE(plate_mesh_digest(a), plate_mesh_digest(b));
}

// ---- Solid replies ----------------------------------------------------------------------------

std::string step_text(std::string_view tail) {
  // A short STEP text with the head, schema, millimetre unit and end mark that the reply checks
  // look for. The tail lands after the end mark, so a row can vary just what follows it.
  return std::string(
             "ISO-10303-21;\nHEADER;\nFILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 "
             "}'));\nENDSEC;\nDATA;\n#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
             "ENDSEC;\nEND-ISO-10303-21;") +
         std::string(tail);
}

// Text and digest change together; otherwise a row about the text would be refused for its digest
// and prove nothing. The digest is taken from solid.step because the parameter has been moved from
// by then.
void set_step(Solid& solid, std::string step) {
  solid.step = std::move(step);
  solid.step_sha256 = step_sha256_hex(solid.step);
}

// Gives both volumes the same value and takes the size from the plate, so the reply agrees with
// itself until a row changes it.
Solid reply_for(const Plate& p, double volume, std::vector<Face> faces) {
  Solid s;
  s.kernel = "OCCT-7.9.1";
  s.size_mm = {p.width_mm, p.height_mm, p.depth_mm};
  s.volume_mm3 = volume;
  s.step_volume_mm3 = volume;
  s.faces = std::move(faces);
  set_step(s, step_text("\n"));
  return s;
}

const Plate kBored = plate(100, 50, 10, 20);

Solid plate_reply() {
  const double r = 10;
  // The volume is worked out here by hand, 10 · (5000 − 100π) ≈ 46858.4 mm³. The faces come from
  // expected_plate_faces, so they agree with that list by construction and the rows test
  // departures from it.
  return reply_for(kBored, 10 * (100 * 50 - std::numbers::pi * r * r),
                   expected_plate_faces(kBored));
}

// Finds the first face with the id, or null. The rows dereference the result unchecked, so they
// may only name faces that kBored has; the pointer must not be kept across a change to the vector.
Face* face(Solid& s, FaceId id) {
  for (Face& f : s.faces) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

TEST(SolidReplies, PlateReplyChecks) {
  struct Row {
    const char* name;
    // Changes one aspect of a reply that would otherwise be accepted, so the expected error can be
    // put down to that change.
    std::function<void(Solid&)> change;
    std::optional<profiles::JobError> expected;
  };
  using F = profiles::JobError;
  // The kernel rows fix the prefix with its last point: "OCCT-7.9." passes and "OCCT-7.9" does
  // not. After the end mark, Unicode white space such as U+3000 is accepted, but a byte that is
  // not UTF-8 is not. The over-long text is padded with spaces, which would pass in a smaller
  // number, so its length alone is what fails.
  const std::vector<Row> rows = {
      {"as expected", [](Solid&) {}, std::nullopt},
      {"base.back twice", [](Solid& s) { s.faces.push_back(*face(s, FaceId::base_back)); },
       F::ambiguous_face},
      {"no base.top",
       [](Solid& s) {
         std::erase_if(s.faces, [](const Face& f) { return f.id == FaceId::base_top; });
       },
       F::missing_face},
      {"extra fillet.corner",
       [](Solid& s) {
         // A face the plate cannot have is neither missing nor ambiguous, so it falls under the
         // general error.
         s.faces.push_back(Face{FaceId::fillet_corner, {}});
       },
       F::invalid_output},
      {"split back beside base.back",
       [](Solid& s) {
         // One half of a split back next to the whole back leaves two claims to the same side,
         // hence ambiguous_face.
         s.faces.push_back(Face{FaceId::base_back_left, {}});
       },
       F::ambiguous_face},
      {"left axis reversed",
       [](Solid& s) {
         // An axis stands for a line and not for a way along it, so the opposite sign is accepted.
         face(s, FaceId::base_left)->surface.axis = {-1, 0, 0};
       },
       std::nullopt},
      {"left axis tilted",
       [](Solid& s) {
         // The direction is almost unchanged, yet a tilt of 2e-9 is already beyond the tolerance.
         face(s, FaceId::base_left)->surface.axis = {1, 2e-9, 0};
       },
       F::invalid_output},
      {"hole area off", [](Solid& s) { face(s, FaceId::hole_wall)->surface.area_mm2 += 2e-5; },
       F::invalid_output},
      {"NaN radius", [](Solid& s) { face(s, FaceId::hole_wall)->surface.radius_mm = kNaN; },
       F::invalid_output},
      {"volume off", [](Solid& s) { s.volume_mm3 += 1e-3; }, F::invalid_output},
      {"NaN STEP volume", [](Solid& s) { s.step_volume_mm3 = kNaN; }, F::invalid_output},
      {"size differs", [](Solid& s) { s.size_mm[2] = 10.000000001; }, F::invalid_output},
      {"trailing white space", [](Solid& s) { set_step(s, step_text("\r\n\n  \t\u3000\u2029")); },
       std::nullopt},
      {"trailing invalid byte", [](Solid& s) { set_step(s, step_text("\n\xff")); },
       F::invalid_output},
      {"text after the end", [](Solid& s) { set_step(s, step_text("\nX")); }, F::invalid_output},
      {"no millimetre unit",
       [](Solid& s) { set_step(s, "ISO-10303-21;\nAUTOMOTIVE_DESIGN\nEND-ISO-10303-21;"); },
       F::invalid_output},
      {"no schema",
       [](Solid& s) { set_step(s, "ISO-10303-21;\nSI_UNIT(.MILLI.,.METRE.)\nEND-ISO-10303-21;"); },
       F::invalid_output},
      {"wrong head", [](Solid& s) { set_step(s, " " + step_text("")); }, F::invalid_output},
      {"too long", [](Solid& s) { set_step(s, step_text(std::string(524288, ' '))); },
       F::invalid_output},
      {"wrong digest", [](Solid& s) { s.step_sha256[0] = s.step_sha256[0] == '0' ? '1' : '0'; },
       F::invalid_output},
      {"upper-case digest",
       [](Solid& s) {
         // Only the letters change, and the digest read as a number stays the same; it is refused
         // because the check demands the lower-case text.
         for (char& c : s.step_sha256) c = static_cast<char>(std::toupper(c));
       },
       F::invalid_output},
      {"kernel 7.8", [](Solid& s) { s.kernel = "OCCT-7.8.1"; }, F::invalid_output},
      {"kernel without point", [](Solid& s) { s.kernel = "OCCT-7.9"; }, F::invalid_output},
      {"kernel bare prefix", [](Solid& s) { s.kernel = "OCCT-7.9."; }, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Built anew for each row, so that no change carries over to the next.
    Solid solid = plate_reply();
    row.change(solid);
    EXPECT_EQ(check_plate_output(kBored, solid), row.expected);
  }
  // The limits come before the reply is looked at.
  EXPECT_EQ(check_plate_output(plate(0.5, 50, 10), plate_reply()), profiles::JobError::base_bounds);
}

TEST(SolidReplies, FilletReplyChecks) {
  const Fillet split{plate(100, 50, 10, 20), 5000000, true};
  // Builds an acceptable reply for a fillet of 5 mm radius; other radii would need another axis.
  const auto valid = [](const Fillet& f) {
    const ExpectedSolid e = expected_fillet_solid(f);
    Rounded r;
    r.solid = reply_for(f.plate, e.volume_mm3, e.faces);
    // The axis of the rounding lies one radius in from both sides that meet at the corner, which
    // is (5, 5) for 5 mm.
    r.axis_xy_mm = {5, 5};
    // A split back is followed by its two halves, left before right; a whole back is followed by
    // itself.
    r.back_successors = f.split_back ? std::vector{FaceId::base_back_left, FaceId::base_back_right}
                                     : std::vector{FaceId::base_back};
    return r;
  };
  struct Row {
    const char* name;
    Fillet fillet;
    std::function<void(Rounded&)> change;
    std::optional<profiles::JobError> expected;
  };
  using F = profiles::JobError;
  const Fillet whole{plate(100, 50, 10), 5000000, false};
  // Most rows break one thing, while the rows about order break two at once, so the error returned
  // shows which check ran first.
  const std::vector<Row> rows = {
      {"split as expected", split, [](Rounded&) {}, std::nullopt},
      {"whole as expected", whole, [](Rounded&) {}, std::nullopt},
      {"successors reversed", split,
       [](Rounded& r) { std::swap(r.back_successors[0], r.back_successors[1]); },
       F::invalid_output},
      {"whole back given as split", whole,
       [](Rounded& r) {
         // The names are valid ones, but they contradict split_back being false.
         r.back_successors = {FaceId::base_back_left, FaceId::base_back_right};
       },
       F::invalid_output},
      {"axis off", split, [](Rounded& r) { r.axis_xy_mm[1] = 5.000002; }, F::invalid_output},
      // The order: bounds, then the axis and successors, then the solid's faces.
      {"bounds first", Fillet{split.plate, 99999, true},
       [](Rounded& r) {
         r.axis_xy_mm = {kNaN, kNaN};
       },
       F::fillet_bounds},
      {"successors before faces", split,
       [](Rounded& r) {
         // With the faces checked first this would be missing_face, since none are left.
         r.back_successors.clear();
         r.solid.faces.clear();
       },
       F::invalid_output},
      {"base.back beside the split", split,
       [](Rounded& r) {
         // The opposite case, a half beside the whole back of a plain plate, gives ambiguous_face;
         // here base.back is simply a face that a split solid does not have.
         r.solid.faces.push_back(Face{FaceId::base_back, {}});
       },
       F::invalid_output},
      {"no corner face", split,
       [](Rounded& r) {
         std::erase_if(r.solid.faces, [](const Face& f) { return f.id == FaceId::fillet_corner; });
       },
       F::missing_face},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rounded rounded = valid(row.fillet);
    row.change(rounded);
    EXPECT_EQ(check_fillet_output(row.fillet, rounded), row.expected);
  }
}

// The kind's number is also the position of its result in jobs::Output. Choosing by position stays
// exact even if two kinds have the same result type.
constexpr auto kPlateIndex = static_cast<std::size_t>(jobs::OperationKind::plate);

TEST(SolidReplies, ThroughThePendingJobSlot) {
  struct Row {
    const char* name;
    std::string evaluator;
    jobs::Backend backend;
    std::string kernel;
    std::optional<profiles::JobError> expected;
  };
  // The evaluator's suffix must be the kernel's whole version: exact-occt-7.9 does not take
  // OCCT-7.9.1, although it is a prefix of it. The matching pair is also refused when the target's
  // backend is amd.
  const std::vector<Row> rows = {
      {"accepted", "exact-occt-7.9.1", jobs::Backend::cpu, "OCCT-7.9.1", std::nullopt},
      {"evaluator of another version", "exact-occt-7.9", jobs::Backend::cpu, "OCCT-7.9.1",
       profiles::JobError::invalid_output},
      {"backend amd", "exact-occt-7.9.1", jobs::Backend::amd, "OCCT-7.9.1",
       profiles::JobError::invalid_output},
      // The evaluator's suffix fits this kernel, but the kernel lacks its version's last part.
      {"kernel 7.9", "exact-occt-7.9", jobs::Backend::cpu, "OCCT-7.9",
       profiles::JobError::invalid_output},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    jobs::JobSlot slot("part-1");
    const auto job =
        jobs::build_job("part-1", 1, "R-1", jobs::Target{"local", row.evaluator, row.backend},
                        jobs::make_operation<jobs::OperationKind::plate>(kBored));
    // These stop the test early, because the job is dereferenced below and a reply only makes
    // sense for a job that is pending.
    ASSERT_TRUE(job.has_value());
    ASSERT_EQ(slot.submit(*job), std::nullopt);
    Solid solid = plate_reply();
    solid.kernel = row.kernel;
    const jobs::Output output{std::in_place_index<kPlateIndex>, solid};
    // The reply carries the job's own stamp, so a refusal here comes from the output and not from
    // a mismatched job.
    const auto accepted = slot.accept(jobs::Reply{job->stamp, jobs::Outcome{output}});
    if (row.expected) {
      EXPECT_EQ(accepted, std::unexpected(*row.expected));
    } else {
      EXPECT_EQ(accepted, output);
    }
    // The slot is emptied on refusal as well as on success; a refused reply is not followed by a
    // second try for the same pending job.
    EXPECT_FALSE(slot.pending().has_value());
  }
}

TEST(SolidReplies, FilletFacesByFormula) {
  // A 10 × 10 × 2 plate with a 2 mm fillet: the caps lose g²(1 − π/4) and their centroid moves
  // away from the rounded corner.
  const ExpectedSolid e = expected_fillet_solid({plate(10, 10, 2), 2000000, true});
  // With g = 2 the cap is 100 − 4 · (1 − π/4) ≈ 99.14 mm², and at 2 mm depth the solid has about
  // 198.28 mm³.
  const double a1 = 100 - (1 - std::numbers::pi / 4) * 4;
  EXPECT_NEAR(e.volume_mm3, 2 * a1, 1e-12);
  std::vector<FaceId> ids;
  for (const Face& f : e.faces) ids.push_back(f.id);
  using I = FaceId;
  // The order is part of the result. The two halves stand in for base_back at the end, and there
  // is no hole wall because this plate has no hole.
  EXPECT_EQ(ids,
            (std::vector{I::base_left, I::base_right, I::base_front, I::base_bottom, I::base_top,
                         I::fillet_corner, I::base_back_left, I::base_back_right}));
  const Surface& corner = e.faces[5].surface;
  // The centroid of a quarter arc lies 2r/π from the arc's centre along each axis: 2 − 4/π ≈ 0.727
  // mm from the side.
  EXPECT_NEAR(corner.center_mm[0], 2 * (1 - 2 / std::numbers::pi), 1e-15);
  // Quarter arc π · 2 / 2 times the depth of 2 gives 2π ≈ 6.28 mm².
  EXPECT_NEAR(corner.area_mm2, std::numbers::pi * 2 * 2 / 2, 1e-12);
  // The rounding takes 2 mm off the left side's length of 10, leaving 8.
  EXPECT_EQ(e.faces[0].surface.area_mm2, 8 * 2);
  // The back keeps its full 10 mm and is cut in the middle, so the halves are centred at 2.5 and
  // 7.5.
  EXPECT_EQ(e.faces[6].surface.center_mm[0], 2.5);
  EXPECT_EQ(e.faces[7].surface.center_mm[0], 7.5);
}

TEST(SolidReplies, FacesByGeometry) {
  const std::vector<Face> expected = expected_plate_faces(kBored);
  std::vector<Surface> surfaces;
  // Surfaces carry no ids, and the reversed order makes sure that the names come from the geometry
  // and not from the position.
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) surfaces.push_back(it->surface);
  surfaces[0].axis[2] = -1;  // the hole wall, reported the other way round

  const auto named = identify_plate_faces(kBored, surfaces);
  ASSERT_TRUE(named.has_value());
  ASSERT_EQ(named->size(), expected.size());
  // The result is back in the order of expected_plate_faces, whatever order the surfaces came in.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ((*named)[i].id, expected[i].id);
  // The surface is handed on as reported; the matching does not turn its axis to the expected
  // sign.
  EXPECT_EQ(named->back().surface.axis[2], -1);

  struct Row {
    const char* name;
    std::function<void(std::vector<Surface>&)> change;
    profiles::JobError expected;
  };
  // A surplus surface gives ambiguous_face whether it repeats a known face or, like the blank
  // Surface, matches none.
  const std::vector<Row> rows = {
      {"none", [](std::vector<Surface>& s) { s.clear(); }, profiles::JobError::missing_face},
      {"one missing", [](std::vector<Surface>& s) { s.pop_back(); },
       profiles::JobError::missing_face},
      {"one twice", [](std::vector<Surface>& s) { s.push_back(s[2]); },
       profiles::JobError::ambiguous_face},
      {"one more", [](std::vector<Surface>& s) { s.push_back(Surface{}); },
       profiles::JobError::ambiguous_face},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Surface> changed = surfaces;
    row.change(changed);
    EXPECT_EQ(identify_plate_faces(kBored, changed), std::unexpected(row.expected));
  }
  // These surfaces belong to a plate without a fillet, but the radius of 99999 nm is refused
  // before they matter.
  EXPECT_EQ(identify_fillet_faces({kBored, 99999, false}, surfaces),
            std::unexpected(profiles::JobError::fillet_bounds));
}

}  // namespace
}  // namespace hv::solids
