// The exact STEP text of a prism solid: a planar section extruded from height 0 to its depth,
// with through openings, blind openings that end at a floor (cut from the top or from the
// bottom), counterbores (a blind opening whose floor a pilot ring pierces to the other face) and
// extra through holes. A line span becomes a PLANE wall, an arc span a CYLINDRICAL_SURFACE wall;
// then the floors, the bottom and top caps and the closing tail follow. Every edge of a cylinder
// wall is a SURFACE_CURVE with its parameter line on each cylinder it bounds, so that a reader
// needs no repair to place it there; a ring of lines writes no parameter curves at all.
//
// The rings come from step_rings.hpp already checked: the outline counter-clockwise, openings,
// pilots and holes clockwise, every ring closed. The caller keeps 0 < floor_nm < depth_nm and
// each pilot inside its opening. Nothing here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/step/step_rings.hpp"
#include "compute/step/step_writer.hpp"

namespace hv::step {

enum class OpeningKind : std::uint8_t {
  through = 0,      // walled over the whole height
  blind = 1,        // walled from one face to the floor
  counterbore = 2,  // blind, and the pilot walled from the floor to the other face
};

struct StepOpening {
  Ring ring;  // half-nm points
  OpeningKind kind = OpeningKind::through;
  Ring pilot;                  // counterbores only
  std::string id;              // names the floor "floor:<id>"
  std::uint64_t floor_nm = 0;  // floor height above the bottom face (blind and counterbore)
  bool open_top = true;        // cut from the top (the floor faces up) or from the bottom
};

struct StepPrism {
  Ring outline;  // half-nm points
  std::vector<StepOpening> openings;
  std::uint64_t depth_nm = 0;  // the solid spans z = 0 to 2·depth_nm half-nm
};

// A ring's edges at its lower and at its upper height, in span order.
struct RingWallEdges {
  std::vector<std::uint64_t> lower;
  std::vector<std::uint64_t> upper;
};

// The side walls of a ring with half-nm points between two heights; each wall face is appended
// to `faces`.
RingWallEdges write_ring_walls(StepWriter& w, std::span<const RingSpan> ring, std::int64_t z_low,
                               std::int64_t z_high, std::vector<std::uint64_t>& faces);
// The same for a ring whose points are already e10 units.
RingWallEdges write_scaled_ring_walls(StepWriter& w, std::span<const RingSpan> ring,
                                      std::int64_t z_low, std::int64_t z_high,
                                      std::vector<std::uint64_t>& faces);

// The complete text: HEADER with the digest, the outline's walls, each opening's walls, pilot
// and floor, the extra holes' walls (e10 points, over the whole height), the caps and the tail.
[[nodiscard]] std::string write_prism_step(const StepPrism& prism, std::string_view input_sha256,
                                           std::span<const E10Ring> extra_holes);
[[nodiscard]] std::string write_plain_prism_step(const StepPrism& prism,
                                                 std::string_view input_sha256);

}  // namespace hv::step
