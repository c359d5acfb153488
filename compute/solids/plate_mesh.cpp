/*
 * Turns a plate's size in whole nanometres into a closed triangle mesh in integer picometres, and
 * checks or digests such a mesh. The builder lays out one flat outline of corners and bore points,
 * records cap triangles and boundary edges over it, then uses the outline at both heights to form
 * bottom, top and walls. A reported mesh is checked by building it again and comparing, so vertex
 * order, triangle order and rounding are all part of the result.
 */
#include "compute/solids/plate_mesh.hpp"

#include <array>
#include <vector>

#include "compute/profiles/circle_directions.hpp"
#include "compute/profiles/internal/saturating.hpp"
#include "compute/solids/plate_checks.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

namespace {

struct Xy {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

using Edge = std::array<std::uint16_t, 2>;

std::uint16_t index(std::uint64_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

ChordRule bore_chord_rule(std::uint32_t bore_nm) noexcept {
  if (bore_nm == 0) return {};
  // The loop ends once 5·D / (2·n²) is at most 4999, which keeps the error within 5000 nm. A bore
  // of 2047590 nm stays at 32 and gives ceil(10237950 / 2048) + 1 = 5000; one nanometre more gives
  // 64 and 1251.
  std::uint64_t n = 32;
  while (5 * std::uint64_t{bore_nm} > 9998 * n * n) n *= 2;
  const std::uint32_t five_d = 5 * bore_nm;  // below 2^32 within the plate limits
  const auto two_n2 = static_cast<std::uint32_t>(2 * n * n);
  return {static_cast<std::uint32_t>(n), (five_d + two_n2 - 1) / two_n2 + 1};
}

Mesh build_plate_mesh(std::uint64_t width_nm, std::uint64_t height_nm, std::uint64_t depth_nm,
                      std::uint32_t bore_nm) {
  const auto w = static_cast<std::int64_t>(width_nm * 1000);
  const auto h = static_cast<std::int64_t>(height_nm * 1000);
  const auto z = static_cast<std::int64_t>(depth_nm * 1000);
  const ChordRule rule = bore_chord_rule(bore_nm);
  const std::uint32_t n = rule.segments;

  // Counter-clockwise from (w, h), so corner q lies in quadrant q seen from the centre and can fan
  // out to that quarter of the bore.
  std::vector<Xy> outline = {{w, h}, {0, h}, {0, 0}, {w, 0}};
  std::vector<Edge> edges = {{{0, 1}}, {{1, 2}}, {{2, 3}}, {{3, 0}}};
  std::vector<profiles::Triangle> caps;
  if (n == 0) {
    caps = {{{0, 1, 2}}, {{0, 2, 3}}};
  } else {
    const auto cx = static_cast<std::int64_t>(width_nm * 500);
    const auto cy = static_cast<std::int64_t>(height_nm * 500);
    const std::uint32_t t = n / 4;
    const std::vector<profiles::Direction> dirs =
        profiles::quarter_circle_directions(static_cast<std::uint16_t>(t));
    const double d = bore_nm;
    for (std::uint32_t quadrant = 0; quadrant < 4; ++quadrant) {
      for (std::uint32_t j = 0; j < t; ++j) {
        const std::uint32_t k = quadrant * t + j;
        // Only first-quadrant offsets are rounded, so they are never negative, and the switch
        // turns them in steps of 90°. Regrouping the product could change the last picometre.
        const auto ox = static_cast<std::int64_t>(
            profiles::internal::round_saturating<std::uint64_t>((dirs[j].x * d) * 500.0));
        const auto oy = static_cast<std::int64_t>(
            profiles::internal::round_saturating<std::uint64_t>((dirs[j].y * d) * 500.0));
        switch (quadrant) {
          case 0:
            outline.push_back({cx + ox, cy + oy});
            break;
          case 1:
            outline.push_back({cx - oy, cy + ox});
            break;
          case 2:
            outline.push_back({cx - ox, cy - oy});
            break;
          default:
            outline.push_back({cx + oy, cy - ox});
            break;
        }
        // The modulo closes the ring: with n = 32, point k = 31 is followed by vertex 4.
        const std::uint16_t next = index(4 + (k + 1) % n);
        caps.push_back({index(quadrant), next, index(4 + k)});
        // Runs clockwise, against the outer edges, so the bore's wall faces its axis.
        edges.push_back({next, index(4 + k)});
      }
      // Fills the gap between two fans, from this corner to the next, with its tip on the bore
      // point they share.
      caps.push_back(
          {index(quadrant), index((quadrant + 1) % 4), index(4 + ((quadrant + 1) * t) % n)});
    }
  }

  const auto count = static_cast<std::uint16_t>(outline.size());
  Mesh mesh;
  mesh.bore_error_nm = rule.bore_error_nm;
  mesh.vertices_pm.reserve(2 * outline.size());
  for (const Xy& p : outline) mesh.vertices_pm.push_back({p.x, p.y, 0});
  for (const Xy& p : outline) mesh.vertices_pm.push_back({p.x, p.y, z});
  mesh.triangles.reserve(2 * caps.size() + 2 * edges.size());
  const auto up = [count](std::uint16_t i) { return static_cast<std::uint16_t>(i + count); };
  for (const profiles::Triangle& c : caps) {
    // Reversed, so that the bottom faces down while the top faces up.
    mesh.triangles.push_back({c[2], c[1], c[0]});
    mesh.triangles.push_back({up(c[0]), up(c[1]), up(c[2])});
  }
  for (const Edge& e : edges) {
    mesh.triangles.push_back({e[0], e[1], up(e[1])});
    mesh.triangles.push_back({e[0], up(e[1]), up(e[0])});
  }
  return mesh;
}

std::expected<Mesh, profiles::JobError> run_plate_mesh(const Plate& plate) {
  const auto sizes = plate_dimensions_nm(plate);
  if (!sizes) return std::unexpected(sizes.error());
  return build_plate_mesh(sizes->width_nm, sizes->height_nm, sizes->depth_nm, sizes->hole_nm);
}

std::optional<profiles::JobError> check_plate_mesh_output(const Plate& plate, const Mesh& mesh) {
  const auto rebuilt = run_plate_mesh(plate);
  if (!rebuilt) return rebuilt.error();
  if (*rebuilt != mesh) return profiles::JobError::invalid_output;
  return std::nullopt;
}

std::string plate_mesh_digest(const Mesh& mesh) {
  platform::Sha256 h;
  h.update("indexed-pm-v1");
  h.update_u32_le(mesh.bore_error_nm);
  // The triangle count is not hashed; with the vertex count fixed, the remaining length determines
  // it.
  h.update_u64_le(mesh.vertices_pm.size());
  for (const profiles::Point3& p : mesh.vertices_pm) {
    h.update_i64_le(p.x);
    h.update_i64_le(p.y);
    h.update_i64_le(p.z);
  }
  for (const profiles::Triangle& t : mesh.triangles) {
    for (const std::uint16_t i : t) {
      const std::array<std::uint8_t, 2> le = {static_cast<std::uint8_t>(i & 0xff),
                                              static_cast<std::uint8_t>(i >> 8)};
      h.update(le);
    }
  }
  return platform::lower_hex(h.finish());
}

}  // namespace hv::solids
