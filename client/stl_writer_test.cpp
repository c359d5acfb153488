// The binary STL writer: its header texts, the worker's own plate meshes read back by two
// readers that share no code with the writer (admesh and a layout script), and the triangles
// that end the export.
#include "client/stl_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/capabilities.hpp"
#include "client/reply_reader.hpp"
#include "client/testing/stl_readers.hpp"
#include "client/testing/worker_program.hpp"
#include "client/worker_reply.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/jobs/job_validation.hpp"
#include "platform/testing/scratch_files.hpp"

namespace hv::client {
namespace {

using profiles::JobError;
using profiles::Point3;
using solids::Mesh;

std::string bytes_text(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t n) {
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(from + n));
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

float f32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::bit_cast<float>(u32_at(bytes, at));
}

// The twelve numbers of triangle i: normal, then three corners.
std::vector<float> triangle_floats(const std::vector<std::uint8_t>& bytes, std::size_t i) {
  std::vector<float> values;
  for (std::size_t k = 0; k < 12; ++k) values.push_back(f32_at(bytes, 84 + 50 * i + 4 * k));
  return values;
}

TEST(StlWriter, HeaderNamesTheBoreBoundAndAnEmptyMeshIsTheBareFile) {
  struct Row {
    const char* name;
    std::uint32_t bore_error_nm;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"no bore", 0, "halvermoss.io | mm | uncut"},
      {"error 5", 5, "halvermoss.io | mm | polygonal bore radial error <= 27 nm"},
      // The first error whose bound no longer fits 32 bits, and the largest.
      {"bound past 32 bits", 4294967274, "halvermoss.io | mm | polygonal bore radial error <= "
                                         "4294967296 nm"},
      {"largest error", 4294967295, "halvermoss.io | mm | polygonal bore radial error <= "
                                    "4294967317 nm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stl_header_text(row.bore_error_nm), row.text);
    Mesh mesh;
    mesh.bore_error_nm = row.bore_error_nm;
    const auto stl = write_binary_stl(mesh);
    ASSERT_TRUE(stl.has_value());
    ASSERT_EQ(stl->size(), 84u);
    EXPECT_EQ(bytes_text(*stl, 0, row.text.size()), row.text);
    EXPECT_EQ(bytes_text(*stl, row.text.size(), 80 - row.text.size()),
              std::string(80 - row.text.size(), '\0'));
    EXPECT_EQ(u32_at(*stl, 80), 0u);
  }
  EXPECT_EQ(bore_error_bound_nm(4294967295), 4294967317u);
}

// ---- The worker's plate meshes, read back independently -------------------------------------

// The mesh the built worker answers for a plate_mesh job of `plate`, decoded against its job
// (so checked against the mesh rebuilt from it).
std::optional<Mesh> worker_plate_mesh(const solids::Plate& plate) {
  using testing::run_worker_program;
  const auto accepted =
      accept_capabilities(*read_capabilities(run_worker_program({"w1", "capabilities"})), "w1");
  EXPECT_TRUE(accepted.has_value());
  if (!accepted) return std::nullopt;
  auto job = jobs::build_job("part-1", 1, "R-stl-1", accepted->target,
                             jobs::make_operation<jobs::OperationKind::plate_mesh>(plate));
  EXPECT_TRUE(job.has_value());
  if (!job) return std::nullopt;
  jobs::JobSlot slot("part-1");
  EXPECT_EQ(slot.submit(*job), std::nullopt);
  std::string text;
  write_job(*job, text);
  auto reply = read_reply(run_worker_program({"w1", "run"}, text));
  EXPECT_TRUE(reply.has_value());
  if (!reply) return std::nullopt;
  DecodedReply decoded = decode_worker_reply(WorkerResult{std::move(*reply), job->stamp}, slot);
  auto* accepted_output = std::get_if<DecodedAccepted>(&decoded);
  EXPECT_NE(accepted_output, nullptr);
  if (accepted_output == nullptr) return std::nullopt;
  auto* mesh = std::get_if<Mesh>(&accepted_output->output);
  EXPECT_NE(mesh, nullptr);
  if (mesh == nullptr) return std::nullopt;
  return std::move(*mesh);
}

TEST(StlWriter, WorkerPlateMeshesReadBackByIndependentReaders) {
  struct Row {
    const char* name;
    solids::Plate plate;
    std::string header;
    std::size_t triangles;
    std::string coordinates;  // "" when not compared
  };
  const std::vector<Row> rows = {
      {"1 mm cube", {1, 1, 1, std::nullopt}, "halvermoss.io | mm | uncut", 12, "0.0 1.0"},
      // 32 bore segments with slanted walls: normals that no axis gives away.
      {"bored cube", {1, 1, 1, solids::Hole{0.5, false}}, "", 4 * 32 + 16, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto mesh = worker_plate_mesh(row.plate);
    ASSERT_TRUE(mesh.has_value());
    const auto stl = write_binary_stl(*mesh);
    ASSERT_TRUE(stl.has_value());
    ASSERT_EQ(stl->size(), 84 + 50 * row.triangles);
    // A folder of its own: runs of this test in other build trees share the temporary folder.
    const platform::testing::ScratchFolder scratch("stl-writer-");
    const std::string path = scratch.at("plate.stl");
    platform::testing::write_file(
        path, std::string_view(reinterpret_cast<const char*>(stl->data()), stl->size()));

    // admesh reads a file as text, and never ends, when no byte of 80..207 is above 127.
    const std::string report =
        testing::run_test_program("/usr/bin/admesh", {path}, {}, std::chrono::seconds(20));
    EXPECT_EQ(testing::admesh_value(report, "Number of facets"), std::to_string(row.triangles))
        << report;
    testing::expect_admesh_no_repairs(report);

    const std::string layout = testing::run_test_program(
        "/usr/bin/python3", {HV_TEST_DATA "/stl_layout.py", path}, {}, std::chrono::seconds(20));
    const std::string header = row.header.empty() ? stl_header_text(mesh->bore_error_nm)
                                                   : row.header;
    std::string expected = "bytes " + std::to_string(stl->size()) + "\nheader " + header +
                           "\npadding zero\ncount " + std::to_string(row.triangles) +
                           "\nnormals 0\nattributes 0\ncoordinates ";
    if (!row.coordinates.empty()) {
      EXPECT_EQ(layout, expected + row.coordinates + "\n");
    } else {
      EXPECT_TRUE(layout.starts_with(expected)) << layout;
      EXPECT_NE(header.find("polygonal bore radial error <= "), std::string::npos);
    }
    if (row.triangles == 12) {
      EXPECT_EQ(testing::admesh_value(report, "Volume"), "1.000000") << report;
    }
  }
}

// ---- Triangles without a usable normal, and winding ------------------------------------------

TEST(StlWriter, TrianglesWithoutAUsableNormalEndTheExport) {
  constexpr std::int64_t kMm = 1000000000;
  constexpr std::int64_t kFar = 1000000000000000000;  // 10^18 pm, where a float step is 64 mm
  struct Row {
    const char* name;
    std::vector<Point3> vertices;
  };
  // Each row's vertices 0..2 form a good triangle, listed first; vertices 3..5 the bad one.
  const std::vector<Point3> good = {{0, 0, 0}, {kMm, 0, 0}, {0, kMm, 0}};
  const auto with = [&](std::vector<Point3> bad) {
    std::vector<Point3> v = good;
    v.insert(v.end(), bad.begin(), bad.end());
    return v;
  };
  const std::vector<Row> rows = {
      {"two equal corners", with({{kMm, kMm, 0}, {kMm, kMm, 0}, {0, kMm, kMm}})},
      {"three collinear corners", with({{0, 0, 0}, {kMm, kMm, kMm}, {2 * kMm, 2 * kMm, 2 * kMm}})},
      {"1 pm apart at 10^18 pm", with({{kFar, 0, 0}, {kFar + 1, 0, 0}, {kFar, kMm, 0}})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Mesh mesh{row.vertices, {{0, 1, 2}, {3, 4, 5}}, 0};
    EXPECT_EQ(write_binary_stl(mesh), std::unexpected(JobError::invalid_output));
  }
  {
    SCOPED_TRACE("an index past the vertex list");
    Mesh mesh{good, {{0, 1, 2}, {0, 1, 3}}, 0};
    EXPECT_EQ(stl_triangle_corners(mesh.triangles[1], mesh),
              std::unexpected(JobError::invalid_output));
    EXPECT_EQ(write_binary_stl(mesh), std::unexpected(JobError::invalid_output));
  }
  // The same far corners 64 mm apart are distinct floats: the triangle has a normal.
  Mesh far{{{kFar, 0, 0}, {kFar + 64 * kMm, 0, 0}, {kFar, kMm, 0}}, {{0, 1, 2}}, 0};
  EXPECT_TRUE(write_binary_stl(far).has_value());
}

TEST(StlWriter, WindingDecidesTheNormalAndCornersKeepTheirOrder) {
  constexpr std::int64_t kMm = 1000000000;
  // A slanted triangle: its normal (2, 3, 6) / 7 has components no axis gives away.
  const Mesh mesh{{{3 * kMm, 0, 0}, {0, 2 * kMm, 0}, {0, 0, kMm}}, {{0, 1, 2}, {0, 2, 1}}, 0};
  const auto stl = write_binary_stl(mesh);
  ASSERT_TRUE(stl.has_value());
  ASSERT_EQ(stl->size(), 84u + 2 * 50);
  EXPECT_EQ(u32_at(*stl, 80), 2u);
  const std::vector<float> ccw = triangle_floats(*stl, 0);
  const std::vector<float> cw = triangle_floats(*stl, 1);
  const auto f = [](double v) { return static_cast<float>(v); };
  const double length = std::sqrt(4.0 + 9.0 + 36.0);
  EXPECT_EQ(ccw, (std::vector<float>{f(2 / length), f(3 / length), f(6 / length), 3, 0, 0, 0, 2,
                                     0, 0, 0, 1}));
  EXPECT_EQ(cw, (std::vector<float>{f(-2 / length), f(-3 / length), f(-6 / length), 3, 0, 0, 0,
                                    0, 1, 0, 2, 0}));
  EXPECT_EQ(bytes_text(*stl, 84 + 48, 2), std::string(2, '\0'));
  EXPECT_EQ(bytes_text(*stl, 84 + 98, 2), std::string(2, '\0'));
}

}  // namespace
}  // namespace hv::client
