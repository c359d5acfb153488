// The "pocket" job: running the plan and the faces of a stock, the output the worker forms from
// its caps of the face sections (the exact volume terms and one digested cap per face section),
// the output check that compares a reply with the rebuilt faces, and the assembled triangle mesh
// that proves a reply's caps close the solid with its walls.
//
// Everything fails with a failure kind: `bounds` for a stock without a cut that stops inside it
// or one the planner or the face builder refuses (the PocketError is dropped); `invalid_output`
// for caps or a reply that do not fit the face sections, every count compared before a list is
// indexed.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/solids/pocket_faces.hpp"
#include "compute/solids/pocket_plan.hpp"
#include "compute/solids/result_mesh.hpp"
#include "compute/solids/stock.hpp"

namespace hv::solids {

// The triangles [first, end) of one face of an assembled mesh.
struct FaceRange {
  PocketFace face;
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  friend bool operator==(const FaceRange&, const FaceRange&) = default;
};

// The closed mesh of a pocket: the section's vertices, every cap turned to face out of the solid
// and the walls, with one range per face section and then one per wall.
struct PocketTriangleMesh {
  std::vector<profiles::Point3> vertices;
  std::vector<profiles::Triangle> triangles;
  std::vector<FaceRange> faces;
  friend bool operator==(const PocketTriangleMesh&, const PocketTriangleMesh&) = default;
};

// The plan, the vertex budget and the face sections of the stock, with the plan's own volume.
[[nodiscard]] std::expected<PocketSection, profiles::JobError> run_pocket(const Stock& stock);

// The output for the worker's caps, one triangle list per face section in order: the caps are
// checked by assembling the mesh (which is then dropped), then each is digested.
[[nodiscard]] std::expected<VolumeMesh, profiles::JobError> build_pocket_output(
    const PocketSection& section, std::vector<std::vector<profiles::Triangle>> caps);

// Checks every cap against its face section and assembles the closed mesh: down-facing caps
// reversed, indices moved to the section's vertex list, then the walls.
[[nodiscard]] std::expected<PocketTriangleMesh, profiles::JobError> assemble_pocket_mesh(
    const PocketSection& section, std::span<const std::vector<profiles::Triangle>> caps);

// The digest of face section `index` (lower-case hexadecimal); under kStockSchema it embeds the
// face section's own section digest. The index must be below the face section count.
[[nodiscard]] std::string pocket_cap_digest(const PocketSection& section, std::size_t index);

// The output check of a reply against the rebuilt section: the volume, the number of caps, the
// cap digests in order, then the assembly of the reply's caps.
[[nodiscard]] std::expected<PocketTriangleMesh, profiles::JobError> pocket_cap_digests(
    const PocketSection& section, const VolumeMesh& reply);

// run_pocket, then pocket_cap_digests.
[[nodiscard]] std::expected<PocketTriangleMesh, profiles::JobError> check_pocket_reply(
    const Stock& stock, const VolumeMesh& reply);

}  // namespace hv::solids
