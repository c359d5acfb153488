/*
 * Turns caller-supplied edge specs into arcs and paths that have passed every geometric check, in
 * integer arithmetic alone, so no verdict depends on rounding. An arc's centre becomes a reduced
 * fraction with one denominator D, and its squared radius is kept multiplied by D², which lets
 * circle and sector tests work on exact vectors. build_path is the main consumer: it resolves each
 * edge and its box, then checks names, points and links, and last tests pairs of edges for
 * contact. The order of these stages matters, because later ones rely on what earlier ones
 * established and the first failure is the one reported. The box and position queries expect an
 * arc that resolve_curve_edge has already accepted.
 */
#include "curves/path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "curves/identifier.hpp"
#include "curves/internal/box_pairs.hpp"
#include "curves/internal/int128.hpp"
#include "curves/intersections.hpp"
#include "platform/check.hpp"

namespace hv::curves {
namespace {

using internal::ceil_div_i128;
using internal::floor_div_i128;
using internal::gcd_u128;
using internal::magnitude;

// These are the largest values a through or tangent arc can produce. The cross product k is at
// most 2·(2·10^12)² = 8·10^24, so the denominator 2k is at most 1.6·10^25. The numerator is an
// offset of up to 3.2·10^37 plus 2k times a coordinate, up to 1.6·10^37, which gives 4.8·10^37.
constexpr i128 kCenterLimit = static_cast<i128>(48) * 1000000000000 * 1000000000000 * 1000000000000;
constexpr i128 kDenominatorLimit = static_cast<i128>(16) * 1000000000000 * 1000000000000;

bool point_in_range(Pair64 p) noexcept { return !any_outside_nm_range(p); }

// The result must fit 128 bits. Callers here pass differences of in-range points, at most 2·10^12,
// whose squares are at most 4·10^24.
i128 sq(i128 v) noexcept { return v * v; }

// The four axis directions, in the order every box builder tests them.
constexpr std::array<Pair128, 4> kAxisDirections = {Pair128{-1, 0}, Pair128{1, 0}, Pair128{0, -1},
                                                    Pair128{0, 1}};

}  // namespace

bool is_valid_path_id(std::string_view text) noexcept {
  return text.size() <= kMaxPathIdBytes && is_valid_id(text);
}

// ---------------------------------------------------------------------------------------------
// Records

const std::string& EdgeSpec::name() const noexcept {
  // The spelled-out return type keeps this a reference into the spec; a deduced one would return a
  // copy and leave the caller with a dangling reference. The same holds for start and end below.
  return std::visit([](const auto& e) -> const std::string& { return e.name; }, value);
}

const NamedPoint& EdgeSpec::start() const noexcept {
  return std::visit([](const auto& e) -> const NamedPoint& { return e.start; }, value);
}

const NamedPoint& EdgeSpec::end() const noexcept {
  return std::visit([](const auto& e) -> const NamedPoint& { return e.end; }, value);
}

std::string_view debug_text(EdgeError error) noexcept {
  switch (error) {
    case EdgeError::coordinate:
      return "Coordinate";
    case EdgeError::same_endpoints:
      return "SameEndpoints";
  }
  // Reached only by a value that names no enumerator; with no default label, compilers can still
  // warn about an enumerator missing from the switch.
  return "EdgeError";
}

namespace {

std::string_view code_name(PathErrorKind code) noexcept {
  switch (code) {
    case PathErrorKind::bad_identifier:
      return "BadIdentifier";
    case PathErrorKind::point_range:
      return "PointRange";
    case PathErrorKind::bad_center:
      return "BadCenter";
    case PathErrorKind::coincident_ends:
      return "CoincidentEnds";
    case PathErrorKind::via_on_end:
      return "ViaOnEnd";
    case PathErrorKind::zero_tangent:
      return "ZeroTangent";
    case PathErrorKind::no_circle:
      return "NoCircle";
    case PathErrorKind::off_circle:
      return "OffCircle";
    case PathErrorKind::arc_bounds:
      return "ArcBounds";
    case PathErrorKind::edge_count:
      return "EdgeCount";
    case PathErrorKind::invalid_name:
      return "InvalidName";
    case PathErrorKind::point_conflict:
      return "PointConflict";
    case PathErrorKind::disconnected:
      return "Disconnected";
    case PathErrorKind::edge:
      return "Edge";
    case PathErrorKind::overlap:
      return "Overlap";
    case PathErrorKind::crossing:
      return "Crossing";
  }
  return "PathError";
}

}  // namespace

std::string debug_text(const ArcError& error) {
  // The cast relies on both enumerations giving the same number to the same failure. Renumbering
  // one without the other would silently change names here and codes in PathError::from_arc.
  const std::string_view name = code_name(static_cast<PathErrorKind>(error.code));
  if (error.code == ArcErrorKind::bad_identifier || error.code == ArcErrorKind::point_range) {
    return fmt::format("{}({})", name, error.id);
  }
  return std::string(name);
}

PathError PathError::from_arc(ArcError error, std::size_t index) {
  PathError e;
  e.code = static_cast<PathErrorKind>(error.code);
  e.id = std::move(error.id);
  e.index = index;
  return e;
}

std::string debug_text(const PathError& error) {
  const std::string_view name = code_name(error.code);
  // The groups follow which fields of the error carry meaning for a code: id and index, index
  // alone, nothing, id alone, index with the line error, or the two edge indices.
  switch (error.code) {
    case PathErrorKind::bad_identifier:
    case PathErrorKind::point_range:
      return fmt::format("{}({}, {})", name, error.id, error.index);
    case PathErrorKind::bad_center:
    case PathErrorKind::coincident_ends:
    case PathErrorKind::via_on_end:
    case PathErrorKind::zero_tangent:
    case PathErrorKind::no_circle:
    case PathErrorKind::off_circle:
    case PathErrorKind::arc_bounds:
      return fmt::format("{}({})", name, error.index);
    case PathErrorKind::edge_count:
      return std::string(name);
    case PathErrorKind::invalid_name:
    case PathErrorKind::point_conflict:
      return fmt::format("{}({})", name, error.id);
    case PathErrorKind::edge:
      return fmt::format("{}({}, {})", name, error.index, debug_text(error.edge));
    case PathErrorKind::disconnected:
    case PathErrorKind::overlap:
    case PathErrorKind::crossing:
      return fmt::format("{}({}, {})", name, error.index, error.other);
  }
  return std::string(name);
}

// The arc sits behind a unique_ptr, so a copy allocates its own ArcEdge and the two edges share
// nothing.
PathEdge::PathEdge(const PathEdge& other) {
  if (const ArcEdge* a = other.arc()) {
    value_ = std::make_unique<ArcEdge>(*a);
  } else {
    value_ = *other.line();
  }
}

PathEdge& PathEdge::operator=(const PathEdge& other) {
  // The copy is finished before it is moved in, so a failed allocation leaves this edge as it was.
  if (this != &other) *this = PathEdge(other);
  return *this;
}

const ArcEdge* PathEdge::arc() const noexcept {
  const auto* p = std::get_if<std::unique_ptr<ArcEdge>>(&value_);
  // Null means the edge is a line; the accessors below and the comparison branch on exactly that.
  return p ? p->get() : nullptr;
}

const std::string& PathEdge::name() const noexcept {
  if (const ArcEdge* a = arc()) return a->spec.name;
  return line()->name;
}

const NamedPoint& PathEdge::start() const noexcept {
  if (const ArcEdge* a = arc()) return a->spec.start;
  return line()->start;
}

const NamedPoint& PathEdge::end() const noexcept {
  if (const ArcEdge* a = arc()) return a->spec.end;
  return line()->end;
}

bool operator==(const PathEdge& a, const PathEdge& b) {
  const ArcEdge* x = a.arc();
  const ArcEdge* y = b.arc();
  // Compares the arcs themselves, not their addresses, so separate copies are equal. An arc never
  // equals a line, even between the same end points.
  if (x || y) return x && y && *x == *y;
  return *a.line() == *b.line();
}

EdgeView::EdgeView(const PathEdge& edge) noexcept {
  if (const ArcEdge* a = edge.arc()) {
    *this = EdgeView(*a);
  } else {
    *this = EdgeView(*edge.line());
  }
}

// ---------------------------------------------------------------------------------------------
// Arcs

namespace {

// The identifiers of one arc, checked against each other as resolve_curve_edge enters them.
class ArcIds {
 public:
  // Fails on a malformed identifier and on one already entered, so an arc's own name and its point
  // ids must all differ. Only the address is kept: the string must outlive this object.
  bool enter(const std::string& id) {
    if (!is_valid_path_id(id)) return false;
    for (std::size_t i = 0; i < count_; ++i) {
      if (*ids_[i] == id) return false;
    }
    ids_[count_++] = &id;
    return true;
  }

 private:
  // Four slots are enough for the edge name, start, end and the one extra point (via or from) that
  // some shapes have. enter does not check the capacity.
  std::array<const std::string*, 4> ids_{};
  std::size_t count_ = 0;
};

ArcError arc_error(ArcErrorKind code, std::string id = {}) { return ArcError{code, std::move(id)}; }

}  // namespace

// Takes the centre as an offset numerators / den from p and returns it from the origin in lowest
// terms. With p = (3, 3), numerators (-80, -90) and den 30 the sums are 10 and 0, the common
// divisor is 10, and the centre is (1, 0) / 3. den must not be zero: resolve_curve_edge passes 2,
// or 2k after refusing k = 0.
CircleCenter reduce_center(Pair64 p, Pair128 numerators, i128 den) {
  const i128 x0 = numerators[0] + den * p[0];
  const i128 y0 = numerators[1] + den * p[1];
  const u128 g = gcd_u128(gcd_u128(magnitude(x0), magnitude(y0)), magnitude(den));
  // g divides each of x0, y0 and den, so the quotients are exact; the sign of den moves to the
  // numerators so that the denominator comes out positive.
  const i128 divisor = den < 0 ? -static_cast<i128>(g) : static_cast<i128>(g);
  return CircleCenter{x0 / divisor, y0 / divisor, den / divisor};
}

bool check_center(const CircleCenter& c) {
  if (c.y < -kCenterLimit || c.y > kCenterLimit) return false;
  if (c.x < -kCenterLimit || c.x > kCenterLimit) return false;
  if (c.denominator < 1 || c.denominator > kDenominatorLimit) return false;
  // Lowest terms give each centre a single representation. reduce_center always delivers that, but
  // a Rational shape must arrive reduced: (1, 0) / 3 passes while (2, 0) / 6 is refused.
  return gcd_u128(gcd_u128(magnitude(c.x), magnitude(c.y)), magnitude(c.denominator)) == 1;
}

// Returns D² times the squared distance from p to the centre. For the centre (1, 0) / 3 and p =
// (3, 3) the vector is (8, 9) and the result 145. The components can reach about 6.4·10^37, so
// their squares need mpz_class.
mpz_class scaled_radius_sq(const CircleCenter& c, Pair64 p) {
  const Pair128 w = centre_vector(p, c.denominator, {c.x, c.y});
  return exact_dot(w, w);
}

// Positive when turning from u to v in the arc's own sense takes less than half a turn, whichever
// way the arc runs.
mpz_class oriented_cross(bool clockwise, const Pair128& u, const Pair128& v) {
  mpz_class r = exact_cross(u, v);
  if (clockwise) r = -r;
  return r;
}

// Tells whether a ray from the centre along d meets the arc, ends included; only the direction of
// d counts, not its length.
bool sector_contains_direction(const ArcEdge& arc, const Pair128& d) {
  const Pair128 s = centre_vector(arc.start(), arc.denominator, arc.center());
  const Pair128 e = centre_vector(arc.end(), arc.denominator, arc.center());
  const int sense = arc.clockwise ? -1 : 1;
  const bool a = sense * cross_sign(s, d) >= 0;
  const bool b = sense * cross_sign(d, e) >= 0;
  const bool half_or_less = sense * cross_sign(s, e) >= 0;
  // A cross product only sees half a turn. Up to half a turn, d must lie both after the start and
  // before the end; beyond that, either suffices. For three quarters counter-clockwise from (1, 0)
  // to (0, -1), s × e is -1, so the second rule applies: (0, 1) passes since s × d = 1, while (1,
  // -1) gives -1 for both products and falls in the missing quarter.
  return half_or_less ? (a && b) : (a || b);
}

std::expected<IntegerBox, ArcErrorKind> arc_integer_bounds(const ArcEdge& arc) {
  constexpr auto kFail = ArcErrorKind::arc_bounds;
  // The scaled radius is rounded up so that the box can only be too large, never too small. For
  // radius_sq 145 the root becomes 13.
  mpz_class root = isqrt(arc.radius_sq);
  if (root * root != arc.radius_sq) root += 1;
  const std::optional<i128> r = bigint_to_i128(root);
  if (!r) return std::unexpected(kFail);

  // An arc reaches beyond its end points only where it passes an axis extreme of its circle, so
  // the box starts from the ends and just those extremes are added.
  IntegerBox box = box_of_points(arc.start(), arc.end());
  const i128 d = arc.denominator;
  for (std::size_t k = 0; k < kAxisDirections.size(); ++k) {
    if (!sector_contains_direction(arc, kAxisDirections[k])) continue;
    const bool low = k % 2 == 0;
    const i128 c = k < 2 ? arc.center_x : arc.center_y;
    i128 sum = 0;
    const bool overflow =
        low ? __builtin_sub_overflow(c, *r, &sum) : __builtin_add_overflow(c, *r, &sum);
    if (overflow) return std::unexpected(kFail);
    // Rounds outwards. The arc about (1, 0) / 3 from (3, 3) counter-clockwise to (0, 4) passes the
    // top of its circle: (0 + 13) / 3 rounds up to 5, while the true top is about 4.01.
    const i128 bound = low ? floor_div_i128(sum, d) : ceil_div_i128(sum, d);
    // End points in range do not keep the arc in range, since it may bulge past them. This test
    // also makes the narrowing to 64 bits below lossless.
    if (bound < -kNmLimit || bound > kNmLimit) return std::unexpected(kFail);
    const auto v = static_cast<std::int64_t>(bound);
    // The bound replaces the one from the end points without a comparison, because no point of the
    // circle lies further in this direction.
    switch (k) {
      case 0:
        box.min_x = v;
        break;
      case 1:
        box.max_x = v;
        break;
      case 2:
        box.min_y = v;
        break;
      default:
        box.max_y = v;
        break;
    }
  }
  return box;
}

std::expected<ArcEdge, ArcError> resolve_curve_edge(const EdgeSpec::Arc& spec) {
  ArcIds ids;
  if (!ids.enter(spec.name))
    return std::unexpected(arc_error(ArcErrorKind::bad_identifier, spec.name));
  // Stays null for the centre and rational shapes, which name no third point.
  const NamedPoint* extra = nullptr;
  if (const auto* t = std::get_if<ArcShape::Through>(&spec.shape.value)) extra = &t->via;
  if (const auto* t = std::get_if<ArcShape::Tangent>(&spec.shape.value)) extra = &t->from;
  for (const NamedPoint* p : {&spec.start, &spec.end, extra}) {
    if (p == nullptr) continue;
    if (!ids.enter(p->id)) return std::unexpected(arc_error(ArcErrorKind::bad_identifier, p->id));
    if (!point_in_range(p->position_nm)) {
      return std::unexpected(arc_error(ArcErrorKind::point_range, p->id));
    }
  }

  const Pair64 start = spec.start.position_nm;
  const Pair64 end = spec.end.position_nm;
  if (start == end) return std::unexpected(arc_error(ArcErrorKind::coincident_ends));

  // Every coordinate is within ±10^12, so chord and via vectors stay within ±2·10^12, their
  // squared lengths within 8·10^24 and the centre numerators within 3.2·10^37: all in 128 bits.
  const Pair128 c = point_difference(end, start);
  const i128 chord_sq = sq(c[0]) + sq(c[1]);
  CircleCenter center;
  bool clockwise = false;
  if (const auto* through = std::get_if<ArcShape::Through>(&spec.shape.value)) {
    const Pair64 via = through->via.position_nm;
    if (via == start || via == end) return std::unexpected(arc_error(ArcErrorKind::via_on_end));
    const Pair128 v = point_difference(via, start);
    // The cross product of the via vector and the chord is zero when the three points are
    // collinear, and its sign gives the turn. From (1, 0) through (0, 1) to (-1, 0), v = (-1, 1)
    // and c = (-2, 0) give k = 2, counter-clockwise.
    const i128 k = v[0] * c[1] - v[1] * c[0];
    if (k == 0) return std::unexpected(arc_error(ArcErrorKind::no_circle));
    const i128 via_sq = sq(v[0]) + sq(v[1]);
    // The circumcentre as an offset from start. In the same example chord_sq is 4 and via_sq is 2,
    // so the offset is (-4, 0) / 4 and the centre is the origin.
    center = reduce_center(
        start, {c[1] * via_sq - chord_sq * v[1], chord_sq * v[0] - c[0] * via_sq}, 2 * k);
    clockwise = k < 0;
  } else if (const auto* tangent = std::get_if<ArcShape::Tangent>(&spec.shape.value)) {
    // The arc leaves start in the direction that leads from the from point to start, so its centre
    // lies on the perpendicular to t. An end point on the line along t gives k = 0 and no circle.
    const Pair128 t = point_difference(start, tangent->from.position_nm);
    if (t[0] == 0 && t[1] == 0) return std::unexpected(arc_error(ArcErrorKind::zero_tangent));
    const i128 k = t[0] * c[1] - t[1] * c[0];
    if (k == 0) return std::unexpected(arc_error(ArcErrorKind::no_circle));
    // For start (3, 3), end (0, 4) and from (12, -5), t is (-9, 8), chord_sq 10 and k 15, so the
    // offset is (-80, -90) / 30 and the centre (1, 0) / 3.
    center = reduce_center(start, {-chord_sq * t[1], chord_sq * t[0]}, 2 * k);
    clockwise = k < 0;
  } else if (const auto* given = std::get_if<ArcShape::Center>(&spec.shape.value)) {
    const Pair64 twice = given->twice_center_nm;
    if (any_outside_doubled_range(twice))
      return std::unexpected(arc_error(ArcErrorKind::bad_center));
    // The centre comes doubled so that half nanometres stay integral: (3, 4) becomes (3, 4) / 2,
    // and (2, 4) becomes (1, 2) / 1.
    center = reduce_center({0, 0}, pair_widen(twice), 2);
    clockwise = given->clockwise;
  } else {
    const auto& rational = std::get<ArcShape::Rational>(spec.shape.value);
    center = CircleCenter{rational.numerators[0], rational.numerators[1], rational.denominator};
    clockwise = rational.clockwise;
  }
  if (!check_center(center)) return std::unexpected(arc_error(ArcErrorKind::bad_center));

  mpz_class radius_sq = scaled_radius_sq(center, start);
  // Equality is exact, without tolerance. Through and tangent centres meet it by construction; it
  // decides for centre and rational shapes, where the caller supplied the centre independently of
  // the ends.
  if (radius_sq != scaled_radius_sq(center, end)) {
    return std::unexpected(arc_error(ArcErrorKind::off_circle));
  }

  ArcEdge arc;
  arc.bounds = box_of_points(start, end);
  arc.radius_sq = std::move(radius_sq);
  arc.center_x = center.x;
  arc.center_y = center.y;
  arc.denominator = center.denominator;
  arc.spec = spec;
  arc.clockwise = clockwise;
  // Runs last because it reads the ends, centre, radius and direction from the arc. The box set
  // above is only a placeholder until this one replaces it.
  const auto bounds = arc_integer_bounds(arc);
  if (!bounds) return std::unexpected(arc_error(ArcErrorKind::arc_bounds));
  arc.bounds = *bounds;
  return arc;
}

// The range test comes first to bound the vector computed below, and the ends are singled out
// before the sector test, which would count them as on the arc.
ArcPointPosition arc_point_position(const ArcEdge& arc, Pair64 p) {
  if (!point_in_range(p)) return ArcPointPosition::out_of_range;
  if (p == arc.start()) return ArcPointPosition::at_start;
  if (p == arc.end()) return ArcPointPosition::at_end;
  const Pair128 w = centre_vector(p, arc.denominator, arc.center());
  if (exact_dot(w, w) != arc.radius_sq) return ArcPointPosition::off_circle;
  return sector_contains_direction(arc, w) ? ArcPointPosition::on_arc : ArcPointPosition::on_circle;
}

IntegerBox box_of_points(Pair64 p, Pair64 q) noexcept {
  return IntegerBox{std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]),
                    std::max(p[1], q[1])};
}

ExactBox arc_exact_box(const ArcEdge& arc) {
  const IntegerBox ends = box_of_points(arc.start(), arc.end());
  ExactBox box = exact_from_integer_box(ends);
  // The order must match kAxisDirections: index k selects both the direction tested and the bound
  // it replaces.
  ExactCoord* bound[4] = {&box.min_x, &box.max_x, &box.min_y, &box.max_y};
  for (std::size_t k = 0; k < kAxisDirections.size(); ++k) {
    if (!sector_contains_direction(arc, kAxisDirections[k])) continue;
    // Unlike arc_integer_bounds, this keeps the extreme as the unrounded value (c ± √radius_sq) /
    // D, with the minus sign for the two lower bounds.
    const i128 c = k < 2 ? arc.center_x : arc.center_y;
    *bound[k] = ExactCoord{arc.radius_sq, c, arc.denominator,
                           static_cast<std::int8_t>(k % 2 == 0 ? -1 : 1)};
  }
  return box;
}

namespace {

std::expected<IntegerBox, EdgeError> checked_line_box(Pair64 start, Pair64 end) {
  if (!point_in_range(start) || !point_in_range(end)) return std::unexpected(EdgeError::coordinate);
  if (start == end) return std::unexpected(EdgeError::same_endpoints);
  return box_of_points(start, end);
}

}  // namespace

std::expected<ExactBox, EdgeError> edge_box(EdgeView edge) {
  // An arc was checked when it was resolved, so only a line can fail here; its range and distinct
  // ends are tested on each call.
  if (const ArcEdge* arc = edge.arc()) return arc_exact_box(*arc);
  const auto box = checked_line_box(edge.start(), edge.end());
  if (!box) return std::unexpected(box.error());
  return exact_from_integer_box(*box);
}

std::expected<IntegerBox, EdgeError> edge_integer_box(EdgeView edge) {
  if (const ArcEdge* arc = edge.arc()) return arc->bounds;
  return checked_line_box(edge.start(), edge.end());
}

std::expected<ExactBox, WidenError> widened_arc_box(const ArcEdge& arc, std::int64_t w) {
  ExactBox box = arc_exact_box(arc);
  // The exact box lies within ±10^12, so a step of more than 4·10^12 moves every bound out of
  // range; refusing it first keeps the widened numerators within 128 bits.
  constexpr std::int64_t kMaxStep = 2 * kDoubledLimit;
  if (w < -kMaxStep || w > kMaxStep) return std::unexpected(WidenError::out_of_range);
  // Moves a bound outwards by w / 2 nm, so w counts half nanometres and a negative w shrinks the
  // box. Doubling numerator and denominator makes room for the half, and the radicand takes a
  // factor of 4 because it stands under the root. An upper bound of 5 / 1 with w = 3 becomes 13 /
  // 2. The numerator stays within 9.6·10^37 + 6.4·10^37 = 1.6·10^38, just below the 128-bit limit
  // of about 1.7·10^38.
  auto widen = [w](ExactCoord& v, bool lower) {
    const i128 step = static_cast<i128>(w) * v.denominator;
    v.radicand *= 4;
    v.numerator = lower ? 2 * v.numerator - step : 2 * v.numerator + step;
    v.denominator *= 2;
  };
  widen(box.min_x, true);
  widen(box.min_y, true);
  widen(box.max_x, false);
  widen(box.max_y, false);
  for (const ExactCoord* v : {&box.min_x, &box.min_y, &box.max_x, &box.max_y}) {
    if (cmp_doubled(*v, -kDoubledLimit) == Ordering::less ||
        cmp_doubled(*v, kDoubledLimit) == Ordering::greater) {
      return std::unexpected(WidenError::out_of_range);
    }
  }
  return box;
}

// ---------------------------------------------------------------------------------------------
// Validated paths

namespace {

IntegerBox box_hull(const IntegerBox& a, const IntegerBox& b) noexcept {
  return IntegerBox{std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y),
                    std::max(a.max_x, b.max_x), std::max(a.max_y, b.max_y)};
}

// The point ids of one edge spec in checking order: start, end, then via or from.
template <typename Visit>
void for_each_point(const EdgeSpec& spec, Visit&& visit) {
  visit(spec.start());
  visit(spec.end());
  if (const EdgeSpec::Arc* arc = spec.arc()) {
    if (const auto* t = std::get_if<ArcShape::Through>(&arc->shape.value)) visit(t->via);
    if (const auto* t = std::get_if<ArcShape::Tangent>(&arc->shape.value)) visit(t->from);
  }
}

PathError pair_error(PathErrorKind code, std::size_t i, std::size_t j) {
  PathError e;
  e.code = code;
  e.index = i;
  e.other = j;
  return e;
}

PathError id_error(PathErrorKind code, std::string_view id) {
  PathError e;
  e.code = code;
  e.id = std::string(id);
  return e;
}

}  // namespace

std::expected<CurvePath, PathError> build_path(std::span<const EdgeSpec> specs, bool closed) {
  const std::size_t n = specs.size();
  // A closed path needs two edges, because the ends of a single edge must differ and so cannot
  // meet.
  if (n == 0 || n > kMaxPathEdges || (closed && n < 2)) {
    PathError e;
    e.code = PathErrorKind::edge_count;
    return std::unexpected(std::move(e));
  }

  CurvePath path;
  path.closed = closed;
  path.edges.reserve(n);
  std::vector<IntegerBox> boxes;
  boxes.reserve(n);
  // Geometry is checked for all edges before any name is compared across edges, so a bad arc in
  // the last edge is reported ahead of a duplicate name in the first two. boxes and path.edges
  // share their indices with specs, which the pair tests below depend on.
  for (std::size_t i = 0; i < n; ++i) {
    IntegerBox box;
    if (const EdgeSpec::Arc* arc_spec = specs[i].arc()) {
      auto arc = resolve_curve_edge(*arc_spec);
      if (!arc) return std::unexpected(PathError::from_arc(std::move(arc.error()), i));
      box = arc->bounds;
      path.edges.emplace_back(std::move(*arc));
    } else {
      const auto& line = std::get<EdgeSpec::Line>(specs[i].value);
      const auto line_box = checked_line_box(line.start.position_nm, line.end.position_nm);
      if (!line_box) {
        PathError e;
        e.code = PathErrorKind::edge;
        e.index = i;
        e.edge = line_box.error();
        return std::unexpected(std::move(e));
      }
      box = *line_box;
      path.edges.emplace_back(LineEdge{line.name, line.start, line.end});
    }
    path.bounds = i == 0 ? box : box_hull(path.bounds, box);
    boxes.push_back(box);
  }

  // The views point into specs, which must stay unchanged during the call. All names are gathered
  // before the points are visited, since a point id may not equal the name of any edge, including
  // a later one.
  std::unordered_set<std::string_view> names;
  names.reserve(n);
  for (const EdgeSpec& spec : specs) {
    if (!is_valid_path_id(spec.name()) || !names.insert(spec.name()).second) {
      return std::unexpected(id_error(PathErrorKind::invalid_name, spec.name()));
    }
  }

  std::unordered_map<std::string_view, Pair64> points;
  points.reserve(2 * n);
  for (const EdgeSpec& spec : specs) {
    std::optional<PathError> failure;
    for_each_point(spec, [&](const NamedPoint& p) {
      // The visitor cannot stop the walk, so later points are skipped to preserve the first
      // failure.
      if (failure) return;
      if (!is_valid_path_id(p.id) || names.contains(p.id)) {
        failure = id_error(PathErrorKind::invalid_name, p.id);
        return;
      }
      // Repeating an id is normal, as neighbours name their shared vertex twice; it fails only
      // when the positions differ.
      const auto [it, inserted] = points.try_emplace(p.id, p.position_nm);
      if (!inserted && it->second != p.position_nm) {
        failure = id_error(PathErrorKind::point_conflict, p.id);
      }
    });
    if (failure) return std::unexpected(std::move(*failure));
  }

  // A closed path has one more link, from the last edge back to the first: with n = 4, i = 3 gives
  // next = 0. An open path of one edge has none.
  const std::size_t links = closed ? n : n - 1;
  for (std::size_t i = 0; i < links; ++i) {
    const std::size_t next = (i + 1) % n;
    if (specs[i].end() != specs[next].start()) {
      return std::unexpected(pair_error(PathErrorKind::disconnected, i, next));
    }
  }

  // Only edges whose boxes meet can touch (intersect_edges rejects the others by the same box
  // test); the neighbours must touch, so they are always tested. The pairs are tested in the
  // order of (i, j), so the first failure is the one the full pass over all pairs would report.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
  internal::for_each_meeting_pair(std::span<const IntegerBox>(boxes),
                                  [&](std::uint32_t i, std::uint32_t j) {
                                    // Putting the smaller index first makes duplicates identical,
                                    // so that the sort and unique below can remove them.
                                    pairs.emplace_back(std::min(i, j), std::max(i, j));
                                  });
  for (std::size_t i = 0; i + 1 < n; ++i) {
    pairs.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1));
  }
  // In a ring of two this adds (0, 1) a second time, which unique removes.
  if (closed) pairs.emplace_back(0, static_cast<std::uint32_t>(n - 1));
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());

  for (const auto& [first, second] : pairs) {
    const std::size_t i = first;
    const std::size_t j = second;
    // Both flags are false for edges that are not neighbours, and both are true for a ring of two;
    // either case goes straight to the full intersection.
    const bool follows = j == i + 1;
    const bool precedes = closed && i == 0 && j == n - 1;
    // Neighbours meet at their shared vertex, and possibly at one more point, which usually
    // decides them without the full intersection (not for a ring of two, whose edges share both
    // ends).
    if (follows != precedes) {
      // The closing pair is stored as (0, n - 1), but along the path the last edge comes before
      // the first, so the roles swap.
      const std::size_t before = follows ? i : j;
      const std::size_t after = follows ? j : i;
      const NeighbourMeeting meeting =
          neighbour_meeting(EdgeView(path.edges[before]), EdgeView(path.edges[after]));
      if (meeting == NeighbourMeeting::shared_only) continue;
      if (meeting == NeighbourMeeting::elsewhere) {
        return std::unexpected(pair_error(PathErrorKind::crossing, i, j));
      }
    }
    const auto met = intersect_edges(path.edges[i], path.edges[j]);
    HV_CHECK(met.has_value(), "validated edges");
    // Tested before the contacts, so a shared stretch is reported as an overlap and not as a
    // crossing.
    if (met->overlap) return std::unexpected(pair_error(PathErrorKind::overlap, i, j));
    // j's end at i's start is the closing vertex; i's end at j's start the shared vertex of
    // consecutive edges. Anything else, or either of them twice, is a crossing.
    int closing = 0;
    int shared = 0;
    for (const Contact& contact : met->contacts) {
      if (contact.first == EdgePosition::start && contact.second == EdgePosition::end) {
        ++closing;
      } else if (contact.first == EdgePosition::end && contact.second == EdgePosition::start) {
        ++shared;
      } else {
        return std::unexpected(pair_error(PathErrorKind::crossing, i, j));
      }
    }
    // The contacts must be exactly those the pair's place in the path calls for: one for
    // neighbours, one of each kind for a ring of two, none otherwise. An open path that returns to
    // its own starting point fails here, with closing = 1 while precedes is false.
    if (closing > 1 || shared > 1 || (closing == 1) != precedes || (shared == 1) != follows) {
      return std::unexpected(pair_error(PathErrorKind::crossing, i, j));
    }
  }
  return path;
}

}  // namespace hv::curves
