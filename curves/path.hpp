// Edges, arcs and validated paths.
//
// Every planar boundary of the curve library is a chain of edges, each a straight line or a
// circular arc, whose endpoints lie on the whole-nanometre grid within ±10^12. This file holds the
// edge records as callers describe them (EdgeSpec, with the four ways to give an arc's circle in
// ArcShape), the exact edges they become (LineEdge, ArcEdge, PathEdge), the exact helpers an arc
// needs (reduced centre, scaled squared radius, sense-aware sector test, outward-rounded integer
// box, exact box, point position), the boxes of single edges, and the validated path CurvePath
// with its one constructor build_path.
//
// Errors:
// - resolve_curve_edge returns an ArcError (codes 0 to 8, ArcErrorKind).
// - edge_box and edge_integer_box return an EdgeError for a bad line (0 coordinate,
//   1 same_endpoints); the boxes of an arc cannot fail.
// - arc_integer_bounds fails with ArcErrorKind::arc_bounds; widened_arc_box with WidenError.
// - build_path returns a PathError: codes 0 to 8 are an arc's ArcError with the index of its
//   edge, codes 9 to 16 the path's own (14 is never raised).
// Only the first violation, in the documented order of checks, is reported; identifiers in error
// payloads are owned copies. Nothing here uses floating point.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curves/bigint.hpp"
#include "curves/exact.hpp"

namespace hv::curves {

// ---------------------------------------------------------------------------------------------
// Identifiers

// Edge names and point ids follow the identifier rule with a tighter length: 1 to 32 bytes.
inline constexpr std::size_t kMaxPathIdBytes = 32;

// True when `text` is 1 to 32 bytes, each an ASCII letter, digit, '.', '_' or '-'.
[[nodiscard]] bool is_valid_path_id(std::string_view text) noexcept;

// ---------------------------------------------------------------------------------------------
// Edge records

// A named grid point, in whole nanometres.
struct NamedPoint {
  std::string id;
  Pair64 position_nm{};
  friend bool operator==(const NamedPoint&, const NamedPoint&) = default;
};

// How the circle of an arc is given. The variants are plain aggregates: initialise them with
// braces.
struct ArcShape {
  // Centre (numerators.x / denominator, numerators.y / denominator), taken exactly as given (it
  // must already be in lowest terms with a positive denominator); sense as given. Resolved
  // boundaries carry their arcs in this form.
  struct Rational {
    Pair128 numerators;
    i128 denominator;
    bool clockwise;
    friend bool operator==(const Rational&, const Rational&) = default;
  };
  // The circle through start, via and end, in the sense that passes via on the way to end.
  struct Through {
    NamedPoint via;
    friend bool operator==(const Through&, const Through&) = default;
  };
  // The circle through start and end that is tangent at start to the direction from -> start,
  // in the sense that leaves start in that direction.
  struct Tangent {
    NamedPoint from;
    friend bool operator==(const Tangent&, const Tangent&) = default;
  };
  // Centre twice_center_nm / 2 (half-nanometre resolution); sense as given.
  struct Center {
    Pair64 twice_center_nm;
    bool clockwise;
    friend bool operator==(const Center&, const Center&) = default;
  };

  std::variant<Rational, Through, Tangent, Center> value;
  friend bool operator==(const ArcShape&, const ArcShape&) = default;
};

// One edge as the caller describes it: a line or an arc between two named points.
struct EdgeSpec {
  struct Line {
    std::string name;  // the wall identifier of the edge
    NamedPoint start;
    NamedPoint end;
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Arc {
    std::string name;
    NamedPoint start;
    NamedPoint end;
    ArcShape shape;
    friend bool operator==(const Arc&, const Arc&) = default;
  };

  std::variant<Line, Arc> value;

  [[nodiscard]] bool is_arc() const noexcept { return std::holds_alternative<Arc>(value); }
  // The arc variant, or nullptr for a line.
  [[nodiscard]] const Arc* arc() const noexcept { return std::get_if<Arc>(&value); }
  [[nodiscard]] const std::string& name() const noexcept;
  [[nodiscard]] const NamedPoint& start() const noexcept;
  [[nodiscard]] const NamedPoint& end() const noexcept;
  friend bool operator==(const EdgeSpec&, const EdgeSpec&) = default;
};

// ---------------------------------------------------------------------------------------------
// Errors

// The error of a single line edge.
enum class EdgeError : std::uint8_t {
  coordinate = 0,      // an endpoint coordinate lies outside ±1000000000000
  same_endpoints = 1,  // the two endpoints are equal (reported only when both are in range)
};

// "Coordinate" or "SameEndpoints".
[[nodiscard]] std::string_view debug_text(EdgeError error) noexcept;

// The codes of resolve_curve_edge, in the order of its checks.
enum class ArcErrorKind : std::uint8_t {
  bad_identifier = 0,   // the name or a point id breaks the path identifier rule or repeats the
                        // name or an earlier point id of the same arc; payload: that identifier
  point_range = 1,      // a coordinate of start, end, via or from lies outside ±10^12; payload:
                        // that point's id
  bad_center = 2,       // twice_center_nm outside ±2·10^12, or a centre out of its limits or not
                        // in lowest terms with a positive denominator
  coincident_ends = 3,  // start and end have the same position
  via_on_end = 4,       // via has the position of start or of end
  zero_tangent = 5,     // from has the position of start
  no_circle = 6,        // via on the line through start and end, or the tangent parallel to the
                        // chord
  off_circle = 7,       // start and end are not at the same distance from the given centre
  arc_bounds = 8,       // the arc's outward-rounded box leaves ±10^12
};

struct ArcError {
  ArcErrorKind code = ArcErrorKind::bad_identifier;
  std::string id;  // bad_identifier and point_range only; empty otherwise
  friend bool operator==(const ArcError&, const ArcError&) = default;
};

// The variant name, with the identifier for the two codes that carry one: "PointRange(p1)".
[[nodiscard]] std::string debug_text(const ArcError& error);

// The codes of build_path: 0 to 8 are the ArcError of one arc, 9 to 16 the path's own.
enum class PathErrorKind : std::uint8_t {
  bad_identifier = 0,  // codes 0 to 8: resolve_curve_edge failed for edge `index`, with the
  point_range = 1,     // ArcError's own payload in `id`
  bad_center = 2,
  coincident_ends = 3,
  via_on_end = 4,
  zero_tangent = 5,
  no_circle = 6,
  off_circle = 7,
  arc_bounds = 8,
  edge_count = 9,       // no edges, more than 512, or a closed path with fewer than 2
  invalid_name = 10,    // an edge name or point id breaks the rule, an edge name repeats, or a
                        // point id equals an edge name; payload: that identifier
  point_conflict = 11,  // one point id at two positions; payload: the id
  disconnected = 12,    // edge `index` does not end where edge `other` (the next) starts
  edge = 13,            // the line spec `index` failed with `edge`
  // 14 is never raised.
  overlap = 15,   // edges `index` < `other` share a stretch of positive length
  crossing = 16,  // edges `index` < `other` meet other than at the vertex consecutive edges
                  // share, or consecutive edges fail to meet there
};

struct PathError {
  PathErrorKind code = PathErrorKind::edge_count;
  std::string id;         // the identifier of codes 0, 1, 10 and 11; empty otherwise
  std::size_t index = 0;  // the edge of codes 0 to 8 and 13; i of codes 12, 15 and 16
  std::size_t other = 0;  // j of codes 12, 15 and 16
  EdgeError edge = EdgeError::coordinate;  // code 13 only
  friend bool operator==(const PathError&, const PathError&) = default;

  // Codes 0 to 8: the ArcError of edge `index`.
  [[nodiscard]] static PathError from_arc(ArcError error, std::size_t index);
  [[nodiscard]] bool is_arc_error() const noexcept {
    return static_cast<std::uint8_t>(code) <= static_cast<std::uint8_t>(PathErrorKind::arc_bounds);
  }
};

// The variant name and its payload, for diagnostics: "Crossing(3, 7)", "Edge(2, Coordinate)".
[[nodiscard]] std::string debug_text(const PathError& error);

// The failure of widened_arc_box.
enum class WidenError : std::uint8_t {
  out_of_range = 0,  // a widened bound leaves ±1000000000000 nm
};

// ---------------------------------------------------------------------------------------------
// Exact edges

// A straight edge: owned copies of the fields of the line it was built from.
struct LineEdge {
  std::string name;
  NamedPoint start;
  NamedPoint end;
  friend bool operator==(const LineEdge&, const LineEdge&) = default;
};

// An exact arc of the circle |D·P - (X, Y)|² = radius_sq from start to end in the sense
// `clockwise`. Invariants (every ArcEdge from resolve_curve_edge): the centre (X/D, Y/D) is in
// lowest terms with 1 <= D <= 16·10^24 and |X|, |Y| <= 48·10^36; start != end and both lie
// exactly on the circle; the arc is never a full circle and may exceed half a turn; `bounds`
// holds the whole arc and lies within ±10^12.
struct ArcEdge {
  IntegerBox bounds;
  mpz_class radius_sq;   // (D·radius)²
  i128 center_x = 0;     // X
  i128 center_y = 0;     // Y
  i128 denominator = 1;  // D
  EdgeSpec::Arc spec;    // name, start, end and shape exactly as given
  bool clockwise = false;

  [[nodiscard]] const std::string& name() const noexcept { return spec.name; }
  [[nodiscard]] Pair64 start() const noexcept { return spec.start.position_nm; }
  [[nodiscard]] Pair64 end() const noexcept { return spec.end.position_nm; }
  [[nodiscard]] Pair128 center() const noexcept { return {center_x, center_y}; }
  friend bool operator==(const ArcEdge&, const ArcEdge&) = default;
};

// One edge of a validated path: a line held inline or an arc held through an owning pointer.
// Copies are deep.
class PathEdge {
 public:
  PathEdge(LineEdge line) : value_(std::move(line)) {}
  PathEdge(ArcEdge arc) : value_(std::make_unique<ArcEdge>(std::move(arc))) {}
  PathEdge(const PathEdge& other);
  PathEdge& operator=(const PathEdge& other);
  PathEdge(PathEdge&&) noexcept = default;
  PathEdge& operator=(PathEdge&&) noexcept = default;
  ~PathEdge() = default;

  [[nodiscard]] bool is_arc() const noexcept { return value_.index() == 1; }
  // The line, or nullptr for an arc.
  [[nodiscard]] const LineEdge* line() const noexcept { return std::get_if<LineEdge>(&value_); }
  // The arc, or nullptr for a line.
  [[nodiscard]] const ArcEdge* arc() const noexcept;
  [[nodiscard]] const std::string& name() const noexcept;
  [[nodiscard]] const NamedPoint& start() const noexcept;
  [[nodiscard]] const NamedPoint& end() const noexcept;

  friend bool operator==(const PathEdge& a, const PathEdge& b);

 private:
  std::variant<LineEdge, std::unique_ptr<ArcEdge>> value_;
};

// A borrowed view of one edge, as the box and intersection operations take it: a line by its two
// endpoints (which need not be valid), or an arc. Lightweight; the viewed edge must outlive it.
class EdgeView {
 public:
  EdgeView(Pair64 start, Pair64 end) noexcept : start_(start), end_(end) {}
  EdgeView(const LineEdge& line) noexcept
      : start_(line.start.position_nm), end_(line.end.position_nm) {}
  EdgeView(const ArcEdge& arc) noexcept : arc_(&arc), start_(arc.start()), end_(arc.end()) {}
  EdgeView(const PathEdge& edge) noexcept;

  // The arc, or nullptr for a line.
  [[nodiscard]] const ArcEdge* arc() const noexcept { return arc_; }
  [[nodiscard]] Pair64 start() const noexcept { return start_; }
  [[nodiscard]] Pair64 end() const noexcept { return end_; }

 private:
  const ArcEdge* arc_ = nullptr;
  Pair64 start_;
  Pair64 end_;
};

// A circle's centre (x / denominator, y / denominator).
struct CircleCenter {
  i128 x = 0;
  i128 y = 0;
  i128 denominator = 1;
  friend bool operator==(const CircleCenter&, const CircleCenter&) = default;
};

// Where a point lies relative to an arc (arc_point_position).
enum class ArcPointPosition : std::uint8_t {
  at_start = 0,      // the arc's start
  at_end = 1,        // the arc's end
  on_arc = 2,        // on the arc strictly between its ends
  on_circle = 3,     // on the circle outside the arc
  off_circle = 4,    // not on the circle
  out_of_range = 5,  // a coordinate outside ±10^12 (tested before anything else)
};

// ---------------------------------------------------------------------------------------------
// Arcs

// Builds the exact arc an Arc spec describes, checking its identifiers, points, centre, circle
// and box in that order; the first failure is returned and nothing of the arc survives.
[[nodiscard]] std::expected<ArcEdge, ArcError> resolve_curve_edge(const EdgeSpec::Arc& spec);

// The centre p + numerators / den in lowest terms with a positive denominator. For den != 0 and
// inputs whose sums fit 128 bits (every in-range point and the numerators resolve_curve_edge
// forms).
[[nodiscard]] CircleCenter reduce_center(Pair64 p, Pair128 numerators, i128 den);

// True when |X|, |Y| <= 48·10^36, 1 <= D <= 16·10^24 and gcd(|X|, |Y|, D) = 1; callers report
// a false answer as bad_center (code 2).
[[nodiscard]] bool check_center(const CircleCenter& center);

// (D·p.x - X)² + (D·p.y - Y)², for a centre that passes check_center and an in-range point.
[[nodiscard]] mpz_class scaled_radius_sq(const CircleCenter& center, Pair64 p);

// cross(u, v), negated when clockwise: positive when v lies ahead of u in the arc's sense.
[[nodiscard]] mpz_class oriented_cross(bool clockwise, const Pair128& u, const Pair128& v);

// Whether the ray from the arc's centre in direction d (not zero) meets the arc; directions
// towards either end count as inside, and only the direction of d matters.
[[nodiscard]] bool sector_contains_direction(const ArcEdge& arc, const Pair128& d);

// The arc's outward-rounded integer box: the box of its endpoints grown to each axis extreme of
// the circle that the arc covers. ArcErrorKind::arc_bounds when a bound leaves ±10^12 or the
// arithmetic leaves 128 bits. Reads the centre, radius_sq, endpoints and sense, not `bounds`.
[[nodiscard]] std::expected<IntegerBox, ArcErrorKind> arc_integer_bounds(const ArcEdge& arc);

// Where p lies relative to the arc: range first, then the ends, then the circle and the sector.
[[nodiscard]] ArcPointPosition arc_point_position(const ArcEdge& arc, Pair64 p);

// (min x, min y, max x, max y) of two points.
[[nodiscard]] IntegerBox box_of_points(Pair64 p, Pair64 q) noexcept;

// The arc's exact box: the endpoint box with each covered axis extreme replaced by the exact
// surd value X/D ∓ r or Y/D ∓ r. No rounding, no square root.
[[nodiscard]] ExactBox arc_exact_box(const ArcEdge& arc);

// The exact box of an edge. A line must have its four values within ±10^12 (else coordinate) and
// distinct endpoints (else same_endpoints); an arc's box cannot fail.
[[nodiscard]] std::expected<ExactBox, EdgeError> edge_box(EdgeView edge);

// The same checks for a line, giving its integer box; an arc gives its `bounds`.
[[nodiscard]] std::expected<IntegerBox, EdgeError> edge_integer_box(EdgeView edge);

// The arc's exact box grown by w/2 on every side, exactly. WidenError::out_of_range when a bound,
// checked in the order min_x, min_y, max_x, max_y, leaves ±10^12.
[[nodiscard]] std::expected<ExactBox, WidenError> widened_arc_box(const ArcEdge& arc,
                                                                  std::int64_t w);

// ---------------------------------------------------------------------------------------------
// Validated paths

inline constexpr std::size_t kMaxPathEdges = 512;

// A validated chain of edges. Invariants (every CurvePath from build_path):
// 1. 1 to 512 edges, at least 2 when closed.
// 2. Names and point ids follow the path identifier rule; edge names are distinct; no point id
//    equals an edge name; one point id always denotes one position.
// 3. Edge i ends where edge i + 1 starts (same id, same position), and the last edge ends where
//    the first starts when closed.
// 4. Lines have distinct in-range endpoints; arcs keep the ArcEdge invariants.
// 5. Two edges share no point, except that consecutive edges (last and first too when closed)
//    meet exactly at their shared vertex.
struct CurvePath {
  std::vector<PathEdge> edges;
  IntegerBox bounds;  // union of the edges' boxes (a line's endpoint box, an arc's bounds)
  bool closed = false;
  friend bool operator==(const CurvePath&, const CurvePath&) = default;
};

// Validates `specs` into a path: count, edges (lines checked, arcs resolved), edge names, point
// ids and positions, chaining, then every pair of edges for overlaps and crossings, in that order.
// The first failure is returned; the specs are copied, never kept.
[[nodiscard]] std::expected<CurvePath, PathError> build_path(std::span<const EdgeSpec> specs,
                                                             bool closed);

}  // namespace hv::curves
