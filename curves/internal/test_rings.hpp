// Ring builders for the curve tests and benchmarks: closed paths of lines and arcs from a list of
// vertices.
//
// Names are generated from a prefix: edges "<prefix>e<k>", points "<prefix>p<k>", so rings built
// with different prefixes never share a wall name. A path that fails validation fails the test
// through std::expected::value().
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "curves/path.hpp"

namespace hv::curves::internal {

class RingBuilder {
 public:
  RingBuilder(std::string prefix, Pair64 start) : prefix_(std::move(prefix)), start_(start) {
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

  // An arc about the centre numerators / denominator, taken exactly as given.
  RingBuilder& rational_arc(Pair64 to, Pair128 numerators, i128 denominator, bool clockwise) {
    NamedPoint end = named(to);
    specs_.push_back(
        {EdgeSpec::Arc{edge_name(), points_.back(), end,
                       ArcShape{ArcShape::Rational{numerators, denominator, clockwise}}}});
    points_.push_back(std::move(end));
    return *this;
  }

  [[nodiscard]] const std::vector<EdgeSpec>& specs() const { return specs_; }

  [[nodiscard]] CurvePath path(bool closed = true) const {
    auto built = build_path(specs_, closed);
    if (!built)
      std::fprintf(stderr, "ring %s: %s\n", prefix_.c_str(), debug_text(built.error()).c_str());
    return std::move(built).value();
  }

 private:
  std::string edge_name() const { return prefix_ + "e" + std::to_string(specs_.size()); }

  NamedPoint named(Pair64 p) const {
    if (!points_.empty() && p == start_) return points_.front();
    return NamedPoint{prefix_ + "p" + std::to_string(points_.size()), p};
  }

  std::string prefix_;
  Pair64 start_;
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

}  // namespace hv::curves::internal
