/*
 * Turns an outline and its openings into a checked planar section, and tells where a point lies in
 * such a section. build_region stores the outline as ring 0 and the openings after it, then runs
 * its checks in a fixed order in which later ones lean on earlier ones: testing a single vertex
 * per ring settles containment because no two rings meet by then. Containment and point location
 * share one winding sum, taken on doubled coordinates so that half-nanometre points stay integers.
 * Bad input comes back as a RegionError value, while HV_CHECK guards what validated paths already
 * promise.
 */
#include "curves/region.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "curves/identifier.hpp"
#include "curves/internal/box_pairs.hpp"
#include "curves/intersections.hpp"
#include "platform/check.hpp"

namespace hv::curves {
namespace {

// The winding number of a ring around a doubled-grid point. *on_edge is set to the first edge
// that holds the point (the sum is then 0), or to the edge count when none does.
std::int32_t winding_sum(const CurvePath& ring, Pair64 doubled_point, std::size_t* on_edge) {
  std::int32_t sum = 0;
  for (std::size_t e = 0; e < ring.edges.size(); ++e) {
    const WindingStep step = edge_winding(EdgeView(ring.edges[e]), doubled_point);
    // A point on an edge has no winding number, so the partial sum is dropped. Callers must look
    // at *on_edge before they read a 0 as outside.
    if (!step.off_edge) {
      *on_edge = e;
      return 0;
    }
    sum += step.contribution;
  }
  *on_edge = ring.edges.size();
  return sum;
}

// The first pair of edges of different rings that meet, in the order ring b ascending, ring
// a < b ascending, edge of a, edge of b; nullopt when none meet. Only pairs whose boxes meet can
// meet, so the pairs are found by a sweep over the edge boxes and the failing pair of least rank
// is kept.
std::optional<RegionError> first_crossing(const std::vector<CurvePath>& rings) {
  // Leads from an index reported by the sweep back to its ring and edge. items and boxes are
  // filled in step, so items[i] belongs to boxes[i].
  struct Item {
    std::size_t ring;
    std::size_t edge;
  };
  std::vector<Item> items;
  std::vector<IntegerBox> boxes;
  for (std::size_t r = 0; r < rings.size(); ++r) {
    for (std::size_t e = 0; e < rings[r].edges.size(); ++e) {
      auto box = edge_integer_box(EdgeView(rings[r].edges[e]));
      HV_CHECK(box.has_value(), "validated paths");
      items.push_back({r, e});
      boxes.push_back(*box);
    }
  }
  using Rank = std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>;
  // Tuples compare from the left, so ring b goes first: a contact of rings 1 and 2 at edges 0 and
  // 0 has rank (2, 1, 0, 0) and beats (3, 0, 1, 0), although the latter involves the outline.
  std::optional<Rank> best;
  internal::for_each_meeting_pair(
      std::span<const IntegerBox>(boxes), [&](std::uint32_t i, std::uint32_t j) {
        Item p = items[i];
        Item q = items[j];
        // Neighbouring edges of one ring share a vertex, so pairs within a ring would be reported
        // as contacts.
        if (p.ring == q.ring) return;
        if (p.ring > q.ring) std::swap(p, q);
        const Rank rank{q.ring, p.ring, p.edge, q.edge};
        // Skips the exact intersection for a pair that cannot improve the result. The sweep has to
        // run to its end, since the first pair it finds need not have the least rank.
        if (best && *best <= rank) return;
        const auto met = intersect_edges(EdgeView(rings[p.ring].edges[p.edge]),
                                         EdgeView(rings[q.ring].edges[q.edge]));
        HV_CHECK(met.has_value(), "validated paths");
        if (met->overlap || !met->contacts.empty()) best = rank;
      });
  if (!best) return std::nullopt;
  const auto [b, a, ea, eb] = *best;
  return RegionError::rings_cross(a, ea, b, eb);
}

}  // namespace

// Relies on too_large being the default of `code`; with another default this would return a
// different error.
RegionError RegionError::too_large() { return RegionError{}; }

RegionError RegionError::orientation_failed(std::size_t ring, OrientationError error) {
  RegionError e;
  e.code = RegionErrorKind::orientation;
  e.ring = ring;
  e.orientation = error;
  return e;
}

// The name is held by value, so the error outlives the region it was found in.
RegionError RegionError::duplicate_wall(std::size_t ring, std::string name) {
  RegionError e;
  e.code = RegionErrorKind::duplicate_wall;
  e.ring = ring;
  e.name = std::move(name);
  return e;
}

// The caller passes the lower ring as `a`; the order is not checked here.
RegionError RegionError::rings_cross(std::size_t a, std::size_t edge_a, std::size_t b,
                                     std::size_t edge_b) {
  RegionError e;
  e.code = RegionErrorKind::rings_cross;
  e.ring = a;
  e.edge = edge_a;
  e.other_ring = b;
  e.other_edge = edge_b;
  return e;
}

RegionError RegionError::opening_outside(std::size_t ring) {
  RegionError e;
  e.code = RegionErrorKind::opening_outside;
  e.ring = ring;
  return e;
}

// The order is by containment, not by number: `inner` may be the larger or the smaller ring
// number.
RegionError RegionError::nested_openings(std::size_t inner, std::size_t outer) {
  RegionError e;
  e.code = RegionErrorKind::nested_openings;
  e.ring = inner;
  e.other_ring = outer;
  return e;
}

std::string debug_text(const RegionError& error) {
  switch (error.code) {
    case RegionErrorKind::too_large:
      return "TooLarge";
    case RegionErrorKind::orientation:
      return fmt::format("Orientation({}, {})", error.ring,
                         error.orientation.code == OrientationErrorKind::not_closed
                             ? std::string("NotClosed")
                             : fmt::format("TurnsBack({})", error.orientation.edge));
    case RegionErrorKind::duplicate_wall:
      return fmt::format("DuplicateWall({}, {})", error.ring, error.name);
    case RegionErrorKind::rings_cross:
      return fmt::format("RingsCross({}, {}, {}, {})", error.ring, error.edge, error.other_ring,
                         error.other_edge);
    case RegionErrorKind::opening_outside:
      return fmt::format("OpeningOutside({})", error.ring);
    case RegionErrorKind::nested_openings:
      return fmt::format("NestedOpenings({}, {})", error.ring, error.other_ring);
  }
  return "RegionError";
}

bool first_vertex_inside(std::span<const CurvePath> rings, std::size_t index,
                         std::size_t container) {
  // Ring `index` must have at least one edge, because front() is taken before any test.
  const Pair64 p = pair_double(rings[index].edges.front().start().position_nm);
  if (!rings[container].closed || any_outside_doubled_range(p)) return false;
  // Every edge lies within the box of the ring's edge boxes, so a point outside it is neither
  // on the ring nor wound about.
  std::optional<IntegerBox> box;
  for (const PathEdge& edge : rings[container].edges) {
    const auto edge_box = edge_integer_box(EdgeView(edge));
    HV_CHECK(edge_box.has_value(), "validated paths");
    box = box ? IntegerBox{std::min(box->min_x, edge_box->min_x),
                           std::min(box->min_y, edge_box->min_y),
                           std::max(box->max_x, edge_box->max_x),
                           std::max(box->max_y, edge_box->max_y)}
              : *edge_box;
  }
  // The box is in nanometres and p is doubled, hence the factor 2: the vertex (10, 10) is p = (20,
  // 20) and a box side at 100 counts as 200. Points on the border of the box go on to the winding
  // sum.
  if (!box || p[0] < 2 * box->min_x || p[0] > 2 * box->max_x || p[1] < 2 * box->min_y ||
      p[1] > 2 * box->max_y) {
    return false;
  }
  std::size_t on_edge = 0;
  const std::int32_t sum = winding_sum(rings[container], p, &on_edge);
  // Any nonzero sum counts as inside, so the container may run either way.
  return on_edge == rings[container].edges.size() && sum != 0;
}

std::expected<Region, RegionError> build_region(CurvePath outline,
                                                std::vector<CurvePath> openings) {
  if (openings.size() > kMaxOpenings) return std::unexpected(RegionError::too_large());
  Region region;
  region.rings.reserve(openings.size() + 1);
  region.rings.push_back(std::move(outline));
  for (CurvePath& opening : openings) region.rings.push_back(std::move(opening));
  std::size_t edges = 0;
  for (const CurvePath& ring : region.rings) edges += ring.edges.size();
  // The total is tested before any geometry, which bounds the work of the pairwise search below.
  if (edges > kMaxRegionEdges) return std::unexpected(RegionError::too_large());

  const std::vector<CurvePath>& rings = region.rings;
  // The set holds views into the edge names, so the rings must not change while it is in use.
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    const auto clockwise = ring_orientation(rings[i]);
    if (!clockwise) return std::unexpected(RegionError::orientation_failed(i, clockwise.error()));
    region.orientations.push_back(*clockwise ? 1 : 0);
    for (const PathEdge& edge : rings[i].edges) {
      if (!names.insert(edge.name()).second) {
        return std::unexpected(RegionError::duplicate_wall(i, edge.name()));
      }
    }
  }

  // Has to come before the containment tests: if rings could cross, one vertex would say nothing
  // about the rest of its ring.
  if (auto crossing = first_crossing(rings)) return std::unexpected(std::move(*crossing));

  // With no common point between rings, one vertex decides where its whole ring lies.
  for (std::size_t u = 1; u < rings.size(); ++u) {
    if (!first_vertex_inside(rings, u, 0)) {
      return std::unexpected(RegionError::opening_outside(u));
    }
    // Each pair of openings is visited once, at its larger number, and tested both ways, because
    // the outer ring's vertex is not inside the inner one. With the large opening as ring 1 the
    // first test gives (2, 1); with it as ring 2 the second gives (1, 2).
    for (std::size_t row = 1; row < u; ++row) {
      if (first_vertex_inside(rings, u, row)) {
        return std::unexpected(RegionError::nested_openings(u, row));
      }
      if (first_vertex_inside(rings, row, u)) {
        return std::unexpected(RegionError::nested_openings(row, u));
      }
    }
  }
  return region;
}

std::expected<RegionLocation, LocationError> locate_in_region(const Region& region,
                                                              Pair64 doubled_point) {
  using Kind = RegionLocation::Kind;
  // A default-made Region has no outline to be outside of, so each point counts as inside.
  if (region.rings.empty()) return RegionLocation{Kind::inside_region, 0, 0};
  const CurvePath& outline = region.rings[0];
  if (!outline.closed) return std::unexpected(LocationError::not_closed);
  if (any_outside_doubled_range(doubled_point)) return std::unexpected(LocationError::out_of_range);
  if (outline.edges.empty()) return RegionLocation{Kind::outside_region, 0, 0};
  std::size_t on_edge = 0;
  // A sum of 0 means either on an edge or outside; on_edge tells the two apart.
  if (winding_sum(outline, doubled_point, &on_edge) == 0) {
    if (on_edge < outline.edges.size()) return RegionLocation{Kind::on_boundary, 0, on_edge};
    return RegionLocation{Kind::outside_region, 0, 0};
  }
  for (std::size_t r = 1; r < region.rings.size(); ++r) {
    const CurvePath& opening = region.rings[r];
    // Openings are examined in turn, so an open ring behind the one that holds the point goes
    // unreported.
    if (!opening.closed) return std::unexpected(LocationError::not_closed);
    if (opening.edges.empty()) continue;
    const std::int32_t sum = winding_sum(opening, doubled_point, &on_edge);
    if (on_edge < opening.edges.size()) return RegionLocation{Kind::on_boundary, r, on_edge};
    // Openings of a built region do not nest, so the first one that winds about the point is the
    // answer.
    if (sum != 0) return RegionLocation{Kind::in_opening, r, 0};
  }
  return RegionLocation{Kind::inside_region, 0, 0};
}

}  // namespace hv::curves
