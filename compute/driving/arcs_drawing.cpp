/*
 * Turns a sketch with drawn elements and explicit boundaries into a bound drawing, and that
 * drawing into a solid. build_drawing collects the graph's rings and the boundaries as loops and
 * sorts them by wall names; region_walls, regions and the bound rings then share that order, so
 * one index serves all three. find_outer_region compares the exact boxes after the binding.
 * drawing_prism first asks outer_continuity whether an edit moved the outer region, then makes
 * that region's ring the outline.
 */
#include "compute/driving/arcs_drawing.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "compute/jobs/sketch_solve.hpp"
#include "platform/check.hpp"

namespace hv::driving {
namespace {

using Error = DrivingArcsError;

constexpr std::size_t kMaxElements = 512;
// Applied twice: to the explicit boundaries alone before the graph is built, then to them and the
// graph's rings together.
constexpr std::size_t kMaxLoops = 33;

std::vector<std::string> boundary_walls(const DrivenBoundary& boundary) {
  if (const auto* slot = std::get_if<DrivenSlot>(&boundary)) {
    return {slot->end0_wall, slot->end1_wall, slot->side0, slot->side1};
  }
  const auto& contour = std::get<DrivenContour>(boundary);
  if (const auto* circle = std::get_if<DrivenCircle>(&contour)) return {circle->id};
  std::vector<std::string> walls;
  for (const DrivenCorner& corner : std::get<DrivenPolygon>(contour).corners) {
    walls.push_back(corner.edge_id);
  }
  return walls;
}

// An explicit boundary as a ring shape: a polygon as a ring of line steps through its points.
RingShape boundary_shape(const DrivenBoundary& boundary) {
  if (const auto* slot = std::get_if<DrivenSlot>(&boundary)) return *slot;
  const auto& contour = std::get<DrivenContour>(boundary);
  if (const auto* circle = std::get_if<DrivenCircle>(&contour)) return *circle;
  DrawnShape shape;
  for (const DrivenCorner& corner : std::get<DrivenPolygon>(contour).corners) {
    shape.steps.push_back({corner.edge_id, corner.point});
  }
  return shape;
}

std::vector<std::string> sorted_unique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Walks both lists once, so both must be sorted. For {a, c} and {b, c} it steps past a, then past
// b, and finds c.
bool share_a_name(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i == *j) return true;
    if (*i < *j) {
      ++i;
    } else {
      ++j;
    }
  }
  return false;
}

// Every set of `from` meets exactly one set of `to`.
bool meets_exactly_one(const std::vector<std::vector<std::string>>& from,
                       const std::vector<std::vector<std::string>>& to) {
  return std::all_of(from.begin(), from.end(), [&](const std::vector<std::string>& walls) {
    // Meeting no set fails as well as meeting two, so a region that vanished, split or merged
    // breaks the match.
    return std::count_if(to.begin(), to.end(), [&](const std::vector<std::string>& other) {
             return share_a_name(walls, other);
           }) == 1;
  });
}

// Both directions are needed. If two regions of `a` both meet the first of two regions in `b`, the
// counts agree and `a` to `b` passes, but `b` to `a` fails.
bool regions_correspond(const Drawing& a, const Drawing& b) {
  return a.region_walls.size() == b.region_walls.size() &&
         meets_exactly_one(a.region_walls, b.region_walls) &&
         meets_exactly_one(b.region_walls, a.region_walls);
}

}  // namespace

// The closed part wins. A Drawing with neither part, such as a default-made one, fails the check,
// so these getters are for results of build_drawing.
const jobs::Sketch& Drawing::sketch() const {
  if (closed) return closed->drawing.sketch;
  HV_CHECK(open.has_value(), "open sketch");
  return open->sketch;
}

const std::vector<jobs::Freedom>& Drawing::free() const {
  if (closed) return closed->free;
  HV_CHECK(open.has_value(), "open sketch");
  return open->free;
}

const std::vector<jobs::Cycle>& Drawing::redundant() const {
  if (closed) return closed->redundant;
  HV_CHECK(open.has_value(), "open sketch");
  return open->redundant;
}

std::expected<Drawing, DrivingArcsError> build_drawing(const DrivingDrawing& input) {
  if (input.elements.size() > kMaxElements || input.boundaries.size() > kMaxLoops) {
    return std::unexpected(Error::TooMany{});
  }
  if (const auto failure = jobs::check_sketch_bounds(input.sketch)) {
    return std::unexpected(Error::Driving{DrivingError::SolverError{*failure}});
  }
  auto graph = build_drawing_graph(input.sketch, input.elements);
  if (!graph) return std::unexpected(graph.error());
  if (graph->rings.size() + input.boundaries.size() > kMaxLoops) {
    return std::unexpected(Error::TooMany{});
  }

  std::vector<DrawingLoop> loops;
  loops.reserve(graph->rings.size() + input.boundaries.size());
  for (DrawnRing& ring : graph->rings) {
    loops.push_back(
        {std::move(ring.curves), DrawnShape{std::move(ring.steps)}, std::move(ring.elements)});
  }
  // Holds the ids of all elements, also those in no ring, so a boundary wall cannot reuse the name
  // of a line in an open chain.
  std::set<std::string, std::less<>> taken;
  for (const DrawingElement& e : input.elements) taken.insert(e.id);
  // Elements and polygon corners share one limit: 10 elements and polygons with 4 and 6 corners
  // use 20 of it. Circles and slots take nothing from it. The limit must not be below
  // kMaxElements, or the subtraction could wrap.
  std::size_t budget = kDrivenCornerLimit - input.elements.size();
  for (const DrivenBoundary& boundary : input.boundaries) {
    std::vector<std::string> walls = boundary_walls(boundary);
    if (const auto* contour = std::get_if<DrivenContour>(&boundary)) {
      if (const auto* polygon = std::get_if<DrivenPolygon>(contour)) {
        if (polygon->corners.size() > budget) return std::unexpected(Error::TooMany{});
        budget -= polygon->corners.size();
      }
    }
    for (const std::string& wall : walls) {
      // Also catches a name used twice within one boundary, so it has to run before sorted_unique
      // drops repeats.
      if (!taken.insert(wall).second) return std::unexpected(Error::InvalidElement{wall});
    }
    loops.push_back({{}, boundary_shape(boundary), sorted_unique(std::move(walls))});
  }
  // Makes the region order depend on the wall names and not on the order in which the loops were
  // found or given.
  std::stable_sort(loops.begin(), loops.end(),
                   [](const DrawingLoop& a, const DrawingLoop& b) { return a.walls < b.walls; });

  Drawing drawing;
  drawing.open_chains = std::move(graph->chains);
  drawing.branch_points = std::move(graph->junctions);
  // With nothing closed there is no ring to bind; `closed` stays empty, and drawing_prism will not
  // make a solid from this result.
  if (loops.empty()) {
    auto solved = solve_sketch_positions(input.sketch);
    if (!solved) return std::unexpected(Error::Driving{solved.error()});
    drawing.outer = OuterRegion::None{};
    drawing.open = std::move(*solved);
    return drawing;
  }
  ArcDrawing arcs{input.sketch, {}, input.depth_nm, {}};
  for (DrawingLoop& loop : loops) {
    // The walls are copied while the shape and entries are moved out, so `loops` must not be read
    // after this.
    drawing.region_walls.push_back(loop.walls);
    arcs.rings.push_back(std::move(loop.shape));
    for (CurveElement& entry : loop.entries) arcs.curves.push_back(std::move(entry));
  }
  auto bound = bind_arc_drawing(arcs);
  if (!bound) return std::unexpected(bound.error());
  // Pairs rings and walls by index, which relies on the binding keeping the rings in the order
  // given.
  for (std::size_t i = 0; i < bound->rings.size(); ++i) {
    drawing.regions.push_back({bound->rings[i].box, drawing.region_walls[i]});
  }
  drawing.outer = find_outer_region(drawing.regions);
  drawing.closed = std::move(*bound);
  return drawing;
}

// Boxes are compared, not the curves themselves. Two candidates contain each other, so their boxes
// are equal. With boxes 0 to 10 and 2 to 5 on both axes, only the first is a candidate. No regions
// at all give None.
OuterRegion find_outer_region(const std::vector<DrawingRegion>& regions) {
  std::vector<std::vector<std::string>> candidates;
  for (const DrawingRegion& region : regions) {
    const bool contains_all = std::all_of(
        regions.begin(), regions.end(),
        [&](const DrawingRegion& other) { return curves::box_contains(region.box, other.box); });
    if (contains_all) candidates.push_back(region.walls);
  }
  if (candidates.empty()) return OuterRegion::None{};
  if (candidates.size() == 1) return OuterRegion::Unique{std::move(candidates.front())};
  return OuterRegion::Ambiguous{std::move(candidates)};
}

OuterContinuity outer_continuity(const Drawing& current, const Drawing* previous) {
  const auto* unique = std::get_if<OuterRegion::Unique>(&current.outer);
  if (previous) {
    // When an edit adds or removes a region there is nothing to compare, so the edit is not
    // reported as a change.
    if (!regions_correspond(current, *previous)) return continuity::None{};
    if (const auto* before = std::get_if<OuterRegion::Unique>(&previous->outer)) {
      if (const auto* ambiguous = std::get_if<OuterRegion::Ambiguous>(&current.outer)) {
        return continuity::BecameAmbiguous{before->walls, ambiguous->candidates};
      }
      // One common wall name is enough to count as the same region: {a, b, c} followed by {a, d,
      // e} is no change.
      if (unique && !share_a_name(unique->walls, before->walls)) {
        return continuity::Changed{before->walls, unique->walls};
      }
      return continuity::None{};
    }
  }
  // Also reached when the previous drawing had no unique outer region; a unique one now counts as
  // the first.
  if (unique) return continuity::First{unique->walls};
  return continuity::None{};
}

std::expected<DrivenArcs, DrivingArcsError> drawing_prism(Drawing drawing,
                                                          const Drawing* previous) {
  if (!drawing.open_chains.empty() || !drawing.branch_points.empty()) {
    return std::unexpected(Error::Leftovers{});
  }
  const OuterContinuity follows = outer_continuity(drawing, previous);
  if (const auto* changed = std::get_if<continuity::Changed>(&follows)) {
    // The single current region is wrapped in a list, so this error has the same form as the
    // ambiguous one below.
    return std::unexpected(Error::OuterChanged{changed->previous, {changed->current}});
  }
  if (const auto* ambiguous = std::get_if<continuity::BecameAmbiguous>(&follows)) {
    return std::unexpected(Error::OuterChanged{ambiguous->previous, ambiguous->candidates});
  }
  const auto* unique = std::get_if<OuterRegion::Unique>(&drawing.outer);
  // Catches an ambiguous outer region that outer_continuity let pass, for example when there is no
  // previous drawing.
  if (!unique) return std::unexpected(Error::NoOuter{});
  // The outer region is known by its walls only; its position is needed because region i is ring i
  // of the bound drawing.
  const auto found =
      std::find_if(drawing.regions.begin(), drawing.regions.end(),
                   [&](const DrawingRegion& region) { return region.walls == unique->walls; });
  if (found == drawing.regions.end() || !drawing.closed) return std::unexpected(Error::NoOuter{});
  const auto i = static_cast<std::size_t>(found - drawing.regions.begin());
  // Ring 0 already serves as the outline, so only a later ring has to be promoted.
  if (i > 0) promote_ring(*drawing.closed, i);
  return resolve_bound_drawing(std::move(*drawing.closed));
}

}  // namespace hv::driving
