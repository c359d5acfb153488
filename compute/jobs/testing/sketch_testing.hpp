// Builders and a random generator of sketches, shared by the sketch tests and benchmarks.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compute/jobs/sketch.hpp"

namespace hv::jobs::internal {

inline Point point(std::string id, std::int64_t x, std::int64_t y) {
  return {std::move(id), {x, y}};
}

inline Constraint fixed(std::string id, Axis axis, std::string p, std::int64_t at) {
  return {std::move(id), {Relation::Fixed{axis, std::move(p), at}}};
}
inline Constraint horizontal(std::string id, std::string a, std::string b) {
  return {std::move(id), {Relation::Horizontal{std::move(a), std::move(b)}}};
}
inline Constraint vertical(std::string id, std::string a, std::string b) {
  return {std::move(id), {Relation::Vertical{std::move(a), std::move(b)}}};
}
inline Constraint coincident(std::string id, std::string a, std::string b) {
  return {std::move(id), {Relation::Coincident{std::move(a), std::move(b)}}};
}
inline Constraint offset(std::string id, Axis axis, std::string a, std::string b,
                         std::int64_t delta) {
  return {std::move(id), {Relation::Offset{axis, std::move(a), std::move(b), delta}}};
}

// A random sketch and one hidden position per point (in list order) on which its relations hold,
// except for the `noise` relations of every 1000 whose value is nudged off by 1 to 3 nm. The
// points fall into `clusters` runs of neighbours and relations stay inside a cluster; only the
// first `grounded` clusters get fixed relations, so the others stay free.
// Two points, one fixed, the other 30 nm to its right on the same line: the sketch job that the
// worker's and the client's tests both send.
inline Sketch two_point_sketch() {
  return Sketch{{{"A", {0, 0}}, {"B", {25, 4}}},
                {{"c1", Relation{relations::Fixed{Axis::x, "A", 0}}},
                 {"c2", Relation{relations::Fixed{Axis::y, "A", 0}}},
                 {"c3", Relation{relations::Offset{Axis::x, "A", "B", 30}}},
                 {"c4", Relation{relations::Horizontal{"A", "B"}}}},
                std::nullopt};
}

struct RandomSketch {
  Sketch sketch;
  std::vector<std::array<std::int64_t, 2>> truth;
};

struct RandomShape {
  std::size_t points = 1;
  std::size_t constraints = 0;
  std::size_t clusters = 1;
  std::size_t grounded = 1;
  int noise = 0;
  std::int64_t spread = 1000000;
  bool drag = false;
};

inline RandomSketch random_sketch(std::mt19937_64& rng, const RandomShape& shape) {
  RandomSketch out;
  const std::size_t n = shape.points;
  const std::size_t clusters = std::clamp<std::size_t>(shape.clusters, 1, n);
  const auto uniform = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  const auto below = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
  };
  // Few distinct hidden values per axis, so that many pairs share an x or a y.
  std::vector<std::int64_t> rows(2 + n / 8);
  std::vector<std::int64_t> columns(2 + n / 8);
  for (auto& v : rows) v = uniform(-shape.spread, shape.spread);
  for (auto& v : columns) v = uniform(-shape.spread, shape.spread);
  // Ids like P1, P10 and P2 make the byte order differ from the numeric one.
  for (std::size_t i = 0; i < n; ++i) {
    out.sketch.points.push_back(point(std::string("P").append(std::to_string(i)),
                                      uniform(-shape.spread, shape.spread),
                                      uniform(-shape.spread, shape.spread)));
    out.truth.push_back({columns[below(columns.size())], rows[below(rows.size())]});
  }
  const auto cluster_of = [&](std::size_t i) { return i * clusters / n; };
  const auto noisy = [&] { return uniform(0, 999) < shape.noise; };
  for (std::size_t i = 0; i < shape.constraints; ++i) {
    const std::size_t a = below(n);
    const std::size_t cluster = cluster_of(a);
    std::size_t lo = a;
    std::size_t hi = a;
    while (lo > 0 && cluster_of(lo - 1) == cluster) --lo;
    while (hi + 1 < n && cluster_of(hi + 1) == cluster) ++hi;
    const std::size_t b = lo + below(hi - lo + 1);
    const std::string& ia = out.sketch.points[a].id;
    const std::string& ib = out.sketch.points[b].id;
    const auto& ta = out.truth[a];
    const auto& tb = out.truth[b];
    const Axis axis = (rng() & 1) != 0 ? Axis::y : Axis::x;
    const std::size_t k = axis == Axis::x ? 0 : 1;
    const std::int64_t nudge = noisy() ? uniform(1, 3) : 0;
    std::string id = std::string("c").append(std::to_string(i));
    int kind = static_cast<int>(below(5));
    if (kind == 0 && cluster_of(a) >= shape.grounded) kind = 4;
    if (kind == 1 && ta[1] != tb[1] && nudge == 0) kind = 4;
    if (kind == 2 && ta[0] != tb[0] && nudge == 0) kind = 4;
    if (kind == 3 && ta != tb && nudge == 0) kind = 4;
    switch (kind) {
      case 0:
        out.sketch.constraints.push_back(fixed(std::move(id), axis, ia, ta[k] + nudge));
        break;
      case 1:
        out.sketch.constraints.push_back(horizontal(std::move(id), ia, ib));
        break;
      case 2:
        out.sketch.constraints.push_back(vertical(std::move(id), ia, ib));
        break;
      case 3:
        out.sketch.constraints.push_back(coincident(std::move(id), ia, ib));
        break;
      default:
        out.sketch.constraints.push_back(
            offset(std::move(id), axis, ia, ib, tb[k] - ta[k] + nudge));
        break;
    }
  }
  if (shape.drag) {
    out.sketch.drag =
        Drag{out.sketch.points[below(n)].id,
             {uniform(-shape.spread, shape.spread), uniform(-shape.spread, shape.spread)}};
  }
  return out;
}

// The same sketch with its points and constraints in a random order.
inline Sketch shuffled(const Sketch& sketch, std::mt19937_64& rng) {
  Sketch copy = sketch;
  std::shuffle(copy.points.begin(), copy.points.end(), rng);
  std::shuffle(copy.constraints.begin(), copy.constraints.end(), rng);
  return copy;
}

}  // namespace hv::jobs::internal
