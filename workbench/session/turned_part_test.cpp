/*
 * Checks turned parts at two levels: sessions that have the real worker turn a stepped shaft, and
 * edits applied directly to a part document without a session or worker. Volumes are compared as
 * whole-number multiples of π, so a wrong volume cannot hide in a tolerance. The session tests
 * open the shaft once the probe has ended and settle after an edit before they read the new
 * result. Entities, centerline and relations share one run of ids, which the expected labels
 * depend on.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "workbench/session/part_operation.hpp"
#include "workbench/session/testing/session_testing.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/sketch/testing/turned_sections.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using sketch::internal::kShaftCoefficient;
using sketch::internal::stepped_shaft_sketch;
constexpr std::int64_t m = sketch::internal::kTurnMm;
// Cubic nanometres in a cubic millimetre. A volume coefficient counts twelfths of π nm³, so 6030π
// mm³ is 6030 × 12 × 10^18, about 7.2 × 10^22, which is too large for 64 bits.
constexpr profiles::UInt128 kE18 = 1'000'000'000'000'000'000ULL;

// The shaft with its Ø12 step held vertical (D26) and dimensioned from the centerline (D27,
// 6 mm: Ø12), turned about CL25.
sketch::Content turned_shaft() {
  sketch::Content content;
  content.sketch = stepped_shaft_sketch();
  content.sketch.relations = {
      {26, sketch::Vertical{sketch::PointRef::point(10), sketch::PointRef::point(11)}},
      {27, sketch::Distance{sketch::Axis::x, sketch::PointRef::origin(),
                            sketch::PointRef::point(11), 6 * m}},
  };
  // The relations took ids 26 and 27, so the counter has to move with them or a later addition
  // could be given an id already in use.
  content.sketch.last_id = 27;
  content.revolve = sketch::PartRevolve{25};
  return content;
}

Session probed_session() {
  Session s = session_of(HV_WORKER);
  settle(s);
  return s;
}

profiles::UInt128 shown_coefficient(const Session& s) {
  // EXPECT is used because the function returns a value. If nothing is shown, or the result is not
  // a turned one, it gives 0, so the caller's comparison fails without reading an empty optional.
  EXPECT_TRUE(s.displayed().has_value()) << s.event_log().entries().back().message;
  if (!s.displayed() || !s.displayed()->turned) return 0;
  return s.displayed()->turned->coefficient;
}

TEST(TurnedPart, TheWorkerTurnsTheSteppedShaftToItsExactVolume) {
  Session s = probed_session();
  s.open_part("D-t1", 1, turned_shaft());
  // Checked before settling, so a section that was refused fails here with the log's last message
  // and not later as a missing result.
  ASSERT_TRUE(s.pending_job().has_value()) << s.event_log().entries().back().message;
  EXPECT_EQ(s.pending_job()->job.operation.kind(), jobs::OperationKind::revolve);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value()) << s.event_log().entries().back().message;
  const DisplayedResult& shown = *s.displayed();
  ASSERT_TRUE(shown.turned.has_value());
  // The coefficient is exact. The double is rounded, so it alone gets a tolerance: 6250π is
  // 19,634.95408494, within 1e-6 of the printed figure.
  EXPECT_EQ(shown.turned->coefficient, kShaftCoefficient);
  EXPECT_EQ(shown.turned->volume, "19,634.954085 mm³");
  EXPECT_EQ(shown.turned->volume_pi, "6250π mm³");
  EXPECT_NEAR(shown.volume_mm3, 19'634.954085, 1e-6);
  // The axis along the sketch's y: Ø20 across x and z, 90 mm along y.
  EXPECT_EQ(shown.size_mm, (std::array<double, 3>{20, 90, 20}));
  ASSERT_TRUE(shown.profile_result.has_value());
  const profiles::Extrusion& mesh = *shown.profile_result->extrusion;
  EXPECT_FALSE(mesh.triangles.empty());
  EXPECT_EQ(mesh.wall_ids.size(), 12U);
  // ASSERT ends the test at the first vertex outside the shaft's 0 to 90 mm, so a bad mesh does
  // not report its vertices one by one.
  for (const profiles::Point3& p : mesh.vertices_nm) {
    ASSERT_GE(p.y, 0);
    ASSERT_LE(p.y, 90 * m);
  }
  // The section's first corner off the axis at angle 0 lies in the Front Plane at (10, 0) mm.
  EXPECT_NE(std::ranges::find(mesh.vertices_nm, profiles::Point3{10 * m, 0, 0}),
            mesh.vertices_nm.end());
  EXPECT_NE(s.event_log().entries().back().message.find("turned volume 19,634.954085 mm³"),
            std::string::npos)
      << s.event_log().entries().back().message;
}

TEST(TurnedPart, ADiameterEditIsRebuiltAndUndone) {
  Session s = probed_session();
  s.open_part("D-t2", 1, turned_shaft());
  settle(s);
  ASSERT_EQ(shown_coefficient(s), kShaftCoefficient);

  // D27 stores the 6 mm from the centerline, while the edit and its label speak of the diameter,
  // 12 mm.
  const auto edited = s.edit(sketch::part_edit::SetDiameter{27, 10 * m});
  ASSERT_TRUE(edited.has_value()) << sketch::part_edit_error_text(edited.error());
  // The outer value says the edit was not refused; the optional inside it holds the accepted edit
  // with its label.
  ASSERT_TRUE(edited->has_value());
  EXPECT_EQ((*edited)->label, "Ø12 mm to 10 mm");
  settle(s);
  // Ø12 × 20 (720π) becomes Ø10 × 20 (500π): 6030π mm³.
  EXPECT_EQ(shown_coefficient(s), profiles::UInt128{6030} * 12 * kE18);

  ASSERT_TRUE(s.edit(edits::Undo{}));
  // Without this wait the check would run before the undo's rebuild has been taken in.
  settle(s);
  EXPECT_EQ(shown_coefficient(s), kShaftCoefficient);
  ASSERT_TRUE(s.edit(edits::Redo{}));
  settle(s);
  EXPECT_EQ(shown_coefficient(s), profiles::UInt128{6030} * 12 * kE18);

  // The dimension holds half the diameter in whole units, and an odd diameter has no whole half.
  // D26 is refused for another reason: it is a vertical relation, not a distance.
  const auto odd = s.edit(sketch::part_edit::SetDiameter{27, 10 * m + 1});
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().turned.kind, sketch::TurnedProblemKind::odd_diameter);
  const auto not_one = s.edit(sketch::part_edit::SetDiameter{26, 10 * m});
  ASSERT_FALSE(not_one.has_value());
  EXPECT_EQ(sketch::part_edit_error_text(not_one.error()),
            "D26 measures no diameter: a diameter is a horizontal dimension from the centerline.");
}

TEST(TurnedPart, ASectionTheRevolveCannotTurnIsNotSent) {
  Session s = probed_session();
  sketch::Content open = turned_shaft();
  // Only the outline loses a piece. The centerline is kept apart from the entities, so the revolve
  // still has its axis and the section itself is what is refused.
  std::erase_if(open.sketch.entities, [](const sketch::Entity& e) { return e.id == 24; });
  s.open_part("D-t3", 1, open);
  EXPECT_FALSE(s.pending_job().has_value());
  const PartOperation& planned = s.part_operation();
  // The planned operation is either an operation or a list of problems. get_if gives null for the
  // other case, so the pointer is checked before it is read.
  const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned);
  ASSERT_NE(problems, nullptr);
  ASSERT_EQ(problems->size(), 1U);
  EXPECT_EQ(problems->front().kind, sketch::ProblemKind{sketch::LoopProblem::turned_section});
}

TEST(TurnedPart, RevolvedBossBaseReplacesTheExtrusionAndTakesNoPlateFeatures) {
  sketch::PartDocument doc;
  doc.content.sketch = stepped_shaft_sketch();
  // Dropping the centerline and setting the counter back to 24 leaves id 25 free for the one added
  // below.
  doc.content.sketch.centerline.reset();
  doc.content.sketch.last_id = 24;
  doc.content.extrusion = sketch::PartExtrusion{10 * m};

  const auto no_axis = sketch::edit_part(doc, sketch::part_edit::Revolve{});
  ASSERT_FALSE(no_axis.has_value());
  EXPECT_EQ(no_axis.error().turned.kind, sketch::TurnedProblemKind::no_centerline);

  // This line is parallel to the sketch's y axis but 1 mm away from it, and is refused; the one
  // along x = 0 is accepted.
  const auto off = sketch::edit_part(doc, sketch::part_edit::AddCenterline{{m, 0}, {m, 9 * m}});
  ASSERT_FALSE(off.has_value());
  EXPECT_EQ(off.error().kind, sketch::PartEditErrorKind::turned_refused);

  const auto axis = sketch::edit_part(doc, sketch::part_edit::AddCenterline{{0, 0}, {0, 90 * m}});
  ASSERT_TRUE(axis.has_value() && axis->has_value());
  // 25 follows 24 directly, so the refused centerline used up no id.
  EXPECT_EQ((*axis)->label, "Add CL25");
  const auto turned = sketch::edit_part(doc, sketch::part_edit::Revolve{});
  ASSERT_TRUE(turned.has_value() && turned->has_value())
      << sketch::part_edit_error_text(turned.error());
  EXPECT_EQ((*turned)->label, "Revolve Sketch1");
  // Revolve took up the centerline by its id and removed the extrusion in the same edit.
  EXPECT_EQ(doc.content.revolve, (sketch::PartRevolve{25}));
  EXPECT_EQ(doc.content.extrusion, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<jobs::Operation>(operation_for_part(doc.content)));

  // Plate features need the plate of an extrusion.
  const auto hole = sketch::edit_part(
      doc, sketch::part_edit::EditFeatures{sketch::feature_edit::Add{{{}, sketch::Hole{{1}}}}});
  ASSERT_FALSE(hole.has_value());
  EXPECT_EQ(sketch::part_edit_error_text(hole.error()),
            "Hole cannot be added to a turned part: Revolve1 takes no holes, pockets, fillets, "
            "patterns or mirrors, which need the plate of an extrusion.");
  // The centerline stays while Revolve1 turns about it.
  const auto gone = sketch::edit_part(doc, sketch::part_edit::DeleteCenterline{});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().turned.kind, sketch::TurnedProblemKind::centerline_in_use);
  // A sketch edit the revolve could never turn is refused; the part is as it was.
  sketch::PartSketch across = doc.content.sketch;
  // Changed in a copy, so the document itself is untouched until ReplaceSketch is tried. The whole
  // content is compared afterwards, which would show a refusal that had changed part of it.
  std::get<sketch::Point>(across.entities[1].shape).at.x = -10 * m;  // P2 to the left side
  const sketch::Content before = doc.content;
  const auto crossing = sketch::edit_part(doc, sketch::part_edit::ReplaceSketch{across});
  ASSERT_FALSE(crossing.has_value());
  EXPECT_EQ(crossing.error().turned.kind, sketch::TurnedProblemKind::crosses_axis);
  EXPECT_EQ(doc.content, before);

  // A depth makes it an extrusion again; undo brings Revolve1 back.
  ASSERT_TRUE(sketch::edit_part(doc, sketch::part_edit::SetDepth{{5 * m}}).has_value());
  // SetDepth swaps the revolve for an extrusion in one edit, so a single undo restores the revolve
  // and removes the 5 mm depth together.
  EXPECT_EQ(doc.content.revolve, std::nullopt);
  EXPECT_EQ(doc.content.extrusion, (sketch::PartExtrusion{5 * m}));
  ASSERT_TRUE(sketch::undo_part_edit(doc).has_value());
  EXPECT_EQ(doc.content, before);
}

}  // namespace
}  // namespace hv::session
