/*
 * Turns a pocket section and a triangulation of each face into one triangle mesh, and ties each
 * triangulation to its face by a digest. run_pocket builds the section from a stock,
 * build_pocket_output packs caps with their digests, and check_pocket_reply rebuilds the section
 * itself before it compares a reply with it. Both directions go through assemble, which checks
 * each cap against its face. Caps are matched by position, so they must follow the section's face
 * order.
 */
#include "compute/solids/pocket_output.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "compute/profiles/cap_check.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "platform/check.hpp"
#include "platform/hex.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

namespace {

// Low byte first on any host: 0x1234 is hashed as 34, 12.
void put_u16(platform::Sha256& h, std::uint16_t v) {
  h.update_u8(static_cast<std::uint8_t>(v));
  h.update_u8(static_cast<std::uint8_t>(v >> 8));
}

// Checks and appends the caps (`triangles_of(i)` the cap of face section i), then the walls.
template <typename CapOf>
std::expected<PocketTriangleMesh, profiles::JobError> assemble(const PocketSection& section,
                                                               std::size_t caps,
                                                               CapOf triangles_of) {
  if (caps != section.faces.size()) return std::unexpected(profiles::JobError::invalid_output);
  PocketTriangleMesh mesh;
  std::size_t base = 0;
  for (std::size_t i = 0; i < section.faces.size(); ++i) {
    const FaceSection& face = section.faces[i];
    const std::span<const profiles::Triangle> cap = triangles_of(i);
    // The cap is checked in the section's own numbering, before the offset is added.
    if (const auto refused = profiles::check_cap_triangles(face.section.cap_input(), cap)) {
      return std::unexpected(*refused);
    }
    const std::uint64_t first = mesh.triangles.size();
    const auto b = static_cast<std::uint16_t>(base);
    for (const profiles::Triangle& t : cap) {
      const auto at = [b, &t](std::size_t k) { return static_cast<std::uint16_t>(t[k] + b); };
      // Swapping the last two corners turns a cap over for a face that looks down: with b = 36,
      // {0, 1, 2} becomes {36, 38, 37}.
      mesh.triangles.push_back(face.facing == Facing::up ? profiles::Triangle{at(0), at(1), at(2)}
                                                         : profiles::Triangle{at(0), at(2), at(1)});
    }
    mesh.faces.push_back({face.face, first, mesh.triangles.size()});
    base += face.section.vertices.size();
  }
  // Walls already hold global indices and their final winding, so they are appended as they are.
  for (const PocketWall& wall : section.walls) {
    const std::uint64_t first = mesh.triangles.size();
    mesh.triangles.push_back(wall.triangles[0]);
    mesh.triangles.push_back(wall.triangles[1]);
    mesh.faces.push_back({wall.face, first, first + 2});
  }
  mesh.vertices = section.vertices;
  return mesh;
}

// True for a stock without cuts as well, so run_pocket refuses that too.
bool every_cut_goes_through(const Stock& stock) {
  return std::ranges::all_of(
      stock.cuts, [](const Cut& cut) { return std::holds_alternative<Limit::Through>(cut.limit); });
}

}  // namespace

// Every refusal becomes JobError::bounds; the code and data of the underlying error are dropped
// here.
std::expected<PocketSection, profiles::JobError> run_pocket(const Stock& stock) {
  if (every_cut_goes_through(stock)) return std::unexpected(profiles::JobError::bounds);
  const auto plan = pocket_profile(stock);
  if (!plan) return std::unexpected(profiles::JobError::bounds);
  auto section = build_pocket_section(*plan, {}, pocket_vertex_budget(*plan), plan->volume);
  if (!section) return std::unexpected(profiles::JobError::bounds);
  return std::move(*section);
}

std::expected<VolumeMesh, profiles::JobError> build_pocket_output(
    const PocketSection& section, std::vector<std::vector<profiles::Triangle>> caps) {
  // Run for its checks alone; the mesh is dropped. It must come before the caps are moved out
  // below, and its count check keeps the index of each digest in range.
  const auto mesh = assemble_pocket_mesh(section, caps);
  if (!mesh) return std::unexpected(mesh.error());
  VolumeMesh out{.volume = {{section.volume.polygon_twice}, {section.volume.diameter_squared}},
                 .caps = {}};
  out.caps.reserve(caps.size());
  for (std::size_t i = 0; i < caps.size(); ++i) {
    out.caps.push_back({pocket_cap_digest(section, i), std::move(caps[i])});
  }
  return out;
}

std::expected<PocketTriangleMesh, profiles::JobError> assemble_pocket_mesh(
    const PocketSection& section, std::span<const std::vector<profiles::Triangle>> caps) {
  return assemble(section, caps.size(),
                  [caps](std::size_t i) { return std::span<const profiles::Triangle>(caps[i]); });
}

// Field order and widths are part of the digest, so changing either changes the values. Counts go
// before the id and the vertices so that neighbouring fields cannot run together; top and bottom
// write a length of 0 in place of an id.
std::string pocket_cap_digest(const PocketSection& section, std::size_t index) {
  HV_CHECK(index < section.faces.size(), "a cap digest of an existing face section");
  const FaceSection& face = section.faces[index];
  platform::Sha256 h;
  h.update("hv1/pocket-cap/");
  h.update(section.schema);
  if (section.schema == kStockSchema) h.update(section_sha256(face.section, kStockSchema));
  h.update_u64_le(index);
  h.update_i64_le(face.z);
  h.update_u8(static_cast<std::uint8_t>(face.facing));
  if (face.face.kind == PocketFaceKind::floor) {
    h.update_u64_le(face.face.id.size());
    h.update(face.face.id);
  } else {
    h.update_u64_le(0);
  }
  const profiles::ProfileSection& s = face.section;
  h.update_u64_le(s.vertices.size());
  HV_CHECK(s.edges.size() == s.vertices.size(), "one ring edge per section vertex");
  for (std::size_t j = 0; j < s.vertices.size(); ++j) {
    h.update_i64_le(s.vertices[j].x);
    h.update_i64_le(s.vertices[j].y);
    put_u16(h, s.edges[j].from);
    put_u16(h, s.edges[j].to);
  }
  return platform::lower_hex(h.finish());
}

std::expected<PocketTriangleMesh, profiles::JobError> pocket_cap_digests(
    const PocketSection& section, const VolumeMesh& reply) {
  if (reply.volume.polygon_twice_nm3.value != section.volume.polygon_twice ||
      reply.volume.diameter_squared_depth_nm3.value != section.volume.diameter_squared) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  // Compared before the loop, because pocket_cap_digest accepts only indices of existing faces.
  if (reply.caps.size() != section.faces.size())
    return std::unexpected(profiles::JobError::invalid_output);
  for (std::size_t i = 0; i < reply.caps.size(); ++i) {
    if (reply.caps[i].section_sha256 != pocket_cap_digest(section, i)) {
      return std::unexpected(profiles::JobError::invalid_output);
    }
  }
  // The digests cover the faces, not the triangles, so the caps still need the checks in assemble.
  return assemble(section, reply.caps.size(), [&reply](std::size_t i) {
    return std::span<const profiles::Triangle>(reply.caps[i].triangles);
  });
}

std::expected<PocketTriangleMesh, profiles::JobError> check_pocket_reply(const Stock& stock,
                                                                         const VolumeMesh& reply) {
  // An error here concerns the stock and is bounds; a reply whose volume, cap count or digests
  // differ gives invalid_output.
  const auto section = run_pocket(stock);
  if (!section) return std::unexpected(section.error());
  return pocket_cap_digests(*section, reply);
}

}  // namespace hv::solids
