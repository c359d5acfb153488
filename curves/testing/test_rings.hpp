// Ring builders and named regions for the curve tests and benchmarks: closed paths of lines and
// arcs from a list of vertices, regions assembled from such paths, and the regions the sampling,
// validity and boundary tests share.
//
// Names are generated from a prefix: edges "<prefix><letter><k>" (the letter "e" unless given),
// points "<prefix>p<k>" and through points "<prefix>v<k>", so rings built with different prefixes
// never share a wall name. A path or region that fails validation is a fault of the test itself:
// its debug text goes to stderr and std::expected::value() throws.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "curves/path.hpp"
#include "curves/region.hpp"
#include "curves/sample.hpp"
#include "platform/check.hpp"

namespace hv::curves::internal {

class RingBuilder {
 public:
  RingBuilder(std::string prefix, Pair64 start, char edge_letter = 'e')
      : prefix_(std::move(prefix)), start_(start), edge_letter_(edge_letter) {
    points_.push_back(named(start));
  }

  // A line from the current point to `to`; reaching the start closes the ring.
  RingBuilder& line(Pair64 to) {
    NamedPoint end = named(to);
    specs_.push_back({EdgeSpec::Line{edge_name(), points_.back(), end}});
    points_.push_back(std::move(end));
    return *this;
  }

  // An arc about twice_center / 2 to `to`, in the given sense.
  RingBuilder& arc(Pair64 to, Pair64 twice_center, bool clockwise) {
    NamedPoint end = named(to);
    specs_.push_back({EdgeSpec::Arc{edge_name(), points_.back(), end,
                                    ArcShape{ArcShape::Center{twice_center, clockwise}}}});
    points_.push_back(std::move(end));
    return *this;
  }

  // The arc through `via` to `to`.
  RingBuilder& through(Pair64 to, Pair64 via) {
    NamedPoint end = named(to);
    NamedPoint mid{prefix_ + "v" + std::to_string(specs_.size()), via};
    specs_.push_back({EdgeSpec::Arc{edge_name(), points_.back(), end,
                                    ArcShape{ArcShape::Through{std::move(mid)}}}});
    points_.push_back(std::move(end));
    return *this;
  }

  [[nodiscard]] CurvePath path(bool closed = true) const {
    auto built = build_path(specs_, closed);
    if (!built)
      std::fprintf(stderr, "ring %s: %s\n", prefix_.c_str(), debug_text(built.error()).c_str());
    return std::move(built).value();
  }

 private:
  std::string edge_name() const { return prefix_ + edge_letter_ + std::to_string(specs_.size()); }

  NamedPoint named(Pair64 p) const {
    if (!points_.empty() && p == start_) return points_.front();
    return NamedPoint{prefix_ + "p" + std::to_string(points_.size()), p};
  }

  std::string prefix_;
  Pair64 start_;
  char edge_letter_;
  std::vector<NamedPoint> points_;
  std::vector<EdgeSpec> specs_;
};

// A closed polygon of lines through `vertices` in order.
[[nodiscard]] inline CurvePath polygon(const std::string& prefix,
                                       const std::vector<Pair64>& vertices) {
  RingBuilder ring(prefix, vertices.front());
  for (std::size_t i = 1; i < vertices.size(); ++i) ring.line(vertices[i]);
  ring.line(vertices.front());
  return ring.path();
}

// The axis-aligned rectangle from (x0, y0) to (x1, y1), counter-clockwise from (x0, y0) (or
// clockwise when `clockwise`).
[[nodiscard]] inline CurvePath rectangle(const std::string& prefix, std::int64_t x0,
                                         std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                         bool clockwise = false) {
  if (clockwise) return polygon(prefix, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
  return polygon(prefix, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A vertex of a ring given as a list: the edge that leaves it is a line to the next vertex, or
// an arc to it about twice_center / 2.
struct RingVertex {
  RingVertex(Pair64 p) : position(p) {}
  RingVertex(Pair64 p, std::optional<ArcShape::Center> a) : position(p), arc(a) {}
  Pair64 position;
  std::optional<ArcShape::Center> arc;
};

// A counter-clockwise (clockwise = false) or clockwise arc about twice_center / 2.
[[nodiscard]] inline std::optional<ArcShape::Center> about(Pair64 twice_center,
                                                           bool clockwise = false) {
  return ArcShape::Center{twice_center, clockwise};
}

// The validated closed ring through `vertices`; walls are named prefix + "w" + i and points
// prefix + "p" + i.
[[nodiscard]] inline CurvePath ring(const std::vector<RingVertex>& vertices,
                                    const std::string& prefix = "") {
  HV_CHECK(!vertices.empty(), "test ring");
  RingBuilder builder(prefix, vertices.front().position, 'w');
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Pair64 to = vertices[(i + 1) % vertices.size()].position;
    if (vertices[i].arc) {
      builder.arc(to, vertices[i].arc->twice_center_nm, vertices[i].arc->clockwise);
    } else {
      builder.line(to);
    }
  }
  return builder.path();
}

// The region of the given outline and openings.
[[nodiscard]] inline Region region_from(CurvePath outline, std::vector<CurvePath> openings = {}) {
  auto built = build_region(std::move(outline), std::move(openings));
  if (!built) std::fprintf(stderr, "region: %s\n", debug_text(built.error()).c_str());
  return std::move(built).value();
}

// The region of the given rings, outline first.
[[nodiscard]] inline Region region_of(std::vector<CurvePath> rings) {
  HV_CHECK(!rings.empty(), "test region");
  CurvePath outline = std::move(rings.front());
  rings.erase(rings.begin());
  return region_from(std::move(outline), std::move(rings));
}

// A disc of two half circles about (cx, cy).
[[nodiscard]] inline CurvePath disc(const std::string& prefix, std::int64_t cx, std::int64_t cy,
                                    std::int64_t r, bool clockwise) {
  return RingBuilder(prefix, {cx + r, cy})
      .arc({cx - r, cy}, {2 * cx, 2 * cy}, clockwise)
      .arc({cx + r, cy}, {2 * cx, 2 * cy}, clockwise)
      .path();
}

// A slot of width 2w from (x0, y) to (x1, y) with round ends.
[[nodiscard]] inline CurvePath slot(const std::string& prefix, std::int64_t x0, std::int64_t x1,
                                    std::int64_t y, std::int64_t w) {
  return RingBuilder(prefix, {x0, y - w})
      .line({x1, y - w})
      .arc({x1, y + w}, {2 * x1, 2 * y}, false)
      .line({x0, y + w})
      .arc({x0, y - w}, {2 * x0, 2 * y}, false)
      .path();
}

// A rectangle with its corners rounded by quarter arcs of radius r.
[[nodiscard]] inline CurvePath rounded(const std::string& prefix, std::int64_t x0, std::int64_t y0,
                                       std::int64_t x1, std::int64_t y1, std::int64_t r) {
  return RingBuilder(prefix, {x0 + r, y0})
      .line({x1 - r, y0})
      .arc({x1, y0 + r}, {2 * (x1 - r), 2 * (y0 + r)}, false)
      .line({x1, y1 - r})
      .arc({x1 - r, y1}, {2 * (x1 - r), 2 * (y1 - r)}, false)
      .line({x0 + r, y1})
      .arc({x0, y1 - r}, {2 * (x0 + r), 2 * (y1 - r)}, false)
      .line({x0, y0 + r})
      .arc({x0 + r, y0}, {2 * (x0 + r), 2 * (y0 + r)}, false)
      .path();
}

// Rings of `total` line edges in all, at most 500 each: fans along y = y0 starting at x0, named
// "h<k>_".
[[nodiscard]] inline std::vector<CurvePath> fans(std::size_t total, std::int64_t x0,
                                                 std::int64_t y0) {
  std::vector<CurvePath> out;
  std::size_t left = total;
  for (int k = 0; left > 0; ++k) {
    const std::size_t edges = left > 503 ? 500 : (left > 500 ? left - 3 : left);
    std::vector<Pair64> v;
    const std::int64_t x = x0 + k * 2000000;
    for (std::size_t i = 0; i + 1 < edges; ++i) {
      v.push_back({x + static_cast<std::int64_t>(i) * 1000, y0});
    }
    v.push_back({x, y0 + 500000});
    out.push_back(polygon("h" + std::to_string(k) + "_", v));
    left -= edges;
  }
  return out;
}

// The outline "o": the upper half disc of radius 10^9 nm on (0, 0) .. (2·10^9, 0), chord first.
[[nodiscard]] inline CurvePath half_disc_outline() {
  return RingBuilder("o", {0, 0}).line({2000000000, 0}).arc({0, 0}, {2000000000, 0}, false).path();
}

// The opening "n": a rectangle whose top is an arc bulging down into it (centre (0, 750000),
// radius 1250000), so the arc's chords lie outside the opening, in the material.
[[nodiscard]] inline CurvePath notch() {
  return RingBuilder("n", {-1000000, 0})
      .arc({1000000, 0}, {0, 1500000}, false)
      .line({1000000, -2000000})
      .line({-1000000, -2000000})
      .line({-1000000, 0})
      .path();
}

// The gap between a chord of the notch's arc and the arc itself, at the chord's middle.
struct ChordGap {
  double sagitta;  // the gap's width
  Pair64 apex;     // the point halfway across the gap
};

[[nodiscard]] inline ChordGap notch_chord_gap(const SampleSegment& chord) {
  const double mx = (static_cast<double>(chord.start_x) + static_cast<double>(chord.end_x)) / 2;
  const double my = (static_cast<double>(chord.start_y) + static_cast<double>(chord.end_y)) / 2;
  const double dx = mx;
  const double dy = my - 750000;
  const double d = std::hypot(dx, dy);
  const double gap = 1250000 - d;
  return {gap,
          {static_cast<std::int64_t>(std::llround(mx + dx / d * gap / 2)),
           static_cast<std::int64_t>(std::llround(my + dy / d * gap / 2))}};
}

// The opening "t": a thin triangle with its apex at `apex`, pointing away from the notch's arc.
[[nodiscard]] inline CurvePath tooth(Pair64 apex) {
  const std::int64_t ax = apex[0];
  const std::int64_t ay = apex[1];
  return polygon("t", {{ax, ay}, {ax + 50000, ay + 300000}, {ax - 50000, ay + 300000}});
}

struct NamedRegion {
  std::string name;
  Region region;
  std::int64_t scale = 1;  // 2 where the coordinates are half nanometres
};

// Valid regions with arcs, close openings, concave sides, two-edge rings, a half-nanometre grid
// and tiny circles: their sampled polygons are checked by an independent geometry library.
[[nodiscard]] inline std::vector<NamedRegion> checked_regions() {
  std::vector<NamedRegion> out;
  out.push_back(
      {"square with a bore", region_from(rectangle("o", -2000000, -2000000, 2000000, 2000000),
                                         {disc("b", 0, 0, 1000000, true)})});
  // Openings 20 µm apart on a disc: chords of neighbours must not meet.
  out.push_back(
      {"disc with close bores",
       region_from(disc("o", 0, 0, 50000000, false),
                   {disc("a", 0, 0, 10000000, true), disc("b", 20020000, 0, 10000000, true),
                    disc("c", -20000000, 0, 9990000, false), disc("d", 0, 30000000, 3, true)})});
  out.push_back({"rounded plate with slots",
                 region_from(rounded("o", 0, 0, 80000000, 40000000, 3000),
                             {slot("s", 10000000, 70000000, 10000000, 2000000),
                              slot("t", 10000000, 70000000, 30000000, 5003),
                              rounded("r", 35000000, 15000000, 45000000, 25000000, 2000000)})});
  // A notch bulging into an opening and a concave outline side.
  out.push_back({"concave arcs", region_from(RingBuilder("o", {-10000000, -10000000})
                                                 .line({10000000, -10000000})
                                                 .arc({10000000, 10000000}, {40000000, 0}, true)
                                                 .line({-10000000, 10000000})
                                                 .line({-10000000, -10000000})
                                                 .path(),
                                             {notch()})});
  out.push_back({"a ring of two edges", region_from(RingBuilder("o", {0, -5000000})
                                                        .arc({0, 5000000}, {0, 0}, false)
                                                        .line({0, -5000000})
                                                        .path(),
                                                    {RingBuilder("h", {1000, -1000})
                                                         .arc({1000, 1000}, {2000, 0}, false)
                                                         .line({1000, -1000})
                                                         .path()})});
  // The same shapes in units of half a nanometre.
  out.push_back(
      {"half-nanometre grid",
       region_from(rectangle("o", -4000001, -4000001, 4000001, 4000001),
                   {disc("b", 1, 1, 2000001, true), slot("s", -3000001, 3000001, 3000001, 500001)}),
       2});
  out.push_back(
      {"tiny circles", region_from(rectangle("o", -100, -100, 100, 100),
                                   {disc("a", 0, 0, 1, true), disc("b", 10, 0, 3, false),
                                    disc("c", 30, 0, 7, true), disc("d", 60, 1, 13, true)})});
  return out;
}

}  // namespace hv::curves::internal
