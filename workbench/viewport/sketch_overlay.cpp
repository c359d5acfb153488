/*
 * Draws the sketch over the viewport as screen-space strokes, dots and label boxes, and works out
 * where the hint and notice texts go. Sketch positions are whole nanometres; they are turned into
 * mm, projected through the camera and painted in pixels. draw_sketch_overlay drives a frame:
 * geometry, box dimensions, hint and notice layout, then, while editing, relation labels, rings on
 * picked points and tool feedback. The order matters because the box dimensions and the hint
 * layout produce the rectangles that relation labels must avoid. Hint and notice are measured and
 * returned to the caller, not painted here.
 */
#include "workbench/viewport/sketch_overlay.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <span>
#include <vector>

#include "workbench/sketch/arcs.hpp"
#include "workbench/sketch/curve_tools.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/sketch/turned.hpp"
#include "workbench/sketch/turned_tools.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/internal/convert.hpp"
#include "workbench/viewport/paint.hpp"
#include "workbench/viewport/picking.hpp"

namespace hv::viewport {
namespace {

// Measuring and painting share this size; a label box fits its text because both use the same
// value.
constexpr float kLabelSize = 11.5f;
constexpr std::string_view kHintPrefix = "Sketch on Front Plane · ";

// Nanometres to millimetres: 25 400 000 becomes 25.4. Positions use the signed overload, and
// widths and heights the unsigned one, so neither needs a cast at the call.
double mm(std::int64_t nm) { return static_cast<double>(nm) / 1e6; }
double mm(std::uint64_t nm) { return static_cast<double>(nm) / 1e6; }

// The sum is made in double and narrowed to float once, which keeps small offsets from being
// rounded twice.
ScreenPoint add(ScreenPoint p, double dx, double dy) {
  return {static_cast<float>(p.x + dx), static_cast<float>(p.y + dy)};
}

// Closed on every side: boxes that touch meet.
bool meets(const ui::Rect& a, const ui::Rect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// Moves each side outwards by the amount, so the box gains twice that in width and height.
ui::Rect grown(const ui::Rect& r, float by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

// Shared edges count as inside, so a label may lie exactly on the border of its area.
bool inside(const ui::Rect& inner, const ui::Rect& outer) {
  return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
         inner.y1 <= outer.y1;
}

// Min and max make the order of the end points irrelevant. A level or upright line gives a box of
// zero height or width, which meets() still catches because it is closed. For a slanting line the
// box covers more than the line itself.
ui::Rect segment_box(ScreenPoint a, ScreenPoint b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Every channel × factor, rounded and capped at 255.
Colour scaled(Colour c, double factor) {
  // Alpha is scaled like the rest, so a factor below 1 fades a colour as well as darkening it: an
  // opaque 255 at 0.6 becomes 153.
  const auto channel = [&](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0, internal::round_half_away(v * factor)));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void segment(Painter& painter, ScreenPoint a, ScreenPoint b, float width, Colour colour) {
  const std::array<ScreenPoint, 2> points{a, b};
  painter.polyline(points, false, width, colour);
}

constexpr int kRoundSegments = 32;

// The radius is in pixels, so marks keep their size at every zoom. The first point is not repeated
// at the end; ring() asks for a closed polyline and dot() fills a polygon instead.
std::vector<ScreenPoint> circle_points(ScreenPoint centre, double radius, int segments) {
  std::vector<ScreenPoint> points;
  points.reserve(static_cast<std::size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    const double angle = i * 2 * std::numbers::pi / segments;
    points.push_back(add(centre, radius * std::cos(angle), radius * std::sin(angle)));
  }
  return points;
}

void ring(Painter& painter, ScreenPoint centre, double radius, float width, Colour colour) {
  painter.polyline(circle_points(centre, radius, kRoundSegments), true, width, colour);
}

void dot(Painter& painter, ScreenPoint centre, double radius, Colour colour) {
  painter.filled_polygon(circle_points(centre, radius, kRoundSegments), colour);
}

// Gives the tool previews one dash style. No closing flag is passed, so the closed previews
// (rectangle, circle, slot) end their point list where it began.
void rubber_band(Painter& painter, std::span<const ScreenPoint> points, Colour colour) {
  painter.dashed_polyline(points, 1.8f, 6.0f, 3.0f, colour);
}

// Bundles the frame with the sketch and editor for the drawing helpers. It holds references, so it
// must not outlive the frame it was built from. The editor may be empty; code that dereferences it
// has to run while editing.
struct Overlay {
  const OverlayFrame& f;
  const sketch::PartSketch& sketch;
  const std::optional<SketchEditorView>& editor;

  // Takes nanometres and puts the point on the sketch plane, z = 0; at3 takes mm and a free z.
  [[nodiscard]] ScreenPoint at(const profiles::Point2& p) const {
    return project_to_screen(f.state.camera, {mm(p.x), mm(p.y), 0}, f.origin);
  }
  [[nodiscard]] ScreenPoint at3(const Vec3& p) const {
    return project_to_screen(f.state.camera, p, f.origin);
  }
  // Gives nothing when the sketch has no position for the reference. Callers then skip the mark
  // rather than draw it at a made-up place.
  [[nodiscard]] std::optional<ScreenPoint> resolve(const sketch::PointRef& ref) const {
    const std::optional<sketch::Position> p = sketch::point_position(sketch, ref);
    if (!p) return std::nullopt;
    return at(*p);
  }
};

// ---- Entities -------------------------------------------------------------------------------

struct Stroke {
  Colour colour;
  float width;
};

// Selection outranks loop marks. Among the marks, a value other than 2 outranks 2, so an entity
// marked both 2 and 1 gets the loop colour and one marked just 2 gets the attention colour. The
// loop therefore has to look at the whole list before deciding.
Stroke entity_stroke(const Overlay& o, const sketch::Entity& entity,
                     std::optional<sketch::EntityId> selected, Colour sketch_colour) {
  const ThemeColours& c = o.f.colours;
  if (selected && *selected == entity.id) return {c.selection, 3.0f};
  bool marked = false;
  bool other_mark = false;
  for (const LoopMark& m : o.f.input.loop_marks) {
    if (m.entity != entity.id) continue;
    marked = true;
    if (m.mark != 2) other_mark = true;
  }
  if (!marked) return {sketch_colour, 2.0f};
  return other_mark ? Stroke{c.loop, 3.0f} : Stroke{c.attention, 3.0f};
}

// The polyline of the counter-clockwise arc about (cx, cy) mm from angle a0 through the sweep.
std::vector<ScreenPoint> arc_band(const Overlay& o, double cx, double cy, double radius, double a0,
                                  double sweep) {
  // Segments follow the sweep at 96 to a full turn: a quarter turn gets 24. The floor of 2 keeps a
  // tiny arc from collapsing into its chord.
  const int n = std::max(2, static_cast<int>(std::ceil(sweep / (2 * std::numbers::pi) * 96)));
  std::vector<ScreenPoint> band;
  // n segments need n + 1 points, since both ends of the arc are included.
  band.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double angle = a0 + sweep * i / n;
    band.push_back(o.at3({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0}));
  }
  return band;
}

// Counter-clockwise turn from one angle to the other. From 170° to −170° the difference is −340°,
// which becomes 20°. Equal angles give a full turn, not zero, so an arc whose start and end
// coincide is drawn as a circle.
double ccw_sweep(double from, double to) {
  double d = to - from;
  while (d <= 0) d += 2 * std::numbers::pi;
  return d;
}

// The closed outline of the stadium about the centres a and b with the half width (mm).
std::vector<ScreenPoint> slot_outline(const Overlay& o, sketch::Position a, sketch::Position b,
                                      double half) {
  const double ax = mm(a.x), ay = mm(a.y), bx = mm(b.x), by = mm(b.y);
  // When both centres coincide atan2(0, 0) gives 0, and the two half turns below then join into a
  // plain circle instead of failing.
  const double dir = std::atan2(by - ay, bx - ax);
  std::vector<ScreenPoint> out;
  out.reserve(100);
  // Round the far end from −90° to +90° about b, then the near end about a.
  for (int i = 0; i <= 48; ++i) {
    const double angle = dir - std::numbers::pi / 2 + std::numbers::pi * i / 48;
    out.push_back(o.at3({bx + half * std::cos(angle), by + half * std::sin(angle), 0}));
  }
  for (int i = 0; i <= 48; ++i) {
    // Starts at the angle where the first half turn ended, so the join between the two halves is
    // one straight flank of the slot. The closing point below makes the other.
    const double angle = dir + std::numbers::pi / 2 + std::numbers::pi * i / 48;
    out.push_back(o.at3({ax + half * std::cos(angle), ay + half * std::sin(angle), 0}));
  }
  // Callers pass the outline as an open polyline, so the start has to be repeated for the second
  // flank to appear. That makes 49 + 49 + 1 = 99 points.
  out.push_back(out.front());
  return out;
}

// A small cross at a centre.
void centre_mark(Painter& painter, ScreenPoint c, Colour colour) {
  segment(painter, {c.x - 5, c.y}, {c.x + 5, c.y}, 1.2f, colour);
  segment(painter, {c.x, c.y - 5}, {c.x, c.y + 5}, 1.2f, colour);
}

// The arcs and slots, with their centre marks while editing; the tangency marks (a short bar
// across the shared point, along the line) and the radius dimensions ("R 10 mm" from the centre
// to the arc) of the curve relations.
void draw_curves(const Overlay& o, bool editing, Colour sketch_colour) {
  const OverlayFrame& f = o.f;
  Painter& painter = f.painter;
  // Without an editor no curve counts as selected here, and they all take sketch_colour, which the
  // caller has already chosen.
  const std::optional<sketch::EntityId> selected =
      editing ? o.editor->selected_entity : std::optional<sketch::EntityId>{};
  const auto at = [&](sketch::EntityId id) {
    return sketch::point_position(o.sketch, sketch::PointRef::point(id));
  };
  for (const sketch::CurveEntity& curve : o.sketch.curves) {
    const bool is_selected = selected && *selected == curve.id;
    const Colour colour = is_selected ? f.colours.selection : sketch_colour;
    const float width = is_selected ? 3.0f : 2.0f;
    if (const auto* arc = std::get_if<sketch::Arc>(&curve.shape)) {
      const auto c = at(arc->center);
      const auto s = at(arc->start);
      const auto e = at(arc->end);
      // A curve with an unresolved point is left out on its own; the others are still drawn.
      if (!c || !s || !e) continue;
      const double cx = mm(c->x), cy = mm(c->y);
      // The radius comes from the start point and the end point supplies just an angle. If the end
      // lies off the circle, the arc still stops on the circle, in the end point's direction.
      const double r = std::hypot(mm(s->x) - cx, mm(s->y) - cy);
      const double a0 = std::atan2(mm(s->y) - cy, mm(s->x) - cx);
      const double a1 = std::atan2(mm(e->y) - cy, mm(e->x) - cx);
      // The arc runs counter-clockwise from start to end, so exchanging the two points would draw
      // the other part of the circle.
      painter.polyline(arc_band(o, cx, cy, r, a0, ccw_sweep(a0, a1)), false, width, colour);
      if (editing) centre_mark(painter, o.at(*c), colour);
    } else if (const auto* slot = std::get_if<sketch::Slot>(&curve.shape)) {
      const auto a = at(slot->end0);
      const auto b = at(slot->end1);
      if (!a || !b) continue;
      // Dividing by 2e6 halves the width and converts it in one step: 10 000 000 nm gives a half
      // width of 5 mm.
      painter.polyline(slot_outline(o, *a, *b, static_cast<double>(slot->width_nm) / 2e6), false,
                       width, colour);
      if (editing) {
        centre_mark(painter, o.at(*a), colour);
        centre_mark(painter, o.at(*b), colour);
      }
    }
  }
  // The relation marks below read o.editor, which exists just while editing, so this return must
  // stay ahead of them.
  if (!editing) return;
  for (const sketch::CurveRelation& relation : o.sketch.curve_relations) {
    const bool is_selected = o.editor->selected_relation && *o.editor->selected_relation == relation.id;
    const Colour colour = is_selected ? f.colours.selection : f.colours.dimension;
    if (const auto* t = std::get_if<sketch::Tangent>(&relation.kind)) {
      const auto ends = sketch::line_end_positions(o.sketch, t->line);
      const sketch::CurveEntity* curve = sketch::find_curve(o.sketch, t->arc);
      const auto* arc = curve != nullptr ? std::get_if<sketch::Arc>(&curve->shape) : nullptr;
      if (!ends || arc == nullptr) continue;
      const auto* line = std::get_if<sketch::Line>(&sketch::find_entity(o.sketch, t->line)->shape);
      // The line's start is the shared point if it is one of the arc's ends; otherwise the line's
      // end is taken without a further test.
      const sketch::EntityId shared =
          line->start == arc->start || line->start == arc->end ? line->start : line->end;
      const auto p = at(shared);
      if (!p) continue;
      const ScreenPoint sp = o.at(*p);
      const ScreenPoint a = o.at(ends->first);
      const ScreenPoint b = o.at(ends->second);
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // A line seen end-on projects to one screen point and has no direction, so the divisions
      // below would be by zero.
      if (len <= 0) continue;
      // Unit direction times 9 px. For a level line (9, 0) the strokes run from 9 px left to 9 px
      // right of the point, one 5.4 px above it and one 5.4 px below.
      const auto ux = static_cast<float>((b.x - a.x) / len * 9);
      const auto uy = static_cast<float>((b.y - a.y) / len * 9);
      // Two short strokes beside the point, parallel to the line: the tangency mark.
      segment(painter, {sp.x - ux - uy * 0.6f, sp.y - uy + ux * 0.6f},
              {sp.x + ux - uy * 0.6f, sp.y + uy + ux * 0.6f}, 1.6f, colour);
      segment(painter, {sp.x - ux + uy * 0.6f, sp.y - uy - ux * 0.6f},
              {sp.x + ux + uy * 0.6f, sp.y + uy - ux * 0.6f}, 1.6f, colour);
    } else if (const auto* radius = std::get_if<sketch::Radius>(&relation.kind)) {
      const sketch::CurveEntity* curve = sketch::find_curve(o.sketch, radius->arc);
      const auto* arc = curve != nullptr ? std::get_if<sketch::Arc>(&curve->shape) : nullptr;
      if (arc == nullptr) continue;
      const auto c = at(arc->center);
      const auto s = at(arc->start);
      const auto e = at(arc->end);
      if (!c || !s || !e) continue;
      const double cx = mm(c->x), cy = mm(c->y);
      // Uses the value stored in the relation, not the distance between the points, so the drawn
      // length and the text agree with the dimension even where the arc's points do not.
      const double r = static_cast<double>(radius->radius_nm) / 1e6;
      const double a0 = std::atan2(mm(s->y) - cy, mm(s->x) - cx);
      const double a1 = std::atan2(mm(e->y) - cy, mm(e->x) - cx);
      // Half the sweep is added to the start angle because averaging the two angles can land on
      // the wrong side: for 170° and −170° the average is 0°, while the middle of the arc is at
      // 180°.
      const double mid = a0 + ccw_sweep(a0, a1) / 2;
      const ScreenPoint from = o.at(*c);
      const ScreenPoint to = o.at3({cx + r * std::cos(mid), cy + r * std::sin(mid), 0});
      segment(painter, from, to, 1.2f, colour);
      const std::string text = fmt::format("R {} mm", ui::format_nm_exact(static_cast<std::int64_t>(radius->radius_nm)));
      draw_label_box(painter, {(from.x + to.x) / 2, (from.y + to.y) / 2}, text, colour,
                     f.colours.label_fill);
    }
  }
}

void draw_entities(const Overlay& o, bool editing, Colour sketch_colour) {
  const OverlayFrame& f = o.f;
  Painter& painter = f.painter;
  // While editing, the editor owns the selection; otherwise the viewport's selection counts, and
  // then just if it picked an entity.
  std::optional<sketch::EntityId> selected;
  if (editing) {
    selected = o.editor->selected_entity;
  } else if (f.input.selection.kind == PickKind::entity) {
    selected = f.input.selection.entity;
  }
  const Camera& camera = f.state.camera;
  if (const auto& axis = o.sketch.centerline) {
    // The construction line the part turns about: long dashes, thinner than an edge; selected,
    // in the selection colour and as wide as a selected line.
    const std::array<ScreenPoint, 2> ends{o.at({0, axis->y0_nm}), o.at({0, axis->y1_nm})};
    // Outside editing the centerline ignores an entity selection and keeps sketch_colour.
    const bool is_selected = editing && selected && *selected == axis->id;
    painter.dashed_polyline(ends, is_selected ? 3.0f : 1.5f, 14.0f, 4.0f,
                            is_selected ? f.colours.selection : sketch_colour);
  }
  for (const sketch::Entity& entity : o.sketch.entities) {
    const Stroke s = entity_stroke(o, entity, selected, sketch_colour);
    if (std::holds_alternative<sketch::Line>(entity.shape)) {
      const auto ends = sketch::line_end_positions(o.sketch, entity.id);
      if (!ends) continue;
      segment(painter, o.at(ends->first), o.at(ends->second), s.width, s.colour);
    } else if (const auto* r = std::get_if<sketch::Rectangle>(&entity.shape)) {
      std::array<ScreenPoint, 4> corners;
      // The cast relies on corner values 0 to 3 running round the rectangle. An order that jumped
      // across would draw a bow tie instead of an outline.
      for (std::size_t k = 0; k < 4; ++k) {
        corners[k] = o.at(sketch::rectangle_corner(*r, static_cast<sketch::WhichCorner>(k)));
      }
      painter.polyline(corners, true, s.width, s.colour);
    } else if (const auto* c = std::get_if<sketch::Circle>(&entity.shape)) {
      const double cx = mm(c->center.x);
      const double cy = mm(c->center.y);
      // Halves the diameter and converts to mm together: 20 000 000 nm gives a radius of 10 mm.
      const double radius = static_cast<double>(c->diameter) / 2e6;
      std::vector<ScreenPoint> points;
      points.reserve(97);
      // The points are projected one by one, not as a centre with a scaled radius, so a tilted
      // view shows the circle foreshortened as it should.
      for (int i = 0; i <= 96; ++i) {
        const double angle = i * 2 * std::numbers::pi / 96;
        points.push_back(project_to_screen(
            camera, {cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0}, f.origin));
      }
      painter.polyline(points, true, s.width, s.colour);
      if (editing) dot(painter, o.at(c->center), 2, s.colour);
    }
  }
  if (!editing) return;
  // A second pass, so that the point squares lie on top of the lines that meet in them, whatever
  // the order of the entities.
  for (const sketch::Entity& entity : o.sketch.entities) {
    const auto* p = std::get_if<sketch::Point>(&entity.shape);
    if (p == nullptr) continue;
    const Stroke s = entity_stroke(o, entity, selected, sketch_colour);
    // Half the side in pixels: a square of 6 px, or 9 px when selected.
    const float half = selected && *selected == entity.id ? 4.5f : 3.0f;
    const ScreenPoint centre = o.at(p->at);
    const std::array<ScreenPoint, 4> square{{{centre.x - half, centre.y - half},
                                             {centre.x + half, centre.y - half},
                                             {centre.x + half, centre.y + half},
                                             {centre.x - half, centre.y + half}}};
    // A point where exactly one line ends is hollow, which shows the open end of a chain. Points
    // with no line or with two or more are filled.
    if (sketch::line_ends_at(o.sketch.entities, entity.id) == 1) {
      painter.polyline(square, true, 1.5f, s.colour);
    } else {
      painter.filled_polygon(square, s.colour);
    }
  }
}

// ---- Box dimensions -------------------------------------------------------------------------

void box_dimensions(const Overlay& o, bool editing) {
  // Dimensions the rectangle's width and height, and the depth when there is one. Nothing is drawn
  // without a rectangle, nor unless the user is editing, previewing a depth or has the sketch or a
  // feature selected.
  const OverlayFrame& f = o.f;
  const ViewportInput& in = f.input;
  if (!in.rectangle) return;
  const bool selected =
      in.selection.kind == PickKind::sketch || in.selection.kind == PickKind::feature;
  if (!(editing || in.preview_depth_mm || selected)) return;
  const double w = mm(in.rectangle->width_nm);
  const double h = mm(in.rectangle->height_nm);
  std::optional<double> d;
  // A previewed depth wins over the stored one, so the label follows the preview. While editing d
  // stays empty: the depth dimension is dropped and the other two lie on the sketch plane.
  if (!editing) d = in.preview_depth_mm ? in.preview_depth_mm : in.depth_mm;
  const double z = d.value_or(0);
  struct Dim {
    BoxDimension which;
    Vec3 from;
    Vec3 to;
    double value;
  };
  // Width and height are measured on the face at depth z, along the edges that start at the origin
  // corner.
  std::vector<Dim> dims{{BoxDimension::width, {0, 0, z}, {w, 0, z}, w},
                        {BoxDimension::height, {0, 0, z}, {0, h, z}, h}};
  // The sign of the depth sets the direction of the line but is dropped from the label: −15 is
  // drawn towards negative z and reads as 15.
  if (d) dims.push_back({BoxDimension::depth, {w, 0, 0}, {w, 0, *d}, std::abs(*d)});
  // The projected middle of the box serves as the reference for which side of an edge is outside.
  const ScreenPoint centre = o.at3({w / 2, h / 2, z / 2});
  const Colour colour = f.colours.dimension;
  Painter& painter = f.painter;
  for (const Dim& dim : dims) {
    const ScreenPoint p0 = o.at3(dim.from);
    const ScreenPoint p1 = o.at3(dim.to);
    const double ex = static_cast<double>(p1.x) - p0.x;
    const double ey = static_cast<double>(p1.y) - p0.y;
    const double length = std::hypot(ex, ey);
    // Skips edges too short on screen to carry a dimension. It also covers an edge that points
    // straight at the viewer, whose zero length would break the divisions below.
    if (length < 12) continue;
    const double ux = ex / length;
    const double uy = ey / length;
    double nx = -uy;
    double ny = ux;
    const double mx = (static_cast<double>(p0.x) + p1.x) / 2 - centre.x;
    const double my = (static_cast<double>(p0.y) + p1.y) / 2 - centre.y;
    // The normal has two possible sides; a negative dot product means it points towards the
    // centre, so it is turned round. For an edge from (0, 100) to (80, 100) and a centre at (40,
    // 200), the normal (0, 1) gives −100 and becomes (0, −1), away from the box.
    if (nx * mx + ny * my < 0) {
      nx = -nx;
      ny = -ny;
    }
    // Extension lines run from 4 to 30 px off the corner. The dimension line sits at 26 px, which
    // leaves a gap at the part and a 4 px overshoot beyond the line.
    for (const ScreenPoint p : {p0, p1}) {
      segment(painter, add(p, 4 * nx, 4 * ny), add(p, 30 * nx, 30 * ny), 1.0f, colour);
    }
    const ScreenPoint q0 = add(p0, 26 * nx, 26 * ny);
    const ScreenPoint q1 = add(p1, 26 * nx, 26 * ny);
    segment(painter, q0, q1, 1.0f, colour);
    // Arrowheads at both ends, pointing outwards along the line.
    for (const auto& [tip, sx, sy] :
         {std::tuple{q0, -ux, -uy}, std::tuple{q1, ux, uy}}) {
      // The base lies 8 px back from the tip, and the head is 6 px wide across the line.
      const ScreenPoint base = add(tip, -8 * sx, -8 * sy);
      const std::array<ScreenPoint, 3> head{tip, add(base, 3 * nx, 3 * ny),
                                            add(base, -3 * nx, -3 * ny)};
      painter.filled_polygon(head, colour);
    }
    const ScreenPoint mid{(q0.x + q1.x) / 2, (q0.y + q1.y) / 2};
    const ui::Rect box =
        draw_label_box(painter, mid, ui::format_mm_plain(dim.value), colour, f.colours.label_fill);
    // draw_sketch_overlay feeds these boxes to the relation labels as taken space. This code only
    // appends, so the list must start a frame empty to describe that frame.
    f.state.box_label_boxes.push_back({dim.which, box});
  }
}

// ---- Relation labels ------------------------------------------------------------------------

using Candidate = LabelCandidate;

}  // namespace

// Lists label centres in order of preference; relation_labels takes the first that fits, so
// reordering the loops changes where labels land. w and h are the label's size in pixels. For a
// distance, offset is the screen coordinate of the dimension line; for other relations it is 0 and
// has no use. An unsupported relation or point count gives an empty list, and so no label.
std::vector<LabelCandidate> relation_label_candidates(const sketch::SketchRelation& relation,
                                                      std::span<const ScreenPoint> points, float w,
                                                      float h) {
  std::vector<Candidate> out;
  if (const auto* dist = std::get_if<sketch::Distance>(&relation.kind)) {
    if (points.size() != 2) return out;
    const ScreenPoint a = points[0];
    const ScreenPoint b = points[1];
    // A distance along y is labelled beside the points, so offset is an x coordinate here; in the
    // other branch it is a y coordinate.
    if (dist->axis == sketch::Axis::y) {
      const float m = (a.y + b.y) / 2;
      // Middle first, then one and two label heights to either side, with 4 px between. For m =
      // 100 and h = 16 the rows are 100, 120, 80, 140 and 60.
      const float rows[] = {m, m + (h + 4), m - (h + 4), m + 2 * (h + 4), m - 2 * (h + 4)};
      for (int k = 0; k < 8; ++k) {
        // Each k moves one label width further out. With the leftmost point at x = 200 and w = 40
        // the columns are 174, 130, 86 and so on; the first leaves 6 px between label and point.
        const float left = std::min(a.x, b.x) - 6 - w / 2 - static_cast<float>(k) * (w + 4);
        const float right = std::max(a.x, b.x) + 6 + w / 2 + static_cast<float>(k) * (w + 4);
        // The rows of the left column come before those of the right one, and both before the next
        // k, so staying near the points counts for more than staying centred.
        for (const float y : rows) out.push_back({{left, y}, left});
        for (const float y : rows) out.push_back({{right, y}, right});
      }
    } else {
      const float m = (a.x + b.x) / 2;
      const float columns[] = {m, m + (w + 4), m - (w + 4), m + 2 * (w + 4), m - 2 * (w + 4)};
      for (int k = 0; k < 8; ++k) {
        // Screen y grows downwards, so the larger y is the lower point. Places below are tried
        // before places above.
        const float below = std::max(a.y, b.y) + 6 + h / 2 + static_cast<float>(k) * (h + 4);
        const float above = std::min(a.y, b.y) - 6 - h / 2 - static_cast<float>(k) * (h + 4);
        for (const float x : columns) out.push_back({{x, below}, below});
        for (const float x : columns) out.push_back({{x, above}, above});
      }
    }
    return out;
  }
  // Goes by the number of points, not by the kind of relation. The label tries eight directions
  // around the point, lower right first, in four widening rounds.
  if (points.size() == 1) {
    const ScreenPoint p = points[0];
    for (int k = 0; k < 4; ++k) {
      // With w = 40 and h = 16 the first round steps 30 px sideways and 24 px up or down, the
      // second 50 and 30.
      const float dx = w / 2 + 10 + static_cast<float>(k) * (h + 4);
      const float dy = h + 8 + 6 * static_cast<float>(k);
      const std::array<std::array<float, 2>, 8> steps{
          {{dx, dy}, {dx, 0}, {dx, -dy}, {0, dy}, {-dx, dy}, {-dx, 0}, {-dx, -dy}, {0, -dy}}};
      for (const auto& [sx, sy] : steps) out.push_back({{p.x + sx, p.y + sy}, 0});
    }
    return out;
  }
  const bool sided = std::holds_alternative<sketch::Horizontal>(relation.kind) ||
                     std::holds_alternative<sketch::Vertical>(relation.kind);
  if (!sided || points.size() != 2) return out;
  const ScreenPoint a = points[0];
  const ScreenPoint b = points[1];
  const double vx = static_cast<double>(b.x) - a.x;
  const double vy = static_cast<double>(b.y) - a.y;
  const double len = std::hypot(vx, vy);
  double nx = 0;
  double ny = 1;
  // Points within a pixel of each other give no usable direction, so the label falls back to
  // straight below and above.
  if (len > 1) {
    nx = -vy / len;
    ny = vx / len;
  }
  // Takes the longer side of the label because the line may run either way. For w = 20 and h = 16
  // the distances from the line are 16, 40, 64 and 88 px.
  const double d0 = std::max(w, h) / 2.0 + 6;
  const double s = std::max(w, h) + 4.0;
  for (int k = 0; k < 4; ++k) {
    // Tries the middle of the line first, then works outwards to its ends, on both sides at each
    // step. That gives 4 × 7 × 2 = 56 candidates.
    for (const double t : {0.5, 0.3, 0.7, 0.15, 0.85, 0.0, 1.0}) {
      const double px = a.x + t * vx;
      const double py = a.y + t * vy;
      const double dist = d0 + k * s;
      out.push_back({{static_cast<float>(px + dist * nx), static_cast<float>(py + dist * ny)}, 0});
      out.push_back({{static_cast<float>(px - dist * nx), static_cast<float>(py - dist * ny)}, 0});
    }
  }
  return out;
}

namespace {

// The four lines of a placed distance dimension: the two extension lines, the dimension line
// and the leader to the label's centre.
struct DimensionLines {
  // The order is part of the contract: relation_labels unpacks the array by position.
  std::array<std::array<ScreenPoint, 2>, 4> lines;
};

// The dimension line runs along the measured axis at the candidate's offset, and the extension
// lines reach it square from the two points. For axis y that is an upright line at x = offset,
// between the heights of a and b.
DimensionLines dimension_lines(sketch::Axis axis, ScreenPoint a, ScreenPoint b, Candidate c) {
  ScreenPoint da;
  ScreenPoint db;
  if (axis == sketch::Axis::y) {
    da = {c.offset, a.y};
    db = {c.offset, b.y};
  } else {
    da = {a.x, c.offset};
    db = {b.x, c.offset};
  }
  const auto dist2 = [&](ScreenPoint p) {
    const double dx = static_cast<double>(p.x) - c.centre.x;
    const double dy = static_cast<double>(p.y) - c.centre.y;
    return dx * dx + dy * dy;
  };
  // The leader leaves from the end of the dimension line nearer to the label. Squared distances
  // are enough for the comparison, and a tie goes to the end at a.
  const ScreenPoint near = dist2(db) < dist2(da) ? db : da;
  return {{{{a, da}, {b, db}, {da, db}, {near, c.centre}}}};
}

// The space taken so far in this frame: label boxes and fixed areas in one list, lines of placed
// dimensions in the other. Both grow as labels are placed, so earlier relations get first choice.
struct Placement {
  std::vector<ui::Rect> occupied;
  std::vector<ui::Rect> line_boxes;
};

// Each box is grown by 2 px, and touching counts as meeting, so the gap must be more than 2 px. An
// empty list leaves everything clear.
bool clear_of(const ui::Rect& box, std::span<const ui::Rect> boxes) {
  return std::none_of(boxes.begin(), boxes.end(),
                      [&](const ui::Rect& other) { return meets(box, grown(other, 2)); });
}

// Places labels greedily in relation order, with no going back: the first candidate that fits is
// painted and its space taken. A relation for which nothing fits is not drawn; if it is selected,
// its points are appended to unplaced so that the caller can ring them instead.
void relation_labels(const Overlay& o, Placement& place, std::vector<sketch::PointRef>& unplaced) {
  const OverlayFrame& f = o.f;
  const SketchEditorView& editor = *o.editor;
  Painter& painter = f.painter;
  // Labels must lie wholly within this area, the viewport less its margins.
  const ui::Rect area{f.rect.x0 + 6, f.rect.y0 + 60, f.rect.x1 - 6, f.rect.y1 - 34};
  // Kept outside the loop to reuse its storage, so it has to be cleared for each relation.
  std::vector<ScreenPoint> points;
  for (const sketch::SketchRelation& relation : o.sketch.relations) {
    std::string text;
    if (const auto* fixed = std::get_if<sketch::Fixed>(&relation.kind)) {
      text = fmt::format("Fix {}", fixed->axis == sketch::Axis::x ? "X" : "Y");
    } else if (std::holds_alternative<sketch::Horizontal>(relation.kind)) {
      text = "H";
    } else if (std::holds_alternative<sketch::Vertical>(relation.kind)) {
      text = "V";
    } else {
      // A dimension from the centerline shows the diameter: "Ø20 mm".
      text = sketch::dimension_label_text(o.sketch, relation);
    }
    // The editor lists redundant relations by name, so the id is turned into its name before the
    // search.
    const std::string name = sketch::relation_name(relation.id);
    const bool redundant = std::find(editor.redundant_relations.begin(),
                                     editor.redundant_relations.end(),
                                     name) != editor.redundant_relations.end();
    // Added before measuring, so the box and its candidates allow for the longer text.
    if (redundant) text += " (redundant)";
    const bool selected = editor.selected_relation && *editor.selected_relation == relation.id;
    // Selection hides the attention colour, but the words added above still show that the relation
    // is redundant.
    const Colour colour =
        selected ? f.colours.selection : (redundant ? f.colours.attention : f.colours.dimension);
    const TextSize size = painter.measure_text(text, kLabelSize);
    // Padding of 4 px at the sides and 2 px above and below. The text position further down uses
    // the same 4 and 2, and the two must change together.
    const float w = size.x + 8;
    const float h = size.y + 4;
    const std::vector<sketch::PointRef> refs = sketch::relation_points(relation);
    points.clear();
    bool resolved = true;
    for (const sketch::PointRef& ref : refs) {
      const std::optional<ScreenPoint> p = o.resolve(ref);
      if (!p) {
        resolved = false;
        break;
      }
      points.push_back(*p);
    }
    // A relation with a point that cannot be resolved is passed over entirely, even when selected.
    if (!resolved) continue;
    const auto* dist = std::get_if<sketch::Distance>(&relation.kind);
    const bool with_lines = dist != nullptr && points.size() == 2;
    std::optional<Candidate> accepted;
    DimensionLines lines{};
    for (const Candidate& c : relation_label_candidates(relation, points, w, h)) {
      const ui::Rect box{c.centre.x - w / 2, c.centre.y - h / 2, c.centre.x + w / 2,
                         c.centre.y + h / 2};
      // The label keeps clear of earlier labels and also of earlier dimension lines, which it
      // would otherwise cover.
      if (!inside(box, area) || !clear_of(box, place.occupied) ||
          !clear_of(box, place.line_boxes)) {
        continue;
      }
      if (with_lines) {
        lines = dimension_lines(dist->axis, points[0], points[1], c);
        // The new lines must avoid the labels already placed but may cross other dimension lines,
        // which are not tested. The empty test merely saves work, since clear_of accepts an empty
        // list anyway.
        if (!place.occupied.empty() &&
            !std::all_of(lines.lines.begin(), lines.lines.end(), [&](const auto& line) {
              return clear_of(segment_box(line[0], line[1]), place.occupied);
            })) {
          continue;
        }
      }
      accepted = c;
      break;
    }
    if (!accepted) {
      if (selected) unplaced.insert(unplaced.end(), refs.begin(), refs.end());
      continue;
    }
    const ui::Rect box{accepted->centre.x - w / 2, accepted->centre.y - h / 2,
                       accepted->centre.x + w / 2, accepted->centre.y + h / 2};
    // The search stops as soon as a candidate is accepted, so lines still holds that candidate's
    // lines and not those of a rejected one.
    if (with_lines) {
      const Colour extension = scaled(colour, 0.6);
      const auto& [ext_a, ext_b, dim_line, leader] = lines.lines;
      segment(painter, ext_a[0], ext_a[1], 0.8f, extension);
      segment(painter, ext_b[0], ext_b[1], 0.8f, extension);
      segment(painter, dim_line[0], dim_line[1], 1.2f, colour);
      segment(painter, leader[0], leader[1], 1.0f, colour);
      dot(painter, dim_line[0], 2, colour);
      dot(painter, dim_line[1], 2, colour);
      // Recorded after acceptance, so that rejected candidates take no space from later labels.
      for (const auto& line : lines.lines) {
        const ui::Rect r = segment_box(line[0], line[1]);
        place.line_boxes.push_back(r);
        f.state.dimension_line_boxes.push_back({relation.id, r});
      }
    }
    // Painted after the lines because the leader runs to the label's centre; the fill covers that
    // end and keeps the text readable.
    painter.rounded_box(box, 3, f.colours.label_fill);
    painter.text({box.x0 + 4, box.y0 + 2}, text, kLabelSize, colour);
    place.occupied.push_back(box);
    f.state.relation_label_boxes.push_back({relation.id, box});
  }
}

// ---- Tool feedback --------------------------------------------------------------------------

bool is_line_chain(const sketch::PendingInput& pending) {
  // A chain may start from an existing point or from a free position; the previews treat both
  // alike.
  return std::holds_alternative<sketch::pending::LineFromPoint>(pending) ||
         std::holds_alternative<sketch::pending::LineFromPosition>(pending);
}

// Converts to unsigned before subtracting, so even the distance between the smallest and largest
// int64 fits, where a signed subtraction would overflow. For −3 and 5 the result is 8.
std::uint64_t abs_difference(std::int64_t a, std::int64_t b) {
  return a > b ? static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b)
               : static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
}

// The rubber bands of the arc and slot tools, from their pending points to the hover point.
void curve_feedback(const Overlay& o, sketch::Position hover, ScreenPoint label_at) {
  // Chooses the preview from the pending state first and the tool second. With no pending start or
  // points it draws nothing, so it can be called for every tool.
  const OverlayFrame& f = o.f;
  const SketchEditorView& editor = *o.editor;
  const Colour sel = f.colours.selection;
  Painter& painter = f.painter;
  const double hx = mm(hover.x);
  const double hy = mm(hover.y);
  if (const auto* start = std::get_if<sketch::pending::TangentStart>(&editor.pending)) {
    const auto p = sketch::point_position(o.sketch, sketch::PointRef::point(start->point));
    if (p) {
      const std::array<ScreenPoint, 2> band{o.at(*p), o.at(hover)};
      rubber_band(painter, band, sel);
    }
    return;
  }
  const auto* points = std::get_if<sketch::pending::CurvePoints>(&editor.pending);
  if (points == nullptr || points->at.empty()) return;
  const auto& at = points->at;
  switch (editor.tool) {
    case sketch::SketchTool::centerline: {
      // The centerline runs up or down the axis from its first point.
      const std::array<ScreenPoint, 2> band{o.at(at[0]), o.at({0, hover.y})};
      rubber_band(painter, band, sel);
      return;
    }
    case sketch::SketchTool::centerpoint_arc: {
      const double cx = mm(at[0].x);
      const double cy = mm(at[0].y);
      // With just the centre placed, the hover point sets the radius, so its value is shown.
      if (at.size() == 1) {
        const std::array<ScreenPoint, 2> band{o.at(at[0]), o.at(hover)};
        rubber_band(painter, band, sel);
        draw_label_box(painter, label_at,
                       fmt::format("R {} mm", ui::format_mm_plain(std::hypot(hx - cx, hy - cy))),
                       sel, f.colours.label_fill);
        return;
      }
      // The second click has fixed radius and start angle. The hover point now contributes just
      // the end angle, and its distance from the centre is ignored.
      const double r = std::hypot(mm(at[1].x) - cx, mm(at[1].y) - cy);
      const double a0 = std::atan2(mm(at[1].y) - cy, mm(at[1].x) - cx);
      const double a1 = std::atan2(hy - cy, hx - cx);
      rubber_band(painter, arc_band(o, cx, cy, r, a0, ccw_sweep(a0, a1)), sel);
      return;
    }
    case sketch::SketchTool::three_point_arc: {
      if (at.size() == 1) {
        const std::array<ScreenPoint, 2> band{o.at(at[0]), o.at(hover)};
        rubber_band(painter, band, sel);
        return;
      }
      const auto c = sketch::circumcentre(at[0], at[1], hover);
      // Three points on one line have no common circle; the chord between the two placed ends
      // stands in for the arc.
      if (!c) {
        const std::array<ScreenPoint, 2> band{o.at(at[0]), o.at(at[1])};
        rubber_band(painter, band, sel);
        return;
      }
      const double cx = c->first / 1e6;
      const double cy = c->second / 1e6;
      const double r = std::hypot(mm(at[0].x) - cx, mm(at[0].y) - cy);
      const double as = std::atan2(mm(at[0].y) - cy, mm(at[0].x) - cx);
      const double ae = std::atan2(mm(at[1].y) - cy, mm(at[1].x) - cx);
      const double av = std::atan2(hy - cy, hx - cx);
      // Tells which way round the arc passes the hover point. With the start at 0° and the end at
      // 90°, a hover at 45° comes before the end, so the arc runs from start to end. A hover at
      // 200° does not, so it is drawn from the end round to the start. Swapping the ends is needed
      // because arc_band sweeps counter-clockwise only.
      const bool through = ccw_sweep(as, av) < ccw_sweep(as, ae);
      rubber_band(painter,
                  through ? arc_band(o, cx, cy, r, as, ccw_sweep(as, ae))
                          : arc_band(o, cx, cy, r, ae, ccw_sweep(ae, as)),
                  sel);
      draw_label_box(painter, label_at, fmt::format("R {} mm", ui::format_mm_plain(r)), sel,
                     f.colours.label_fill);
      return;
    }
    case sketch::SketchTool::straight_slot: {
      const sketch::Position a = at[0];
      if (at.size() == 1) {
        const std::array<ScreenPoint, 2> band{o.at(a), o.at(hover)};
        rubber_band(painter, band, sel);
        return;
      }
      const sketch::Position b = at[1];
      // Equal y means the slot lies along x, and half its width is the hover's distance across it.
      // In the other case the slot is taken to run along y. A hover 4 mm from the centre line, on
      // either side, gives a width of 8 mm.
      const bool along_x = a.y == b.y;
      const double half = along_x ? std::abs(hy - mm(a.y)) : std::abs(hx - mm(a.x));
      // With the hover on the centre line there is no width yet, so neither outline nor label is
      // drawn.
      if (half > 0) {
        rubber_band(painter, slot_outline(o, a, b, half), sel);
        draw_label_box(painter, label_at, fmt::format("width {} mm", ui::format_mm_plain(2 * half)),
                       sel, f.colours.label_fill);
      }
      return;
    }
    default: return;
  }
}

void tool_feedback(const Overlay& o) {
  const OverlayFrame& f = o.f;
  // No hover target, no feedback at all: bands, labels and the pointer marker hang on it alike.
  if (!f.state.hover) return;
  const sketch::SnapTarget& hover = *f.state.hover;
  const SketchEditorView& editor = *o.editor;
  Painter& painter = f.painter;
  const Colour sel = f.colours.selection;
  const sketch::Position hover_nm{hover.x_nm, hover.y_nm};
  const ScreenPoint hp = o.at(hover_nm);
  // Value labels are centred on a point 14 px below the hover point, which leaves the marker
  // itself visible.
  const ScreenPoint label_at{hp.x, hp.y + 14};
  if (is_line_chain(editor.pending)) {
    const std::array<ScreenPoint, 2> band{o.at(editor.chain.last_click), hp};
    rubber_band(painter, band, sel);
    if (o.sketch.centerline) {
      // A half-section's point is read as the diameter it turns (hover positions stay within
      // ±2e12 nm, so twice the distance fits).
      draw_label_box(painter, label_at, sketch::diameter_text(2 * abs_difference(hover.x_nm, 0)),
                     sel, f.colours.label_fill);
    }
  } else if (const auto* corner = std::get_if<sketch::pending::RectangleCorner>(&editor.pending)) {
    const sketch::Position c = corner->at;
    // Walks round the rectangle through the hover point and back to the first corner; the fifth
    // point closes the dashed outline.
    const std::array<ScreenPoint, 5> band{o.at(c), o.at({hover.x_nm, c.y}), hp,
                                          o.at({c.x, hover.y_nm}), o.at(c)};
    rubber_band(painter, band, sel);
    // Both differences fit: coordinates stay within ±1e12 nm.
    const std::string text = fmt::format(
        "{} × {} mm",
        ui::format_nm_exact(static_cast<std::int64_t>(abs_difference(hover.x_nm, c.x))),
        ui::format_nm_exact(static_cast<std::int64_t>(abs_difference(hover.y_nm, c.y))));
    draw_label_box(painter, label_at, text, sel, f.colours.label_fill);
  } else if (const auto* centre = std::get_if<sketch::pending::CircleCentre>(&editor.pending)) {
    const double cx = mm(centre->at.x);
    const double cy = mm(centre->at.y);
    // Any hover point on the circle defines it, so the radius is the distance from the centre, and
    // the label shows twice that.
    const double radius = std::hypot(mm(hover.x_nm) - cx, mm(hover.y_nm) - cy);
    std::vector<ScreenPoint> band;
    band.reserve(97);
    for (int i = 0; i <= 96; ++i) {
      const double angle = i * 2 * std::numbers::pi / 96;
      band.push_back(o.at3({cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0}));
    }
    rubber_band(painter, band, sel);
    draw_label_box(painter, label_at, fmt::format("Ø {} mm", ui::format_mm_plain(2 * radius)),
                   sel, f.colours.label_fill);
  }
  // The pending state is one variant, so if a band was drawn above, this call finds no curve state
  // and returns without drawing.
  curve_feedback(o, hover_nm, label_at);
  const sketch::SketchTool tool = editor.tool;
  const GestureKind gesture = f.state.gesture.kind;
  // The marker shows where a click or drag would snap to. Other tools, such as Smart Dimension,
  // show it just during a rectangle or point drag.
  if (tool == sketch::SketchTool::line || tool == sketch::SketchTool::rectangle ||
      tool == sketch::SketchTool::circle || sketch::is_curve_tool(tool) || gesture == GestureKind::rectangle_drag ||
      gesture == GestureKind::point_drag) {
    if (hover.kind <= 2) {
      ring(painter, hp, 6, 1.6f, sel);
    } else {
      dot(painter, hp, 2, sel);
    }
  }
  // A wider ring around the marker tells that a click here closes the chain. The hit test matters
  // because a free position must not be taken for the chain's first point.
  if (is_line_chain(editor.pending) && editor.chain.has_first && hover.hit &&
      hover.point == editor.chain.first) {
    ring(painter, hp, 9, 2.0f, f.colours.close_ring);
  }
}

}  // namespace

// Picks the text from the tool and from how far its clicks have got, which the pending state
// tells.
std::string_view tool_hint(const SketchEditorView& editor) {
  using sketch::SketchTool;
  switch (editor.tool) {
    case SketchTool::line:
      return is_line_chain(editor.pending)
                 ? "Line: click the next point; click the first point to close; Enter or Esc ends"
                 : "Line: click the first point";
    case SketchTool::rectangle:
      return std::holds_alternative<sketch::pending::RectangleCorner>(editor.pending)
                 ? "Rectangle: click the opposite corner"
                 : "Rectangle: click or drag two corners";
    case SketchTool::circle:
      return std::holds_alternative<sketch::pending::CircleCentre>(editor.pending)
                 ? "Circle: click a point on the circle, or type the diameter"
                 : "Circle: click the centre";
    case SketchTool::smart_dimension:
      return editor.distance_pending
                 ? "Smart Dimension: click above or below for X, beside for Y"
                 : "Smart Dimension: click two points or a line, or a rectangle's edge";
    case SketchTool::horizontal: return "Horizontal: click two points, or a line";
    case SketchTool::vertical: return "Vertical: click two points, or a line";
    case SketchTool::fix: return "Fix: click a point, a corner, a centre or the origin";
    case SketchTool::centerpoint_arc:
    case SketchTool::three_point_arc:
    case SketchTool::tangent_arc:
    case SketchTool::sketch_fillet:
    case SketchTool::straight_slot:
    case SketchTool::chamfer:
      return sketch::curve_tool_hint(editor.tool, editor.pending);
    case SketchTool::centerline:
      return std::holds_alternative<sketch::pending::Idle>(editor.pending)
                 ? "Centerline: click its first point on the vertical axis through the origin"
                 : "Centerline: click its second point on the same axis";
    // Shares its text with default, so a tool without a case of its own still gets a hint.
    case SketchTool::select:
    default: return "Select: click a point, line, circle or rectangle; drag a point to move it";
  }
}

HintAndNotice layout_hint_and_notice(ui::Rect rect, ViewportState& state,
                                     const ViewportInput& input) {
  HintAndNotice out;
  const float width = rect.width();
  const float band_bottom = rect.y0 + 38;
  if (input.editor) {
    OverlayText hint;
    hint.text = fmt::format("{}{}", kHintPrefix, tool_hint(*input.editor));
    // The height of a single line, used below to count how many lines the wrapped hint takes.
    const float line = measure_sans_text("X", kLabelSize).y;
    hint.wrap_width = width - 408;
    TextSize size = measure_sans_text(hint.text, kLabelSize, hint.wrap_width);
    float top = rect.y0 + 8;
    // The hint stays in the top row if at least 160 px remain beside the 400 px left free and it
    // needs no more than two lines; the 0.5 absorbs rounding. A viewport 560 px wide can pass, one
    // of 559 px cannot. Otherwise the hint is measured again at nearly full width and moved to a
    // row of its own, 44 px down.
    if (!(width - 400 >= 160 && size.y <= 2 * line + 0.5f)) {
      hint.wrap_width = width - 20;
      size = measure_sans_text(hint.text, kLabelSize, hint.wrap_width);
      top = rect.y0 + 44;
    }
    hint.box = {rect.x0 + 6, top, rect.x0 + 6 + size.x + 8, top + size.y + 4};
    out.hint = std::move(hint);
  }
  if (state.notice) {
    OverlayText notice;
    notice.text = *state.notice;
    notice.wrap_width = width - 40;
    const TextSize size = measure_sans_text(notice.text, kLabelSize, notice.wrap_width);
    const float w = size.x + 8;
    // Centred, but kept at least 4 px from the left edge. In a viewport from 0 to 300 a box of 260
    // starts at 20, while one of 296 would start at 2 and is moved to 4.
    const float x0 = std::max((rect.x0 + rect.x1) / 2 - w / 2, rect.x0 + 4);
    // Placed 6 px under the top band or the hint, whichever reaches lower. With the viewport's top
    // at 0, a hint ending at 28 puts the notice at 44, and one ending at 62 puts it at 68.
    const float top = std::max(band_bottom, out.hint ? out.hint->box.y1 : band_bottom) + 6;
    notice.box = {x0, top, x0 + w, top + size.y + 4};
    out.notice = std::move(notice);
  }
  // Cleared first, so that boxes of a hint or notice that has gone do not linger in the state from
  // an earlier frame.
  state.painter_boxes.hint.reset();
  state.painter_boxes.notice.reset();
  if (out.hint) state.painter_boxes.hint = out.hint->box;
  if (out.notice) state.painter_boxes.notice = out.notice->box;
  return out;
}

void highlight_rectangle_edges(Painter& painter, const Camera& camera, ScreenPoint origin,
                               std::uint64_t width_nm, std::uint64_t height_nm,
                               BoxDimension dimension, Colour colour) {
  const double w = mm(width_nm);
  const double h = mm(height_nm);
  const auto side = [&](Vec3 a, Vec3 b) {
    segment(painter, project_to_screen(camera, a, origin), project_to_screen(camera, b, origin),
            3.0f, colour);
  };
  // Both opposite edges are marked, since one dimension sets the length of both. The rectangle is
  // taken to have a corner at the sketch origin, and the depth has no edge here, so it draws
  // nothing.
  if (dimension == BoxDimension::width) {
    side({0, 0, 0}, {w, 0, 0});
    side({0, h, 0}, {w, h, 0});
  } else if (dimension == BoxDimension::height) {
    side({0, 0, 0}, {0, h, 0});
    side({w, 0, 0}, {w, h, 0});
  }
}

HintAndNotice draw_sketch_overlay(const OverlayFrame& frame) {
  const ViewportInput& in = frame.input;
  const Overlay o{frame, in.sketch, in.editor};
  const bool editing = in.editor.has_value();
  const bool selected =
      in.selection.kind == PickKind::sketch || in.selection.kind == PickKind::entity;
  const bool entities = editing || selected || frame.sketch_for_missing_solid;
  if (entities) {
    const Colour sketch_colour = editing || frame.sketch_for_missing_solid
                                     ? frame.colours.sketch
                                     : frame.colours.selection;
    // A plain rectangle is drawn as one outline. Loop marks colour entities one by one, so with
    // marks present the entities are drawn separately instead.
    if (in.rectangle && in.loop_marks.empty()) {
      const double w = mm(in.rectangle->width_nm);
      const double h = mm(in.rectangle->height_nm);
      const std::array<ScreenPoint, 4> outline{o.at3({0, 0, 0}), o.at3({w, 0, 0}),
                                               o.at3({w, h, 0}), o.at3({0, h, 0})};
      frame.painter.polyline(outline, true, 2.2f,
                             editing ? frame.colours.sketch : frame.colours.selection);
      const std::optional<ScreenPoint> pointer = frame.pointer;
      // Shows which dimension a click would pick, and only while the pointer is inside the
      // viewport.
      if (editing && in.editor->tool == sketch::SketchTool::smart_dimension && pointer &&
          pointer->x >= frame.rect.x0 && pointer->x <= frame.rect.x1 &&
          pointer->y >= frame.rect.y0 && pointer->y <= frame.rect.y1) {
        // The label boxes are this frame's, filled by the box dimensions below: none yet.
        if (const auto edge = pick_rectangle_edge(in.sketch, frame.state.box_label_boxes,
                                                  frame.state.camera, frame.origin, *pointer)) {
          highlight_rectangle_edges(frame.painter, frame.state.camera, frame.origin,
                                    in.rectangle->width_nm, in.rectangle->height_nm,
                                    edge->edge == sketch::RectangleSide::width
                                        ? BoxDimension::width
                                        : BoxDimension::height,
                                    frame.colours.selection);
        }
      }
    } else {
      draw_entities(o, editing, sketch_colour);
    }
    // Runs in both cases, because the rectangle outline above does not include arcs and slots.
    draw_curves(o, editing, sketch_colour);
  }
  // Stands outside the test above because a depth preview or a selected feature also shows
  // dimensions, even when the sketch itself is not drawn. It must come before the relation labels,
  // which avoid its boxes.
  box_dimensions(o, editing);
  // Runs outside editing too, since a notice can appear at any time and the stored boxes need
  // refreshing.
  HintAndNotice hint_and_notice = layout_hint_and_notice(frame.rect, frame.state, in);
  if (!editing) return hint_and_notice;

  Placement place;
  if (hint_and_notice.hint) place.occupied.push_back(hint_and_notice.hint->box);
  if (hint_and_notice.notice) place.occupied.push_back(hint_and_notice.notice->box);
  // Reserves the lower left corner, 84 px wide and 86 px high, so that no relation label is placed
  // there.
  place.occupied.push_back({frame.rect.x0, frame.rect.y1 - 86, frame.rect.x0 + 84, frame.rect.y1});
  for (const BoxLabelBox& b : frame.state.box_label_boxes) place.occupied.push_back(b.rect);
  // A copy, because points of a selected relation whose label found no place are added to it
  // below.
  std::vector<sketch::PointRef> picked = in.editor->picked_points;
  if (in.editor->pending_dimension) {
    picked.push_back(in.editor->pending_dimension->first);
    picked.push_back(in.editor->pending_dimension->second);
  }
  // Must run before the rings, as it may add points to picked.
  relation_labels(o, place, picked);
  for (const sketch::PointRef& ref : picked) {
    if (const std::optional<ScreenPoint> p = o.resolve(ref)) {
      ring(frame.painter, *p, 7, 1.6f, frame.colours.selection);
    }
  }
  // Comes last so that the bands and the pointer marker lie on top of the labels.
  tool_feedback(o);
  return hint_and_notice;
}

}  // namespace hv::viewport
