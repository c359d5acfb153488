/*
 * Drives the many-hole job from profile to extrusion with a real triangulation: the fixture builds
 * a 40-hole section, has CGAL cap it and finishes a reply, and the tests compare against those
 * members or change copies of them. Profiles on either side of a limit show which refusal comes
 * back, and altered replies show what the checks notice. Admission and output checks are asked
 * both directly and through the jobs layer, so the two routes have to agree.
 */
#include "compute/solids/profile_many.hpp"
#include "compute/jobs/part_operations.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "compute/jobs/input_digest.hpp"
#include "compute/jobs/job_validation.hpp"
#include "compute/jobs/testing/job_testing.hpp"
#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/testing/cgal_cap.hpp"
#include "compute/profiles/testing/many_testing.hpp"
#include "compute/profiles/vertex_plan.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "platform/hex.hpp"

namespace hv::solids {
namespace {

using jobs::internal::job_profile_many;
using profiles::internal::boundary;
using profiles::internal::circle;

// Gives 0 for a refused section, so a table row can compare the size without reading a value that
// is not there.
std::size_t section_size(
    const std::expected<profiles::ProfileSection, profiles::JobError>& section) {
  return section ? section->vertices.size() : 0;
}

// A 40-hole profile, its section, CGAL's cap of it and the finished reply.
class ProfileMany : public testing::Test {
 protected:
  // Each step feeds the next, and a fatal assertion here keeps GoogleTest from running the test
  // body on half-filled members. The cap goes into finish_profile_many_output as a copy, so cap_
  // stays intact for comparison with the reply's triangles.
  void SetUp() override {
    auto built = build_profile_many(profile_);
    ASSERT_TRUE(built.has_value());
    section_ = std::move(*built);
    auto cap = profiles::internal::cgal_cap_section(section_.cap_input());
    ASSERT_TRUE(cap.has_value());
    cap_ = std::move(*cap);
    auto reply = finish_profile_many_output(section_, cap_);
    ASSERT_TRUE(reply.has_value());
    reply_ = std::move(*reply);
  }

  profiles::ProfileV2 profile_ = job_profile_many(40);
  profiles::ProfileSection section_;
  std::vector<profiles::Triangle> cap_;
  MeasuredMesh reply_;
};

TEST_F(ProfileMany, AdmissionFollowsTheHoleCountAndTheLimits) {
  struct Row {
    const char* name;
    profiles::ProfileV2 profile;
    std::optional<profiles::JobError> many;  // build_profile_many
    bool automatic;                          // build_profile_v2_auto accepts
    std::size_t vertices;                    // of the many section when accepted
  };
  // The outer boundary is borrowed and its holes are replaced by a grid 23 across. The last one, k
  // = 512, falls in column 6 of row 22, at (2700000, 9100000); a pitch of 400000 against circles
  // of 100000 keeps neighbours apart.
  profiles::ProfileV2 holes_513 = job_profile_many(64);
  holes_513.holes.clear();
  for (int k = 0; k < 513; ++k) {
    const std::int64_t x = (k % 23) * 400000 + 300000;
    const std::int64_t y = (k / 23) * 400000 + 300000;
    holes_513.holes.push_back(boundary(circle("h" + std::to_string(k), {x, y}, 100000)));
  }
  // In the second row 4 outer vertices and 32 samples for each of 33 holes give 1060. The 32767
  // and 32768 rows differ by a single vertex, so they pin the limit as inclusive.
  const std::vector<Row> rows = {
      {"32 holes", job_profile_many(32), profiles::JobError::bounds, true, 0},
      {"33 holes", job_profile_many(33), std::nullopt, true, 4 + 33 * 32},
      {"33 holes and 32767 vertices", profiles::internal::many_profile_of_vertices(155),
       std::nullopt, true, 32767},
      {"33 holes and 32768 vertices", profiles::internal::many_profile_of_vertices(156),
       profiles::JobError::bounds, false, 0},
      {"513 holes", holes_513, profiles::JobError::bounds, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto many = build_profile_many(row.profile);
    EXPECT_EQ(many ? std::nullopt : std::optional(many.error()), row.many);
    EXPECT_EQ(section_size(many), row.vertices);
    EXPECT_EQ(build_profile_v2_auto(row.profile).has_value(), row.automatic);
    const auto operation = jobs::make_operation<jobs::OperationKind::profile_many>(row.profile);
    EXPECT_EQ(jobs::check_bounds(operation), row.many);
  }
}

TEST_F(ProfileMany, AutomaticLimitsKeepTheBuilderError) {
  // 32 holes take the ordinary limits: 4096 vertices at most, so 4 + 32 × 128 is refused with
  // the budget error at the last hole.
  profiles::ProfileV2 p = job_profile_many(32);
  for (profiles::ProfileBoundary& hole : p.holes) {
    std::get<profiles::Circle>(std::get<profiles::Contour>(hole)).diameter_nm =
        10000000;  // 128 samples
  }
  // The enlarged holes need a wider grid: 8 columns at a pitch of 12000000 leave 2000000 between
  // circles of diameter 10000000. The last column is centred at 90000000 and ends at 95000000,
  // inside the new outer square, so the vertex budget is what fails.
  for (std::size_t k = 0; k < p.holes.size(); ++k) {
    const auto x = static_cast<std::int64_t>(k % 8) * 12000000 + 6000000;
    const auto y = static_cast<std::int64_t>(k / 8) * 12000000 + 6000000;
    std::get<profiles::Circle>(std::get<profiles::Contour>(p.holes[k])).center_nm = {x, y};
  }
  std::get<profiles::Polygon>(std::get<profiles::Contour>(p.outer)).vertices_nm = {
      {0, 0}, {100000000, 0}, {100000000, 100000000}, {0, 100000000}};
  const auto built = build_profile_v2_auto(p);
  ASSERT_FALSE(built.has_value());
  // Contour 0 is the outer boundary, so 32 is the last hole: the first 31 holes bring the sum to 4
  // + 31 × 128 = 3972, and the next 128 make 4100, past 4096.
  EXPECT_EQ(built.error(),
            (profiles::ProfileError{.kind = profiles::ProfileErrorKind::budget, .contour = 32}));
  EXPECT_EQ(build_profile_many(p).error(), profiles::JobError::bounds);
}

TEST_F(ProfileMany, VertexPlanRecordsTheFirstBoundaryPastTheBudget) {
  const profiles::ProfileV2 p = profiles::internal::many_profile_of_40000();
  // Planning succeeds even for a profile over budget: the total keeps counting past the limit and
  // the plan records where it was crossed. The refusal comes later, from the build.
  const auto plan = profiles::validate_profile_v2_auto(p);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->budget, 32767u);
  EXPECT_EQ(plan->samples.total, 40000u);
  // Of the 40000 samples, 4096 and 32768 belong to holes 1 and 2, which leaves 3136 for the rest.
  // The sum after hole 1 is thus at most 7232, and hole 2 alone is larger than the budget.
  EXPECT_EQ(plan->samples.over_budget_at, 2u);
  ASSERT_EQ(plan->samples.counts.size(), 34u);
  EXPECT_EQ(plan->samples.counts[1], 4096u);
  EXPECT_EQ(plan->samples.counts[2], 32768u);
  EXPECT_TRUE(validate_profile_many(p).has_value());
  EXPECT_EQ(build_profile_many(p).error(), profiles::JobError::bounds);
}

TEST_F(ProfileMany, WallIdsOfBoundaries) {
  const profiles::ProfileBoundary slot{profiles::internal::slot("s", {0, 0}, {1000000, 0}, 200000)};
  const profiles::ProfileBoundary square = boundary(internal::rectangle(0, 0, 10, 10, "e"));
  const profiles::ProfileBoundary round = boundary(circle("c", {0, 0}, 100000));
  struct Row {
    const char* id;
    const profiles::ProfileBoundary* boundary;
    bool carries;
  };
  // The match is exact and on the whole id: the slot's own id s, the bare prefix e, another letter
  // case and a trailing space miss. The rectangle numbers its four edges from 0, so e3 is the
  // last.
  const Row rows[] = {
      {"sp0", &slot, false},  // a centre id names no wall
      {"sp1", &slot, false}, {"se0", &slot, true}, {"se1", &slot, true},  {"slo", &slot, true},
      {"shi", &slot, true},  {"s", &slot, false},  {"e3", &square, true}, {"e4", &square, false},
      {"e", &square, false}, {"c", &round, true},  {"C", &round, false},  {"c ", &round, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    EXPECT_EQ(boundary_has_wall_id(*row.boundary, row.id), row.carries);
  }
}

TEST_F(ProfileMany, FinishedOutputCarriesTheSectionDigest) {
  EXPECT_EQ(reply_.measure, section_.measure);
  EXPECT_EQ(reply_.section_sha256, section_sha256(section_, kProfileManySchema));
  EXPECT_EQ(reply_.triangles, cap_);
  // A polygon of V vertices without holes takes V − 2 triangles and each hole adds two, so 40
  // holes give V + 78.
  EXPECT_EQ(reply_.triangles.size(), section_.vertices.size() + 2 * 40 - 2);

  std::vector<profiles::Triangle> turned = cap_;
  // Swapping two indices reverses the triangle's winding and leaves the count and the vertices as
  // they were, so the cap check has to notice orientation.
  std::swap(turned[3][0], turned[3][1]);
  EXPECT_EQ(finish_profile_many_output(section_, turned).error(),
            profiles::JobError::invalid_output);
  const auto few = build_profile_v2_auto(job_profile_many(32));
  ASSERT_TRUE(few.has_value());
  const auto few_cap = profiles::internal::cgal_cap_section(few->cap_input());
  ASSERT_TRUE(few_cap.has_value());
  EXPECT_EQ(finish_profile_many_output(*few, *few_cap).error(), profiles::JobError::bounds);
}

TEST_F(ProfileMany, ReplyChecksInTheirOrder) {
  struct Row {
    const char* name;
    void (*change)(MeasuredMesh&);
    std::optional<profiles::JobError> failure;
  };
  // Each row after the first breaks one property and leaves the rest. The index 60000 lies past
  // the end of any section the job admits, since that holds at most 32767 vertices.
  const Row rows[] = {
      {"unchanged", [](MeasuredMesh&) {}, std::nullopt},
      {"one triangle fewer", [](MeasuredMesh& m) { m.triangles.pop_back(); },
       profiles::JobError::invalid_output},
      {"no triangles", [](MeasuredMesh& m) { m.triangles.clear(); },
       profiles::JobError::invalid_output},
      {"twice area plus one", [](MeasuredMesh& m) { m.measure.polygon_twice_nm2.value += 1; },
       profiles::JobError::invalid_output},
      {"squared diameters minus one",
       [](MeasuredMesh& m) { m.measure.diameter_squared_nm2.value -= 1; },
       profiles::JobError::invalid_output},
      {"depth plus one", [](MeasuredMesh& m) { m.measure.depth_nm += 1; },
       profiles::JobError::invalid_output},
      {"upper-case digest",
       [](MeasuredMesh& m) {
         // Digits come back unchanged and the letters a to f are raised, so the value in hex stays
         // the same while the text differs.
         for (char& c : m.section_sha256) c = static_cast<char>(std::toupper(c));
       },
       profiles::JobError::invalid_output},
      {"digest with a line feed", [](MeasuredMesh& m) { m.section_sha256 += '\n'; },
       profiles::JobError::invalid_output},
      {"first triangle turned over",
       [](MeasuredMesh& m) { std::swap(m.triangles[0][1], m.triangles[0][2]); },
       profiles::JobError::invalid_output},
      {"an index past the vertices", [](MeasuredMesh& m) { m.triangles[5][0] = 60000; },
       profiles::JobError::invalid_output},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MeasuredMesh reply = reply_;
    row.change(reply);
    EXPECT_EQ(check_profile_many_output(reply, profile_), row.failure);
    const auto operation = jobs::make_operation<jobs::OperationKind::profile_many>(profile_);
    EXPECT_EQ(
        jobs::check_output(operation, jobs::make_output<jobs::OperationKind::profile_many>(reply)),
        row.failure);
  }
}

TEST_F(ProfileMany, TriangleCountIsComparedBeforeTheMeasureAndTheDigest) {
  // verify_profile_many_reply stops at the count: a reply whose count fits and whose digest is
  // wrong passes the count, one whose count is off fails even with every other field right.
  MeasuredMesh short_reply = reply_;
  short_reply.triangles.pop_back();
  EXPECT_EQ(verify_profile_many_reply(short_reply, profile_).error(),
            profiles::JobError::invalid_output);
  MeasuredMesh bad_cap = reply_;
  std::swap(bad_cap.triangles[0][1], bad_cap.triangles[0][2]);
  // The triangles themselves are not examined by the verification.
  const auto verified = verify_profile_many_reply(bad_cap, profile_);
  ASSERT_TRUE(verified.has_value());
  EXPECT_EQ(*verified, section_);
  // A job of 32 holes is refused before anything in the reply is read.
  EXPECT_EQ(verify_profile_many_reply(short_reply, job_profile_many(32)).error(),
            profiles::JobError::bounds);
  EXPECT_EQ(check_profile_many_output(reply_, job_profile_many(32)), profiles::JobError::bounds);
}

TEST_F(ProfileMany, ExtrusionOfACheckedReply) {
  const auto extrusion = extrusion_from_many_reply(reply_, profile_);
  ASSERT_TRUE(extrusion.has_value());
  const auto expected = profiles::Extrusion::from_profile(section_, cap_);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(*extrusion, *expected);
  EXPECT_EQ(extrusion->wall_ids, section_.wall_ids);
  MeasuredMesh turned = reply_;
  // Verification lets this reply through, as its count, measure and digest still fit; the refusal
  // comes from the cap check while extruding.
  std::swap(turned.triangles[0][1], turned.triangles[0][2]);
  EXPECT_EQ(extrusion_from_many_reply(turned, profile_).error(),
            profiles::JobError::invalid_output);
}

TEST_F(ProfileMany, OperationByHoleCount) {
  // The kind follows from the profile: 33 holes give the many job, while 32 circular holes in a
  // polygon give the plain kind. A profile over the vertex limit is refused with bounds instead of
  // falling back to another kind.
  const auto many = jobs::operation_for_profile_v2_auto(job_profile_many(33));
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->kind(), jobs::OperationKind::profile_many);
  const auto plain = jobs::operation_for_profile_v2_auto(job_profile_many(32));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->kind(), jobs::OperationKind::profile);
  const auto v2 = jobs::operation_for_profile_v2_auto(jobs::internal::job_profile_v2());
  ASSERT_TRUE(v2.has_value());
  EXPECT_EQ(v2->kind(), jobs::OperationKind::profile_v2);
  EXPECT_EQ(jobs::operation_for_profile_v2_auto(profiles::internal::many_profile_of_vertices(156))
                .error(),
            profiles::JobError::bounds);
}

TEST_F(ProfileMany, InputBytesAreTheJobDigest) {
  const profiles::ProfileV2 p = job_profile_many(33);
  platform::Sha256 h;
  hash_profile_many_input(p, h);
  EXPECT_EQ(platform::lower_hex(h.finish()),
            jobs::input_sha256(jobs::make_operation<jobs::OperationKind::profile_many>(p)));
}

}  // namespace
}  // namespace hv::solids
