// Tests and benchmarks only: the 80 × 40 × 10 mm plate whose features the tests build, and the
// plate with the machined features of the smoke run.
#pragma once

#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "workbench/sketch/content.hpp"
#include "workbench/sketch/features.hpp"

namespace hv::session::testing {

using sketch::Feature;
using sketch::FeatureShape;
using sketch::PointRef;
using sketch::WhichCorner;

inline constexpr std::int64_t kNm = 1'000'000;  // one millimetre

// The 80 × 40 plate, 10 mm deep: outline R1; holes C2 (15, 20) and C3 (65, 20), Ø6; the pocket
// outline R4 (x 30 to 50, y 28 to 36); the hole C5 (47, 14), Ø3. Without features every inner
// loop is cut through: 32,000 − 1,600 − 202.5π mm³.
inline sketch::Content plate(std::vector<FeatureShape> shapes = {}) {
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
    feature.name = sketch::next_feature_name(content.features, feature.kind());
    content.features.features.push_back(std::move(feature));
  }
  return content;
}

inline constexpr double kBase = 30'400 - 202.5 * std::numbers::pi;

inline sketch::Fillet outline_fillets(std::uint64_t radius) {
  sketch::Fillet fillet;
  for (const WhichCorner c : {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
    fillet.corners.push_back({PointRef::corner_of(1, c), radius});
  }
  return fillet;
}

inline sketch::Hole counterbored(std::vector<sketch::EntityId> circles) {
  return sketch::Hole{std::move(circles), sketch::HoleEnd::counterbore, 0,
                      sketch::CounterboreSpec{10 * kNm, 4 * kNm, sketch::Face::top}};
}

inline sketch::CircularPattern six_about_the_centre(std::string source) {
  return sketch::CircularPattern{{std::move(source)}, 6, {40 * kNm, 14 * kNm}, {}};
}

// The smoke plate: rounded corners, counterbored holes, a 3 mm pocket and a ring of six holes.
inline sketch::Content smoke_plate() {
  return plate({outline_fillets(5 * kNm), counterbored({2, 3}), sketch::CutExtrude{4, 3 * kNm, 0},
                sketch::Hole{{5}}, six_about_the_centre("Hole2")});
}

// The smoke plate's volume, 30,520 − 193π mm³.
inline constexpr double kSmokePlateVolume = 30'520 - 193 * std::numbers::pi;

}  // namespace hv::session::testing
