/*
 * Checks which failure kind each finisher reports and that a success carries the caps of
 * cap_section unchanged. Inputs start from valid fixtures, and most refused ones differ from
 * theirs in one respect, so the expected kind points to one cause. Calling cap_section directly
 * beside a finisher shows whether a failure arose in the capping or in the output builder after
 * it. The last test ties the fixtures to the operation files on disk.
 */
#include "worker/finishers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/curve_prism.hpp"
#include "compute/solids/curved_slot.hpp"
#include "compute/solids/pocket_output.hpp"
#include "compute/solids/testing/curve_testing.hpp"
#include "platform/file.hpp"
#include "worker/cap.hpp"
#include "worker/testing/worker_fixtures.hpp"
#include "worker/worker.hpp"

namespace hv::worker {
namespace {

using jobs::OperationKind;
using profiles::JobError;
using solids::internal::kMm;

// Reduces a result to its failure, with nullopt for success, so that finishers with different
// payload types fit one table and compare with one expected value.
template <class T>
std::optional<JobError> failure_of(const std::expected<T, JobError>& result) {
  if (result) return std::nullopt;
  return result.error();
}

TEST(Finishers, BuilderRefusalsAreBounds) {
  using profiles::internal::boundary;
  using profiles::internal::circle;
  profiles::Profile outside = internal::square_with_circle_hole();
  outside.holes[0] = circle("h", {20 * kMm, 20 * kMm}, 4 * kMm);
  profiles::Profile overlapping = internal::square_with_circle_hole();
  overlapping.holes.push_back(circle("g", {6 * kMm, 5 * kMm}, 4 * kMm));
  profiles::Profile shallow = internal::square_with_circle_hole();
  shallow.depth_nm = 0;

  profiles::ProfileV2 many_outside = internal::circle_grid_profile(33);
  // Replaces the last of the 33 holes instead of adding one: the count stays one that the family
  // accepts, and only the position can cause the refusal.
  many_outside.holes[32] = boundary(circle("h32", {75 * kMm, 5 * kMm}, 4 * kMm));

  solids::RoundPart unordered = internal::rounded_square();
  unordered.fillets[0].corner.walls = {"r", "b"};
  solids::RoundPart no_fillets = internal::rounded_square();
  no_fillets.fillets.clear();

  curves::Boundary other_schema = internal::reference_flange().boundary;
  other_schema.schema = "resolved-prism-nm-v1";
  const curves::Boundary all_plain =
      solids::internal::make_boundary(solids::split_circle_spans("o", {0, 0}, 20000, false), {});
  // One outline arc of a deep bulge needs a second chord: 4097 samples.
  curves::Boundary too_many_samples = solids::internal::arc_grid_fixture();
  // A reference into the outline, so the assignment below swaps the span in place. The new arc is
  // made from the old wall and start point before it overwrites them.
  curves::ResolvedSpan& deep = too_many_samples.outline[5];
  deep = solids::internal::arc_span(deep.wall, deep.start_twice_nm[0], deep.start_twice_nm[1],
                                    "550000", "114564", "1", false);

  struct Row {
    const char* name;
    // Deferred, so each finisher runs inside the loop under its own row's trace, and the four
    // input types share one signature.
    std::function<std::optional<JobError>()> finish;
    std::optional<JobError> want;
  };
  const auto profile = [](profiles::Profile p) {
    // The closure owns its input, so a row does not depend on the local it was made from.
    return [p = std::move(p)] { return failure_of(finish_profile(p)); };
  };
  const auto many = [](profiles::ProfileV2 p) {
    return [p = std::move(p)] { return failure_of(finish_profile_many(p)); };
  };
  const auto round = [](solids::RoundPart p) {
    return [p = std::move(p)] { return failure_of(finish_profile_round(p)); };
  };
  const auto prism = [](curves::Boundary b) {
    // The inner braces make a PrismPart of the boundary, so the overload that starts with
    // run_curve_prism is the one tested.
    return [b = std::move(b)] { return failure_of(finish_curve_prism({b})); };
  };
  // The table compares kinds, not stages: `bounds` may come from a section builder or, after a
  // successful cap, from the output builder.
  const std::vector<Row> rows = {
      {"the square with a circle hole", profile(internal::square_with_circle_hole()),
       std::nullopt},
      {"a v1 hole outside the outline", profile(outside), JobError::bounds},
      {"two v1 holes that overlap", profile(overlapping), JobError::bounds},
      {"a v1 depth of 0", profile(shallow), JobError::bounds},
      {"profile_many of 33 holes", many(internal::circle_grid_profile(33)), std::nullopt},
      {"profile_many of 32 holes", many(internal::circle_grid_profile(32)), JobError::bounds},
      {"profile_many with a hole outside", many(many_outside), JobError::bounds},
      {"a rounded square", round(internal::rounded_square()), std::nullopt},
      {"a fillet's walls out of order", round(unordered), JobError::bounds},
      {"a rounding without fillets", round(no_fillets), JobError::bounds},
      {"the reference flange", prism(internal::reference_flange().boundary), std::nullopt},
      {"a prism of another schema", prism(other_schema), JobError::bounds},
      {"a prism a plain profile expresses", prism(all_plain), JobError::bounds},
      {"a prism needing 4097 samples", prism(too_many_samples), JobError::bounds},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.finish(), row.want);
  }
}

// The section of the square with a circle hole.
profiles::ProfileSection square_section() {
  // Built anew on each call, so a test can spoil one section without touching another.
  auto section = profiles::build_profile(internal::square_with_circle_hole());
  HV_CHECK(section.has_value(), "the square with a circle hole builds");
  return std::move(*section);
}

TEST(Finishers, ProfileSectionFailures) {
  profiles::ProfileSection ccw_hole = square_section();
  // The hole ring (vertices 4 on) run the other way; its edges still join vertex i to i + 1.
  std::reverse(ccw_hole.vertices.begin() + 5, ccw_hole.vertices.end());
  // finish_profile_v2 runs no section builder and cap_section never reports `bounds`, so the kind
  // expected for this depth can come only from the extrusion step.
  profiles::ProfileSection too_deep = square_section();
  too_deep.measure.depth_nm = 1000000000001;
  // Moves the last hole vertex past the outline, so the hole edges that meet there cross it and
  // the triangulation refuses the constraint.
  profiles::ProfileSection crossing = square_section();
  crossing.vertices.back() = {11 * kMm, 5 * kMm};
  profiles::ProfileSection clockwise = square_section();
  // Swapping vertices 1 and 3 of the four-cornered outline reverses it around vertex 0 while the
  // edges keep their indices. The outside then lies to the left of the edge from 0 to 1.
  std::swap(clockwise.vertices[1], clockwise.vertices[3]);
  struct Row {
    const char* name;
    profiles::ProfileSection section;
    std::optional<JobError> want;
  };
  const std::vector<Row> rows = {
      {"the section", square_section(), std::nullopt},
      {"a counter-clockwise hole: capped, then refused by the check", ccw_hole,
       JobError::invalid_output},
      {"a depth above 10^12", too_deep, JobError::bounds},
      {"a hole vertex beyond the outline", crossing, JobError::invalid_solid},
      {"the outline clockwise", clockwise, JobError::invalid_solid},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(failure_of(finish_profile_v2(row.section)), row.want);
  }
  // `invalid_output` can also come from cap_section's own limits. That the same section caps here
  // shows that the refusal above came after the capping.
  EXPECT_TRUE(cap_section(ccw_hole.cap_input()).has_value());
  // The finished extrusion carries the cap as its first triangles.
  const auto extrusion = finish_profile_v2(square_section());
  ASSERT_TRUE(extrusion.has_value());
  const auto cap = cap_section(square_section().cap_input());
  ASSERT_TRUE(cap.has_value());
  // std::equal reads as many extrusion triangles as the cap has, so the size must be known to
  // suffice first.
  ASSERT_GE(extrusion->triangles.size(), cap->size());
  EXPECT_TRUE(std::equal(cap->begin(), cap->end(), extrusion->triangles.begin()));
}

solids::PocketSection pocket_section() {
  auto section = solids::run_pocket(solids::internal::one_floor_stock());
  HV_CHECK(section.has_value(), "the pocket fixture plans");
  return std::move(*section);
}

TEST(Finishers, PocketCapsOneListPerRecord) {
  const solids::PocketSection section = pocket_section();
  ASSERT_EQ(section.faces.size(), 3u);
  const auto caps = cap_sections(section.faces);
  ASSERT_TRUE(caps.has_value());
  ASSERT_EQ(caps->size(), section.faces.size());
  for (std::size_t i = 0; i < caps->size(); ++i) {
    SCOPED_TRACE(i);
    // Each list must equal the cap of its section taken alone, so no record influences another.
    EXPECT_EQ((*caps)[i], cap_section(section.faces[i].section.cap_input()));
  }
  const auto output = finish_pocket(section);
  ASSERT_TRUE(output.has_value());
  // finish_pocket must give exactly what its two steps give when called by hand.
  EXPECT_EQ(output, solids::build_pocket_output(section, *caps));
  EXPECT_TRUE(solids::check_pocket_reply(solids::internal::one_floor_stock(), *output));
  ASSERT_EQ(output->caps.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(output->caps[i].triangles, (*caps)[i]);

  // Faces given in another order are capped in that order.
  std::vector<solids::FaceSection> swapped = section.faces;
  // Only the outer two records trade places, so their caps must trade places too.
  std::swap(swapped[0], swapped[2]);
  const auto swapped_caps = cap_sections(swapped);
  ASSERT_TRUE(swapped_caps.has_value());
  EXPECT_EQ((*swapped_caps)[0], (*caps)[2]);
  EXPECT_EQ((*swapped_caps)[2], (*caps)[0]);
}

TEST(Finishers, PocketStopsAtTheFirstSectionThatFails) {
  solids::PocketSection section = pocket_section();
  std::vector<profiles::Point2>& second = section.faces[1].section.vertices;
  // Two vertices at one position merge in the triangulation, which makes this record
  // `invalid_solid`. The first record still caps, so the failure of the whole list comes from the
  // second.
  second[1] = second[0];
  EXPECT_TRUE(cap_section(section.faces[0].section.cap_input()).has_value());
  EXPECT_EQ(failure_of(cap_sections(section.faces)), JobError::invalid_solid);
  EXPECT_EQ(failure_of(finish_pocket(section)), JobError::invalid_solid);
  // A third section that fails otherwise does not change the first failure.
  section.faces[2].section.edges.pop_back();
  EXPECT_EQ(failure_of(cap_sections(section.faces)), JobError::invalid_solid);
  // With the second record whole again the loop reaches the third, whose missing edge gives the
  // other kind. This proves that the third was failing all along and was hidden by the earlier
  // failure.
  section.faces[1] = pocket_section().faces[1];
  EXPECT_EQ(failure_of(cap_sections(section.faces)), JobError::invalid_output);
}

std::string read_text(const std::string& path) {
  auto text = platform::read_regular_file(path, 1 << 20);
  HV_CHECK(text.has_value(), "the test data reads");
  return std::move(*text);
}

TEST(Finishers, FixtureFilesHoldTheOperations) {
  for (const internal::NamedOperation& fixture : internal::evaluated_fixtures()) {
    SCOPED_TRACE(fixture.file);
    // The comparison is exact, down to the single newline at the end, so a change to a fixture or
    // to what write_operation produces fails here until the file matches again.
    EXPECT_EQ(read_text(std::string(HV_TEST_DATA) + "/" + fixture.file),
              jobs::write_operation(fixture.operation) + "\n");
  }
}
}  // namespace
}  // namespace hv::worker
