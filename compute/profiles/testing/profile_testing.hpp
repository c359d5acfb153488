// Builders of profiles and a random generator of profiles with many holes, shared by the profile
// tests, benchmarks and fuzz targets.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/profile.hpp"
#include "platform/check.hpp"

namespace hv::profiles::internal {

// A polygon whose edge ids are `prefix` followed by the edge index.
inline Contour polygon(std::vector<Point2> vertices, const std::string& prefix) {
  Polygon p;
  p.vertices_nm = std::move(vertices);
  for (std::size_t i = 0; i < p.vertices_nm.size(); ++i) {
    p.edge_ids.push_back(prefix + std::to_string(i));
  }
  return Contour{std::move(p)};
}

inline Contour circle(std::string id, Point2 center, std::int64_t diameter) {
  return Contour{Circle{std::move(id), center, diameter}};
}

// The axis-parallel rectangle from (x0, y0) to (x1, y1), counter-clockwise from (x0, y0).
inline Contour rectangle(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                         const std::string& prefix) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, prefix);
}

// `count` points of the sampled circle of diameter `diameter` about `center`, evenly picked:
// a convex ring that validates for any count up to the circle's sample count.
inline std::vector<Point2> round_ring(Point2 center, std::uint64_t diameter, std::size_t count) {
  const std::vector<Point2> samples = sample_circle(diameter);
  std::vector<Point2> ring;
  for (std::size_t i = 0; i < count; ++i) {
    const Point2 s = samples[i * samples.size() / count];
    ring.push_back({center.x + s.x, center.y + s.y});
  }
  return ring;
}

inline ProfileBoundary boundary(Contour contour) { return ProfileBoundary{std::move(contour)}; }

// The wire slot from centre `a` to centre `b` whose ids are `id` followed by "p0", "p1" (the
// centres), "e0", "e1" (the end walls), "lo" and "hi" (the sides). The slot must be valid.
inline WireSlot slot(const std::string& id, Point2 a, Point2 b, std::int64_t diameter) {
  auto made = WireSlot::validate({End{id + "p0", a, id + "e0"}, End{id + "p1", b, id + "e1"}},
                                 {id + "lo", id + "hi"}, diameter);
  HV_CHECK(made.has_value(), "test slot is valid");
  return std::move(*made);
}

// A profile of `holes` holes laid out on a grid inside a large square or circle outline: squares
// given either way round, circles and a few slots, each jittered inside its cell. With
// `clash` set, about one hole in twenty is moved onto a neighbour, so that validation fails at
// a random place.
struct RandomProfileShape {
  std::size_t holes = 40;
  bool clash = false;
  bool slots = true;
  bool circle_outline = false;
};

inline ProfileV2 random_profile(std::mt19937_64& rng, const RandomProfileShape& shape) {
  const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  constexpr std::int64_t kCell = 400000;
  std::size_t side = 1;
  while (side * side < shape.holes) ++side;
  const std::int64_t span = static_cast<std::int64_t>(side) * kCell;
  ProfileV2 profile;
  profile.depth_nm = 1000000;
  if (shape.circle_outline) {
    // The grid's corners lie within span·0.71 of its centre.
    profile.outer = boundary(circle("outline", {span / 2, span / 2}, span * 3 / 2));
  } else {
    profile.outer = boundary(rectangle(-kCell, -kCell, span + kCell, span + kCell, "o"));
  }
  for (std::size_t k = 0; k < shape.holes; ++k) {
    const std::string id = "h" + std::to_string(k) + "_";
    std::int64_t x = static_cast<std::int64_t>(k % side) * kCell + kCell / 2;
    std::int64_t y = static_cast<std::int64_t>(k / side) * kCell + kCell / 2;
    if (shape.clash && uniform(0, 19) == 0) {
      x += uniform(-kCell, kCell);
      y += uniform(-kCell, kCell);
    } else {
      x += uniform(-20000, 20000);
      y += uniform(-20000, 20000);
    }
    const std::int64_t r = uniform(30000, 150000);
    switch (uniform(0, shape.slots ? 3 : 2)) {
      case 0:
        profile.holes.push_back(boundary(rectangle(x - r, y - r, x + r, y + r, id)));
        break;
      case 1:
        profile.holes.push_back(
            boundary(polygon({{x - r, y - r}, {x - r, y + r}, {x + r, y}}, id)));
        break;
      case 2:
        profile.holes.push_back(boundary(circle(id + "c", {x, y}, 2 * r)));
        break;
      default: {
        auto slot = WireSlot::validate(
            {End{id + "p0", {x - r / 2, y}, id + "e0"}, End{id + "p1", {x + r / 2, y}, id + "e1"}},
            {id + "lo", id + "hi"}, r);
        profile.holes.push_back(ProfileBoundary{std::move(*slot)});
        break;
      }
    }
  }
  return profile;
}

}  // namespace hv::profiles::internal
