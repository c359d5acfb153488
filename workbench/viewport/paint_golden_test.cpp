// Golden frames of the painter: the calls one frame makes, recorded one line each, must equal
// their reference under testdata/paint/ exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "workbench/viewport/paint.hpp"
#include "workbench/viewport/testing/golden.hpp"
#include "workbench/viewport/testing/headless_frame.hpp"
#include "workbench/viewport/testing/recorded_paint.hpp"
#include "workbench/viewport/testing/viewport_fixtures.hpp"

namespace hv::viewport {
namespace {

namespace golden = hv::viewport::golden;

// The references lie beside the other test data, in HV_TEST_DATA/paint, which must be defined when
// the test is built.
const std::filesystem::path kPaintDir = std::filesystem::path(HV_TEST_DATA) / "paint";

// The recorded calls of one frame of `input` over the central region of a 1280 × 720 window,
// the camera fitted to the part first as the panel does.
std::string recorded_frame(const ViewportInput& input) {
  const ui::Rect rect = internal::kRecordedViewport;
  ViewportState state;
  // Takes the preview depth when there is one, so 12.5 fits the camera to 40 × 20 × 12.5. Without
  // a rectangle the box falls back to 40 × 20 × 10, so that an empty part still gets a defined
  // view.
  const Vec3 max = input.rectangle ? Vec3{40, 20, input.preview_depth_mm.value_or(10)}
                                   : Vec3{40, 20, 10};
  fit_camera_to_box(state.camera, {0, 0, 0}, max, {rect.width(), rect.height()});
  return internal::recorded_paint_frame(input, state);
}

TEST(PaintGolden, Frames) {
  const internal::HeadlessFrame fonts;
  struct Scene {
    const char* name;
    std::function<ViewportInput()> input;
  };
  // The name serves twice: "stale_mesh" is the golden scene paint_stale_mesh and the reference
  // file stale_mesh.txt. Renaming a scene therefore means renaming its reference.
  const Scene scenes[] = {
      {"empty_part", internal::empty_part_input},
      {"plain_box_current", [] { return internal::plain_box_input(); }},
      {"stale_mesh",
       [] {
         // A result of revision 3 under a part at revision 4, so the frame has to carry the stale
         // text.
         ViewportInput in = internal::plain_box_input(3);
         in.part_revision = 4;
         in.result_state = ResultState::stale;
         return in;
       }},
      {"preview_dialog",
       [] {
         ViewportInput in = internal::plain_box_input();
         in.preview_depth_mm = 12.5;
         return in;
       }},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const std::string frame = recorded_frame(scene.input());
    EXPECT_TRUE(golden::matches_golden_text(std::string("paint_") + scene.name,
                                            kPaintDir / (std::string(scene.name) + ".txt"), frame));
  }
}

TEST(PaintGolden, PreviewFrameNamesItsDepth) {
  const internal::HeadlessFrame fonts;
  ViewportInput in = internal::plain_box_input();
  in.preview_depth_mm = 12.5;
  EXPECT_NE(recorded_frame(in).find("\"Preview, not computed: depth 12.5 mm\""), std::string::npos);
}

TEST(PaintGolden, ChangedCallFailsAndBlessAcceptsIt) {
  const std::filesystem::path out =
      std::filesystem::path(::testing::TempDir()) / "paint_golden_bless";
  const std::filesystem::path refs = out / "refs";
  // A former run may have left its files here; they would spoil the checks below that blessing
  // removes them.
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(refs);
  const std::filesystem::path reference = refs / "frame.txt";
  {
    // The unnamed stream closes at the end of the statement, so the reference is fully written
    // before the comparison reads it.
    std::ofstream(reference) << "push_clip (0.00,0.00)-(10.00,10.00)\npolyline a\npop_clip\n";
  }
  const std::string actual = "push_clip (0.00,0.00)-(10.00,10.00)\npolyline b\npop_clip\n";

  const auto result = golden::matches_golden_text("frame", reference, actual, out);
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("golden scene frame differs"), std::string::npos);
  EXPECT_EQ(golden::read_bytes(out / "frame.actual.txt"), actual);
  // A changed line shows as its removal followed by its addition, between unchanged lines that
  // start with a space.
  EXPECT_EQ(golden::read_bytes(out / "frame.diff.txt"),
            " push_clip (0.00,0.00)-(10.00,10.00)\n-polyline a\n+polyline b\n pop_clip\n");

  // Blessing takes the recorded frame as the new reference and removes the actual and diff files;
  // the same comparison that failed above must then pass.
  ASSERT_EQ(golden::run_bless(out), 0);
  EXPECT_EQ(golden::read_bytes(reference), actual);
  EXPECT_FALSE(std::filesystem::exists(out / "frame.actual.txt"));
  EXPECT_FALSE(std::filesystem::exists(out / "frame.diff.txt"));
  EXPECT_TRUE(golden::matches_golden_text("frame", reference, actual, out));
}

TEST(PaintGolden, LineDiff) {
  struct Row {
    const char* name;
    const char* reference;
    const char* actual;
    const char* diff;
  };
  // In the inserted and removed rows the lines after the change must still pair up: "c" stays
  // unchanged although its line number moved.
  const Row rows[] = {
      {"same", "a\nb\n", "a\nb\n", " a\n b\n"},
      {"missing reference", "", "a\n", "+a\n"},
      {"line inserted", "a\nc\n", "a\nb\nc\n", " a\n+b\n c\n"},
      {"line removed", "a\nb\nc\n", "a\nc\n", " a\n-b\n c\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(golden::line_diff(row.reference, row.actual), row.diff);
  }
}

}  // namespace
}  // namespace hv::viewport
