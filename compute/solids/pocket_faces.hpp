// The planar faces of a pocket solid and the side walls that prove they close: the top face,
// the bottom face and one floor or counterbore shoulder per cut that stops inside the stock, each
// a built section at its height, and two triangles per boundary vertex between the two faces
// that share each ring edge.
//
// build_pocket_section fails with a PocketSectionError: code 14 {n} for a vertex budget above
// 4096, code 18 for faces that do not close (a counterbore pilot that is not a circle, rings
// that do not pair up, wall ids or heights that do not match, counts other than 2n vertices and n
// walls), or the refusal of a face's build passed on unchanged (a ProfileError as the pocket
// error of its code, a CornerError or a RoundMeshError when the faces are rounded).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/profiles/profile_validation.hpp"
#include "compute/solids/corner.hpp"
#include "compute/solids/corner_binding.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/round_mesh.hpp"

namespace hv::solids {

// The schema of a stock whose top and bottom faces are rounded.
inline constexpr std::string_view kStockSchema = "xy-stock-nm-v1";
// Pockets are built from at most this many boundary vertices, so every mesh index fits 16 bits.
inline constexpr std::uint64_t kPocketVertexBudget = 4096;

enum class Facing : std::uint8_t {
  up = 0,    // +z
  down = 1,  // −z
};

enum class PocketFaceKind : std::uint8_t {
  top = 0,
  bottom = 1,
  floor = 2,  // a cut's floor or a counterbore's shoulder, named by the cut id
  wall = 3,   // a side wall piece, named by its wall id, between two heights
};

struct PocketFace {
  PocketFaceKind kind = PocketFaceKind::top;
  std::string id;            // the cut id of a floor, the wall id of a wall, else empty
  std::int64_t lower_z = 0;  // a wall's heights; 0 for the other kinds
  std::int64_t upper_z = 0;
  friend bool operator==(const PocketFace&, const PocketFace&) = default;
};

// One planar face before capping.
struct FaceSection {
  profiles::ProfileSection section;
  PocketFace face;
  std::int64_t z = 0;
  Facing facing = Facing::up;
  friend bool operator==(const FaceSection&, const FaceSection&) = default;
};

// One piece of side wall: two triangles over the section's global vertex indices.
struct PocketWall {
  PocketFace face;
  std::array<profiles::Triangle, 2> triangles{};
  friend bool operator==(const PocketWall&, const PocketWall&) = default;
};

struct PocketSection {
  FaceTerms volume;                // the solid's volume terms, nm³
  std::string_view schema;         // kPocketSchema, or kStockSchema for rounded faces
  std::vector<FaceSection> faces;  // top, bottom, then the floors in cut order
  // Every face section's vertices at its height, face section after face section.
  std::vector<profiles::Point3> vertices;
  std::vector<PocketWall> walls;  // in stitching order
  friend bool operator==(const PocketSection&, const PocketSection&) = default;
};

struct PocketSectionError : std::variant<PocketError, CornerError, RoundMeshError> {
  using variant::variant;
};

// The face sections of the plan (the top and bottom faces rounded by the fillets, the floors
// never) stitched by build_pocket_mesh. `budget` is the plan's boundary vertex count, or the
// count of the rounded stock; `volume` the solid's terms.
[[nodiscard]] std::expected<PocketSection, PocketSectionError> build_pocket_section(
    const PocketPlan& plan, std::span<const CornerFillet> fillets, std::uint64_t budget,
    const FaceTerms& volume);

// One face section: the section of the profile {outer, holes, depth} at height z (hole limit 32,
// budget 4096), or with fillets its rounded section.
[[nodiscard]] std::expected<FaceSection, PocketSectionError> build_pocket_rounded_profile(
    PocketFace face, std::int64_t z, Facing facing, profiles::BoundaryRef outer,
    std::span<const profiles::BoundaryRef> holes, std::int64_t depth_nm,
    std::span<const CornerFillet> fillets);

// Lifts the face sections' vertices to their heights and stitches a wall for every ring edge
// that meets its reverse in another face section; code 18 unless the faces close into exactly
// `budget` walls over 2 · `budget` vertices.
[[nodiscard]] std::expected<PocketSection, PocketError> build_pocket_mesh(
    std::vector<FaceSection> faces, std::uint64_t budget, const FaceTerms& volume,
    std::string_view schema);

}  // namespace hv::solids
