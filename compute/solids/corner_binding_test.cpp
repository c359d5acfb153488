#include "compute/solids/corner_binding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compute/solids/testing/corner_testing.hpp"

namespace hv::solids {
namespace {

using internal::fillet;
using internal::kMm;
using internal::l_profile;
using internal::rectangle;
using internal::reversed;
using internal::square_profile;
using profiles::internal::boundary;

// A 100 mm square with a 20 mm square hole in its middle.
profiles::ProfileV2 framed(bool hole_clockwise) {
  profiles::Polygon hole = rectangle({40 * kMm, 40 * kMm}, {60 * kMm, 60 * kMm}, "h");
  if (hole_clockwise) hole = reversed(std::move(hole));
  return internal::profile(boundary(rectangle({0, 0}, {100 * kMm, 100 * kMm}, "")),
                           {boundary(std::move(hole))});
}

// A square outline and 124 square holes: 500 polygon edges in all.
profiles::ProfileV2 many_edges() {
  std::vector<profiles::ProfileBoundary> holes;
  for (int i = 0; i < 124; ++i) {
    const profiles::Point2 lo{(i % 12) * 8 * kMm + 2 * kMm, (i / 12) * 8 * kMm + 2 * kMm};
    holes.push_back(
        boundary(rectangle(lo, {lo.x + 4 * kMm, lo.y + 4 * kMm}, "h" + std::to_string(i) + "-")));
  }
  return internal::profile(boundary(rectangle({0, 0}, {100 * kMm, 100 * kMm}, "")),
                           std::move(holes));
}

// Fillets on the first `count` holes of many_edges, each on its lower left corner.
std::vector<CornerFillet> hole_fillets(int count) {
  std::vector<CornerFillet> fillets;
  for (int i = 0; i < count; ++i) {
    const std::string p = "h" + std::to_string(i) + "-";
    fillets.push_back(fillet(p + "l", p + "b", "f" + std::to_string(i), kMm,
                             profiles::Role::opening, Sense::concave));
  }
  return fillets;
}

using Bound = std::vector<CornerKey>;

TEST(CornerBinding, Table) {
  const profiles::ProfileV2 slanted = internal::profile(
      boundary(profiles::Polygon{{{0, 0}, {10 * kMm, 0}, {0, 10 * kMm}}, {"a", "b", "c"}}));
  const profiles::ProfileV2 square_cw =
      internal::profile(boundary(reversed(rectangle({0, 0}, {10 * kMm, 10 * kMm}, ""))));
  const auto all_four = [](profiles::Role role, Sense sense, std::string p) {
    return std::vector<CornerFillet>{fillet(p + "l", p + "b", "f0", kMm, role, sense),
                                     fillet(p + "b", p + "r", "f1", kMm, role, sense),
                                     fillet(p + "r", p + "t", "f2", kMm, role, sense),
                                     fillet(p + "t", p + "l", "f3", kMm, role, sense)};
  };
  const Corner hole_corner{{"hb", "hr"}, profiles::Role::opening, Sense::convex};
  const BoundCorner hole_found{1, 1, {"hb", "hr"}, profiles::Role::opening, Sense::concave};
  const Corner outline_hole_corner{{"hb", "hr"}, profiles::Role::outline, Sense::concave};
  const BoundCorner l_found{0, 3, {"in", "up"}, profiles::Role::outline, Sense::concave};

  struct Case {
    const char* name;
    profiles::ProfileV2 profile;
    std::vector<CornerFillet> fillets;
    std::expected<Bound, CornerError> expected;
  };
  const Case cases[] = {
      {"walls in order", square_profile(), {fillet("b", "r", "f", kMm)}, Bound{{0, 1}}},
      {"walls reversed", square_profile(), {fillet("r", "b", "f", kMm)}, Bound{{0, 1}}},
      {"opposite sides",
       square_profile(),
       {fillet("t", "b", "f", kMm)},
       std::unexpected(corner_error::CornerNotFound{{"b", "t"}})},
      {"slanted corner",
       slanted,
       {fillet("b", "a", "f", kMm)},
       std::unexpected(corner_error::NotRightAngle{{"a", "b"}})},
      {"outline ccw all convex", square_profile(),
       all_four(profiles::Role::outline, Sense::convex, ""), Bound{{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"outline cw all convex", square_cw, all_four(profiles::Role::outline, Sense::convex, ""),
       Bound{{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
      {"hole ccw all concave", framed(false),
       all_four(profiles::Role::opening, Sense::concave, "h"),
       Bound{{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"hole cw all concave", framed(true), all_four(profiles::Role::opening, Sense::concave, "h"),
       Bound{{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {"hole corner called convex",
       framed(false),
       {CornerFillet{hole_corner, "f", kMm}},
       std::unexpected(corner_error::Mismatch{hole_corner, hole_found})},
      {"hole corner called outline",
       framed(false),
       {CornerFillet{outline_hole_corner, "f", kMm}},
       std::unexpected(corner_error::Mismatch{outline_hole_corner, hole_found})},
      {"L concave",
       l_profile(),
       {fillet("up", "in", "f", kMm, profiles::Role::outline, Sense::concave)},
       Bound{{0, 3}}},
      {"L called convex",
       l_profile(),
       {fillet("up", "in", "f", kMm)},
       std::unexpected(corner_error::Mismatch{
           Corner{{"up", "in"}, profiles::Role::outline, Sense::convex}, l_found})},
      {"repeated wall id",
       square_profile(),
       {fillet("b", "r", "f", kMm), fillet("t", "l", "f", kMm)},
       std::unexpected(corner_error::WallId{"f"})},
      {"wall id of an edge",
       square_profile(),
       {fillet("b", "r", "t", kMm)},
       std::unexpected(corner_error::WallId{"t"})},
      {"wall id of 33 bytes",
       square_profile(),
       {fillet("b", "r", std::string(33, 'w'), kMm)},
       std::unexpected(corner_error::WallId{std::string(33, 'w')})},
      {"wall id of 32 bytes",
       square_profile(),
       {fillet("b", "r", std::string(32, 'w'), kMm)},
       Bound{{0, 1}}},
      {"wall id with a space",
       square_profile(),
       {fillet("b", "r", "a b", kMm)},
       std::unexpected(corner_error::WallId{"a b"})},
      {"radius 0",
       square_profile(),
       {fillet("b", "r", "f", 0)},
       std::unexpected(corner_error::Radius{"f"})},
      {"radius -1",
       square_profile(),
       {fillet("b", "r", "f", -1)},
       std::unexpected(corner_error::Radius{"f"})},
      {"radius 1", square_profile(), {fillet("b", "r", "f", 1)}, Bound{{0, 1}}},
      {"same corner",
       square_profile(),
       {fillet("b", "r", "g", kMm), fillet("r", "b", "f", kMm)},
       std::unexpected(corner_error::SameCorner{"g", "f"})},
      {"radii summing to the edge",
       square_profile(),
       {fillet("b", "r", "f", 5 * kMm), fillet("l", "b", "g", 5 * kMm)},
       std::unexpected(corner_error::EdgeTooShort{"b", {"g", "f"}})},
      {"radii just below the edge",
       square_profile(),
       {fillet("b", "r", "f", 5 * kMm), fillet("l", "b", "g", 5 * kMm - 1)},
       Bound{{0, 0}, {0, 1}}},
      {"one radius as long as its edge",
       square_profile(),
       {fillet("b", "r", "f", 10 * kMm)},
       std::unexpected(corner_error::EdgeTooShort{"b", {"f"}})},
      {"500 edges and 12 fillets", many_edges(), hole_fillets(12),
       Bound{{1, 0},
             {2, 0},
             {3, 0},
             {4, 0},
             {5, 0},
             {6, 0},
             {7, 0},
             {8, 0},
             {9, 0},
             {10, 0},
             {11, 0},
             {12, 0}}},
      {"500 edges and 13 fillets", many_edges(), hole_fillets(13),
       std::unexpected(corner_error::TooMany{})},
      {"invalid profile",
       internal::profile(boundary(profiles::Polygon{{{0, 0}, {kMm, 0}}, {"a", "b"}})),
       {fillet("a", "b", "f", kMm)},
       std::unexpected(
           corner_error::Profile{{profiles::ProfileErrorKind::too_few_vertices, 0, 0, 0, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bound = bind_fillets(c.profile, c.fillets);
    ASSERT_EQ(bound.has_value(), c.expected.has_value());
    if (!bound) {
      EXPECT_EQ(bound.error(), c.expected.error());
      continue;
    }
    Bound keys;
    for (const auto& [key, bound_fillet] : *bound) {
      keys.push_back(key);
      // The binding refers to the caller's fillets.
      EXPECT_GE(bound_fillet, c.fillets.data());
      EXPECT_LT(bound_fillet, c.fillets.data() + c.fillets.size());
    }
    EXPECT_EQ(keys, *c.expected);
  }
}

TEST(CornerBinding, FindCornerReportsTheCornerFound) {
  const auto found = find_corner(l_profile(), "up", "in");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, (BoundCorner{0, 3, {"in", "up"}, profiles::Role::outline, Sense::concave}));
  // A proper prefix orders first.
  EXPECT_EQ(ordered_walls("ab", "a"), (WallPair{"a", "ab"}));
}

TEST(CornerBinding, ChordProfileCutsTheCorner) {
  const auto chorded = chord_profile(square_profile(), std::vector{fillet("r", "b", "f", 2 * kMm)});
  ASSERT_TRUE(chorded.has_value());
  const profiles::Polygon& ring =
      std::get<profiles::Polygon>(std::get<profiles::Contour>(chorded->outer));
  EXPECT_EQ(ring.vertices_nm,
            (std::vector<profiles::Point2>{
                {0, 0}, {8 * kMm, 0}, {10 * kMm, 2 * kMm}, {10 * kMm, 10 * kMm}, {0, 10 * kMm}}));
  EXPECT_EQ(ring.edge_ids, (std::vector<std::string>{"b", "f", "r", "t", "l"}));
  EXPECT_EQ(chorded->depth_nm, square_profile().depth_nm);

  // Binding refusals pass through unchanged.
  EXPECT_EQ(chord_profile(square_profile(), std::vector{fillet("r", "b", "t", kMm)}).error(),
            CornerError{corner_error::WallId{"t"}});
}

TEST(CornerBinding, ChordProfileRefusesAChordThatMeetsAHole) {
  // A hole corner whose chord would cross the outline's chord: the outline chord at (10, 0) mm
  // of radius 3 mm passes through the small hole near that corner.
  profiles::ProfileV2 p =
      internal::profile(boundary(rectangle({0, 0}, {10 * kMm, 10 * kMm}, "")),
                        {boundary(rectangle({8 * kMm, 1 * kMm}, {9'500'000, 1'500'000}, "h"))});
  const auto chorded = chord_profile(p, std::vector{fillet("b", "r", "f", 3 * kMm)});
  ASSERT_FALSE(chorded.has_value());
  ASSERT_EQ(chorded.error().index(), 10u);
  EXPECT_EQ(std::get<corner_error::ChordProfile>(chorded.error()).error.kind,
            profiles::ProfileErrorKind::touching);
}

TEST(CornerBinding, CopyFilletsChecked) {
  const std::vector<CornerFillet> fillets = {
      fillet("b", "r", "f", 10000), fillet("t", "l", "g", 9999), fillet("r", "t", "h", -20000)};
  EXPECT_EQ(copy_fillets_checked(std::span(fillets).first(1)).value(),
            std::vector<CornerFillet>(fillets.begin(), fillets.begin() + 1));
  EXPECT_EQ(copy_fillets_checked(fillets).error(), CornerError{corner_error::RadiusTooSmall{"g"}});
  EXPECT_EQ(copy_fillets_checked(std::span(fillets).subspan(2)).error(),
            CornerError{corner_error::RadiusTooSmall{"h"}});
}

}  // namespace
}  // namespace hv::solids
