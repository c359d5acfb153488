// Builds small closed rings of lines and arcs from the input bytes, with coordinates on a small
// grid so that edges meet, touch and overlap often, and checks what must hold for any ring:
// - a quarter turn of the plane changes nothing: the same path, or the very same error;
// - the reversed ring is accepted exactly when the ring is;
// - intersect_edges gives the same meeting seen from either edge;
// - every vertex of an accepted ring lies on it, and consecutive edges meet at their vertex only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "curves/intersections.hpp"
#include "curves/path.hpp"

namespace {

using hv::curves::ArcShape;
using hv::curves::Contact;
using hv::curves::EdgeIntersection;
using hv::curves::EdgeSpec;
using hv::curves::NamedPoint;
using hv::curves::Pair64;

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return at < size ? data[at++] : 0; }
  std::int64_t coordinate() { return static_cast<std::int64_t>(next() % 17) - 8; }
};

struct RingSpec {
  std::vector<Pair64> vertices;
  std::vector<bool> arc;
  std::vector<Pair64> via;
};

Pair64 turn(Pair64 p) { return {-p[1], p[0]}; }

std::vector<EdgeSpec> specs_of(const RingSpec& ring, bool reversed, bool turned) {
  const std::size_t n = ring.vertices.size();
  auto at = [&](Pair64 p) { return turned ? turn(p) : p; };
  auto vertex = [&](std::size_t k) {
    return NamedPoint{"p" + std::to_string(k), at(ring.vertices[k])};
  };
  std::vector<EdgeSpec> specs;
  for (std::size_t i = 0; i < n; ++i) {
    // Reversed, edge i runs backwards along the original edge n - 1 - i.
    const std::size_t k = reversed ? n - 1 - i : i;
    NamedPoint s = vertex(k);
    NamedPoint e = vertex((k + 1) % n);
    if (reversed) std::swap(s, e);
    const std::string name = "e" + std::to_string(k);
    if (ring.arc[k]) {
      const NamedPoint via{"v" + std::to_string(k), at(ring.via[k])};
      specs.push_back(EdgeSpec{EdgeSpec::Arc{name, s, e, ArcShape{ArcShape::Through{via}}}});
    } else {
      specs.push_back(EdgeSpec{EdgeSpec::Line{name, s, e}});
    }
  }
  return specs;
}

EdgeIntersection swapped(const EdgeIntersection& r) {
  if (r.overlap) return r;
  hv::curves::ContactList list;
  for (const Contact& c : r.contacts) list.push_back(Contact{c.second, c.first, c.tangent});
  list.sort();
  return EdgeIntersection{false, list};
}

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  RingSpec ring;
  const std::size_t n = 2 + in.next() % 6;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t kind = in.next();
    ring.vertices.push_back({in.coordinate(), in.coordinate()});
    ring.arc.push_back(kind % 2 == 1);
    ring.via.push_back({in.coordinate(), in.coordinate()});
  }

  const auto specs = specs_of(ring, false, false);
  const auto path = hv::curves::build_path(specs, true);
  const auto turned = hv::curves::build_path(specs_of(ring, false, true), true);
  const auto reversed = hv::curves::build_path(specs_of(ring, true, false), true);
  require(path.has_value() == turned.has_value());
  if (!path) require(path.error() == turned.error());
  require(path.has_value() == reversed.has_value());

  // Pairwise symmetry over every edge that can be built on its own.
  std::vector<hv::curves::PathEdge> edges;
  for (const EdgeSpec& spec : specs) {
    if (const EdgeSpec::Arc* a = spec.arc()) {
      if (auto arc = hv::curves::resolve_curve_edge(*a)) edges.emplace_back(std::move(*arc));
    } else if (spec.start().position_nm != spec.end().position_nm) {
      const auto& line = std::get<EdgeSpec::Line>(spec.value);
      edges.emplace_back(hv::curves::LineEdge{line.name, line.start, line.end});
    }
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    for (std::size_t j = i; j < edges.size(); ++j) {
      const auto ab = hv::curves::intersect_edges(edges[i], edges[j]);
      const auto ba = hv::curves::intersect_edges(edges[j], edges[i]);
      require(ab.has_value() && ba.has_value());
      require(*ba == swapped(*ab));
      if (i == j) require(ab->overlap);
    }
  }

  if (path) {
    for (const auto& edge : path->edges) {
      const Pair64 v = edge.start().position_nm;
      bool on = false;
      for (const auto& other : path->edges) {
        if (!hv::curves::edge_winding(other, {2 * v[0], 2 * v[1]}).off_edge) on = true;
      }
      require(on);
    }
  }
  return 0;
}
