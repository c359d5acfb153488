// The reference shapes of the profile and dimensions smoke runs: constant descriptions of an
// expected sketch in whole millimetres, with the exact figures a rebuild of it must show.
//
// `reference_sketch` answers the first `SketchError` of the sketch's commands.
#pragma once

#include <expected>

#include "compute/profiles/measure.hpp"
#include "workbench/sketch/errors.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/sketch_tools.hpp"

namespace hv::smoke {

struct ReferenceShape {
  sketch::MillimetreSketch sketch;        // its name, outline corners, rectangles and circles
  profiles::Int128 polygon_twice_nm2 = 0;  // the outline's doubled area
  // The signed sum of squared circle diameters: a hole counts negative.
  profiles::Int128 diameter_squared_nm2 = 0;
  double polygon_area_mm2 = 0;
  double pi_multiple = 0;  // what the circles add to the section, in multiples of π mm²
};

// "bracket": an L of 1,200 mm² with two holes (Ø 6 and Ø 8 mm).
[[nodiscard]] const ReferenceShape& bracket_shape();
// "annulus": Ø 40 mm about a Ø 20 mm hole, both centred at (30, 30).
[[nodiscard]] const ReferenceShape& annulus_shape();
// "dimensioned bracket": the free bracket of 2,748 mm² with its bores of Ø 12 and Ø 10 mm.
[[nodiscard]] const ReferenceShape& dimensioned_bracket_shape();

// The section area: the outline's area plus the circles' multiple of π.
[[nodiscard]] double section_area_mm2(const ReferenceShape& shape);

// The sketch a drawn or typed shape must equal exactly: the closed chain of lines through the
// corners, then the rectangles, then the circles, all in a fresh sketch.
[[nodiscard]] std::expected<sketch::PartSketch, sketch::SketchError> reference_sketch(
    const ReferenceShape& shape);

}  // namespace hv::smoke
