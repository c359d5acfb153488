/*
 * Checks extruded profiles and answers how two of their boundaries relate, using integer
 * arithmetic throughout. A profile is first wrapped in a borrowed view; validate_view then checks
 * depth, hole count, each boundary and the pairs, and the budget pass runs only on a view that got
 * through all of that. The order matters beyond the choice of error, because the pair and
 * clearance tests rely on the ranges and vertex counts established before them. Tests that involve
 * a diameter work in doubled coordinates (half nanometres), where a diameter in nanometres serves
 * directly as a radius.
 */
#include "compute/profiles/profile_validation.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "compute/profiles/circle.hpp"
#include "compute/profiles/internal/profile_pairs.hpp"
#include "compute/profiles/predicates.hpp"
#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::profiles {
namespace {

// Unsigned because validate_view compares it with a depth that was cast to unsigned.
constexpr std::uint64_t kMaxDepth = 1000000000000;
// In nanometres. Doubled coordinates reach 2e12 and their differences 4e12, which fit 64 bits, but
// the squares of those differences do not.
constexpr std::int64_t kCoordinateLimit = 1000000000000;
constexpr std::int64_t kMinDiameter = 20000;
// Twice the coordinate limit, so the largest circle fits only when centred on the origin.
constexpr std::int64_t kMaxDiameter = 2000000000000;
constexpr std::size_t kMaxIdBytes = 32;
// Twice the largest chord error of a sampled circle, in half nanometres.
constexpr std::int64_t kSampleMargin = 10000;
// Above this many holes the pair pass visits only the holes whose boxes overlap.
constexpr std::size_t kFullPairHoles = 32;

// The boundary number comes first although it is the last field. For a pair error, a is the hole's
// edge, b the number of the other boundary and c the other boundary's edge.
ProfileError error_at(ProfileErrorKind kind, std::size_t contour, std::size_t a = 0,
                      std::size_t b = 0, std::size_t c = 0) noexcept {
  return {.kind = kind,
          .a = static_cast<std::uint32_t>(a),
          .b = static_cast<std::uint32_t>(b),
          .c = static_cast<std::uint32_t>(c),
          .contour = static_cast<std::uint32_t>(contour)};
}

// Doubling keeps odd diameters exact: a circle of diameter 20001 nm has radius 10000.5 nm, which
// is the integer 20001 in half nanometres.
Point2 doubled(Point2 p) noexcept { return {p.x * 2, p.y * 2}; }

// Widens before subtracting and multiplying: a distance of 4e12 squares to 1.6e25, far beyond 64
// bits.
Int128 squared_distance(Point2 p, Point2 q) noexcept {
  const Int128 dx = Int128{p.x} - q.x;
  const Int128 dy = Int128{p.y} - q.y;
  return dx * dx + dy * dy;
}

bool within(Point2 p, std::int64_t limit) noexcept {
  return p.x >= -limit && p.x <= limit && p.y >= -limit && p.y <= limit;
}

// Keeps the whole circle, not just its centre, inside the coordinate limit. With diameter 20000
// the centre may reach 999999990000, and the radius of 10000 brings the rim to exactly 1e12. For
// odd diameters the division rounds down, so the rim stays within the limit. Testing the diameter
// first keeps the bound from going negative.
bool circle_in_range(const Circle& circle) noexcept {
  const std::int64_t d = circle.diameter_nm;
  if (d < kMinDiameter || d > kMaxDiameter) return false;
  return within(circle.center_nm, (kMaxDiameter - d) / 2);
}

// Checks run from cheap to costly, and the ring test sees only coordinates already known to be in
// range.
std::expected<void, ProfileError> check_polygon_shape(const Polygon& polygon, std::size_t k) {
  if (polygon.vertices_nm.size() < 3) {
    return std::unexpected(error_at(ProfileErrorKind::too_few_vertices, k));
  }
  for (const Point2& v : polygon.vertices_nm) {
    if (!within(v, kCoordinateLimit)) {
      return std::unexpected(error_at(ProfileErrorKind::coordinates, k));
    }
  }
  if (auto ring = validate_ring(polygon.vertices_nm); !ring) {
    // validate_ring is given only the points, so the boundary number is filled in here while its
    // kind and other numbers are kept.
    ProfileError error = ring.error();
    error.contour = static_cast<std::uint32_t>(k);
    return std::unexpected(error);
  }
  return {};
}

// The profile's ids seen so far, borrowed from the profile.
class IdSet {
 public:
  // False when the id is too long, breaks the identifier rule or was seen before.
  bool add_checked(std::string_view id) {
    // The insertion comes last, so an id refused for its length or syntax is never recorded. An id
    // of 32 bytes is accepted, one of 33 is not.
    return id.size() <= kMaxIdBytes && curves::is_valid_id(id) && seen_.insert(id).second;
  }
  // False when the id was seen before; the slot's own validation owns its syntax.
  bool add_unique(std::string_view id) { return seen_.insert(id).second; }

 private:
  // Holds views into the profile's own strings, so the set must not outlive the profile.
  std::set<std::string_view> seen_;
};

// State carried from one boundary to the next, which makes ids unique across the whole profile and
// the vertex limit a total. A fresh one is needed for each validation.
struct BoundaryPass {
  IdSet ids;
  std::size_t polygon_vertices = 0;
};

std::expected<void, ProfileError> check_boundary(BoundaryRef boundary, std::size_t k,
                                                 BoundaryPass& pass) {
  if (const Polygon* polygon = boundary.polygon()) {
    pass.polygon_vertices += polygon->vertices_nm.size();
    // Tested before the ids and the ring so that their work stays bounded. An outer polygon of 500
    // vertices leaves room for 12 more: a hole with 13 is refused, with that hole's number.
    if (pass.polygon_vertices > kPolygonVertexLimit) {
      return std::unexpected(error_at(ProfileErrorKind::too_many, k));
    }
    // Edge i starts at vertex i, so there must be exactly one id for each vertex.
    if (polygon->edge_ids.size() != polygon->vertices_nm.size()) {
      return std::unexpected(error_at(ProfileErrorKind::edge_id_count, k));
    }
    for (std::size_t i = 0; i < polygon->edge_ids.size(); ++i) {
      if (!pass.ids.add_checked(polygon->edge_ids[i])) {
        return std::unexpected(error_at(ProfileErrorKind::invalid_id, k, i));
      }
    }
    return check_polygon_shape(*polygon, k);
  }
  if (const Circle* circle = boundary.circle()) {
    if (!pass.ids.add_checked(circle->id)) {
      return std::unexpected(error_at(ProfileErrorKind::invalid_id, k, 0));
    }
    if (!circle_in_range(*circle)) {
      return std::unexpected(error_at(ProfileErrorKind::coordinates, k));
    }
    return {};
  }
  // A reference that is neither polygon nor circle holds a slot, so the pointer is not null.
  const WireSlot& slot = *boundary.slot();
  // The position in this array is the number reported with invalid_id, so reordering it changes
  // the errors: a repeated wall id of the second end is reported as 3. Repeats within the slot
  // itself are caught too.
  const std::array<const std::string*, 6> ids = {&slot.ends[0].center_id, &slot.ends[1].center_id,
                                                 &slot.ends[0].wall_id,   &slot.ends[1].wall_id,
                                                 &slot.sides[0],          &slot.sides[1]};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (!pass.ids.add_unique(*ids[i])) {
      return std::unexpected(error_at(ProfileErrorKind::invalid_id, k, i));
    }
  }
  return {};
}

std::expected<void, ProfileError> validate_view(const ProfileView& view, std::size_t hole_limit) {
  // The cast folds both bounds into one test. Depth 0 wraps to the largest unsigned value and
  // negative depths also become huge, so all are refused; 1 gives 0 and 1e12 gives one less than
  // the limit, so both pass.
  if (static_cast<std::uint64_t>(view.depth_nm) - 1 >= kMaxDepth) {
    return std::unexpected(error_at(ProfileErrorKind::depth, 0));
  }
  if (view.holes.size() > hole_limit) {
    // Names the first hole over the limit, not the last one: with a limit of 32 it is boundary 33,
    // however many follow.
    return std::unexpected(error_at(ProfileErrorKind::too_many, hole_limit + 1));
  }
  BoundaryPass pass;
  // Runs to the hole count inclusive, since boundary 0 is the outer one.
  for (std::size_t k = 0; k <= view.holes.size(); ++k) {
    if (auto checked = check_boundary(view.boundary(k), k, pass); !checked) return checked;
  }
  // Must come after the loop: the pair tests read the first vertex of a polygon and compute with
  // coordinates that the loop has bounded.
  return internal::check_boundary_pairs(view, internal::PairFilter::auto_);
}

// Expects a validated boundary, whose diameter is positive and so survives the cast to unsigned.
std::uint64_t sample_count(BoundaryRef boundary) noexcept {
  if (const Polygon* polygon = boundary.polygon()) return polygon->vertices_nm.size();
  if (const Circle* circle = boundary.circle()) {
    return circle_sample_count(static_cast<std::uint64_t>(circle->diameter_nm));
  }
  return circle_sample_count(static_cast<std::uint64_t>(boundary.slot()->diameter_nm)) + 2;
}

std::expected<void, ProfileError> budget_pass(const ProfileView& view, std::uint64_t budget) {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k <= view.holes.size(); ++k) {
    const BoundaryRef boundary = view.boundary(k);
    total += sample_count(boundary);
    // The total is cumulative, so the error names the boundary that crosses the budget; reaching
    // the budget exactly is allowed. For one hole this test comes before clearance and decides
    // which error is seen.
    if (total > budget) return std::unexpected(error_at(ProfileErrorKind::budget, k));
    if (k == 0) continue;
    if (auto at = hole_clear_of_outer(view.outer, boundary)) {
      return std::unexpected(error_at(ProfileErrorKind::clearance, k, *at));
    }
  }
  return {};
}

// --- Relations -------------------------------------------------------------------------------

Capsule circle_capsule(const Circle& circle) noexcept {
  const Point2 c = doubled(circle.center_nm);
  // A capsule whose two ends coincide is a disc. The diameter needs no halving because the ends
  // are in half nanometres.
  return {c, c, circle.diameter_nm};
}

Capsule edge_capsule(std::span<const Point2> ring, std::size_t e) noexcept {
  // The modulo closes the ring: in a ring of four, edge 3 runs from vertex 3 back to vertex 0.
  // Radius 0 leaves a bare segment.
  return {doubled(ring[e]), doubled(ring[(e + 1) % ring.size()]), 0};
}

// Sharing a single point already counts as touching, hence tangent. Every other relation means the
// outlines stay apart.
bool relation_touches(SlotRelation relation) noexcept {
  return relation == SlotRelation::tangent || relation == SlotRelation::overlap ||
         relation == SlotRelation::identical;
}

// The slot first, the other boundary as capsules; the result holds the other's edge.
std::optional<std::uint32_t> slot_touches(const WireSlot& slot, BoundaryRef other) {
  const Capsule s = slot.capsule();
  if (const Polygon* polygon = other.polygon()) {
    const std::span<const Point2> ring = polygon->vertices_nm;
    for (std::size_t e = 0; e < ring.size(); ++e) {
      if (relation_touches(slot_relation(s, edge_capsule(ring, e)))) {
        return static_cast<std::uint32_t>(e);
      }
    }
    return std::nullopt;
  }
  // A circle or slot counts as one edge, so contact with it is always reported as edge 0.
  const Capsule o = other.circle() ? circle_capsule(*other.circle()) : other.slot()->capsule();
  if (relation_touches(slot_relation(s, o))) return 0;
  return std::nullopt;
}

std::optional<std::uint32_t> polygon_meets_circle(const Polygon& polygon, const Circle& circle) {
  // The last argument is the margin. Zero asks about the circle itself, whereas
  // hole_clear_of_circle passes kSampleMargin.
  const auto edge = ring_meets_circle(polygon.vertices_nm, circle.center_nm, circle.diameter_nm, 0);
  if (!edge) return std::nullopt;
  return static_cast<std::uint32_t>(*edge);
}

// The point of a boundary that boundary_inside tests, doubled.
Point2 representative_twice(BoundaryRef boundary) {
  if (const Polygon* polygon = boundary.polygon()) {
    // Calling front() on an empty vector is undefined, so a caller that skipped validation is
    // stopped here.
    HV_CHECK(!polygon->vertices_nm.empty(), "a validated polygon has vertices");
    return doubled(polygon->vertices_nm.front());
  }
  std::int64_t d = 0;
  Point2 c;
  if (const Circle* circle = boundary.circle()) {
    c = circle->center_nm;
    d = circle->diameter_nm;
  } else {
    const WireSlot& slot = *boundary.slot();
    const Point2 e0 = slot.ends[0].center_nm;
    const Point2 e1 = slot.ends[1].center_nm;
    // Choosing the end with the larger x keeps the point on the slot's outline; on a slot along x,
    // the same point of the other end would fall in its interior. The tie on y makes the choice
    // independent of the order of the ends.
    const bool first = e0.x > e1.x || (e0.x == e1.x && e0.y > e1.y);
    c = first ? e0 : e1;
    d = slot.diameter_nm;
  }
  // The rim point at angle 0 is c.x + d/2, which doubles to an integer: centre (0, 5) with
  // diameter 20001 gives (20001, 10).
  return {c.x * 2 + d, c.y * 2};
}

// Even–odd crossing count of the doubled ring to the right of p.
bool inside_polygon_twice(std::span<const Point2> ring, Point2 p) {
  bool inside = false;
  const std::size_t n = ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 a = doubled(ring[i]);
    const Point2 b = doubled(ring[(i + 1) % n]);
    const bool a_above = p.y < a.y;
    const bool b_above = p.y < b.y;
    // A vertex exactly on p's row counts as not above it, so a crossing through a vertex is
    // counted once. With p.y = 10, an edge from y 4 to 10 is skipped and the next from 10 to 16 is
    // counted. Horizontal edges are skipped as well.
    if (a_above == b_above) continue;
    // Orienting the edge upwards gives the sign of the cross product the same meaning whichever
    // way the ring runs.
    const Point2 low = a_above ? b : a;
    const Point2 high = a_above ? a : b;
    // p left of the upward edge: the edge crosses p's row to its right.
    if (cross_at(low, high, p) > 0) inside = !inside;
  }
  return inside;
}

// One test point of a hole against an outer slot: the point `p` (nm) with its own diameter.
bool clear_of_outer_slot(const WireSlot& outer, Point2 p, std::int64_t d) noexcept {
  const Point2 s0 = doubled(outer.ends[0].center_nm);
  const Point2 s1 = doubled(outer.ends[1].center_nm);
  const Point2 q = doubled(p);
  // Equal x means the slot's axis runs along y. The position along that axis, compared with lo and
  // hi, decides whether the point is beside the straight part or near a round end.
  const bool along_y = s0.x == s1.x;
  const std::int64_t at = along_y ? q.y : q.x;
  const std::int64_t lo = along_y ? std::min(s0.y, s1.y) : std::min(s0.x, s1.x);
  const std::int64_t hi = along_y ? std::max(s0.y, s1.y) : std::max(s0.x, s1.x);
  const std::int64_t big = outer.diameter_nm;
  // Beyond the straight part the sampled ends may lie up to a chord error inside the round
  // ends; beside it the sampled sides lie at floor(D / 2) from the axis.
  const bool beyond = at - d < lo || at + d > hi || s0 == s1;
  // Beside the straight part only the rounding of the half width is lost: for diameter 40001 the
  // sides lie at 20000 nm, which is 40000 half nanometres, so the margin is 1.
  const std::int64_t margin = beyond ? kSampleMargin : big % 2;
  // The greatest distance from the axis, in half nanometres, after taking off the hole's own
  // radius and the margin. Near an end, an outer diameter of 100000 and a hole of 30000 leave
  // 60000, so the hole's centre must be less than 30000 nm from the axis.
  const std::int64_t limit = big - d - margin;
  if (limit < 1) return false;
  return cmp_point_segment_distance(s0, s1, q, limit) == Ordering::less;
}

std::optional<std::uint32_t> hole_clear_of_circle(const Circle& outer, BoundaryRef hole) {
  const Point2 c = doubled(outer.center_nm);
  const std::int64_t big = outer.diameter_nm;
  if (const Polygon* polygon = hole.polygon()) {
    const auto edge = ring_meets_circle(polygon->vertices_nm, outer.center_nm, big, kSampleMargin);
    if (!edge) return std::nullopt;
    return static_cast<std::uint32_t>(*edge);
  }
  if (const Circle* circle = hole.circle()) {
    Int128 spread = Int128{big} - circle->diameter_nm;
    if (spread < 0) spread = -spread;
    // The centres must be closer than this, in half nanometres. Diameters 100000 and 30000 give
    // 60000: centres 29999 nm apart are clear, 30000 nm apart are not.
    const Int128 gap = spread - kSampleMargin;
    // Must precede the squaring, which would turn a negative gap into a positive bound.
    if (gap <= 0) return 0;
    if (squared_distance(doubled(circle->center_nm), c) < gap * gap) return std::nullopt;
    return 0;
  }
  const WireSlot& slot = *hole.slot();
  const Int128 gap = Int128{big} - slot.diameter_nm - kSampleMargin;
  if (gap <= 0) return 0;
  // A disc is convex, so when both round ends keep clear, everything between them does too.
  for (const End& end : slot.ends) {
    if (squared_distance(doubled(end.center_nm), c) >= gap * gap) return 0;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> hole_clear_of_slot(const WireSlot& outer, BoundaryRef hole) {
  if (const Polygon* polygon = hole.polygon()) {
    const std::span<const Point2> ring = polygon->vertices_nm;
    for (std::size_t e = 0; e < ring.size(); ++e) {
      // Testing both ends of each edge reports a bad vertex under the first edge that has it:
      // vertex 3 is reported as edge 2, vertex 0 as edge 0.
      if (!clear_of_outer_slot(outer, ring[e], 0) ||
          !clear_of_outer_slot(outer, ring[(e + 1) % ring.size()], 0)) {
        return static_cast<std::uint32_t>(e);
      }
    }
    return std::nullopt;
  }
  if (const Circle* circle = hole.circle()) {
    if (clear_of_outer_slot(outer, circle->center_nm, circle->diameter_nm)) return std::nullopt;
    return 0;
  }
  const WireSlot& slot = *hole.slot();
  for (const End& end : slot.ends) {
    if (!clear_of_outer_slot(outer, end.center_nm, slot.diameter_nm)) return 0;
  }
  return std::nullopt;
}

// Boxes that share only a border count as overlapping, so tangent shapes still reach the exact
// test. Boxes that are apart rule out both touching and nesting, which is why such pairs can be
// skipped.
bool boxes_overlap(const BoxTwice& a, const BoxTwice& b) noexcept {
  return a.min_x <= b.max_x && b.min_x <= a.max_x && a.min_y <= b.max_y && b.min_y <= a.max_y;
}

}  // namespace

// --- Views -----------------------------------------------------------------------------------

BoundaryRef BoundaryRef::of(const Contour& contour) noexcept {
  if (const auto* polygon = std::get_if<Polygon>(&contour)) return polygon;
  return &std::get<Circle>(contour);
}

BoundaryRef BoundaryRef::of(const ProfileBoundary& boundary) noexcept {
  if (const WireSlot* slot = boundary.as_slot()) return slot;
  return of(std::get<Contour>(boundary));
}

const Polygon* BoundaryRef::polygon() const noexcept {
  // The variant holds pointers, so get_if yields a pointer to the held pointer, or null when
  // another kind is held. The second step unwraps it.
  const auto* held = std::get_if<const Polygon*>(this);
  return held ? *held : nullptr;
}

const Circle* BoundaryRef::circle() const noexcept {
  const auto* held = std::get_if<const Circle*>(this);
  return held ? *held : nullptr;
}

const WireSlot* BoundaryRef::slot() const noexcept {
  const auto* held = std::get_if<const WireSlot*>(this);
  return held ? *held : nullptr;
}

std::size_t HoleList::size() const noexcept {
  // A default-constructed list holds an empty span, so its size is 0.
  return std::visit([](const auto& list) { return list.size(); }, holes_);
}

BoundaryRef HoleList::operator[](std::size_t i) const {
  // Indexing a span does not check its bounds, so this has to.
  HV_CHECK(i < size(), "hole index within the hole list");
  return std::visit(
      [i](const auto& list) -> BoundaryRef {
        // A list of references already holds what is wanted and its element is copied out. The
        // other two lists hold the shapes themselves, so a reference to the element in place is
        // formed.
        if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::span<const BoundaryRef>>) {
          return list[i];
        } else {
          return BoundaryRef::of(list[i]);
        }
      },
      holes_);
}

// The view points into the profile, which must outlive it and must not have its holes reallocated
// while the view is in use.
ProfileView ProfileView::of(const Profile& profile) noexcept {
  return {.outer = BoundaryRef::of(profile.outer),
          .holes = HoleList(std::span<const Contour>(profile.holes)),
          .schema = kProfileSchemaV1,
          .depth_nm = profile.depth_nm};
}

// The schema name is borrowed as well, so the caller's string must live as long as the view.
ProfileView ProfileView::of(const ProfileV2& profile, std::string_view schema) noexcept {
  return {.outer = BoundaryRef::of(profile.outer),
          .holes = HoleList(std::span<const ProfileBoundary>(profile.holes)),
          .schema = schema,
          .depth_nm = profile.depth_nm};
}

BoundaryRef ProfileView::boundary(std::size_t k) const { return k == 0 ? outer : holes[k - 1]; }

// --- Checks ----------------------------------------------------------------------------------

std::expected<void, ProfileError> validate_profile(const Profile& profile) {
  return validate_profile(ProfileView::of(profile));
}

std::expected<void, ProfileError> validate_profile(const ProfileView& view) {
  return validate_view(view, kHoleLimit);
}

std::expected<void, ProfileError> check_profile_bounds(const Profile& profile) {
  return check_profile_bounds(ProfileView::of(profile));
}

std::expected<void, ProfileError> check_profile_bounds(const ProfileView& view) {
  // Version 1 takes the same path as version 2 with fixed limits, so both report failures in the
  // same order.
  return check_profile_v2_budget(view, kHoleLimit, kSampleBudget);
}

std::expected<void, ProfileError> validate_profile_v2_geometry(const ProfileView& view,
                                                               std::size_t hole_limit) {
  return validate_view(view, hole_limit);
}

std::expected<void, ProfileError> check_profile_v2_budget(const ProfileView& view,
                                                          std::size_t hole_limit,
                                                          std::uint64_t sample_budget) {
  // The budget pass assumes valid boundaries, so a geometry error returns before it starts.
  if (auto valid = validate_view(view, hole_limit); !valid) return valid;
  return budget_pass(view, sample_budget);
}

std::expected<void, ProfileError> validate_pocket_profile(const ProfileView& view) {
  // Ends after the pair pass: sample count and clearance are not looked at here.
  return validate_view(view, kHoleLimit);
}

std::expected<void, ProfileError> validate_contour(const Contour& contour) {
  // Ids and the total vertex limit belong to check_boundary and are not applied to a lone contour.
  if (const auto* polygon = std::get_if<Polygon>(&contour)) return check_polygon_shape(*polygon, 0);
  if (!circle_in_range(std::get<Circle>(contour))) {
    return std::unexpected(error_at(ProfileErrorKind::coordinates, 0));
  }
  return {};
}

std::optional<TouchAt> boundaries_touch(BoundaryRef first, BoundaryRef second) {
  if (const WireSlot* slot = first.slot()) {
    const auto at = slot_touches(*slot, second);
    if (!at) return std::nullopt;
    return TouchAt{0, *at};
  }
  if (const WireSlot* slot = second.slot()) {
    const auto at = slot_touches(*slot, first);
    if (!at) return std::nullopt;
    // slot_touches takes the slot first, so the boundaries were swapped for the call and the edge
    // numbers are put back in the caller's order. Two slots never get here, as the first branch
    // takes them.
    return TouchAt{*at, 0};
  }
  const Polygon* p = first.polygon();
  const Polygon* q = second.polygon();
  if (p && q) {
    const std::span<const Point2> a = p->vertices_nm;
    const std::span<const Point2> b = q->vertices_nm;
    for (std::size_t e = 0; e < a.size(); ++e) {
      const Point2 a0 = a[e];
      const Point2 a1 = a[(e + 1) % a.size()];
      for (std::size_t f = 0; f < b.size(); ++f) {
        // Plain nanometres suffice, since no radius is involved. Two polygons of one valid profile
        // share 512 vertices, so this runs at most 256 × 256 times for a pair.
        if (segments_intersect(a0, a1, b[f], b[(f + 1) % b.size()])) {
          return TouchAt{static_cast<std::uint32_t>(e), static_cast<std::uint32_t>(f)};
        }
      }
    }
    return std::nullopt;
  }
  if (p) {
    // Slots and the case of two polygons are already handled, so the other boundary is a circle.
    const auto at = polygon_meets_circle(*p, *second.circle());
    if (!at) return std::nullopt;
    return TouchAt{*at, 0};
  }
  if (q) {
    const auto at = polygon_meets_circle(*q, *first.circle());
    if (!at) return std::nullopt;
    return TouchAt{0, *at};
  }
  const Circle& c1 = *first.circle();
  const Circle& c2 = *second.circle();
  // Four times the squared distance in nanometres is the squared distance in half nanometres,
  // which compares directly with sums of diameters.
  const Int128 gap2 = 4 * squared_distance(c1.center_nm, c2.center_nm);
  const Int128 sum = Int128{c1.diameter_nm} + c2.diameter_nm;
  const Int128 difference = Int128{c1.diameter_nm} - c2.diameter_nm;
  // Circles meet when the doubled distance lies between the difference and the sum of the
  // diameters, both included. For 60000 and 20000, centres 40000 apart touch from outside, 20000
  // apart touch from inside, and 10000 apart are nested without contact. Equal circles on one
  // centre count as touching.
  if (gap2 > sum * sum || gap2 < difference * difference) return std::nullopt;
  return TouchAt{0, 0};
}

bool boundary_inside(BoundaryRef outer, BoundaryRef inner) {
  // One point decides for the whole boundary only because outlines that do not touch lie entirely
  // on one side of each other.
  const Point2 p = representative_twice(inner);
  if (const Polygon* polygon = outer.polygon())
    return inside_polygon_twice(polygon->vertices_nm, p);
  if (const Circle* circle = outer.circle()) {
    const Int128 d = circle->diameter_nm;
    return squared_distance(doubled(circle->center_nm), p) < d * d;
  }
  const Capsule s = outer.slot()->capsule();
  return cmp_point_segment_distance(s.a, s.b, p, s.radius) == Ordering::less;
}

std::optional<std::uint32_t> hole_clear_of_outer(BoundaryRef outer, BoundaryRef hole) {
  if (const Circle* circle = outer.circle()) return hole_clear_of_circle(*circle, hole);
  if (const WireSlot* slot = outer.slot()) return hole_clear_of_slot(*slot, hole);
  return std::nullopt;
}

BoxTwice contour_box_twice(BoundaryRef boundary) {
  if (const Polygon* polygon = boundary.polygon()) {
    if (polygon->vertices_nm.empty()) return {};
    const Point2 first = doubled(polygon->vertices_nm.front());
    // The fields run min x, max x, min y, max y, not corner by corner, and the brace lists here
    // depend on that order.
    BoxTwice box{first.x, first.x, first.y, first.y};
    for (const Point2& v : polygon->vertices_nm) {
      const Point2 p = doubled(v);
      box = {std::min(box.min_x, p.x), std::max(box.max_x, p.x), std::min(box.min_y, p.y),
             std::max(box.max_y, p.y)};
    }
    return box;
  }
  if (const Circle* circle = boundary.circle()) {
    const Point2 c = doubled(circle->center_nm);
    const std::int64_t d = circle->diameter_nm;
    return {c.x - d, c.x + d, c.y - d, c.y + d};
  }
  const Capsule s = boundary.slot()->capsule();
  const std::int64_t d = s.radius;
  return {std::min(s.a.x, s.b.x) - d, std::max(s.a.x, s.b.x) + d, std::min(s.a.y, s.b.y) - d,
          std::max(s.a.y, s.b.y) + d};
}

namespace internal {

std::expected<void, ProfileError> check_boundary_pairs(const ProfileView& view, PairFilter filter) {
  const std::size_t holes = view.holes.size();
  // In automatic mode 32 holes still compare every pair and 33 is the first count that uses boxes.
  // The filter changes the work done, not the result.
  const bool use_boxes =
      filter == PairFilter::boxes || (filter == PairFilter::auto_ && holes > kFullPairHoles);
  std::vector<BoxTwice> boxes;
  if (use_boxes) {
    boxes.reserve(holes + 1);
    // Includes the outer boundary so that an index into boxes equals the boundary number; the loop
    // below reads only the holes' entries.
    for (std::size_t k = 0; k <= holes; ++k) boxes.push_back(contour_box_twice(view.boundary(k)));
  }
  for (std::size_t k = 1; k <= holes; ++k) {
    const BoundaryRef hole = view.boundary(k);
    // Touching is tested first because boundary_inside is meaningful only for boundaries without
    // contact. The hole is passed first, so its edge becomes a and the outer boundary's edge
    // becomes c.
    if (auto at = boundaries_touch(hole, view.outer)) {
      return std::unexpected(error_at(ProfileErrorKind::touching, k, at->first, 0, at->second));
    }
    if (!boundary_inside(view.outer, hole)) {
      return std::unexpected(error_at(ProfileErrorKind::not_inside, k));
    }
    // Visits each pair once and blames the later hole: if holes 2 and 5 touch, the error names
    // boundary 5, with 2 in b.
    for (std::size_t i = 1; i < k; ++i) {
      if (use_boxes && !boxes_overlap(boxes[k], boxes[i])) continue;
      const BoundaryRef earlier = view.boundary(i);
      if (auto at = boundaries_touch(hole, earlier)) {
        return std::unexpected(error_at(ProfileErrorKind::touching, k, at->first, i, at->second));
      }
      // Both directions are needed, since either hole may contain the other and the representative
      // point of the larger one is not inside the smaller.
      if (boundary_inside(hole, earlier) || boundary_inside(earlier, hole)) {
        return std::unexpected(error_at(ProfileErrorKind::nested, k, i));
      }
    }
  }
  return {};
}

}  // namespace internal
}  // namespace hv::profiles
