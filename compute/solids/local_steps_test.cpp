/*
 * Exercises the local steps on square profiles and regions small enough to count by hand. Caps
 * come from the CGAL test helper in place of a worker's answer, then go through the same checks
 * and extrusion as a real one. The square helpers name walls by ring and edge, so an expected wall
 * id also tells which ring and edge it came from.
 */
#include "compute/solids/local_steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/solids/round_jobs.hpp"
#include "compute/solids/testing/corner_testing.hpp"
#include "curves/path.hpp"

namespace hv::solids {
namespace {

using internal::fillet;
using internal::kMm;
using internal::square_profile;

// A square ring of side `side` nm from (x0, y0), counter-clockwise or clockwise, walls
// prefix + "0" ... prefix + "3".
curves::CurvePath square_path(const std::string& prefix, std::int64_t x0, std::int64_t y0,
                              std::int64_t side, bool clockwise) {
  std::vector<curves::Pair64> corners = {
      {x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
  // The first corner stays put and the other three reverse, so both directions start at (x0, y0)
  // and only the travel changes.
  if (clockwise) std::reverse(corners.begin() + 1, corners.end());
  std::vector<curves::EdgeSpec> specs;
  for (std::size_t k = 0; k < 4; ++k) {
    // Indices wrap at 4, so the last edge ends on the same named point the first one starts from
    // and the path closes.
    const auto point = [&](std::size_t i) {
      return curves::NamedPoint{prefix + "p" + std::to_string(i % 4), corners[i % 4]};
    };
    specs.push_back({curves::EdgeSpec::Line{prefix + std::to_string(k), point(k), point(k + 1)}});
  }
  auto path = curves::build_path(specs, true);
  EXPECT_TRUE(path.has_value());
  return std::move(*path);
}

// Opening k spans x from 1 + 3k to 2 + 3k, in units of kMm, inside an outer square of 10. Three
// openings fit; a fourth would start on the outer edge.
curves::Region region_of(std::size_t openings) {
  std::vector<curves::CurvePath> holes;
  for (std::size_t k = 0; k < openings; ++k) {
    holes.push_back(square_path("h" + std::to_string(k) + "_",
                                kMm + static_cast<std::int64_t>(k) * 3 * kMm, kMm, kMm, true));
  }
  auto region = curves::build_region(square_path("o", 0, 0, 10 * kMm, false), std::move(holes));
  EXPECT_TRUE(region.has_value());
  return std::move(*region);
}

TEST(LocalSteps, RoundOutputExtrusionChecksTheReply) {
  const RoundPart part{square_profile(), {fillet("b", "r", "a", kMm)}};
  const auto section = build_round_profile(part);
  ASSERT_TRUE(section.has_value());
  const auto cap = profiles::internal::cgal_cap_section(section->cap_input());
  ASSERT_TRUE(cap.has_value());
  // Builds the reply from the same section the step under test will rebuild, so the first check
  // must accept it.
  const auto reply = finish_round_output(*section, *cap);
  ASSERT_TRUE(reply.has_value());

  const auto extrusion = round_output_extrusion(part, *reply);
  ASSERT_TRUE(extrusion.has_value());
  EXPECT_EQ(extrusion->wall_ids, section->wall_ids);
  EXPECT_EQ(extrusion->triangles.size(), 2 * cap->size() + 2 * section->edges.size());

  MeasuredMesh wrong = *reply;
  // Picks a digit that is sure to differ from the one there, so that only the section hash is
  // wrong.
  wrong.section_sha256[0] = wrong.section_sha256[0] == '0' ? '1' : '0';
  EXPECT_EQ(round_output_extrusion(part, wrong).error(), profiles::JobError::invalid_output);
  // The reply is still the good one; the rebuild of the part runs first and its refusal is what
  // comes back.
  const RoundPart unroundable{square_profile(), {fillet("b", "t", "a", kMm)}};
  EXPECT_EQ(round_output_extrusion(unroundable, *reply).error(), profiles::JobError::bounds);
}

TEST(LocalSteps, RegionSectionCountsItsHoles) {
  for (const std::size_t openings : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(openings);
    const auto section = region_section(region_of(openings), 5000);
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(section->holes, openings);
    EXPECT_EQ(section->vertices.size(), 4 * (openings + 1));
    EXPECT_EQ(section->measure.depth_nm, 5000u);
    // Ring edges close each ring back to its own first vertex.
    EXPECT_EQ(section->edges[3], (profiles::RingEdge{3, 0}));
    if (openings > 0) {
      // The second ring starts at vertex 4, so it closes to 4 and not to 0.
      EXPECT_EQ(section->edges[7], (profiles::RingEdge{7, 4}));
      EXPECT_EQ(section->walls[4].substr(0, 3), "h0_");
    }
  }
  // A zero depth is refused by the measurement, which runs before the sampling, so the variant
  // holds a MeasureError.
  const auto refused = region_section(region_of(1), 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(std::get<curves::MeasureError>(refused.error()).code,
            curves::MeasureErrorKind::depth_out_of_range);
}

TEST(LocalSteps, WallAtTriangle) {
  const auto section = region_section(region_of(0), 5000);
  ASSERT_TRUE(section.has_value());
  const auto cap = profiles::internal::cgal_cap_section(
      profiles::CapInput{section->vertices, section->edges, section->holes});
  ASSERT_TRUE(cap.has_value());
  // A square takes two cap triangles, which makes 2 + 2 + 4 · 2 = 12 in all.
  ASSERT_EQ(cap->size(), 2u);
  const auto extruded = extrude_region_section(*section, *cap);
  ASSERT_TRUE(extruded.has_value());
  ASSERT_EQ(extruded->mesh.triangles.size(), 12u);
  using Kind = WallEntry::Kind;
  struct Case {
    std::uint64_t index;
    std::optional<WallEntry> want;
  };
  // The indices sit on both sides of the range ends: 1 and 2 part the caps, 5 and 6 the first two
  // walls, 11 and 12 the last wall and nothing.
  const std::vector<Case> cases = {{0, WallEntry{Kind::top_cap, "", 2}},
                                   {1, WallEntry{Kind::top_cap, "", 2}},
                                   {2, WallEntry{Kind::bottom_cap, "", 4}},
                                   {4, WallEntry{Kind::wall, "o0", 6}},
                                   {5, WallEntry{Kind::wall, "o0", 6}},
                                   {6, WallEntry{Kind::wall, "o1", 8}},
                                   {11, WallEntry{Kind::wall, "o3", 12}},
                                   {12, std::nullopt},
                                   {99, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(wall_at_triangle(*extruded, c.index), c.want);
  }
  // One triangle covers half of the square, so the cap check must refuse it.
  std::vector<profiles::Triangle> short_cap = *cap;
  short_cap.pop_back();
  EXPECT_EQ(extrude_region_section(*section, short_cap).error(),
            profiles::JobError::invalid_output);
}

}  // namespace
}  // namespace hv::solids
