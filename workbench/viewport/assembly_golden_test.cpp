// Golden pictures of the assembly preview: a block, a drilled plate and a pin, each alone at the
// Iso, Front and Top views; each scene's image (binary PAM) and pick buffer (raw little-endian
// i32) must equal its reference under testdata/assembly/ exactly.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

#include "compute/solids/preview_mesh.hpp"
#include "workbench/viewport/assembly_draw.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::viewport {
namespace {

namespace golden = hv::viewport::golden;

// The pick ids are copied to bytes in host order below, so on a big-endian machine each id would
// come out byte-swapped and could not match its reference.
static_assert(std::endian::native == std::endian::little, "the .pick files are little-endian");

const std::filesystem::path kAssemblyDir = std::filesystem::path(HV_TEST_DATA) / "assembly";

// One part at the origin, its occurrence's bounds those of its mesh.
std::expected<AssemblyFrame, std::string> draw_part(const solids::PreviewShape& shape,
                                                    const AssemblyColour& colour, double yaw,
                                                    double pitch) {
  auto mesh = solids::preview_mesh(shape);
  EXPECT_TRUE(mesh.has_value());
  auto shared = std::make_shared<const solids::PreviewMesh>(std::move(*mesh));
  // Starts inside out, so the first vertex sets both ends of each axis; a mesh without vertices
  // would leave min above max.
  placement::Bounds b{{INT64_MAX, INT64_MAX, INT64_MAX}, {INT64_MIN, INT64_MIN, INT64_MIN}};
  for (const auto& v : shared->vertices_pm) {
    // Picometres to nanometres; the division drops the fraction towards zero, so 1,500 becomes 1
    // and -1,500 becomes -1.
    const std::array<std::int64_t, 3> nm{v.x / 1000, v.y / 1000, v.z / 1000};
    for (std::size_t k = 0; k < 3; ++k) {
      b.min_nm[k] = std::min(b.min_nm[k], nm[k]);
      b.max_nm[k] = std::max(b.max_nm[k], nm[k]);
    }
  }
  AssemblySummary s;
  // Occurrence 0 is the enclosing "A" and occurrence 1 the part, which points back to 0. Order and
  // colours have one entry each, for the part alone.
  s.occurrences = {{std::nullopt, "A", {}, b, std::nullopt}, {0, "P", {}, b, "p"}};
  s.order = {1};
  s.colours = {colour};
  s.bounds = b;
  s.part_definitions = 1;
  placement::PreviewFrame frame;
  frame.items.push_back({"P", {}, b, shared});
  AssemblyViewKey key;
  key.width = 96;
  key.height = 72;
  key.yaw_deg = yaw;
  key.pitch_deg = pitch;
  // The callback asks whether to go on; a constant true lets each drawing run to its end.
  return draw_assembly_view(s, frame, key, [] { return true; });
}

TEST(AssemblyGolden, PartsAtThreeViews) {
  // The first number of a shape picks its kind: 0 block, 1 plate, 2 pin. Dimensions a kind has no
  // use for stay 0.
  const struct {
    const char* name;
    solids::PreviewShape shape;
    AssemblyColour colour;
  } parts[] = {
      {"block", {0, {30000, 20000, 10000, 0}}, kBlockColour},
      {"plate", {1, {30000, 30000, 6000, 12000}}, kPlateColour},
      {"pin", {2, {8000, 30000, 0, 0}}, kPinColour},
  };
  // The iso pitch is atan(1/√2) in degrees, which with a yaw of 45 shortens the three axes
  // equally.
  const struct {
    const char* name;
    double yaw;
    double pitch;
  } views[] = {{"iso", 45, 35.264389682754654}, {"front", 0, 0}, {"top", 0, 90}};
  for (const auto& part : parts) {
    for (const auto& view : views) {
      const std::string scene = std::string(part.name) + "_" + view.name;
      SCOPED_TRACE(scene);
      const auto frame = draw_part(part.shape, part.colour, view.yaw, view.pitch);
      // A scene that fails to draw ends the whole test, while a differing picture is noted and the
      // remaining scenes still run.
      ASSERT_TRUE(frame.has_value()) << frame.error();
      std::string pick(frame->pick.size() * 4, '\0');
      std::memcpy(pick.data(), frame->pick.data(), pick.size());
      EXPECT_TRUE(golden::matches_golden_with_ids(
          "assembly_" + scene, {frame->width, frame->height, frame->rgba}, pick, kAssemblyDir,
          ".pick"));
    }
  }
}

}  // namespace
}  // namespace hv::viewport
