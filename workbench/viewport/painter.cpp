/*
 * Implements two back ends for one drawing interface: one turns shapes into Dear ImGui draw list
 * primitives, the other into lines of text. The small helpers at the top convert points and
 * colours, clip rectangles, cut paths into dashes and format values for the recorded lines. Text
 * size comes from a single measuring function that shares its font lookup with the drawing code,
 * so measured and drawn layouts agree. Clip pushes and pops must be paired in both back ends,
 * since later calls depend on the clip left on the stack.
 */
#include "workbench/viewport/painter.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/check.hpp"
#include "workbench/ui/style.hpp"

namespace hv::viewport {
namespace {

ImVec2 im(ScreenPoint p) { return {p.x, p.y}; }

ImU32 im(Colour c) { return IM_COL32(c.r, c.g, c.b, c.a); }

ui::Rect intersect(ui::Rect a, ui::Rect b) {
  const ui::Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                   std::min(a.y1, b.y1)};
  // Disjoint inputs give an empty rectangle, not an inverted one: x ranges 0 to 10 and 20 to 30
  // first give x0=20 and x1=10, and x1 is then raised to 20.
  return {r.x0, r.y0, std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// Walks the path in dashes: calls `emit(a, b)` for every drawn piece, a dash that turns a corner
// giving one piece on each side of it.
template <typename Emit>
void for_each_dash(std::span<const ScreenPoint> points, float dash, float gap, Emit emit) {
  // The negated comparisons turn away NaN as well as bad ranges. A positive dash also ensures that
  // the inner loop advances; a gap of zero is allowed and joins the dashes.
  if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return;
  bool on = true;
  // Kept outside the segment loop with `on`, so the pattern carries over corners. With dash 6 and
  // gap 4 on (0,0) (8,0) (8,10), the first segment draws x 0 to 6 and uses 2 of the gap; the
  // second skips 2 more and draws y 2 to 8.
  double left = dash;  // of the current dash or gap
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const ScreenPoint a = points[i];
    const ScreenPoint b = points[i + 1];
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    double at = 0;
    // Repeated points give length 0, so the body is skipped and the divisions by length below are
    // not reached.
    while (at < length) {
      // Stops at whichever comes first, the end of the current dash or gap or the corner.
      const double step = std::min(left, length - at);
      if (on && step > 0) {
        const auto point = [&](double t) {
          return ScreenPoint{static_cast<float>(a.x + dx * t / length),
                             static_cast<float>(a.y + dy * t / length)};
        };
        emit(point(at), point(at + step));
      }
      at += step;
      left -= step;
      if (left <= 0) {
        on = !on;
        // With a gap of zero the next pass takes a step of 0, emits nothing and switches straight
        // back to a full dash.
        left = on ? dash : gap;
      }
    }
  }
}

std::string number(float v) { return fmt::format("{:.2f}", v); }

std::string point_text(ScreenPoint p) { return fmt::format("({},{})", number(p.x), number(p.y)); }

std::string colour_text(Colour c) {
  return fmt::format("#{:02x}{:02x}{:02x}{:02x}", c.r, c.g, c.b, c.a);
}

std::string rect_text(ui::Rect r) {
  return fmt::format("({},{})-({},{})", number(r.x0), number(r.y0), number(r.x1), number(r.y1));
}

// Puts a space before each point, so callers append the result without a separator and an empty
// path adds nothing.
std::string points_text(std::span<const ScreenPoint> points) {
  std::string out;
  for (const ScreenPoint& p : points) {
    out += ' ';
    out += point_text(p);
  }
  return out;
}

// Text in the recorded lines: quoted, with a quote, a backslash and a line feed escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

TextSize measure_sans_text(std::string_view text, float size, std::optional<float> wrap_width) {
  ImFont* font = ui::sans_font(size);
  // FLT_MAX lifts the width limit, and a wrap width of 0 means no wrapping to ImGui. The end
  // pointer is passed because a string_view need not be null-terminated.
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrap_width.value_or(0.0f), text.data(),
                                       text.data() + text.size());
  return {s.x, s.y};
}

// ---- ImDrawListPainter

ui::Rect ImDrawListPainter::clip_rect() const {
  const ImVec2 min = list_.GetClipRectMin();
  const ImVec2 max = list_.GetClipRectMax();
  return {min.x, min.y, max.x, max.y};
}

void ImDrawListPainter::push_clip(ui::Rect rect) {
  // The last argument makes ImGui intersect the rectangle with the current clip, as
  // Painter::push_clip promises.
  list_.PushClipRect({rect.x0, rect.y0}, {rect.x1, rect.y1}, true);
}

void ImDrawListPainter::pop_clip() { list_.PopClipRect(); }

void ImDrawListPainter::polyline(std::span<const ScreenPoint> points, bool closed, float width,
                                 Colour colour) {
  if (points.size() < 2 || !(width > 0)) return;
  // The buffer is shared with filled_polygon and keeps its capacity between calls, so each user
  // clears it first.
  scratch_.clear();
  for (const ScreenPoint& p : points) scratch_.push_back(im(p));
  list_.AddPolyline(scratch_.data(), static_cast<int>(scratch_.size()), im(colour),
                    closed ? ImDrawFlags_Closed : ImDrawFlags_None, width);
}

void ImDrawListPainter::dashed_polyline(std::span<const ScreenPoint> points, float width,
                                        float dash, float gap, Colour colour) {
  if (!(width > 0)) return;
  // Pieces are separate lines, so a dash that turns a corner gets no join there. Paths that are
  // too short are turned away by for_each_dash.
  for_each_dash(points, dash, gap, [&](ScreenPoint a, ScreenPoint b) {
    list_.AddLine(im(a), im(b), im(colour), width);
  });
}

void ImDrawListPainter::filled_polygon(std::span<const ScreenPoint> points, Colour colour) {
  if (points.size() < 3) return;
  scratch_.clear();
  // Shoelace sum, whose sign gives the winding: (0,0) (10,0) (10,10) sums to +100, which is
  // clockwise with y down, and the same points backwards give -100 and are reversed.
  double twice_area = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ScreenPoint a = points[i];
    const ScreenPoint b = points[(i + 1) % points.size()];
    twice_area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    scratch_.push_back(im(a));
  }
  // The anti-aliased fringe goes outward only for clockwise points on the y-down screen.
  if (twice_area < 0) std::reverse(scratch_.begin(), scratch_.end());
  list_.AddConvexPolyFilled(scratch_.data(), static_cast<int>(scratch_.size()), im(colour));
}

void ImDrawListPainter::filled_mesh(std::span<const MeshVertex> vertices,
                                    std::span<const std::uint16_t> indices) {
  if (vertices.empty() || indices.empty()) return;
  // Untextured triangles still sample the atlas, so every vertex points at its white pixel to keep
  // its own colour.
  const ImVec2 uv = list_._Data->TexUvWhitePixel;
  list_.PrimReserve(static_cast<int>(indices.size()), static_cast<int>(vertices.size()));
  // Read after PrimReserve, which may start a new vertex offset and reset the counter, and before
  // PrimWriteVtx, which advances it. With 40 vertices already present, mesh index 2 becomes 42.
  const auto base = static_cast<ImDrawIdx>(list_._VtxCurrentIdx);
  for (const std::uint16_t i : indices) {
    HV_CHECK(i < vertices.size(), "mesh indices name its vertices");
    list_.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
  }
  for (const MeshVertex& v : vertices) list_.PrimWriteVtx(im(v.pos), uv, im(v.colour));
}

void ImDrawListPainter::rounded_box(ui::Rect box, float radius, Colour fill) {
  list_.AddRectFilled({box.x0, box.y0}, {box.x1, box.y1}, im(fill), radius);
}

void ImDrawListPainter::rounded_outline(ui::Rect box, float radius, float width, Colour colour) {
  if (!(width > 0)) return;
  list_.AddRect({box.x0, box.y0}, {box.x1, box.y1}, im(colour), radius, ImDrawFlags_None, width);
}

void ImDrawListPainter::text(ScreenPoint at, std::string_view text, float size, Colour colour,
                             std::optional<float> wrap_width) {
  // Uses the same font, size and wrap convention as measure_sans_text; change them together or
  // measured boxes stop fitting the drawn text.
  list_.AddText(ui::sans_font(size), size, im(at), im(colour), text.data(),
                text.data() + text.size(), wrap_width.value_or(0.0f));
}

void ImDrawListPainter::image(platform::TextureId texture, ui::Rect rect, Colour tint,
                              ui::Rect shown) {
  // ImGui's OpenGL renderer takes the texture id for the texture's name.
  const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.value));
  if (shown == rect) {
    list_.AddImage(id, {rect.x0, rect.y0}, {rect.x1, rect.y1}, {0, 0}, {1, 1}, im(tint));
    return;
  }
  // Cutting `shown` to `rect` keeps the texture coordinates within 0 to 1. For rect x 100 to 300
  // and shown x 150 to 200, u runs from 0.25 to 0.5, so the picture is cropped, not squeezed.
  const ui::Rect part = intersect(rect, shown);
  const float w = rect.x1 - rect.x0;
  const float h = rect.y1 - rect.y0;
  if (!(part.x0 < part.x1 && part.y0 < part.y1 && w > 0 && h > 0)) return;
  list_.AddImage(id, {part.x0, part.y0}, {part.x1, part.y1},
                 {(part.x0 - rect.x0) / w, (part.y0 - rect.y0) / h},
                 {(part.x1 - rect.x0) / w, (part.y1 - rect.y0) / h}, im(tint));
}

// ---- RecordingPainter

void RecordingPainter::push_clip(ui::Rect rect) {
  // Records the clip in effect after intersection, not the rectangle asked for.
  clips_.push_back(intersect(clips_.back(), rect));
  lines_.push_back("push_clip " + rect_text(clips_.back()));
}

void RecordingPainter::pop_clip() {
  // The bottom entry is the initial clip and has to stay, because clip_rect and push_clip read
  // clips_.back().
  HV_CHECK(clips_.size() > 1, "pop_clip follows a push_clip");
  clips_.pop_back();
  lines_.push_back("pop_clip");
}

void RecordingPainter::polyline(std::span<const ScreenPoint> points, bool closed, float width,
                                Colour colour) {
  // Arguments are written as passed, so a path that ImDrawListPainter would skip, such as a single
  // point, still leaves a line.
  lines_.push_back(fmt::format("polyline closed={} width={} {}{}", closed ? 1 : 0, number(width),
                               colour_text(colour), points_text(points)));
}

void RecordingPainter::dashed_polyline(std::span<const ScreenPoint> points, float width,
                                       float dash, float gap, Colour colour) {
  lines_.push_back(fmt::format("dashed width={} dash={} gap={} {}{}", number(width), number(dash),
                               number(gap), colour_text(colour), points_text(points)));
}

void RecordingPainter::filled_polygon(std::span<const ScreenPoint> points, Colour colour) {
  lines_.push_back(fmt::format("polygon {}{}", colour_text(colour), points_text(points)));
}

void RecordingPainter::filled_mesh(std::span<const MeshVertex> vertices,
                                   std::span<const std::uint16_t> indices) {
  std::string line = "mesh";
  for (const MeshVertex& v : vertices) {
    line += fmt::format(" {}{}", point_text(v.pos), colour_text(v.colour));
  }
  line += " indices";
  for (const std::uint16_t i : indices) line += fmt::format(" {}", i);
  lines_.push_back(std::move(line));
}

void RecordingPainter::rounded_box(ui::Rect box, float radius, Colour fill) {
  lines_.push_back(
      fmt::format("box {} radius={} {}", rect_text(box), number(radius), colour_text(fill)));
}

void RecordingPainter::rounded_outline(ui::Rect box, float radius, float width, Colour colour) {
  lines_.push_back(fmt::format("outline {} radius={} width={} {}", rect_text(box), number(radius),
                               number(width), colour_text(colour)));
}

void RecordingPainter::text(ScreenPoint at, std::string_view text, float size, Colour colour,
                            std::optional<float> wrap_width) {
  // The measured size goes into the line, so a change in font metrics or wrapping shows up even
  // when the arguments are the same.
  const TextSize s = measure_text(text, size, wrap_width);
  lines_.push_back(fmt::format("text {} size={} {}{} measured=({},{}) {}", point_text(at),
                               number(size), colour_text(colour),
                               wrap_width ? " wrap=" + number(*wrap_width) : std::string(),
                               number(s.x), number(s.y), quoted(text)));
}

void RecordingPainter::image(platform::TextureId texture, ui::Rect rect, Colour tint,
                             ui::Rect /*shown*/) {
  lines_.push_back(
      fmt::format("image texture={} {} {}", texture.value, rect_text(rect), colour_text(tint)));
}

// Line feeds inside drawn text were escaped by quoted, so each recorded call stays on one row
// here.
std::string RecordingPainter::text_form() const {
  std::string out;
  for (const std::string& line : lines_) {
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace hv::viewport
