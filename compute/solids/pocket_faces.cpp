/*
 * Builds the planar faces of a pocket solid and stitches the side walls between them.
 * build_pocket_section turns a plan into a top, a bottom and one floor per cut that stops inside
 * the stock, then hands them in that order to build_pocket_mesh. There a ring edge waits in a map
 * until another face brings the same edge in the opposite direction, and the pair becomes two
 * triangles. A leftover edge, a mismatched pair or a wrong total refuses the whole solid.
 */
#include "compute/solids/pocket_faces.hpp"

#include <map>
#include <utility>

#include "compute/profiles/circle.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "platform/check.hpp"

namespace hv::solids {

namespace {

// Shared by the closing failures and by a counterbore whose pilot is not a circle; it sets no
// data, so the caller cannot tell from it which rule failed.
const PocketError kNotClosed{.code = pocket_code::kFaces};

profiles::ProfileBoundary owned(profiles::BoundaryRef boundary) {
  if (const profiles::Polygon* polygon = boundary.polygon())
    return profiles::ProfileBoundary{profiles::Contour{*polygon}};
  if (const profiles::Circle* circle = boundary.circle())
    return profiles::ProfileBoundary{profiles::Contour{*circle}};
  return profiles::ProfileBoundary{*boundary.slot()};
}

std::expected<profiles::ProfileSection, PocketSectionError> rounded_section(
    profiles::BoundaryRef outer, std::span<const profiles::BoundaryRef> holes,
    std::int64_t depth_nm, std::span<const CornerFillet> fillets) {
  profiles::ProfileV2 profile{.outer = owned(outer), .holes = {}, .depth_nm = depth_nm};
  profile.holes.reserve(holes.size());
  for (const profiles::BoundaryRef hole : holes) profile.holes.push_back(owned(hole));
  const auto rounded = round_profile_corners(profile, fillets);
  if (!rounded) return std::unexpected(rounded.error());
  auto section = mesh_rounded_profile(*rounded);
  if (!section) return std::unexpected(section.error());
  return std::move(*section);
}

// An unmatched directed edge: the face's wall id and height, and its two global vertices.
struct OpenEdge {
  // A view of the section's wall id, so the faces must not change while edges are open; the
  // finished wall takes its own copy.
  std::string_view wall;
  std::int64_t z = 0;
  std::uint16_t from = 0;
  std::uint16_t to = 0;
};

using EdgeKey = std::array<std::int64_t, 4>;

// The direction is part of the key: (0,0) to (5,0) gives {0,0,5,0}, its reverse {5,0,0,0}.
// Coordinates are compared exactly, so points 1 nm apart do not pair.
EdgeKey key_of(profiles::Point2 from, profiles::Point2 to) { return {from.x, from.y, to.x, to.y}; }

}  // namespace

std::expected<FaceSection, PocketSectionError> build_pocket_rounded_profile(
    PocketFace face, std::int64_t z, Facing facing, profiles::BoundaryRef outer,
    std::span<const profiles::BoundaryRef> holes, std::int64_t depth_nm,
    std::span<const CornerFillet> fillets) {
  profiles::ProfileSection section;
  if (fillets.empty()) {
    const profiles::ProfileView view{.outer = outer,
                                     .holes = profiles::HoleList(holes),
                                     .schema = profiles::kProfileSchemaV2,
                                     .depth_nm = depth_nm};
    auto built =
        profiles::build_profile_v2_extrusion(view, profiles::kHoleLimit, profiles::kSampleBudget);
    if (!built) return std::unexpected(pocket_error_of(built.error()));
    section = std::move(*built);
  } else {
    auto built = rounded_section(outer, holes, depth_nm, fillets);
    if (!built) return std::unexpected(built.error());
    section = std::move(*built);
  }
  return FaceSection{std::move(section), std::move(face), z, facing};
}

std::expected<PocketSection, PocketSectionError> build_pocket_section(
    const PocketPlan& plan, std::span<const CornerFillet> fillets, std::uint64_t budget,
    const FaceTerms& volume) {
  if (budget > kPocketVertexBudget) {
    return std::unexpected(PocketError{.code = pocket_code::kBudget, .data = {budget, 0, 0, 0}});
  }
  const Stock& stock = *plan.stock;
  const std::int64_t t = stock.thickness_nm;
  std::vector<profiles::BoundaryRef> top_holes;
  std::vector<profiles::BoundaryRef> bottom_holes;
  std::vector<FaceSection> floors;
  // The counterbore circles, which the hole lists point into: never reallocated.
  std::vector<profiles::Circle> bores;
  // A cut adds one circle at most, so this capacity is enough for the whole loop.
  bores.reserve(stock.cuts.size());
  for (std::size_t i = 0; i < stock.cuts.size(); ++i) {
    const Cut& cut = stock.cuts[i];
    // plan.cuts runs parallel to stock.cuts, so index i must name the same cut in both.
    const PocketCutPlan& cp = plan.cuts[i];
    const profiles::BoundaryRef boundary = profiles::BoundaryRef::of(cut.boundary);
    // A cut opens on a face only where its span reaches it: a through cut, with lo 0 and hi t,
    // makes a hole in both; a pocket from the top down to 4 mm makes one in the top alone.
    if (cp.hi == t) top_holes.push_back(boundary);
    if (cp.lo == 0) bottom_holes.push_back(boundary);
    if (cp.floor_facing == FloorFacing::none) continue;
    const PocketFace face{PocketFaceKind::floor, cut.id, 0, 0};
    const Facing facing = cp.floor_facing == FloorFacing::up ? Facing::up : Facing::down;
    const auto* bore = std::get_if<Counterbore>(&cut.limit);
    std::expected<FaceSection, PocketSectionError> floor;
    if (bore == nullptr) {
      // The empty fillet list keeps floors unrounded. The depth stays the full thickness t;
      // cp.floor_z alone places the face.
      floor = build_pocket_rounded_profile(face, cp.floor_z, facing, boundary, {}, t, {});
    } else {
      const profiles::Circle* pilot = boundary.circle();
      if (pilot == nullptr) return std::unexpected(kNotClosed);
      // The bore takes its centre from the pilot, which is why the pilot must be a circle.
      bores.push_back({bore->wall_id, pilot->center_nm, bore->diameter_nm});
      // The entry face gets the wide circle; the pilot's span stops at the shoulder, so the checks
      // on hi and lo did not add the pilot there.
      const profiles::BoundaryRef circle{&bores.back()};
      (bore->entry == Entry::top ? top_holes : bottom_holes).push_back(circle);
      floor =
          build_pocket_rounded_profile(face, cp.floor_z, facing, circle,
                                       std::span<const profiles::BoundaryRef>(&boundary, 1), t, {});
    }
    if (!floor) return std::unexpected(floor.error());
    floors.push_back(std::move(*floor));
  }
  const profiles::BoundaryRef outline = profiles::BoundaryRef::of(stock.outer);
  // Built only after the loop, when both hole lists are complete.
  auto top = build_pocket_rounded_profile(PocketFace{PocketFaceKind::top, {}, 0, 0}, t, Facing::up,
                                          outline, top_holes, t, fillets);
  if (!top) return std::unexpected(top.error());
  auto bottom = build_pocket_rounded_profile(PocketFace{PocketFaceKind::bottom, {}, 0, 0}, 0,
                                             Facing::down, outline, bottom_holes, t, fillets);
  if (!bottom) return std::unexpected(bottom.error());
  std::vector<FaceSection> faces;
  faces.reserve(floors.size() + 2);
  faces.push_back(std::move(*top));
  faces.push_back(std::move(*bottom));
  for (FaceSection& floor : floors) faces.push_back(std::move(floor));
  auto mesh = build_pocket_mesh(std::move(faces), budget, volume,
                                fillets.empty() ? kPocketSchema : kStockSchema);
  if (!mesh) return std::unexpected(mesh.error());
  return std::move(*mesh);
}

// Pairs ring edges in one pass over the faces. `schema` is stored as a view, so its text must
// outlive the result.
std::expected<PocketSection, PocketError> build_pocket_mesh(std::vector<FaceSection> faces,
                                                            std::uint64_t budget,
                                                            const FaceTerms& volume,
                                                            std::string_view schema) {
  PocketSection out{.volume = volume, .schema = schema, .faces = {}, .vertices = {}, .walls = {}};
  // A budget above the pocket limit could not be indexed in 16 bits; such faces never close.
  if (budget > kPocketVertexBudget) return std::unexpected(kNotClosed);
  out.vertices.reserve(2 * budget);
  out.walls.reserve(budget);
  std::map<EdgeKey, OpenEdge> open;
  for (const FaceSection& face : faces) {
    const profiles::ProfileSection& s = face.section;
    // Tested before the cast below: at most 2 · 4096 = 8192 vertices keeps every global index
    // within 16 bits.
    if (out.vertices.size() + s.vertices.size() > 2 * budget) return std::unexpected(kNotClosed);
    const auto base = static_cast<std::uint16_t>(out.vertices.size());
    for (const profiles::Point2& v : s.vertices) out.vertices.push_back({v.x, v.y, face.z});
    HV_CHECK(s.edges.size() == s.vertices.size() && s.wall_ids.size() == s.vertices.size(),
             "one edge and one wall id per section vertex");
    for (std::size_t k = 0; k < s.edges.size(); ++k) {
      const profiles::RingEdge edge = s.edges[k];
      HV_CHECK(edge.from < s.vertices.size() && edge.to < s.vertices.size(),
               "a ring edge joins vertices of its own section");
      const bool up = face.facing == Facing::up;
      // A face that looks down has its rings reversed, so the bottom's outline runs against the
      // top's and the two can pair.
      const std::uint16_t p = up ? edge.from : edge.to;
      const std::uint16_t q = up ? edge.to : edge.from;
      const std::string_view wall = s.wall_ids[k];
      const auto reverse = open.find(key_of(s.vertices[q], s.vertices[p]));
      if (reverse == open.end()) {
        const bool inserted =
            open.emplace(key_of(s.vertices[p], s.vertices[q]),
                         OpenEdge{wall, face.z, static_cast<std::uint16_t>(p + base),
                                  static_cast<std::uint16_t>(q + base)})
                .second;
        // The same directed edge is already waiting, as when top and bottom both face up.
        if (!inserted) return std::unexpected(kNotClosed);
        continue;
      }
      // Copied, because the erase destroys the map's entry.
      const OpenEdge other = reverse->second;
      open.erase(reverse);
      // A wall needs one id on both edges and two different heights; equal heights would give it
      // no area.
      if (other.wall != wall || other.z == face.z) return std::unexpected(kNotClosed);
      const OpenEdge here{wall, face.z, static_cast<std::uint16_t>(p + base),
                          static_cast<std::uint16_t>(q + base)};
      const bool here_lower = face.z < other.z;
      const OpenEdge& lower = here_lower ? here : other;
      const OpenEdge& upper = here_lower ? other : here;
      // The upper edge runs the other way: its end stands above the lower edge's start.
      const std::uint16_t a_l = lower.from;
      const std::uint16_t b_l = lower.to;
      const std::uint16_t a_u = upper.to;
      const std::uint16_t b_u = upper.from;
      // Each wall runs against the edges of the faces it joins: b_l to a_l below, a_u to b_u
      // above. The two triangles also cross their shared diagonal in opposite directions, so the
      // winding is consistent.
      out.walls.push_back(
          {.face = {.kind = PocketFaceKind::wall,
                    .id = std::string(wall),
                    .lower_z = lower.z,
                    .upper_z = upper.z},
           .triangles = {profiles::Triangle{b_l, a_l, a_u}, profiles::Triangle{b_l, a_u, b_u}}});
    }
  }
  // With 4 outline and 32 circle points the budget is 36: 36 walls over 36 + 4 + 32 = 72 vertices.
  // No faces with a budget of 0 also pass.
  if (!open.empty() || out.walls.size() != budget || out.vertices.size() != 2 * budget) {
    return std::unexpected(kNotClosed);
  }
  out.faces = std::move(faces);
  return out;
}

}  // namespace hv::solids
