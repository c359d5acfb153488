/*
 * Solves sketches that contain arcs and slots, and provides the edits that add, change, drag or
 * delete those curves and their relations. Each edit works on a copy and returns the solved
 * sketch, so a refusal leaves the caller's sketch as it was. Edits other than deletion end in
 * accept, which passes the old sketch's drawing to the new solve. solve_arc_sketch builds the
 * solver input, solves it, makes the prism of a closed drawing, writes arc centres back and checks
 * tangents exactly. Entities, curves and relations share the counter last_id, and lookups and
 * duplicate checks rely on lists in number order.
 */
#include "workbench/sketch/arcs.hpp"

#include <fmt/format.h>
#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "compute/jobs/sketch.hpp"
#include "workbench/sketch/names.hpp"

namespace hv::sketch {
namespace {

namespace cr = jobs::relations;
using driving::ArcCurve;
using driving::DrawingElement;
using driving::DrivingArcsError;

// One millimetre in nanometres. solve_arc_sketch uses it when the caller passes depth 0; accept
// and delete_curve_item pass it themselves, as they return just the solved sketch and drop the
// solid.
constexpr std::uint64_t kDefaultDepthNm = 1'000'000;

// Wraps a finished sentence as a refusal: the kind solver_text marks the error and the whole text
// travels in the field first.
SketchError refusal(std::string sentence) {
  SketchError e = sketch_error(SketchErrorKind::refused);
  e.refusal.kind = SolverErrorKind::solver_text;
  e.refusal.first = std::move(sentence);
  return e;
}

std::string point_name(EntityId id) { return point_ref_name(PointRef::point(id)); }
std::string line_name(EntityId id) { return entity_name(EntityKind::line, id); }
std::string arc_name(EntityId id) { return fmt::format("A{}", id); }
std::string slot_name(EntityId id) { return fmt::format("S{}", id); }

// Null means either that no curve has this number or that the curve is a slot, so callers can
// treat both as "not an arc". The pointer leads into sketch.curves and dies when that vector grows
// or loses an element.
const Arc* find_arc(const PartSketch& sketch, EntityId id) {
  const CurveEntity* c = find_curve(sketch, id);
  return c != nullptr ? std::get_if<Arc>(&c->shape) : nullptr;
}

const Line* find_line(const PartSketch& sketch, EntityId id) {
  const Entity* e = find_entity(sketch, id);
  return e != nullptr ? std::get_if<Line>(&e->shape) : nullptr;
}

std::optional<Position> point_at(const PartSketch& sketch, EntityId id) {
  return point_position(sketch, PointRef::point(id));
}

bool is_point_entity(const PartSketch& sketch, EntityId id) {
  const Entity* e = find_entity(sketch, id);
  return e != nullptr && e->kind() == EntityKind::point;
}

// The point where the line and the arc meet, and the line's other end; none when they share no
// end or both.
struct TangentPoint {
  EntityId shared = 0;
  EntityId line_other = 0;
  // True when the shared point is the arc's start. arc_drawing_input reads it to choose between
  // TangentFrom and TangentTo.
  bool at_start = false;
};

std::optional<TangentPoint> tangent_point(const Line& line, const Arc& arc) {
  const auto on_arc = [&](EntityId p) { return p == arc.start || p == arc.end; };
  if (on_arc(line.start) == on_arc(line.end)) return std::nullopt;
  const EntityId shared = on_arc(line.start) ? line.start : line.end;
  const EntityId other = shared == line.start ? line.end : line.start;
  return TangentPoint{shared, other, shared == arc.start};
}

// Every point reference a relation of either list names.
std::set<PointRef> bound_points(const PartSketch& sketch) {
  // Tangent relations add nothing to this set. That matters to defining_tangent, which takes a
  // centre found here as fixed by something else: if a tangent counted as a binding, it would rule
  // itself out.
  std::set<PointRef> out;
  for (const SketchRelation& r : sketch.relations) {
    for (const PointRef& p : relation_points(r)) out.insert(p);
  }
  for (const CurveRelation& r : sketch.curve_relations) {
    if (const auto* c = std::get_if<Coincident>(&r.kind)) {
      out.insert(c->a);
      out.insert(c->b);
    } else if (const auto* c = std::get_if<Concentric>(&r.kind)) {
      // Each side may be an arc or a circle, and centre_ref turns both into a point reference: an
      // arc's centre is a point entity of its own, a circle's is a reference to the circle. A
      // number that is neither adds nothing.
      for (const EntityId id : {c->a, c->b}) {
        if (const auto ref = centre_ref(sketch, id)) out.insert(*ref);
      }
    } else if (const auto* rad = std::get_if<Radius>(&r.kind)) {
      // A radius holds the arc's centre relative to its ends, so the centre counts as bound and
      // the arc is then drawn from its centre instead of from a tangent.
      if (const Arc* arc = find_arc(sketch, rad->arc)) out.insert(PointRef::point(arc->center));
    }
  }
  return out;
}

// How many entity and curve ends use the point besides `except`'s centre.
std::size_t point_uses(const PartSketch& sketch, EntityId point) {
  // Counts uses, not users: a point that serves two lines and one arc gives 3. An arc's own centre
  // counts once for that arc, and callers must allow for it. Circles add nothing, as they store
  // their centre as a position and not as a point number.
  std::size_t n = line_ends_at(sketch.entities, point);
  for (const CurveEntity& c : sketch.curves) {
    if (const auto* a = std::get_if<Arc>(&c.shape)) {
      n += static_cast<std::size_t>(a->center == point) + (a->start == point) + (a->end == point);
    } else if (const auto* s = std::get_if<Slot>(&c.shape)) {
      n += static_cast<std::size_t>(s->end0 == point) + (s->end1 == point);
    }
  }
  return n;
}

// The tangent that fixes an arc's curve: the first by number, when no relation binds the arc's
// centre and nothing else uses it.
std::optional<std::pair<EntityId, TangentPoint>> defining_tangent(const PartSketch& sketch,
                                                                  EntityId arc_id, const Arc& arc,
                                                                  const std::set<PointRef>& bound) {
  // The arc itself accounts for one use of its centre, hence the comparison with 1 and not 0. A
  // second use, such as a line ending there, means that moving the centre to suit the tangent
  // would drag other geometry along, so the arc keeps its centre as given.
  if (bound.contains(PointRef::point(arc.center)) || point_uses(sketch, arc.center) > 1) {
    return std::nullopt;
  }
  // The first usable tangent in list order wins, and the list runs by number. Further tangents on
  // the same arc do not shape it; check_tangents tests them on the solved points.
  for (const CurveRelation& r : sketch.curve_relations) {
    const auto* t = std::get_if<Tangent>(&r.kind);
    if (t == nullptr || t->arc != arc_id) continue;
    const Line* line = find_line(sketch, t->line);
    if (line == nullptr) continue;
    if (const auto at = tangent_point(*line, arc)) return std::pair{r.id, *at};
  }
  return std::nullopt;
}

std::string mm(std::uint64_t nm) { return ui::format_mm(static_cast<std::int64_t>(nm)); }

// The structural checks of the curves and the curve relations, in number order.
std::expected<void, SketchError> check_curves(const PartSketch& sketch) {
  // Every later step leans on these checks: add_curve_constraints and check_tangents dereference
  // the results of find_arc, find_line, point_at and centre_ref without testing them. A check
  // dropped here turns a refusal into a null dereference there.
  for (const CurveEntity& c : sketch.curves) {
    if (const auto* a = std::get_if<Arc>(&c.shape)) {
      for (const EntityId p : {a->center, a->start, a->end}) {
        if (!is_point_entity(sketch, p)) {
          return std::unexpected(
              refusal(fmt::format("{} names {}, which is not a point.", arc_name(c.id), p)));
        }
      }
      // Points are compared by number, not by position. Two positions that take_point resolves to
      // one point therefore end up here, for example when an arc is added with its start on its
      // centre.
      if (a->start == a->end || a->center == a->start || a->center == a->end) {
        return std::unexpected(refusal(
            fmt::format("{} needs three different points: its centre, its start and its end.",
                        arc_name(c.id))));
      }
    } else if (const auto* s = std::get_if<Slot>(&c.shape)) {
      for (const EntityId p : {s->end0, s->end1}) {
        if (!is_point_entity(sketch, p)) {
          return std::unexpected(
              refusal(fmt::format("{} names {}, which is not a point.", slot_name(c.id), p)));
        }
      }
      if (s->end0 == s->end1) {
        return std::unexpected(
            refusal(fmt::format("{} needs two different end centres.", slot_name(c.id))));
      }
      if (s->width_nm < kMinSlotWidth) {
        return std::unexpected(
            refusal(fmt::format("{} cannot be narrower than 0.02 mm: {} mm asked for.",
                                slot_name(c.id), mm(s->width_nm))));
      }
      if (s->width_nm > kMaxDiameter) {
        return std::unexpected(
            refusal(fmt::format("{} cannot be wider than 2,000,000 mm.", slot_name(c.id))));
      }
      const auto p0 = point_at(sketch, s->end0);
      const auto p1 = point_at(sketch, s->end1);
      // Sharing one coordinate is enough: centres at (15, 0) and (25, 0) pass because y agrees,
      // while (0, 0) and (3, 4) are refused. The vertical flag given to DrivenSlot depends on
      // this, since it can express just two directions.
      if (p0 && p1 && p0->x != p1->x && p0->y != p1->y) {
        return std::unexpected(refusal(fmt::format(
            "{} must run horizontally or vertically: its end centres {} and {} share neither x "
            "nor y.",
            slot_name(c.id), point_name(s->end0), point_name(s->end1))));
      }
    }
  }
  // Relations come after the curves because they build on them: once this loop starts, the points
  // of each arc and slot are known to be point entities.
  for (const CurveRelation& r : sketch.curve_relations) {
    const std::string name = relation_name(r.id);
    if (const auto* t = std::get_if<Tangent>(&r.kind)) {
      const Line* line = find_line(sketch, t->line);
      const Arc* arc = find_arc(sketch, t->arc);
      if (line == nullptr || arc == nullptr) {
        return std::unexpected(refusal(
            fmt::format("{} cannot hold: a Tangent relation joins a line and an arc.", name)));
      }
      // A tangent is accepted only where line and arc share exactly one end by number. Two
      // separate points at the same position do not count as shared.
      const auto at = tangent_point(*line, *arc);
      if (!at) {
        return std::unexpected(refusal(
            fmt::format("{} cannot hold: {} and {} share no end point where they could touch.",
                        name, line_name(t->line), arc_name(t->arc))));
      }
      for (const CurveRelation& other : sketch.curve_relations) {
        // The list is in number order, so the scan stops at the relation itself and looks at
        // earlier ones alone. The newer relation is thus the one refused, and the sentence names
        // the older one it repeats. The radius check below works the same way.
        if (other.id >= r.id) break;
        const auto* o = std::get_if<Tangent>(&other.kind);
        if (o != nullptr && o->arc == t->arc && o->line == t->line) {
          return std::unexpected(refusal(fmt::format(
              "{} repeats {}: the sketch would be over-defined.", name, relation_name(other.id))));
        }
      }
    } else if (const auto* c = std::get_if<Coincident>(&r.kind)) {
      if (!point_exists(sketch, c->a) || !point_exists(sketch, c->b)) {
        return std::unexpected(refusal(fmt::format("{} names a point the sketch lacks.", name)));
      }
      if (c->a == c->b) {
        return std::unexpected(refusal(
            fmt::format("{} would make {} coincide with itself.", name, point_ref_name(c->a))));
      }
    } else if (const auto* c = std::get_if<Concentric>(&r.kind)) {
      const auto ca = centre_ref(sketch, c->a);
      const auto cb = centre_ref(sketch, c->b);
      if (!ca || !cb) {
        return std::unexpected(
            refusal(fmt::format("{} cannot hold: Concentric joins two arcs or circles.", name)));
      }
      // Two arcs drawn on one centre point, or an arc paired with itself, give the same reference
      // on both sides. A coincidence of a point with itself would constrain nothing.
      if (*ca == *cb) {
        return std::unexpected(
            refusal(fmt::format("{} is over-defined: the two already share the centre {}.", name,
                                point_ref_name(*ca))));
      }
    } else if (const auto* rad = std::get_if<Radius>(&r.kind)) {
      const Arc* arc = find_arc(sketch, rad->arc);
      if (arc == nullptr) {
        return std::unexpected(refusal(fmt::format("{} needs an arc to dimension.", name)));
      }
      // The shared limits are diameters, so they are halved for a radius. set_radius does no range
      // check of its own and relies on this one.
      if (rad->radius_nm < kMinDiameter / 2 || rad->radius_nm > kMaxDiameter / 2) {
        return std::unexpected(
            refusal(fmt::format("{} must lie between 0.01 mm and 1,000,000 mm: R {} mm asked for.",
                                name, mm(rad->radius_nm))));
      }
      for (const CurveRelation& other : sketch.curve_relations) {
        if (other.id >= r.id) break;
        const auto* o = std::get_if<Radius>(&other.kind);
        if (o != nullptr && o->arc == rad->arc) {
          return std::unexpected(
              refusal(fmt::format("{} is over-defined: {} already dimensions the radius of {}.",
                                  name, relation_name(other.id), arc_name(rad->arc))));
        }
      }
      const auto c = point_at(sketch, arc->center);
      const auto s = point_at(sketch, arc->start);
      const auto e = point_at(sketch, arc->end);
      // An end is aligned when it shares x or y with the centre. add_curve_constraints can express
      // a radius only as an offset along one axis, so at least one end must lie straight above,
      // below, left or right of the centre.
      const auto aligned = [&](const std::optional<Position>& p) {
        return c && p && (p->x == c->x || p->y == c->y);
      };
      // One aligned end suffices. With the centre at (0, 0), a start at (0, 10) and an end at (8,
      // 6), the start carries the dimension and the end gets no constraint from this relation.
      if (!aligned(s) && !aligned(e)) {
        return std::unexpected(refusal(fmt::format(
            "{} needs the centre of {} and one of its ends on a horizontal or vertical line.", name,
            arc_name(rad->arc))));
      }
    }
  }
  return {};
}

// The solver constraints of the curve relations, appended to the sketch's own.
void add_curve_constraints(const PartSketch& sketch, jobs::Sketch& out) {
  // Remembers whether a coincidence names the origin, since the base sketch holds an origin point
  // only if something there needed it. The other curve relations cannot name it: they refer to
  // arcs, circles and lines.
  bool origin = false;
  for (const CurveRelation& r : sketch.curve_relations) {
    const std::string name = relation_name(r.id);
    if (const auto* c = std::get_if<Coincident>(&r.kind)) {
      out.constraints.push_back({name, cr::Coincident{point_ref_name(c->a), point_ref_name(c->b)}});
      origin = origin || c->a == PointRef::origin() || c->b == PointRef::origin();
    } else if (const auto* c = std::get_if<Concentric>(&r.kind)) {
      // Concentric has no constraint of its own in the solver and becomes a coincidence of the two
      // centres. The dereferences are covered by check_curves, which refuses a side that has no
      // centre.
      out.constraints.push_back({name, cr::Coincident{point_ref_name(*centre_ref(sketch, c->a)),
                                                      point_ref_name(*centre_ref(sketch, c->b))}});
    } else if (const auto* rad = std::get_if<Radius>(&r.kind)) {
      const Arc& arc = *find_arc(sketch, rad->arc);
      const Position c = *point_at(sketch, arc.center);
      const auto r_nm = static_cast<std::int64_t>(rad->radius_nm);
      // Each aligned end yields two constraints, named after the relation and the end so that
      // their names stay distinct: one keeps the end on its axis through the centre, the other
      // sets the distance along that axis.
      for (const auto& [end, label] : {std::pair{arc.start, "start"}, std::pair{arc.end, "end"}}) {
        const Position p = *point_at(sketch, end);
        const std::string id = fmt::format("{}.{}", name, label);
        const std::string cn = point_name(arc.center);
        const std::string pn = point_name(end);
        // The offset is signed, and its sign comes from where the end lies now, so changing the
        // radius does not flip the arc. For a centre at (0, 0), a start at (0, 10 mm) and an end
        // at (0, -10 mm), a radius of 12 mm gives y offsets of +12,000,000 and -12,000,000 nm.
        if (p.x == c.x) {
          out.constraints.push_back({id + ".x", cr::Vertical{cn, pn}});
          out.constraints.push_back(
              {id, cr::Offset{jobs::Axis::y, cn, pn, p.y < c.y ? -r_nm : r_nm}});
        } else if (p.y == c.y) {
          out.constraints.push_back({id + ".y", cr::Horizontal{cn, pn}});
          out.constraints.push_back(
              {id, cr::Offset{jobs::Axis::x, cn, pn, p.x < c.x ? -r_nm : r_nm}});
        }
      }
    }
  }
  const std::string origin_name = point_ref_name(PointRef::origin());
  // The point is added just once: if the entities' own relations already brought the origin in, a
  // second point with the same name would clash with it.
  if (origin &&
      std::ranges::none_of(out.points, [&](const jobs::Point& p) { return p.id == origin_name; })) {
    out.points.push_back({origin_name, {0, 0}});
    // The added origin is an ordinary solver point until both its axes are fixed at 0. Without
    // these two constraints the solver could satisfy the coincidence by moving the origin to the
    // other point.
    out.constraints.push_back({"origin.x", cr::Fixed{jobs::Axis::x, origin_name, 0}});
    out.constraints.push_back({"origin.y", cr::Fixed{jobs::Axis::y, origin_name, 0}});
  }
}

// The name of the element or wall at `index` of the first ring whose path fails with `error`.
std::optional<std::pair<std::string, std::string>> crossing_names(
    const driving::DrivingDrawing& input, const curves::PathError& error) {
  // The error carries positions within a ring but not which ring, so the rings are rebuilt from
  // the same input and drawn again until one fails with an equal error.
  const auto graph = driving::build_drawing_graph(input.sketch, input.elements);
  if (!graph) return std::nullopt;
  driving::SolvedPointMap positions;
  // Uses the positions of the solver input, as they were before the solve.
  for (const jobs::Point& p : input.sketch.points) positions[p.id] = {p.xy_nm[0], p.xy_nm[1]};
  driving::CurveMap curves;
  for (const DrawingElement& e : input.elements) {
    if (e.curve) curves.emplace(e.id, *e.curve);
  }
  for (const driving::DrawnRing& ring : graph->rings) {
    const auto path = driving::drawn_ring_path(ring.steps, positions, curves);
    if (path) continue;
    const auto* bad = std::get_if<DrivingArcsError::BadPath>(&path.error());
    if (bad == nullptr || bad->error != error) continue;
    // Both indices must refer to steps of this ring before they can be turned into names. If they
    // do not, the search moves on to the next ring, and without a match the caller falls back to a
    // sentence that names no edge.
    if (error.index < ring.steps.size() && error.other < ring.steps.size()) {
      return std::pair{ring.steps[error.index].element, ring.steps[error.other].element};
    }
  }
  return std::nullopt;
}

std::string path_error_sentence(const driving::DrivingDrawing& input,
                                const curves::PathError& error) {
  using K = curves::PathErrorKind;
  if (error.code == K::crossing || error.code == K::overlap) {
    // The names are a bonus: rebuilding the rings can fail to find the pair, and the general
    // sentence below then serves instead.
    if (const auto names = crossing_names(input, error)) {
      return fmt::format("{} crosses {}: the edges of a loop meet only at their ends.",
                         names->first, names->second);
    }
    return "An arc crosses another edge of its loop: the edges of a loop meet only at their ends.";
  }
  return fmt::format("The loop cannot be drawn ({}).", curves::debug_text(error));
}

std::string edge_sentence(const std::string& element, const curves::PathError& error) {
  using K = curves::PathErrorKind;
  switch (error.code) {
    case K::off_circle:
      return fmt::format("{} cannot be drawn: its end is not as far from its centre as its start.",
                         element);
    // Both codes share one sentence, because for the user they have the same cause: no circle
    // passes through the two ends and touches the line.
    case K::zero_tangent:
    case K::no_circle:
      return fmt::format(
          "The tangent of {} cannot hold: its ends and the line it touches leave no arc between "
          "them.",
          element);
    case K::coincident_ends:
      return fmt::format("{} cannot be drawn: its two ends are one point.", element);
    default:
      return fmt::format("{} cannot be drawn ({}).", element, curves::debug_text(error));
  }
}

std::string prism_sentence(const solids::CurvePrismError& error) {
  // The cause sits two variants deep: a boundary error inside the prism error, and a bad path
  // inside that. Only this combination gets the plain crossing sentence; the rest keep their debug
  // text for diagnosis.
  if (const auto* b = std::get_if<curves::BoundaryError>(&error.value)) {
    if (const auto* path = std::get_if<curves::BoundaryError::BadPath>(&b->value)) {
      (void)path;
      return "An arc or slot crosses another edge of the sketch: loops may not cross or touch.";
    }
  }
  return fmt::format(
      "The arcs and slots of the sketch make no solid: loops may not cross or touch ({}).",
      solids::debug_text(error));
}

// Writes the centres of tangent arcs from their bound arcs, rounded to the nanometre.
void write_back_centres(PartSketch& sketch, std::span<const driving::BoundRing> rings) {
  // Changes the centre points in the sketch and nothing else. An arc defined by a tangent takes
  // its circle from that tangent, so its stored centre may lag behind until it is replaced here.
  for (const CurveEntity& c : sketch.curves) {
    const auto* arc = std::get_if<Arc>(&c.shape);
    if (arc == nullptr) continue;
    const curves::ArcEdge* edge = driving::find_wall_binding(rings, arc_name(c.id));
    // Arcs that are on no bound ring keep the centre they have. The test for a zero denominator
    // also protects the division below.
    if (edge == nullptr || edge->denominator == 0) continue;
    const auto round = [&](curves::i128 num) {
      // The numerators are 128 bits wide and mpz_class has no constructor for that type, so the
      // value passes through its decimal text.
      const mpz_class n(fmt::format("{}", num));
      const mpz_class d(fmt::format("{}", edge->denominator));
      // Computes floor((2n + d) / 2d), which is n/d rounded to nearest with halves going up. For
      // 7/2 this is floor(16/4) = 4, and for -7/2 it is floor(-12/4) = -3. Floor division is
      // needed here, as truncation towards zero would round negative values differently.
      mpz_class q = (2 * n + d);
      mpz_class den = 2 * d;
      mpz_fdiv_q(q.get_mpz_t(), q.get_mpz_t(), den.get_mpz_t());
      return q.get_si();
    };
    for (Entity& e : sketch.entities) {
      if (e.id == arc->center) {
        if (auto* p = std::get_if<Point>(&e.shape))
          p->at = {round(edge->center_x), round(edge->center_y)};
      }
    }
  }
}

// The tangent relations checked exactly on the solved points: (S − C)·(Q − S) = 0 with the
// shared point S, the line's other end Q and the arc's centre C.
std::expected<void, SketchError> check_tangents(const PartSketch& solved,
                                                std::span<const driving::BoundRing> rings) {
  // Needed because an arc takes its shape from at most one tangent. A second tangent on it, or one
  // on an arc drawn from its centre, has had no influence on the solve and may simply be false.
  for (const CurveRelation& r : solved.curve_relations) {
    const auto* t = std::get_if<Tangent>(&r.kind);
    if (t == nullptr) continue;
    const Arc& arc = *find_arc(solved, t->arc);
    const TangentPoint at = *tangent_point(*find_line(solved, t->line), arc);
    const Position s = *point_at(solved, at.shared);
    const Position q = *point_at(solved, at.line_other);
    mpz_class cx;
    mpz_class cy;
    // The centre is kept as a fraction with numerators cx and cy over den. A centre read from a
    // point entity is whole, so 1 stays in place for it.
    mpz_class den = 1;
    const curves::ArcEdge* edge = driving::find_wall_binding(rings, arc_name(t->arc));
    // The bound ring holds the exact centre, whereas the point entity holds it rounded to the
    // nanometre. Testing the rounded centre could reject a tangent that holds exactly.
    if (edge != nullptr) {
      cx = mpz_class(fmt::format("{}", edge->center_x));
      cy = mpz_class(fmt::format("{}", edge->center_y));
      den = mpz_class(fmt::format("{}", edge->denominator));
    } else {
      const Position c = *point_at(solved, arc.center);
      cx = c.x;
      cy = c.y;
    }
    // The whole equation is multiplied by den, which removes the fraction without changing whether
    // the result is zero. With C = (0, 10), S = (0, 0), Q = (-10, 0) and den = 1, the sum is 0 ·
    // -10 + -10 · 0 = 0, so the tangent holds. Big integers allow a comparison with exactly 0,
    // free of tolerance and overflow.
    const mpz_class dot = (mpz_class(fmt::format("{}", s.x)) * den - cx) * (q.x - s.x) +
                          (mpz_class(fmt::format("{}", s.y)) * den - cy) * (q.y - s.y);
    if (dot != 0) {
      return std::unexpected(refusal(fmt::format(
          "{} cannot hold: {} does not meet {} at right angles to its radius at {}.",
          relation_name(r.id), line_name(t->line), arc_name(t->arc), point_name(at.shared))));
    }
  }
  return {};
}

std::expected<EntityId, SketchError> next_number(PartSketch& sketch) {
  // Numbers are handed out in rising order and not reused, so an item appended with a fresh number
  // keeps its list sorted. With last_id at 28 the next item gets 29, and last_id then reads 29.
  if (sketch.last_id >= kMaxLastId)
    return std::unexpected(sketch_error(SketchErrorKind::numbers_exhausted));
  return ++sketch.last_id;
}

// Finds or creates the point at a position. The sketch passed in is changed, so callers hand over
// their working copy and discard it on an error.
std::expected<EntityId, SketchError> take_point(PartSketch& sketch, Position at) {
  if (at.x < -kMaxCoordinate || at.x > kMaxCoordinate || at.y < -kMaxCoordinate ||
      at.y > kMaxCoordinate) {
    return std::unexpected(sketch_error(SketchErrorKind::coordinate_range));
  }
  // Reusing the point at this position is what joins curves: a new arc that starts where a line
  // ends gets the line's own point number, and tangent_point looks for exactly that. It also means
  // that no capacity is needed for a point that exists already.
  if (const auto existing = point_entity_at(sketch.entities, at)) return *existing;
  // Entities and curves share one limit, so both lists count towards it.
  if (sketch.entities.size() + sketch.curves.size() >= kMaxEntities) {
    return std::unexpected(sketch_error(SketchErrorKind::sketch_full));
  }
  const auto id = next_number(sketch);
  if (!id) return std::unexpected(id.error());
  sketch.entities.push_back({*id, Point{at}});
  return *id;
}

// The solve of the edited sketch against the drawing of the sketch before the edit.
std::expected<PartSketch, SketchError> accept(const PartSketch& before, const PartSketch& after,
                                              const std::optional<SolverDrag>& drag = {}) {
  // The old sketch is solved without the drag to get the drawing that the edit is measured
  // against. If it does not solve, prev is null and the edit is judged on its own, so a sketch
  // that fails can still be edited into one that works.
  const auto previous = solve_arc_sketch(before, kDefaultDepthNm, std::nullopt, nullptr);
  const driving::Drawing* prev = previous ? &previous->drawing : nullptr;
  auto solved = solve_arc_sketch(after, kDefaultDepthNm, drag, prev);
  if (!solved) return std::unexpected(std::move(solved.error()));
  return std::move(solved->sketch);
}

std::expected<PartSketch, SketchError> add_curve(const PartSketch& sketch, PartSketch out,
                                                 CurveShape shape) {
  // Checked again although take_point has checked already: the points just added may have used the
  // last free place, and the curve needs one more.
  if (out.entities.size() + out.curves.size() >= kMaxEntities) {
    return std::unexpected(sketch_error(SketchErrorKind::sketch_full));
  }
  const auto id = next_number(out);
  if (!id) return std::unexpected(id.error());
  out.curves.push_back({*id, std::move(shape)});
  // The untouched sketch serves as the state before the edit, and the copy with its new points and
  // curve as the state after.
  return accept(sketch, out);
}

// The boundary of a closed drawing with a unique outer region: the outer ring first, the
// openings by their least start, as the outcome step orders them.
std::optional<curves::Boundary> boundary_of(const driving::Drawing& drawing, std::uint64_t depth) {
  const auto* unique = std::get_if<driving::OuterRegion::Unique>(&drawing.outer);
  if (unique == nullptr || !drawing.closed) return std::nullopt;
  // The outer region is known by its walls, so its index is found by comparing them. That index is
  // then used on the bound rings, which requires regions and rings to be in the same order.
  const auto found =
      std::ranges::find(drawing.regions, unique->walls, &driving::DrawingRegion::walls);
  if (found == drawing.regions.end()) return std::nullopt;
  // A copy, since promote_ring rearranges the rings and the caller still needs the drawing in its
  // own order.
  driving::BoundDrawing bound = *drawing.closed;
  if (const auto i = static_cast<std::size_t>(found - drawing.regions.begin()); i > 0) {
    driving::promote_ring(bound, i);
  }
  std::vector<std::vector<curves::ResolvedSpan>> rings;
  for (const driving::RingSummary& summary : bound.summaries) rings.push_back(summary.spans);
  // The code below reads the first ring and the first span of the others, so a missing ring or one
  // without spans must end the work here.
  if (rings.empty() || std::ranges::any_of(rings, [](const auto& r) { return r.empty(); })) {
    return std::nullopt;
  }
  // Sorting starts at the second ring so that the outer one stays in front. The order of the
  // openings then depends on their geometry and not on the order in which they were drawn.
  std::stable_sort(rings.begin() + 1, rings.end(), [](const auto& a, const auto& b) {
    return a.front().start_twice_nm < b.front().start_twice_nm;
  });
  curves::Boundary out{
      std::string(curves::kBoundarySchema), static_cast<std::int64_t>(depth), rings.front(), {}};
  out.openings.assign(rings.begin() + 1, rings.end());
  return out;
}

}  // namespace

// Builds a link 60 mm long and 20 mm high: two lines joined by half circles of radius 10 mm about
// (0, 0) and (40, 0), with a round hole of 8 mm at the left centre and a slot 6 mm wide between x
// = 15 and x = 25.
PartSketch reference_link_sketch() {
  constexpr std::int64_t kMm = 1'000'000;
  const auto mm = [](std::int64_t x, std::int64_t y) { return Position{x * kMm, y * kMm}; };
  PartSketch s;
  const std::pair<EntityId, Position> points[] = {
      {1, mm(0, 0)},   {2, mm(0, 10)}, {3, mm(0, -10)}, {4, mm(40, -10)},
      {5, mm(40, 10)}, {6, mm(40, 0)}, {12, mm(15, 0)}, {13, mm(25, 0)}};
  for (const auto& [id, at] : points) s.entities.push_back({id, Point{at}});
  s.entities.push_back({7, Line{3, 4}});
  s.entities.push_back({8, Line{5, 2}});
  s.entities.push_back({11, Circle{mm(0, 0), 8 * kMm}});
  // The points were added first, and two of them have higher numbers than the lines and the
  // circle, so the list must be sorted back into number order.
  std::ranges::sort(s.entities, {}, &Entity::id);
  // The outline runs counter-clockwise through points 3, 4, 5 and 2. The left arc's centre, point
  // 1, is bound by other relations, so that arc is drawn from its centre. Point 6 is bound by
  // none, so the right arc takes its circle from relation 27, the first of its two tangents;
  // relation 28 is checked after the solve.
  s.curves = {{9, Arc{1, 2, 3}}, {10, Arc{6, 4, 5}}, {14, Slot{12, 13, 6 * kMm}}};
  const PointRef p1 = PointRef::point(1);
  s.relations = {{15, Fixed{p1, Axis::x}},
                 {16, Fixed{p1, Axis::y}},
                 {17, Horizontal{PointRef::point(2), PointRef::point(5)}},
                 {18, Horizontal{PointRef::point(3), PointRef::point(4)}},
                 {19, Distance{Axis::x, PointRef::point(3), PointRef::point(4), 40 * kMm}},
                 {20, Distance{Axis::x, p1, PointRef::point(12), 15 * kMm}},
                 {21, Horizontal{p1, PointRef::point(12)}},
                 {22, Distance{Axis::x, PointRef::point(12), PointRef::point(13), 10 * kMm}}};
  s.curve_relations = {{23, Concentric{9, 11}}, {24, Radius{9, 10 * kMm}}, {25, Tangent{8, 9}},
                       {26, Tangent{7, 9}},     {27, Tangent{7, 10}},      {28, Tangent{8, 10}}};
  // Must equal the highest number used above, or next_number would hand out one that is already
  // taken.
  s.last_id = 28;
  return s;
}

std::string curve_name(const CurveEntity& curve) {
  return std::holds_alternative<Arc>(curve.shape) ? arc_name(curve.id) : slot_name(curve.id);
}

const CurveEntity* find_curve(const PartSketch& sketch, EntityId id) noexcept {
  // A binary search, so sketch.curves must be sorted by number. An unsorted list raises no error;
  // existing curves would simply not be found.
  const auto it = std::ranges::lower_bound(sketch.curves, id, {}, &CurveEntity::id);
  return it != sketch.curves.end() && it->id == id ? &*it : nullptr;
}

// Relations count as well as curves, because a coincidence can stand in a sketch that has neither
// an arc nor a slot.
bool has_curves(const PartSketch& sketch) noexcept {
  return !sketch.curves.empty() || !sketch.curve_relations.empty();
}

// The two kinds answer differently: an arc refers to a point entity that other items may share, a
// circle to its own centre. Anything else, slots included, has none, and check_curves turns that
// into a refusal.
std::optional<PointRef> centre_ref(const PartSketch& sketch, EntityId id) {
  if (const Arc* arc = find_arc(sketch, id)) return PointRef::point(arc->center);
  const Entity* e = find_entity(sketch, id);
  if (e != nullptr && e->kind() == EntityKind::circle) return PointRef::center(id);
  return std::nullopt;
}

std::string curve_relation_kind_name(const CurveRelation& relation) {
  constexpr std::array<std::string_view, 4> kNames = {"Tangent", "Coincident", "Concentric",
                                                      "Radius"};
  // The names are picked by the position of the alternative in the variant, so this table must
  // follow the order in which CurveRelationKind lists them.
  return std::string(kNames[relation.kind.index()]);
}

std::string curve_relation_row_text(const CurveRelation& relation) {
  const std::string head =
      fmt::format("{} · {}", relation_name(relation.id), curve_relation_kind_name(relation));
  if (const auto* t = std::get_if<Tangent>(&relation.kind)) {
    return fmt::format("{} · {} and {}", head, line_name(t->line), arc_name(t->arc));
  }
  if (const auto* c = std::get_if<Coincident>(&relation.kind)) {
    return fmt::format("{} · {} and {}", head, point_ref_name(c->a), point_ref_name(c->b));
  }
  if (const auto* c = std::get_if<Concentric>(&relation.kind)) {
    // Prints bare numbers, because without the sketch there is no telling whether a side is an arc
    // or a circle. The overload that takes the sketch prints their names.
    return fmt::format("{} · {} and {}", head, c->a, c->b);
  }
  // Takes what is left to be a radius. A further kind of relation without a branch above would
  // make std::get throw here.
  const auto& r = std::get<Radius>(relation.kind);
  return fmt::format("{} · {} · R {} mm", head, arc_name(r.arc), mm(r.radius_nm));
}

std::string curve_relation_row_text(const PartSketch& sketch, const CurveRelation& relation) {
  const auto* c = std::get_if<Concentric>(&relation.kind);
  if (c == nullptr) return curve_relation_row_text(relation);
  const auto name = [&](EntityId id) {
    // Curves are looked up before entities, which is harmless since the two share one numbering.
    // For a pair such as 9 and 11, arc 9 becomes "A9", and a number found in neither list is
    // printed as it is.
    if (const CurveEntity* curve = find_curve(sketch, id)) return curve_name(*curve);
    if (const Entity* e = find_entity(sketch, id)) return entity_name(e->kind(), id);
    return fmt::format("{}", id);
  };
  return fmt::format("{} · {} · {} and {}", relation_name(relation.id),
                     curve_relation_kind_name(relation), name(c->a), name(c->b));
}

std::expected<driving::DrivingDrawing, SketchError> arc_drawing_input(
    const PartSketch& sketch, std::uint64_t depth_nm, const std::optional<SolverDrag>& drag) {
  // Must come first: the conversions below dereference lookups that are known to succeed only for
  // a sketch that has passed.
  if (auto checked = check_curves(sketch); !checked) return std::unexpected(checked.error());
  auto base = build_solver_sketch(sketch.entities, sketch.relations, drag);
  if (!base) {
    SketchError e = sketch_error(SketchErrorKind::refused);
    e.refusal = std::move(base.error());
    return std::unexpected(std::move(e));
  }
  driving::DrivingDrawing out;
  out.sketch = std::move(*base);
  add_curve_constraints(sketch, out.sketch);
  out.depth_nm = depth_nm;
  // Collected once for the whole sketch, as each arc below needs it to learn whether its centre is
  // free.
  const std::set<PointRef> bound = bound_points(sketch);
  for (const Entity& e : sketch.entities) {
    if (const auto* line = std::get_if<Line>(&e.shape)) {
      out.elements.push_back(
          {line_name(e.id), point_name(line->start), point_name(line->end), std::nullopt});
    } else if (const auto* rect = std::get_if<Rectangle>(&e.shape)) {
      (void)rect;
      driving::DrivenPolygon polygon;
      // Corner k is paired with edge k, and the loop counter is cast to WhichCorner, so that
      // type's values must run from 0 to 3 in order round the rectangle.
      for (std::uint8_t k = 0; k < 4; ++k) {
        polygon.corners.push_back({edge_name(e.id, k), point_ref_name(PointRef::corner_of(
                                                           e.id, static_cast<WhichCorner>(k)))});
      }
      out.boundaries.push_back(driving::DrivenContour{std::move(polygon)});
    } else if (const auto* circle = std::get_if<Circle>(&e.shape)) {
      out.boundaries.push_back(driving::DrivenContour{
          driving::DrivenCircle{entity_name(EntityKind::circle, e.id),
                                point_ref_name(PointRef::center(e.id)), circle->diameter}});
    }
  }
  for (const CurveEntity& c : sketch.curves) {
    if (const auto* arc = std::get_if<Arc>(&c.shape)) {
      // The centre form is the default, and a defining tangent replaces it. The arc's centre point
      // then has no say in the solve and is corrected afterwards by write_back_centres.
      ArcCurve curve = ArcCurve::Center{point_name(arc->center), false};
      if (const auto tangent = defining_tangent(sketch, c.id, *arc, bound)) {
        const std::string from = point_name(tangent->second.line_other);
        // The line's far end gives the direction of the tangent. For a line from 3 to 4 and an arc
        // starting at 4, at_start is true and the arc becomes TangentFrom point 3; had the arc
        // ended at 4, it would be TangentTo.
        curve = tangent->second.at_start ? ArcCurve{ArcCurve::TangentFrom{from}}
                                         : ArcCurve{ArcCurve::TangentTo{from}};
      }
      out.elements.push_back(
          {arc_name(c.id), point_name(arc->start), point_name(arc->end), std::move(curve)});
    } else {
      const auto& slot = std::get<Slot>(c.shape);
      const std::string name = slot_name(c.id);
      const auto p0 = point_at(sketch, slot.end0);
      const auto p1 = point_at(sketch, slot.end1);
      // The two caps and two sides get names derived from the slot's, such as S14.end0 and
      // S14.side1, so that each wall can be told apart. The last value is true for a vertical
      // slot, whose end centres share x.
      out.boundaries.push_back(driving::DrivenSlot{
          name, point_name(slot.end0), name + ".end0", point_name(slot.end1), name + ".end1",
          name + ".side0", name + ".side1", slot.width_nm, p0 && p1 && p0->x == p1->x});
    }
  }
  return out;
}

std::string arc_refusal_sentence(const driving::DrivingDrawing& input,
                                 const DrivingArcsError& error) {
  // Picks the sentence at compile time from the type of the alternative held. Alternatives without
  // a branch of their own reach the final else, which reports just the kind number, so a new one
  // still compiles but gives the user little help.
  return std::visit(
      [&](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, DrivingArcsError::Driving>) {
          return solver_refusal_text(refusal_from_driving_error(e.error));
        } else if constexpr (std::is_same_v<T, DrivingArcsError::BadEdge>) {
          return edge_sentence(e.element, e.error);
        } else if constexpr (std::is_same_v<T, DrivingArcsError::BadPath>) {
          return path_error_sentence(input, e.error);
        } else if constexpr (std::is_same_v<T, DrivingArcsError::PrismFailed>) {
          return prism_sentence(e.error);
        } else if constexpr (std::is_same_v<T, DrivingArcsError::Orientation>) {
          return "A loop of the sketch runs round on itself: its edges enclose no area.";
        } else if constexpr (std::is_same_v<T, DrivingArcsError::BindingChanged>) {
          return fmt::format("{} would turn round: the edit flips the sense of the arc.",
                             e.element);
        } else if constexpr (std::is_same_v<T, DrivingArcsError::OuterChanged>) {
          return "The edit would make another loop the outline: the outline stays the outline.";
        } else if constexpr (std::is_same_v<T, DrivingArcsError::ArcOutsideRings>) {
          return fmt::format("{} is on no closed loop.", e.element);
        } else if constexpr (std::is_same_v<T, DrivingArcsError::TooMany>) {
          return "The sketch has too many edges and loops to solve: at most 512 edges and 33 "
                 "loops.";
        } else if constexpr (std::is_same_v<T, DrivingArcsError::OutOfRange>) {
          return "A loop of the sketch leaves the range of coordinates.";
        } else {
          return fmt::format("The sketch cannot be solved (kind {}).", error.kind());
        }
      },
      static_cast<const DrivingArcsError::variant&>(error));
}

std::expected<ArcSolve, SketchError> solve_arc_sketch(const PartSketch& sketch,
                                                      std::uint64_t depth_nm,
                                                      const std::optional<SolverDrag>& drag,
                                                      const driving::Drawing* previous) {
  // The drawing is built on the sketch as passed in, with any drag included; previous comes into
  // play further down, when the prism is made.
  auto input = arc_drawing_input(sketch, depth_nm == 0 ? kDefaultDepthNm : depth_nm, drag);
  if (!input) return std::unexpected(std::move(input.error()));
  auto drawing = driving::build_drawing(*input);
  if (!drawing) return std::unexpected(refusal(arc_refusal_sentence(*input, drawing.error())));
  auto written = write_back_solution(sketch, drawing->sketch());
  if (!written) {
    SketchError e = sketch_error(SketchErrorKind::refused);
    e.refusal = std::move(written.error());
    return std::unexpected(std::move(e));
  }
  // The drawing is copied into the result here because the original is moved into drawing_prism
  // later, and the code after that reads out.drawing.
  ArcSolve out{std::move(*written), *drawing, std::nullopt, std::nullopt, false};
  // A sketch with loose ends or branch points is no error: it skips the solid, and its solved
  // positions are returned without a boundary or a driven result. That lets a user draw an outline
  // piece by piece.
  const bool closed =
      drawing->closed.has_value() && drawing->open_chains.empty() && drawing->branch_points.empty();
  if (closed && !std::holds_alternative<driving::OuterRegion::Unique>(drawing->outer)) {
    return std::unexpected(refusal(
        "The loops of the sketch do not nest: no single loop encloses all the others, so an edge "
        "crosses another or a loop lies outside the outline."));
  }
  // Three results leave this block without an error: a drawing the curve prism does not admit is
  // marked plain, a resolved boundary is stored, and any other outcome that was not refused is
  // kept in driven alone.
  if (closed) {
    auto driven = driving::drawing_prism(std::move(*drawing), previous);
    const auto* failed =
        driven ? nullptr : std::get_if<DrivingArcsError::PrismFailed>(&driven.error());
    if (failed != nullptr &&
        std::holds_alternative<solids::PrismAdmissionError>(failed->error.value)) {
      // Plain rings only (polygons, whole circles, straight slots): no refusal, a plainer
      // operation than the curve prism builds the solid.
      out.plain = true;
      // The prism step gave no outcome to read the boundary from, so it is put together from the
      // drawing itself.
      out.boundary = boundary_of(out.drawing, input->depth_nm);
    } else if (!driven) {
      return std::unexpected(refusal(arc_refusal_sentence(*input, driven.error())));
    } else if (const auto* refused =
                   std::get_if<driving::ArcOutcome::PrismRefused>(&driven->outcome)) {
      if (const auto* e = std::get_if<solids::CurvePrismError>(&refused->reason)) {
        return std::unexpected(refusal(prism_sentence(*e)));
      }
      return std::unexpected(refusal(
          "A point of the sketch falls between two nanometres: move it to a whole nanometre."));
    } else if (const auto* refused =
                   std::get_if<driving::ArcOutcome::ProfileRefused>(&driven->outcome)) {
      SolverError e;
      // Built by hand instead of through refusal, because this error has the kind
      // shared_check_text and not solver_text.
      e.kind = SolverErrorKind::shared_check_text;
      e.first = fmt::format("The loops of the sketch make no solid (problem {}).",
                            static_cast<int>(refused->error.kind));
      SketchError sketch_refusal = sketch_error(SketchErrorKind::refused);
      sketch_refusal.refusal = std::move(e);
      return std::unexpected(std::move(sketch_refusal));
    } else {
      if (const auto* b = std::get_if<driving::ArcOutcome::ResolvedBoundary>(&driven->outcome)) {
        // The boundary must be copied before driven is moved on the way out of this branch, since
        // b points into it.
        out.boundary = b->boundary;
      }
      out.driven = std::move(*driven);
    }
  }
  // Points into out.drawing and not into the drawing that was moved away. An open sketch gives an
  // empty span, so its arcs keep their centre points and their tangents are checked against those.
  const std::span<const driving::BoundRing> rings =
      out.drawing.closed ? std::span<const driving::BoundRing>(out.drawing.closed->rings)
                         : std::span<const driving::BoundRing>();
  write_back_centres(out.sketch, rings);
  if (auto tangents = check_tangents(out.sketch, rings); !tangents) {
    return std::unexpected(std::move(tangents.error()));
  }
  return out;
}

std::expected<PartSketch, SketchError> add_arc(const PartSketch& sketch, Position center,
                                               Position start, Position end) {
  PartSketch out = sketch;
  // The points are taken in the order centre, start, end, and new ones are numbered in that order.
  // The arc runs counter-clockwise from start to end, so swapping those two gives the other part
  // of the circle.
  const auto c = take_point(out, center);
  if (!c) return std::unexpected(c.error());
  const auto s = take_point(out, start);
  if (!s) return std::unexpected(s.error());
  const auto e = take_point(out, end);
  if (!e) return std::unexpected(e.error());
  return add_curve(sketch, std::move(out), Arc{*c, *s, *e});
}

std::expected<PartSketch, SketchError> add_slot(const PartSketch& sketch, Position end0,
                                                Position end1, std::uint64_t width_nm) {
  PartSketch out = sketch;
  const auto a = take_point(out, end0);
  if (!a) return std::unexpected(a.error());
  const auto b = take_point(out, end1);
  if (!b) return std::unexpected(b.error());
  // The width is not checked here; the limits and the demand for a horizontal or vertical slot are
  // applied by check_curves during the solve.
  return add_curve(sketch, std::move(out), Slot{*a, *b, width_nm});
}

std::expected<PartSketch, SketchError> add_tangent_arc(const PartSketch& sketch, EntityId line,
                                                       EntityId from, Position end) {
  const Line* l = find_line(sketch, line);
  // The point must be an end of this very line, as the arc leaves it in the direction from the far
  // end to that point.
  if (l == nullptr || (l->start != from && l->end != from)) {
    return std::unexpected(refusal("A tangent arc starts at the free end of a line: click one."));
  }
  const EntityId other = l->start == from ? l->end : l->start;
  const auto p = point_at(sketch, from);
  const auto a = point_at(sketch, other);
  if (!p || !a) return std::unexpected(sketch_error(SketchErrorKind::missing_entity, line));
  // The direction the line leaves `from` in, and where the end lies against it.
  const double dx = static_cast<double>(p->x) - static_cast<double>(a->x);
  // Doubles are precise enough because the centre found here is just a first guess. They also
  // avoid overflow: the product of two lengths of 4 m, each 4,000,000,000 nm, is 1.6e19 and
  // exceeds a signed 64-bit integer.
  const double dy = static_cast<double>(p->y) - static_cast<double>(a->y);
  const double ex = static_cast<double>(end.x) - static_cast<double>(p->x);
  const double ey = static_cast<double>(end.y) - static_cast<double>(p->y);
  // Positive when the end lies to the left of the line's direction, negative when to the right.
  // Zero covers an end straight ahead, straight behind or on the point itself, and also a line
  // without length, so the division by length below is never by zero.
  const double cross = dx * ey - dy * ex;
  if (cross == 0) {
    return std::unexpected(refusal(fmt::format(
        "No tangent arc: its end lies straight ahead of {}, on the direction of {}.",
        point_name(from), line_name(line))));
  }
  // The centre on the normal through `from`, as far from the end as from `from`; the solve
  // replaces it by the exact centre the tangent gives.
  const double length = std::hypot(dx, dy);
  // Turns the direction by a quarter towards the side of the end, which makes the product of this
  // normal with (ex, ey) positive.
  const double nx = (cross > 0 ? -dy : dy) / length;
  const double ny = (cross > 0 ? dx : -dx) / length;
  // Solves |e - t·n| = t for t, the radius. For a line from (-10, 0) to (0, 0) and an end at (10,
  // 10), cross is 100, the normal is (0, 1) and t = 200 / 20 = 10, which puts the centre at (0,
  // 10).
  const double t = (ex * ex + ey * ey) / (2 * (nx * ex + ny * ey));
  const Position centre{static_cast<std::int64_t>(std::llround(static_cast<double>(p->x) + nx * t)),
                        static_cast<std::int64_t>(std::llround(static_cast<double>(p->y) + ny * t))};
  PartSketch out = sketch;
  const auto e = take_point(out, end);
  if (!e) return std::unexpected(e.error());
  if (*e == from || *e == other) {
    return std::unexpected(refusal("No tangent arc: its end must differ from the line's ends."));
  }
  // The centre does not pass through take_point, so its range is checked here. An end almost
  // straight ahead pushes it far away: 10 along and 0.001 aside needs a radius of about 50,000.
  if (centre.x < -kMaxCoordinate || centre.x > kMaxCoordinate || centre.y < -kMaxCoordinate ||
      centre.y > kMaxCoordinate) {
    return std::unexpected(sketch_error(SketchErrorKind::coordinate_range));
  }
  // A centre point of its own, so that nothing else binds it and the tangent defines the arc.
  const auto c = next_number(out);
  if (!c) return std::unexpected(c.error());
  out.entities.push_back({*c, Point{centre}});
  const auto arc_id = next_number(out);
  if (!arc_id) return std::unexpected(arc_id.error());
  // Counter-clockwise: from `from` when it turns left, else from the end back to `from`.
  out.curves.push_back(
      {*arc_id, cross > 0 ? Arc{*c, from, *e} : Arc{*c, *e, from}});
  const auto relation = next_number(out);
  if (!relation) return std::unexpected(relation.error());
  out.curve_relations.push_back({*relation, Tangent{line, *arc_id}});
  // Uses > where add_curve uses >=, because the items have been added by now: a sketch that is
  // exactly full is still allowed.
  if (out.entities.size() + out.curves.size() > kMaxEntities) {
    return std::unexpected(sketch_error(SketchErrorKind::sketch_full));
  }
  std::ranges::sort(out.entities, {}, &Entity::id);
  return accept(sketch, out);
}

std::expected<PartSketch, SketchError> fillet_corner(const PartSketch& sketch, EntityId corner,
                                                     std::uint64_t radius_nm) {
  // Checked up front because a fillet adds no radius relation, so the radius check in check_curves
  // does not apply to it.
  if (radius_nm < kMinDiameter / 2 || radius_nm > kMaxDiameter / 2) {
    return std::unexpected(refusal(fmt::format(
        "A fillet's radius lies between 0.01 mm and 1,000,000 mm: R {} mm asked for.",
        mm(radius_nm))));
  }
  std::vector<EntityId> lines;
  for (const Entity& e : sketch.entities) {
    if (const auto* l = std::get_if<Line>(&e.shape)) {
      if (l->start == corner || l->end == corner) lines.push_back(e.id);
    }
  }
  // Two lines alone are not enough: the corner must have exactly two uses as well. If an arc or
  // slot also uses the point, the count is 3 and the corner is refused, since removing the point
  // would break that curve.
  if (lines.size() != 2 || point_uses(sketch, corner) != 2) {
    return std::unexpected(refusal(fmt::format(
        "A fillet rounds the corner of exactly two lines: {} is the end of {}.", point_name(corner),
        lines.size() == 1 ? "one line" : fmt::format("{} lines and curves", point_uses(sketch, corner)))));
  }
  // The corner point is deleted below, and a relation that still named it would refer to a point
  // the sketch no longer has.
  if (bound_points(sketch).contains(PointRef::point(corner))) {
    return std::unexpected(refusal(fmt::format(
        "{} is held by a relation: delete its relations before rounding the corner.",
        point_name(corner))));
  }
  const auto c = point_at(sketch, corner);
  std::array<Position, 2> far{};
  std::array<double, 2> ux{};
  std::array<double, 2> uy{};
  std::array<double, 2> len{};
  for (std::size_t i = 0; i < 2; ++i) {
    const Line& l = *find_line(sketch, lines[i]);
    // Takes the end away from the corner, so both unit vectors point outwards from it whichever
    // way the lines were drawn.
    far[i] = *point_at(sketch, l.start == corner ? l.end : l.start);
    const double dx = static_cast<double>(far[i].x) - static_cast<double>(c->x);
    const double dy = static_cast<double>(far[i].y) - static_cast<double>(c->y);
    len[i] = std::hypot(dx, dy);
    ux[i] = dx / len[i];
    uy[i] = dy / len[i];
  }
  // The sine of the angle from the first line to the second. Its size tells whether there is a
  // corner at all, its sign on which side the second line lies.
  const double cross = ux[0] * uy[1] - uy[0] * ux[1];
  // Rounding can push the product of two unit vectors slightly past 1, and acos would then return
  // NaN.
  const double cos_angle = std::clamp(ux[0] * ux[1] + uy[0] * uy[1], -1.0, 1.0);
  // Catches both lines that continue each other and lines folded back onto each other. In these
  // cases the half angle is 90° or 0°, and no rounding arc fits.
  if (std::abs(cross) < 1e-12) {
    return std::unexpected(refusal(fmt::format(
        "{} is no corner: its two lines run on in one direction.", point_name(corner))));
  }
  // The tangent points lie r / tan(θ/2) from the corner along each line.
  const double half = std::acos(cos_angle) / 2;
  const double r = static_cast<double>(radius_nm);
  const double along = r / std::tan(half);
  // Equality is refused too: a touch point exactly on the far end would leave that line with no
  // length.
  if (along >= std::min(len[0], len[1])) {
    return std::unexpected(refusal(fmt::format(
        "R {} mm is too large for the corner at {}: the arc would run past the end of a line.",
        mm(radius_nm), point_name(corner))));
  }
  std::array<Position, 2> touch{};
  for (std::size_t i = 0; i < 2; ++i) {
    touch[i] = {static_cast<std::int64_t>(std::llround(static_cast<double>(c->x) + ux[i] * along)),
                static_cast<std::int64_t>(std::llround(static_cast<double>(c->y) + uy[i] * along))};
  }
  // The centre on the bisector, r / sin(θ/2) from the corner.
  const double bx = ux[0] + ux[1];
  const double by = uy[0] + uy[1];
  const double blen = std::hypot(bx, by);
  // For the right angle with R 5 mm this is about 7.07 mm along the bisector, so a corner at (0,
  // 0) with lines along +x and +y gets its centre at (5, 5).
  const double away = r / std::sin(half);
  const Position centre{
      static_cast<std::int64_t>(std::llround(static_cast<double>(c->x) + bx / blen * away)),
      static_cast<std::int64_t>(std::llround(static_cast<double>(c->y) + by / blen * away))};
  PartSketch out = sketch;
  std::array<EntityId, 2> ends{};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto id = next_number(out);
    if (!id) return std::unexpected(id.error());
    // Added directly and not through take_point, so that each line gets a new end of its own even
    // if another point already lies at that position.
    out.entities.push_back({*id, Point{touch[i]}});
    ends[i] = *id;
    // Moves the line's corner end to the touch point and leaves its other end alone. The line
    // keeps its number, so relations that refer to it stay valid.
    for (Entity& e : out.entities) {
      if (e.id != lines[i]) continue;
      auto& l = std::get<Line>(e.shape);
      (l.start == corner ? l.start : l.end) = *id;
    }
  }
  const auto centre_id = next_number(out);
  if (!centre_id) return std::unexpected(centre_id.error());
  out.entities.push_back({*centre_id, Point{centre}});
  // Possible only now that both lines have been moved off the corner.
  std::erase_if(out.entities, [&](const Entity& e) { return e.id == corner; });
  const auto arc_id = next_number(out);
  if (!arc_id) return std::unexpected(arc_id.error());
  // Counter-clockwise about the centre: from the touch point of the line the arc leaves to the
  // left.
  const bool first_then_second = cross < 0;
  // With lines along +x and +y, cross is 1, so the arc runs from the second touch point, (0, 5),
  // to the first, (5, 0): from 180° to 270° about (5, 5). The opposite order would describe the
  // remaining three quarters of the circle.
  out.curves.push_back({*arc_id, first_then_second ? Arc{*centre_id, ends[0], ends[1]}
                                                   : Arc{*centre_id, ends[1], ends[0]}});
  // One tangent for each line. The new centre is used by nothing else, so the first of them
  // defines the arc, and the second is tested by check_tangents.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto relation = next_number(out);
    if (!relation) return std::unexpected(relation.error());
    out.curve_relations.push_back({*relation, Tangent{lines[i], *arc_id}});
  }
  if (out.entities.size() + out.curves.size() > kMaxEntities) {
    return std::unexpected(sketch_error(SketchErrorKind::sketch_full));
  }
  return accept(sketch, out);
}

std::expected<PartSketch, SketchError> add_curve_relation(const PartSketch& sketch,
                                                          const CurveRelationKind& kind) {
  // Relations of both lists count towards one limit.
  if (sketch.relations.size() + sketch.curve_relations.size() >= kMaxRelations) {
    return std::unexpected(sketch_error(SketchErrorKind::too_many_relations));
  }
  PartSketch out = sketch;
  const auto id = next_number(out);
  if (!id) return std::unexpected(id.error());
  // The kind is stored unchecked; check_curves judges it within accept. As the new relation has
  // the highest number, a duplicate is reported against it and not against the older one.
  out.curve_relations.push_back({*id, kind});
  return accept(sketch, out);
}

std::expected<PartSketch, SketchError> set_radius(const PartSketch& sketch, EntityId relation,
                                                  std::uint64_t radius_nm) {
  PartSketch out = sketch;
  const auto it = std::ranges::find(out.curve_relations, relation, &CurveRelation::id);
  Radius* r = it != out.curve_relations.end() ? std::get_if<Radius>(&it->kind) : nullptr;
  if (r == nullptr)
    return std::unexpected(sketch_error(SketchErrorKind::unknown_relation, relation));
  // Set without a check on its range. The solve in accept refuses values outside the limits, and
  // the copy is then thrown away.
  r->radius_nm = radius_nm;
  return accept(sketch, out);
}

std::expected<PartSketch, SketchError> set_slot_width(const PartSketch& sketch, EntityId slot,
                                                      std::uint64_t width_nm) {
  PartSketch out = sketch;
  const auto it = std::ranges::find(out.curves, slot, &CurveEntity::id);
  Slot* s = it != out.curves.end() ? std::get_if<Slot>(&it->shape) : nullptr;
  if (s == nullptr) return std::unexpected(sketch_error(SketchErrorKind::missing_entity, slot));
  // As with the radius, check_curves applies the limits during the solve.
  s->width_nm = width_nm;
  return accept(sketch, out);
}

std::expected<PartSketch, SketchError> drag_curve_point(const PartSketch& sketch, PointRef point,
                                                        Position to) {
  if (!point_exists(sketch, point)) {
    return std::unexpected(sketch_error(SketchErrorKind::unknown_point));
  }
  // The same sketch stands for before and after, and the drag alone makes the difference. The new
  // positions come from the solver, so the point may end up elsewhere than at the place asked for.
  return accept(sketch, sketch, SolverDrag{point, to});
}

std::expected<PartSketch, SketchError> delete_curve_item(const PartSketch& sketch, EntityId id) {
  PartSketch out = sketch;
  // Relations are tried first. As relations and curves share one numbering, a number found here
  // cannot also be a curve, and the rest of the block is skipped.
  if (std::erase_if(out.curve_relations, [&](const CurveRelation& r) { return r.id == id; }) == 0) {
    // Looked up in the caller's sketch and not in the copy, so the pointer stays valid while
    // curves are erased from the copy.
    const CurveEntity* curve = find_curve(sketch, id);
    if (curve == nullptr) return std::unexpected(sketch_error(SketchErrorKind::missing_entity, id));
    std::vector<EntityId> points;
    if (const auto* a = std::get_if<Arc>(&curve->shape)) {
      points = {a->center, a->start, a->end};
    } else {
      const auto& s = std::get<Slot>(curve->shape);
      points = {s.end0, s.end1};
    }
    std::erase_if(out.curves, [&](const CurveEntity& c) { return c.id == id; });
    // Relations that name the curve by number go with it, as check_curves would refuse them for
    // lack of an arc. Coincidences name points and not curves, so they stay.
    std::erase_if(out.curve_relations, [&](const CurveRelation& r) {
      if (const auto* t = std::get_if<Tangent>(&r.kind)) return t->arc == id;
      if (const auto* c = std::get_if<Concentric>(&r.kind)) return c->a == id || c->b == id;
      if (const auto* rad = std::get_if<Radius>(&r.kind)) return rad->arc == id;
      return false;
    });
    // Computed after the curve's own relations are gone, or its radius and concentric relations
    // would still hold the centre. A point named by a remaining relation is kept.
    const std::set<PointRef> bound = bound_points(out);
    std::erase_if(out.entities, [&](const Entity& e) {
      return e.kind() == EntityKind::point && std::ranges::find(points, e.id) != points.end() &&
             point_uses(out, e.id) == 0 && !bound.contains(PointRef::point(e.id));
    });
  }
  // Solved without a previous drawing, unlike the edits that use accept: taking away a curve may
  // open a loop or remove an opening, so the result stands on its own.
  auto solved = solve_arc_sketch(out, kDefaultDepthNm, std::nullopt, nullptr);
  if (!solved) return std::unexpected(std::move(solved.error()));
  return std::move(solved->sketch);
}

}  // namespace hv::sketch
