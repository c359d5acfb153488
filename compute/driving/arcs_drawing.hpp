// Arcs drawings: a constraint sketch with drawn lines and arcs between its points and, if the
// user gave them, explicit driven boundaries (polygons, circles and slots). build_drawing finds
// the closed loops of the elements, turns every loop and explicit boundary into one ring of an
// arc drawing, binds it to its driven profile and finds the geometric outer region; a drawing
// without any loop is an open sketch of which only the sketch is solved. drawing_prism turns a
// clean, closed drawing into the solid of its outer region and, given the drawing built before
// the edit, refuses an edit that changes which region is the outer one.
//
// Errors are DrivingArcsError values (driving_arcs.hpp): build_drawing gives TooMany for its
// counts, Driving for the sketch bounds or the open sketch's solve, InvalidElement for a wall
// name of an explicit boundary that is already taken, and the errors of the graph and the
// binding unchanged; drawing_prism gives Leftovers, OuterChanged, NoOuter and the errors of the
// outcome step.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compute/driving/driven_profile.hpp"
#include "compute/driving/driving_arcs.hpp"
#include "compute/driving/mixed_driving.hpp"
#include "compute/jobs/sketch.hpp"
#include "curves/exact.hpp"

namespace hv::driving {

struct DrivingDrawing {
  jobs::Sketch sketch;
  std::vector<DrawingElement> elements;    // at most 512
  std::vector<DrivenBoundary> boundaries;  // at most 33, none distinguished as the outer one
  std::uint64_t depth_nm = 0;
};

// One loop of a drawing: a ring of the graph (its arcs as entries) or an explicit boundary (no
// entries), and the sorted names of its walls.
struct DrawingLoop {
  std::vector<CurveElement> entries;
  RingShape shape;
  std::vector<std::string> walls;
};

namespace outer_regions {
struct Unique {
  std::vector<std::string> walls;
  friend bool operator==(const Unique&, const Unique&) = default;
};
struct Ambiguous {  // the walls of every candidate, in region order
  std::vector<std::vector<std::string>> candidates;
  friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
};
struct None {
  friend bool operator==(const None&, const None&) = default;
};
}  // namespace outer_regions

struct OuterRegion
    : std::variant<outer_regions::None, outer_regions::Unique, outer_regions::Ambiguous> {
  using None = outer_regions::None;
  using Unique = outer_regions::Unique;
  using Ambiguous = outer_regions::Ambiguous;
  using variant::variant;
};

struct DrawingRegion {
  curves::ExactBox box;  // the exact box of the region's bound ring
  std::vector<std::string> walls;
  friend bool operator==(const DrawingRegion&, const DrawingRegion&) = default;
};

struct Drawing {
  OuterRegion outer;
  std::vector<std::vector<std::string>> region_walls;  // in loop order
  std::vector<DrawingRegion> regions;                  // region i is ring i of `closed`
  std::vector<OpenChain> open_chains;
  std::vector<Junction> branch_points;
  std::optional<BoundDrawing> closed;
  std::optional<SolvedSketch> open;

  // The solved sketch, the solver's free groups and redundant loops, from whichever part is
  // present.
  [[nodiscard]] const jobs::Sketch& sketch() const;
  [[nodiscard]] const std::vector<jobs::Freedom>& free() const;
  [[nodiscard]] const std::vector<jobs::Cycle>& redundant() const;
};

// The checks of counts, sketch, graph and explicit boundaries, then the binding or, without any
// loop, the open sketch's solve.
[[nodiscard]] std::expected<Drawing, DrivingArcsError> build_drawing(const DrivingDrawing& input);

// The region whose box contains every region's box: unique, ambiguous (several share that box)
// or none.
[[nodiscard]] OuterRegion find_outer_region(const std::vector<DrawingRegion>& regions);

namespace continuity {
struct None {};
struct First {
  std::vector<std::string> walls;
};
struct Changed {
  std::vector<std::string> previous;
  std::vector<std::string> current;
};
struct BecameAmbiguous {
  std::vector<std::string> previous;
  std::vector<std::vector<std::string>> candidates;
};
}  // namespace continuity

using OuterContinuity = std::variant<continuity::None, continuity::First, continuity::Changed,
                                     continuity::BecameAmbiguous>;

// How the outer region of `current` follows from the previous drawing's, when the regions of
// the two correspond one to one by shared wall names.
[[nodiscard]] OuterContinuity outer_continuity(const Drawing& current, const Drawing* previous);

// The outcome of the drawing's outer region with its holes: Leftovers for open chains or branch
// points, OuterChanged when the outer region moved since `previous`, NoOuter without a unique
// outer region or a bound drawing; the outer region made the outline, then the outcome step.
[[nodiscard]] std::expected<DrivenArcs, DrivingArcsError> drawing_prism(Drawing drawing,
                                                                        const Drawing* previous);

}  // namespace hv::driving
