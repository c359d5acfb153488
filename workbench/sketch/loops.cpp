/*
 * Turns the flat entity list of a sketch into closed loops, and the loops into a profile. Lines
 * are indexed by their end points; a connected group whose points all have two lines is walked
 * into a polygon, while rectangles and circles become loops directly. Each loop carries a box, and
 * the sort, the search for the outer loop and the message about several outer loops all work on
 * those boxes. The sort must come before the search, which takes the first match. The geometry
 * itself is judged last, by the shared checks.
 */
#include "workbench/sketch/loops.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "platform/check.hpp"
#include "workbench/sketch/internal/shared_check.hpp"
#include "workbench/sketch/internal/sorted_ids.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/problems.hpp"

namespace hv::sketch {
namespace {

using profiles::Int128;

// Point number to the lines that end there, in entity order (a line of one point twice).
using Adjacency = std::map<EntityId, std::vector<EntityId>>;

std::vector<std::string> line_names(const std::set<EntityId>& lines) {
  std::vector<std::string> names;
  for (const EntityId id : lines) {
    names.push_back(entity_name(EntityKind::line, id));
  }
  return names;
}

std::vector<std::string> point_names(const std::vector<EntityId>& points) {
  std::vector<std::string> names;
  for (const EntityId id : points) {
    names.push_back(entity_name(EntityKind::point, id));
  }
  return names;
}

// A number that does not name a Point counts as the origin.
Position point_at(const std::vector<Entity>& entities, EntityId id) {
  const Entity* entity = find_entity(entities, id);
  const Point* p = entity != nullptr ? std::get_if<Point>(&entity->shape) : nullptr;
  return p != nullptr ? p->at : Position{0, 0};
}

const Line& line_of(const std::vector<Entity>& entities, EntityId id) {
  const Entity* entity = find_entity(entities, id);
  HV_CHECK(entity != nullptr && std::holds_alternative<Line>(entity->shape),
           "a loop edge is a line of the sketch");
  return std::get<Line>(entity->shape);
}

EntityId other_end(const Line& line, EntityId point) {
  return line.start == point ? line.end : line.start;
}

// Walks one closed group of lines (every point of degree two) from its leftmost, lowest point.
SketchLoop walk_chain(const std::vector<Entity>& entities, const Adjacency& adjacency,
                      const std::set<EntityId>& points, std::size_t line_count) {
  EntityId start = *points.begin();
  Position start_at = point_at(entities, start);
  for (const EntityId p : points) {
    const Position at = point_at(entities, p);
    if (at.x < start_at.x || (at.x == start_at.x && at.y < start_at.y)) {
      start = p;
      start_at = at;
    }
  }

  // The first edge goes to the far point with the smallest x, then y, then number.
  const std::vector<EntityId>& first_lines = adjacency.at(start);
  EntityId current_line = first_lines.front();
  // Two lines between the same two points tie up to the line number: with L1 and L2 both joining
  // P3 and P4, the walk leaves by L1. In a triangle (0,0), (10,0), (0,10) it goes to (0,10) first,
  // for the smaller x.
  auto first_key = [&](EntityId line) {
    const EntityId far = other_end(line_of(entities, line), start);
    const Position at = point_at(entities, far);
    return std::tuple{at.x, at.y, far, line};
  };
  for (const EntityId line : first_lines) {
    if (first_key(line) < first_key(current_line)) {
      current_line = line;
    }
  }

  SketchLoop loop;
  loop.kind = LoopKind::lines;
  std::vector<EntityId> corners = {start};
  EntityId current = start;
  while (true) {
    // Checked before the edge is added, so a walk that failed to get back to the start stops after
    // line_count edges instead of running for ever.
    HV_CHECK(loop.members.edges.size() < line_count, "a closed chain walk visits each line once");
    loop.members.edges.emplace_back(current_line, entity_name(EntityKind::line, current_line));
    current = other_end(line_of(entities, current_line), current);
    // The start is not pushed again, so there are as many corners as edges, and edge k runs from
    // corner k to corner k + 1, the last one back to corner 0.
    if (current == start) {
      break;
    }
    corners.push_back(current);
    const std::vector<EntityId>& lines = adjacency.at(current);
    const auto next = std::ranges::find_if(lines, [&](EntityId l) { return l != current_line; });
    if (next == lines.end()) {
      break;
    }
    current_line = *next;
  }

  profiles::Polygon polygon;
  std::vector<EntityId> members;
  // The box starts inside out, so the first corner sets all four sides. Coordinates are widened
  // before they are doubled, so doubling cannot overflow 64 bits.
  loop.box = {std::numeric_limits<Int128>::max(), std::numeric_limits<Int128>::max(),
              std::numeric_limits<Int128>::min(), std::numeric_limits<Int128>::min()};
  for (const EntityId corner : corners) {
    const Position at = point_at(entities, corner);
    polygon.vertices_nm.push_back(at);
    loop.box[0] = std::min(loop.box[0], 2 * Int128{at.x});
    loop.box[1] = std::min(loop.box[1], 2 * Int128{at.y});
    loop.box[2] = std::max(loop.box[2], 2 * Int128{at.x});
    loop.box[3] = std::max(loop.box[3], 2 * Int128{at.y});
    loop.members.corners.push_back(PointRef::point(corner));
    members.push_back(corner);
  }
  for (const LoopEdge& edge : loop.members.edges) {
    polygon.edge_ids.push_back(edge.second);
    members.push_back(edge.first);
  }
  internal::sort_unique(members);
  loop.members.entities = std::move(members);
  loop.contour = std::move(polygon);
  return loop;
}

// The corners go sw, se, ne, nw and the walls 0 to 3 go bottom, right, top, left, so wall k starts
// at corner k, as in a walked chain. The two orders must change together.
SketchLoop rectangle_loop(EntityId id, const Rectangle& rect) {
  SketchLoop loop;
  loop.kind = LoopKind::rectangle;
  const std::int64_t x = rect.corner.x;
  const std::int64_t y = rect.corner.y;
  profiles::Polygon polygon;
  for (const WhichCorner corner :
       {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
    polygon.vertices_nm.push_back(rectangle_corner(rect, corner));
  }
  for (std::uint8_t wall = 0; wall < 4; ++wall) {
    polygon.edge_ids.push_back(edge_name(id, wall));
    loop.members.edges.emplace_back(id, polygon.edge_ids.back());
  }
  loop.box = {2 * Int128{x}, 2 * Int128{y}, 2 * (Int128{x} + Int128{rect.width.nm}),
              2 * (Int128{y} + Int128{rect.height.nm})};
  loop.members.entities = {id};
  loop.members.corners = {
      PointRef::corner_of(id, WhichCorner::sw), PointRef::corner_of(id, WhichCorner::se),
      PointRef::corner_of(id, WhichCorner::ne), PointRef::corner_of(id, WhichCorner::nw)};
  loop.contour = std::move(polygon);
  return loop;
}

SketchLoop circle_loop(EntityId id, const Circle& circle) {
  SketchLoop loop;
  loop.kind = LoopKind::circle;
  const std::string name = entity_name(EntityKind::circle, id);
  // A diameter beyond the signed range is kept out of range rather than wrapped; the shared
  // check refuses it.
  const std::uint64_t diameter =
      std::min<std::uint64_t>(circle.diameter, std::numeric_limits<std::int64_t>::max());
  loop.contour = profiles::Circle{name, circle.center, static_cast<std::int64_t>(diameter)};
  // The box uses the full diameter, not the limited one. In doubled units the radius equals the
  // diameter, so an odd diameter needs no rounding: centre 0 and diameter 5 give -5 to 5, which
  // means -2.5 to 2.5 nm.
  const Int128 d = circle.diameter;
  loop.box = {2 * Int128{circle.center.x} - d, 2 * Int128{circle.center.y} - d,
              2 * Int128{circle.center.x} + d, 2 * Int128{circle.center.y} + d};
  loop.members.entities = {id};
  loop.members.edges = {{id, name}};
  loop.members.corners = {PointRef::center(id)};
  return loop;
}

bool encloses(const SketchLoop& a, const SketchLoop& b) { return loop_encloses(a, b); }

void sort_loops(std::vector<SketchLoop>& loops) { sort_in_loop_order(loops); }

// The first loop in sorted order that encloses every loop.
std::optional<std::size_t> outer_loop(const std::vector<SketchLoop>& loops) {
  // A loop encloses itself, so a lone loop is its own outer loop, and an empty list gives none.
  // Boxes alone do not prove that the shapes lie inside; the shared check has its own refusal for
  // that.
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (std::ranges::all_of(loops, [&](const SketchLoop& l) { return encloses(loops[i], l); })) {
      return i;
    }
  }
  return std::nullopt;
}

// The loops in sorted order with the outer one moved to the front.
std::vector<SketchLoop> outer_first(std::vector<SketchLoop> loops, std::size_t outer) {
  // Rotating just the range up to the outer loop keeps the others in sorted order: A B C D with
  // outer 2 becomes C A B D. The index must be below the size.
  std::rotate(loops.begin(), loops.begin() + static_cast<std::ptrdiff_t>(outer),
              loops.begin() + static_cast<std::ptrdiff_t>(outer) + 1);
  return loops;
}

std::vector<LoopMembers> members_of(const std::vector<SketchLoop>& loops) {
  std::vector<LoopMembers> members;
  members.reserve(loops.size());
  for (const SketchLoop& loop : loops) {
    members.push_back(loop.members);
  }
  return members;
}

// The candidates are the loops that no other loop's box encloses, so a loop lying within one of
// them is left out of the message.
SketchProblem several_outer_loops(const PartSketch& sketch, const std::vector<SketchLoop>& loops) {
  std::vector<LoopMembers> candidates;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    bool enclosed = false;
    for (std::size_t j = 0; j < loops.size() && !enclosed; ++j) {
      enclosed = j != i && encloses(loops[j], loops[i]);
    }
    if (!enclosed) {
      candidates.push_back(loops[i].members);
    }
  }
  SketchProblem problem{LoopProblem::several_outer_loops, {}, {}, {}, 0};
  std::string names;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i != 0) {
      names += "; ";
    }
    names += loop_name(candidates, i, sketch);
    problem.entities.insert(problem.entities.end(), candidates[i].entities.begin(),
                            candidates[i].entities.end());
  }
  internal::sort_unique(problem.entities);
  problem.message = fmt::format(
      "There is more than one outer loop ({}): one loop must enclose all the others. Separate "
      "solids are not supported.",
      names);
  return problem;
}

}  // namespace

// Problems come from two passes, so one group can be reported twice: a triangle with a fourth line
// from a corner to a free point has both a corner of three lines and a free end. Closed loops are
// returned even beside problems, and the caller decides whether to use them.
ExtractedLoops extract_loops(const PartSketch& sketch) {
  const std::vector<Entity>& entities = sketch.entities;
  ExtractedLoops result;

  Adjacency adjacency;
  for (const Entity& entity : entities) {
    // Entering both ends makes each line's points keys, which the later at() calls rely on. A line
    // of one point gives that point two entries, so it counts as closed.
    if (const auto* line = std::get_if<Line>(&entity.shape)) {
      adjacency[line->start].push_back(entity.id);
      adjacency[line->end].push_back(entity.id);
    }
  }

  for (const auto& [point, lines] : adjacency) {
    if (lines.size() <= 2) {
      continue;
    }
    SketchProblem problem{LoopProblem::lines_meet, {point}, {}, {}, 0};
    std::vector<std::string> names;
    for (const EntityId line : lines) {
      problem.entities.push_back(line);
      names.push_back(entity_name(EntityKind::line, line));
    }
    internal::sort_unique(problem.entities);
    problem.edges = names;
    problem.message =
        fmt::format("{} lines meet at {} ({}): a corner of a loop joins exactly two lines.",
                    lines.size(), entity_name(EntityKind::point, point), join_with_and(names));
    result.problems.push_back(std::move(problem));
  }

  std::set<EntityId> visited;
  for (const Entity& entity : entities) {
    const auto* first = std::get_if<Line>(&entity.shape);
    if (first == nullptr || visited.contains(entity.id)) {
      continue;
    }
    std::set<EntityId> group_points;
    std::set<EntityId> group_lines;
    // One end is enough to start: the line is in that point's list, so its other end is pushed in
    // turn. A point can be pushed several times, but the insert lets it through once.
    std::vector<EntityId> stack = {first->start};
    while (!stack.empty()) {
      const EntityId point = stack.back();
      stack.pop_back();
      if (!group_points.insert(point).second) {
        continue;
      }
      for (const EntityId line : adjacency.at(point)) {
        if (group_lines.insert(line).second) {
          const Line& l = line_of(entities, line);
          stack.push_back(l.start);
          stack.push_back(l.end);
        }
      }
    }
    // Without this, each further line of the group would build the same group, and its loop or
    // problem, again.
    visited.insert(group_lines.begin(), group_lines.end());

    std::vector<EntityId> ends;
    bool all_two = true;
    // In a connected group, two lines at every point means one single ring, which is what
    // walk_chain needs to pass each line once.
    for (const EntityId point : group_points) {
      const std::size_t degree = adjacency.at(point).size();
      if (degree == 1) {
        ends.push_back(point);
      }
      all_two = all_two && degree == 2;
    }
    if (!ends.empty()) {
      SketchProblem problem{LoopProblem::open_chain, {}, line_names(group_lines), {}, 0};
      // Highlights the lines and the free ends, not the points between: L4, L5, L6 and L9 ending
      // at P7 give 4, 5, 6, 7, 9.
      problem.entities.assign(group_lines.begin(), group_lines.end());
      problem.entities.insert(problem.entities.end(), ends.begin(), ends.end());
      std::ranges::sort(problem.entities);
      problem.message = fmt::format(
          "The chain {} is open (it ends at {}): draw a line to its first point to close it, or "
          "delete it.",
          join_with_and(problem.edges), join_with_and(point_names(ends)));
      result.problems.push_back(std::move(problem));
      continue;
    }
    if (!all_two) {
      continue;  // reported as lines meeting
    }
    result.loops.push_back(walk_chain(entities, adjacency, group_points, group_lines.size()));
  }

  for (const Entity& entity : entities) {
    if (const auto* rect = std::get_if<Rectangle>(&entity.shape)) {
      result.loops.push_back(rectangle_loop(entity.id, *rect));
    } else if (const auto* circle = std::get_if<Circle>(&entity.shape)) {
      result.loops.push_back(circle_loop(entity.id, *circle));
    }
  }
  return result;
}

// Stops at the first stage that finds something: loop problems, then several outer loops, then the
// shared checks. Of these refusals, the last one alone comes with answer.loops filled in.
SketchProfile sketch_profile(const PartSketch& sketch, std::optional<std::uint64_t> depth_nm) {
  ExtractedLoops extracted = extract_loops(sketch);
  SketchProfile answer;
  // Added after the chain problems, so a sketch that holds one open chain gets both sentences. An
  // empty sketch is left out: it answers with no problem and no profile.
  if (extracted.loops.empty() && !sketch.entities.empty()) {
    SketchProblem problem{LoopProblem::nothing_closed, {}, {}, {}, 0};
    for (const Entity& entity : sketch.entities) {
      problem.entities.push_back(entity.id);
    }
    problem.message =
        "Nothing is closed yet: close a chain of lines, or draw a rectangle or a circle.";
    extracted.problems.push_back(std::move(problem));
  }
  if (!extracted.problems.empty()) {
    answer.problems = std::move(extracted.problems);
    return answer;
  }
  if (sketch.entities.empty()) {
    return answer;
  }

  std::vector<SketchLoop>& loops = extracted.loops;
  if (loops.size() > 1) {
    sort_loops(loops);
  }
  const std::optional<std::size_t> outer = outer_loop(loops);
  if (!outer) {
    answer.problems.push_back(several_outer_loops(sketch, loops));
    return answer;
  }
  const std::vector<SketchLoop> ordered = outer_first(std::move(loops), *outer);
  // Loop 0 is the outer loop and loop i is hole i - 1 of the profile. The check reports loops by
  // number and the message looks them up in answer.loops, so both must keep this order.
  answer.loops = members_of(ordered);

  profiles::Profile profile;
  profile.outer = ordered.front().contour;
  for (std::size_t i = 1; i < ordered.size(); ++i) {
    profile.holes.push_back(ordered[i].contour);
  }
  // A depth beyond the signed range stays out of range (the check refuses it) instead of
  // wrapping into it.
  constexpr auto kMaxDepth = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Without a depth the check runs with 1 nm, the smallest depth it accepts (0.000001 mm), so what
  // it refuses then is the shape.
  profile.depth_nm = static_cast<std::int64_t>(std::min(depth_nm.value_or(1), kMaxDepth));

  if (const std::optional<internal::SharedCheckError> refusal =
          internal::run_shared_checks(profile)) {
    answer.problems.push_back(
        render_profile_problem(sketch, answer.loops, refusal->stage, refusal->error));
    return answer;
  }
  // Without a depth the profile carries the 1 nm used for the check, so it is not handed out.
  if (depth_nm) {
    answer.profile = std::move(profile);
  }
  return answer;
}

// Unlike sketch_profile, it goes on when some chains have problems and runs no shared check, so
// loops that touch or lie apart are still returned.
std::vector<LoopMembers> order_loops_outer_first(const PartSketch& sketch) {
  std::vector<SketchLoop> loops = extract_loops(sketch).loops;
  if (loops.size() > 1) {
    sort_loops(loops);
  }
  if (const std::optional<std::size_t> outer = outer_loop(loops)) {
    loops = outer_first(std::move(loops), *outer);
  }
  return members_of(loops);
}

std::optional<LoopMembers> outer_loop_by_box(const PartSketch& sketch) {
  std::vector<SketchLoop> loops = extract_loops(sketch).loops;
  if (loops.size() > 1) {
    sort_loops(loops);
  }
  if (const std::optional<std::size_t> outer = outer_loop(loops)) {
    return loops[*outer].members;
  }
  return std::nullopt;
}

bool loop_encloses(const SketchLoop& a, const SketchLoop& b) noexcept {
  return a.box[0] <= b.box[0] && a.box[1] <= b.box[1] && a.box[2] >= b.box[2] &&
         a.box[3] >= b.box[3];
}

void sort_in_loop_order(std::vector<SketchLoop>& loops) {
  std::ranges::stable_sort(loops, [](const SketchLoop& a, const SketchLoop& b) {
    const auto key = [](const SketchLoop& l) {
      // A smaller box can come first: 0, 0, 20, 20 sorts before 0, 0, 80, 80, so the outer loop
      // has to be searched for and is not simply the front. Each loop needs at least one entity,
      // since the key reads the first.
      return std::tuple{l.box[0], l.box[1], l.box[2], l.box[3], l.kind, l.members.entities.front()};
    };
    return key(a) < key(b);
  });
}

// Order counts, and lists of different lengths are unequal.
bool entities_equal(const std::vector<Entity>& a, const std::vector<Entity>& b) {
  return a == b;
}

}  // namespace hv::sketch
