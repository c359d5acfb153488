/*
 * Checks the loft writer on small lofts whose refusals, side planes and near pairs can be worked
 * out by hand. The helpers build a loft corner by corner, naming corners c0, c1 and so on and the
 * sides that start there s0, s1 and so on. The tests then pass it to write_loft_step,
 * hash_planar_loft, loft_near_pair or loft_prism_profile. Several shapes are only nanometres wide,
 * so that one edge, height or offset sits exactly on a limit or one unit past it.
 */
#include "compute/step/step_loft.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compute/step/step_operation.hpp"
#include "compute/step/testing/step_reader_testing.hpp"

namespace hv::step {
namespace {

using internal::entities_of;

// `top` needs at least as many points as `bottom`, because the loop runs over `bottom` and reads
// both at the same index.
solids::PlanarLoft loft_of(std::vector<profiles::Point2> bottom, std::vector<profiles::Point2> top,
                           std::uint64_t height) {
  solids::PlanarLoft loft;
  loft.height_nm = height;
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    loft.vertices.push_back({"c" + std::to_string(i), "s" + std::to_string(i), bottom[i], top[i]});
  }
  return loft;
}

// The 10 nm square whose top is inset by 1 nm.
solids::PlanarLoft inset_square(std::uint64_t height) {
  return loft_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, height);
}

// The 10 nm square whose top is the bottom moved by (1, 1).
solids::PlanarLoft shifted_square(std::uint64_t height) {
  return loft_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 1}, {11, 1}, {11, 11}, {1, 11}},
                 height);
}

// The 10 mm square whose top is inset by 1 mm, 3 mm high.
solids::PlanarLoft inset_mm() {
  constexpr std::int64_t mm = 1000000;
  return loft_of({{0, 0}, {10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}},
                 {{mm, mm}, {9 * mm, mm}, {9 * mm, 9 * mm}, {mm, 9 * mm}}, 3 * mm);
}

// A square of side 100 nm whose top is the bottom moved by `offset`.
solids::PlanarLoft sheared_square(profiles::Point2 offset, std::uint64_t height) {
  std::vector<profiles::Point2> bottom{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<profiles::Point2> top;
  for (const profiles::Point2 p : bottom) top.push_back({p.x + offset.x, p.y + offset.y});
  return loft_of(bottom, top, height);
}

// The same loft listed clockwise, every id staying with its corner and its side.
solids::PlanarLoft clockwise(const solids::PlanarLoft& loft) {
  solids::PlanarLoft out;
  out.height_nm = loft.height_nm;
  const std::size_t n = loft.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    solids::LoftVertex v = loft.vertices[(n - k) % n];
    // Walking backwards, the side that leaves corner n - k is the one that started at corner n - k
    // - 1. With n = 4 the list becomes c0 with s3, c3 with s2, c2 with s1 and c1 with s0. Without
    // this step each side id would move to the neighbouring side.
    v.side_id = loft.vertices[(2 * n - k - 1) % n].side_id;
    out.vertices.push_back(std::move(v));
  }
  return out;
}

TEST(LoftStep, RefusalsComeInTheirOrder) {
  solids::PlanarLoft long_id = clockwise(inset_mm());
  long_id.vertices[2].id = std::string(33, 'k');
  struct Row {
    const char* name;
    solids::PlanarLoft loft;
    std::optional<StepError> error;
  };
  // Every row has a top that differs from its bottom, so none takes the prism path. The offset
  // (6000000, 8000000) is exactly 10000000 nm long, 10^6 times the height of 10, and passes. One
  // more nanometre in y is refused at c0, the first of four corners that all move alike.
  const std::vector<Row> rows = {
      {"height 9", shifted_square(9), StepError{26, {}, {}}},
      {"height 10", shifted_square(10), std::nullopt},
      {"a top edge of 8 nm", inset_square(10), StepError{31, "s0", {}}},
      {"a 9 nm bottom edge",
       loft_of({{0, 0}, {9, 0}, {9, 100}, {0, 100}}, {{0, 0}, {9, 0}, {9, 50}, {0, 50}}, 20),
       StepError{31, "s0", {}}},
      {"a 10 nm bottom edge",
       loft_of({{0, 0}, {10, 0}, {10, 100}, {0, 100}}, {{0, 0}, {10, 0}, {10, 50}, {0, 50}}, 20),
       std::nullopt},
      {"an offset of 10^6 times the height", sheared_square({6000000, 8000000}, 10), std::nullopt},
      {"an offset just beyond it", sheared_square({6000000, 8000001}, 10), StepError{22, "c0", {}}},
      {"a 33-byte corner id", long_id,
       StepError{24, {}, solids::LoftError{solids::loft_error::BadId{std::string(33, 'k')}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto result = write_loft_step(row.loft);
    if (row.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *row.error);
    } else {
      EXPECT_TRUE(result.has_value()) << int(result.error().code);
    }
  }
}

TEST(LoftStep, StraightLoftIsTheExportOfItsProfile) {
  const solids::PlanarLoft loft = sheared_square({0, 0}, 1000);
  const auto profile = loft_prism_profile(loft);
  ASSERT_TRUE(profile.has_value());
  const auto expected =
      operation_to_step(jobs::make_operation<jobs::OperationKind::profile>(*profile));
  ASSERT_TRUE(expected.has_value());
  const auto result = write_loft_step(loft);
  ASSERT_TRUE(result.has_value());
  // The whole export has to match, so a straight loft and the profile job made from it share text,
  // digest and near pair.
  EXPECT_EQ(*result, *expected);
  EXPECT_EQ(hash_planar_loft(loft), expected->input_sha256);
  EXPECT_EQ(loft_prism_profile(inset_square(3)), std::nullopt);
}

TEST(LoftStep, SidePlaneIsTheCrossProductOfEdgeAndRise) {
  // The height of 70 nm shows up in the normal: (10, 0, 0) x (1, 1, 70) = (0, -700, 10), which
  // points out of the square. The expected text keeps the common factor 10, so a writer that
  // reduced the vector would fail here.
  const std::uint64_t h = 7;
  const auto result = write_loft_step(shifted_square(10 * h));
  ASSERT_TRUE(result.has_value());
  const auto entities = entities_of(result->step);
  std::vector<std::string> order;
  std::string first_placement;
  for (const auto& [number, entity] : entities) {
    // Index 15 is the first character after the opening quote, so the substring up to the next
    // quote is the face's name.
    if (entity.starts_with("ADVANCED_FACE("))
      order.push_back(entity.substr(15, entity.find('\'', 15) - 15));
    if (first_placement.empty() && entity.starts_with("AXIS2_PLACEMENT_3D(")) {
      first_placement = entity;
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"s0", "s1", "s2", "s3", "cap:bottom", "cap:top"}));
  // The first side runs from (0, 0) to (10, 0); its corner rises by (1, 1) over 70 nm.
  const std::size_t normal_at = first_placement.find(",#", first_placement.find(",#") + 2) + 2;
  // The placement's second reference is the normal, and stoull stops at the comma after its
  // digits. The x direction is expected under the very next number.
  const std::uint64_t normal = std::stoull(first_placement.substr(normal_at));
  EXPECT_EQ(entities.at(normal), "DIRECTION('',(0.,-700.,10.));");
  EXPECT_EQ(entities.at(normal + 1), "DIRECTION('',(10.,0.,0.));");
}

TEST(LoftStep, ClockwiseLoftWritesTheSameBytes) {
  const solids::PlanarLoft ccw = inset_mm();
  const auto a = write_loft_step(ccw);
  const auto b = write_loft_step(clockwise(ccw));
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_EQ(*a, *b);
}

TEST(LoftStep, DigestOfASlantedLoftIsItsOwnEncoding) {
  // Python's hashlib over "hv1/planar-loft/1", a zero byte, the height and count (u64 LE) and
  // per corner its ids with one length byte each and its points (i64 LE).
  EXPECT_EQ(hash_planar_loft(inset_square(3)),
            "5269d103b67f2e76718c99f15e7b10cdeb7fbc366cc9476a29d4ac08ce58516b");
}

TEST(LoftStep, NearPairNamesTheCornerAndTheSide) {
  // A notch: corner c3 at (50, 5) stays 5 nm from the bottom side s0 at every height.
  const solids::PlanarLoft notch = loft_of({{0, 0}, {100, 0}, {100, 100}, {50, 5}, {0, 100}},
                                           {{0, 0}, {100, 0}, {100, 100}, {50, 5}, {0, 100}}, 50);
  // The test is strict: a gap of 5 nm is closer than 10 but not closer than 5.
  EXPECT_EQ(loft_near_pair(notch, 10), (NearPair{"c3", "s0"}));
  EXPECT_EQ(loft_near_pair(notch, 5), std::nullopt);
  EXPECT_EQ(loft_near_pair(notch, 0), std::nullopt);
}

}  // namespace
}  // namespace hv::step
