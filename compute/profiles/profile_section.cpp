/*
 * Turns a checked profile into one flat section, and a section with its cap into a closed triangle
 * mesh. The builders check the bounds first and then share build_section, which appends the outer
 * boundary and each hole in turn to common lists, normalises the ring just added and numbers its
 * edges. Only the ring at the end of the lists is ever reordered, so indices given to earlier
 * rings stay valid. Extrusion relies on the resulting winding: material lies to the left of each
 * edge, which makes the walls face outwards.
 */
#include "compute/profiles/profile_section.hpp"

#include <algorithm>
#include <utility>

#include "compute/profiles/cap_check.hpp"
#include "compute/profiles/circle.hpp"
#include "compute/profiles/predicates.hpp"
#include "compute/profiles/slot.hpp"
#include "curves/internal/int128.hpp"
#include "platform/check.hpp"

namespace hv::profiles {
namespace {

constexpr std::uint64_t kMaxDepth = 1000000000000;

bool depth_in_range(std::int64_t depth_nm) noexcept {
  // One comparison covers both limits: 0 wraps to the largest unsigned value and negative depths
  // become huge, so both fail, while 10^12 gives 10^12 − 1 and passes.
  return static_cast<std::uint64_t>(depth_nm) - 1 < kMaxDepth;
}

using curves::internal::magnitude;

int sign(Int128 v) noexcept { return (v > 0) - (v < 0); }

// Appends one boundary's points and wall ids to the section's lists, in their own order.
void append_ring(BoundaryRef boundary, ProfileSection& section) {
  if (const Polygon* polygon = boundary.polygon()) {
    section.vertices.insert(section.vertices.end(), polygon->vertices_nm.begin(),
                            polygon->vertices_nm.end());
    section.wall_ids.insert(section.wall_ids.end(), polygon->edge_ids.begin(),
                            polygon->edge_ids.end());
    return;
  }
  if (const Circle* circle = boundary.circle()) {
    std::vector<Point2> samples = sample_circle(static_cast<std::uint64_t>(circle->diameter_nm));
    // Every sample starts an edge of the same wall, so the id is repeated. This must happen before
    // the samples are moved away, while their count can still be read.
    section.wall_ids.insert(section.wall_ids.end(), samples.size(), circle->id);
    append_offset_points(std::move(samples), circle->center_nm, section.vertices);
    return;
  }
  // A boundary that is neither polygon nor circle is a slot, so the pointer is not null here.
  sample_slot_outline(*boundary.slot(), section.vertices, section.wall_ids);
}

// Turns the ring that starts at `first` the way `orientation` asks (+1 counter-clockwise) and
// rotates it to start at its smallest vertex, carrying every wall id with its edge.
void normalise_ring(ProfileSection& section, std::size_t first, int orientation) {
  // The ring runs to the end of both lists, so it must be the one appended last. Reversing and
  // rotating do not reallocate, so these iterators and the span stay valid throughout.
  const auto vertices = section.vertices.begin() + static_cast<std::ptrdiff_t>(first);
  const auto walls = section.wall_ids.begin() + static_cast<std::ptrdiff_t>(first);
  const std::span<const Point2> ring(section.vertices.begin() + static_cast<std::ptrdiff_t>(first),
                                     section.vertices.end());
  if (sign(ring_twice_area(ring)) != orientation) {
    // Edge i of the reversed ring is edge n − 2 − i before, and the closing edge stays last.
    std::reverse(vertices, section.vertices.end());
    std::reverse(walls, section.wall_ids.end());
    // With four walls w0 w1 w2 w3, reversing gives w3 w2 w1 w0 and this step w2 w1 w0 w3: the new
    // edge 0 joins old vertices 3 and 2, which was edge 2.
    std::rotate(walls, walls + 1, section.wall_ids.end());
  }
  // No vertex repeats in a valid ring, so the smallest one is unique and the result does not
  // depend on the corner the profile began with.
  const auto start = std::min_element(vertices, section.vertices.end());
  const std::ptrdiff_t shift = start - vertices;
  std::rotate(vertices, start, section.vertices.end());
  // Both lists turn by the same shift, so wall i still belongs to the edge that leaves vertex i.
  std::rotate(walls, walls + shift, section.wall_ids.end());
}

// The section of a view that passed its bounds check.
std::expected<ProfileSection, ProfileError> build_section(const ProfileView& view) {
  ProfileSection section;
  const std::size_t holes = view.holes.size();
  const bool outer_slot = view.outer_is_slot();
  std::size_t outer_size = 0;
  Int128 polygon_twice = 0;
  Int128 diameter_squared = 0;
  for (std::size_t k = 0; k <= holes; ++k) {
    const BoundaryRef boundary = view.boundary(k);
    // Serves as the sign of the measure and as the wanted orientation. A 10 by 10 square with a 2
    // by 2 square hole sums to 200 − 8 = 192.
    const int s = k == 0 ? 1 : -1;
    const std::size_t first = section.vertices.size();
    // Taken from the boundary itself and not from its samples, so the measure of a circle carries
    // no chord error.
    const auto terms = boundary_measure_terms(boundary, static_cast<std::uint64_t>(view.depth_nm));
    HV_CHECK(terms.has_value(), "a validated profile has a valid depth");
    polygon_twice += s * static_cast<Int128>(terms->polygon_twice_nm2);
    diameter_squared += s * static_cast<Int128>(terms->diameter_squared_nm2);
    // Stays 0 for a polygon, which has no chord error to add.
    std::int64_t round = 0;
    if (const Circle* circle = boundary.circle()) round = circle->diameter_nm;
    if (const WireSlot* slot = boundary.slot()) round = slot->diameter_nm;
    if (round != 0) {
      section.chord_error_nm =
          std::max(section.chord_error_nm, chord_error_bound(static_cast<std::uint64_t>(round)));
    }
    append_ring(boundary, section);
    // normalise_ring uses one offset for both lists, which is right only while they are equally
    // long.
    HV_CHECK(section.wall_ids.size() == section.vertices.size(), "one wall id per ring vertex");
    normalise_ring(section, first, s);
    // Valid for this pass only, since appending the next ring may move the vertices. For the same
    // reason the outer ring is kept as a size and its span is made anew for each hole.
    const std::span<const Point2> ring(
        section.vertices.begin() + static_cast<std::ptrdiff_t>(first), section.vertices.end());
    if (outer_slot) {
      if (k == 0) {
        outer_size = ring.size();
        // Comes before any hole, because the inside test needs a convex ring. With a convex
        // outline it is enough to test a hole's vertices: the edges between them then lie inside
        // too.
        if (!is_strictly_convex(ring)) {
          return std::unexpected(ProfileError{.kind = ProfileErrorKind::clearance});
        }
      } else {
        const std::span<const Point2> outer(section.vertices.data(), outer_size);
        for (const Point2& v : ring) {
          if (!point_strictly_inside_convex(outer, v)) {
            return std::unexpected(ProfileError{.kind = ProfileErrorKind::clearance,
                                                .contour = static_cast<std::uint32_t>(k)});
          }
        }
      }
    }
    // Must precede the edges below, whose indices are narrowed to 16 bits.
    HV_CHECK(section.vertices.size() <= kCapMaxVertices, "section vertices within the budget");
    const std::size_t m = ring.size();
    for (std::size_t i = 0; i < m; ++i) {
      // The last edge returns to the ring's own start: with first = 4 and m = 3 the edges are 4–5,
      // 5–6 and 6–4.
      const std::size_t to = i + 1 < m ? first + i + 1 : first;
      section.edges.push_back(
          {static_cast<std::uint16_t>(first + i), static_cast<std::uint16_t>(to)});
    }
  }
  section.holes = holes;
  section.measure = Measure{.polygon_twice_nm2 = {polygon_twice},
                            .diameter_squared_nm2 = {diameter_squared},
                            .depth_nm = view.depth_nm};
  return section;
}

}  // namespace

std::expected<ProfileSection, ProfileError> build_profile(const Profile& profile) {
  return build_profile(ProfileView::of(profile));
}

std::expected<ProfileSection, ProfileError> build_profile(const ProfileView& view) {
  // build_section ends the program on a bad depth or too many vertices, so a refusal has to be
  // returned from here.
  if (auto checked = check_profile_bounds(view); !checked) return std::unexpected(checked.error());
  return build_section(view);
}

std::expected<ProfileSection, ProfileError> build_profile_v2_extrusion(
    const ProfileView& view, std::size_t hole_limit, std::uint64_t sample_budget) {
  HV_CHECK(sample_budget <= kCapMaxVertices, "a section budget within 16-bit extrusion indices");
  if (auto checked = check_profile_v2_budget(view, hole_limit, sample_budget); !checked) {
    return std::unexpected(checked.error());
  }
  return build_section(view);
}

std::expected<BoundaryTerms, ProfileError> boundary_measure_terms(BoundaryRef boundary,
                                                                  std::uint64_t depth_nm) {
  if (const Polygon* polygon = boundary.polygon()) {
    // The magnitude drops the direction of the ring, so the caller alone decides whether the area
    // is added or taken away.
    return BoundaryTerms{.polygon_twice_nm2 = magnitude(ring_twice_area(polygon->vertices_nm)),
                         .diameter_squared_nm2 = 0,
                         .depth_nm = depth_nm};
  }
  if (const Circle* circle = boundary.circle()) {
    // Squared in 128 bits: a diameter of 5·10^9 already gives 2.5·10^19, more than 64 bits hold.
    const UInt128 d = magnitude(circle->diameter_nm);
    return BoundaryTerms{
        .polygon_twice_nm2 = 0, .diameter_squared_nm2 = d * d, .depth_nm = depth_nm};
  }
  const auto measure = boundary.slot()->measure(Role::outline, depth_nm);
  // Any failure of the slot's measure is reported as a depth error.
  if (!measure) return std::unexpected(ProfileError{.kind = ProfileErrorKind::depth});
  return BoundaryTerms{
      .polygon_twice_nm2 = static_cast<UInt128>(measure->polygon_twice_nm2.value),
      .diameter_squared_nm2 = static_cast<UInt128>(measure->diameter_squared_nm2.value),
      .depth_nm = depth_nm};
}

std::expected<ExtrudedMesh, JobError> extrude_section_mesh(const CapInput& input,
                                                           std::int64_t depth_nm,
                                                           std::vector<Triangle> cap) {
  if (!depth_in_range(depth_nm)) return std::unexpected(JobError::bounds);
  if (auto failure = check_cap_triangles(input, cap)) return std::unexpected(*failure);
  const std::size_t v = input.vertices.size();
  // Maps a top vertex to its copy at z = 0. With at most 32767 section vertices the largest index
  // is 65533, which fits 16 bits.
  const auto lift = [v](std::uint16_t i) { return static_cast<std::uint16_t>(i + v); };
  ExtrudedMesh mesh;
  mesh.vertices.reserve(2 * v);
  for (const Point2& p : input.vertices) mesh.vertices.push_back({p.x, p.y, depth_nm});
  for (const Point2& p : input.vertices) mesh.vertices.push_back({p.x, p.y, 0});
  // Read before the move empties `cap`; it also fixes the loop's end while the list grows.
  const std::size_t t = cap.size();
  mesh.triangles = std::move(cap);
  // A square has 2 cap triangles and 4 edges, hence 4 + 8 = 12 triangles in all.
  mesh.triangles.reserve(2 * t + 2 * input.edges.size());
  for (std::size_t i = 0; i < t; ++i) {
    const Triangle top = mesh.triangles[i];
    // Swapping two corners turns the copy to face down: with v = 4, (0,1,2) becomes (4,6,5).
    mesh.triangles.push_back({lift(top[0]), lift(top[2]), lift(top[1])});
  }
  for (const RingEdge& e : input.edges) {
    // Splits the wall along the diagonal from the lower start to the upper end. For edge 0–1 and v
    // = 4 the triangles are (4,5,1) and (4,1,0).
    mesh.triangles.push_back({lift(e.from), lift(e.to), e.to});
    mesh.triangles.push_back({lift(e.from), e.to, e.from});
  }
  return mesh;
}

std::expected<Extrusion, JobError> Extrusion::from_profile(const ProfileSection& section,
                                                           std::vector<Triangle> cap) {
  auto mesh = extrude_section_mesh(section.cap_input(), section.measure.depth_nm, std::move(cap));
  if (!mesh) return std::unexpected(mesh.error());
  return Extrusion{.measure = section.measure,
                   .chord_error_nm = section.chord_error_nm,
                   .vertices_nm = std::move(mesh->vertices),
                   .triangles = std::move(mesh->triangles),
                   .wall_ids = section.wall_ids};
}

bool polygons_orientation_differs(const Contour& a, const Contour& b) noexcept {
  const auto* p = std::get_if<Polygon>(&a);
  const auto* q = std::get_if<Polygon>(&b);
  if (!p || !q) return false;
  // A polygon with zero sum has sign 0 and so differs from either direction.
  return sign(ring_twice_area(p->vertices_nm)) != sign(ring_twice_area(q->vertices_nm));
}

void append_offset_points(std::vector<Point2>&& points, Point2 center, std::vector<Point2>& out) {
  // Takes the points over, so the caller's vector gives up its contents even though they are only
  // read here.
  const std::vector<Point2> consumed = std::move(points);
  for (const Point2& p : consumed) out.push_back({p.x + center.x, p.y + center.y});
}

}  // namespace hv::profiles
