/*
 * Turns a request into a meshed section in two stages, corner rounding and then meshing, with each
 * refusal ending as `bounds`. prepare_round_profile puts the ordering checks in front;
 * build_round_profile can be called alone.
 */
#include "compute/round_jobs.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

#include "compute/corner_rounding.hpp"
#include "compute/round_mesh.hpp"

namespace hv::compute {

std::expected<ProfileSection, Failure> prepare_round_profile(const RoundPart& part) {
  const std::vector<CornerFillet>& fillets = part.fillets;
  if (fillets.empty() || fillets.size() > kMaxFillets) return std::unexpected(Failure::bounds);
  // Strict order between neighbours also rules out duplicate ids. The comparison is by bytes, so
  // "w10" must stand before "w2".
  for (std::size_t i = 1; i < fillets.size(); ++i) {
    if (!(std::string_view(fillets[i - 1].wall_id) < std::string_view(fillets[i].wall_id))) {
      return std::unexpected(Failure::bounds);
    }
  }
  for (const CornerFillet& fillet : fillets) {
    if (!(std::string_view(fillet.corner.walls[0]) < std::string_view(fillet.corner.walls[1]))) {
      return std::unexpected(Failure::bounds);
    }
  }
  return build_round_profile(part);
}

std::expected<ProfileSection, Failure> build_round_profile(const RoundPart& part) {
  // Repeated here because direct callers skip the checks of prepare_round_profile.
  if (part.fillets.empty()) return std::unexpected(Failure::bounds);
  auto rounded = round_profile_corners(part.source, part.fillets);
  if (!rounded) return std::unexpected(Failure::bounds);
  auto section = mesh_rounded_profile(*rounded);
  if (!section) return std::unexpected(Failure::bounds);
  return std::move(*section);
}

}  // namespace hv::compute
