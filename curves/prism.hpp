// Exact measurement of a prism: a planar section of line and arc edges extruded to a depth,
// optionally with bands cut through it. The result gives each wall's length and face area and the
// prism's perimeter, section area, surface and volume as certified Q384 enclosures, and the
// section area in exact closed form as well.
//
// Every interval end is part of the result (measurement digests cover them), so the order of
// operations and the rounding of each one are fixed: the steps in prism.cpp follow the method
// tagged "arc-prism-q384-atan192-v1", Q384 enclosures with arctangent series of at most 192 terms.
//
// Errors: MeasureError, two bytes (code, dimension): depth_out_of_range (0) when the depth is not
// in 1 to 10^12, tested before anything else; uncertified (1) from the first value whose enclosure
// has a lower end <= 0 or is 2^-32 of its unit wide or wider, with the dimension of the failed
// check (1 length, 2 area, 3 volume). No partial record is returned.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "curves/area.hpp"
#include "curves/band.hpp"
#include "curves/exact.hpp"

namespace hv::curves {

struct Region;  // curves/region.hpp

// The deepest prism: 10^12 nm.
inline constexpr std::uint64_t kMaxDepthNm = 1000000000000;

// One wall of the prism.
struct WallMeasure {
  std::string wall;         // the edge's name, or a band wall's name
  ExactInterval length;     // nm
  ExactInterval face_area;  // nm², length × depth
  std::uint64_t ring = 0;   // 0 the outline, k opening k; bands follow the section's rings
  friend bool operator==(const WallMeasure&, const WallMeasure&) = default;
};

struct PrismMeasurement {
  // The section's rings in order, each ring's edges in path order, then four walls per band.
  std::vector<WallMeasure> walls;
  ExactInterval perimeter;  // nm, the sum of all wall lengths
  ExactArea exact_area;     // nm²; its residual, when present, is in nm² too
  ExactInterval area;       // nm²
  ExactInterval surface;    // nm², 2·area + perimeter × depth
  ExactInterval volume;     // nm³, area × depth
  std::uint64_t depth_nm = 0;
  friend bool operator==(const PrismMeasurement&, const PrismMeasurement&) = default;
};

enum class MeasureErrorKind : std::uint8_t {
  depth_out_of_range = 0,  // the depth is not in 1 to 1000000000000; the dimension byte is 0
  uncertified = 1,         // a value failed certification; the dimension byte names the check
};

// The dimension byte of Uncertified: which check failed.
inline constexpr std::uint8_t kLengthCheck = 1;
inline constexpr std::uint8_t kAreaCheck = 2;
inline constexpr std::uint8_t kVolumeCheck = 3;

struct MeasureError {
  MeasureErrorKind code = MeasureErrorKind::depth_out_of_range;
  std::uint8_t dimension = 0;
  friend bool operator==(const MeasureError&, const MeasureError&) = default;
};

// Measures `region`, whose coordinates are in units of 1/units_per_nm nm (1 for whole nm, 2 for
// the half-nm grid), extruded to depth_nm. Walls are checked ring by ring and edge by edge (face
// area, then length), then surface, perimeter, volume and area.
[[nodiscard]] std::expected<PrismMeasurement, MeasureError> measure_section_exact(
    const Region& region, std::uint64_t depth_nm, std::int64_t units_per_nm);

// measure_section_exact of a region in whole nanometres.
[[nodiscard]] std::expected<PrismMeasurement, MeasureError> measure_section_default(
    const Region& region, std::uint64_t depth_nm);

// Measures one band extruded to depth_nm: four walls (outer side, end cap, inner side, start cap),
// all with ring 0.
[[nodiscard]] std::expected<PrismMeasurement, MeasureError> measure_band(const Band& band,
                                                                         std::uint64_t depth_nm);

// Measures the section with the bands cut out: the section's record, each band subtracted in
// order with its walls appended (ring numbers following the section's), then volume, surface,
// perimeter and area recomputed and checked in that order. The first error is returned unchanged;
// later bands are not measured.
[[nodiscard]] std::expected<PrismMeasurement, MeasureError> measure_prism_sections(
    const Region& region, std::uint64_t depth_nm, std::int64_t units_per_nm,
    std::span<const Band> bands);

// The exact volume (A·depth, B·depth, C) reduced, with the residual times the depth.
[[nodiscard]] ExactArea exact_volume(const PrismMeasurement& measurement);

}  // namespace hv::curves
