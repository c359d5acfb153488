// Exact intersections of two edges, and the winding step of one edge.
//
// intersect_edges says whether two edges (lines or arcs) share a stretch of positive length, or
// lists every point where they meet with its place on both edges and whether the curves are
// tangent there. edge_winding says whether a doubled-grid point lies on an edge and otherwise what
// the edge adds to the point's winding number (a ray towards +x, half-open spans).
//
// Errors: intersect_edges returns an EdgeError (coordinate, then same_endpoints) for an invalid
// line, the first edge checked before the second; arcs are not checked again. Nothing else fails.
// Every decision is exact: 128-bit integers for lines, signs of a + b·√c for circles; no
// tolerance, no floating point, no square roots.
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <utility>

#include "curves/bigint.hpp"
#include "curves/exact.hpp"
#include "curves/path.hpp"

namespace hv::curves {

// The place of a point on an edge.
enum class EdgePosition : std::uint8_t {
  start = 0,
  interior = 1,
  end = 2,
};

// One meeting point of two edges. Orders by first, then second, then tangent.
struct Contact {
  EdgePosition first = EdgePosition::start;   // on the first edge of intersect_edges
  EdgePosition second = EdgePosition::start;  // on the second edge
  // The curves are tangent here: collinear lines meeting end to end, a line tangent to a circle,
  // two circles touching, two arcs of one circle meeting at an end.
  bool tangent = false;
  friend auto operator<=>(const Contact&, const Contact&) = default;
};

// At most two contacts, kept inline.
class ContactList {
 public:
  ContactList() = default;
  ContactList(std::initializer_list<Contact> contacts);

  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  [[nodiscard]] const Contact& operator[](std::size_t i) const noexcept { return items_[i]; }
  [[nodiscard]] const Contact* begin() const noexcept { return items_.data(); }
  [[nodiscard]] const Contact* end() const noexcept { return items_.data() + size_; }
  // Appends a contact; a third is a broken invariant.
  void push_back(const Contact& contact);
  // Ascending order.
  void sort() noexcept {
    if (size_ == 2 && items_[1] < items_[0]) std::swap(items_[0], items_[1]);
  }

  friend bool operator==(const ContactList& a, const ContactList& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::array<Contact, 2> items_{};
  std::uint8_t size_ = 0;
};

// The result of intersect_edges: Overlap (a shared stretch of positive length; no contacts), or
// the contacts in ascending order (empty when the edges do not meet; at most one for two lines).
struct EdgeIntersection {
  bool overlap = false;
  ContactList contacts;

  [[nodiscard]] static EdgeIntersection overlapping() { return {true, {}}; }
  friend bool operator==(const EdgeIntersection&, const EdgeIntersection&) = default;
};

// A point whose coordinates share one denominator and one square root:
// x = (x_rational + x_coefficient·√radicand) / denominator, and likewise y. The denominator
// (positive) and the radicand (not negative) are borrowed from the point's maker.
struct SurdPoint {
  mpz_class x_rational;
  mpz_class y_rational;
  mpz_class x_coefficient;
  mpz_class y_coefficient;
  const mpz_class& denominator;
  const mpz_class& radicand;
};

// The result of edge_winding: on the edge (off_edge false, contribution 0), or off it with the
// edge's contribution -1, 0 or +1 to the point's winding number.
struct WindingStep {
  bool off_edge = true;
  std::int32_t contribution = 0;
  friend bool operator==(const WindingStep&, const WindingStep&) = default;
};

// How two edges meet. A box test rejects edges whose boxes are apart (touching boxes are not
// rejected); then two lines, a line and an arc, two arcs of one circle or of two circles are
// decided exactly. Consecutive path edges passed in path order give (End, Start) for their shared
// vertex, tangent when they continue smoothly.
[[nodiscard]] std::expected<EdgeIntersection, EdgeError> intersect_edges(EdgeView first,
                                                                         EdgeView second);

// How two edges that follow each other meet besides their shared vertex, where `before` ends and
// `after` starts. Two distinct circles through the vertex, or a line and a circle, have at most
// one more common point; the chord from the vertex towards it has a known direction, and a point
// of a circle lies on an arc ending (or starting) at the vertex exactly when that chord turns no
// further than the chord to the arc's other end. So the answer needs only signs of small
// products. Undecided for two lines, two arcs of one circle, and products beyond 128 bits: the
// full intersection decides those.
enum class NeighbourMeeting : std::uint8_t {
  shared_only = 0,  // the shared vertex is their only common point
  elsewhere = 1,    // they have another common point (an end or interior point of both)
  undecided = 2,
};
[[nodiscard]] NeighbourMeeting neighbour_meeting(EdgeView before, EdgeView after);

// The winding step of `edge` for the point (x/2, y/2) nm. The edge must be valid (a line with
// distinct in-range endpoints, as in every validated path); an invalid line stops the program
// with "validated path".
[[nodiscard]] WindingStep edge_winding(EdgeView edge, Pair64 doubled_point);

// The position of p, which lies on the edge's line or circle, on the edge; nullopt when it lies
// outside the edge.
[[nodiscard]] std::optional<EdgePosition> position_on_edge(EdgeView edge, const SurdPoint& p);

// The sign (-1, 0, +1) of p's coordinate on `axis` (0 = x, 1 = y) minus v.
[[nodiscard]] std::int8_t surd_coordinate_sign(const SurdPoint& p, int axis, std::int64_t v);

// The sign of u × (p - s).
[[nodiscard]] std::int8_t surd_point_side(const SurdPoint& p, const Pair128& u, Pair64 s);

// K = 2·(C·S) - D·|S|² from the arc's start S, so that D·|P|² - 2·(C·P) + K = 0 on its circle.
[[nodiscard]] mpz_class circle_constant(const ArcEdge& arc);

// The contacts of the line n·P = c with the arc's circle, each kept when it lies on both `first`
// and `second` (the line or arc edges that the line and the circle stand for), in ascending
// order; tangent when the line touches the circle.
[[nodiscard]] ContactList line_circle_contacts(const ArcEdge& arc, const BigPair& n,
                                               const mpz_class& c, EdgeView first, EdgeView second);

// How two arcs with equal centres meet: apart when the radii differ, Overlap when they share a
// stretch, else the tangent contacts at shared endpoints.
[[nodiscard]] EdgeIntersection same_circle_contacts(const ArcEdge& a, const ArcEdge& b);

}  // namespace hv::curves
