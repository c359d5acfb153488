/*
 * Draws one frame of the viewport through a Painter, from back to front, so that later steps cover
 * earlier ones. paint_viewport resets the per-frame parts of the state, gathers what the steps
 * share in a Frame and runs them in a fixed order. The steps also talk through the state:
 * solid_or_box records what it showed, and provenance_badge reads that record later in the same
 * frame. Model points are in millimetres and reach the screen by projection about the centre of
 * the rectangle. The label and box helpers outside the unnamed namespace take no Frame and can be
 * called on their own.
 */
#include "workbench/viewport/paint.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/names.hpp"
#include "workbench/ui/units.hpp"
#include "workbench/viewport/internal/convert.hpp"
#include "workbench/viewport/raster.hpp"
#include "workbench/viewport/sketch_overlay.hpp"
#include "workbench/viewport/solid_image.hpp"
#include "workbench/viewport/viewport_texts.hpp"

namespace hv::viewport {
namespace {

// A text has to be measured and drawn at the same size, or the box computed from the measurement
// no longer fits it.
constexpr float kLabelSize = 11.5f;
constexpr float kSmallSize = 11.0f;
constexpr float kDraftSize = 12.0f;

// An all-zero colour stands for "no outline" in this file.
bool is_zero(Colour c) { return c == Colour{}; }

// Every channel of the premultiplied colour × factor: in straight terms the colour with its
// opacity scaled.
Colour faded(Colour c, double factor) {
  // The factor must lie between 0 and 1 for the result to fit the byte.
  return {c.r, c.g, c.b, static_cast<std::uint8_t>(internal::round_half_away(c.a * factor))};
}

// Lengths are stored in whole nanometres and drawn in millimetres: 20000000 becomes 20.
double mm(std::uint64_t nm) { return static_cast<double>(nm) / 1e6; }
double mm(std::int64_t nm) { return static_cast<double>(nm) / 1e6; }

ScreenPoint offset(ScreenPoint p, float dx, float dy) { return {p.x + dx, p.y + dy}; }

// The parts of the frame every step needs.
struct Frame {
  // These are references to the arguments of paint_viewport, so a Frame must not outlive that
  // call.
  ViewportContext& ctx;
  Painter& painter;
  ui::Rect rect;
  ViewportState& state;
  const ViewportInput& input;
  const ThemeColours& colours;
  ScreenPoint origin;
  // True while a sketch is edited or a preview depth is given. The solid is then drawn translucent
  // and the texts about outdated results give way to the sketch or preview.
  bool overlay;

  [[nodiscard]] ScreenPoint project(const Vec3& p) const {
    return project_to_screen(state.camera, p, origin);
  }
  // The depth the planes' size and the preview use: the preview's, else the extrusion's, else 0.
  [[nodiscard]] double shown_depth() const {
    if (input.preview_depth_mm) return *input.preview_depth_mm;
    if (input.depth_mm) return *input.depth_mm;
    return 0;
  }
};

void background(Frame& f) {
  const ui::Rect& r = f.rect;
  const std::array<MeshVertex, 4> vertices{{
      {{r.x0, r.y0}, f.colours.viewport_top},
      {{r.x1, r.y0}, f.colours.viewport_top},
      {{r.x0, r.y1}, f.colours.viewport_bottom},
      {{r.x1, r.y1}, f.colours.viewport_bottom},
  }};
  // Two triangles share the diagonal from the top right to the bottom left corner and run the same
  // way round. The colours differ only between top and bottom, which gives a vertical gradient.
  constexpr std::array<std::uint16_t, 6> indices{0, 1, 2, 1, 3, 2};
  f.painter.filled_mesh(vertices, indices);
}

// Half the side of a reference plane, in millimetres: a quarter larger than the largest extent to
// be framed, and never below 25. A 100 by 40 rectangle with depth 10 gives 125.
double plane_half_size(const Frame& f, const std::optional<SketchBounds>& bounds) {
  const double depth = std::abs(f.shown_depth());
  if (f.input.rectangle) {
    return 1.25 * std::max({20.0, mm(f.input.rectangle->width_nm), mm(f.input.rectangle->height_nm),
                            depth});
  }
  if (!bounds) return 50;
  // The planes are centred on the model's origin, so the farthest coordinate on either side
  // counts, not the width of the bounds.
  return 1.25 * std::max({20.0, std::abs(bounds->min_x), std::abs(bounds->min_y),
                          std::abs(bounds->max_x), std::abs(bounds->max_y), depth});
}

void reference_planes(Frame& f, const std::optional<SketchBounds>& bounds) {
  static constexpr const char* kNames[] = {"Front Plane", "Top Plane", "Right Plane"};
  const double s = plane_half_size(f, bounds);
  for (std::uint8_t b = 0; b < 3; ++b) {
    Colour colour;
    // The selection is tested first, so a selected Front Plane keeps the selection colour during
    // sketch editing. Planes that are neither selected nor the edited one are skipped.
    if (f.input.selection.kind == PickKind::plane && f.input.selection.plane == b) {
      colour = f.colours.selection;
    } else if (b == 0 && f.input.editor) {
      colour = f.colours.front_plane;
    } else {
      continue;
    }
    std::array<Vec3, 4> corners;
    switch (b) {
      case 0: corners = {{{-s, -s, 0}, {s, -s, 0}, {s, s, 0}, {-s, s, 0}}}; break;
      case 1: corners = {{{-s, 0, -s}, {s, 0, -s}, {s, 0, s}, {-s, 0, s}}}; break;
      default: corners = {{{0, -s, -s}, {0, s, -s}, {0, s, s}, {0, -s, s}}}; break;
    }
    std::array<ScreenPoint, 5> points;
    for (std::size_t i = 0; i < 4; ++i) points[i] = f.project(corners[i]);
    // The outline is drawn as an open polyline, so the first corner is repeated to close it; the
    // area sum below uses the repeat too.
    points[4] = points[0];
    // The shoelace sum over the projected corners gives twice the signed area, and its sign tells
    // which way round the corners run on the screen.
    double twice_area = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      twice_area += static_cast<double>(points[i].x) * points[i + 1].y -
                    static_cast<double>(points[i + 1].x) * points[i].y;
    }
    // At 4 square points or less the plane is a sliver. In the Front view the Top and Right Planes
    // project to lines with area 0 and end here.
    if (std::abs(twice_area) / 2 <= 4) continue;  // edge-on
    std::array<ScreenPoint, 4> fill{points[0], points[1], points[2], points[3]};
    // Seen from behind, the corners run the other way round; reversing them gives the fill one
    // winding from both sides. The outline and the label keep the original order.
    if (twice_area < 0) std::reverse(fill.begin(), fill.end());
    f.painter.filled_polygon(fill, faded(colour, 0.1));
    f.painter.polyline(points, false, is_zero(colour) ? 0.0f : 1.2f, colour);
    f.painter.text(offset(points[3], 4, 4), kNames[b], kSmallSize, colour);
  }
}

// The grid's spacing: 10 mm while its lines stay 8 points apart, else 50 mm.
double grid_step_mm(const Camera& camera) { return 10 * camera.scale >= 8 ? 10 : 50; }

void grid(Frame& f, const std::optional<SketchBounds>& bounds) {
  if (!f.input.editor) return;
  double extent = 40;
  if (f.input.rectangle) {
    extent = std::max(mm(f.input.rectangle->width_nm), mm(f.input.rectangle->height_nm));
  } else if (bounds) {
    extent = std::max({std::abs(bounds->min_x), std::abs(bounds->min_y), std::abs(bounds->max_x),
                       std::abs(bounds->max_y)});
  }
  // The half length of the lines, rounded up to a multiple of 10 mm. An extent of 100 gives 125
  // and so 130; the lower bound of 50 makes 70 the smallest value.
  const double h = std::ceil(1.25 * std::max(50.0, extent) / 10) * 10;
  const double step = grid_step_mm(f.state.camera);
  const std::int64_t n = internal::round_to_i64(h / step);
  // Lines run symmetrically about zero so that one always passes through the origin. With h at 70
  // and a step of 10, i goes from -7 to 7, which is 15 lines in each direction.
  for (std::int64_t i = -n; i <= n; ++i) {
    const double at = static_cast<double>(i) * step;
    const std::array<ScreenPoint, 2> vertical{f.project({at, -h, 0}), f.project({at, h, 0})};
    const std::array<ScreenPoint, 2> horizontal{f.project({-h, at, 0}), f.project({h, at, 0})};
    f.painter.polyline(vertical, false, 1.0f, f.colours.grid);
    f.painter.polyline(horizontal, false, 1.0f, f.colours.grid);
  }
}

// The screen vector of a model unit axis scaled by `length` points (y down).
ScreenPoint axis_vector(const ViewBasis& basis, const Vec3& axis, double length) {
  // Only the parts along the view's right and up directions count, so an axis pointing at the
  // viewer shrinks to nothing. The minus turns the model's up into the screen's falling y.
  return {static_cast<float>(length * dot(basis.right, axis)),
          static_cast<float>(-length * dot(basis.up, axis))};
}

void arrow(Painter& painter, ScreenPoint from, ScreenPoint v, float width, Colour colour) {
  const ScreenPoint tip{from.x + v.x, from.y + v.y};
  const std::array<ScreenPoint, 2> shaft{from, tip};
  painter.polyline(shaft, false, width, colour);
  const double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
  const double barb = length / 4;
  // The direction from the tip back to the start. The two barbs leave the tip 36 degrees to either
  // side of it, at a quarter of the shaft's length, so they shrink with a foreshortened arrow.
  const double back = std::atan2(-static_cast<double>(v.y), -static_cast<double>(v.x));
  constexpr double kTurn = 36 * std::numbers::pi / 180;
  for (const double angle : {back + kTurn, back - kTurn}) {
    const std::array<ScreenPoint, 2> line{
        tip, {static_cast<float>(tip.x + barb * std::cos(angle)),
              static_cast<float>(tip.y + barb * std::sin(angle))}};
    painter.polyline(line, false, width, colour);
  }
}

void origin_arrows(Frame& f) {
  // The arrows are 18 points long before foreshortening, whatever the zoom, because axis_vector
  // takes its length in points and not in millimetres.
  const ViewBasis basis = view_basis(f.state.camera);
  const ScreenPoint o = f.project({0, 0, 0});
  arrow(f.painter, o, axis_vector(basis, {1, 0, 0}, 18), 1.5f, f.colours.axis_x);
  arrow(f.painter, o, axis_vector(basis, {0, 1, 0}, 18), 1.5f, f.colours.axis_y);
}

std::optional<std::string> highlight_name(const Frame& f) {
  if (f.overlay || f.input.selection.kind != PickKind::entity) return std::nullopt;
  // The selection holds an id, which may match nothing in the sketch; then there is no name and no
  // highlight.
  const sketch::Entity* entity = sketch::find_entity(f.input.sketch.entities, f.input.selection.entity);
  if (entity == nullptr) return std::nullopt;
  return sketch::entity_name(entity->kind(), entity->id);
}

const RasterImage* state_image(const ViewportState& state) {
  // A borrowed pointer into the state's cache. Null means no cached image, and shown_part then
  // keeps the whole rectangle.
  return state.raster_cache ? state.raster_cache->image.get() : nullptr;
}

// The part of the solid image's rectangle that holds its covered pixels, a pixel wider on every
// side (those are clear) so that rounding cannot cut a covered one; empty when none is.
ui::Rect shown_part(ui::Rect whole, const RasterImage* image, float pixels_per_point) {
  if (image == nullptr) return whole;
  const PixelBox& c = image->covered;
  // A rectangle without area, at the image's corner, so nothing of the image is shown.
  if (c.empty()) return {whole.x0, whole.y0, whole.x0, whole.y0};
  const auto at = [&](float origin, std::uint64_t pixels, std::uint64_t side) {
    // The pixel count is capped at the image's side, so the added pixel cannot reach past it. At 2
    // pixels per point a covered x0 of 11 widens to 10 and lands 5 points from the left edge.
    return origin + static_cast<float>(static_cast<double>(std::min(pixels, side)) /
                                       static_cast<double>(pixels_per_point));
  };
  const std::uint64_t x0 = c.x0 > 0 ? c.x0 - 1 : 0;
  const std::uint64_t y0 = c.y0 > 0 ? c.y0 - 1 : 0;
  if (x0 == 0 && y0 == 0 && c.x1 + 1 >= image->width && c.y1 + 1 >= image->height) return whole;
  // A side that reaches the image's border takes the whole rectangle's own coordinate, not a
  // recomputed one that might round differently.
  return {at(whole.x0, x0, image->width), at(whole.y0, y0, image->height),
          c.x1 + 1 >= image->width ? whole.x1 : at(whole.x0, c.x1 + 1, image->width),
          c.y1 + 1 >= image->height ? whole.y1 : at(whole.y0, c.y1 + 1, image->height)};
}

void solid_or_box(Frame& f) {
  const ViewportInput& in = f.input;
  // Leaves state.shown.kind at the "nothing" that paint_viewport set, which keeps the provenance
  // badge away as well.
  if (in.result_state == ResultState::none) return;
  const bool current = in.result_state == ResultState::current;
  if (in.displayed_mesh) {
    // A current result is opaque, or 150 beneath the overlay; an outdated one gets 110 in both
    // cases.
    const std::uint8_t alpha = current ? (f.overlay ? 150 : 255) : 110;
    // Kept in a local because the string view passed below points into it and must stay valid
    // during the call.
    const std::optional<std::string> highlight = highlight_name(f);
    const std::optional<SolidImage> image =
        solid_image(f.state, in.displayed_mesh, f.state.camera, f.rect, f.ctx.pixels_per_point,
                    alpha, highlight ? std::optional<std::string_view>(*highlight) : std::nullopt,
                    f.colours, f.ctx.textures, in.turned_section);
    if (image) {
      const ScreenPoint at = solid_image_origin(f.rect, image->pixels_per_point);
      // The image's own pixel density is used for the conversion back to points, so its size on
      // the screen agrees with the pixels it really has.
      const float w = static_cast<float>(static_cast<double>(image->width) / image->pixels_per_point);
      const float h = static_cast<float>(static_cast<double>(image->height) / image->pixels_per_point);
      const ui::Rect whole{at.x, at.y, at.x + w, at.y + h};
      f.painter.image(image->texture, whole, {255, 255, 255, 255},
                      shown_part(whole, state_image(f.state), image->pixels_per_point));
    }
    f.state.shown = {ShownKind::solid_image, current, in.displayed_revision};
    if (!current) {
      draw_label_box(f.painter, {f.origin.x, f.rect.y0 + 72},
                     fmt::format("Stale: showing the revision {} result", in.displayed_revision),
                     f.colours.attention, f.colours.label_fill);
    }
    // A mesh takes precedence: the analytic box below is drawn only when there is none.
    return;
  }
  if (!in.analytic_box) return;
  const AnalyticBox& box = *in.analytic_box;
  f.state.shown = {ShownKind::box, current, box.revision};
  // The box has one corner at the model's origin and extends along the positive axes.
  const Vec3 min{0, 0, 0};
  const Vec3 max{box.width_mm, box.height_mm, box.depth_mm};
  const Camera& camera = f.state.camera;
  const std::uint8_t current_alpha = f.overlay ? 120 : 255;
  // Tested before the result's age, so a selected feature keeps its thick outline even when the
  // box is outdated; the fill then still drops to 70.
  if (in.selection.kind == PickKind::feature && !f.overlay) {
    shaded_box(f.painter, camera, f.origin, min, max, f.colours.solid_face,
               current ? current_alpha : 70, 2.0f, f.colours.selection);
  } else if (!current) {
    shaded_box(f.painter, camera, f.origin, min, max, f.colours.solid_face, 70, 1.0f,
               f.colours.info_text);
  } else {
    shaded_box(f.painter, camera, f.origin, min, max, f.colours.solid_face, current_alpha, 1.2f,
               f.colours.solid_edge);
  }
  if (!current) {
    draw_label_box(f.painter, offset(f.project(max), 0, -16),
                   fmt::format("Stale: revision {} result", box.revision), f.colours.info_text,
                   f.colours.label_fill);
  }
}

void not_current_texts(Frame& f, const std::optional<SketchBounds>& bounds) {
  const ViewportInput& in = f.input;
  const bool pending = in.result_state == ResultState::pending;
  // With the overlay on, extrusion_preview puts its own label at the same corner of the box, so
  // the two must not both be drawn.
  if (f.overlay || !(pending || in.result_state == ResultState::stale)) return;
  // With all three values known, the shape of the awaited result is known too and is drawn as
  // dashed edges, even over an older solid.
  if (in.plain_box && in.depth_mm && in.rectangle) {
    const double w = mm(in.rectangle->width_nm);
    const double h = mm(in.rectangle->height_nm);
    dashed_box_edges(f.painter, f.state.camera, f.origin, {0, 0, 0}, {w, h, *in.depth_mm},
                     f.colours.preview);
    draw_label_box(f.painter, offset(f.project({0, h, *in.depth_mm}), 0, -16),
                   pending ? fmt::format("Revision {} computing", in.part_revision)
                           : fmt::format("Revision {} has no result", in.part_revision),
                   f.colours.preview, f.colours.label_fill);
    return;
  }
  // For other sketches a text has to do, and it says there is no solid, so it is held back while a
  // mesh is displayed.
  if (!in.sketch.entities.empty() && !in.displayed_mesh && bounds) {
    draw_label_box(f.painter, offset(f.project({bounds->min_x, bounds->max_y, 0}), 0, -18),
                   pending ? fmt::format("Revision {} computing: sketch only", in.part_revision)
                           : fmt::format("Revision {} not computed: sketch only, no solid",
                                         in.part_revision),
                   f.colours.preview, f.colours.label_fill);
  }
}

// The sketch's lines, rectangles and circles at the height z, dashed.
void dashed_sketch_outline(Frame& f, double z) {
  const Camera& camera = f.state.camera;
  // One buffer serves all entities and is cleared at the top of the loop; without that, their
  // outlines would be joined together.
  std::vector<ScreenPoint> points;
  const auto at = [&](const profiles::Point2& p) {
    return project_to_screen(camera, {mm(p.x), mm(p.y), z}, f.origin);
  };
  for (const sketch::Entity& entity : f.input.sketch.entities) {
    points.clear();
    if (std::holds_alternative<sketch::Line>(entity.shape)) {
      const auto ends = sketch::line_end_positions(f.input.sketch, entity.id);
      // A line whose end positions cannot be resolved is left out, and the rest of the sketch is
      // still drawn.
      if (!ends) continue;
      points = {at(ends->first), at(ends->second)};
    } else if (const auto* r = std::get_if<sketch::Rectangle>(&entity.shape)) {
      // The south-west corner comes first and last, which closes the outline.
      for (const auto corner : {sketch::WhichCorner::sw, sketch::WhichCorner::se,
                                sketch::WhichCorner::ne, sketch::WhichCorner::nw,
                                sketch::WhichCorner::sw}) {
        points.push_back(at(sketch::rectangle_corner(*r, corner)));
      }
    } else if (const auto* c = std::get_if<sketch::Circle>(&entity.shape)) {
      const double cx = mm(c->center.x);
      const double cy = mm(c->center.y);
      // Dividing by 2e6 halves the diameter and turns nanometres into millimetres at once:
      // 20000000 gives a radius of 10.
      const double radius = static_cast<double>(c->diameter) / 2e6;
      // Steps 0 and 96 fall on the same point, so 97 points make 96 segments and a closed circle.
      for (int i = 0; i <= 96; ++i) {
        const double angle = i * 2 * std::numbers::pi / 96;
        points.push_back(project_to_screen(
            camera, {cx + radius * std::cos(angle), cy + radius * std::sin(angle), z}, f.origin));
      }
    } else {
      continue;
    }
    f.painter.dashed_polyline(points, 1.5f, 6.0f, 4.0f, f.colours.preview);
  }
}

void extrusion_preview(Frame& f, const std::optional<SketchBounds>& bounds) {
  // A preview depth also switches the overlay on, so a solid drawn earlier in the frame is already
  // translucent beneath this.
  if (!f.input.preview_depth_mm) return;
  const double d = *f.input.preview_depth_mm;
  if (f.input.rectangle) {
    const double w = mm(f.input.rectangle->width_nm);
    const double h = mm(f.input.rectangle->height_nm);
    // Width 0 and the empty colour turn the solid outline off; the dashed edges drawn next replace
    // it and also show the hidden ones.
    shaded_box(f.painter, f.state.camera, f.origin, {0, 0, 0}, {w, h, d}, f.colours.preview, 90,
               0.0f, {});
    dashed_box_edges(f.painter, f.state.camera, f.origin, {0, 0, 0}, {w, h, d}, f.colours.preview);
    draw_label_box(f.painter, offset(f.project({0, h, d}), 0, -16),
                   fmt::format("Preview, not computed: depth {} mm", ui::format_mm_plain(d)),
                   f.colours.preview, f.colours.label_fill);
    return;
  }
  if (!bounds) return;
  // Without a rectangle there is no box to shade, so the preview is the sketch drawn twice, at the
  // start and at the end of the depth.
  dashed_sketch_outline(f, 0);
  dashed_sketch_outline(f, d);
  draw_label_box(
      f.painter, offset(f.project({bounds->min_x, bounds->max_y, d}), 0, -16),
      fmt::format("Preview, not computed: sketch outline at 0 and {} mm", ui::format_mm_plain(d)),
      f.colours.preview, f.colours.label_fill);
}

void provenance_badge(Frame& f) {
  // Depends on solid_or_box having run in this frame, since that is what sets the kind.
  const ShownKind kind = f.state.shown.kind;
  if (kind == ShownKind::nothing || !f.input.route) return;
  const ResultRoute& route = *f.input.route;
  const std::string text = route_provenance(route, kind == ShownKind::solid_image);
  if (text.empty()) return;
  const TextSize size = f.painter.measure_text(text, kSmallSize);
  // The margins of 18 and 8 leave the box 10 points wider than the text; the text starts 5 in from
  // the left and 2 from the top.
  const ui::Rect box{f.rect.x1 - size.x - 18, f.rect.y1 - size.y - 12, f.rect.x1 - 8,
                     f.rect.y1 - 8};
  Colour text_colour = f.colours.info_text;
  Colour fill = f.colours.label_fill;
  if (std::holds_alternative<route::RemoteWorker>(route)) {
    text_colour = f.colours.remote_badge_text;
  } else if (std::holds_alternative<route::SimulatedRemote>(route)) {
    text_colour = f.colours.simulated_badge_text;
    fill = f.colours.simulated_badge_fill;
  }
  f.painter.rounded_box(box, 3, fill);
  f.painter.text({box.x0 + 5, box.y0 + 2}, text, kSmallSize, text_colour);
}

// The grid's scale while it shows: "Grid 10 mm" in the bottom right corner, above the place of
// the provenance badge.
void grid_scale(Frame& f) {
  if (!f.input.editor) return;
  // Takes the step from the same function as grid(), so the text always matches the lines drawn.
  const std::string text = fmt::format("Grid {} mm", grid_step_mm(f.state.camera));
  const TextSize size = f.painter.measure_text(text, kSmallSize);
  // Leaves 8 points of margin, the badge's height and a gap of 6. The space is kept even when no
  // badge shows, so the text does not jump when one appears.
  const float bottom = f.rect.y1 - 8 - (size.y + 4) - 6;
  const ui::Rect box{f.rect.x1 - size.x - 18, bottom - size.y - 4, f.rect.x1 - 8, bottom};
  f.painter.rounded_box(box, 3, f.colours.label_fill);
  f.painter.text({box.x0 + 5, box.y0 + 2}, text, kSmallSize, f.colours.info_text);
}

void view_triad(Frame& f) {
  const ViewBasis basis = view_basis(f.state.camera);
  // A fixed place in the bottom left corner: the triad shows directions only and follows neither
  // pans nor zooms.
  const ScreenPoint o{f.rect.x0 + 36, f.rect.y1 - 42};
  const struct {
    Vec3 axis;
    Colour colour;
    const char* letter;
  } axes[] = {{{1, 0, 0}, f.colours.axis_x, "X"},
              {{0, 1, 0}, f.colours.axis_y, "Y"},
              {{0, 0, 1}, f.colours.axis_z, "Z"}};
  std::vector<ui::Rect> letters;
  for (const auto& a : axes) {
    const ScreenPoint v = axis_vector(basis, a.axis, 20);
    const std::array<ScreenPoint, 2> line{o, {o.x + v.x, o.y + v.y}};
    f.painter.polyline(line, false, 1.8f, a.colour);
    // An axis pointing almost straight at or away from the viewer is 3 points long or less; its
    // letter would sit on the triad's centre and is left out.
    if (std::hypot(static_cast<double>(v.x), static_cast<double>(v.y)) > 3) {
      const TextSize size = f.painter.measure_text(a.letter, kSmallSize);
      // The letter is centred at 1.35 times the axis, so a full 20 point axis has it 27 points
      // out, clear of the tip.
      const ScreenPoint at{o.x + 1.35f * v.x - size.x / 2, o.y + 1.35f * v.y - size.y / 2};
      f.painter.text(at, a.letter, kSmallSize, a.colour);
      letters.push_back({at.x, at.y, at.x + size.x, at.y + size.y});
    }
  }
  // The view's name goes under the triad; where an axis letter points down onto it (the Z of
  // the Top view), it moves right of that letter.
  const std::string_view name = view_name(f.state.orientation);
  const TextSize size = f.painter.measure_text(name, kSmallSize);
  ui::Rect box{o.x - size.x / 2, o.y + 30 - size.y / 2, o.x + size.x / 2, o.y + 30 + size.y / 2};
  for (const ui::Rect& letter : letters) {
    // Rectangles that merely touch count as apart.
    if (letter.x1 <= box.x0 || letter.x0 >= box.x1 || letter.y1 <= box.y0 || letter.y0 >= box.y1) {
      continue;
    }
    // Both edges move, so the remaining letters are compared with the name's new place.
    box.x0 = letter.x1 + 4;
    box.x1 = box.x0 + size.x;
  }
  f.painter.text({box.x0, box.y0}, name, kSmallSize, f.colours.info_text);
}

// The pointer's position, when the window toolkit has one.
std::optional<ScreenPoint> toolkit_pointer() {
  // The context has to be tested first: the other ImGui calls need one. Without it, or without a
  // valid mouse position, the frame is painted as if there were no pointer.
  if (ImGui::GetCurrentContext() == nullptr || !ImGui::IsMousePosValid()) return std::nullopt;
  const ImVec2 p = ImGui::GetIO().MousePos;
  return ScreenPoint{p.x, p.y};
}

// The sketch drawn in place of (or over) a result that is not the current one.
bool sketch_for_missing_solid(const Frame& f) {
  const ViewportInput& in = f.input;
  if (f.overlay || in.sketch.entities.empty()) return false;
  if (in.result_state != ResultState::pending && in.result_state != ResultState::stale) return false;
  // In this case not_current_texts draws the dashed box instead, so the two conditions have to
  // stay in step.
  return !(in.plain_box && in.depth_mm && in.rectangle);
}

// A hint or notice box laid out by the sketch overlay.
void overlay_text_box(Frame& f, const std::optional<OverlayText>& box, Colour text_colour) {
  if (!box) return;
  f.painter.rounded_box(box->box, 3, f.colours.label_fill);
  f.painter.text({box->box.x0 + 4, box->box.y0 + 2}, box->text, kLabelSize, text_colour,
                 box->wrap_width);
}

void draft_status_box(Frame& f) {
  // Reset before the early return, so that a frame without the box does not leave the previous
  // frame's rectangle in the state.
  f.state.painter_boxes.draft_status.reset();
  if (!f.input.draft_status || f.overlay) return;
  const std::string& text = *f.input.draft_status;
  // The box is kept between 120 and 620 points wide, and 16 go to the padding of both sides. An
  // 800 point viewport gives 620 and so wraps at 604; one of 100 points wraps at 104.
  const float wrap = std::clamp(f.rect.width() - 40, 120.0f, 620.0f) - 16;
  const TextSize size = f.painter.measure_text(text, kDraftSize, wrap);
  const float w = size.x + 16;
  const float h = size.y + 10;
  const float x0 = f.origin.x - w / 2;
  const ui::Rect box{x0, f.rect.y0 + 92, x0 + w, f.rect.y0 + 92 + h};
  f.painter.rounded_box(box, 4, f.colours.draft_fill);
  f.painter.rounded_outline(box, 4, 1.2f, f.colours.attention);
  f.painter.text({box.x0 + 8, box.y0 + 5}, text, kDraftSize, f.colours.attention, wrap);
  // Stores the rectangle as drawn, for use after the frame.
  f.state.painter_boxes.draft_status = box;
}

}  // namespace

// Draws a text in a filled box centred on a point, moved as needed to stay 4 points inside the
// painter's clip rectangle, and returns the box where it ended up, which may be off the requested
// centre.
ui::Rect draw_label_box(Painter& painter, ScreenPoint centre, std::string_view text,
                        Colour text_colour, Colour fill) {
  const TextSize size = painter.measure_text(text, kLabelSize);
  const float w = size.x + 8;
  const float h = size.y + 4;
  float x0 = centre.x - w / 2;
  float y0 = centre.y - h / 2;
  const ui::Rect clip = painter.clip_rect();
  if (x0 < clip.x0 + 4) x0 = clip.x0 + 4;
  // With a clip from 0 to 800, a box 100 wide centred at 790 would end at 840 and is moved to
  // start at 696. This test follows the left one, so a box too wide for the clip keeps its right
  // end visible.
  if (x0 + w > clip.x1 - 4) x0 = clip.x1 - 4 - w;
  if (y0 < clip.y0 + 4) y0 = clip.y0 + 4;
  if (y0 + h > clip.y1 - 4) y0 = clip.y1 - 4 - h;
  const ui::Rect box{x0, y0, x0 + w, y0 + h};
  painter.rounded_box(box, 3, fill);
  painter.text({box.x0 + 4, box.y0 + 2}, text, kLabelSize, text_colour);
  return box;
}

namespace {

Vec3 box_corner(const Vec3& min, const Vec3& max, int k) {
  // The bits of k choose between min and max for x, y and z: k = 5 is (max.x, min.y, max.z). The
  // edge loop and the face table both rely on this numbering.
  return {(k & 1) != 0 ? max.x : min.x, (k & 2) != 0 ? max.y : min.y, (k & 4) != 0 ? max.z : min.z};
}

}  // namespace

void dashed_box_edges(Painter& painter, const Camera& camera, ScreenPoint origin, const Vec3& min,
                      const Vec3& max, Colour colour) {
  for (int k = 0; k < 8; ++k) {
    for (const int bit : {1, 2, 4}) {
      // Edges start at the corner whose bit is clear and end where it is set, so the 12 edges are
      // drawn once each. Drawing them from both ends would fill the gaps of the dashes.
      if ((k & bit) != 0) continue;
      const std::array<ScreenPoint, 2> edge{
          project_to_screen(camera, box_corner(min, max, k), origin),
          project_to_screen(camera, box_corner(min, max, k | bit), origin)};
      painter.dashed_polyline(edge, 1.5f, 6.0f, 4.0f, colour);
    }
  }
}

// Draws the faces of a box that are turned to the viewer. At most three qualify, and on a convex
// box they do not overlap on the screen, so they need no sorting by depth.
void shaded_box(Painter& painter, const Camera& camera, ScreenPoint origin, const Vec3& min,
                const Vec3& max, Colour fill, std::uint8_t alpha, float outline_width,
                Colour outline_colour) {
  struct Face {
    std::array<int, 4> corners;
    Vec3 normal;
    double light;
  };
  // Any three faces seen together (one of each axis) stay at least 0.08 apart in light, so that
  // their common edges show on the shading alone.
  static constexpr Face kFaces[] = {
      {{0, 2, 6, 4}, {-1, 0, 0}, 0.70}, {{1, 5, 7, 3}, {1, 0, 0}, 0.78},
      {{0, 4, 5, 1}, {0, -1, 0}, 0.46}, {{2, 3, 7, 6}, {0, 1, 0}, 0.98},
      {{0, 1, 3, 2}, {0, 0, -1}, 0.56}, {{4, 6, 7, 5}, {0, 0, 1}, 0.86},
  };
  const Vec3 toward_viewer = view_basis(camera).forward;
  const bool outline = outline_width > 0 && !is_zero(outline_colour);
  for (const Face& face : kFaces) {
    // Faces turned away and faces seen edge-on are skipped; the small threshold keeps rounding
    // noise from letting an edge-on face through.
    if (!(dot(face.normal, toward_viewer) > 1e-9)) continue;
    const auto shade = [&](std::uint8_t channel) {
      // The light is below 1, so the product stays in the byte's range: a channel of 200 becomes
      // 196 at 0.98 and 92 at 0.46.
      return static_cast<std::uint8_t>(internal::round_half_away(channel * face.light));
    };
    // In straight terms a translucent face keeps its shade and takes the alpha.
    const Colour colour{shade(fill.r), shade(fill.g), shade(fill.b), alpha};
    std::array<ScreenPoint, 4> points;
    for (std::size_t i = 0; i < 4; ++i) {
      points[i] = project_to_screen(camera, box_corner(min, max, face.corners[i]), origin);
    }
    painter.filled_polygon(points, colour);
    if (outline) painter.polyline(points, true, outline_width, outline_colour);
  }
}

void paint_viewport(ViewportContext& ctx, ui::Rect rect, ViewportState& state,
                    const ViewportInput& input, const ThemeColours& colours) {
  Painter& painter = ctx.painter;
  // Pairs with pop_clip at the end, so a return added in between would leave the clip on the
  // painter. draw_label_box also reads it to keep labels inside the viewport.
  painter.push_clip(rect);
  // These lists describe the frame being drawn; without clearing, boxes of earlier frames would
  // stay in them.
  state.box_label_boxes.clear();
  state.relation_label_boxes.clear();
  state.dimension_line_boxes.clear();
  state.shown.kind = ShownKind::nothing;
  Frame f{ctx,
          painter,
          rect,
          state,
          input,
          colours,
          {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2},
          input.editor.has_value() || input.preview_depth_mm.has_value()};
  // Computed once for all the steps that size or place something by the sketch.
  const std::optional<SketchBounds> bounds = sketch_bounds_mm(input.sketch.entities);

  // The order is what decides the overlaps: planes and grid lie beneath the solid, and the preview
  // lies over it.
  background(f);
  reference_planes(f, bounds);
  grid(f, bounds);
  origin_arrows(f);
  solid_or_box(f);
  not_current_texts(f, bounds);
  extrusion_preview(f, bounds);
  // The overlay returns its hint and notice instead of having them drawn at once, so that the
  // notice can be painted after the badge and the grid's scale and lie over them.
  const HintAndNotice furniture = draw_sketch_overlay(
      {painter, rect, state, input, colours, f.origin, toolkit_pointer(), sketch_for_missing_solid(f)});
  overlay_text_box(f, furniture.hint, colours.sketch);
  provenance_badge(f);
  grid_scale(f);
  overlay_text_box(f, furniture.notice, colours.attention);
  view_triad(f);
  draft_status_box(f);
  painter.pop_clip();
}

}  // namespace hv::viewport
