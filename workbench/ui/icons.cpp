/*
 * Builds a table of icons once as plain shape records, then paints any of them into a rectangle.
 * Short builder functions turn point literals into shapes, and make_icons files them by the number
 * of their kind. icon_shapes holds that table and hands out references to it, which paint_icon
 * walks in order, choosing a colour by ink and a draw call by type. Point positions scale with the
 * rectangle, but stroke widths and pixel radii stay the same at every size.
 */
#include "workbench/ui/icons.hpp"

#include <algorithm>
#include <cmath>

#include "platform/check.hpp"

namespace hv::ui {
namespace {

using Type = IconShape::Type;
using Ink = IconShape::Ink;

constexpr float kOutline = 1.3f;
constexpr float kAccent = 1.8f;

// Compares with the default colour as a whole, so a colour that differs from it in a single
// channel still draws.
bool draws(Stroke s) { return s.width > 0 && !(s.colour == Rgba{}); }

// Scales x and y separately, so a rectangle that isn't square stretches the icon. In {100, 100,
// 136, 136} the point (0.5, 0.25) lands at (118, 109).
ImVec2 map(Rect r, ImVec2 p) { return {r.x0 + p.x * r.width(), r.y0 + p.y * r.height()}; }

IconShape poly(Ink ink, float width, std::vector<ImVec2> points) {
  IconShape s;
  s.type = Type::polyline;
  s.ink = ink;
  s.width = width;
  // Exact float comparison is enough because a closed outline repeats the very same literals at
  // both ends. The test must come before the move below, which empties the list.
  s.closed = points.size() > 2 && points.front().x == points.back().x &&
             points.front().y == points.back().y;
  s.points = std::move(points);
  return s;
}
IconShape o(std::vector<ImVec2> points) { return poly(Ink::outline, kOutline, std::move(points)); }
IconShape a(std::vector<ImVec2> points, float width = kAccent) {
  return poly(Ink::accent, width, std::move(points));
}

// The stroke width stays 0 here; paint_icon tests dots with a width of 1 instead, or none would be
// drawn.
IconShape dot(ImVec2 centre, float radius) {
  IconShape s;
  s.type = Type::dot;
  s.ink = Ink::outline;
  s.points = {centre};
  s.radius_px = radius;
  return s;
}

// The two radius parts are added when painting: 2.5 with 0 is 2.5 pixels at any size, while 0 with
// 0.28 gives 5.04 pixels in a rectangle 18 wide.
IconShape circle(Ink ink, ImVec2 centre, float radius_px, float of_width, bool of_min = false) {
  IconShape s;
  s.type = Type::circle;
  s.ink = ink;
  s.width = ink == Ink::outline ? kOutline : kAccent;
  s.points = {centre};
  s.radius_px = radius_px;
  s.radius_of_width = of_width;
  s.radius_of_min_side = of_min;
  return s;
}

// Ink and width keep their defaults, since a box is painted with both colours and its own stroke
// width.
IconShape box(int face) {
  IconShape s;
  s.type = Type::box;
  s.box_face = face;
  return s;
}

// Each kind adds to the one before: 0 is the lens and handle, 1 adds the horizontal bar, 2 adds
// the vertical bar that makes it a plus.
std::vector<IconShape> magnifier(int kind) {
  std::vector<IconShape> s = {circle(Ink::outline, {0.42f, 0.42f}, 0, 0.28f),
                              a({{0.62f, 0.62f}, {0.92f, 0.92f}})};
  if (kind >= 1) s.push_back(o({{0.3f, 0.42f}, {0.54f, 0.42f}}));
  if (kind == 2) s.push_back(o({{0.42f, 0.3f}, {0.42f, 0.54f}}));
  return s;
}

std::vector<IconShape> rebuild() {
  std::vector<ImVec2> arc;
  // Sixteen steps give 17 points, from 0.6 to about 5.5 radians. As y points down, growing angles
  // run clockwise on screen. The ends don't meet, so poly leaves the arc open.
  for (int i = 0; i <= 16; ++i) {
    const double theta = 0.6 + i * 0.3063053;
    arc.push_back({static_cast<float>(0.5 + 0.32 * std::cos(theta)),
                   static_cast<float>(0.5 + 0.32 * std::sin(theta))});
  }
  // The arc's radius is 0.32·width in both directions, which the unit mapping gives for the
  // square icons it is drawn in.
  IconShape head;
  head.type = Type::triangle;
  head.ink = Ink::accent;
  // The arrow head hangs on the last arc point, so it follows the arc when the step or the count
  // changes. This copy must be taken before the arc is passed on.
  head.points = {arc.back()};
  head.corners_px = {ImVec2{-4, -1}, ImVec2{3, -4}, ImVec2{2, 3}};
  return {o(arc), head};
}

// Shared by the sketch and plane icons, so a change here alters both. The repeated first point is
// what makes poly mark the outline as closed.
const std::vector<ImVec2> kPlaneOutline = {{0.1f, 0.75f}, {0.35f, 0.3f}, {0.95f, 0.3f},
                                           {0.7f, 0.75f}, {0.1f, 0.75f}};

// The table is indexed by the value of the kind, so the order of these assignments is free. A new
// kind needs kIconCount raised first, because the index isn't checked here, and a kind without an
// assignment would keep an empty list and paint nothing.
std::vector<std::vector<IconShape>> make_icons() {
  std::vector<std::vector<IconShape>> icons(kIconCount);
  auto at = [&](IconKind k) -> std::vector<IconShape>& { return icons[static_cast<int>(k)]; };
  // Within a list the order matters: later shapes are painted over earlier ones.
  at(IconKind::sketch) = {o(kPlaneOutline), a({{0.3f, 0.62f}, {0.75f, 0.15f}}),
                          o({{0.75f, 0.15f}, {0.85f, 0.08f}})};
  at(IconKind::exit_sketch) = {o({{0.1f, 0.2f}, {0.7f, 0.2f}, {0.7f, 0.8f}, {0.1f, 0.8f}, {0.1f, 0.2f}}),
                               a({{0.42f, 0.52f}, {0.58f, 0.7f}, {0.95f, 0.25f}})};
  at(IconKind::rectangle) = {
      a({{0.12f, 0.25f}, {0.88f, 0.25f}, {0.88f, 0.78f}, {0.12f, 0.78f}, {0.12f, 0.25f}}),
      dot({0.12f, 0.25f}, 2.2f), dot({0.88f, 0.78f}, 2.2f)};
  at(IconKind::smart_dimension) = {o({{0.12f, 0.2f}, {0.12f, 0.85f}}),
                                   o({{0.88f, 0.2f}, {0.88f, 0.85f}}),
                                   a({{0.12f, 0.5f}, {0.88f, 0.5f}}),
                                   a({{0.26f, 0.38f}, {0.12f, 0.5f}, {0.26f, 0.62f}}),
                                   a({{0.74f, 0.38f}, {0.88f, 0.5f}, {0.74f, 0.62f}})};
  // The arrow head's middle point equals the shaft's upper end, so the two must be moved together.
  at(IconKind::extrude) = {box(1), a({{0.4f, 0.62f}, {0.4f, 0.02f}}),
                           a({{0.3f, 0.14f}, {0.4f, 0.02f}, {0.5f, 0.14f}})};
  at(IconKind::plane) = {o(kPlaneOutline)};
  at(IconKind::origin) = {o({{0.2f, 0.8f}, {0.85f, 0.8f}}), o({{0.2f, 0.8f}, {0.2f, 0.15f}}),
                          circle(Ink::accent, {0.2f, 0.8f}, 2.5f, 0)};
  at(IconKind::sketch_profile) = {
      a({{0.15f, 0.3f}, {0.85f, 0.3f}, {0.85f, 0.75f}, {0.15f, 0.75f}, {0.15f, 0.3f}})};
  at(IconKind::feature) = {box(1)};
  at(IconKind::ok) = {a({{0.15f, 0.5f}, {0.42f, 0.78f}, {0.88f, 0.2f}}, 2.4f)};
  at(IconKind::cancel) = {a({{0.2f, 0.2f}, {0.8f, 0.8f}}, 2.2f), a({{0.8f, 0.2f}, {0.2f, 0.8f}}, 2.2f)};
  at(IconKind::zoom_to_fit) = {
      o({{0.1f, 0.35f}, {0.1f, 0.1f}, {0.35f, 0.1f}}), o({{0.65f, 0.1f}, {0.9f, 0.1f}, {0.9f, 0.35f}}),
      o({{0.9f, 0.65f}, {0.9f, 0.9f}, {0.65f, 0.9f}}), o({{0.35f, 0.9f}, {0.1f, 0.9f}, {0.1f, 0.65f}}),
      a({{0.32f, 0.32f}, {0.68f, 0.32f}, {0.68f, 0.68f}, {0.32f, 0.68f}, {0.32f, 0.32f}})};
  at(IconKind::zoom_in) = magnifier(2);
  at(IconKind::zoom_out) = magnifier(1);
  at(IconKind::front) = {box(0)};
  at(IconKind::top) = {box(1)};
  at(IconKind::right) = {box(2)};
  at(IconKind::isometric) = {box(-1)};
  at(IconKind::normal_to) = {
      o({{0.1f, 0.85f}, {0.3f, 0.55f}, {0.9f, 0.55f}, {0.7f, 0.85f}, {0.1f, 0.85f}}),
      a({{0.5f, 0.7f}, {0.5f, 0.05f}}), a({{0.38f, 0.18f}, {0.5f, 0.05f}, {0.62f, 0.18f}})};
  at(IconKind::search) = magnifier(0);
  at(IconKind::undo) = {o({{0.85f, 0.8f}, {0.85f, 0.5f}, {0.7f, 0.35f}, {0.2f, 0.35f}}),
                        o({{0.35f, 0.18f}, {0.18f, 0.35f}, {0.35f, 0.52f}})};
  // Each x is 1 minus the matching x of undo, with the points in the same order; a test compares
  // the two point by point.
  at(IconKind::redo) = {o({{0.15f, 0.8f}, {0.15f, 0.5f}, {0.3f, 0.35f}, {0.8f, 0.35f}}),
                        o({{0.65f, 0.18f}, {0.82f, 0.35f}, {0.65f, 0.52f}})};
  at(IconKind::rebuild) = rebuild();
  at(IconKind::parts_library) = {o({{0.08f, 0.88f}, {0.92f, 0.88f}}),
                                 o({{0.12f, 0.88f}, {0.12f, 0.2f}, {0.26f, 0.2f}, {0.26f, 0.88f}}),
                                 o({{0.28f, 0.88f}, {0.28f, 0.3f}, {0.42f, 0.3f}, {0.42f, 0.88f}}),
                                 circle(Ink::accent, {0.7f, 0.66f}, 0, 0.2f),
                                 circle(Ink::outline, {0.7f, 0.66f}, 0, 0.08f)};
  at(IconKind::project) = {
      o({{0.12f, 0.14f}, {0.54f, 0.14f}, {0.54f, 0.56f}, {0.12f, 0.56f}, {0.12f, 0.14f}}),
      o({{0.42f, 0.44f}, {0.84f, 0.44f}, {0.84f, 0.86f}, {0.42f, 0.86f}, {0.42f, 0.44f}}),
      a({{0.33f, 0.56f}, {0.33f, 0.7f}, {0.42f, 0.7f}}), a({{0.63f, 0.44f}, {0.63f, 0.3f}, {0.54f, 0.3f}})};
  at(IconKind::file) = {
      o({{0.24f, 0.1f}, {0.58f, 0.1f}, {0.78f, 0.3f}, {0.78f, 0.9f}, {0.24f, 0.9f}, {0.24f, 0.1f}}),
      o({{0.58f, 0.1f}, {0.58f, 0.3f}, {0.78f, 0.3f}})};
  at(IconKind::line) = {a({{0.12f, 0.8f}, {0.45f, 0.25f}, {0.88f, 0.62f}}), dot({0.12f, 0.8f}, 2.2f),
                        dot({0.45f, 0.25f}, 2.2f), dot({0.88f, 0.62f}, 2.2f)};
  // The radius follows the shorter side, so the circle stays inside an oblong rectangle: at 40 ×
  // 20 it is 7.2 pixels, not 14.4.
  at(IconKind::circle) = {circle(Ink::accent, {0.5f, 0.52f}, 0, 0.36f, true), dot({0.5f, 0.52f}, 2.0f)};
  at(IconKind::select) = {o({{0.25f, 0.12f}, {0.25f, 0.82f}, {0.42f, 0.66f}, {0.56f, 0.92f},
                             {0.66f, 0.86f}, {0.53f, 0.6f}, {0.76f, 0.6f}, {0.25f, 0.12f}})};
  at(IconKind::delete_) = {a({{0.2f, 0.2f}, {0.8f, 0.8f}}), a({{0.8f, 0.2f}, {0.2f, 0.8f}})};
  at(IconKind::horizontal) = {o({{0.12f, 0.55f}, {0.88f, 0.55f}}), dot({0.22f, 0.55f}, 2.4f),
                              dot({0.78f, 0.55f}, 2.4f), a({{0.4f, 0.3f}, {0.6f, 0.3f}})};
  at(IconKind::vertical) = {o({{0.45f, 0.12f}, {0.45f, 0.88f}}), dot({0.45f, 0.22f}, 2.4f),
                            dot({0.45f, 0.78f}, 2.4f), a({{0.72f, 0.4f}, {0.72f, 0.6f}})};
  at(IconKind::fix) = {dot({0.5f, 0.3f}, 2.6f), o({{0.5f, 0.3f}, {0.3f, 0.7f}, {0.7f, 0.7f}, {0.5f, 0.3f}}),
                       a({{0.18f, 0.8f}, {0.82f, 0.8f}})};
  return icons;
}

// A closed list must not be empty, because the count below subtracts one from an unsigned size.
// poly marks only lists of three or more points as closed.
void polyline(ImDrawList* list, Rect rect, const std::vector<ImVec2>& points, bool closed,
              Stroke stroke) {
  if (!draws(stroke)) return;
  // A closed polyline is drawn once around, so that its first corner is joined like the others.
  const std::size_t n = closed ? points.size() - 1 : points.size();
  std::vector<ImVec2> mapped;
  mapped.reserve(n);
  for (std::size_t i = 0; i < n; ++i) mapped.push_back(map(rect, points[i]));
  // The closed flag makes ImGui add the segment back to the first point. A rectangle stored as
  // five points is therefore sent as four.
  list->AddPolyline(mapped.data(), static_cast<int>(mapped.size()), to_imgui(stroke.colour),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, stroke.width);
}

}  // namespace

// The line is passed on as open even if its last point repeats the first, so such ends meet
// without a joined corner.
void scale_icon_points(ImDrawList* list, Rect rect, std::span<const ImVec2> points, Stroke stroke) {
  HV_CHECK(points.size() >= 2 && points.size() <= 8, "an icon polyline of 2 to 8 points");
  polyline(list, rect, std::vector<ImVec2>(points.begin(), points.end()), false, stroke);
}

Rgba box_face_fill(Rgba accent) {
  const auto c = [](std::uint8_t v) {
    // Rounding must precede the cast, which would cut off the fraction: 31 becomes 21.7 and then
    // 22, and 255 becomes 178.5 and then 179.
    return static_cast<std::uint8_t>(std::clamp(std::round(static_cast<double>(v) * 0.7), 0.0, 255.0));
  };
  // Alpha is scaled along with the colour channels, which keeps a premultiplied colour
  // premultiplied.
  return {c(accent.r), c(accent.g), c(accent.b), c(accent.a)};
}

void paint_icon_shapes(ImDrawList* list, Rect rect, bool fill, int face, Rgba outline, Rgba accent) {
  // Neighbouring faces use identical corner values, so they meet without a gap; (0.65, 0.35)
  // belongs to all three. The row number is the face number.
  static const std::array<std::array<ImVec2, 4>, 3> kFaces = {{
      {{{0.15f, 0.35f}, {0.65f, 0.35f}, {0.65f, 0.85f}, {0.15f, 0.85f}}},
      {{{0.15f, 0.35f}, {0.4f, 0.12f}, {0.9f, 0.12f}, {0.65f, 0.35f}}},
      {{{0.65f, 0.35f}, {0.9f, 0.12f}, {0.9f, 0.62f}, {0.65f, 0.85f}}},
  }};
  // The range test guards the index into kFaces, so -1 or a number above 2 fills nothing even when
  // a fill is asked for.
  if (fill && face >= 0 && face < 3) {
    const Rgba fill_colour = box_face_fill(accent);
    // A channel of 1 still rounds to 1 after scaling, so this skips the fill only when the accent
    // itself is all zero.
    if (!(fill_colour == Rgba{})) {
      std::array<ImVec2, 4> mapped{};
      for (std::size_t i = 0; i < 4; ++i) mapped[i] = map(rect, kFaces[static_cast<std::size_t>(face)][i]);
      list->AddConvexPolyFilled(mapped.data(), 4, to_imgui(fill_colour));
    }
  }
  // The outlines come after the fill so that they lie on top of its edges. They are drawn for each
  // face, filled or not.
  for (const auto& f : kFaces) {
    polyline(list, rect, {f[0], f[1], f[2], f[3], f[0]}, true, {1.2f, outline});
  }
}

const std::vector<IconShape>& icon_shapes(IconKind icon) {
  // Built on the first call and kept until the program ends, so the returned references stay valid
  // and painting doesn't rebuild the lists.
  static const std::vector<std::vector<IconShape>> kIcons = make_icons();
  const auto index = static_cast<std::size_t>(icon);
  // Checked before indexing; kNoIcon, being 255, doesn't pass, so callers must sort out commands
  // without an icon themselves.
  HV_CHECK(index < kIcons.size(), "an icon kind below 33");
  return kIcons[index];
}

void paint_icon(ImDrawList* list, Rect rect, IconKind icon, Rgba outline, Rgba accent) {
  for (const auto& s : icon_shapes(icon)) {
    const Rgba colour = s.ink == Ink::outline ? outline : accent;
    switch (s.type) {
      case Type::polyline:
        polyline(list, rect, s.points, s.closed, {s.width, colour});
        break;
      case Type::circle:
      case Type::dot: {
        // The side matters only where radius_of_width isn't 0; the dots have a fixed pixel radius
        // and ignore it.
        const float side = s.radius_of_min_side ? std::min(rect.width(), rect.height()) : rect.width();
        const float radius = s.radius_px + s.radius_of_width * side;
        const Stroke stroke{s.type == Type::dot ? 1.0f : s.width, colour};
        // This leaves the switch, not the loop, so the remaining shapes of the icon are still
        // painted.
        if (!draws(stroke)) break;
        const ImVec2 centre = map(rect, s.points[0]);
        if (s.type == Type::dot) {
          list->AddCircleFilled(centre, radius, to_imgui(colour));
        } else {
          // A segment count of 0 lets ImGui choose one to suit the radius.
          list->AddCircle(centre, radius, to_imgui(colour), 0, s.width);
        }
        break;
      }
      case Type::triangle: {
        if (!draws({1.0f, colour})) break;
        const ImVec2 p = map(rect, s.points[0]);
        const auto& c = s.corners_px;
        // The offsets are added after mapping, so the head keeps its 7 × 7 pixel extent however
        // large the icon is.
        list->AddTriangleFilled({p.x + c[0].x, p.y + c[0].y}, {p.x + c[1].x, p.y + c[1].y},
                                {p.x + c[2].x, p.y + c[2].y}, to_imgui(colour));
        break;
      }
      case Type::box:
        // The shape's ink is ignored here: the outline colour strokes the faces and the accent
        // fills one. A face of -1 turns the fill off.
        paint_icon_shapes(list, rect, s.box_face >= 0, s.box_face, outline, accent);
        break;
    }
  }
}

}  // namespace hv::ui
