/*
 * Turns clicks and typed values into arcs, fillets and slots, and typed names into curve
 * relations. Most tools gather their points in editor.pending click by click; the last input
 * builds a new sketch and hands it with its label to finish_tool_edit. Typed coordinates become a
 * target and take the same path as a click, while a fillet's radius and a slot's width go straight
 * to the building step. Positions are whole nanometres, so a centre found in floating point is
 * moved by exact integer maths to a point equally far from both ends.
 */
#include "workbench/sketch/curve_tools.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "compute/profiles/point.hpp"
#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/internal/tool_steps.hpp"
#include "workbench/sketch/sketch_tools.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {
namespace {

using profiles::Int128;

constexpr std::int64_t kNmPerMm = 1'000'000;

Int128 abs128(Int128 v) { return v < 0 ? -v : v; }

// Signs are dropped first, so gcd(-8, 0) is 8. Only two zeros give 0, which the caller must rule
// out before dividing.
Int128 gcd128(Int128 a, Int128 b) {
  a = abs128(a);
  b = abs128(b);
  while (b != 0) {
    const Int128 t = a % b;
    a = b;
    b = t;
  }
  return a;
}

// u·a + v·b = gcd(a, b) for a, b > 0.
std::pair<Int128, Int128> bezout(Int128 a, Int128 b) {
  // Each round keeps old_s·a + old_t·b = old_r and s·a + t·b = r, so when r reaches 0, old_r is
  // the gcd and its factors are the answer. For a = 2, b = 1 that is (0, 1).
  Int128 old_r = a, r = b, old_s = 1, s = 0, old_t = 0, t = 1;
  while (r != 0) {
    const Int128 q = old_r / r;
    old_r = std::exchange(r, old_r - q * r);
    old_s = std::exchange(s, old_s - q * s);
    old_t = std::exchange(t, old_t - q * t);
  }
  return {old_s, old_t};
}

// The % operator takes the sign of a, so a negative remainder is lifted by m: for -3 and 5, -3
// becomes 2. m must be positive.
Int128 floor_mod(Int128 a, Int128 m) {
  const Int128 r = a % m;
  return r < 0 ? r + m : r;
}

// The range is tested while the numbers are still 128 bits wide; narrowing first could wrap a
// far-off centre into a valid-looking one.
std::optional<Position> fits(Int128 x, Int128 y) {
  if (abs128(x) > kMaxCoordinate || abs128(y) > kMaxCoordinate) return std::nullopt;
  return Position{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

double as_double(std::int64_t v) { return static_cast<double>(v); }

using internal::finish_tool_edit;
using internal::numbered_sketch;

std::string mm_text(std::int64_t nm) { return ui::format_nm_exact(nm); }

// Takes the last curve as the new one and names it only if the edit succeeded and the number of
// curves changed. Callers must build the label before they move the result into finish_tool_edit.
std::string arc_label(const PartSketch& before, const std::expected<PartSketch, SketchError>& after,
                      std::string_view what) {
  if (!after || after->curves.empty() || after->curves.size() == before.curves.size()) {
    return std::string(what);
  }
  return fmt::format("{} {}", what, curve_name(after->curves.back()));
}

// Angle from the centre, in [0, 2π).
double angle_of(double cx, double cy, Position p) {
  const double a = std::atan2(as_double(p.y) - cy, as_double(p.x) - cx);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

// Counter-clockwise turn between two results of angle_of, in [0, 2π). From 3π/2 to π/2 the
// difference is -π, so the turn is π.
double sweep(double from, double to) {
  const double d = to - from;
  return d < 0 ? d + 2 * std::numbers::pi : d;
}

// The number of points in pending tells whether a click is the centre, the start or the end. A
// click refused for its position leaves them in place, so only that click has to be repeated.
std::optional<std::string> centerpoint_click(SketchEditor& editor, Position at) {
  auto* points = std::get_if<pending::CurvePoints>(&editor.pending);
  if (points == nullptr || points->at.size() < 2) {
    if (points == nullptr) {
      editor.pending = pending::CurvePoints{{at}};
    } else if (at == points->at.front()) {
      editor.notice = "Centerpoint Arc: the start must differ from the centre.";
      return std::nullopt;
    } else {
      points->at.push_back(at);
    }
    editor.notice.reset();
    return std::nullopt;
  }
  const Position c = points->at[0];
  const Position s = points->at[1];
  // The start alone sets the radius; the end click gives only a direction. With centre (0, 0) and
  // start (10, 0), a click at (0, 3) is scaled by 10/3 to the end (0, 10).
  const double r = std::hypot(as_double(s.x) - as_double(c.x), as_double(s.y) - as_double(c.y));
  const double dx = as_double(at.x) - as_double(c.x);
  const double dy = as_double(at.y) - as_double(c.y);
  const double d = std::hypot(dx, dy);
  if (d == 0) {
    editor.notice = "Centerpoint Arc: click the end away from the centre.";
    return std::nullopt;
  }
  const Position end{std::llround(as_double(c.x) + dx / d * r),
                     std::llround(as_double(c.y) + dy / d * r)};
  if (end == s) {
    editor.notice = "Centerpoint Arc: the end must differ from the start.";
    return std::nullopt;
  }
  // Rounding the end to whole nanometres can take it off the circle, so the centre is moved to a
  // nearby point exactly as far from both ends. If there is none, the tool starts over.
  const auto centre = exact_centre_near(s, end, as_double(c.x), as_double(c.y));
  if (!centre) {
    editor.pending = pending::Idle{};
    editor.notice = "No arc: no whole-nanometre centre lies as far from its end as from its start.";
    return std::nullopt;
  }
  const PartSketch before = numbered_sketch(editor);
  auto out = add_arc(before, *centre, s, end);
  std::string label = arc_label(before, out, "Arc");
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

// The first two clicks are the arc's ends. The third fixes the circle through circumcentre and
// then decides which of the two arcs between the ends is kept.
std::optional<std::string> three_point_click(SketchEditor& editor, Position at) {
  auto* points = std::get_if<pending::CurvePoints>(&editor.pending);
  if (points == nullptr || points->at.size() < 2) {
    if (points == nullptr) {
      editor.pending = pending::CurvePoints{{at}};
    } else if (at == points->at.front()) {
      editor.notice = "3-Point Arc: the end must differ from the start.";
      return std::nullopt;
    } else {
      points->at.push_back(at);
    }
    editor.notice.reset();
    return std::nullopt;
  }
  const Position s = points->at[0];
  const Position e = points->at[1];
  const auto cc = circumcentre(s, e, at);
  if (!cc) {
    editor.notice = "3-Point Arc: the third point lies on the line through the ends; click it "
                    "off that line.";
    return std::nullopt;
  }
  const auto centre = exact_centre_near(s, e, cc->first, cc->second);
  if (!centre) {
    editor.pending = pending::Idle{};
    editor.notice = "No arc: no whole-nanometre centre lies as far from its end as from its start.";
    return std::nullopt;
  }
  const double cx = as_double(centre->x);
  const double cy = as_double(centre->y);
  const double a_s = angle_of(cx, cy, s);
  // add_arc runs counter-clockwise, so the ends are swapped unless the clicked point comes before
  // e on the way round from s. With s (10, 0) and e (-10, 0), a click at (0, 10) turns π/2 < π and
  // keeps them; (0, -10) turns 3π/2 and swaps them.
  const bool ccw = sweep(a_s, angle_of(cx, cy, at)) < sweep(a_s, angle_of(cx, cy, e));
  const PartSketch before = numbered_sketch(editor);
  auto out = ccw ? add_arc(before, *centre, s, e) : add_arc(before, *centre, e, s);
  std::string label = arc_label(before, out, "Arc");
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

// The first click has to hit a line's free end and is remembered with that line, which gives the
// arc its starting direction; the second click is the arc's end and needs no hit.
std::optional<std::string> tangent_click(SketchEditor& editor, const SnapTarget& target) {
  const Position at{target.x_nm, target.y_nm};
  if (const auto* start = std::get_if<pending::TangentStart>(&editor.pending)) {
    const PartSketch before = numbered_sketch(editor);
    auto out = add_tangent_arc(before, start->line, start->point, at);
    std::string label = arc_label(before, out, "Tangent arc");
    return finish_tool_edit(editor, std::move(out), std::move(label));
  }
  const auto line = target.hit ? free_line_at(editor.sketch, target.point) : std::nullopt;
  if (!line) {
    editor.notice = "Tangent Arc: click the free end of a line, where the arc starts.";
    return std::nullopt;
  }
  editor.pending = pending::TangentStart{*line, target.point};
  editor.notice.reset();
  return std::nullopt;
}

// The fillet form reads its radius from the Diameter field, so the limits are half those of a
// diameter. A valid text also clears an earlier error.
std::optional<std::uint64_t> parse_radius_field(SketchEditor& editor) {
  FieldText& f = editor.fields[kFieldDiameter];
  const auto value =
      ui::parse_coordinate_mm(f.text, static_cast<std::int64_t>(kMinDiameter / 2),
                              static_cast<std::int64_t>(kMaxDiameter / 2),
                              "the smallest radius and the coordinate limit");
  if (!value) {
    f.error = ui::coordinate_input_error_text(value.error());
    return std::nullopt;
  }
  f.error.reset();
  return static_cast<std::uint64_t>(*value);
}

// Shared by the click and the typed radius, so the two can come in either order. Without a valid
// radius the corner's position waits in pending. The corner must be a point of the sketch, as that
// position is read without a test.
std::optional<std::string> fillet_at(SketchEditor& editor, EntityId corner) {
  const auto radius = parse_radius_field(editor);
  if (!radius) {
    editor.pending = pending::CurvePoints{{*point_position(editor.sketch, PointRef::point(corner))}};
    editor.notice = fmt::format("{}: type the fillet's radius and press Enter.",
                                point_ref_name(PointRef::point(corner)));
    return std::nullopt;
  }
  const PartSketch before = numbered_sketch(editor);
  auto out = fillet_corner(before, corner, *radius);
  std::string label = fmt::format("Fillet {} R {} mm", point_ref_name(PointRef::point(corner)),
                                  mm_text(static_cast<std::int64_t>(*radius)));
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

std::optional<std::string> fillet_click(SketchEditor& editor, const SnapTarget& target) {
  if (!target.hit) {
    editor.notice = "Sketch Fillet: click the corner point two lines share.";
    return std::nullopt;
  }
  return fillet_at(editor, target.point);
}

// The second centre brought level with the first along the axis they differ more on.
Position slot_end(Position first, Position at) {
  const Int128 dx = abs128(Int128{at.x} - Int128{first.x});
  const Int128 dy = abs128(Int128{at.y} - Int128{first.y});
  // On a tie the slot lies level. From (15, 0) a click at (25, 3) gives (25, 0), and one at (18,
  // 9) gives (15, 9).
  return dx >= dy ? Position{at.x, first.y} : Position{first.x, at.y};
}

std::optional<std::string> add_slot_now(SketchEditor& editor, Position a, Position b,
                                        std::uint64_t width) {
  const PartSketch before = numbered_sketch(editor);
  auto out = add_slot(before, a, b, width);
  std::string label = arc_label(before, out, "Slot");
  return finish_tool_edit(editor, std::move(out), std::move(label));
}

// The second centre is stored only after slot_end has straightened it, so the width step can rely
// on the two centres sharing x or y.
std::optional<std::string> slot_click(SketchEditor& editor, const SnapTarget& target) {
  const Position at{target.x_nm, target.y_nm};
  auto* points = std::get_if<pending::CurvePoints>(&editor.pending);
  if (points == nullptr) {
    editor.pending = pending::CurvePoints{{at}};
    editor.notice.reset();
    return std::nullopt;
  }
  if (points->at.size() == 1) {
    const Position end = slot_end(points->at[0], at);
    if (end == points->at[0]) {
      editor.notice = "Straight Slot: the second centre must differ from the first.";
      return std::nullopt;
    }
    points->at.push_back(end);
    editor.notice.reset();
    return std::nullopt;
  }
  const Position a = points->at[0];
  const Position b = points->at[1];
  // Twice the distance from the centre line.
  const bool along_x = a.y == b.y;
  const double off = along_x ? std::abs(as_double(at.y) - as_double(a.y))
                             : std::abs(as_double(at.x) - as_double(a.x));
  double width = 2 * off;
  // Rounding comes after the doubling, so odd widths can be reached: 3.4 mm off the centre line is
  // 6.8 mm and becomes 7, where rounding the distance first would give 6.
  if (target.kind == 3) width = std::round(width / kNmPerMm) * kNmPerMm;
  return add_slot_now(editor, a, b, static_cast<std::uint64_t>(std::llround(width)));
}

}  // namespace

// Reduces the bisector to a1·x + b1·y = c1, finds one whole-number solution and walks along the
// line to the one nearest the wanted centre. For (0, 0) and (4, 2) the line is 2x + y = 5; the
// first solution is (0, 5), and one step of (1, -2) reaches (1, 3) for a wanted (1.2, 2.9).
std::optional<Position> exact_centre_near(Position a, Position b, double cx, double cy) {
  // 2(b − a)·X = |b|² − |a|², solved in whole numbers nearest to (cx, cy).
  const Int128 A = 2 * (Int128{b.x} - Int128{a.x});
  const Int128 B = 2 * (Int128{b.y} - Int128{a.y});
  // Squares of coordinates near 10¹² nm reach 10²⁴, far past 64 bits, so a factor of each product
  // is widened first.
  const Int128 C = Int128{b.x} * b.x + Int128{b.y} * b.y - Int128{a.x} * a.x - Int128{a.y} * a.y;
  if (A == 0 && B == 0) return std::nullopt;
  const Int128 g = gcd128(A, B);
  // A and B are multiples of g, so C must be one too or no whole-number point lies on the line.
  // For (0, 0) and (3, 0) it reads 6x = 9 with g = 6, and x = 1.5 is refused.
  if (C % g != 0) return std::nullopt;
  const Int128 a1 = A / g;
  const Int128 b1 = B / g;
  const Int128 c1 = C / g;
  // With an upright bisector a1 is ±1 and x is fixed, so the wanted y is free and only rounded.
  // The next line does the same for a level one.
  if (b1 == 0) return fits(c1 / a1, static_cast<Int128>(std::llround(cy)));
  if (a1 == 0) return fits(static_cast<Int128>(std::llround(cx)), c1 / b1);
  // bezout needs positive arguments; giving u the sign of a1 afterwards keeps u·a1 ≡ 1 modulo
  // |b1|. So x = u·c1 modulo |b1| makes c1 - a1·x divisible by b1.
  auto [u, v] = bezout(abs128(a1), abs128(b1));
  if (a1 < 0) u = -u;
  if (b1 < 0) v = -v;
  // One solution with x in [0, |b1|), then the steps (b1, −a1) towards the wanted centre.
  Int128 x = floor_mod(floor_mod(u, abs128(b1)) * floor_mod(c1, abs128(b1)), abs128(b1));
  Int128 y = (c1 - a1 * x) / b1;
  const long double norm =
      static_cast<long double>(a1) * static_cast<long double>(a1) +
      static_cast<long double>(b1) * static_cast<long double>(b1);
  // k projects the remaining gap onto the line and counts the steps to its nearest point. A long
  // first step can be rounded in floating point, so the gap is measured again; x and y move
  // together and stay an exact solution throughout.
  for (int pass = 0; pass < 3; ++pass) {
    const long double ex = static_cast<long double>(cx) - static_cast<long double>(x);
    const long double ey = static_cast<long double>(cy) - static_cast<long double>(y);
    const long double k = std::round((ex * static_cast<long double>(b1) -
                                      ey * static_cast<long double>(a1)) / norm);
    if (k == 0) break;
    const auto step = static_cast<Int128>(k);
    x += step * b1;
    y -= step * a1;
  }
  return fits(x, y);
}

// Works relative to a, then shifts the result back. d is twice the cross product of the edges to b
// and c, so 0 means one line. For (10, 0), (-10, 0) and (0, 10) it is -400 and the centre is (0,
// 0).
std::optional<std::pair<double, double>> circumcentre(Position a, Position b, Position c) {
  const double ax = as_double(a.x), ay = as_double(a.y);
  const double bx = as_double(b.x) - ax, by = as_double(b.y) - ay;
  const double qx = as_double(c.x) - ax, qy = as_double(c.y) - ay;
  const double d = 2 * (bx * qy - by * qx);
  if (d == 0) return std::nullopt;
  const double b2 = bx * bx + by * by;
  const double q2 = qx * qx + qy * qy;
  return std::pair{ax + (qy * b2 - by * q2) / d, ay + (bx * q2 - qx * b2) / d};
}

// Counts the line ends, arc points and slot centres at the point and accepts exactly one use. If
// that one use belongs to a curve, found was never set and the result is still none.
std::optional<EntityId> free_line_at(const PartSketch& sketch, EntityId point) {
  std::optional<EntityId> found;
  std::size_t uses = 0;
  for (const Entity& e : sketch.entities) {
    if (const auto* l = std::get_if<Line>(&e.shape)) {
      const std::size_t n = static_cast<std::size_t>(l->start == point) + (l->end == point);
      if (n > 0) found = e.id;
      uses += n;
    }
  }
  for (const CurveEntity& c : sketch.curves) {
    if (const auto* a = std::get_if<Arc>(&c.shape)) {
      uses += static_cast<std::size_t>(a->start == point) + (a->end == point) + (a->center == point);
    } else if (const auto* s = std::get_if<Slot>(&c.shape)) {
      uses += static_cast<std::size_t>(s->end0 == point) + (s->end1 == point);
    }
  }
  if (uses != 1) return std::nullopt;
  return found;
}

namespace {

// "L5", "A7", "C11", "S14": the letter and the number, or none.
std::optional<std::pair<char, EntityId>> entity_word(std::string_view word) {
  // A leading zero is refused, so the number is never 0 and a caller can use 0 for a missing name.
  // The letter is passed on for the caller to judge.
  if (word.size() < 2 || word[1] == '0') return std::nullopt;
  EntityId n = 0;
  for (const char c : word.substr(1)) {
    // Tested before the multiplication, so n·10 + 9 stays within kMaxLastId and a long row of
    // digits is refused instead of overflowing.
    if (c < '0' || c > '9' || n > (kMaxLastId - 9) / 10) return std::nullopt;
    n = n * 10 + static_cast<EntityId>(c - '0');
  }
  return std::pair{word[0], n};
}

// The words are views into text and valid only while it is unchanged. Blank text gives no words.
std::vector<std::string_view> name_words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

}  // namespace

// Each case either sets kind or returns, so kind holds a value after the switch. Trouble with the
// names is reported at their field, trouble with the radius value at the distance field.
std::optional<std::string> add_typed_curve_relation(SketchEditor& editor,
                                                    CurveRelationChoice choice) {
  FieldText& names = editor.point_names;
  const std::vector<std::string_view> words = name_words(names.text);
  const auto fail = [&](std::string text) -> std::optional<std::string> {
    names.error = std::move(text);
    return std::nullopt;
  };
  std::optional<CurveRelationKind> kind;
  switch (choice) {
    case CurveRelationChoice::tangent: {
      EntityId line = 0;
      EntityId arc = 0;
      for (const std::string_view w : words) {
        const auto e = entity_word(w);
        if (e && e->first == 'L') line = e->second;
        if (e && e->first == 'A') arc = e->second;
      }
      if (words.size() != 2 || line == 0 || arc == 0) {
        return fail("Tangent joins a line and an arc: type both, for example L5 A9.");
      }
      kind = Tangent{line, arc};
      break;
    }
    case CurveRelationChoice::concentric: {
      std::vector<EntityId> ids;
      for (const std::string_view w : words) {
        const auto e = entity_word(w);
        if (e && (e->first == 'A' || e->first == 'C')) ids.push_back(e->second);
      }
      // Both counts are needed: A9 L5 has two words but one usable number, and A9 C11 L5 has two
      // usable numbers but three words.
      if (words.size() != 2 || ids.size() != 2) {
        return fail("Concentric joins two arcs or circles: type both, for example A9 C11.");
      }
      kind = Concentric{ids[0], ids[1]};
      break;
    }
    case CurveRelationChoice::coincident: {
      const auto points = typed_relation_points(editor);
      if (!points) return std::nullopt;
      if (points->size() != 2) return fail("Coincident joins two points: type both, for example P1 P2.");
      kind = Coincident{(*points)[0], (*points)[1]};
      break;
    }
    case CurveRelationChoice::radius: {
      const auto e = words.size() == 1 ? entity_word(words[0]) : std::nullopt;
      if (!e || e->first != 'A') return fail("Radius dimensions one arc: type it, for example A9.");
      const auto value = ui::parse_length_mm(editor.typed_distance.text);
      if (!value) {
        editor.typed_distance.error = ui::length_input_error_text(value.error());
        return std::nullopt;
      }
      editor.typed_distance.error.reset();
      kind = Radius{e->second, value->nm};
      break;
    }
  }
  names.error.reset();
  const PartSketch before = numbered_sketch(editor);
  auto out = add_curve_relation(before, *kind);
  std::string label = "Add relation";
  // The new relation's number exists only in the result, so the label is built before out is moved
  // on. The last relation in the list is taken as the new one.
  if (out && !out->curve_relations.empty()) {
    label = "Add " + curve_relation_row_text(*out, out->curve_relations.back());
  }
  auto applied = apply_sketch_change(editor, std::move(out), std::move(label));
  if (!applied) return std::nullopt;
  return std::move(*applied);
}

std::string_view curve_tool_hint(SketchTool tool, const PendingInput& pending) {
  const auto* points = std::get_if<pending::CurvePoints>(&pending);
  const std::size_t taken = points != nullptr ? points->at.size() : 0;
  switch (tool) {
    case SketchTool::centerpoint_arc:
      if (taken == 0) return "Centerpoint Arc: click or type the centre.";
      if (taken == 1) return "Centerpoint Arc: click or type the start (it sets the radius).";
      return "Centerpoint Arc: click or type the end; the arc runs counter-clockwise to it.";
    case SketchTool::three_point_arc:
      if (taken == 0) return "3-Point Arc: click or type the start.";
      if (taken == 1) return "3-Point Arc: click or type the end.";
      return "3-Point Arc: click or type a point the arc passes through.";
    case SketchTool::tangent_arc:
      if (std::holds_alternative<pending::TangentStart>(pending)) {
        return "Tangent Arc: click or type the end; the arc leaves the line tangent to it.";
      }
      return "Tangent Arc: click the free end of a line.";
    case SketchTool::sketch_fillet:
      return "Sketch Fillet: type the radius, then click the corner point two lines share.";
    case SketchTool::chamfer:
      return "Chamfer: type the distance, then click the corner point two lines share.";
    case SketchTool::straight_slot:
      if (taken == 0) return "Straight Slot: click or type the first centre.";
      if (taken == 1) return "Straight Slot: click or type the second centre (level or upright).";
      return "Straight Slot: click at its side for the width, or type the width.";
    default: return {};
  }
}

// Clicked and typed positions alike pass this limit before a tool sees them, which also bounds the
// squares formed in exact_centre_near.
std::optional<std::string> apply_curve_click(SketchEditor& editor, const SnapTarget& target) {
  if (target.x_nm > kMaxCoordinate || target.x_nm < -kMaxCoordinate ||
      target.y_nm > kMaxCoordinate || target.y_nm < -kMaxCoordinate) {
    editor.notice = sketch_error_text(sketch_error(SketchErrorKind::coordinate_range));
    return std::nullopt;
  }
  const Position at{target.x_nm, target.y_nm};
  switch (editor.tool) {
    case SketchTool::centerpoint_arc: return centerpoint_click(editor, at);
    case SketchTool::three_point_arc: return three_point_click(editor, at);
    case SketchTool::tangent_arc: return tangent_click(editor, target);
    case SketchTool::sketch_fillet: return fillet_click(editor, target);
    case SketchTool::straight_slot: return slot_click(editor, target);
    default: return std::nullopt;
  }
}

// The form shown decides what Enter means. A radius without a corner is still parsed, so either
// its error or the request for the corner appears.
std::optional<std::string> commit_curve_entry(SketchEditor& editor, std::size_t field) {
  const ShownForm shown = entry_form(editor);
  if (shown.form == EntryForm::fillet) {
    if (field != kFieldDiameter) return std::nullopt;
    const std::optional<EntityId> corner = internal::chosen_corner(editor);
    if (!corner) {
      if (parse_radius_field(editor)) {
        editor.notice = "Sketch Fillet: now click the corner point two lines share.";
      }
      return std::nullopt;
    }
    return fillet_at(editor, *corner);
  }
  if (shown.form == EntryForm::new_slot && field == kFieldWidth) {
    const auto* p = std::get_if<pending::CurvePoints>(&editor.pending);
    const auto width = parse_length_field(editor, kFieldWidth);
    if (!width) return std::nullopt;
    if (p == nullptr || p->at.size() < 2) {
      editor.notice = "Straight Slot: click or type both centres first, then its width.";
      return std::nullopt;
    }
    return add_slot_now(editor, p->at[0], p->at[1], width->nm);
  }
  if (shown.form != EntryForm::arc_point && shown.form != EntryForm::new_slot) return std::nullopt;
  // Both fields are read whichever one Enter was pressed in; a bad X ends the entry before Y is
  // parsed.
  const auto x = parse_coordinate_field(editor, kFieldX);
  if (!x) return std::nullopt;
  const auto y = parse_coordinate_field(editor, kFieldY);
  if (!y) return std::nullopt;
  if (shown.form == EntryForm::new_slot) {
    const auto* p = std::get_if<pending::CurvePoints>(&editor.pending);
    // A third position would be taken as the click that sets the width, so it is stopped here and
    // the width is asked for.
    if (p != nullptr && p->at.size() == 2) {
      editor.notice = "Straight Slot: type its width in Width and press Enter.";
      return std::nullopt;
    }
  }
  return apply_curve_click(editor, typed_position_target(editor.sketch, *x, *y));
}

}  // namespace hv::sketch
