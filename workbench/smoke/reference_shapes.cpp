/*
 * Keeps three constant shapes, each built on first use and returned by reference, and derives a
 * section area and a sketch from them; the figures are written out beside the corners and circles,
 * so a change to one needs the other.
 */
#include "workbench/smoke/reference_shapes.hpp"

#include <numbers>

namespace hv::smoke {
namespace {

constexpr std::uint64_t kNmPerMm = 1'000'000;

}  // namespace

const ReferenceShape& bracket_shape() {
  // The doubled area is 2 × 1,200 mm² at 10^12 nm² each; the holes give -(6² + 8²) = -100 mm², and
  // a quarter of that is the -25.
  static const ReferenceShape shape{
      {"bracket",
       {{100, 50}, {160, 50}, {160, 60}, {120, 60}, {120, 90}, {100, 90}},
       {},
       {{140, 55, 6 * kNmPerMm}, {110, 75, 8 * kNmPerMm}}},
      2'400'000'000'000'000,
      -100'000'000'000'000,
      1'200,
      -25};
  return shape;
}

const ReferenceShape& annulus_shape() {
  static const ReferenceShape shape{
      {"annulus", {}, {}, {{30, 30, 40 * kNmPerMm}, {30, 30, 20 * kNmPerMm}}},
      0,
      1'200'000'000'000'000,
      0,
      300};
  return shape;
}

const ReferenceShape& dimensioned_bracket_shape() {
  static const ReferenceShape shape{
      {"dimensioned bracket",
       {{-40, -30}, {40, -30}, {40, -8}, {-14, -8}, {-14, 30}, {-40, 30}},
       {},
       {{-27, 17, 12 * kNmPerMm}, {27, -19, 10 * kNmPerMm}}},
      5'496'000'000'000'000,
      -244'000'000'000'000,
      2'748,
      -61};
  return shape;
}

double section_area_mm2(const ReferenceShape& shape) {
  return shape.polygon_area_mm2 + shape.pi_multiple * std::numbers::pi;
}

std::expected<sketch::PartSketch, sketch::SketchError> reference_sketch(const ReferenceShape& shape) {
  return sketch::sketch_polygon_from_mm(shape.sketch);
}

}  // namespace hv::smoke
