/*
 * Rebuilds a rounded extrusion from its reply and turns exact regions into triangle meshes whose
 * walls can be looked up. region_section flattens the sampled rings into one vertex list,
 * extrude_region_section adds caps and walls to it, and wall_at_triangle searches the entry table
 * written there. The table mirrors the triangle order of the mesh, so the two must change
 * together.
 */
#include "compute/solids/local_steps.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "compute/profiles/internal/saturating.hpp"
#include "compute/solids/round_jobs.hpp"
#include "platform/check.hpp"

namespace hv::solids {

std::expected<profiles::Extrusion, profiles::JobError> round_output_extrusion(
    const RoundPart& part, const MeasuredMesh& output) {
  auto section = build_round_profile(part);
  if (!section) return std::unexpected(section.error());
  auto checked = check_profile_round_output(output, std::move(*section));
  if (!checked) return std::unexpected(checked.error());
  return profiles::Extrusion::from_profile(*checked, output.triangles);
}

std::expected<RegionSection, RegionSectionError> region_section(const curves::Region& region,
                                                                std::uint64_t depth_nm) {
  auto measure = curves::measure_section_default(region, depth_nm);
  if (!measure) return std::unexpected(measure.error());
  auto sampled = curves::sample_region_default(region);
  if (!sampled) return std::unexpected(sampled.error());
  const std::uint64_t total = curves::edge_count_sum(sampled->rings);
  // The sampler keeps to 4096 segments, so every index fits 16 bits.
  HV_CHECK(total <= std::numeric_limits<std::uint16_t>::max(), "a sampled section fits 16 bits");
  RegionSection section;
  section.measure = std::move(*measure);
  section.vertices.reserve(total);
  section.edges.reserve(total);
  section.walls.reserve(total);
  for (curves::SampledRing& ring : sampled->rings) {
    const std::size_t first = section.vertices.size();
    const std::size_t count = ring.points.size();
    for (std::size_t k = 0; k < count; ++k) {
      section.vertices.push_back({ring.points[k][0], ring.points[k][1]});
      // The last vertex of a ring leads back to the ring's own start: in a second ring of four,
      // with `first` at 4, k = 3 gives the edge 7 to 4.
      const std::size_t next = k + 1 == count ? first : first + k + 1;
      section.edges.push_back(
          {static_cast<std::uint16_t>(first + k), static_cast<std::uint16_t>(next)});
      section.walls.push_back(std::move(ring.wall_names[k]));
    }
  }
  // Without the guard an empty section would wrap the unsigned subtraction round to a huge count.
  section.holes = sampled->rings.empty() ? 0 : sampled->rings.size() - 1;
  return section;
}

std::expected<ExtrudedRegion, profiles::JobError> extrude_region_section(
    const RegionSection& section, std::vector<profiles::Triangle> cap) {
  // Taken before the cap is moved into the mesh call below, as the bounds are worked out from it.
  const std::uint64_t t = cap.size();
  const profiles::CapInput input{section.vertices, section.edges, section.holes};
  auto mesh = profiles::extrude_section_mesh(
      input, profiles::internal::saturated_i64(section.measure.depth_nm), std::move(cap));
  if (!mesh) return std::unexpected(mesh.error());
  ExtrudedRegion out{std::move(*mesh), section.measure, section.walls, {}};
  out.entries.reserve(section.walls.size() + 2);
  out.entries.push_back({WallEntry::Kind::top_cap, {}, t});
  out.entries.push_back({WallEntry::Kind::bottom_cap, {}, 2 * t});
  for (std::size_t k = 0; k < section.walls.size(); ++k) {
    // Bounds are exclusive running totals: with t = 2 the caps end at 2 and 4, and wall 0 holds
    // triangles 4 and 5 and ends at 6.
    out.entries.push_back({WallEntry::Kind::wall, section.walls[k], 2 * t + 2 * (k + 1)});
  }
  return out;
}

std::optional<WallEntry> wall_at_triangle(const ExtrudedRegion& extruded, std::uint64_t index) {
  // Finds the first bound above the index: with bounds 2, 4, 6, index 4 belongs to the third
  // entry. This relies on the bounds ascending.
  const auto found =
      std::upper_bound(extruded.entries.begin(), extruded.entries.end(), index,
                       [](std::uint64_t i, const WallEntry& entry) { return i < entry.bound; });
  if (found == extruded.entries.end()) return std::nullopt;
  return *found;
}

}  // namespace hv::solids
