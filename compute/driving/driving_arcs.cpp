/*
 * Turns a constrained sketch with drawn lines, arcs, circles and slots into solved, consistently
 * oriented rings, and applies edits to them. The graph part sorts loose elements into closed
 * rings, junctions and open chains. The binding part solves the sketch, converts each ring into a
 * list of spans with starts in doubled nanometres, and records which shape owns each wall; the
 * outcome part then orders the openings and builds the final result. An edit copies the drawing
 * out of the old state, changes the copy and runs the whole path again, so a refused edit leaves
 * the old state intact. Expected failures travel as values, while HV_CHECK guards conditions the
 * code itself must keep.
 */
#include "compute/driving/driving_arcs.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "compute/jobs/part_operations.hpp"
#include "compute/jobs/sketch_solve.hpp"
#include "compute/profiles/internal/saturating.hpp"
#include "compute/solids/curved_slot.hpp"
#include "compute/solids/profile_v2_steps.hpp"
#include "curves/identifier.hpp"
#include "curves/resolved.hpp"
#include "platform/check.hpp"

namespace hv::driving {
namespace {

using curves::ResolvedSpan;
using Error = DrivingArcsError;

// Exactly 512 curves are accepted; bind_arc_drawing refuses more before it solves anything.
constexpr std::size_t kMaxCurveElements = 512;
constexpr std::int64_t kMinDiameter = 20000;
constexpr std::int64_t kMaxDiameter = 2000000000000;

// ---------------------------------------------------------------------------------------------
// The block search of the graph

struct Node {
  std::vector<std::size_t> incidence;  // element indices, ascending
  std::uint64_t discovery = 0;         // 0: not yet visited
  // Smallest discovery number reached from this point or from points visited below it. Comparing
  // it with the parent's discovery number shows where a block ends.
  std::uint64_t low = 0;
};

using NodeMap = std::map<std::string, Node, std::less<>>;

// Splits the graph into blocks, the largest parts that stay connected when any one point is
// removed. Points are nodes and elements are edges, and each element ends up in exactly one block.
// All indices refer to the element list sorted by id. No node is added during the search, and
// std::map keeps references stable, so several Node references can be held at once.
struct BlockSearch {
  std::span<const DrawingElement* const> elements;
  NodeMap nodes;
  // Elements already walked but not yet assigned to a block, in the order they were met.
  std::vector<std::size_t> stack;
  std::vector<std::vector<std::size_t>> blocks;
  std::uint64_t counter = 0;

  Node& node(std::string_view id) {
    const auto found = nodes.find(id);
    HV_CHECK(found != nodes.end(), "every element endpoint is a node");
    return found->second;
  }

  // The point passed in must be one of the two ends, since anything else yields the start. The
  // ends differ because build_drawing_graph refuses elements that begin and end at one point.
  const std::string& other_end(std::size_t element, std::string_view at) const {
    HV_CHECK(element < elements.size(), "an element index within the element list");
    const DrawingElement& e = *elements[element];
    return e.start == at ? e.end : e.start;
  }

  // One point of the search: its incidence list, the next entry to look at, and the child whose
  // visit is under way with the stack length before its element was pushed.
  struct Frame {
    std::string point;
    std::optional<std::size_t> parent;
    std::vector<std::size_t> incidence;
    std::size_t next = 0;
    std::optional<std::string> child;
    std::size_t mark = 0;
  };

  void enter(std::vector<Frame>& frames, const std::string& point,
             std::optional<std::size_t> parent) {
    Node& n = node(point);
    // The counter is raised before use, so the first point gets 1 and 0 keeps meaning unvisited.
    n.discovery = n.low = ++counter;
    frames.push_back({point, parent, n.incidence, 0, std::nullopt, 0});
  }

  // The edge-stack search from `root`, kept on an explicit stack of frames so that a long chain
  // of elements cannot exhaust the call stack; the order of visits and blocks is the recursive
  // one.
  void visit(const std::string& root) {
    std::vector<Frame> frames;
    enter(frames, root, std::nullopt);
    while (!frames.empty()) {
      Frame& f = frames.back();
      // A child set here means its frame has just been popped, so its low value is final and can
      // be folded into this point.
      if (f.child) {
        const Node& done = node(*f.child);
        Node& back = node(f.point);
        // Nothing below the child reaches above this point, so the elements since the mark form a
        // block. In a triangle a, b, c numbered 1, 2, 3, c sees a and gets low 1. At b the test 1
        // >= 2 fails, and at a the test 1 >= 1 closes a block of all three elements. A tail from c
        // to a fourth point d gives 4 >= 3 and a block of its own.
        if (done.low >= back.discovery) {
          blocks.emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(f.mark), stack.end());
          stack.resize(f.mark);
        }
        back.low = std::min(back.low, done.low);
        f.child.reset();
      }
      if (f.next == f.incidence.size()) {
        frames.pop_back();
        continue;
      }
      const std::size_t i = f.incidence[f.next++];
      // The way back is skipped by element, not by point. A second element between the same two
      // points is therefore still seen and closes a ring of two.
      if (f.parent && *f.parent == i) continue;
      const std::string other = other_end(i, f.point);
      const std::uint64_t seen = node(other).discovery;
      Node& here = node(f.point);
      if (seen == 0) {
        // The mark is taken before the push, so the block cut off later includes the element that
        // leads to the child. Both fields must be written before the new frame is added, because
        // growing the vector can move this one.
        f.mark = stack.size();
        f.child = other;
        stack.push_back(i);
        enter(frames, other, i);  // invalidates f
      } else if (seen < here.discovery) {
        // An element that leads back to an earlier point. Seen again from its other end it leads
        // to a later point, fails the test above and is not pushed twice.
        stack.push_back(i);
        here.low = std::min(here.low, seen);
      }
    }
  }
};

// Names both the element and the missing point, so the caller can tell which reference is broken.
std::expected<void, DrivingArcsError> require_point(
    const std::set<std::string, std::less<>>& points, const DrawingElement& element,
    const std::string& point) {
  if (points.contains(point)) return {};
  return std::unexpected(Error::UnknownPoint{element.id, point});
}

// The ring of a block that is a simple cycle, else nothing.
std::optional<DrawnRing> block_ring(const BlockSearch& search,
                                    const std::vector<std::size_t>& block) {
  // A single element is a bridge and encloses nothing. Two elements can form a ring, for example a
  // line and an arc between the same points.
  if (block.size() < 2) return std::nullopt;
  std::map<std::string_view, std::vector<std::size_t>> at;
  for (const std::size_t i : block) {
    at[search.elements[i]->start].push_back(i);
    at[search.elements[i]->end].push_back(i);
  }
  // A block is connected, so if two of its elements meet at every point it is one closed loop. A
  // third element at a point, such as a chord across a square, rules that out.
  for (const auto& [point, list] : at) {
    if (list.size() != 2) return std::nullopt;
  }
  DrawnRing ring;
  // Elements are sorted by id, so the least index is the least id. Starting there, from the lesser
  // of its two end points, makes the walk independent of the order and direction in which the
  // elements were drawn.
  std::size_t current = *std::min_element(block.begin(), block.end());
  const DrawingElement& first = *search.elements[current];
  std::string point = std::min(first.start, first.end);
  for (std::size_t n = 0; n < block.size(); ++n) {
    const DrawingElement& e = *search.elements[current];
    ring.elements.push_back(e.id);
    ring.steps.push_back({e.id, point});
    const bool forward = e.start == point;
    // The curve is stored as seen in the direction of travel, so a tangent or a turn must be
    // mirrored when the element is walked from its end to its start.
    if (e.curve) ring.curves.push_back({e.id, forward ? *e.curve : e.curve->reversed()});
    point = forward ? e.end : e.start;
    // Picks the other of the two elements at this point. Comparing indices, not points, also works
    // when both elements join the same pair of points.
    const std::vector<std::size_t>& pair = at.at(point);
    current = pair[0] == current ? pair[1] : pair[0];
  }
  // Only the membership list is put in id order; the steps keep the order of travel.
  std::sort(ring.elements.begin(), ring.elements.end());
  return ring;
}

// ---------------------------------------------------------------------------------------------
// Rings

std::expected<profiles::Point2, DrivingArcsError> position_of(const SolvedPointMap& positions,
                                                              std::string_view element,
                                                              std::string_view point) {
  // The element id goes along only so that a failed lookup can name the element that asked for the
  // point.
  auto found = lookup_solved_point(positions, element, point);
  if (!found) return std::unexpected(Error::Driving{found.error()});
  return *found;
}

curves::NamedPoint named(const std::string& id, profiles::Point2 at) { return {id, {at.x, at.y}}; }

// Separates errors that belong to one edge from those that concern the path as a whole;
// drawn_ring_path uses it to decide whether to name an element.
bool is_single_edge_error(const curves::PathError& error) {
  return error.is_arc_error() || error.code == curves::PathErrorKind::edge;
}

// Builds the edge from this step's point to the next step's point. The curves must already be
// given in the direction of travel, as block_ring leaves them.
std::expected<curves::EdgeSpec, DrivingArcsError> step_edge(const RingStep& step,
                                                            const RingStep& next, std::size_t index,
                                                            const SolvedPointMap& positions,
                                                            const CurveMap& curves) {
  const auto start = position_of(positions, step.element, step.from);
  if (!start) return std::unexpected(start.error());
  const auto end = position_of(positions, step.element, next.from);
  if (!end) return std::unexpected(end.error());
  const curves::NamedPoint a = named(step.from, *start);
  const curves::NamedPoint b = named(next.from, *end);
  const auto curve = curves.find(step.element);
  // Having no curve entry is what makes an element a straight line.
  if (curve == curves.end()) return curves::EdgeSpec{curves::EdgeSpec::Line{step.element, a, b}};
  const auto at = position_of(positions, step.element, curve->second.point());
  if (!at) return std::unexpected(at.error());
  const curves::NamedPoint p = named(curve->second.point(), *at);
  const auto arc = [&](curves::ArcShape shape) {
    return curves::EdgeSpec{curves::EdgeSpec::Arc{step.element, a, b, std::move(shape)}};
  };
  return std::visit(
      [&](const auto& c) -> std::expected<curves::EdgeSpec, DrivingArcsError> {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ArcCurve::Through>) {
          return arc({curves::ArcShape::Through{p}});
        } else if constexpr (std::is_same_v<T, ArcCurve::TangentFrom>) {
          return arc({curves::ArcShape::Tangent{p}});
        } else if constexpr (std::is_same_v<T, ArcCurve::Center>) {
          // The centre is handed over doubled: a point at (5, 6) becomes (10, 12).
          return arc({curves::ArcShape::Center{{2 * at->x, 2 * at->y}, c.clockwise}});
        } else {
          // Tangent at the end: resolve the arc travelled backwards, tangent at its start.
          const curves::EdgeSpec::Arc backwards{step.element, b, a, {curves::ArcShape::Tangent{p}}};
          const auto resolved = curves::resolve_curve_edge(backwards);
          if (!resolved) {
            return std::unexpected(
                Error::BadEdge{step.element, curves::PathError::from_arc(resolved.error(), index)});
          }
          // The solved centre is carried as whole numerators over a common denominator, so nothing
          // is rounded. The turn is negated because the edge is travelled the other way from the
          // arc just resolved.
          return arc({curves::ArcShape::Rational{{resolved->center_x, resolved->center_y},
                                                 resolved->denominator,
                                                 !resolved->clockwise}});
        }
      },
      static_cast<const ArcCurve::variant&>(curve->second));
}

// ---------------------------------------------------------------------------------------------
// Binding

bool start_less(const ResolvedSpan& a, const ResolvedSpan& b) {
  // Orders spans by the x of their start and then by y, both in doubled nanometres.
  return a.start_twice_nm < b.start_twice_nm;
}

// Turns the ring without changing its cyclic order until the span with the least start comes
// first, so the same loop gives the same list wherever it was begun.
void rotate_to_least(std::vector<ResolvedSpan>& ring) {
  if (ring.empty()) return;
  std::rotate(ring.begin(), std::min_element(ring.begin(), ring.end(), start_less), ring.end());
}

// Takes corners in doubled coordinates, so that half an odd diameter stays a whole number.
std::expected<curves::ExactBox, DrivingArcsError> doubled_box(std::int64_t x0, std::int64_t y0,
                                                              std::int64_t x1, std::int64_t y1) {
  auto box = curves::exact_box({x0, y0}, {x1, y1});
  if (!box) return std::unexpected(Error::OutOfRange{});
  return std::move(*box);
}

std::expected<BoundRing, DrivingArcsError> bind_circle(const profiles::Circle& circle,
                                                       std::uint64_t r, bool opening,
                                                       std::vector<ResolvedSpan>& spans) {
  const std::int64_t d = circle.diameter_nm;
  const std::int64_t x = circle.center_nm.x;
  const std::int64_t y = circle.center_nm.y;
  // Keeps the whole circle within 10^12 of the origin on both axes. For a diameter of 20000 the
  // limit is 999999990000, and adding the radius of 10000 gives exactly 10^12.
  const std::int64_t limit = (kMaxDiameter - d) / 2;
  if (d < kMinDiameter || d > kMaxDiameter || x < -limit || x > limit || y < -limit || y > limit) {
    return std::unexpected(Error::Driving{DrivingError::InvalidProfile{
        profiles::ProfileError{.kind = profiles::ProfileErrorKind::coordinates,
                               .contour = static_cast<std::uint32_t>(r)}}});
  }
  // In doubled units the radius is the diameter itself: a circle of 20001 at the origin spans
  // -20001 to 20001.
  auto box = doubled_box(2 * x - d, 2 * y - d, 2 * x + d, 2 * y + d);
  if (!box) return std::unexpected(box.error());
  spans = solids::split_circle_spans(circle.id, {x, y}, static_cast<std::uint64_t>(d), opening);
  // A circle has no direction that an edit could reverse, so it never counts as flipped. The spans
  // are copied because the caller moves its own copy into the ring summary.
  return BoundRing{spans, false, std::move(*box)};
}

std::expected<BoundRing, DrivingArcsError> bind_slot(const profiles::WireSlot& slot, bool opening,
                                                     std::vector<ResolvedSpan>& spans) {
  const profiles::Point2 a = slot.ends[0].center_nm;
  const profiles::Point2 b = slot.ends[1].center_nm;
  const std::int64_t d = slot.diameter_nm;
  // The box around both end circles, in doubled units, whichever end lies further left or lower.
  auto box = doubled_box(2 * std::min(a.x, b.x) - d, 2 * std::min(a.y, b.y) - d,
                         2 * std::max(a.x, b.x) + d, 2 * std::max(a.y, b.y) + d);
  if (!box) return std::unexpected(box.error());
  spans = slot_ring_spans(slot, opening);
  // True when the second end lies left of the first or, at equal x, below it. The value changes
  // when the ends pass each other, which redrive_checked compares between the old and the new
  // state.
  const bool flipped = b.x != a.x ? b.x < a.x : b.y < a.y;
  return BoundRing{spans, flipped, std::move(*box)};
}

std::expected<BoundRing, DrivingArcsError> bind_drawn(const DrawnShape& shape, std::uint64_t r,
                                                      const SolvedPointMap& positions,
                                                      const CurveMap& curves,
                                                      std::vector<ResolvedSpan>& spans) {
  auto path = drawn_ring_path(shape.steps, positions, curves);
  if (!path) return std::unexpected(path.error());
  // The outline and the openings have to run in opposite senses, so the orientation asked for
  // depends on whether this is ring 0.
  auto oriented = curves::orient_ring(*path, r > 0);
  if (!oriented) return std::unexpected(Error::Orientation{r, oriented.error()});
  spans = std::move(oriented->spans);
  // The box must be taken before the path is moved into the ring on the next line.
  curves::ExactBox box = curves::path_exact_box(*path);
  return BoundRing{std::move(*path), oriented->clockwise, std::move(box)};
}

// Ring 0 is the outline and ring r is hole r - 1; the other per-ring lists keep the outline and
// the holes in one sequence.
profiles::ProfileBoundary& profile_boundary(profiles::ProfileV2& profile, std::size_t r) {
  return r == 0 ? profile.outer : profile.holes[r - 1];
}

std::vector<ResolvedSpan> reoriented(const profiles::ProfileBoundary& boundary, bool opening,
                                     std::vector<ResolvedSpan> spans) {
  if (const auto* contour = std::get_if<profiles::Contour>(&boundary)) {
    // The split of a circle depends on whether it is an opening, so its spans are made afresh from
    // the circle. Other rings are simply reversed.
    if (const auto* circle = std::get_if<profiles::Circle>(contour)) {
      return solids::split_circle_spans(circle->id, {circle->center_nm.x, circle->center_nm.y},
                                        static_cast<std::uint64_t>(circle->diameter_nm), opening);
    }
  }
  return solids::reverse_ring(std::move(spans));
}

// ---------------------------------------------------------------------------------------------
// Outcome

std::expected<ArcOutcome, DrivingArcsError> prism_outcome(curves::Boundary boundary) {
  auto prism = solids::compute_curve_prism(boundary);
  // The boundary is moved away only on success, so the failure branches below can still inspect
  // it.
  if (prism) return ArcOutcome{ArcOutcome::ResolvedBoundary{std::move(boundary)}};
  solids::CurvePrismError& failure = prism.error();
  if (failure.cause() == 2) return ArcOutcome{ArcOutcome::PrismRefused{std::move(failure)}};
  if (const auto* invalid = std::get_if<curves::BoundaryError>(&failure.value)) {
    if (invalid->code() == 25) {
      // This failure is turned into a note naming the ring and wall of the first half-nanometre
      // span, which tells more than the bare error. If no such span is found, the result is a
      // range error.
      const auto half = curves::first_half_nm_span(boundary);
      if (!half) return std::unexpected(Error::OutOfRange{});
      return ArcOutcome{ArcOutcome::PrismRefused{HalfNmNote{half->ring, std::string(half->wall)}}};
    }
    const auto* region = std::get_if<curves::BoundaryError::BadRegion>(&invalid->value);
    // Region codes above 2 become a refusal that still yields a state with its drawing. Codes 0 to
    // 2 fall through to a hard failure, and no state is returned.
    if (region && static_cast<std::uint8_t>(region->error.code) > 2) {
      return ArcOutcome{ArcOutcome::PrismRefused{std::move(failure)}};
    }
  }
  return std::unexpected(Error::PrismFailed{std::move(failure)});
}

std::expected<ArcOutcome, DrivingArcsError> profile_outcome(const profiles::ProfileV2& profile) {
  if (auto checked = solids::check_profile_v2_bounds(profile); !checked) {
    // Problems of shape stay part of the outcome, so the caller still receives a state to go on
    // editing. Other problems end the drive with an error.
    if (is_shape_problem(checked.error().kind)) {
      return ArcOutcome{ArcOutcome::ProfileRefused{checked.error()}};
    }
    return std::unexpected(Error::Driving{DrivingError::InvalidProfile{checked.error()}});
  }
  return ArcOutcome{ArcOutcome::OperationOutcome{jobs::operation_for_profile_v2(profile)}};
}

// True only for an arc drawn through the given point; a centre or tangent point of the same id
// does not count.
bool is_through_via(const ArcCurve& curve, std::string_view point) {
  const auto* through = std::get_if<ArcCurve::Through>(&curve);
  return through && through->via == point;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Elements

ArcCurve ArcCurve::reversed() const {
  // A point passed through is the same both ways, a tangent at the start becomes one at the end,
  // and an arc about a centre changes its turn. Reversing twice gives the original curve back.
  return std::visit(
      [](const auto& c) -> ArcCurve {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Through>) {
          return c;
        } else if constexpr (std::is_same_v<T, TangentFrom>) {
          return TangentTo{c.from};
        } else if constexpr (std::is_same_v<T, TangentTo>) {
          return TangentFrom{c.to};
        } else {
          return Center{c.center, !c.clockwise};
        }
      },
      static_cast<const variant&>(*this));
}

// Each kind of curve names exactly one extra point. The reference points into the curve itself and
// must not outlive it.
const std::string& ArcCurve::point() const noexcept {
  return std::visit(
      [](const auto& c) -> const std::string& {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, Through>) {
          return c.via;
        } else if constexpr (std::is_same_v<T, TangentFrom>) {
          return c.from;
        } else if constexpr (std::is_same_v<T, TangentTo>) {
          return c.to;
        } else {
          return c.center;
        }
      },
      static_cast<const variant&>(*this));
}

DrawingElement DrawingElement::reversed() const {
  DrawingElement out{id, end, start, std::nullopt};
  if (curve) out.curve = curve->reversed();
  return out;
}

// ---------------------------------------------------------------------------------------------
// The graph

std::expected<DrawingGraph, DrivingArcsError> build_drawing_graph(
    const jobs::Sketch& sketch, std::span<const DrawingElement> elements) {
  std::set<std::string, std::less<>> points;
  for (const jobs::Point& p : sketch.points) points.insert(p.id);
  std::vector<const DrawingElement*> sorted;
  sorted.reserve(elements.size());
  for (const DrawingElement& e : elements) sorted.push_back(&e);
  // The pointers refer to the caller's elements, which stay in place. Sorting by id puts equal ids
  // side by side, so the loop below finds duplicates by looking one entry back.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DrawingElement* a, const DrawingElement* b) { return a->id < b->id; });

  BlockSearch search{sorted, {}, {}, {}, 0};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const DrawingElement& e = *sorted[i];
    // Equal ends are refused here because other_end and the ring walk both need two distinct ends.
    if (e.start == e.end || !curves::is_valid_id(e.id) || e.id.size() > jobs::kSketchMaxIdBytes ||
        (i > 0 && sorted[i - 1]->id == e.id)) {
      return std::unexpected(Error::InvalidElement{e.id});
    }
    if (e.curve) {
      if (auto known = require_point(points, e, e.curve->point()); !known) {
        return std::unexpected(known.error());
      }
    }
    if (auto known = require_point(points, e, e.start); !known) {
      return std::unexpected(known.error());
    }
    // Indices are appended in ascending order, which fixes the order of visits. Nodes arise only
    // from element ends, so a sketch point without elements never appears in the graph.
    search.nodes[e.start].incidence.push_back(i);
    if (auto known = require_point(points, e, e.end); !known) return std::unexpected(known.error());
    search.nodes[e.end].incidence.push_back(i);
  }

  std::vector<std::string> roots;
  for (const auto& [id, node] : search.nodes) roots.push_back(id);
  // One search covers one connected piece; points it has already reached are passed over as later
  // roots.
  for (const std::string& root : roots) {
    if (search.node(root).discovery == 0) search.visit(root);
  }

  DrawingGraph graph;
  // Marks the elements that belong to no ring and still have to be reported in a chain.
  std::vector<bool> loose(sorted.size(), false);
  for (const std::vector<std::size_t>& block : search.blocks) {
    if (auto ring = block_ring(search, block)) {
      graph.rings.push_back(std::move(*ring));
    } else {
      for (const std::size_t i : block) loose[i] = true;
    }
  }

  for (const auto& [id, node] : search.nodes) {
    const std::size_t degree = node.incidence.size();
    // A point with exactly two elements is passed through and neither starts nor ends a chain.
    // Chains therefore run between free ends and junctions.
    if (degree == 2) continue;
    if (degree >= 3) {
      Junction junction{id, {}};
      for (const std::size_t i : node.incidence) junction.elements.push_back(sorted[i]->id);
      graph.junctions.push_back(std::move(junction));
    }
    for (const std::size_t start : node.incidence) {
      // Walking a chain clears its marks, so it is not reported a second time from its far end.
      // With elements a to b and b to c, the walk from a takes both, and nothing is left when c is
      // reached.
      if (!loose[start]) continue;
      OpenChain chain{id, {}, {}};
      std::size_t current = start;
      std::string at = id;
      while (true) {
        loose[current] = false;
        chain.elements.push_back(sorted[current]->id);
        at = search.other_end(current, at);
        const std::vector<std::size_t>& next = search.node(at).incidence;
        if (next.size() != 2) break;
        const std::size_t other = next[0] == current ? next[1] : next[0];
        // Stops when the next element has already been taken, which also keeps the walk from going
        // round for ever.
        if (!loose[other]) break;
        current = other;
      }
      chain.to = at;
      graph.chains.push_back(std::move(chain));
    }
  }
  return graph;
}

// ---------------------------------------------------------------------------------------------
// Rings

std::expected<curves::CurvePath, DrivingArcsError> drawn_ring_path(std::span<const RingStep> steps,
                                                                   const SolvedPointMap& positions,
                                                                   const CurveMap& curves) {
  std::vector<curves::EdgeSpec> specs;
  specs.reserve(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // The last step wraps to the first, so the final edge ends at the point where the ring began.
    auto spec = step_edge(steps[i], steps[(i + 1) % steps.size()], i, positions, curves);
    if (!spec) return std::unexpected(spec.error());
    specs.push_back(std::move(*spec));
  }
  auto path = curves::build_path(specs, true);
  if (!path) {
    // Steps and edges share one numbering, so the index in the error leads back to the element.
    // The range test comes before that lookup.
    if (is_single_edge_error(path.error()) && path.error().index < steps.size()) {
      return std::unexpected(Error::BadEdge{steps[path.error().index].element, path.error()});
    }
    return std::unexpected(Error::BadPath{path.error()});
  }
  return std::move(*path);
}

// Builds the outline of a slot from two end arcs and two sides, with starts in doubled nanometres,
// where the radius is the diameter itself. The end with the greater x, or at equal x the greater
// y, goes first, so swapping the two ends leaves the route the same.
std::vector<ResolvedSpan> slot_ring_spans(const profiles::WireSlot& slot, bool opening) {
  const profiles::End& a = slot.ends[0];
  const profiles::End& b = slot.ends[1];
  const auto greater = [](const profiles::End& p, const profiles::End& q) {
    return p.center_nm.x != q.center_nm.x ? p.center_nm.x > q.center_nm.x
                                          : p.center_nm.y > q.center_nm.y;
  };
  const profiles::End& f = greater(a, b) ? a : b;
  const profiles::End& s = &f == &a ? b : a;
  const bool vertical = a.center_nm.x == b.center_nm.x;
  const std::int64_t d = slot.diameter_nm;
  const std::int64_t fx = 2 * f.center_nm.x;
  const std::int64_t fy = 2 * f.center_nm.y;
  const std::int64_t sx = 2 * s.center_nm.x;
  const std::int64_t sy = 2 * s.center_nm.y;
  const auto line = [](const std::string& wall, std::array<std::int64_t, 2> start) {
    return ResolvedSpan{wall, start, curves::Support{curves::Support::Line{}}};
  };
  std::vector<ResolvedSpan> ring;
  ring.reserve(4);
  // Upright slot: over the top end, down the left side, round the bottom end and up the right
  // side. Ends at (0, 0) and (0, 100) with diameter 40 give the doubled starts (40, 200), (-40,
  // 200), (-40, 0) and (40, 0).
  if (vertical) {
    ring.push_back(
        solids::integer_arc_span(f.wall_id, {fx + d, fy}, f.center_nm.x, f.center_nm.y, false));
    ring.push_back(line(slot.sides[0], {fx - d, fy}));
    ring.push_back(
        solids::integer_arc_span(s.wall_id, {sx - d, sy}, s.center_nm.x, s.center_nm.y, false));
    ring.push_back(line(slot.sides[1], {sx + d, sy}));
  } else {
    // Here the right end goes first, from bottom to top, then the upper side, the left end and the
    // lower side. Ends at (0, 0) and (100, 0) with diameter 40 give (200, -40), (200, 40), (0, 40)
    // and (0, -40).
    ring.push_back(
        solids::integer_arc_span(f.wall_id, {fx, fy - d}, f.center_nm.x, f.center_nm.y, false));
    ring.push_back(line(slot.sides[1], {fx, fy + d}));
    ring.push_back(
        solids::integer_arc_span(s.wall_id, {sx, sy + d}, s.center_nm.x, s.center_nm.y, false));
    ring.push_back(line(slot.sides[0], {sx, sy - d}));
  }
  // Reversing changes which start comes first, so the rotation has to follow it.
  if (opening) ring = solids::reverse_ring(std::move(ring));
  rotate_to_least(ring);
  return ring;
}

// ---------------------------------------------------------------------------------------------
// Binding

DrivenProfileV2 driven_profile_of(const ArcDrawing& drawing) {
  // A drawn ring becomes a polygon of its step points and its arcs are left out. The profile
  // solver places the points, and the arcs are rebuilt from the solved positions afterwards.
  const auto boundary = [](const RingShape& shape) -> DrivenBoundary {
    if (const auto* circle = std::get_if<DrivenCircle>(&shape)) return DrivenContour{*circle};
    if (const auto* slot = std::get_if<DrivenSlot>(&shape)) return *slot;
    DrivenPolygon polygon;
    for (const RingStep& step : std::get<DrawnShape>(shape).steps) {
      polygon.corners.push_back({step.element, step.from});
    }
    return DrivenContour{std::move(polygon)};
  };
  DrivenProfileV2 driven;
  driven.sketch = drawing.sketch;
  driven.depth_nm = drawing.depth_nm;
  // An empty drawing keeps the default outline, and the check stops front() from being called on
  // an empty list.
  if (!drawing.rings.empty()) driven.outer = boundary(drawing.rings.front());
  for (std::size_t r = 1; r < drawing.rings.size(); ++r) {
    driven.holes.push_back(boundary(drawing.rings[r]));
  }
  return driven;
}

std::expected<BoundDrawing, DrivingArcsError> bind_arc_drawing(const ArcDrawing& drawing) {
  if (drawing.curves.size() > kMaxCurveElements) return std::unexpected(Error::TooMany{});
  CurveMap curves;
  for (const CurveElement& c : drawing.curves) {
    // An element may carry one curve only; a second entry for it is refused even if it is
    // identical.
    if (!curves.emplace(c.element, c.curve).second) {
      return std::unexpected(Error::DuplicateId{c.element});
    }
  }
  auto solved = solve_driven_profile_v2(driven_profile_of(drawing));
  if (!solved) return std::unexpected(Error::Driving{solved.error()});

  // Every curve must belong to an element of a drawn ring, otherwise it would be ignored without
  // notice. The views point into the drawing, which outlives this set.
  std::set<std::string_view> drawn;
  for (const RingShape& shape : drawing.rings) {
    if (const auto* steps = std::get_if<DrawnShape>(&shape)) {
      for (const RingStep& step : steps->steps) drawn.insert(step.element);
    }
  }
  for (const auto& [id, curve] : curves) {
    if (!drawn.contains(id)) return std::unexpected(Error::ArcOutsideRings{id});
  }

  BoundDrawing bound;
  bound.drawing = drawing;
  // The copy keeps the drawn rings and curves but takes over the solved sketch, so the next edit
  // starts from solved positions.
  bound.drawing.sketch = std::move(solved->driven.sketch);
  bound.profile = std::move(solved->profile);
  bound.positions = std::move(solved->positions);
  bound.free = std::move(solved->free);
  bound.redundant = std::move(solved->redundant);
  for (std::size_t r = 0; r < drawing.rings.size(); ++r) {
    const RingShape& shape = drawing.rings[r];
    const profiles::ProfileBoundary& boundary = profile_boundary(bound.profile, r);
    const bool opening = r > 0;
    std::vector<ResolvedSpan> spans;
    // Only a starting value: each branch below assigns the ring before it is tested.
    std::expected<BoundRing, DrivingArcsError> ring = std::unexpected(Error::OutOfRange{});
    // Stays empty for a drawn ring, whose walls then own themselves.
    std::string_view owner;
    if (const auto* drawn_shape = std::get_if<DrawnShape>(&shape)) {
      ring = bind_drawn(*drawn_shape, r, bound.positions, curves, spans);
    } else {
      const auto* contour = std::get_if<profiles::Contour>(&boundary);
      const profiles::Circle* circle = contour ? std::get_if<profiles::Circle>(contour) : nullptr;
      const profiles::WireSlot* slot = boundary.as_slot();
      const bool circle_shape = std::holds_alternative<DrivenCircle>(shape);
      // Rings and profile boundaries are matched by position and kind alone, so a mismatch here
      // would lead to a null pointer below.
      HV_CHECK(circle_shape ? circle != nullptr : slot != nullptr,
               "the binding preserves each boundary kind");
      if (circle_shape) {
        owner = circle->id;
        ring = bind_circle(*circle, r, opening, spans);
      } else {
        owner = std::get<DrivenSlot>(shape).id;
        ring = bind_slot(*slot, opening, spans);
      }
    }
    if (!ring) return std::unexpected(ring.error());
    // In a drawing without curves, a circle registers only the wall of its first span. With curves
    // present, every span of the circle is registered.
    const bool first_only = drawing.curves.empty() && std::holds_alternative<DrivenCircle>(shape);
    for (std::size_t k = 0;
         k < (first_only ? std::min<std::size_t>(spans.size(), 1) : spans.size()); ++k) {
      const std::string& wall = spans[k].wall;
      const std::string value = owner.empty() ? wall : std::string(owner);
      // One map serves all rings, so a wall name used twice is refused even when the two uses lie
      // in different rings.
      if (!bound.walls.emplace(wall, value).second) {
        return std::unexpected(Error::DuplicateId{wall});
      }
    }
    bound.rings.push_back(std::move(*ring));
    // The spans are moved last, since the wall loop above still reads them.
    bound.summaries.push_back({r, std::move(spans)});
  }
  return bound;
}

// Makes opening r the outline and turns the old outline into opening r. For r = 2, hole 1 of the
// profile trades places with the outline. All four per-ring lists must be swapped together,
// because the rest of the code matches them by index.
void promote_ring(BoundDrawing& bound, std::size_t r) {
  HV_CHECK(r >= 1 && r < bound.rings.size() && r - 1 < bound.profile.holes.size() &&
               r < bound.drawing.rings.size() && r < bound.summaries.size(),
           "a promoted ring is an opening of the drawing");
  std::swap(bound.drawing.rings[0], bound.drawing.rings[r]);
  std::swap(bound.profile.outer, bound.profile.holes[r - 1]);
  std::swap(bound.rings[0], bound.rings[r]);
  std::swap(bound.summaries[0], bound.summaries[r]);
  // The numbers travelled with the swapped entries and are set back to match their new places.
  bound.summaries[0].ring = 0;
  bound.summaries[r].ring = r;
  // Both rings changed roles, so both span lists must now run the opposite way.
  for (const std::size_t place : {std::size_t{0}, r}) {
    RingSummary& summary = bound.summaries[place];
    summary.spans =
        reoriented(profile_boundary(bound.profile, place), place > 0, std::move(summary.spans));
  }
}

// Null means that no arc has this name; straight elements, circles and slots give null too. The
// pointer leads into the rings passed in and is valid only as long as they are.
const curves::ArcEdge* find_wall_binding(std::span<const BoundRing> rings,
                                         std::string_view element) {
  for (const BoundRing& ring : rings) {
    const auto* path = std::get_if<curves::CurvePath>(&ring.geometry);
    if (!path) continue;
    for (const curves::PathEdge& edge : path->edges) {
      if (const curves::ArcEdge* arc = edge.arc(); arc && arc->name() == element) return arc;
    }
  }
  return nullptr;
}

std::optional<std::string> wall_owner(const WallMap& walls, std::string_view wall) {
  const auto found = walls.find(wall);
  if (found == walls.end()) return std::nullopt;
  return found->second;
}

// Hands out the diameter for writing, valid only while the list of shapes is unchanged. Drawn
// rings have no diameter and are never matched.
std::uint64_t* find_contour_by_id(std::span<RingShape> shapes, std::string_view id) {
  for (RingShape& shape : shapes) {
    if (auto* circle = std::get_if<DrivenCircle>(&shape); circle && circle->id == id) {
      return &circle->diameter_nm;
    }
    if (auto* slot = std::get_if<DrivenSlot>(&shape); slot && slot->id == id) {
      return &slot->diameter_nm;
    }
  }
  return nullptr;
}

// A circle is found by its own id, a slot by any of its two end walls and two sides. The answer is
// the id of the whole shape.
std::optional<std::string> find_contour_with_edge_id(std::span<const RingShape> shapes,
                                                     std::string_view wall) {
  for (const RingShape& shape : shapes) {
    if (const auto* circle = std::get_if<DrivenCircle>(&shape); circle && circle->id == wall) {
      return circle->id;
    }
    if (const auto* slot = std::get_if<DrivenSlot>(&shape)) {
      if (slot->end0_wall == wall || slot->end1_wall == wall || slot->side0 == wall ||
          slot->side1 == wall) {
        return slot->id;
      }
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Outcome and edits

std::expected<DrivenArcs, DrivingArcsError> resolve_bound_drawing(BoundDrawing bound) {
  std::vector<std::size_t> order(bound.summaries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Checked before sorting, because the comparison reads the first span of each ring.
  for (const RingSummary& summary : bound.summaries) {
    HV_CHECK(!summary.spans.empty(), "a ring summary holds spans");
  }
  if (order.size() > 1) {
    // The outline stays first and only the openings are sorted, by where their first span starts;
    // ties keep their drawn order. If opening 2 starts left of opening 1, the ring order becomes
    // 0, 2, 1.
    std::stable_sort(order.begin() + 1, order.end(), [&](std::size_t a, std::size_t b) {
      return start_less(bound.summaries[a].spans.front(), bound.summaries[b].spans.front());
    });
  }
  std::vector<std::uint64_t> ring_order;
  for (const std::size_t i : order) ring_order.push_back(bound.summaries[i].ring);

  std::expected<ArcOutcome, DrivingArcsError> outcome = std::unexpected(Error::OutOfRange{});
  if (!bound.drawing.curves.empty()) {
    // A curve outside every ring is refused during binding, so a drawing with curves has at least
    // one ring.
    HV_CHECK(!order.empty(), "outer ring");
    curves::Boundary boundary{std::string(curves::kBoundarySchema),
                              profiles::internal::saturated_i64(bound.drawing.depth_nm),
                              bound.summaries[order[0]].spans,
                              {}};
    for (std::size_t k = 1; k < order.size(); ++k) {
      boundary.openings.push_back(bound.summaries[order[k]].spans);
    }
    outcome = prism_outcome(std::move(boundary));
  } else {
    // Without curves the plain profile carries all the geometry, so the outcome comes from it and
    // the spans serve only for ordering.
    outcome = profile_outcome(bound.profile);
  }
  if (!outcome) return std::unexpected(outcome.error());
  return DrivenArcs{std::move(bound.drawing),   std::move(bound.rings),
                    std::move(bound.positions), std::move(bound.free),
                    std::move(bound.redundant), std::move(ring_order),
                    std::move(*outcome),        std::move(bound.walls)};
}

std::expected<DrivenArcs, DrivingArcsError> drive_arc_drawing(const ArcDrawing& drawing) {
  auto bound = bind_arc_drawing(drawing);
  if (!bound) return std::unexpected(bound.error());
  return resolve_bound_drawing(std::move(*bound));
}

// Rebuilds the changed drawing and refuses it if the edit silently turned an arc or a ring round.
// The moved point is given for a drag and left out for a typed distance, which is held to the
// stricter comparison.
std::expected<DrivenArcs, DrivingArcsError> redrive_checked(const DrivenArcs& state,
                                                            ArcDrawing changed,
                                                            std::optional<std::string_view> moved) {
  auto next = drive_arc_drawing(changed);
  if (!next) return next;
  for (const CurveElement& c : state.drawing.curves) {
    // Dragging the point an arc passes through may carry it across the chord, and the arc then
    // turns the other way as intended.
    if (moved && is_through_via(c.curve, *moved)) continue;
    const curves::ArcEdge* before = find_wall_binding(state.rings, c.element);
    const curves::ArcEdge* after = find_wall_binding(next->rings, c.element);
    // An arc found in both states must keep its turn. One found in neither counts as unchanged,
    // and one found in only one of them counts as changed.
    const bool same = before && after ? before->clockwise == after->clockwise : !before && !after;
    if (!same) return std::unexpected(Error::BindingChanged{c.element});
  }
  // A drag may take a ring through a flip, but a typed distance may not. The error gives the index
  // of the first ring that differs.
  if (!moved) {
    for (std::size_t j = 0; j < state.rings.size() && j < next->rings.size(); ++j) {
      if (state.rings[j].flipped != next->rings[j].flipped) {
        return std::unexpected(
            Error::Driving{DrivingError::OrientationFlipped{static_cast<std::uint32_t>(j)}});
      }
    }
  }
  return next;
}

// A refused value returns before anything is solved, and only the copy has been touched.
std::expected<DrivenArcs, DrivingArcsError> set_offset_and_redrive(const DrivenArcs& state,
                                                                   std::string_view id,
                                                                   std::uint64_t value) {
  ArcDrawing changed = state.drawing;
  if (auto set = set_distance_value(changed.sketch, id, value); !set) {
    return std::unexpected(Error::Driving{set.error()});
  }
  return redrive_checked(state, std::move(changed), std::nullopt);
}

std::expected<DrivenArcs, DrivingArcsError> drag_and_redrive(const DrivenArcs& state,
                                                             std::string_view point,
                                                             std::array<std::int64_t, 2> target) {
  ArcDrawing changed = state.drawing;
  // The target is a request to the solver and not a position written into the point, so the
  // constraints still decide where it ends up.
  changed.sketch.drag = jobs::Drag{std::string(point), target};
  return redrive_checked(state, std::move(changed), point);
}

std::expected<DrivenArcs, DrivingArcsError> set_diameter_and_drive(const DrivenArcs& state,
                                                                   std::string_view id,
                                                                   std::uint64_t diameter_nm) {
  ArcDrawing changed = state.drawing;
  // The pointer leads into the copied rings, so the new value has to be written before that list
  // changes.
  std::uint64_t* diameter = find_contour_by_id(changed.rings, id);
  if (!diameter) {
    return std::unexpected(Error::Driving{DrivingError::UnknownShape{std::string(id)}});
  }
  *diameter = diameter_nm;
  // A diameter moves no points, so there is no turn or flip to compare and the drawing is driven
  // directly.
  return drive_arc_drawing(changed);
}

}  // namespace hv::driving
