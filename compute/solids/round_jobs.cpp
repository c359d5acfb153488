/*
 * Turns a request to round profile corners into a meshed section, a section and its cap into a
 * reply, and a reply back into a verdict. Preparing and checking both rely on the same rounding
 * and meshing calls, so a reply can be judged by comparing its count, measure and digest with a
 * rebuilt section.
 */
#include "compute/solids/round_jobs.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

#include "compute/profiles/cap_check.hpp"
#include "compute/solids/corner_rounding.hpp"
#include "compute/solids/digest_encoding.hpp"
#include "compute/solids/round_mesh.hpp"

namespace hv::solids {

bool fillets_strictly_ordered(std::span<const CornerFillet> fillets) {
  if (fillets.empty() || fillets.size() > kMaxFillets) return false;
  // Only neighbours are compared; as the order is transitive, that also rules out equal ids
  // anywhere in the list.
  for (std::size_t i = 1; i < fillets.size(); ++i) {
    if (!(std::string_view(fillets[i - 1].wall_id) < std::string_view(fillets[i].wall_id))) {
      return false;
    }
  }
  for (const CornerFillet& fillet : fillets) {
    if (!(std::string_view(fillet.corner.walls[0]) < std::string_view(fillet.corner.walls[1]))) {
      return false;
    }
  }
  return true;
}

std::expected<profiles::ProfileSection, profiles::JobError> prepare_round_profile(
    const RoundPart& part) {
  if (!fillets_strictly_ordered(part.fillets)) return std::unexpected(profiles::JobError::bounds);
  return build_round_profile(part);
}

std::expected<profiles::ProfileSection, profiles::JobError> build_round_profile(
    const RoundPart& part) {
  if (part.fillets.empty()) return std::unexpected(profiles::JobError::bounds);
  auto rounded = round_profile_corners(part.source, part.fillets);
  if (!rounded) return std::unexpected(profiles::JobError::bounds);
  auto section = mesh_rounded_profile(*rounded);
  if (!section) return std::unexpected(profiles::JobError::bounds);
  return std::move(*section);
}

std::expected<MeasuredMesh, profiles::JobError> finish_round_output(
    const profiles::ProfileSection& section, std::vector<profiles::Triangle> cap) {
  if (auto refused = profiles::check_cap_triangles(section.cap_input(), cap)) {
    return std::unexpected(*refused);
  }
  return MeasuredMesh{section.measure, section_sha256(section, kRoundSchema), std::move(cap)};
}

// For an outline and one hole of 4 vertices each, V = 8 and H = 1, so 8 triangles fit: 8 + 2 = 8 +
// 2. The digest is worked out only when the count and measure already agree.
std::expected<profiles::ProfileSection, profiles::JobError> check_profile_round_output(
    const MeasuredMesh& reply, profiles::ProfileSection section) {
  // T + 2 = V + 2H keeps every term non-negative.
  if (reply.triangles.size() + 2 != section.vertices.size() + 2 * section.holes ||
      reply.measure != section.measure ||
      reply.section_sha256 != section_sha256(section, kRoundSchema)) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  return section;
}

}  // namespace hv::solids
