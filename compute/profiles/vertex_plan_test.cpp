/*
 * Checks the limits by hole count, the recorded budget overrun and the appending of boxes and
 * sample counts, on profiles built by one helper. The helper's outline gives 4 samples and each
 * circle 128, so the expected totals can be worked out by hand.
 */
#include "compute/profiles/vertex_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/solids/testing/corner_testing.hpp"

namespace hv::profiles {
namespace {

using internal::boundary;
using internal::circle;
using solids::internal::kMm;

// A 400 mm square outline with `holes` circles of 10 mm (128 samples each) on a 20 mm grid.
ProfileV2 circles(std::size_t holes) {
  std::vector<ProfileBoundary> list;
  for (std::size_t i = 0; i < holes; ++i) {
    // Columns come from i % 20 and rows from i / 20, so i = 21 is centred at (30, 30) mm. The
    // outline has room for 400 circles; of the 513 below, the last centres lie outside it, and the
    // test still expects the refusal of the count.
    const Point2 c{static_cast<std::int64_t>(10 + 20 * (i % 20)) * kMm,
                   static_cast<std::int64_t>(10 + 20 * (i / 20)) * kMm};
    list.push_back(boundary(circle("c" + std::to_string(i), c, 10 * kMm)));
  }
  return solids::internal::profile(
      boundary(solids::internal::rectangle({0, 0}, {400 * kMm, 400 * kMm}, "")), std::move(list));
}

TEST(RoundMesh, VertexPlanLimitsFollowTheHoleCount) {
  struct Case {
    std::size_t holes;
    std::uint64_t budget;
    std::uint64_t total;
    std::optional<std::size_t> over;
  };
  // Index 0 is the outline, so `over` is the number of the circle, counted from 1, that crosses
  // the budget: 4 + 255 * 128 = 32644 fits 32767, and circle 256 brings 32772.
  const Case cases[] = {
      {0, 4096, 4, std::nullopt},
      {31, 4096, 4 + 31 * 128, std::nullopt},
      {32, 4096, 4 + 32 * 128, 32},  // 4100: over at the last circle, and still valid
      {33, 32767, 4 + 33 * 128, std::nullopt},
      {300, 32767, 4 + 300 * 128, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holes);
    const ProfileV2 p = circles(c.holes);
    const auto plan = validate_profile_v2_auto(p);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->budget, c.budget);
    EXPECT_EQ(plan->samples.total, c.total);
    EXPECT_EQ(plan->samples.over_budget_at, c.over);
    ASSERT_EQ(plan->samples.counts.size(), c.holes + 1);
    EXPECT_EQ(plan->samples.counts.front(), 4u);
  }
  // Validation refusals pass through unchanged: 513 holes exceed even the larger limit.
  EXPECT_EQ(validate_profile_v2_auto(circles(513)).error(),
            (ProfileError{ProfileErrorKind::too_many, 0, 0, 0, 513}));
  ProfileV2 shallow = circles(1);
  shallow.depth_nm = 0;
  EXPECT_EQ(validate_profile_v2_auto(shallow).error().kind, ProfileErrorKind::depth);
}

TEST(CornerBinding, ContourQueries) {
  const ProfileV2 p = circles(2);
  const ProfileView view = ProfileView::of(p);
  std::vector<BoxTwice> boxes = {{1, 2, 3, 4}};
  collect_contour_bounds(view.outer, view.holes, boxes);
  // A box holds x minimum, x maximum, y minimum and y maximum, doubled: the circle at x = 30 mm
  // spans 25 to 35 mm, hence 50 to 70.
  EXPECT_EQ(boxes, (std::vector<BoxTwice>{{1, 2, 3, 4},
                                          {0, 800 * kMm, 0, 800 * kMm},
                                          {10 * kMm, 30 * kMm, 10 * kMm, 30 * kMm},
                                          {50 * kMm, 70 * kMm, 10 * kMm, 30 * kMm}}));
  collect_contour_bounds(std::nullopt, view.holes, boxes);
  EXPECT_EQ(boxes.size(), 6u);

  // The same step as boundary_sample_counts, continued from a running state.
  SampleCounts counts;
  contour_sample_counts(view.outer, view.holes, 200, counts);
  EXPECT_EQ(counts, boundary_sample_counts(p.outer, p.holes, 200));
  // The totals run 4, 132, 260, so index 2 is the first over 200; later additions leave it there.
  EXPECT_EQ(counts.over_budget_at, 2u);
  contour_sample_counts(std::nullopt, view.holes, 200, counts);
  EXPECT_EQ(counts.counts, (std::vector<std::uint64_t>{4, 128, 128, 128, 128}));
  EXPECT_EQ(counts.total, 516u);
  EXPECT_EQ(counts.over_budget_at, 2u);
}

}  // namespace
}  // namespace hv::profiles
