/*
 * Turns a sketch with a centerline into a checked section for a revolve, and holds the edits and
 * texts that go with it. The checks run from cheap to costly: the centerline, the drawn entities,
 * the extracted loops, then the exact section check, whose errors are translated back to the
 * points and lines of the sketch. Sketch x is a radius measured from the axis at x = 0, while
 * sections and messages use diameters, so values are doubled on the way out and halved on the way
 * in. Edits work on a copy and return it, so a refused edit leaves the caller's sketch as it was.
 */
#include "workbench/sketch/turned.hpp"

#include <fmt/format.h>
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "compute/solids/revolve_mesh.hpp"
#include "curves/bigint.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {

namespace {

using K = TurnedErrorKind;

// The value is the measured quantity behind the message, such as a diameter or a count, and stays
// 0 where there is none.
TurnedError problem(K kind, std::vector<EntityId> entities, std::string message,
                      std::uint64_t value = 0) {
  return TurnedError{kind, std::move(entities), value, std::move(message)};
}

std::string mm_signed(std::int64_t nm) { return ui::format_nm_exact(nm) + " mm"; }

// Negating the smallest signed value would overflow, so the subtraction is done in unsigned
// arithmetic, which wraps to the right result: -5 gives 5 and the minimum gives 2^63.
std::uint64_t magnitude(std::int64_t v) noexcept {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string point_name(EntityId id) { return entity_name(EntityKind::point, id); }
std::string line_name(EntityId id) { return entity_name(EntityKind::line, id); }

// Follows "... is an arc: " or the like and is closed by the caller's full stop, hence the
// lower-case start and the missing period.
constexpr std::string_view kLinesOnly =
    "the revolve sweeps straight edges only (planes, cylinders and cones), so a turned section "
    "is drawn with lines";

// The sign of the side the section's points lie on: -1 left of the axis, +1 right (also for a
// sketch with every point on it).
int section_side(const PartSketch& sketch) {
  for (const Entity& e : sketch.entities) {
    if (const auto* p = std::get_if<Point>(&e.shape); p != nullptr && p->at.x < 0) return -1;
  }
  return 1;
}

// Twice the signed area of the ring in the (d, z) half-plane, exactly.
mpz_class twice_area(const std::vector<solids::Vertex>& v) {
  mpz_class sum = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const solids::Vertex& a = v[i];
    const solids::Vertex& b = v[(i + 1) % v.size()];
    sum += mpz_class(curves::bigint_from_i128(profiles::Int128{a.diameter_nm} * b.z_nm)) -
           mpz_class(curves::bigint_from_i128(profiles::Int128{b.diameter_nm} * a.z_nm));
  }
  return sum;
}

// The value is passed as two 64-bit halves, because the big integer class has no constructor for a
// 128-bit type. The low half must go through the 64-bit cast to drop the upper bits.
mpz_class to_mpz(profiles::UInt128 v) {
  mpz_class high(static_cast<unsigned long>(static_cast<std::uint64_t>(v >> 64)));
  mpz_class low(static_cast<unsigned long>(static_cast<std::uint64_t>(v)));
  return (high << 64) + low;
}

// π to 62 decimals, over 10^62.
const mpz_class& pi_numerator() {
  static const mpz_class value(
      "314159265358979323846264338327950288419716939937510582097494459");
  return value;
}

// Expects digits only, without a sign. A comma goes before each digit that has a multiple of three
// digits from itself to the end: in 19634 that is the 6, giving 19,634.
std::string grouped(const std::string& digits) {
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string centerline_name(EntityId id) { return fmt::format("CL{}", id); }

// Refuses a second centerline, ends off x = 0, equal heights, heights out of range and an
// exhausted counter, in that order. The ends keep the order in which they were given, so the first
// may be the higher one.
std::expected<PartSketch, TurnedError> add_centerline(const PartSketch& sketch, Position a,
                                                        Position b) {
  if (sketch.centerline) {
    const std::string name = centerline_name(sketch.centerline->id);
    return std::unexpected(problem(
        K::second_centerline, {sketch.centerline->id},
        fmt::format("Sketch1 has its centerline {} already: a turned part has one axis.", name)));
  }
  if (a.x != 0 || b.x != 0) {
    return std::unexpected(problem(
        K::centerline_off_axis, {},
        "A centerline runs on the vertical axis through the origin only (x = 0): a turned part "
        "turns about the Front Plane's vertical direction."));
  }
  if (a.y == b.y) {
    return std::unexpected(problem(K::centerline_off_axis, {},
                                   "A centerline needs two different points on the vertical axis "
                                   "through the origin."));
  }
  if (std::abs(a.y) > kMaxCoordinate || std::abs(b.y) > kMaxCoordinate) {
    return std::unexpected(problem(K::centerline_off_axis, {},
                                   "The centerline's ends lie beyond the sketch's range of ±1,000,000 mm."));
  }
  if (sketch.last_id >= kMaxLastId) {
    return std::unexpected(problem(K::sketch_full, {},
                                   "Sketch1 has used every number it can give: no centerline can "
                                   "be added."));
  }
  // The centerline takes its number from the same counter as the other items, so the counter must
  // move with it or the next item added would get the same number.
  PartSketch out = sketch;
  out.last_id = sketch.last_id + 1;
  out.centerline = Centerline{out.last_id, a.y, b.y};
  return out;
}

// Shared with the deletion below, so the refusal reads the same wherever it is raised.
TurnedError centerline_in_use_error(EntityId axis) {
  return problem(K::centerline_in_use, {axis},
                 fmt::format("{} cannot be deleted: {} turns about it. Make the part an extrusion "
                             "first.",
                             centerline_name(axis), kRevolveFeatureName));
}

// Without a centerline there is nothing to delete, and the sketch comes back unchanged rather than
// as an error. An empty axis, or one that names another number, does not block the deletion.
std::expected<PartSketch, TurnedError> delete_centerline(const PartSketch& sketch,
                                                           std::optional<EntityId> revolve_axis) {
  if (!sketch.centerline) return sketch;
  if (revolve_axis && *revolve_axis == sketch.centerline->id) {
    return std::unexpected(centerline_in_use_error(*revolve_axis));
  }
  // The counter is not lowered, so the number of the deleted centerline is not handed out again.
  PartSketch out = sketch;
  out.centerline.reset();
  return out;
}

// Tests a centerline that is already in the sketch, where the number and the ends cannot be
// assumed to come from the function that adds one. A sketch without a centerline passes.
std::expected<void, TurnedError> check_centerline(const PartSketch& sketch) {
  if (!sketch.centerline) return {};
  const Centerline& c = *sketch.centerline;
  const std::string name = centerline_name(c.id);
  // Entities, relations, curves and curve relations share one number range with the centerline, so
  // the number must be absent from all of them.
  const auto used = [&](EntityId id) {
    return find_entity(sketch, id) != nullptr || find_relation(sketch, id) != nullptr ||
           find_curve(sketch, id) != nullptr ||
           std::ranges::any_of(sketch.curve_relations,
                               [id](const CurveRelation& r) { return r.id == id; });
  };
  if (c.id == 0 || c.id > sketch.last_id || used(c.id)) {
    return std::unexpected(problem(
        K::bad_centerline, {c.id},
        fmt::format("The centerline's number {} is zero, above the sketch's counter or used by "
                    "another item.",
                    c.id),
        c.id));
  }
  if (c.y0_nm == c.y1_nm || std::abs(c.y0_nm) > kMaxCoordinate ||
      std::abs(c.y1_nm) > kMaxCoordinate) {
    return std::unexpected(problem(
        K::bad_centerline, {c.id},
        fmt::format("{} needs two different ends within the sketch's range of ±1,000,000 mm.",
                    name)));
  }
  return {};
}

// Looks at single entities and at the sides the lines lie on, without asking for a closed loop, so
// a half-finished section can pass. Without a centerline the sketch is not a turned one and
// nothing is reported. Only the first problem found is returned.
std::optional<TurnedError> turned_drawing_problem(const PartSketch& sketch) {
  if (!sketch.centerline) return std::nullopt;
  // A single curve is enough to refuse the section, so the loop returns on its first pass.
  for (const CurveEntity& curve : sketch.curves) {
    const bool arc = std::holds_alternative<Arc>(curve.shape);
    return problem(K::not_a_line, {curve.id},
                   fmt::format("{} is {}: {}.", curve_name(curve), arc ? "an arc" : "a slot",
                               kLinesOnly));
  }
  std::size_t points = 0;
  for (const Entity& e : sketch.entities) {
    if (e.kind() == EntityKind::rectangle || e.kind() == EntityKind::circle) {
      return problem(K::not_a_line, {e.id},
                     fmt::format("{} is a {}: {}.", entity_name(e.kind(), e.id),
                                 entity_kind_name(e.kind()), kLinesOnly));
    }
    if (const auto* p = std::get_if<Point>(&e.shape)) {
      ++points;
      // A point at x = -8,000,000 nm sits on a diameter of 16,000,000 nm, or Ø16 mm. Zero is
      // exempt from the minimum, since a point on the axis is a proper corner of a solid section.
      const std::uint64_t d = 2 * magnitude(p->at.x);
      if (d != 0 && d < kMinTurnedDiameter) {
        return problem(K::diameter_too_small, {e.id},
                       fmt::format("{} is too close to the axis: {} is below the smallest turned "
                                   "diameter, {}. Put it on the axis or farther from it.",
                                   point_name(e.id), diameter_text(d),
                                   diameter_text(kMinTurnedDiameter)),
                       d);
      }
      if (d > kMaxTurnedDiameter) {
        return problem(K::diameter_too_large, {e.id},
                       fmt::format("{} is too far from the axis: {} is beyond the largest turned "
                                   "diameter, {}.",
                                   point_name(e.id), diameter_text(d),
                                   diameter_text(kMaxTurnedDiameter)),
                       d);
      }
    }
  }
  if (points > kMaxTurnedVertices) {
    return problem(K::too_many_vertices, {},
                   fmt::format("The section has {} points: a turned section has at most {}.",
                               points, kMaxTurnedVertices),
                   points);
  }
  // Hold the first line found on each side. A line along the axis sets neither, and one that only
  // starts or ends on the axis counts for the side of its other end.
  std::optional<EntityId> left;
  std::optional<EntityId> right;
  for (const Entity& e : sketch.entities) {
    if (e.kind() != EntityKind::line) continue;
    // A line whose ends cannot be resolved is passed over here, as there are no positions to
    // judge.
    const auto ends = line_end_positions(sketch, e.id);
    if (!ends) continue;
    const auto [a, b] = *ends;
    // Both ends must be strictly off the axis on opposite sides; a line that stops at x = 0 does
    // not cross.
    if ((a.x < 0 && b.x > 0) || (a.x > 0 && b.x < 0)) {
      return problem(K::crosses_axis, {e.id},
                     fmt::format("{} crosses the axis: it runs from x = {} to x = {}. Keep the "
                                 "whole section on one side of the centerline.",
                                 line_name(e.id), mm_signed(a.x), mm_signed(b.x)));
    }
    if (a.x < 0 || b.x < 0) left = left.value_or(e.id);
    if (a.x > 0 || b.x > 0) right = right.value_or(e.id);
    // Neither line crosses by itself, but together they put the section on both sides. The lower
    // number is named first, whichever side it lies on.
    if (left && right) {
      return problem(K::crosses_axis, {std::min(*left, *right), std::max(*left, *right)},
                     fmt::format("{} and {} lie on opposite sides of the axis: keep the whole "
                                 "section on one side of the centerline.",
                                 line_name(std::min(*left, *right)),
                                 line_name(std::max(*left, *right))));
    }
  }
  return std::nullopt;
}

// The order of the checks matters: later steps rely on there being one loop on one side of the
// axis. The result holds the vertices as diameter and height, counter-clockwise, with the exact
// volume coefficient.
std::expected<TurnedSection, TurnedError> check_turned_section(const PartSketch& sketch) {
  if (!sketch.centerline) {
    return std::unexpected(problem(K::no_centerline, {},
                                   "Revolve1 needs a centerline to turn about: draw one on the "
                                   "vertical axis through the origin with the Centerline tool."));
  }
  if (auto checked = check_centerline(sketch); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto drawn = turned_drawing_problem(sketch)) return std::unexpected(std::move(*drawn));
  const ExtractedLoops extracted = extract_loops(sketch);
  if (!extracted.problems.empty()) {
    const SketchProblem& first = extracted.problems.front();
    // An open chain gets its own kind; the other loop problems are reported as crossing edges. The
    // extractor's message is kept in both cases, so the user sees the precise cause.
    const bool open = std::holds_alternative<LoopProblem>(first.kind) &&
                      std::get<LoopProblem>(first.kind) == LoopProblem::open_chain;
    return std::unexpected(
        problem(open ? K::open_section : K::crossing_edges, first.entities,
                "The section is not one closed loop of lines. " + first.message));
  }
  if (extracted.loops.empty()) {
    return std::unexpected(problem(K::open_section, {},
                                   "Sketch1 has no closed section to turn: draw a closed loop of "
                                   "lines on one side of the centerline."));
  }
  if (extracted.loops.size() > 1) {
    std::vector<EntityId> firsts;
    std::vector<std::string> names;
    for (const SketchLoop& loop : extracted.loops) {
      firsts.push_back(loop.members.entities.empty() ? 0 : loop.members.edges.front().first);
      names.push_back(loop.members.edges.front().second);
    }
    return std::unexpected(problem(
        K::several_loops, firsts,
        fmt::format("The section is {} closed loops (through {}): a turned section is one "
                    "closed loop. Delete or join the others.",
                    extracted.loops.size(), join_with_and(names))));
  }
  const LoopMembers& members = extracted.loops.front().members;
  // Multiplying x by the side mirrors a section drawn on the left, so that the diameters come out
  // positive: x = -10 mm becomes 10 · 2 = 20 mm. Mirroring also flips the direction of the loop,
  // which is why the direction is tested only afterwards.
  const int side = section_side(sketch);
  std::vector<solids::Vertex> v;
  // Runs in step with the vertices, so an index reported by the section check leads back to the
  // point to highlight. Anything that reorders one list must reorder the other.
  std::vector<EntityId> corner_of;  // the point entity of each vertex
  for (std::size_t i = 0; i < members.corners.size(); ++i) {
    const auto at = point_position(sketch, members.corners[i]);
    if (!at) continue;
    v.push_back({side * at->x * 2, at->y, members.edges[i].second});
    corner_of.push_back(members.corners[i].id);
  }
  if (v.size() > kMaxTurnedVertices) {
    return std::unexpected(
        problem(K::too_many_vertices, {},
                fmt::format("The section has {} corners: a turned section has at most {}.",
                            v.size(), kMaxTurnedVertices),
                v.size()));
  }
  // Counter-clockwise in the (d, z) half-plane: reversed, each vertex starts the edge that ended
  // at it.
  if (twice_area(v) < 0) {
    // With four corners, new vertex 0 is old vertex 3. Its edge now runs to old vertex 2, which is
    // the edge old vertex 2 used to start, so the name comes from one position earlier. For old
    // vertex 0 the added n makes the index wrap to 3 instead of going below zero.
    const std::size_t n = v.size();
    std::vector<solids::Vertex> r(n);
    std::vector<EntityId> rc(n);
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t from = n - 1 - k;
      r[k] = {v[from].diameter_nm, v[from].z_nm, v[(from + n - 1) % n].edge_id};
      rc[k] = corner_of[from];
    }
    v = std::move(r);
    corner_of = std::move(rc);
  }
  // Finds the line by its edge name rather than by position, because the vertices may have been
  // reversed while the member list was not. Returns 0 when no name matches, and the conversion to
  // a sketch problem drops such zeros.
  const auto edge_entity = [&](std::size_t i) -> EntityId {
    for (const LoopEdge& e : members.edges) {
      if (e.second == v[i % v.size()].edge_id) return e.first;
    }
    return 0;
  };
  auto prepared = solids::check_dz_section(solids::Section{v});
  if (!prepared) {
    const solids::SectionError& e = prepared.error();
    using SK = solids::SectionErrorKind;
    // The reported index is used for lookups in both lists, so it is held to the last corner at
    // most.
    const std::size_t at = std::min(e.vertex, v.size() - 1);
    switch (e.kind) {
      case SK::lone_axis_vertex:
        return std::unexpected(problem(
            K::axis_edge_not_closing, {corner_of[at]},
            fmt::format("{} touches the axis without an edge along it: the section meets the "
                        "axis along one closing edge, or not at all.",
                        point_name(corner_of[at]))));
      case SK::second_axis_run:
        return std::unexpected(problem(
            K::axis_edge_not_closing, {edge_entity(at)},
            fmt::format("{} lies on the axis but does not close the section: the section meets "
                        "the axis along one closing edge only.",
                        v[at].edge_id)));
      // The ring check reports two edges when they cross or meet. Its other failures have no pair
      // of lines to name, so they are reported for the section as a whole.
      case SK::ring: {
        const profiles::ProfileError& ring = e.ring;
        if (ring.kind == profiles::ProfileErrorKind::crossing) {
          const EntityId a = edge_entity(ring.a);
          const EntityId b = edge_entity(ring.b);
          return std::unexpected(problem(
              K::crossing_edges, {std::min(a, b), std::max(a, b)},
              fmt::format("{} and {} cross or meet: a turned section is one loop that does not "
                          "touch itself.",
                          line_name(std::min(a, b)), line_name(std::max(a, b)))));
        }
        return std::unexpected(problem(
            K::crossing_edges, {},
            "The section encloses no area or repeats a corner: draw it as one simple closed "
            "loop."));
      }
      case SK::volume_sum:
        return std::unexpected(problem(K::volume_out_of_range, {},
                                       "The turned solid's volume is beyond what the revolve "
                                       "sums exactly: make the part smaller."));
      case SK::too_many_vertices:
        return std::unexpected(
            problem(K::too_many_vertices, {},
                    fmt::format("A turned section has at most {} corners.", kMaxTurnedVertices),
                    v.size()));
      // Both kinds concern a single corner and share one message, which states the diameter limit
      // and the height limit together.
      case SK::coordinate_range:
      case SK::negative_diameter:
        return std::unexpected(problem(
            K::diameter_too_large, {corner_of[at]},
            fmt::format("{} lies beyond the revolve's range: diameters up to {} and positions "
                        "along the axis within ±1,000,000 mm.",
                        point_name(corner_of[at]), diameter_text(kMaxTurnedDiameter))));
      // No wording of their own: these leave the switch and get the general message below it.
      case SK::too_few_vertices:
      case SK::length_mismatch:
      case SK::invalid_edge_id:
        break;
    }
    return std::unexpected(problem(K::crossing_edges, {},
                                   "The section is not a loop the revolve can turn."));
  }
  // Corners on the axis need no ring of mesh points, so only those off it are counted. The segment
  // count of the largest diameter is used for each of them: a shaft with 12 corners, two of them
  // on the axis, needs 10 times the count for its largest diameter.
  std::int64_t largest = 0;
  std::size_t off_axis = 0;
  for (const solids::Vertex& x : prepared->vertices) {
    largest = std::max(largest, x.diameter_nm);
    if (x.diameter_nm != 0) ++off_axis;
  }
  const std::uint64_t ring_points =
      std::uint64_t{solids::revolve_segment_count(largest)} * off_axis;
  if (ring_points > solids::kRevolveMaxRingPoints) {
    return std::unexpected(problem(
        K::too_many_ring_points, {},
        fmt::format("The turned mesh would need {} ring points, above {}: {} corners off the "
                    "axis at up to {}. Use fewer corners or a smaller largest diameter.",
                    ring_points, solids::kRevolveMaxRingPoints, off_axis,
                    diameter_text(static_cast<std::uint64_t>(largest))),
        ring_points));
  }
  // The vertices are moved out of the check's result, so nothing may read them from there
  // afterwards.
  return TurnedSection{solids::Section{std::move(prepared->vertices)}, prepared->coefficient};
}

// Zeros stand for lines that were not found and would point at nothing. Sorting has to come before
// the removal of duplicates, which only compares neighbours: 7, 0, 5, 7 becomes 5, 7.
SketchProblem turned_sketch_problem(const TurnedError& p) {
  std::vector<EntityId> entities = p.entities;
  std::erase(entities, EntityId{0});
  std::ranges::sort(entities);
  const auto [first, last] = std::ranges::unique(entities);
  entities.erase(first, last);
  std::vector<std::string> edges;
  return {LoopProblem::turned_section, std::move(entities), std::move(edges), p.message, 0};
}

// Works in integers throughout, so the last decimal does not depend on floating point. For the
// coefficient 75000 · 10^18 the volume is 6250π mm³, which prints as 19,634.954085 mm³.
std::string turned_volume_text(profiles::UInt128 coefficient) {
  // round(π · c / (12 · 10^12)) in units of 10^-6 mm³, half up.
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, 62);
  // Numerator and denominator are both doubled, so that adding half the denominator before the
  // truncating division rounds half up without a fraction.
  const mpz_class den = mpz_class(24'000'000'000'000UL) * scale;
  const mpz_class num = 2 * pi_numerator() * to_mpz(coefficient) + den / 2;
  const mpz_class units = num / den;
  std::string digits = units.get_str();
  // At least seven digits are needed to leave one before the decimal point: 5 units become 0000005
  // and print as 0.000005.
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  const std::string whole = digits.substr(0, digits.size() - 6);
  return grouped(whole) + "." + digits.substr(digits.size() - 6) + " mm³";
}

// The coefficient counts twelfths of a cubic nanometre, and a cubic millimetre holds 10^18 of
// those. Reducing the fraction is what makes the whole-number case recognisable: 75000 · 10^18
// gives 6250π mm³, and 10^18 gives 1/12π mm³.
std::string turned_volume_pi_text(profiles::UInt128 coefficient) {
  mpq_class v(to_mpz(coefficient), mpz_class("12000000000000000000"));
  v.canonicalize();
  if (v.get_den() == 1) return v.get_num().get_str() + "π mm³";
  return v.get_num().get_str() + "/" + v.get_den().get_str() + "π mm³";
}

// Cuts a corner by moving its point along the first line, adding a second point on the other line
// and joining the two. Without a second distance both legs get the first one. Which line counts as
// first follows the order of the entities in the sketch, not the direction of the loop.
std::expected<PartSketch, TurnedError> chamfer_corner(const PartSketch& sketch, EntityId corner,
                                                        std::uint64_t first_nm,
                                                        std::optional<std::uint64_t> second_nm) {
  const std::string corner_name = point_name(corner);
  const Entity* point = find_entity(sketch, corner);
  std::vector<EntityId> lines;
  for (const Entity& e : sketch.entities) {
    if (const auto* l = std::get_if<Line>(&e.shape); l != nullptr &&
                                                     (l->start == corner || l->end == corner)) {
      lines.push_back(e.id);
    }
  }
  // A curve that uses the point, even as an arc's centre, would be changed when the point moves,
  // so such a point is refused.
  const bool curve_uses = std::ranges::any_of(sketch.curves, [&](const CurveEntity& c) {
    if (const auto* a = std::get_if<Arc>(&c.shape)) {
      return a->center == corner || a->start == corner || a->end == corner;
    }
    const auto& s = std::get<Slot>(c.shape);
    return s.end0 == corner || s.end1 == corner;
  });
  // The test for a missing entity must come first, because the kind is read through the same
  // pointer. Later code reads the entity as a point and uses exactly two lines, relying on this
  // check.
  if (point == nullptr || point->kind() != EntityKind::point || lines.size() != 2 ||
      line_ends_at(sketch.entities, corner) != 2 || curve_uses) {
    return std::unexpected(problem(
        K::chamfer_not_a_corner, {corner},
        fmt::format("{} is no corner of two lines: a chamfer breaks the corner where two section "
                    "lines meet.",
                    corner_name)));
  }
  const std::uint64_t second = second_nm.value_or(first_nm);
  if (first_nm == 0 || second == 0) {
    return std::unexpected(
        problem(K::chamfer_zero, {corner}, "A chamfer needs distances above zero."));
  }
  // The corner's point is about to move, so a relation that refers to it might no longer hold. The
  // chamfer is refused instead, naming the first relation found.
  const PointRef ref = PointRef::point(corner);
  for (const SketchRelation& r : sketch.relations) {
    const auto bound = relation_points(r);
    if (std::ranges::find(bound, ref) != bound.end()) {
      return std::unexpected(problem(
          K::chamfer_bound, {corner, r.id},
          fmt::format("{} cannot be chamfered: {} binds it. Delete {} first, then dimension the "
                      "chamfer's ends.",
                      corner_name, relation_name(r.id), relation_name(r.id))));
    }
  }
  for (const CurveRelation& r : sketch.curve_relations) {
    if (const auto* c = std::get_if<Coincident>(&r.kind); c != nullptr && (c->a == ref || c->b == ref)) {
      return std::unexpected(problem(
          K::chamfer_bound, {corner, r.id},
          fmt::format("{} cannot be chamfered: {} binds it. Delete {} first.", corner_name,
                      relation_name(r.id), relation_name(r.id))));
    }
  }
  // The chamfer adds two entities, a point and a line, and uses two numbers, so both limits need
  // room for two.
  if (sketch.entities.size() + 2 > kMaxEntities || sketch.last_id + 2 > kMaxLastId) {
    return std::unexpected(problem(K::sketch_full, {corner},
                                   fmt::format("{} cannot be chamfered: Sketch1 is full.",
                                               corner_name)));
  }
  const Position at = std::get<Point>(point->shape).at;
  // The far end of each line and the point `distance` from the corner towards it.
  struct Leg {
    EntityId line = 0;
    EntityId far = 0;
    Position to{};
  };
  std::array<Leg, 2> legs{};
  const std::array<std::uint64_t, 2> distance{first_nm, second};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& l = std::get<Line>(find_entity(sketch, lines[i])->shape);
    const EntityId far = l.start == corner ? l.end : l.start;
    const Position p = std::get<Point>(find_entity(sketch, far)->shape).at;
    // The coordinates are converted before they are subtracted, so the difference cannot overflow.
    // The new point is the corner plus the distance along the unit direction, rounded to whole
    // nanometres: from (0, 0) towards (30, 40) mm, a distance of 5 mm gives 5 · 30 / 50 = 3 and 5
    // · 40 / 50 = 4 mm.
    const long double dx = static_cast<long double>(p.x) - static_cast<long double>(at.x);
    const long double dy = static_cast<long double>(p.y) - static_cast<long double>(at.y);
    const long double length = std::hypot(dx, dy);
    const long double d = static_cast<long double>(distance[i]);
    const Position to{at.x + static_cast<std::int64_t>(std::llround(d * dx / length)),
                      at.y + static_cast<std::int64_t>(std::llround(d * dy / length))};
    // Rounding can reach the far end even when the distance is shorter. With the far end 1 nm away
    // on both axes the length is about 1.41, and a distance of 1 gives 0.71 on each axis, which
    // rounds to 1. The line would then have two ends at one place.
    if (d >= length || to == p) {
      return std::unexpected(problem(
          K::chamfer_too_long, {corner, lines[i]},
          fmt::format("The chamfer does not fit: {} mm along {}, which is {} mm long.",
                      ui::length_mm_text(distance[i]), line_name(lines[i]),
                      ui::length_mm_text(static_cast<std::uint64_t>(std::llround(length)))),
          static_cast<std::uint64_t>(std::llround(length))));
    }
    legs[i] = {lines[i], far, to};
  }
  PartSketch out = sketch;
  const EntityId new_point = sketch.last_id + 1;
  const EntityId new_line = sketch.last_id + 2;
  // The first line is not edited: it keeps the corner point and gets shorter as that point moves.
  // Chamfering (10, 0) mm by 1 mm, with lines to (0, 0) and then (10, 30), moves the corner to (9,
  // 0) and puts the new point at (10, 1).
  set_entity_shape(out.entities, corner, Point{legs[0].to});
  // Only the end that touched the corner is replaced, so the line keeps its direction and its far
  // point.
  Line second_line = std::get<Line>(find_entity(sketch, legs[1].line)->shape);
  (second_line.start == corner ? second_line.start : second_line.end) = new_point;
  set_entity_shape(out.entities, legs[1].line, second_line);
  out.entities.push_back(Entity{new_point, Point{legs[1].to}});
  out.entities.push_back(Entity{new_line, Line{corner, new_point}});
  // The line has the higher of the two new numbers, so the counter ends on it and the entities
  // stay in creation order.
  out.last_id = new_line;
  return out;
}

// The axis is at x = 0, so an X distance with the origin at one end is a radius and can be shown
// as a diameter. The origin may be either end, but not both.
bool is_diameter_dimension(const PartSketch& sketch, const SketchRelation& relation) noexcept {
  if (!sketch.centerline) return false;
  const auto* d = std::get_if<Distance>(&relation.kind);
  return d != nullptr && d->axis == Axis::x && d->from != d->to &&
         (d->from == PointRef::origin() || d->to == PointRef::origin());
}

// Doubling fits for all offsets except the smallest signed value, whose magnitude of 2^63 is
// replaced by the largest unsigned value instead of wrapping to 0.
std::uint64_t diameter_of_offset(std::int64_t offset_nm) noexcept {
  const std::uint64_t m = magnitude(offset_nm);
  return m > std::numeric_limits<std::uint64_t>::max() / 2
             ? std::numeric_limits<std::uint64_t>::max()
             : 2 * m;
}

// The reverse of the function above for a value typed by the user. The current offset supplies the
// sign, so the point stays on its side: Ø20 mm on an offset of -8 mm gives -10 mm. A current
// offset of zero gives a positive result.
std::expected<std::int64_t, TurnedError> offset_of_diameter(std::uint64_t diameter_nm,
                                                              std::int64_t current_offset_nm) {
  if (diameter_nm == 0 || diameter_nm > 2 * static_cast<std::uint64_t>(kMaxOffset)) {
    return std::unexpected(problem(
        K::diameter_out_of_range, {},
        fmt::format("{} is out of range: a diameter is above 0 and at most {}.",
                    diameter_text(diameter_nm),
                    diameter_text(2 * static_cast<std::uint64_t>(kMaxOffset))),
        diameter_nm));
  }
  // Halving 20,000,001 nm would drop the last half nanometre and the dimension would read back as
  // 20,000,000, so odd values are refused rather than rounded.
  if (diameter_nm % 2 != 0) {
    return std::unexpected(problem(
        K::odd_diameter, {},
        fmt::format("{} cannot be set: a diameter is a whole even number of nanometres, so that "
                    "its radius is a whole nanometre.",
                    diameter_text(diameter_nm)),
        diameter_nm));
  }
  const auto half = static_cast<std::int64_t>(diameter_nm / 2);
  return current_offset_nm < 0 ? -half : half;
}

std::string diameter_text(std::uint64_t diameter_nm) {
  return "Ø" + ui::length_mm_text(diameter_nm) + " mm";
}

std::string turned_feature_refusal_text(std::string_view feature) {
  return feature_error_text(
      FeatureError{FeatureErrorKind::turned_part, std::string(feature), {}, 0});
}

}  // namespace hv::sketch
