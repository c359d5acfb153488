// The jobs that sketches with arcs and slots send, and their results from the real worker.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "workbench/session/part_operation.hpp"
#include "workbench/session/testing/session_testing.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/loops.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using jobs::OperationKind;
namespace curve_edit = sketch::curve_edit;

// A signed millimetre in nanometres: coordinates are signed, and a product with an unsigned factor
// would turn a negative x or y into a huge positive number.
constexpr std::int64_t kMmI = static_cast<std::int64_t>(kMm);

sketch::Position at_mm(std::int64_t x, std::int64_t y) { return {x * kMmI, y * kMmI}; }

// Takes the sketch by value and moves it in, so a caller can pass a table row's sketch and use it
// again. A depth of 5 becomes 5,000,000 nm.
sketch::Content extruded(sketch::PartSketch s, std::uint64_t depth_mm) {
  sketch::Content c;
  c.sketch = std::move(s);
  c.extrusion = sketch::PartExtrusion{depth_mm * kMm};
  return c;
}

// A 30 × 20 mm outline whose upper right corner is a quarter arc R10 tangent to the right side:
// 500 + 25π mm², not expressible by a plain profile.
sketch::PartSketch rounded_corner() {
  // The area by hand: 30 × 20 is 600, less the 10 × 10 square at the corner leaves 500, and the
  // quarter disc put back adds π·10²/4 = 25π.
  sketch::PartSketch s;
  const std::pair<sketch::EntityId, sketch::Position> points[] = {
      {1, at_mm(0, 0)}, {2, at_mm(30, 0)}, {3, at_mm(30, 10)}, {4, at_mm(20, 20)},
      {5, at_mm(0, 20)}, {6, at_mm(20, 10)}};
  for (const auto& [id, at] : points) s.entities.push_back({id, sketch::Point{at}});
  s.entities.push_back({7, sketch::Line{1, 2}});
  s.entities.push_back({8, sketch::Line{2, 3}});
  s.entities.push_back({9, sketch::Line{4, 5}});
  s.entities.push_back({10, sketch::Line{5, 1}});
  // Centre 6 at (20, 10), then the ends 3 at (30, 10) and 4 at (20, 20), both 10 mm away;
  // counter-clockwise this is the quarter that bulges into the corner.
  s.curves = {{11, sketch::Arc{6, 3, 4}}};
  s.curve_relations = {{12, sketch::Tangent{8, 11}}};
  // Points, lines, curves and relations share one run of ids, so the last one is the relation's.
  s.last_id = 12;
  return s;
}

// A rectangle with a slot through it: slots without arcs.
sketch::PartSketch slotted_plate() {
  sketch::PartSketch s;
  // The order matters to the refusal test further down, which reaches the slot's right end as
  // entities[2].
  s.entities = {{1, sketch::Rectangle{at_mm(0, 0), {40 * kMm}, {20 * kMm}}},
                {2, sketch::Point{at_mm(10, 10)}},
                {3, sketch::Point{at_mm(30, 10)}}};
  // With 3 mm on either side of its axis the slot covers x 7 to 33 and y 7 to 13, inside the 40 ×
  // 20 plate, so it becomes a hole.
  s.curves = {{4, sketch::Slot{2, 3, 6 * kMm}}};
  s.last_id = 4;
  return s;
}

// The operation planned, or a failure naming the problem and an empty extrude.
jobs::Operation operation_of(const PartOperation& planned) {
  if (const auto* op = std::get_if<jobs::Operation>(&planned)) return *op;
  const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned);
  ADD_FAILURE() << (problems != nullptr && !problems->empty() ? problems->front().message
                                                             : std::string("no solid"));
  return jobs::make_operation<OperationKind::extrude>(jobs::Operation::Extrude{});
}

TEST(ArcProfileJobs, EachSketchSendsTheLeastDemandingOperation) {
  struct Row {
    const char* name;
    sketch::PartSketch sketch;
    OperationKind kind;
    std::string summary;
  };
  const Row rows[] = {
      // The link's outline is a straight slot and its bore a circle: a plain profile.
      {"link", sketch::reference_link_sketch(), OperationKind::profile_v2,
       "extrude slot profile: outer slot, 2 holes, depth 5 mm"},
      {"slotted plate", slotted_plate(), OperationKind::profile_v2,
       "extrude slot profile: outer contour, 1 hole, depth 5 mm"},
      {"rounded corner", rounded_corner(), OperationKind::curve_prism,
       "extrude curved profile: outline of 5 edges (1 arcs), 0 holes, depth 5 mm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PartOperation planned = operation_for_part(extruded(row.sketch, 5));
    const jobs::Operation op = operation_of(planned);
    EXPECT_EQ(op.kind(), row.kind);
    // The job's stamp is left empty, as the expected summaries describe the operation alone.
    EXPECT_EQ(operation_summary_text(jobs::Job{{}, op}), row.summary);
    // Sent twice, the same input travels under the same digest.
    EXPECT_EQ(jobs::input_sha256(op), jobs::input_sha256(operation_of(
                                          operation_for_part(extruded(row.sketch, 5)))));
  }
  // The link's section: the outline slot with its arc walls as ends, the bore named by its
  // circle, the slot with its own walls.
  const jobs::Operation link =
      operation_of(operation_for_part(extruded(sketch::reference_link_sketch(), 5)));
  // Stops here on another kind: the std::get below picks the alternative by the kind's own number
  // and would throw on a mismatch.
  ASSERT_EQ(link.kind(), OperationKind::profile_v2);
  const auto& v2 = std::get<static_cast<std::size_t>(OperationKind::profile_v2)>(link);
  ASSERT_NE(v2.outer.as_slot(), nullptr);
  EXPECT_EQ(v2.outer.as_slot()->diameter_nm, 20 * kMmI);
  ASSERT_EQ(v2.holes.size(), 2u);
  std::vector<std::string> names;
  for (const profiles::ProfileBoundary& hole : v2.holes) {
    // A hole that is no slot must be a circle here; a polygon would make the std::get below throw
    // and fail the test.
    if (const auto* slot = hole.as_slot()) {
      names.push_back(slot->ends[0].wall_id);
      EXPECT_EQ(slot->diameter_nm, 6 * kMmI);
    } else {
      names.push_back(std::get<profiles::Circle>(std::get<profiles::Contour>(hole)).id);
    }
  }
  // Sorted so that the check does not depend on the order in which the holes are listed.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"C11", "S14.end0"}));
}

TEST(ArcProfileJobs, SketchesWithoutCurvesSendWhatTheyAlwaysSent) {
  for (const sketch::Content& content : {rectangle_part(), rectangle_part(1, 0)}) {
    const jobs::Operation op = operation_of(operation_for_part(content));
    if (op.kind() == OperationKind::extrude) continue;
    ASSERT_EQ(op.kind(), OperationKind::profile);
    // The expected profile is built straight from the sketch, past operation_for_part, so equality
    // shows that the planned job carries it unaltered.
    const sketch::SketchProfile profile =
        sketch::sketch_profile(content.sketch, content.extrusion->depth_nm);
    ASSERT_TRUE(profile.profile.has_value());
    EXPECT_EQ(op, jobs::make_operation<OperationKind::profile>(*profile.profile));
  }
}

TEST(ArcProfileJobs, SketchesThatCannotBeSentSayWhy) {
  struct Row {
    const char* name;
    sketch::PartSketch sketch;
    std::uint8_t stage;
    const char* sentence;  // a part of the first problem's message
  };
  sketch::PartSketch open_arc;
  // Both ends lie 10 mm from the centre, so the arc itself is well formed; nothing joins its ends
  // into a loop.
  open_arc.entities = {{1, sketch::Point{at_mm(0, 0)}},
                       {2, sketch::Point{at_mm(10, 0)}},
                       {3, sketch::Point{at_mm(0, 10)}}};
  open_arc.curves = {{4, sketch::Arc{1, 2, 3}}};
  open_arc.last_id = 4;
  // At x = 45 with a 3 mm end radius the slot reaches 48, past the side at 40, while its left end
  // stays inside, so the two outlines intersect.
  sketch::PartSketch crossing = slotted_plate();
  // The slot's right end beyond the plate's right side.
  std::get<sketch::Point>(crossing.entities[2].shape).at = at_mm(45, 10);
  const Row rows[] = {
      {"an arc on no loop", open_arc, 0, "no closed outline"},
      {"a slot across the outline", crossing, 1, "cross"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const PartOperation planned = operation_for_part(extruded(row.sketch, 5));
    const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned);
    ASSERT_NE(problems, nullptr);
    ASSERT_FALSE(problems->empty());
    EXPECT_EQ(problems->front().stage, row.stage);
    EXPECT_NE(problems->front().message.find(row.sentence), std::string::npos)
        << problems->front().message;
  }
}

// The real worker's results: the exact area and volume, and the drawn mesh's depth.
TEST(ArcProfileJobs, TheRealWorkerGivesTheExactAreaAndVolume) {
  struct Row {
    const char* name;
    sketch::PartSketch sketch;
    double area_mm2;
    const char* exact_area;
    const char* exact_volume;
  };
  // The link by hand: the outer slot is 40 × 20 plus 100π, the inner one 10 × 6 plus 9π and the
  // bore 16π, which leaves 740 + 75π. The volumes are the areas times the 5 mm depth.
  const Row rows[] = {
      {"link", sketch::reference_link_sketch(), 975.619449, "740 + 75π mm²", "3700 + 375π mm³"},
      {"rounded corner", rounded_corner(), 578.539816, "500 + 25π mm²", "2500 + 125π mm³"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh session for each row, so that no result of the row before can be taken for this
    // one's.
    Session s = session_of(HV_WORKER);
    settle(s);
    s.open_part("D-x", 1, extruded(row.sketch, 5));
    ASSERT_TRUE(s.pending_job().has_value()) << (s.notice() ? s.notice()->detail : "");
    settle(s);
    ASSERT_TRUE(s.displayed().has_value()) << (s.notice() ? s.notice()->detail : "");
    const DisplayedResult& shown = *s.displayed();
    ASSERT_TRUE(shown.profile_result.has_value());
    // The table's areas are rounded to six decimals, so they can be off by 5e-7; times the depth
    // of 5 that is 2.5e-6, within the volume's tolerance.
    EXPECT_NEAR(shown.profile_result->area_mm2, row.area_mm2, 5e-7);
    EXPECT_NEAR(shown.volume_mm3, 5 * row.area_mm2, 5e-6);
    ASSERT_TRUE(shown.exact.has_value());
    EXPECT_EQ(shown.exact->area, row.exact_area);
    EXPECT_EQ(shown.exact->volume, row.exact_volume);
    EXPECT_NEAR(shown.size_mm[2], 5, 1e-9);
    ASSERT_NE(shown.profile_result->extrusion, nullptr);
    EXPECT_FALSE(shown.profile_result->extrusion->triangles.empty());
  }
}

// Arc edits go through the part's history: a radius edit rebuilds, Undo sends the first input
// again.
TEST(ArcProfileJobs, ArcEditsRebuildAndUndoRestoresTheJob) {
  Session s = session_of(HV_WORKER);
  settle(s);
  // The part opens empty so that the link arrives as an edit, like the radius change after it.
  s.open_part("D-x", 1, extruded(sketch::PartSketch{}, 5));
  const auto drawn =
      s.edit(sketch::part_edit::EditCurves{curve_edit::Replace{sketch::reference_link_sketch()}});
  ASSERT_TRUE(drawn.has_value()) << sketch::part_edit_error_text(drawn.error());
  ASSERT_TRUE(s.pending_job().has_value());
  // Copied while the job is pending, to be compared with the digests after the radius edit and
  // after Undo.
  const std::string first = s.pending_job()->job.stamp.input_sha256;
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_NEAR(s.displayed()->profile_result->area_mm2, 975.619449, 5e-7);

  const auto radius = s.edit(sketch::part_edit::EditCurves{curve_edit::SetRadius{24, 12 * kMm}});
  ASSERT_TRUE(radius.has_value());
  // Two layers: the outer value says the edit was accepted, the inner one that there is a step
  // with a label to read.
  ASSERT_TRUE(radius->has_value());
  EXPECT_EQ((*radius)->label, "Radius D24 10 → 12 mm");
  ASSERT_TRUE(s.pending_job().has_value());
  EXPECT_NE(s.pending_job()->job.stamp.input_sha256, first);
  settle(s);
  // With an outer radius of 12 mm, 40 × 24 less 60 is 900, and 144π less the holes' 9π and 16π is
  // 119π.
  EXPECT_EQ(s.displayed()->exact->area, "900 + 119π mm²");

  ASSERT_TRUE(s.edit(edits::Undo{}));
  ASSERT_TRUE(s.pending_job().has_value());
  // An equal digest shows that Undo brought back the same input, which an equal area alone would
  // not.
  EXPECT_EQ(s.pending_job()->job.stamp.input_sha256, first);
  settle(s);
  EXPECT_EQ(s.displayed()->exact->area, "740 + 75π mm²");
  ASSERT_TRUE(s.edit(edits::Redo{}));
  settle(s);
  EXPECT_EQ(s.displayed()->exact->area, "900 + 119π mm²");

  // A refused arc edit changes nothing and records nothing.
  const std::uint64_t revision = s.part().revision;
  // The width is in nanometres, so 10'000 asks for a slot of 0.01 mm.
  const auto narrow = s.edit(sketch::part_edit::EditCurves{curve_edit::SetSlotWidth{14, 10'000}});
  EXPECT_FALSE(narrow.has_value());
  EXPECT_EQ(s.part().revision, revision);
}

}  // namespace
}  // namespace hv::session
