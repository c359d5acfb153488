/*
 * Opens small plates with features in a session, lets the real worker or a simulated remote
 * answer, and checks the job kind, the volume or the refusal that results. The helpers build the
 * content: one fixed plate, a few feature shapes, and a larger plate that combines them. The usual
 * path is open or edit, look at the pending job, settle, then read the displayed result. Expected
 * volumes are worked out by hand as differences from the bare plate, so a change to the plate's
 * sketch changes the numbers in almost every test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "workbench/session/feature_design.hpp"
#include "workbench/session/testing/remote_testing.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"
#include "workbench/sketch/features.hpp"

namespace hv::session {
namespace {

using namespace hv::session::testing;
using sketch::Feature;
using sketch::FeatureShape;
using sketch::PointRef;
using sketch::WhichCorner;
using std::numbers::pi;

constexpr std::int64_t kNm = 1'000'000;  // one millimetre

// The 80 × 40 plate, 10 mm deep: outline R1; holes C2 (15, 20) and C3 (65, 20), Ø6; the pocket
// outline R4 (x 30 to 50, y 28 to 36); the hole C5 (47, 14), Ø3. Without features every inner
// loop is cut through: 32,000 − 1,600 − 202.5π mm³.
sketch::Content plate(std::vector<FeatureShape> shapes = {}) {
  // The third value of a circle is its diameter, not its radius: C2 at 6 mm removes 9π · 10 = 90π
  // mm³ and C5 at 3 mm removes 22.5π, which gives the 202.5π of the three holes.
  sketch::Content content;
  content.sketch.entities = {
      {1, sketch::Rectangle{{0, 0}, {80 * kNm}, {40 * kNm}}},
      {2, sketch::Circle{{15 * kNm, 20 * kNm}, 6 * kNm}},
      {3, sketch::Circle{{65 * kNm, 20 * kNm}, 6 * kNm}},
      {4, sketch::Rectangle{{30 * kNm, 28 * kNm}, {20 * kNm}, {8 * kNm}}},
      {5, sketch::Circle{{47 * kNm, 14 * kNm}, 3 * kNm}},
  };
  content.sketch.last_id = 5;
  content.extrusion = sketch::PartExtrusion{10 * kNm};
  for (FeatureShape& shape : shapes) {
    Feature feature{{}, std::move(shape)};
    // The name is taken before the feature joins the list, so it depends on the features already
    // there: two holes become Hole1 and Hole2 in the order given. Patterns refer to their source
    // by these names.
    feature.name = sketch::next_feature_name(content.features, feature.kind());
    content.features.features.push_back(std::move(feature));
  }
  return content;
}

// The bare plate's volume in mm³. A feature that names a loop replaces that loop's default through
// cut, so a plain through hole leaves this number unchanged and a blind cut raises it.
constexpr double kBase = 30'400 - 202.5 * pi;

sketch::Fillet outline_fillets(std::uint64_t radius) {
  sketch::Fillet fillet;
  for (const WhichCorner c : {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
    fillet.corners.push_back({PointRef::corner_of(1, c), radius});
  }
  return fillet;
}

// The 0 fills the depth that blind holes use; here the narrow part still goes right through. Each
// counterbore on a Ø6 hole removes a further (25 − 9)π · 4 = 64π mm³.
sketch::Hole counterbored(std::vector<sketch::EntityId> circles) {
  return sketch::Hole{std::move(circles), sketch::HoleEnd::counterbore, 0,
                      sketch::CounterboreSpec{10 * kNm, 4 * kNm, sketch::Face::top}};
}

// The count of six includes the source hole, so five copies are added. C5 at (47, 14) lies 7 mm
// from the centre (40, 14), which keeps the ring below the pocket outline that starts at y 28.
sketch::CircularPattern six_about_the_centre(std::string source) {
  return sketch::CircularPattern{{std::move(source)}, 6, {40 * kNm, 14 * kNm}, {}};
}

// The smoke plate: rounded corners, counterbored holes, a 3 mm pocket and a ring of six holes.
sketch::Content smoke_plate() {
  // The order matters: the counterbored pair is named first and becomes Hole1, so the hole on C5
  // is the Hole2 that the circular pattern copies.
  return plate({outline_fillets(5 * kNm), counterbored({2, 3}), sketch::CutExtrude{4, 3 * kNm, 0},
                sketch::Hole{{5}}, six_about_the_centre("Hole2")});
}

// A session over the real worker, probed.
Session probed_session() {
  Session s = session_of(HV_WORKER);
  settle(s);
  return s;
}

TEST(PlateFeatures, EveryFeatureKindIsPlannedAndBuiltByTheWorker) {
  struct Row {
    const char* name;
    std::vector<FeatureShape> shapes;
    jobs::OperationKind kind;
    double volume_mm3;
  };
  // Worked differences: a hole 4 mm deep instead of 10 gives back 9π · 6 = 54π; the 3 mm pocket
  // gives back 160 · 7 = 1,120; R2 pocket corners keep 4 · (4 − π) · 10 = 160 − 40π; R5 outline
  // corners lose 4 · (25 − 6.25π) · 10 = 1,000 − 250π. Each copy of C5 removes 22.5π: two for the
  // linear pattern of three, five for the ring, one for the mirror, which lands at x 33.
  const std::vector<Row> rows = {
      {"through holes", {sketch::Hole{{2, 3}}}, jobs::OperationKind::profile, kBase},
      {"counterbores", {counterbored({2, 3})}, jobs::OperationKind::pocket, kBase - 128 * pi},
      {"blind from the top",
       {sketch::Hole{{2}, sketch::HoleEnd::from_top, 4 * kNm}},
       jobs::OperationKind::pocket,
       kBase + 54 * pi},
      {"blind from the bottom",
       {sketch::Hole{{2}, sketch::HoleEnd::from_bottom, 4 * kNm}},
       jobs::OperationKind::pocket,
       kBase + 54 * pi},
      {"pocket 3 mm deep", {sketch::CutExtrude{4, 3 * kNm, 0}}, jobs::OperationKind::pocket,
       kBase + 1'120},
      {"through pocket with R2 corners", {sketch::CutExtrude{4, std::nullopt, 2 * kNm}},
       jobs::OperationKind::profile_round, kBase + 160 - 40 * pi},
      {"outline fillets", {outline_fillets(5 * kNm)}, jobs::OperationKind::profile_round,
       kBase - 1'000 + 250 * pi},
      {"linear pattern",
       {sketch::Hole{{5}},
        sketch::LinearPattern{{"Hole1"}, {3, {-10 * kNm, 0}}, {}}},
       jobs::OperationKind::profile, kBase - 45 * pi},
      {"circular pattern", {sketch::Hole{{5}}, six_about_the_centre("Hole1")},
       jobs::OperationKind::profile, kBase - 112.5 * pi},
      {"mirror", {sketch::Hole{{5}}, sketch::Mirror{{"Hole1"}, sketch::Axis::x, 40 * kNm}},
       jobs::OperationKind::profile, kBase - 22.5 * pi},
  };
  Session s = probed_session();
  // One session serves all the rows, so the clock returned by each settle is carried into the next
  // instead of starting again.
  std::uint64_t clock = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    s.open_part("D-x", 3, plate(row.shapes));
    ASSERT_TRUE(s.pending_job().has_value()) << s.event_log().entries().back().message;
    // The kind is read before settling, while the job is still pending.
    EXPECT_EQ(s.pending_job()->job.operation.kind(), row.kind);
    clock = settle(s, clock);
    ASSERT_TRUE(s.displayed().has_value()) << s.event_log().entries().back().message;
    EXPECT_NEAR(s.displayed()->volume_mm3, row.volume_mm3, 1e-6);
    // Rounded corners and cuts leave the flat sides in place, so the overall size stays the same
    // for every row.
    EXPECT_EQ(s.displayed()->size_mm, (std::array<double, 3>{80, 40, 10}));
    EXPECT_EQ(s.feature_problem(), std::nullopt);
  }
}

TEST(PlateFeatures, TheSmokePlateIsOneRoundedStockJob) {
  Session s = probed_session();
  s.open_part("D-x", 3, smoke_plate());
  ASSERT_TRUE(s.pending_job().has_value()) << s.event_log().entries().back().message;
  EXPECT_EQ(s.pending_job()->job.operation.kind(), jobs::OperationKind::stock);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value()) << s.event_log().entries().back().message;
  // From 30,400 − 202.5π: the fillets give −1,000 + 250π, the counterbores −128π, the pocket
  // +1,120 and the five copied holes −112.5π, which adds up to 30,520 − 193π.
  EXPECT_NEAR(s.displayed()->volume_mm3, 30'520 - 193 * pi, 1e-6);
  ASSERT_TRUE(s.displayed()->exact.has_value());
  EXPECT_EQ(s.displayed()->exact->volume, "30520 − 193π mm³");
  ASSERT_TRUE(s.displayed()->profile_result.has_value());
  EXPECT_FALSE(s.displayed()->profile_result->extrusion->triangles.empty());
}

TEST(PlateFeatures, APartWithoutBuiltFeaturesSendsTodaysJob) {
  // Suppressed or rolled back, features change nothing the worker sees.
  sketch::Content suppressed = smoke_plate();
  for (Feature& f : suppressed.features.features) f.suppressed = true;
  sketch::Content rolled = smoke_plate();
  // A rollback of 0 puts the bar before the first feature, so none is built.
  rolled.features.rollback = 0;
  const PartOperation today = operation_for_part(plate());
  // Without this check, two equal refusals would also satisfy the comparisons below.
  ASSERT_TRUE(std::holds_alternative<jobs::Operation>(today));
  EXPECT_EQ(operation_for_part(suppressed), today);
  EXPECT_EQ(operation_for_part(rolled), today);
  EXPECT_NE(operation_for_part(smoke_plate()), today);
}

TEST(PlateFeatures, ARefusalNamesTheFeatureAndKeepsTheLastGoodSolid) {
  struct Row {
    const char* name;
    FeatureShape shape;
    std::string sentence;
  };
  // The numbers behind the refusals: a 5 mm counterbore on a 6 mm hole; radii of 25 + 25 = 50 mm
  // on the 40 mm edges; and a copy of C5 moved from y 14 to y 29, inside the loop that spans y 28
  // to 36.
  const std::vector<Row> rows = {
      {"rounded corners of a blind pocket", sketch::CutExtrude{4, 3 * kNm, 2 * kNm},
       "Cut-Extrude1 cannot be built: corners are rounded only on walls through the whole plate, "
       "not on a cut that stops inside it."},
      {"counterbore narrower than its hole",
       sketch::Hole{{2}, sketch::HoleEnd::counterbore, 0,
                    sketch::CounterboreSpec{5 * kNm, 4 * kNm, sketch::Face::top}},
       "Hole2 cannot be built: a counterbore must be wider than its hole."},
      {"fillets that meet on an edge", outline_fillets(25 * kNm),
       "Fillet1 cannot be built: the radii at the two ends of an edge reach its length."},
      {"a pattern running into the pocket",
       sketch::LinearPattern{{"Hole1"}, {2, {0, 15 * kNm}}, {}},
       "LPattern1 cannot be built: a copy meets the outline, another cut or another copy, or lies "
       "outside the outline."},
  };
  Session s = probed_session();
  std::uint64_t clock = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Hole1 on C5 builds; the row's feature comes after it.
    s.open_part("D-x", 3, plate({sketch::Hole{{5}}}));
    clock = settle(s, clock);
    ASSERT_TRUE(s.displayed().has_value());
    // The stamp is copied now, to be compared with what is displayed after the refusal and after
    // the undo.
    const jobs::Stamp good = s.displayed()->stamp;
    // The feature is added without a name and the session gives it one, which is why the second
    // hole appears as Hole2 in the expected sentence.
    const auto added = s.edit(sketch::part_edit::EditFeatures{
        sketch::feature_edit::Add{Feature{{}, row.shape}}});
    ASSERT_TRUE(added.has_value()) << sketch::part_edit_error_text(added.error());
    clock = settle(s, clock);
    ASSERT_TRUE(s.feature_problem().has_value());
    EXPECT_EQ(s.feature_problem()->sentence, row.sentence);
    EXPECT_TRUE(row.sentence.starts_with(s.feature_problem()->feature + " cannot be built"));
    ASSERT_TRUE(s.notice().has_value());
    // Each row reopens the part at revision 3 and makes one edit, hence revision 4.
    EXPECT_EQ(s.notice()->summary, fmt::format("Revision 4 not computed: {} cannot be built",
                                               s.feature_problem()->feature));
    EXPECT_FALSE(s.pending_job().has_value());
    ASSERT_TRUE(s.displayed().has_value());
    EXPECT_EQ(s.displayed()->stamp, good);
    // Undo takes the feature away and the part builds again.
    ASSERT_TRUE(s.edit(edits::Undo{}).has_value());
    clock = settle(s, clock);
    EXPECT_EQ(s.feature_problem(), std::nullopt);
    // The part after the undo equals the one first shown, but it is computed again under a new
    // stamp; the earlier result is not simply kept.
    EXPECT_NE(s.displayed()->stamp, good);
  }
}

TEST(PlateFeatures, TheSimulatedRemoteGetsTheUnservedSentenceAndRunsNothing) {
  SimulatedRebuild t;
  // The content is written straight into the session's part instead of going through an edit.
  testing::writable(t.s).part.content = smoke_plate();
  const std::uint64_t contacts = t.s.remote_contact_count();
  const auto refused = t.s.request_remote_rebuild();
  ASSERT_FALSE(refused.has_value());
  // Even the plain plate needs an extruded profile, which the simulated remote does not offer:
  // the first feature carries the sentence.
  EXPECT_EQ(refused.error(),
            "Nothing was sent: Fillet1 cannot be built on Simulated remote (demo option, no "
            "network): it needs the extruded profile operation, which that worker does not offer. "
            "Nothing was sent in its place.");
  ASSERT_TRUE(t.s.feature_problem().has_value());
  EXPECT_EQ(t.s.feature_problem()->feature, "Fillet1");
  EXPECT_FALSE(t.s.pending_job().has_value());
  // An unchanged contact count shows that the refusal came before the remote was contacted.
  EXPECT_EQ(t.s.remote_contact_count(), contacts);
}

TEST(PlateFeatures, TheUnservedFeatureIsTheFirstThatNeedsTheMissingOperation) {
  const sketch::Content content = smoke_plate();
  const sketch::SketchProfile profile =
      sketch::sketch_profile(content.sketch, content.extrusion->depth_nm);
  struct Row {
    std::vector<jobs::PlanKind> served;
    const char* feature;
  };
  using P = jobs::PlanKind;
  // The features are added one at a time: the bare plate plans to a profile, the fillets make it a
  // rounded profile, and Hole1's counterbores then make it a stock. Offering the pocket operation
  // in the last row therefore does not help, because the corners are already rounded.
  const std::vector<Row> rows = {
      {{P::profile}, "Fillet1"},                       // Fillet1 asks for a rounded profile
      {{P::profile, P::profile_round}, "Hole1"},       // the counterbores for a rounded stock
      {{P::profile, P::profile_round, P::pocket}, "Hole1"},
  };
  for (const Row& row : rows) {
    const auto served = [&](P kind) { return std::ranges::find(row.served, kind) != row.served.end(); };
    EXPECT_EQ(unserved_problem(content, profile, served, "the worker").feature, row.feature);
  }
}

TEST(PlateFeatures, AStaleReplyOfAFeatureJobIsIgnored) {
  Session s = probed_session();
  s.open_part("D-x", 3, smoke_plate());
  ASSERT_TRUE(s.pending_job().has_value());
  // Copied before the edit, since the pending job is replaced and its old stamp is needed for the
  // late reply below.
  const jobs::Stamp first = s.pending_job()->job.stamp;
  // A fillet radius edit supersedes the job in flight.
  sketch::Fillet bigger = outline_fillets(6 * kNm);
  ASSERT_TRUE(s.edit(sketch::part_edit::EditFeatures{sketch::feature_edit::Change{"Fillet1", bigger}})
                  .has_value());
  ASSERT_TRUE(s.pending_job().has_value());
  ASSERT_NE(s.pending_job()->job.stamp, first);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  EXPECT_NE(s.displayed()->stamp, first);
  // The corners lose 4 · (36 − 9π) · 10 mm³ instead of 4 · (25 − 6.25π) · 10.
  EXPECT_NEAR(s.displayed()->volume_mm3, 30'520 - 193 * pi - 440 + 110 * pi, 1e-6);
  // A late failure of the superseded job changes nothing: no feature is blamed, the result stays.
  const jobs::Stamp shown = s.displayed()->stamp;
  // The reply is made by hand with the superseded stamp and an error. Had it been matched to the
  // current job, it would have raised a feature problem or a notice; the checks below expect an
  // ignored event and no other change.
  s.handle_job_reply(JobRoute::local,
                     client::WorkerResult{jobs::Reply{first, profiles::JobError::bounds}, first});
  EXPECT_EQ(s.event_log().entries().back().kind, ui::EventKind::ignored);
  EXPECT_EQ(s.feature_problem(), std::nullopt);
  EXPECT_EQ(s.displayed()->stamp, shown);
  EXPECT_EQ(s.notice(), std::nullopt);
}

}  // namespace
}  // namespace hv::session
