// Driving-arc drawings: lines and arcs between the points of a constraint sketch, sorted into
// rings, open chains and junctions (build_drawing_graph); a drawn ring made exact at the solved
// points, and a wire slot as its four resolved spans (drawn_ring_path, slot_ring_spans); the
// binding of a whole drawing to its driven profile (bind_arc_drawing, promote_ring); and the
// outcome of a bound drawing with the edits that drive it again (resolve_bound_drawing,
// drive_arc_drawing, set_offset_and_redrive, drag_and_redrive, set_diameter_and_drive).
//
// Every operation fails with a DrivingArcsError, whose alternative index is its kind number:
// 0 Driving (a DrivingError of the driven profiles), 1 TooMany, 2 DuplicateId, 3 ArcOutsideRings,
// 4 OutOfRange, 5 BadEdge, 6 BadPath, 7 Orientation, 8 BindingChanged, 9 PrismFailed,
// 10 InvalidElement, 11 UnknownPoint, and 12 to 14 (Leftovers, NoOuter, OuterChanged) of the
// drawing builder (arcs_drawing.hpp). The operations pass each other's errors on unchanged and
// never change their inputs: an edit that is refused leaves the current state as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/driving/driven_profile.hpp"
#include "compute/driving/mixed_driving.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/sketch.hpp"
#include "compute/profiles/profile.hpp"
#include "compute/profiles/profile_error.hpp"
#include "compute/profiles/slot.hpp"
#include "compute/solids/curve_prism.hpp"
#include "curves/exact.hpp"
#include "curves/extrema.hpp"
#include "curves/path.hpp"
#include "curves/resolved_format.hpp"

namespace hv::driving {

// ---------------------------------------------------------------------------------------------
// Drawing elements

// The further condition that fixes the circle of an arc element.
namespace arc_curves {
struct Through {  // the circle passes through `via`
  std::string via;
  friend bool operator==(const Through&, const Through&) = default;
};
struct TangentFrom {  // tangent at the start to the line from `from` to the start
  std::string from;
  friend bool operator==(const TangentFrom&, const TangentFrom&) = default;
};
struct TangentTo {  // tangent at the end to the line from the end to `to`
  std::string to;
  friend bool operator==(const TangentTo&, const TangentTo&) = default;
};
struct Center {  // centred at `center`, clockwise or not from start to end
  std::string center;
  bool clockwise = false;
  friend bool operator==(const Center&, const Center&) = default;
};
}  // namespace arc_curves

struct ArcCurve : std::variant<arc_curves::Through, arc_curves::TangentFrom, arc_curves::TangentTo,
                               arc_curves::Center> {
  using Through = arc_curves::Through;
  using TangentFrom = arc_curves::TangentFrom;
  using TangentTo = arc_curves::TangentTo;
  using Center = arc_curves::Center;
  using variant::variant;

  // The same arc travelled the other way: Through unchanged, TangentFrom and TangentTo
  // exchanged with the same point, Center with `clockwise` inverted.
  [[nodiscard]] ArcCurve reversed() const;
  // The sketch point the curve names.
  [[nodiscard]] const std::string& point() const noexcept;

  friend bool operator==(const ArcCurve&, const ArcCurve&) = default;
};

// A line (no curve) or an arc from `start` to `end`; `id` becomes the wall id of its wall.
struct DrawingElement {
  std::string id;
  std::string start;
  std::string end;
  std::optional<ArcCurve> curve;

  // start and end swapped, the curve reversed.
  [[nodiscard]] DrawingElement reversed() const;
  friend bool operator==(const DrawingElement&, const DrawingElement&) = default;
};

// One element of a ring in walk order, entered at the point `from`.
struct RingStep {
  std::string element;
  std::string from;
  friend bool operator==(const RingStep&, const RingStep&) = default;
};

// An arc element of a drawing with its curve, oriented to the walk where a ring lists it.
struct CurveElement {
  std::string element;
  ArcCurve curve;
  friend bool operator==(const CurveElement&, const CurveElement&) = default;
};

struct DrawnRing {
  std::vector<CurveElement> curves;  // the ring's arcs in walk order
  std::vector<RingStep> steps;
  std::vector<std::string> elements;  // ascending
  friend bool operator==(const DrawnRing&, const DrawnRing&) = default;
};

struct OpenChain {
  std::string from;
  std::string to;
  std::vector<std::string> elements;  // in walk order from `from` to `to`
  friend bool operator==(const OpenChain&, const OpenChain&) = default;
};

// A point met by three or more elements, with all of them in ascending id order.
struct Junction {
  std::string point;
  std::vector<std::string> elements;
  friend bool operator==(const Junction&, const Junction&) = default;
};

struct DrawingGraph {
  std::vector<DrawnRing> rings;
  std::vector<OpenChain> chains;
  std::vector<Junction> junctions;
  friend bool operator==(const DrawingGraph&, const DrawingGraph&) = default;
};

// ---------------------------------------------------------------------------------------------
// Errors

namespace arcs_errors {
struct Driving {
  DrivingError error;
  friend bool operator==(const Driving& a, const Driving& b) { return a.error == b.error; }
};
struct TooMany {
  friend bool operator==(const TooMany&, const TooMany&) = default;
};
struct DuplicateId {
  std::string id;
  friend bool operator==(const DuplicateId&, const DuplicateId&) = default;
};
struct ArcOutsideRings {
  std::string element;
  friend bool operator==(const ArcOutsideRings&, const ArcOutsideRings&) = default;
};
struct OutOfRange {
  friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
};
// One element of a ring makes no valid exact edge: the path error names its position.
struct BadEdge {
  std::string element;
  curves::PathError error;
  friend bool operator==(const BadEdge&, const BadEdge&) = default;
};
struct BadPath {
  curves::PathError error;
  friend bool operator==(const BadPath&, const BadPath&) = default;
};
struct Orientation {
  std::uint64_t ring = 0;
  curves::OrientationError error;
  friend bool operator==(const Orientation&, const Orientation&) = default;
};
struct BindingChanged {
  std::string element;
  friend bool operator==(const BindingChanged&, const BindingChanged&) = default;
};
struct PrismFailed {
  solids::CurvePrismError error;
  friend bool operator==(const PrismFailed&, const PrismFailed&) = default;
};
struct InvalidElement {
  std::string element;
  friend bool operator==(const InvalidElement&, const InvalidElement&) = default;
};
struct UnknownPoint {
  std::string element;
  std::string point;
  friend bool operator==(const UnknownPoint&, const UnknownPoint&) = default;
};
struct Leftovers {
  friend bool operator==(const Leftovers&, const Leftovers&) = default;
};
struct NoOuter {
  friend bool operator==(const NoOuter&, const NoOuter&) = default;
};
// The outer region moved: the previous outer walls, then the new outer walls (one set) or the
// wall sets of the new candidates.
struct OuterChanged {
  std::vector<std::string> previous;
  std::vector<std::vector<std::string>> current;
  friend bool operator==(const OuterChanged&, const OuterChanged&) = default;
};
}  // namespace arcs_errors

struct DrivingArcsError
    : std::variant<arcs_errors::Driving, arcs_errors::TooMany, arcs_errors::DuplicateId,
                   arcs_errors::ArcOutsideRings, arcs_errors::OutOfRange, arcs_errors::BadEdge,
                   arcs_errors::BadPath, arcs_errors::Orientation, arcs_errors::BindingChanged,
                   arcs_errors::PrismFailed, arcs_errors::InvalidElement, arcs_errors::UnknownPoint,
                   arcs_errors::Leftovers, arcs_errors::NoOuter, arcs_errors::OuterChanged> {
  using Driving = arcs_errors::Driving;
  using TooMany = arcs_errors::TooMany;
  using DuplicateId = arcs_errors::DuplicateId;
  using ArcOutsideRings = arcs_errors::ArcOutsideRings;
  using OutOfRange = arcs_errors::OutOfRange;
  using BadEdge = arcs_errors::BadEdge;
  using BadPath = arcs_errors::BadPath;
  using Orientation = arcs_errors::Orientation;
  using BindingChanged = arcs_errors::BindingChanged;
  using PrismFailed = arcs_errors::PrismFailed;
  using InvalidElement = arcs_errors::InvalidElement;
  using UnknownPoint = arcs_errors::UnknownPoint;
  using Leftovers = arcs_errors::Leftovers;
  using NoOuter = arcs_errors::NoOuter;
  using OuterChanged = arcs_errors::OuterChanged;
  using variant::variant;

  [[nodiscard]] std::uint64_t kind() const noexcept { return index(); }
  friend bool operator==(const DrivingArcsError&, const DrivingArcsError&) = default;
};

// ---------------------------------------------------------------------------------------------
// The graph

// Sorts the elements by id and splits them into rings (simple cycles), open chains and
// junctions. Per element in id order: InvalidElement for start equal to end, an id that is not a
// valid identifier of at most 32 bytes, or a repeated id; UnknownPoint for the curve's point,
// then start, then end, when the sketch lacks it.
[[nodiscard]] std::expected<DrawingGraph, DrivingArcsError> build_drawing_graph(
    const jobs::Sketch& sketch, std::span<const DrawingElement> elements);

// ---------------------------------------------------------------------------------------------
// Rings

using CurveMap = std::map<std::string, ArcCurve, std::less<>>;

// The ring's closed exact path at the solved points: Driving with UnknownPoint {element, point}
// for a point without a position; BadEdge for a step whose edge cannot be made (a tangent_to arc
// that does not resolve, or an edge error of the path builder); BadPath for the path as a whole.
[[nodiscard]] std::expected<curves::CurvePath, DrivingArcsError> drawn_ring_path(
    std::span<const RingStep> steps, const SolvedPointMap& positions, const CurveMap& curves);

// The slot's four spans (two half-circle ends, two sides), counter-clockwise for the outline and
// clockwise for an opening, beginning at the least start. Does not fail.
[[nodiscard]] std::vector<curves::ResolvedSpan> slot_ring_spans(const profiles::WireSlot& slot,
                                                                bool opening);

// ---------------------------------------------------------------------------------------------
// Binding

struct DrawnShape {
  std::vector<RingStep> steps;
  friend bool operator==(const DrawnShape&, const DrawnShape&) = default;
};

// One ring of an arc drawing: drawn, a circle or a wire slot, each naming sketch points.
struct RingShape : std::variant<DrawnShape, DrivenCircle, DrivenSlot> {
  using variant::variant;
};

struct ArcDrawing {
  jobs::Sketch sketch;
  std::vector<RingShape> rings;  // the outline first
  std::uint64_t depth_nm = 0;
  std::vector<CurveElement> curves;  // one per arc element of the drawing
  friend bool operator==(const ArcDrawing&, const ArcDrawing&) = default;
};

// A drawn ring's exact path in walk order, or the spans of a circle or slot.
struct BoundRing {
  std::variant<curves::CurvePath, std::vector<curves::ResolvedSpan>> geometry;
  bool flipped = false;  // a drawn ring walked clockwise, a slot whose second end is the lesser
  curves::ExactBox box;  // the exact box of the ring
  friend bool operator==(const BoundRing&, const BoundRing&) = default;
};

// A ring as resolved spans in its role's orientation, starting at its least start.
struct RingSummary {
  std::uint64_t ring = 0;  // 0 the outline, k the k-th opening
  std::vector<curves::ResolvedSpan> spans;
  friend bool operator==(const RingSummary&, const RingSummary&) = default;
};

// Wall id to the id that owns it: a circle's or slot's id, a drawn wall itself.
using WallMap = std::map<std::string, std::string, std::less<>>;

struct BoundDrawing {
  ArcDrawing drawing;           // with the solved sketch: solved points, no drag
  profiles::ProfileV2 profile;  // one boundary per ring, in ring order
  SolvedPointMap positions;
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
  std::vector<BoundRing> rings;
  std::vector<RingSummary> summaries;
  WallMap walls;
};

// The driven profile of a drawing: a drawn ring as a polygon through its steps' points, with the
// element ids as edge ids; circles and slots as they are.
[[nodiscard]] DrivenProfileV2 driven_profile_of(const ArcDrawing& drawing);

// Binds the drawing: TooMany for more than 512 curve elements, DuplicateId for a curve element
// listed twice, Driving for the driven profile, ArcOutsideRings for an arc on no drawn ring, then
// per ring the errors of drawn_ring_path, Orientation, Driving (InvalidProfile Coordinates) for a
// circle out of range or OutOfRange for a box that cannot be formed, and DuplicateId for a wall
// registered twice.
[[nodiscard]] std::expected<BoundDrawing, DrivingArcsError> bind_arc_drawing(
    const ArcDrawing& drawing);

// Makes opening r (1 ≤ r < ring count) the outline and the outline opening r, each ring's spans
// reoriented for its new role.
void promote_ring(BoundDrawing& bound, std::size_t r);

// The arc edge named `element` in the first drawn ring that has one, or null.
[[nodiscard]] const curves::ArcEdge* find_wall_binding(std::span<const BoundRing> rings,
                                                       std::string_view element);

// The owner of `wall`, or none.
[[nodiscard]] std::optional<std::string> wall_owner(const WallMap& walls, std::string_view wall);

// The diameter of the first circle or slot ring named `id` (drawn rings never match), or null.
[[nodiscard]] std::uint64_t* find_contour_by_id(std::span<RingShape> shapes, std::string_view id);

// The id of the first circle or slot ring that owns `wall`: a circle its own id, a slot its four
// walls; drawn rings are passed over.
[[nodiscard]] std::optional<std::string> find_contour_with_edge_id(
    std::span<const RingShape> shapes, std::string_view wall);

// ---------------------------------------------------------------------------------------------
// Outcome and edits

// The boundary was refused by the curve prism at a start off the whole-nanometre grid.
struct HalfNmNote {
  std::uint64_t ring = 0;
  std::string wall;
  friend bool operator==(const HalfNmNote&, const HalfNmNote&) = default;
};

namespace arc_outcomes {
struct OperationOutcome {  // no arcs: the job operation of the driven profile
  jobs::Operation operation;
};
struct ProfileRefused {  // no arcs: a shape problem of the version 2 check
  profiles::ProfileError error;
  friend bool operator==(const ProfileRefused&, const ProfileRefused&) = default;
};
struct ResolvedBoundary {  // arcs: a boundary the curve prism accepts
  curves::Boundary boundary;
  friend bool operator==(const ResolvedBoundary&, const ResolvedBoundary&) = default;
};
struct PrismRefused {  // arcs: the curve prism's refusal, or a half-nanometre note
  std::variant<solids::CurvePrismError, HalfNmNote> reason;
  friend bool operator==(const PrismRefused&, const PrismRefused&) = default;
};
}  // namespace arc_outcomes

struct ArcOutcome : std::variant<arc_outcomes::OperationOutcome, arc_outcomes::ProfileRefused,
                                 arc_outcomes::ResolvedBoundary, arc_outcomes::PrismRefused> {
  using OperationOutcome = arc_outcomes::OperationOutcome;
  using ProfileRefused = arc_outcomes::ProfileRefused;
  using ResolvedBoundary = arc_outcomes::ResolvedBoundary;
  using PrismRefused = arc_outcomes::PrismRefused;
  using variant::variant;
};

struct DrivenArcs {
  ArcDrawing drawing;
  std::vector<BoundRing> rings;
  SolvedPointMap positions;
  std::vector<jobs::Freedom> free;
  std::vector<jobs::Cycle> redundant;
  std::vector<std::uint64_t> ring_order;  // per place of the outcome, the ring placed there
  ArcOutcome outcome;
  WallMap walls;
};

// The outcome of a bound drawing: with arcs the resolved boundary, checked by the curve prism
// (its refusals become PrismRefused, OutOfRange or PrismFailed); without, the version 2 check
// (a shape problem becomes ProfileRefused, another ProfileError Driving) and the operation.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> resolve_bound_drawing(BoundDrawing bound);

// bind_arc_drawing, then resolve_bound_drawing.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> drive_arc_drawing(
    const ArcDrawing& drawing);

// Drives the changed drawing and compares it with the state: BindingChanged for an arc found
// with the other sense or on one side only (a through arc whose via point is `moved` is not
// compared), then, when nothing was moved, Driving (OrientationFlipped j) at the first ring
// whose flipped flag changed.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> redrive_checked(
    const DrivenArcs& state, ArcDrawing changed, std::optional<std::string_view> moved);

// The state's drawing with the offset `id` set to `value`, driven again and compared; Driving
// (NotADistance) when the offset cannot be set.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> set_offset_and_redrive(
    const DrivenArcs& state, std::string_view id, std::uint64_t value);

// The state's drawing with the drag set to `point` at `target`, driven again and compared.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> drag_and_redrive(
    const DrivenArcs& state, std::string_view point, std::array<std::int64_t, 2> target);

// The state's drawing with the circle or slot `id` given the diameter, driven without the
// comparison (a diameter moves no point); Driving (UnknownShape) when no such ring exists.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> set_diameter_and_drive(
    const DrivenArcs& state, std::string_view id, std::uint64_t diameter_nm);

}  // namespace hv::driving
