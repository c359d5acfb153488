/*
 * Turns a refusal of the profile check into a sentence and a set of highlights in the sketch's own
 * names. The error carries only indices, so each is looked up in the loop list, which must be in
 * the order the check saw: outer loop first, then holes. render_profile_problem picks a sentence
 * by error kind, while a small helper records the loops and edges to highlight in the same result.
 * Loop names are built from entity numbers, with repeats dropped. Indices past the end are
 * tolerated throughout.
 */
#include "workbench/sketch/problems.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "workbench/sketch/internal/sorted_ids.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

using profiles::ProfileErrorKind;

// Besides being printed, this tells the two meanings of too_many apart, so it must equal the limit
// the profile check applies.
constexpr std::size_t kMaxHoles = 32;
constexpr std::size_t kMaxCorners = 512;
constexpr std::size_t kMaxDisplayPoints = 4096;
// In nanometres: 5000 nm is 0.005 mm.
constexpr std::int64_t kOuterCircleRoomNm = 5000;

// The name of an entity found in the sketch; an edge whose entity is gone keeps the head of its
// wall name.
std::string member_name(const PartSketch& sketch, const LoopEdge& edge) {
  if (const Entity* entity = find_entity(sketch, edge.first)) {
    return entity_name(entity->kind(), edge.first);
  }
  // Without a dot, find returns npos and substr keeps the whole name.
  return edge.second.substr(0, edge.second.find('.'));
}

// "the outer loop (...)" for ring 0, "the inner loop ..." for a hole.
std::string ring_name(const std::vector<LoopMembers>& loops, std::size_t ring,
                      const PartSketch& sketch) {
  const std::string name = loop_name(loops, ring, sketch);
  return ring == 0 ? fmt::format("the outer loop ({})", name)
                   : fmt::format("the inner loop {}", name);
}

// Collects highlights straight into the problem being built. It holds references only, so it must
// not outlive the sketch, the loops or the problem.
struct Highlights {
  const PartSketch& sketch;
  const std::vector<LoopMembers>& loops;
  SketchProblem& problem;

  void loop(std::size_t ring) {
    if (ring < loops.size()) {
      problem.entities.insert(problem.entities.end(), loops[ring].entities.begin(),
                              loops[ring].entities.end());
    }
  }
  // The edge's wall name, empty when either index is past the end.
  std::string edge(std::size_t ring, std::size_t index) {
    if (ring >= loops.size() || index >= loops[ring].edges.size()) {
      return {};
    }
    // Looking up the name also records the highlight, so callers may ignore the returned text when
    // they need only the marking.
    const LoopEdge& e = loops[ring].edges[index];
    problem.entities.push_back(e.first);
    problem.edges.push_back(e.second);
    return e.second;
  }
};

}  // namespace

std::string loop_name(const std::vector<LoopMembers>& loops, std::size_t index,
                      const PartSketch& sketch) {
  if (index >= loops.size()) {
    return "a loop";
  }
  // Pointers avoid copying the wall names; they stay valid because the loop list is not changed
  // here.
  std::vector<const LoopEdge*> edges;
  for (const LoopEdge& edge : loops[index].edges) {
    edges.push_back(&edge);
  }
  // Sorting brings edges of one entity together, so comparing with the previous edge is enough to
  // drop repeats. Edges of L3, L1, L2 give L1, L2 and L3; the four edges of R2 give just R2.
  std::ranges::stable_sort(edges, {}, [](const LoopEdge* e) { return e->first; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (i == 0 || edges[i]->first != edges[i - 1]->first) {
      names.push_back(member_name(sketch, *edges[i]));
    }
  }
  return join_with_and(names);
}

SketchProblem render_profile_problem(const PartSketch& sketch,
                                     const std::vector<LoopMembers>& loops, std::uint8_t stage,
                                     const profiles::ProfileError& error) {
  SketchProblem problem{error, {}, {}, {}, stage};
  Highlights mark{sketch, loops, problem};
  const std::size_t ring = error.contour;
  const std::string name = ring_name(loops, ring, sketch);
  std::string& message = problem.message;
  // The meaning of a, b and c depends on the kind. They are edge indices in most cases, but a is a
  // loop index for nested and b is one for touching. There is no default, so an unlisted kind
  // leaves the message empty.
  switch (error.kind) {
    case ProfileErrorKind::depth:
      mark.loop(0);
      message = fmt::format("The depth must be from {} to {} mm.", ui::format_mm(1),
                            ui::format_mm(1'000'000'000'000));
      break;
    case ProfileErrorKind::too_many:
      // Ring 0 is the outer loop and 1 to 32 are the permitted holes, so a ring above 32 means too
      // many holes and anything lower means too many corners. With 34 holes, rings 33 and 34 are
      // highlighted and the message says 34 are drawn.
      if (ring > kMaxHoles) {
        for (std::size_t k = kMaxHoles + 1; k < loops.size(); ++k) {
          mark.loop(k);
        }
        // The test for an empty list keeps the unsigned subtraction from wrapping.
        message = fmt::format("Too many inner loops: at most {} holes. {} are drawn.", kMaxHoles,
                              loops.empty() ? 0 : loops.size() - 1);
      } else {
        mark.loop(ring);
        message = fmt::format(
            "Too many corners: at most {} straight-edge corners in all loops together ({} goes "
            "over).",
            kMaxCorners, name);
      }
      break;
    case ProfileErrorKind::budget:
      mark.loop(ring);
      message = fmt::format(
          "The shape is valid, but this version cannot display or compute it: its circles and "
          "corners need more than {} display points ({} goes over). Use fewer or smaller circles.",
          kMaxDisplayPoints, name);
      break;
    case ProfileErrorKind::clearance:
      // Only the offending edge of the inner loop is marked, but the whole outer circle.
      mark.edge(ring, error.a);
      mark.loop(0);
      message = fmt::format(
          "The shape is valid, but this version cannot display or compute it: {} comes within {} "
          "mm of the outer circle, and this version needs more room than that between an outer "
          "circle and what is inside it.",
          name, ui::format_mm(kOuterCircleRoomNm));
      break;
    case ProfileErrorKind::too_few_vertices:
      mark.loop(ring);
      message = fmt::format("{} has only two corners: a closed loop needs at least three.", name);
      break;
    case ProfileErrorKind::coordinates:
      mark.loop(ring);
      message = fmt::format(
          "Part of {} lies beyond ±{} mm, the coordinate limit (a circle's diameter must also be "
          "at least {} mm).",
          name, ui::format_mm(kMaxCoordinate),
          ui::format_mm(static_cast<std::int64_t>(kMinDiameter)));
      break;
    case ProfileErrorKind::repeated_vertex: {
      const std::string wall = mark.edge(ring, error.a);
      message = fmt::format("{} in {} has zero length: its two ends are at the same place.", wall,
                            name);
      break;
    }
    case ProfileErrorKind::crossing: {
      // A braced list is evaluated left to right, so the highlights are recorded in the order a,
      // b. Empty names from indices past the end are then removed, so they leave no gap in the
      // joined text.
      std::vector<std::string> walls = {mark.edge(ring, error.a), mark.edge(ring, error.b)};
      std::erase(walls, std::string{});
      message = fmt::format("{} crosses or touches itself at {}: a loop must not cross itself.",
                            name, join_with_and(walls));
      break;
    }
    case ProfileErrorKind::zero_area:
      mark.loop(ring);
      message = fmt::format("{} encloses no area: its corners lie on one line.", name);
      break;
    case ProfileErrorKind::edge_id_count:
    case ProfileErrorKind::invalid_id:
      mark.loop(ring);
      message = fmt::format("Internal error: {} has an invalid wall ID. Please report this.", name);
      break;
    case ProfileErrorKind::touching: {
      // The second edge belongs to another loop: b selects the ring and c the edge within it.
      std::vector<std::string> walls = {mark.edge(ring, error.a), mark.edge(error.b, error.c)};
      std::erase(walls, std::string{});
      message = fmt::format("{} touches or crosses {} at {}: loops must be strictly apart.", name,
                            ring_name(loops, error.b, sketch), join_with_and(walls));
      break;
    }
    case ProfileErrorKind::not_inside:
      mark.loop(ring);
      message = fmt::format("{} is not inside the outer loop ({}).", name,
                            loop_name(loops, 0, sketch));
      break;
    case ProfileErrorKind::nested:
      mark.loop(ring);
      mark.loop(error.a);
      message = fmt::format(
          "{} and the inner loop {} lie one inside the other: a loop inside a hole is not "
          "supported.",
          name, loop_name(loops, error.a, sketch));
      break;
  }
  // An entity can be added several times, for instance once for each of two edges of one
  // rectangle. Only entities are reduced; the edge names keep their order.
  internal::sort_unique(problem.entities);
  if (!message.empty()) {
    // Many sentences open with a loop name such as "the outer loop", which needs a capital. The
    // cast to unsigned char is required because toupper is undefined for negative char values.
    message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  }
  return problem;
}

}  // namespace hv::sketch
