// "Many" profiles (more than 32 holes) at the edges of their limits, for the tests, fuzz seeds
// and benchmarks of the profile_many job.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "compute/profiles/profile.hpp"
#include "compute/profiles/testing/profile_testing.hpp"

namespace hv::profiles::internal {

inline constexpr std::int64_t kMetre = 1000000000;

// 33 holes inside a 1.8 km square (4 vertices): circles of 16384, 8192, 4096, 2048 and 1024
// samples, 27 circles of 32, and a polygon of `polygon_vertices` taken from a circle of 512
// samples; 155 make a section of exactly 32767 vertices.
inline ProfileV2 many_profile_of_vertices(std::size_t polygon_vertices) {
  ProfileV2 p{
      boundary(rectangle(-900 * kMetre, -900 * kMetre, 900 * kMetre, 900 * kMetre, "o")), {}, 5000};
  const auto add = [&p](std::string id, Point2 centre, std::int64_t diameter) {
    p.holes.push_back(boundary(circle(std::move(id), centre, diameter)));
  };
  add("c16384", {-500 * kMetre, -500 * kMetre}, 300 * kMetre);
  add("c8192", {-500 * kMetre, 300 * kMetre}, 100 * kMetre);
  add("c4096", {0, 0}, 30 * kMetre);
  add("c2048", {200 * kMetre, 0}, 8 * kMetre);
  add("c1024", {300 * kMetre, 0}, 3 * kMetre / 2);
  p.holes.push_back(
      boundary(polygon(round_ring({400 * kMetre, 0}, kMetre / 2, polygon_vertices), "q")));
  for (std::int64_t k = 0; k < 27; ++k) {
    add("s" + std::to_string(k), {500 * kMetre + k * 10 * kMetre, 500 * kMetre}, 1000000);
  }
  return p;
}

// 33 holes whose sample total is 40000: hole 1 a circle of 4096 samples, hole 2 one of 32768
// (where the running total first passes 32767), one of 2048, 29 circles of 32 and a polygon of
// 156 vertices.
inline ProfileV2 many_profile_of_40000() {
  ProfileV2 p{
      boundary(rectangle(-900 * kMetre, -900 * kMetre, 900 * kMetre, 900 * kMetre, "o")), {}, 5000};
  const auto add = [&p](std::string id, Point2 centre, std::int64_t diameter) {
    p.holes.push_back(boundary(circle(std::move(id), centre, diameter)));
  };
  add("c4096", {0, 0}, 30 * kMetre);
  add("c32768", {-450 * kMetre, -450 * kMetre}, 600 * kMetre);
  add("c2048", {200 * kMetre, 0}, 8 * kMetre);
  p.holes.push_back(boundary(polygon(round_ring({400 * kMetre, 0}, kMetre / 2, 156), "q")));
  for (std::int64_t k = 0; k < 29; ++k) {
    add("s" + std::to_string(k), {500 * kMetre + k * 10 * kMetre, 500 * kMetre}, 1000000);
  }
  return p;
}

// The largest "many" profile: 512 holes and 32767 vertices. A 700 mm square with a 23 × 23 grid
// of 30 mm cells holding 170 circles of 128 samples, 341 of 32 and one polygon of 91 vertices.
inline ProfileV2 largest_many_profile() {
  constexpr std::int64_t kCell = 30000000;
  ProfileV2 p{
      boundary(rectangle(0, 0, 23 * kCell + kCell / 2, 23 * kCell + kCell / 2, "o")), {}, 5000};
  for (std::int64_t k = 0; k < 512; ++k) {
    const Point2 centre{(k % 23) * kCell + kCell, (k / 23) * kCell + kCell};
    if (k == 511) {
      p.holes.push_back(boundary(polygon(round_ring(centre, 20000000, 91), "q")));
    } else if (k < 170) {
      p.holes.push_back(boundary(circle("b" + std::to_string(k), centre, 20000000)));
    } else {
      p.holes.push_back(boundary(circle("s" + std::to_string(k), centre, 1000000)));
    }
  }
  return p;
}

}  // namespace hv::profiles::internal
