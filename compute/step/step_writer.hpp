// The ISO 10303-21 (AP214, schema AUTOMOTIVE_DESIGN) text writer that every STEP solid writer
// shares: the buffer with its entity numbering, the fixed HEADER, the millimetre number formats,
// the entity primitives (points, directions, placements, lines, circles, edges, loops, bounds,
// planar faces) and the closing shell, product and context entities.
//
// Heights and ring points are half nanometres unless a function says e10 (10^-10 mm, 5000 per
// half nanometre); directions are integers printed as they are. Texts inside STEP strings (the
// digest, face names) are written with the string escape (an apostrophe or a backslash doubled).
// Nothing here checks geometry or fails: a formatting failure ends the program.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compute/profiles/point.hpp"
#include "compute/step/step_rings.hpp"

namespace hv::step {

// A value printed in millimetres: half nanometres with up to 7 decimals, e10 units with up to
// 10, trailing zeros dropped and the point kept ("0.", "12.5000005", "-2.5").
struct MmHalfNm {
  std::int64_t value = 0;
};
struct MmE10 {
  std::int64_t value = 0;
};
// A text written inside a STEP string, escaped; the apostrophes around it are not included.
struct StepString {
  std::string_view text;
};
// An entity reference "#n".
struct StepRef {
  std::uint64_t number = 0;
};

}  // namespace hv::step

template <>
struct fmt::formatter<hv::step::MmHalfNm> : fmt::formatter<std::string_view> {
  fmt::appender format(hv::step::MmHalfNm v, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<hv::step::MmE10> : fmt::formatter<std::string_view> {
  fmt::appender format(hv::step::MmE10 v, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<hv::step::StepString> : fmt::formatter<std::string_view> {
  fmt::appender format(hv::step::StepString s, fmt::format_context& ctx) const;
};
template <>
struct fmt::formatter<hv::step::StepRef> : fmt::formatter<std::string_view> {
  fmt::appender format(hv::step::StepRef r, fmt::format_context& ctx) const;
};

namespace hv::step {

// A STEP direction: three integers, printed as they are (only the direction matters).
using StepDirection = std::array<std::int64_t, 3>;

// How the solid's own coordinates are placed in the file: as they are, or turned a quarter about
// the x axis so that the solid's z axis runs along the file's y axis (a point (x, y, z) written
// as (x, z, -y)). Only write_cartesian_point and write_direction, and what is built on them,
// follow the frame; parameter-plane points and directions never do.
enum class StepFrame : std::uint8_t { as_is = 0, z_along_y = 1 };

[[nodiscard]] std::string format_mm_half_nm(std::int64_t value);
[[nodiscard]] std::string format_mm_e10(std::int64_t value);

// "#a,#b,..." with a line feed after every tenth comma; empty for no numbers.
[[nodiscard]] std::string join_refs(std::span<const std::uint64_t> numbers);

// The text under construction and the number of the last entity written (0 before the first).
class StepWriter {
 public:
  // Writes the seven HEADER lines with the digest text in the file description.
  explicit StepWriter(std::string_view input_sha256);

  // "#n = <text>;" on its own line; returns n.
  std::uint64_t write_entity(std::string_view text);

  // write_entity of the formatted text, formatted straight into the buffer.
  template <typename... Args>
  std::uint64_t entity(fmt::format_string<Args...> format, Args&&... args) {
    const std::uint64_t number = begin_entity();
    fmt::format_to(std::back_inserter(text_), format, std::forward<Args>(args)...);
    text_ += ";\n";
    return number;
  }

  // Appends "ENDSEC;" and "END-ISO-10303-21;" and gives up the text.
  [[nodiscard]] std::string finish() &&;

  // The parametric representation context that every PCURVE shares, written on first use.
  std::uint64_t parametric_context();

  // The frame the points and directions written from now on follow (as_is at first).
  void set_frame(StepFrame frame) noexcept { frame_ = frame; }
  [[nodiscard]] StepFrame frame() const noexcept { return frame_; }

  [[nodiscard]] std::uint64_t last() const noexcept { return last_; }
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

 private:
  std::uint64_t begin_entity();

  std::string text_;
  std::uint64_t last_ = 0;
  std::uint64_t parametric_context_ = 0;
  StepFrame frame_ = StepFrame::as_is;
};

// Three lower-level entities written together: an edge between two new vertices.
struct VerticalEdge {
  std::uint64_t lower = 0;
  std::uint64_t upper = 0;
  std::uint64_t edge = 0;
  friend bool operator==(const VerticalEdge&, const VerticalEdge&) = default;
};

// An edge of a loop and whether the loop walks it along its own direction.
struct LoopEdge {
  std::uint64_t edge = 0;
  bool forward = true;
};

// The kinds of planar face: the caps ("cap:bottom" facing down, "cap:top" facing up), a named
// face and an opening's floor ("floor:" and the opening id), each with its facing.
struct PlanarFaceKind {
  enum class Kind : std::uint8_t { bottom_cap, named, top_cap, floor };
  Kind kind = Kind::bottom_cap;
  std::string_view text;  // the name of a Named face, the opening id of a Floor
  bool faces_up = false;

  [[nodiscard]] static PlanarFaceKind bottom_cap() { return {Kind::bottom_cap, {}, false}; }
  [[nodiscard]] static PlanarFaceKind top_cap() { return {Kind::top_cap, {}, true}; }
  [[nodiscard]] static PlanarFaceKind named(std::string_view name, bool faces_up) {
    return {Kind::named, name, faces_up};
  }
  [[nodiscard]] static PlanarFaceKind floor(std::string_view id, bool faces_up) {
    return {Kind::floor, id, faces_up};
  }
};

// atan(a / b) for a, b > 0: radians times 2^62, from the alternating series in 62-bit fixed
// point (within 10^-18).
[[nodiscard]] profiles::UInt128 atan_fixed62(profiles::UInt128 a, profiles::UInt128 b);
// Radians times 2^62 as text with 18 decimals.
[[nodiscard]] std::string radians_text(profiles::UInt128 fixed62);
// The angle of the direction (x, y), not both 0, in [0, 2pi) radians times 2^62: exact on the
// four axis directions.
[[nodiscard]] profiles::UInt128 angle_fixed62(profiles::Int128 x, profiles::Int128 y);

// A line in a surface's parameter plane: through (u, v), u in radians text and v in half-nm,
// along an integer direction.
struct ParameterLine {
  std::string u;
  std::int64_t v_half_nm = 0;
  std::array<std::int64_t, 2> direction{1, 0};
};

// The 2D line, its DEFINITIONAL_REPRESENTATION and the PCURVE (returned) on `surface`.
std::uint64_t write_pcurve(StepWriter& w, std::uint64_t surface, const ParameterLine& line);
// The SURFACE_CURVE (returned) of a 3D curve with its parameter curves, the 3D curve the master.
std::uint64_t write_surface_curve(StepWriter& w, std::uint64_t curve,
                                  std::span<const std::uint64_t> pcurves);

std::uint64_t write_cartesian_point(StepWriter& w, profiles::Point2 point_half_nm,
                                    std::int64_t z_half_nm);
std::uint64_t write_direction(StepWriter& w, StepDirection d);
// Point, axis, reference direction and the AXIS2_PLACEMENT_3D (returned).
std::uint64_t write_axis_placement(StepWriter& w, profiles::Point2 point_half_nm,
                                   std::int64_t z_half_nm, StepDirection axis,
                                   StepDirection reference);
// The placement of an arc's circle at height z, reference towards the arc's start (start in
// e10), axis +Z or, for `down`, -Z.
std::uint64_t write_arc_placement(StepWriter& w, const RingArc& arc, profiles::Point2 start_e10,
                                  std::int64_t z_half_nm, bool down = false);
// StepDirection, VECTOR and the LINE (returned) through an existing point.
std::uint64_t write_line(StepWriter& w, std::uint64_t point, StepDirection direction);
// The EDGE_CURVE of a span with e10 points at height z from vertex `from` to vertex `to`.
std::uint64_t write_span_edge(StepWriter& w, const RingSpan& span, std::int64_t z_half_nm,
                              std::uint64_t from, std::uint64_t to);
// A parameter line on a surface entity.
struct SurfaceLine {
  std::uint64_t surface = 0;
  ParameterLine line;
};

// A vertical edge at an e10 point from the low to the high height; with parameter lines, its
// curve is the SURFACE_CURVE of the line and them.
VerticalEdge write_vertical_edge(StepWriter& w, profiles::Point2 point_e10,
                                 std::int64_t low_half_nm, std::int64_t high_half_nm,
                                 std::span<const SurfaceLine> on = {});
// An edge from a low point at height 0 to a high point at `height_nm`, points in nm.
VerticalEdge write_loft_edge(StepWriter& w, profiles::Point2 low_nm, profiles::Point2 high_nm,
                             std::int64_t height_nm);
std::vector<std::uint64_t> write_oriented_edges(StepWriter& w, std::span<const LoopEdge> edges);
// One ORIENTED_EDGE with orientation .F. per edge, from the last edge of the list to the first,
// each number appended to `numbers`: the loop of `edges` traversed backwards.
void write_reversed_oriented_edges(std::span<const std::uint64_t> edges, StepWriter& w,
                                   std::vector<std::uint64_t>& numbers);
// Oriented edges, the EDGE_LOOP and the FACE_OUTER_BOUND or FACE_BOUND (returned).
std::uint64_t write_face_bound(StepWriter& w, std::span<const LoopEdge> edges, bool outer);
// The same with every edge forward in list order, or reversed in reverse list order.
std::uint64_t write_face_bound_forward(StepWriter& w, std::span<const std::uint64_t> edges,
                                       bool outer);
std::uint64_t write_face_bound_reversed(StepWriter& w, std::span<const std::uint64_t> edges,
                                        bool outer);
// The 22 closing entities (shell, solid, units, context, product) over the faces in order, then
// the closing lines; returns the text. The representation's placement is written as_is.
[[nodiscard]] std::string write_part_tail(StepWriter&& w, std::span<const std::uint64_t> faces);
// The PRODUCT name that write_part_tail writes ("halvermoss").
inline constexpr std::string_view kDefaultProductName = "halvermoss";

// A STEP string's content for `name`: printable ASCII as it is (an apostrophe or a backslash
// doubled), every other character as \X2\ and its UTF-16 units in upper-case hexadecimal, closed by
// \X0\; malformed UTF-8 bytes become U+FFFD.
[[nodiscard]] std::string step_string_text(std::string_view name);

// `step` (a file write_part_tail ended) with the PRODUCT entity's name set to `name`; the text
// unchanged when it has no such entity.
[[nodiscard]] std::string with_product_name(std::string step, std::string_view name);

// A planar face at height z with its loops (the first the outer bound); returns the
// ADVANCED_FACE.
std::uint64_t write_planar_face(StepWriter& w, const PlanarFaceKind& kind, std::int64_t z_half_nm,
                                std::span<const std::vector<std::uint64_t>> loops);

}  // namespace hv::step
