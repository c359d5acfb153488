/*
 * Checks both row builders against complete rows, so kind, number, title and description are
 * compared together. Each test also covers the case that gives no row.
 */
#include "workbench/sketch/panels/entity_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "workbench/sketch/testing/sketch_builder.hpp"

namespace hv::panels {
namespace {

using sketch::Entity;
using sketch::EntityKind;
using sketch::PartSketch;
using sketch::Point;
using sketch::internal::SketchBuilder;

constexpr std::int64_t kMm = 1'000'000;
constexpr std::uint64_t kUMm = 1'000'000;

TEST(EntityRows, EntityListRows) {
  SketchBuilder b;
  b.rectangle(0, 0, 40 * kUMm, 20 * kUMm);
  b.circle(5 * kMm, 0, 12'500'000);
  const PartSketch& s = b.sketch();
  EXPECT_EQ(entity_list_row(s.entities, s.entities[0]),
            (EntityRow{EntityKind::rectangle, 1, "R1 · rectangle",
                       "R1 · rectangle 40 × 20 mm at (0, 0) mm"}));
  EXPECT_EQ(
      entity_list_row(s.entities, s.entities[1]),
      (EntityRow{EntityKind::circle, 2, "C2 · circle", "C2 · circle Ø 12.5 mm at (5, 0) mm"}));
  // The entity is valid by itself, but its number 7 is absent from a list holding 1 and 2.
  const Entity missing{7, Point{{0, 0}}};
  EXPECT_EQ(entity_list_row(s.entities, missing), std::nullopt);
}

TEST(EntityRows, TheCenterlineRowNamesItsEnds) {
  PartSketch s;
  EXPECT_EQ(centerline_list_row(s), std::nullopt);
  s.last_id = 9;
  // The ends are -10 mm and 100.5 mm, which covers a negative and a fractional coordinate. The
  // number 9 must show up both in the row and in its title.
  s.centerline = sketch::Centerline{9, -10 * kMm, 100'500'000};
  EXPECT_EQ(centerline_list_row(s),
            (EntityRow{EntityKind::centerline, 9, "CL9 · centerline",
                       "CL9 · centerline from (0, -10) mm to (0, 100.5) mm"}));
}

}  // namespace
}  // namespace hv::panels
