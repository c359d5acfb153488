// Evaluation steps a caller runs on its own side, without a worker: the full extrusion of a
// rounded part rebuilt from the measured mesh that answered it, and the section of an exact
// region, its extrusion with cap triangles and the wall that holds a triangle of it.
//
// Errors: round_output_extrusion gives the failure kind of the rounding (`bounds`), of the reply
// check or of the extrusion (`invalid_output`, or `bounds` for a depth outside 1 to 10^12);
// region_section the refusal of the exact measurement (MeasureError) or of the ring sampling
// (SampleError); extrude_region_section the failure kind of the cap check or of the depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/corner.hpp"
#include "curves/prism.hpp"
#include "curves/region.hpp"
#include "curves/sample.hpp"

namespace hv::solids {

// The extrusion of a rounded part from the measured mesh that answered it: the part rebuilt, the
// reply checked against it as the output check does, the reply's triangles as its cap.
[[nodiscard]] std::expected<profiles::Extrusion, profiles::JobError> round_output_extrusion(
    const RoundPart& part, const MeasuredMesh& output);

// The sampled section of a region at a depth, in whole nanometres, every ring in ring order.
struct RegionSection {
  curves::PrismMeasurement measure;
  std::vector<profiles::Point2> vertices;
  std::vector<profiles::RingEdge> edges;  // one per vertex, to the next vertex of its ring
  std::vector<std::string> walls;         // one per edge
  std::size_t holes = 0;                  // rings − 1
  friend bool operator==(const RegionSection&, const RegionSection&) = default;
};

using RegionSectionError = std::variant<curves::MeasureError, curves::SampleError>;

[[nodiscard]] std::expected<RegionSection, RegionSectionError> region_section(
    const curves::Region& region, std::uint64_t depth_nm);

// What a range of the extruded triangles belongs to: a cap or one side wall.
struct WallEntry {
  enum class Kind : std::uint8_t { top_cap = 0, bottom_cap = 1, wall = 2 };
  Kind kind = Kind::wall;
  std::string wall;         // the side wall's id; empty for a cap
  std::uint64_t bound = 0;  // the index of the first triangle after the entry's range
  friend bool operator==(const WallEntry&, const WallEntry&) = default;
};

struct ExtrudedRegion {
  profiles::ExtrudedMesh mesh;  // top cap, bottom cap, then two triangles per section edge
  curves::PrismMeasurement measure;
  std::vector<std::string> walls;
  std::vector<WallEntry> entries;  // ascending bounds: the two caps, then one per edge
};

// The section extruded with the cap to the depth of its measure, the cap checked first.
[[nodiscard]] std::expected<ExtrudedRegion, profiles::JobError> extrude_region_section(
    const RegionSection& section, std::vector<profiles::Triangle> cap);

// The entry whose range holds triangle `index`, or none past the last range.
[[nodiscard]] std::optional<WallEntry> wall_at_triangle(const ExtrudedRegion& extruded,
                                                        std::uint64_t index);

}  // namespace hv::solids
