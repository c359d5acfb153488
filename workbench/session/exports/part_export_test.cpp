// The part's exports without a window: the three files of parts rebuilt on the real worker, the
// extrude written as its equal profile, the DXF of each operation kind with its true arcs, the
// closed STL of a curve prism, when an export can run, the refusals of the writing (each its
// sentence, nothing on disk changed), the replacement and the StepError sentences.
#include "workbench/session/exports/part_export.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/plate_export.hpp"
#include "client/stl_writer.hpp"
#include "compute/jobs/input_digest.hpp"
#include "compute/step/step_operation.hpp"
#include "compute/step/step_writer.hpp"
#include "platform/sha256.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/exports/export_write.hpp"
#include "workbench/session/part_files/part_file.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::exports {
namespace {

namespace fs = std::filesystem;
using jobs::OperationKind;
using session::testing::rectangle_part;
using session::testing::session_of;
using session::testing::settle;

// A 40 × 20 mm plate from the origin with a 6 mm bore at its centre, 10 mm deep.
constexpr std::string_view kBoredPlate = R"({
  "format": "halvermoss.io/part",
  "version": 2,
  "id": "D-t-001",
  "revision": 4,
  "last_entity": 2,
  "entities": [
    {"id": 1, "kind": "rectangle", "x_nm": 0, "y_nm": 0, "width_nm": 40000000, "height_nm": 20000000},
    {"id": 2, "kind": "circle", "x_nm": 20000000, "y_nm": 10000000, "diameter_nm": 6000000}
  ],
  "depth_nm": 10000000
}
)";

// The content goes through the part file parser and is not built by hand, so the plate here is
// what opening such a file gives.
sketch::Content bored_plate() {
  auto file = part_files::parse_part_file(kBoredPlate);
  EXPECT_TRUE(file.has_value()) << part_files::part_file_error_text(file.error());
  return part_files::part_from_file(*file);
}

// The session's source after the part was opened and rebuilt.
ExportSource rebuilt_source(const sketch::Content& content, const std::string& name) {
  // HV_WORKER makes this a session with the real worker, so the operation and the mesh are what a
  // rebuild yields and not hand-made values.
  session::Session s = session_of(HV_WORKER);
  settle(s);
  s.open_part("D-t-001", 4, content);
  // Opening the part starts a rebuild. Until it has settled, export_source would answer that a
  // rebuild is running.
  settle(s);
  auto source = export_source(s, name);
  // The streamed text is evaluated when the expectation fails and not otherwise, so error() is not
  // called on a source that holds a value.
  EXPECT_TRUE(source.has_value()) << source.error();
  // The substitute lets the helper return after a failed expectation without touching a missing
  // value; its null mesh and zero volume then fail the callers' own checks.
  return source.value_or(ExportSource{name, jobs::Operation{}, nullptr, 0});
}

// Counts matches that do not overlap. The text sought must not be empty, since the search would
// then never move on.
std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps the line ends as they are on disk. A file that cannot be opened reads as an
  // empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every name in the folder with its bytes (a folder as "<folder>").
std::map<std::string, std::string> folder_state(const std::string& folder) {
  // A map sorts the names, so two snapshots compare equal whatever order the folder was listed in.
  // Subfolders are not entered: what changes inside one does not show.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    out[name] = entry.is_directory() ? "<folder>" : read_file(entry.path().string());
  }
  return out;
}

// Takes one part with a mesh and one without through all it can be exported as: the bored plate
// shows the chord error and the circle, the plain box the computed triangles and the zero
// deviation.
TEST(PartExport, TheThreeFilesOfARebuiltProfileAndBox) {
  const ExportSource plate = rebuilt_source(bored_plate(), "bored plate");
  ASSERT_EQ(plate.operation.kind(), OperationKind::profile);
  ASSERT_NE(plate.extrusion, nullptr);
  // The area is 40 × 20 = 800 mm² less the bore's 9π, taken 10 mm deep: about 7,717.26 mm³.
  EXPECT_NEAR(plate.volume_mm3, (800 - 9 * std::numbers::pi) * 10, 1e-6);

  const auto step = export_bytes(ExportFormat::step, plate);
  ASSERT_TRUE(step.has_value()) << step.error();
  EXPECT_TRUE(step->bytes.starts_with("ISO-10303-21;\nHEADER;\n"));
  // The digest returned is that of the operation as the session holds it, because a profile is
  // written without being converted. The extrude test below shows the other case.
  EXPECT_EQ(step->input_sha256, jobs::input_sha256(plate.operation));
  EXPECT_NE(step->bytes.find("halvermoss input sha256 " + step->input_sha256), std::string::npos);
  EXPECT_NE(step->bytes.find("PRODUCT('part','bored plate','',("), std::string::npos);
  EXPECT_NE(step->bytes.find("CYLINDRICAL_SURFACE"), std::string::npos);
  // The deviation belongs to STL; a STEP export leaves it unset, which is different from zero.
  EXPECT_FALSE(step->deviation_nm.has_value());

  const auto stl = export_bytes(ExportFormat::stl, plate);
  ASSERT_TRUE(stl.has_value()) << stl.error();
  const std::size_t triangles = plate.extrusion->triangles.size();
  // A binary STL file is an 80-byte header, a 4-byte count and 50 bytes for each triangle.
  ASSERT_EQ(stl->bytes.size(), 84 + 50 * triangles);
  ASSERT_TRUE(stl->deviation_nm.has_value());
  EXPECT_EQ(*stl->deviation_nm, plate.extrusion->chord_error_nm);
  // The bore is approximated by chords, so its mesh cannot be exact.
  EXPECT_GT(*stl->deviation_nm, 0u);
  const std::string header = client::stl_chord_header_text(*stl->deviation_nm);
  // The header text is shorter than its 80 bytes and the rest is filled with zero bytes.
  EXPECT_EQ(stl->bytes.substr(0, 80), header + std::string(80 - header.size(), '\0'));
  EXPECT_EQ(mesh_deviation_text(*stl->deviation_nm),
            fmt::format("the mesh lies within {} nm of the exact solid", *stl->deviation_nm));

  const auto dxf = export_bytes(ExportFormat::dxf, plate);
  ASSERT_TRUE(dxf.has_value()) << dxf.error();
  // The group code 0 before the name makes this count whole entities; the subclass marker AcDbLine
  // in the same entity does not match.
  EXPECT_EQ(count_of(dxf->bytes, "\r\n  0\r\nLINE\r\n"), 4u);
  EXPECT_EQ(count_of(dxf->bytes, "\r\n  0\r\nCIRCLE\r\n"), 1u);
  // The bore: centre (20, 10), radius 3 mm.
  EXPECT_NE(dxf->bytes.find("AcDbCircle\r\n 10\r\n20.0000000\r\n 20\r\n10.0000000\r\n 30\r\n0.0\r\n "
                            "40\r\n3.0000000\r\n"),
            std::string::npos);

  const ExportSource box = rebuilt_source(rectangle_part(), "fixture-a");
  ASSERT_EQ(box.operation.kind(), OperationKind::extrude);
  // A null extrusion is what sends stl_bytes to the computed box, so it is checked before the
  // box's file is.
  EXPECT_EQ(box.extrusion, nullptr);
  const auto box_stl = export_bytes(ExportFormat::stl, box);
  ASSERT_TRUE(box_stl.has_value()) << box_stl.error();
  ASSERT_EQ(box_stl->bytes.size(), 84u + 50 * 12);
  // The deviation is present and zero: the optional compares equal to 0 when it holds a value, and
  // an unset one would fail.
  EXPECT_EQ(box_stl->deviation_nm, 0u);
  EXPECT_EQ(mesh_deviation_text(0), "the mesh is exact (planar faces only)");
  // Every facet's normal points away from the box's centre (20, 10, 5).
  for (std::size_t t = 0; t < 12; ++t) {
    // A facet record starts with the normal in f[0] to f[2], followed by three corners of three
    // floats. It is copied out with memcpy because records of 50 bytes do not keep floats aligned;
    // the last two bytes of the record are not read.
    float f[12];
    std::memcpy(f, box_stl->bytes.data() + 84 + 50 * t, sizeof f);
    const float cx = (f[3] + f[6] + f[9]) / 3 - 20;
    const float cy = (f[4] + f[7] + f[10]) / 3 - 10;
    const float cz = (f[5] + f[8] + f[11]) / 3 - 5;
    // The vector from the box's centre to the facet's middle points outwards, because the box is
    // convex, so an outward normal has a positive product with it.
    EXPECT_GT(f[0] * cx + f[1] * cy + f[2] * cz, 0) << "facet " << t;
  }
  const auto box_dxf = export_bytes(ExportFormat::dxf, box);
  ASSERT_TRUE(box_dxf.has_value());
  EXPECT_EQ(count_of(box_dxf->bytes, "\r\n  0\r\nLINE\r\n"), 4u);
  EXPECT_EQ(count_of(box_dxf->bytes, "CIRCLE"), 0u);
  // The second edge, from (40, 0) to (40, 20).
  EXPECT_NE(box_dxf->bytes.find(" 10\r\n40.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 11\r\n"
                                "40.0000000\r\n 21\r\n20.0000000\r\n"),
            std::string::npos);
}

sketch::Content part_of_file(const std::string& path) {
  auto file = part_files::parse_part_file(read_file(path));
  EXPECT_TRUE(file.has_value()) << path << ": "
                                << (file ? "" : part_files::part_file_error_text(file.error()));
  // An empty content stands in for a file that could not be read, so the test reports the failure
  // above and does not reach into a missing value.
  return file ? part_files::part_from_file(*file) : sketch::Content{};
}

// The link with two round ends, a bore and a slot (its rings all plain: a version 2 profile), and
// a 40 × 20 mm block with one end rounded to R10 and a 6 mm bore (a curve prism).
const std::string kLinkPart = std::string(HV_SOURCE_DIR) + "/tools/fuzz-seeds/part_file_fuzz/v4.json";
const std::string kRoundedEndPart =
    std::string(HV_SOURCE_DIR) + "/workbench/session/exports/testdata/rounded-end.hvpart";

// One table row for each kind of operation. The counts show that curves are written as arcs and
// circles and not as chains of short lines, and the texts show where some of them lie.
TEST(PartExport, TheDxfOfEachOperationKindHoldsItsLinesArcsAndCircles) {
  struct Row {
    const char* name;
    // A function and not a finished content, so the part is read inside the loop, where a failure
    // to read it is reported under the row's name.
    std::function<sketch::Content()> part;
    OperationKind kind;
    std::size_t lines, arcs, circles;
    std::vector<std::string> groups;  // texts the file holds
  };
  // Group 50 is the start angle and 51 the end angle, counter-clockwise. From 270 to 90 the arc
  // passes through 0, so it is the right half of the circle around (40, 0). The link and the
  // rounded block both have this end.
  const std::string r10_right_end =
      "AcDbCircle\r\n 10\r\n40.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 40\r\n10.0000000\r\n"
      "100\r\nAcDbArc\r\n 50\r\n270.0000000\r\n 51\r\n90.0000000\r\n";
  // For the link, the outline and the slot give two lines and two arcs each, and the bore is the
  // one circle. The rounded block has three straight sides, one arc for its end and one circle.
  const std::vector<Row> rows = {
      {"extrude", [] { return rectangle_part(); }, OperationKind::extrude, 4, 0, 0, {}},
      {"profile", bored_plate, OperationKind::profile, 4, 0, 1, {}},
      {"version 2 profile: the link",
       [&] { return part_of_file(kLinkPart); },
       OperationKind::profile_v2,
       4,
       4,
       1,
       {r10_right_end,
        // The slot's first end, (15, 0) R3, from its top to its bottom.
        "AcDbCircle\r\n 10\r\n15.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 40\r\n3.0000000\r\n"
        "100\r\nAcDbArc\r\n 50\r\n90.0000000\r\n 51\r\n270.0000000\r\n",
        // The bore.
        "AcDbCircle\r\n 10\r\n0.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 40\r\n4.0000000\r\n"}},
      {"curve prism: one rounded end",
       [&] { return part_of_file(kRoundedEndPart); },
       OperationKind::curve_prism,
       3,
       1,
       1,
       {r10_right_end,
        "AcDbCircle\r\n 10\r\n15.0000000\r\n 20\r\n0.0000000\r\n 30\r\n0.0\r\n 40\r\n3.0000000\r\n"
        "  0\r\n",
        // The left side.
        "AcDbLine\r\n 10\r\n0.0000000\r\n 20\r\n10.0000000\r\n 30\r\n0.0\r\n 11\r\n0.0000000\r\n"
        " 21\r\n-10.0000000\r\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ExportSource source = rebuilt_source(row.part(), "part");
    // The kind is asserted first, so a part that begins to rebuild as another operation fails here
    // and not through a puzzling count.
    ASSERT_EQ(source.operation.kind(), row.kind);
    const auto dxf = export_bytes(ExportFormat::dxf, source);
    ASSERT_TRUE(dxf.has_value()) << dxf.error();
    EXPECT_EQ(count_of(dxf->bytes, "\r\n  0\r\nLINE\r\n"), row.lines);
    EXPECT_EQ(count_of(dxf->bytes, "\r\n  0\r\nARC\r\n"), row.arcs);
    EXPECT_EQ(count_of(dxf->bytes, "\r\n  0\r\nCIRCLE\r\n"), row.circles);
    for (const std::string& group : row.groups) {
      EXPECT_NE(dxf->bytes.find(group), std::string::npos) << group << "\n" << dxf->bytes;
    }
  }

  // Operations with no outline of their own are refused.
  const ExportSource turned{"x", jobs::make_operation<OperationKind::revolve>(solids::Section{}),
                            nullptr, 0};
  // An empty section is enough here, since dxf_bytes refuses a turned part by its kind and never
  // looks at the section.
  EXPECT_EQ(export_bytes(ExportFormat::dxf, turned).error(),
            "Only an extruded profile has an outline to write as DXF.");
}

// Reads the written bytes back and treats them as a solid: the edges must pair up, the normals
// must follow the winding, and the volume must be near the exact one. This would catch vertices
// listed in another order than the borrowed triangles expect.
TEST(PartExport, TheStlOfACurvePrismIsClosedOutwardAndNamesItsChordError) {
  const ExportSource source = rebuilt_source(part_of_file(kRoundedEndPart), "rounded end");
  ASSERT_EQ(source.operation.kind(), OperationKind::curve_prism);
  ASSERT_NE(source.extrusion, nullptr);
  // 800 mm² of block, half the R10 end, less the 6 mm bore; 5 mm deep.
  const double exact = (800 + 50 * std::numbers::pi - 9 * std::numbers::pi) * 5;
  // The exact volume is (800 + 41π) × 5, about 4,644.03 mm³, and the tolerance is relative to it.
  EXPECT_NEAR(source.volume_mm3, exact, 1e-9 * exact);

  const auto stl = export_bytes(ExportFormat::stl, source);
  ASSERT_TRUE(stl.has_value()) << stl.error();
  const std::size_t triangles = source.extrusion->triangles.size();
  ASSERT_EQ(stl->bytes.size(), 84 + 50 * triangles);
  ASSERT_TRUE(stl->deviation_nm.has_value());
  EXPECT_GT(*stl->deviation_nm, 0u);
  // An upper bound of 5 µm, so that a coarser approximation of the curves does not pass unnoticed.
  EXPECT_LE(*stl->deviation_nm, 5000u);
  const std::string header = client::stl_chord_header_text(*stl->deviation_nm);
  EXPECT_EQ(stl->bytes.substr(0, 80), header + std::string(80 - header.size(), '\0'));
  EXPECT_EQ(mesh_deviation_text(*stl->deviation_nm),
            fmt::format("the mesh lies within {} nm of the exact solid", *stl->deviation_nm));

  // Closed and manifold: every directed edge once, and its reverse once. Outward: the facets'
  // normals agree with their winding and the enclosed volume is positive, the exact one less the
  // chord segments between the curved walls and their samples (at most the walls' length × chord
  // error × depth; the end loses them, the bore gains them).
  using Corner = std::array<float, 3>;
  // Corners are matched by their exact float values. That works because a vertex shared by several
  // facets is the same picometre position each time and so rounds to the same floats.
  std::map<std::pair<Corner, Corner>, int> edges;
  double volume = 0;
  for (std::size_t t = 0; t < triangles; ++t) {
    float f[12];
    std::memcpy(f, stl->bytes.data() + 84 + 50 * t, sizeof f);
    const Corner c[3] = {{f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11]}};
    // The edges are counted with their direction. Two neighbouring facets with the same winding
    // cross their common edge in opposite directions, so a flipped facet shows up as an edge used
    // twice one way.
    for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
    const double ux = c[1][0] - c[0][0], uy = c[1][1] - c[0][1], uz = c[1][2] - c[0][2];
    const double vx = c[2][0] - c[0][0], vy = c[2][1] - c[0][1], vz = c[2][2] - c[0][2];
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    // The cross product of two sides gives the direction of the winding; the stored normal has to
    // point to the same side, and its length does not matter.
    EXPECT_GT(nx * f[0] + ny * f[1] + nz * f[2], 0) << "facet " << t;
    // Adds the signed volume of the tetrahedron between the origin and the facet. For a closed
    // surface the parts outside the solid cancel, and the sum is positive when the facets face
    // outwards. The braces widen to double before multiplying, so the products are not rounded to
    // single precision.
    volume += (c[0][0] * (double{c[1][1]} * c[2][2] - double{c[1][2]} * c[2][1]) -
               c[0][1] * (double{c[1][0]} * c[2][2] - double{c[1][2]} * c[2][0]) +
               c[0][2] * (double{c[1][0]} * c[2][1] - double{c[1][1]} * c[2][0])) /
              6;
  }
  for (const auto& [edge, uses] : edges) {
    EXPECT_EQ(uses, 1);
    // Each edge needs its reverse: one without it borders a gap in the surface.
    const auto reverse = edges.find({edge.second, edge.first});
    ASSERT_NE(reverse, edges.end());
    EXPECT_EQ(reverse->second, 1);
  }
  // The curved walls are half a circle of radius 10 and a whole one of diameter 6, 16π or about
  // 50.27 mm in all.
  const double curved_mm = 10 * std::numbers::pi + 6 * std::numbers::pi;
  // With a deviation of 1,000 nm the first term allows 50.27 × 0.001 × 5, about 0.25 mm³. The
  // second makes room for the rounding of the file's single-precision coordinates.
  EXPECT_NEAR(volume, exact, curved_mm * (*stl->deviation_nm / 1e6) * 5 + 1e-6 * exact);
}

// Shows why written_operation exists: the STEP writer refuses an extrude, while the equal profile
// gives a file, and that file is the one the export returns.
TEST(PartExport, APlainExtrudeIsWrittenAsItsEqualProfile) {
  const ExportSource box = rebuilt_source(rectangle_part(), "fixture-a");
  ASSERT_EQ(box.operation.kind(), OperationKind::extrude);
  // The writer refuses the extrude itself.
  const auto refused = step::operation_to_step(box.operation);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, step::StepError::kNoStepForm);

  const auto& extrude = std::get<static_cast<std::size_t>(OperationKind::extrude)>(box.operation);
  const profiles::Profile profile = extrude_as_profile(extrude);
  const auto& outline = std::get<profiles::Polygon>(profile.outer);
  EXPECT_EQ(outline.vertices_nm, (std::vector<profiles::Point2>{
                                     {0, 0}, {40000000, 0}, {40000000, 20000000}, {0, 20000000}}));
  // The names are compared too, since they are part of the operation whose digest goes into the
  // file.
  EXPECT_EQ(outline.edge_ids,
            (std::vector<std::string>{"R1.bottom", "R1.right", "R1.top", "R1.left"}));
  EXPECT_TRUE(profile.holes.empty());
  EXPECT_EQ(profile.depth_nm, 10000000);

  // The same bytes as the profile the same rectangle off the grid's origin would give, but for
  // the written operation: its digest is the equal profile's.
  const jobs::Operation equal = jobs::make_operation<OperationKind::profile>(profile);
  const auto expected = step::operation_to_step(equal);
  ASSERT_TRUE(expected.has_value());
  const auto step = export_bytes(ExportFormat::step, box);
  ASSERT_TRUE(step.has_value()) << step.error();
  // Comparing all the bytes covers the geometry, the digest and the name together; the sole step
  // the export adds to the writer's text is the product name.
  EXPECT_EQ(step->bytes, step::with_product_name(expected->step, "fixture-a"));
  EXPECT_EQ(step->input_sha256, jobs::input_sha256(equal));
  // The digest in the file is not that of the rebuild job, so the two must not be compared to
  // decide whether an exported box is up to date.
  EXPECT_NE(step->input_sha256, jobs::input_sha256(box.operation));

  // Its sizes are rounded to whole nanometres.
  const profiles::Profile odd = extrude_as_profile({12.3456789, 0.0000004, 1.0000006});
  EXPECT_EQ(std::get<profiles::Polygon>(odd.outer).vertices_nm[2],
            (profiles::Point2{12345679, 0}));
  EXPECT_EQ(odd.depth_nm, 1000001);
}

// Checks the decision twice: on bare states, where combinations are easy to list, and then on a
// live session that passes through the same states.
TEST(PartExport, AvailabilityFollowsTheShownResult) {
  struct Row {
    const char* name;
    ExportState state;
    std::optional<std::string_view> reason;
  };
  // The three flags stand in the order of ExportState: result current, rebuild running, result of
  // this part shown. The last two rows differ in the third flag and expect the same reason, since
  // a running rebuild outranks the others.
  const Row rows[] = {
      {"current", {true, false, true}, std::nullopt},
      {"nothing rebuilt", {false, false, false}, kNoSolidYet},
      {"an older revision shown", {false, false, true}, kSolidOutOfDate},
      {"rebuilding with an old result", {false, true, true}, kRebuildRunning},
      {"first rebuild running", {false, true, false}, kRebuildRunning},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(export_unavailable_reason(row.state), row.reason);
  }

  // The same states in a session: a new part, a rebuild running, its result, an edit not
  // rebuilt.
  session::Session s = session_of(HV_WORKER);
  settle(s);
  EXPECT_EQ(export_unavailable_reason(s), kNoSolidYet);
  // export_source has to give the same sentence as the check, so a caller that skips the check is
  // still refused for the right reason.
  EXPECT_EQ(export_source(s, "x").error(), kNoSolidYet);
  s.open_part("D-t-001", 4, bored_plate());
  // Asked before settling, while the rebuild started by open_part is still pending.
  EXPECT_EQ(export_unavailable_reason(s), kRebuildRunning);
  settle(s);
  EXPECT_EQ(export_unavailable_reason(s), std::nullopt);
  // Writes the revision straight into the session's state, so that no rebuild follows as it might
  // after a real edit. The document id stays the same, which is why the answer is "out of date"
  // and not "no solid yet".
  session::testing::writable(s).part.revision += 1;  // an edit the session did not rebuild
  EXPECT_EQ(export_unavailable_reason(s), kSolidOutOfDate);
  EXPECT_EQ(export_source(s, "x").error(), kSolidOutOfDate);
}

// Covers capital letters, the second STEP extension, an extension in the middle of a name and a
// name without a dot.
TEST(PartExport, FormatsByExtension) {
  EXPECT_EQ(format_of_path("/a/b.step"), ExportFormat::step);
  EXPECT_EQ(format_of_path("/a/b.STP"), ExportFormat::step);
  EXPECT_EQ(format_of_path("/a/b.Stl"), ExportFormat::stl);
  EXPECT_EQ(format_of_path("/a/b.dxf"), ExportFormat::dxf);
  EXPECT_EQ(format_of_path("/a/b.step.txt"), std::nullopt);
  EXPECT_EQ(format_of_path("/a/step"), std::nullopt);
  EXPECT_EQ(with_format_extension("/a/b", ExportFormat::step), "/a/b.step");
  // A path that already has the right extension is returned unchanged, capitals included.
  EXPECT_EQ(with_format_extension("/a/b.STEP", ExportFormat::step), "/a/b.STEP");
  EXPECT_EQ(with_format_extension("/a/b.stl", ExportFormat::dxf), "/a/b.stl.dxf");
  // The extension brings its own dot and the path's last one is not dropped, so two dots follow
  // each other.
  EXPECT_EQ(with_format_extension("/a/b.", ExportFormat::stl), "/a/b..stl");
}

// Follows one path through its life: created, replaced after a confirmation, and replaced again
// with changed permissions. The target is chosen anew before each write, because the choice
// records what was on disk at that moment.
TEST(PartExport, WritesANewFileAndReplacesOnlyAConfirmedUnchangedOne) {
  const platform::testing::ScratchFolder scratch("hv-export-");
  const std::string path = scratch.at("part.step");
  // A staged file an interrupted write left goes before the next export.
  const std::string stale = scratch.at(".hv-staged-abc123.part");
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the export looks at the folder.
  std::ofstream(stale) << "half a file";

  auto chosen = choose_export_target(path);
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  // No digest means that nothing existed at the path, which is why the write below needs no
  // confirmation.
  EXPECT_EQ(chosen->existing_sha256, std::nullopt);
  const auto written = write_export(*chosen, "first", false);
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(read_file(path), "first");
  EXPECT_FALSE(written->replaced);
  EXPECT_EQ(written->cleanup, (std::vector<std::string>{
                                  "Removed " + stale +
                                  ", a staged copy that an interrupted write left."}));
  EXPECT_FALSE(fs::exists(stale));
  // Five bytes are shown as 1 KB: sizes are rounded up, as the last lines of this test show with
  // 1,024 and 1,025 bytes.
  EXPECT_EQ(exported_status_text(*written, std::chrono::milliseconds(12)),
            "Exported " + path + " (1 KB) in 12 ms");

  chosen = choose_export_target(path);
  ASSERT_TRUE(chosen.has_value());
  // For an existing file the choice holds the digest of its contents, which lets the write notice
  // a change made in the meantime.
  EXPECT_EQ(chosen->existing_sha256, platform::sha256_hex("first"));
  EXPECT_EQ(replace_question_text(path),
            "Replace " + path + "? It already exists; the export writes over it.");
  const auto replaced = write_export(*chosen, "second", true);
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_TRUE(replaced->replaced);
  EXPECT_EQ(read_file(path), "second");
  // The file keeps its permission bits.
  ::chmod(path.c_str(), 0640);
  chosen = choose_export_target(path);
  ASSERT_TRUE(write_export(*chosen, "third", true).has_value());
  // The mode was set to 0640, read and write for the owner and read for the group. The mask leaves
  // out bits beyond the permissions before comparing.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing staged is left.
  for (const auto& [name, bytes] : folder_state(scratch.path)) {
    EXPECT_FALSE(name.starts_with(".hv-staged-")) << name;
  }

  EXPECT_EQ(size_kb_text(0), "0 KB");
  EXPECT_EQ(size_kb_text(1024), "1 KB");
  EXPECT_EQ(size_kb_text(1025), "2 KB");
}

// Each row runs one refusal and compares the folder before and after it, so a refusal that leaves
// a trace fails even when its sentence is right.
TEST(PartExport, RefusalsSayWhyAndChangeNothing) {
  const platform::testing::ScratchFolder scratch("hv-export-");
  const std::string folder = scratch.path;
  const std::string existing = scratch.at("old.step");
  std::ofstream(existing) << "old bytes";
  // The folder has a valid export extension, so the refusal has to come from what is on disk and
  // not from the name.
  fs::create_directory(scratch.at("sub.stl"));
  const std::string locked = scratch.at("locked");
  fs::create_directory(locked);
  // Root writes in a read-only folder: that row runs for other users only.
  const bool root = ::geteuid() == 0;

  struct Row {
    const char* name;
    std::string path;
    // Chosen and written: the refusal of choose_export_target, else of write_export.
    std::function<std::expected<ExportedFile, std::string>()> run;
    std::string sentence;
  };
  const auto choose_then_write = [](const std::string& path, bool confirmed,
                                    std::function<void()> between = {}) {
    // The closure captures by value because it runs in the loop further down, long after the
    // strings passed in as temporaries are gone.
    return [=]() -> std::expected<ExportedFile, std::string> {
      auto chosen = choose_export_target(path);
      if (!chosen) return std::unexpected(chosen.error());
      // Stands for another program touching the file between the choice and the write. Rows that
      // need no such change leave the function empty, which tests as false.
      if (between) between();
      return write_export(*chosen, "new bytes", confirmed);
    };
  };
  // The rows share one folder, so each has to leave it as it was; those that alter a file on
  // purpose are put right in the loop.
  std::vector<Row> rows = {
      {"existing file without confirmation", existing, choose_then_write(existing, false),
       existing + " already exists and was not replaced: confirm that it is to be replaced."},
      {"changed on disk since it was chosen", existing,
       choose_then_write(existing, true, [&] { std::ofstream(existing) << "changed bytes"; }),
       existing + " changed on disk since it was chosen, so it was not replaced: choose it again "
                  "to replace what it holds now."},
      {"a folder as target", scratch.at("sub.stl"), choose_then_write(scratch.at("sub.stl"), true),
       scratch.at("sub.stl") + " is a folder: give the name of a file inside it."},
      {"a missing folder", scratch.at("none/a.dxf"), choose_then_write(scratch.at("none/a.dxf"), true),
       "The folder " + scratch.at("none") + " does not exist: choose an existing folder."},
      {"a path with no file name", folder + "/", choose_then_write(folder + "/", true),
       folder + "/ names no file: give a folder and a file name in it."},
      {"a relative path", "part.step", choose_then_write("part.step", true),
       "part.step is not an absolute path: give the whole path from /."},
      {"a file that appeared since it was chosen", scratch.at("late.step"),
       choose_then_write(scratch.at("late.step"), true,
                         [&] { std::ofstream(scratch.at("late.step")) << "someone else's"; }),
       scratch.at("late.step") +
           " appeared since it was chosen and was left untouched: choose it again to replace it."},
  };
  if (!root) {
    rows.push_back({"a read-only folder", locked + "/a.step",
                    choose_then_write(locked + "/a.step", false),
                    "Cannot write in " + locked + ": permission denied. Nothing was written."});
  }
  ::chmod(locked.c_str(), 0555);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto before = folder_state(folder);
    const auto result = row.run();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), row.sentence);
    auto after = folder_state(folder);
    // The rows that change the file between the choice and the write do so themselves.
    if (std::string_view(row.name).starts_with("changed")) {
      EXPECT_EQ(read_file(existing), "changed bytes");
      // Puts the old contents back, so that the snapshot equals the one taken before and later
      // rows find the file they expect.
      std::ofstream(existing) << "old bytes";
      after = folder_state(folder);
      // The save's lock file stays, as beside a part file.
      after.erase(".old.step.hv-lock");
    } else if (std::string_view(row.name).starts_with("a file that appeared")) {
      EXPECT_EQ(read_file(scratch.at("late.step")), "someone else's");
      after.erase("late.step");
    }
    // The lock file is left out on both sides: an earlier row may have created it already, or this
    // one may have.
    auto expected = before;
    expected.erase(".old.step.hv-lock");
    after.erase(".old.step.hv-lock");
    EXPECT_EQ(after, expected);
    if (!root) {
      // The snapshot shows this folder by name alone, so its contents are checked separately.
      EXPECT_TRUE(fs::is_empty(locked));
    }
  }
  ::chmod(locked.c_str(), 0755);
}

TEST(PartExport, EveryStepErrorCodeHasItsOwnSentence) {
  std::set<std::string> seen;
  // The codes run from 0 to 31, one for each of the 32 sentences in the table; a new code needs
  // both a sentence and a higher limit here.
  for (int code = 0; code <= 31; ++code) {
    SCOPED_TRACE(code);
    const std::string text = step_error_text(step::StepError(static_cast<std::uint8_t>(code)));
    EXPECT_TRUE(text.starts_with("No STEP file was written: ")) << text;
    // Without an id or a detail the bracket closes right after the number, with no stray comma or
    // colon.
    EXPECT_TRUE(text.ends_with(fmt::format("(STEP error {}).", code))) << text;
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  // With an id, the text names the edge after ", at". The next case has a detail and no id, so a
  // colon follows the number directly.
  EXPECT_EQ(step_error_text(step::StepError(step::StepError::kShortSpan, "P3-P4")),
            "No STEP file was written: an edge is shorter than 10 nm (STEP error 31, at P3-P4).");
  EXPECT_EQ(step_error_text(step::StepError(step::StepError::kArcTable, "", std::string("A7"))),
            "No STEP file was written: the arc table of a curved boundary could not be computed "
            "(STEP error 17: A7).");
}

}  // namespace
}  // namespace hv::exports
