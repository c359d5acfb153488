/*
 * Recomputes the figures of each reference shape from its corners and circles and compares them
 * with both the shape's own table and a second copy written here. The area sums use 128-bit
 * integers, so they are compared exactly, and the floating-point columns are then tied to them.
 * Lastly each shape is turned into a sketch and its entities are counted.
 */
#include "workbench/smoke/reference_shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "curves/bigint.hpp"

namespace hv::smoke {
namespace {

constexpr profiles::Int128 kNm = 1'000'000;

// Twice the shoelace area of the outline, in nm².
profiles::Int128 doubled_area_nm2(const sketch::MillimetreSketch& shape) {
  profiles::Int128 sum = 0;
  const auto& c = shape.corners;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto& [x0, y0] = c[i];
    // The modulo joins the last corner to the first, closing the outline. Counter-clockwise
    // corners give a positive sum, and no corners give 0.
    const auto& [x1, y1] = c[(i + 1) % c.size()];
    sum += (profiles::Int128{x0} * kNm) * (profiles::Int128{y1} * kNm) -
           (profiles::Int128{x1} * kNm) * (profiles::Int128{y0} * kNm);
  }
  return sum;
}

// A circle is a hole inside an outline, or inside a larger circle about the same centre.
profiles::Int128 signed_diameters_nm2(const sketch::MillimetreSketch& shape) {
  profiles::Int128 sum = 0;
  for (const sketch::MillimetreCircle& circle : shape.circles) {
    // With an outline present every circle counts as a hole. The annulus has none, so only its
    // smaller circle does: 40² - 20² = 1,200 mm².
    bool hole = !shape.corners.empty();
    for (const sketch::MillimetreCircle& other : shape.circles) {
      hole = hole || (other.x_mm == circle.x_mm && other.y_mm == circle.y_mm &&
                      other.diameter_nm > circle.diameter_nm);
    }
    const profiles::Int128 squared = profiles::Int128{circle.diameter_nm} * circle.diameter_nm;
    sum += hole ? -squared : squared;
  }
  return sum;
}

TEST(ReferenceShapes, TheTablesHoldTheirFigures) {
  struct Row {
    const ReferenceShape& shape;
    const char* name;
    profiles::Int128 twice;
    profiles::Int128 squared;
    double section_mm2;
    std::size_t entities;
  };
  const Row rows[] = {
      {bracket_shape(), "bracket", 2'400'000'000'000'000, -100'000'000'000'000, 1'121.460183660255, 14},
      {annulus_shape(), "annulus", 0, 1'200'000'000'000'000, 942.4777960769379, 2},
      {dimensioned_bracket_shape(), "dimensioned bracket", 5'496'000'000'000'000,
       -244'000'000'000'000, 2'748 - 61 * std::numbers::pi, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.shape.sketch.name, row.name);
    EXPECT_EQ(doubled_area_nm2(row.shape.sketch), row.twice);
    EXPECT_EQ(row.shape.polygon_twice_nm2, row.twice) << curves::decimal_text(row.shape.polygon_twice_nm2);
    EXPECT_EQ(signed_diameters_nm2(row.shape.sketch), row.squared);
    EXPECT_EQ(row.shape.diameter_squared_nm2, row.squared);
    // The area columns agree with the integers: twice / 2 mm², and π/4 of the squared diameters.
    EXPECT_EQ(row.shape.polygon_area_mm2 * 2e12, static_cast<double>(row.twice));
    EXPECT_EQ(row.shape.pi_multiple * 4e12, static_cast<double>(row.squared));
    // π makes this figure inexact, hence a relative tolerance instead of equality.
    EXPECT_NEAR(section_area_mm2(row.shape), row.section_mm2, row.section_mm2 * 1e-15);
    const auto sketch = reference_sketch(row.shape);
    ASSERT_TRUE(sketch.has_value());
    // The annulus has its 2 circles alone; a six-corner outline adds 12 entities to its two
    // circles, making 14.
    EXPECT_EQ(sketch->entities.size(), row.entities);
    EXPECT_EQ(sketch->last_id, row.entities);
    EXPECT_TRUE(sketch->relations.empty());
  }
}

}  // namespace
}  // namespace hv::smoke
