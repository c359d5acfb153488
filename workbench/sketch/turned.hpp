// Turned parts: the sketch's centerline, the half-section that Revolve1 turns about it, the
// section's checks and their sentences, the corner chamfer, the diameter dimensions and the
// exact volume.
//
// The section lies in the Front Plane with the sketch's x as the radius and its y as the position
// along the axis; it is one closed loop of lines on one side of the centerline (x = 0), meeting
// the axis along at most one edge, the closing edge. The revolve sweeps straight edges only
// (planes, cylinders and cones), so arcs, slots, circles and rectangles are refused. It maps to
// the revolve operation's section with diameter_nm = 2·|x|, z_nm = y and the edge ids of its
// lines (L<n>), counter-clockwise in the (diameter, z) half-plane.
//
// Every function is a pure function of its arguments; refusals are TurnedError values, each
// with one sentence that names the entities it points at. Nothing here fails otherwise.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/solids/revolve.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/loops.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::sketch {

inline constexpr std::string_view kRevolveFeatureName = "Revolve1";
// The smallest diameter off the axis the turned writer draws (20 half-nanometres of radius),
// and the largest the revolve operation takes.
inline constexpr std::uint64_t kMinTurnedDiameter = 20;
inline constexpr std::uint64_t kMaxTurnedDiameter = 2'000'000'000'000;
inline constexpr std::size_t kMaxTurnedVertices = 512;

// What a turned edit or a section check refuses; `entities` are what the sentence names.
enum class TurnedErrorKind : std::uint8_t {
  centerline_off_axis = 0,     // a centerline not on x = 0, or of one point
  second_centerline = 1,       // entities: the existing centerline
  no_centerline = 2,           // Revolve1 without a centerline to turn about
  centerline_in_use = 3,       // deleting the centerline Revolve1 turns about
  not_a_line = 4,              // entities: the arc, slot, circle or rectangle
  open_section = 5,            // entities: the lines of the open chain, or none: no lines
  several_loops = 6,           // entities: the first line of each loop
  crosses_axis = 7,            // entities: the line from one side to the other
  axis_edge_not_closing = 8,   // entities: the line on the axis, or the point touching it
  crossing_edges = 9,          // entities: the two lines, or the line of a repeated point
  diameter_too_small = 10,     // entities: the point; value: its diameter
  diameter_too_large = 11,     // entities: the point; value: its diameter
  too_many_vertices = 12,      // value: the count
  too_many_ring_points = 13,   // value: the ring points the mesh would need
  volume_out_of_range = 14,    // the exact volume does not fit the operation's sum
  features_on_extrusion = 15,  // Revolve for a part whose plate features follow the extrusion
  chamfer_not_a_corner = 16,   // entities: the point, which is not where two lines meet
  chamfer_too_long = 17,       // entities: the point and the line; value: the line's length
  chamfer_bound = 18,          // entities: the point and the relation that binds it
  chamfer_zero = 19,           // a distance of zero
  sketch_full = 20,            // the sketch's entity or number limit is reached
  not_a_diameter = 21,         // entities: the relation, which measures no diameter
  odd_diameter = 22,           // value: the typed diameter, an odd number of nanometres
  diameter_out_of_range = 23,  // value: the typed diameter (zero or beyond the sketch's range)
  bad_centerline = 24,         // a stored centerline's number or ends are wrong
};

struct TurnedError {
  TurnedErrorKind kind = TurnedErrorKind::no_centerline;
  std::vector<EntityId> entities{};
  std::uint64_t value = 0;
  std::string message{};  // the sentence
  friend bool operator==(const TurnedError&, const TurnedError&) = default;
};

// "CL" and the number: CL4.
[[nodiscard]] std::string centerline_name(EntityId id);

// The sketch with a centerline from `a` to `b` numbered last_id + 1; refused off the vertical
// origin axis, for two equal points, out of the coordinate range or when the sketch has one.
[[nodiscard]] std::expected<PartSketch, TurnedError> add_centerline(const PartSketch& sketch,
                                                                      Position a, Position b);

// The refusal of deleting the centerline `axis` while Revolve1 turns about it (centerline_in_use):
// "CL4 cannot be deleted: Revolve1 turns about it. Make the part an extrusion first."
[[nodiscard]] TurnedError centerline_in_use_error(EntityId axis);

// The sketch without its centerline (unchanged when it has none); refused with
// centerline_in_use_error while `revolve_axis`, the axis of the part's Revolve1, is that
// centerline.
[[nodiscard]] std::expected<PartSketch, TurnedError> delete_centerline(
    const PartSketch& sketch, std::optional<EntityId> revolve_axis);

// The stored centerline's own checks: x = 0 by construction, ends different and within range,
// its number unused by any entity, curve or relation and not above last_id.
[[nodiscard]] std::expected<void, TurnedError> check_centerline(const PartSketch& sketch);

// The checked section and its exact volume: π / 12 × coefficient nm³.
struct TurnedSection {
  solids::Section section;
  profiles::UInt128 coefficient = 0;
  friend bool operator==(const TurnedSection&, const TurnedSection&) = default;
};

// Checks the sketch as Revolve1's half-section, in this order: a centerline, lines only, one
// closed loop, one side of the axis, the vertex count, the diameters, the ring (crossing or
// repeated points), the axis runs, the ring point limit of the mesh and the volume sum.
[[nodiscard]] std::expected<TurnedSection, TurnedError> check_turned_section(
    const PartSketch& sketch);

// What a sketch with a centerline may not hold while it is drawn, whatever follows: an arc,
// slot, circle or rectangle, lines on both sides of the axis or across it, a point off the axis
// closer to it than the smallest diameter or farther than the largest, or more than 512 points.
// An open or unfinished section is no problem here.
[[nodiscard]] std::optional<TurnedError> turned_drawing_problem(const PartSketch& sketch);

// The problem as a sketch problem for the window's problem list (LoopProblem::turned_section,
// stage 0, the named entities highlighted).
[[nodiscard]] SketchProblem turned_sketch_problem(const TurnedError& problem);

// π / 12 × the coefficient in mm³ to six decimals with grouped thousands: "19,634.954085 mm³"
// (rounded half up; exact to the last digit).
[[nodiscard]] std::string turned_volume_text(profiles::UInt128 coefficient);

// The exact value as a multiple of π in mm³: "6250π mm³", "125/3π mm³".
[[nodiscard]] std::string turned_volume_pi_text(profiles::UInt128 coefficient);

// The sketch with the corner at Point `corner` broken by one more line: the corner moves
// `first_nm` along the line of the lower number, a new point `second_nm` along the other (the
// positions rounded to the nanometre), the other line ends at the new point and a new line joins
// the two. Refused where two lines do not meet at the point, a distance is zero or not shorter
// than its line, a relation binds the corner, or the sketch is full.
[[nodiscard]] std::expected<PartSketch, TurnedError> chamfer_corner(
    const PartSketch& sketch, EntityId corner, std::uint64_t first_nm,
    std::optional<std::uint64_t> second_nm);

// A dimension from the centerline: the sketch has a centerline and the relation is a horizontal
// Distance (Axis::x) from or to the origin, which lies on it. Its value is shown and typed as the
// diameter 2·|offset| ("Ø").
[[nodiscard]] bool is_diameter_dimension(const PartSketch& sketch,
                                         const SketchRelation& relation) noexcept;

// 2·|offset_nm| (the offset of a diameter dimension), saturating.
[[nodiscard]] std::uint64_t diameter_of_offset(std::int64_t offset_nm) noexcept;

// The offset of the typed diameter on the side of `current_offset_nm` (positive for 0):
// refused for an odd or zero diameter, or beyond 2·kMaxOffset.
[[nodiscard]] std::expected<std::int64_t, TurnedError> offset_of_diameter(
    std::uint64_t diameter_nm, std::int64_t current_offset_nm);

// "Ø20 mm", "Ø0.5 mm".
[[nodiscard]] std::string diameter_text(std::uint64_t diameter_nm);

// The sentence refusing a plate feature of the kind on a turned part.
[[nodiscard]] std::string turned_feature_refusal_text(std::string_view feature);

}  // namespace hv::sketch
