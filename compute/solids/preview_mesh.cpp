/*
 * Turns a kind and up to four sizes into a triangle mesh, or into the mesh's list lengths alone.
 * Both public functions pass the same size check first, and the arithmetic after it relies on
 * those limits. Blocks and plates go to build_plate_mesh with sizes scaled from micrometres to
 * nanometres, while pins are built here in picometres. The counts use the same segment rules as
 * the meshes, so a change to one side must be made on the other.
 */
#include "compute/solids/preview_mesh.hpp"

#include <algorithm>

#include "compute/profiles/circle_directions.hpp"
#include "compute/profiles/internal/saturating.hpp"
#include "compute/solids/plate_mesh.hpp"

namespace hv::solids {

namespace {

// This limit also keeps pin indices within 16 bits: at 10^9 µm a pin has 16384 segments, and its
// last vertex index is 32769.
constexpr std::uint32_t kMaxBlockUm = 1000000000;
constexpr std::uint32_t kMinPlateUm = 1000;
// Keeps the bore's conversion to nanometres within 32 bits: the widest bore, 499800 µm, becomes
// 499800000.
constexpr std::uint32_t kMaxPlateUm = 500000;
constexpr std::uint32_t kMinBoreUm = 100;
constexpr std::uint32_t kBoreMarginUm = 200;

enum class Kind { block, plate, pin };

// Every number other than 0 and 1 counts as a pin, so no kind is refused as unknown.
Kind kind_of(const PreviewShape& shape) noexcept {
  if (shape.kind == 0) return Kind::block;
  if (shape.kind == 1) return Kind::plate;
  return Kind::pin;
}

bool sizes_fit(const PreviewShape& shape) noexcept {
  const auto& s = shape.sizes_um;
  const auto in = [](std::uint32_t v, std::uint32_t lo, std::uint32_t hi) {
    return v >= lo && v <= hi;
  };
  switch (kind_of(shape)) {
    case Kind::block:
      return in(s[0], 1, kMaxBlockUm) && in(s[1], 1, kMaxBlockUm) && in(s[2], 1, kMaxBlockUm);
    case Kind::plate:
      // The sides are at least 1000 µm here, so the margin cannot wrap.
      return in(s[0], kMinPlateUm, kMaxPlateUm) && in(s[1], kMinPlateUm, kMaxPlateUm) &&
             in(s[2], kMinPlateUm, kMaxPlateUm) && s[3] >= kMinBoreUm &&
             s[3] <= std::min(s[0], s[1]) - kBoreMarginUm;
    case Kind::pin:
      return in(s[0], 1, kMaxBlockUm) && in(s[1], 1, kMaxBlockUm);
  }
  return false;
}

// Doubles from 32, so the result is divisible by 4, as build_pin's quarters need. A diameter of
// 4095 gives 20475000 against 19998 · 32² = 20477952 and stays at 32; 4096 gives 20480000 and
// moves to 64.
std::uint64_t pin_segments(std::uint32_t diameter_um) noexcept {
  std::uint64_t n = 32;
  while (5000 * std::uint64_t{diameter_um} > 19998 * n * n) n *= 2;
  return n;
}

std::uint16_t index(std::uint64_t i) { return static_cast<std::uint16_t>(i); }

// Vertices are the bottom ring (0 to n − 1), the top ring (n to 2n − 1), then the bottom and top
// centres (2n and 2n + 1). The triangle indices depend on this order.
PreviewMesh build_pin(std::uint32_t diameter_um, std::uint32_t length_um) {
  const std::uint64_t n = pin_segments(diameter_um);
  const std::uint64_t q = n / 4;
  const std::vector<profiles::Direction> dirs =
      profiles::quarter_circle_directions(static_cast<std::uint16_t>(q));
  // Half the diameter, with 10^6 pm to the µm.
  const double r = diameter_um * 500000.0;
  PreviewMesh mesh;
  mesh.vertices_pm.reserve(2 * n + 2);
  for (std::uint64_t quadrant = 0; quadrant < 4; ++quadrant) {
    for (std::uint64_t j = 0; j < q; ++j) {
      const auto ox = profiles::internal::round_saturating<std::int64_t>(dirs[j].x * r);
      const auto oy = profiles::internal::round_saturating<std::int64_t>(dirs[j].y * r);
      // One rounded quarter is turned by swapping and negating integers, so the four quarters
      // match exactly and the ring runs counter-clockwise from (r, 0).
      switch (quadrant) {
        case 0:
          mesh.vertices_pm.push_back({ox, oy, 0});
          break;
        case 1:
          mesh.vertices_pm.push_back({-oy, ox, 0});
          break;
        case 2:
          mesh.vertices_pm.push_back({-ox, -oy, 0});
          break;
        default:
          mesh.vertices_pm.push_back({oy, -ox, 0});
          break;
      }
    }
  }
  const auto top = static_cast<std::int64_t>(length_um) * 1000000;
  for (std::uint64_t i = 0; i < n; ++i) {
    const profiles::Point3 p = mesh.vertices_pm[i];
    mesh.vertices_pm.push_back({p.x, p.y, top});
  }
  mesh.vertices_pm.push_back({0, 0, 0});
  mesh.vertices_pm.push_back({0, 0, top});
  mesh.triangles.reserve(4 * n);
  // The windings make the faces look outward: the bottom fan runs against the ring, the top fan
  // along it. The modulo closes the ring, joining segment n − 1 to vertex 0.
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t next = (i + 1) % n;
    mesh.triangles.push_back({index(2 * n), index(next), index(i)});
    mesh.triangles.push_back({index(2 * n + 1), index(n + i), index(n + next)});
    mesh.triangles.push_back({index(i), index(next), index(n + next)});
    mesh.triangles.push_back({index(i), index(n + next), index(n + i)});
  }
  return mesh;
}

PreviewMesh from_plate_mesh(Mesh&& mesh) {
  return PreviewMesh{std::move(mesh.vertices_pm), std::move(mesh.triangles)};
}

}  // namespace

std::expected<PreviewMesh, profiles::JobError> preview_mesh(const PreviewShape& shape) {
  if (!sizes_fit(shape)) return std::unexpected(profiles::JobError::bounds);
  const auto& s = shape.sizes_um;
  switch (kind_of(shape)) {
    case Kind::block:
      // A bore of 0 asks for a plain block, whose mesh has the 8 vertices and 12 triangles that
      // preview_mesh_counts reports.
      return from_plate_mesh(build_plate_mesh(
          std::uint64_t{s[0]} * 1000, std::uint64_t{s[1]} * 1000, std::uint64_t{s[2]} * 1000, 0));
    case Kind::plate:
      return from_plate_mesh(build_plate_mesh(std::uint64_t{s[0]} * 1000,
                                              std::uint64_t{s[1]} * 1000,
                                              std::uint64_t{s[2]} * 1000, s[3] * 1000));
    case Kind::pin:
      return build_pin(s[0], s[1]);
  }
  return std::unexpected(profiles::JobError::bounds);
}

std::expected<PreviewCounts, profiles::JobError> preview_mesh_counts(const PreviewShape& shape) {
  if (!sizes_fit(shape)) return std::unexpected(profiles::JobError::bounds);
  switch (kind_of(shape)) {
    case Kind::block:
      return PreviewCounts{8, 12};
    case Kind::plate: {
      const std::uint64_t n = bore_chord_rule(shape.sizes_um[3] * 1000).segments;
      return PreviewCounts{2 * n + 8, 4 * n + 16};
    }
    case Kind::pin: {
      const std::uint64_t n = pin_segments(shape.sizes_um[0]);
      return PreviewCounts{2 * n + 2, 4 * n};
    }
  }
  return std::unexpected(profiles::JobError::bounds);
}

}  // namespace hv::solids
