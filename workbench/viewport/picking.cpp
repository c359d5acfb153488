/*
 * Finds what lies under a screen position by projecting sketch geometry through the camera and
 * comparing distances in screen points, so the reach feels the same at any zoom. The sketch
 * pickers share that projection and differ in which candidates they weigh and how they settle
 * ties. pick_in_viewport layers the answers: first the triangle drawn under the position, traced
 * through its wall name to an entity, or the plain box when there is no mesh, then the sketch.
 * Apart from set_edge_on_notice, the functions only read the state they are given; the mesh pick
 * relies on an image already in the raster cache.
 */
#include "workbench/viewport/picking.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <variant>

#include "compute/profiles/cap_check.hpp"
#include "workbench/sketch/names.hpp"
#include "workbench/viewport/solid_image.hpp"
#include "workbench/viewport/turned_faces.hpp"

namespace hv::viewport {
namespace {

float screen_distance(ScreenPoint a, ScreenPoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The sketch stores whole nanometres while projection takes millimetres: 10'200'000 becomes 10.2.
double mm(std::int64_t nm) { return static_cast<double>(nm) / 1e6; }

ScreenPoint project_nm(const Camera& camera, ScreenPoint origin, const sketch::Position& p) {
  return project_plane_point(camera, origin, mm(p.x), mm(p.y));
}

// The bounds are inclusive: a box from x = 145 to 175 with a slack of 2 still contains x = 177.
bool contains_grown(const ui::Rect& r, ScreenPoint p, float slack) {
  return p.x >= r.x0 - slack && p.x <= r.x1 + slack && p.y >= r.y0 - slack && p.y <= r.y1 + slack;
}

NmRectangle nm_rectangle(const sketch::Rectangle& r) {
  return {r.corner.x, r.corner.y, static_cast<std::int64_t>(r.width.nm),
          static_cast<std::int64_t>(r.height.nm)};
}

// Whether p lies inside the convex quadrilateral: every edge's cross product has one sign,
// values too small to have one left out.
bool inside_quad(const std::array<ScreenPoint, 4>& q, ScreenPoint p) {
  constexpr float kTiny = 1.1920929e-7f;
  // Stays 0 until an edge gives a clear side; the later edges must then agree with it, whichever
  // way round the corners run on screen.
  int sign = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const ScreenPoint a = q[k];
    const ScreenPoint b = q[(k + 1) % 4];
    const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    // A position on an edge's line has a product near zero there, so skipping that edge lets the
    // border count as inside when the other edges agree.
    if (std::abs(c) < kTiny) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  // A face seen edge-on collapses to a line, and a position on that line gives no edge a sign;
  // such a face contains nothing, and the box's other faces must answer.
  return sign != 0;
}

// The box runs from the model origin to `max`. Its outline on screen is the union of its six
// projected faces, so one face containing the position is enough, and it does not matter whether
// that face is in front or hidden.
bool inside_box(const Camera& camera, ScreenPoint origin, Vec3 max, ScreenPoint p) {
  // Bit 0 of k selects max.x, bit 1 max.y and bit 2 max.z: corner 5 is (max.x, 0, max.z).
  const auto corner = [&](int k) {
    return project_to_screen(camera,
                             {(k & 1) ? max.x : 0, (k & 2) ? max.y : 0, (k & 4) ? max.z : 0},
                             origin);
  };
  // Each face by the corner bits it holds fixed, its four corners in order around it.
  static constexpr std::array<std::array<int, 4>, 6> kFaces{{{0, 1, 3, 2},
                                                             {4, 5, 7, 6},
                                                             {0, 1, 5, 4},
                                                             {2, 3, 7, 6},
                                                             {0, 2, 6, 4},
                                                             {1, 3, 7, 5}}};
  for (const auto& face : kFaces) {
    const std::array<ScreenPoint, 4> q{corner(face[0]), corner(face[1]), corner(face[2]),
                                       corner(face[3])};
    if (inside_quad(q, p)) return true;
  }
  return false;
}

}  // namespace

// Projects p on the line through a and b and measures to that foot. For p (13, 4) and the segment
// (0, 0)–(10, 0), u is 1.3 before clamping and 1 after, so the foot is (10, 0) and the distance 5.
float point_segment_distance(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const float abx = b.x - a.x;
  const float aby = b.y - a.y;
  const float len2 = abx * abx + aby * aby;
  float u = 0;
  // With equal ends the division would be 0 / 0, and the NaN would slip through both clamp
  // comparisons. Skipping it leaves u at 0, which makes a the foot.
  if (len2 > 0) {
    u = ((p.x - a.x) * abx + (p.y - a.y) * aby) / len2;
    u = u < 0 ? 0 : (u > 1 ? 1 : u);
  }
  const float fx = p.x - (a.x + u * abx);
  const float fy = p.y - (a.y + u * aby);
  return std::hypot(fx, fy);
}

namespace {

// The distance is kept beside the selection so that hit_sketch_selection can weigh the outline
// against the centerline.
struct OutlineHit {
  sketch::EntitySelection selection;
  float distance = 0;
};

// The nearest line, rectangle side or circle outline within 8 points (the earlier entity keeps a
// tie).
std::optional<OutlineHit> nearest_outline(const sketch::PartSketch& sketch, const Camera& camera,
                                          ScreenPoint origin, ScreenPoint position) {
  std::optional<OutlineHit> best;
  // The strict < is what lets the earlier entity keep a tie, while <= on the reach admits a
  // distance of exactly 8.
  const auto consider = [&](const sketch::Entity& e, float d) {
    if (d <= kPickReachPoints && (!best || d < best->distance)) {
      best = OutlineHit{{e.kind(), e.id}, d};
    }
  };
  for (const sketch::Entity& e : sketch.entities) {
    if (std::holds_alternative<sketch::Line>(e.shape)) {
      // A line stores the ids of its end points, so their positions are looked up in the sketch; a
      // line whose ends are not found is passed over.
      const auto ends = sketch::line_end_positions(sketch, e.id);
      if (!ends) continue;
      consider(e, point_segment_distance(position, project_nm(camera, origin, ends->first),
                                         project_nm(camera, origin, ends->second)));
    } else if (const auto* rect = std::get_if<sketch::Rectangle>(&e.shape)) {
      for (const ScreenSegment& side :
           rectangle_side_segments(camera, origin, nm_rectangle(*rect))) {
        consider(e, point_segment_distance(position, side.start, side.end));
      }
    } else if (const auto* circle = std::get_if<sketch::Circle>(&e.shape)) {
      // The distance to the outline is the gap between the distance to the centre and the radius,
      // so the middle of a large circle is not a hit. A diameter of 20'000'000 nm at scale 10
      // gives a radius of 100 points; a position 105 from the centre is then 5 away.
      const float to_centre = screen_distance(project_nm(camera, origin, circle->center), position);
      const auto radius =
          static_cast<float>(camera.scale * static_cast<double>(circle->diameter) / 1e6 / 2);
      consider(e, std::abs(to_centre - radius));
    }
  }
  return best;
}

}  // namespace

ScreenPoint area_origin(ui::Rect rect) { return {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2}; }

ScreenPoint project_plane_point(const Camera& camera, ScreenPoint origin, double x_mm,
                                double y_mm) {
  return project_front_plane_point(camera, origin, {x_mm, y_mm});
}

std::optional<Vec2> front_plane_point(const ViewportState& state, ScreenPoint position) {
  return unproject_to_front_plane(state.camera, position, area_origin(state.rect));
}

std::optional<sketch::SnapTarget> snap_at(const ViewportState& state,
                                          const sketch::PartSketch& sketch, ScreenPoint position,
                                          bool exact, std::optional<sketch::EntityId> held) {
  // The plane point comes first because without one there is nothing to snap. The snap then
  // receives both forms of the pointer, millimetres on the plane and screen points, with a
  // projection to get from one to the other.
  const std::optional<Vec2> at = front_plane_point(state, position);
  if (!at) return std::nullopt;
  const Camera& camera = state.camera;
  const ScreenPoint origin = area_origin(state.rect);
  // The camera is captured by reference, so this projection must not outlive `state`.
  const sketch::Projection projection = [&camera, origin](double x_mm, double y_mm) {
    const ScreenPoint s = project_plane_point(camera, origin, x_mm, y_mm);
    return sketch::ScreenPoint{s.x, s.y};
  };
  return sketch::snap_pointer_to_sketch(sketch, at->x, at->y, {position.x, position.y},
                                        projection, !exact, held);
}

std::optional<sketch::EntityId> hit_sketch_point(const sketch::PartSketch& sketch,
                                                 const Camera& camera, ScreenPoint origin,
                                                 ScreenPoint position) {
  std::optional<sketch::EntityId> best;
  // Compared only once `best` holds a value, so the starting 0 never competes as a distance.
  float best_distance = 0;
  for (const sketch::Entity& e : sketch.entities) {
    const auto* point = std::get_if<sketch::Point>(&e.shape);
    if (point == nullptr) continue;
    const float d = screen_distance(project_nm(camera, origin, point->at), position);
    // Entities are sorted by id, so the first of equal distances has the lower id.
    if (d <= kPickReachPoints && (!best || d < best_distance)) {
      best = e.id;
      best_distance = d;
    }
  }
  return best;
}

std::optional<sketch::EntitySelection> hit_sketch_entity(const sketch::PartSketch& sketch,
                                                         const Camera& camera, ScreenPoint origin,
                                                         ScreenPoint position) {
  if (const auto point = hit_sketch_point(sketch, camera, origin, position)) {
    return sketch::EntitySelection{sketch::EntityKind::point, *point};
  }
  const auto outline = nearest_outline(sketch, camera, origin, position);
  if (!outline) return std::nullopt;
  return outline->selection;
}

std::optional<sketch::EntitySelection> hit_sketch_selection(const sketch::PartSketch& sketch,
                                                            const Camera& camera,
                                                            ScreenPoint origin,
                                                            ScreenPoint position) {
  if (const auto point = hit_sketch_point(sketch, camera, origin, position)) {
    return sketch::EntitySelection{sketch::EntityKind::point, *point};
  }
  const auto outline = nearest_outline(sketch, camera, origin, position);
  // The centerline is held apart from the entities, so nearest_outline does not see it and it is
  // measured here, as the segment on x = 0 between its two y values.
  if (sketch.centerline) {
    const sketch::Centerline& axis = *sketch.centerline;
    const float d = point_segment_distance(position, project_nm(camera, origin, {0, axis.y0_nm}),
                                           project_nm(camera, origin, {0, axis.y1_nm}));
    // Strictly nearer is required: a section edge lying on the axis has the same distance 0 and
    // keeps the click.
    if (d <= kPickReachPoints && (!outline || d < outline->distance)) {
      return sketch::EntitySelection{sketch::EntityKind::centerline, axis.id};
    }
  }
  if (!outline) return std::nullopt;
  return outline->selection;
}

std::optional<sketch::PointRef> pick_point_ref(const sketch::PartSketch& sketch,
                                               const Camera& camera, ScreenPoint origin,
                                               ScreenPoint position) {
  sketch::PointMap points = sketch::build_point_map(sketch.entities, sketch.relations);
  // The origin belongs to no entity, so it is added to this local map before the search.
  points.emplace(sketch::PointRef::origin(), sketch::Position{0, 0});
  std::optional<sketch::PointRef> best;
  float best_distance = 0;
  bool best_is_point = false;
  // The map is in reference order, so among equals of one class the first is the lower.
  for (const auto& [ref, at] : points) {
    const float d = screen_distance(project_nm(camera, origin, at), position);
    if (d > kPickReachPoints) continue;
    // Only consulted when distances are equal; a nearer corner or centre still beats a point
    // entity.
    const bool is_point = ref.kind == sketch::PointRefKind::point;
    // A point entity lying on a rectangle corner projects to the very same floats, so the exact ==
    // does catch that tie, and the entity replaces a corner found before it.
    if (!best || d < best_distance || (d == best_distance && is_point && !best_is_point)) {
      best = ref;
      best_distance = d;
      best_is_point = is_point;
    }
  }
  return best;
}

// Labels are tried before sides, so a label drawn over a side takes the click. A label carries a
// dimension but no rectangle, which is why labels count only when the sketch has a single
// rectangle to mean.
std::optional<EdgePick> pick_rectangle_edge(const sketch::PartSketch& sketch,
                                            std::span<const BoxLabelBox> labels,
                                            const Camera& camera, ScreenPoint origin,
                                            ScreenPoint position) {
  const sketch::Entity* only = nullptr;
  std::size_t rectangles = 0;
  for (const sketch::Entity& e : sketch.entities) {
    if (std::holds_alternative<sketch::Rectangle>(e.shape)) {
      ++rectangles;
      // Ends up at the last rectangle seen, so it identifies the labelled one only under the count
      // of 1 tested below.
      only = &e;
    }
  }
  if (rectangles == 1) {
    for (const BoxLabelBox& label : labels) {
      // The depth label names no side of the rectangle.
      if (label.dimension == BoxDimension::depth) continue;
      if (contains_grown(label.rect, position, 2)) {
        return EdgePick{label.dimension == BoxDimension::width ? sketch::RectangleSide::width
                                                               : sketch::RectangleSide::height,
                        only->id};
      }
    }
  }
  std::optional<EdgePick> best;
  float best_distance = 0;
  for (const sketch::Entity& e : sketch.entities) {
    const auto* rect = std::get_if<sketch::Rectangle>(&e.shape);
    if (rect == nullptr) continue;
    for (const ScreenSegment& side : rectangle_side_segments(camera, origin, nm_rectangle(*rect))) {
      const float d = point_segment_distance(position, side.start, side.end);
      // The first side found keeps a tie, so at a corner the order of rectangle_side_segments
      // decides between width and height.
      if (d <= kPickReachPoints && (!best || d < best_distance)) {
        best = EdgePick{side.dimension == 0 ? sketch::RectangleSide::width
                                            : sketch::RectangleSide::height,
                        e.id};
        best_distance = d;
      }
    }
  }
  return best;
}

std::optional<sketch::EntityId> hit_label_box(std::span<const RelationLabelBox> labels,
                                              ScreenPoint position) {
  // Later labels are drawn over earlier ones, so the search runs backwards to find the one on top.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (contains_grown(it->rect, position, 2)) return it->relation;
  }
  return std::nullopt;
}

// Reads the digits after the first character as an id, looks the entity up and compares the name
// with the one entity_name gives. That comparison checks the letter and the spelling together:
// "L04" parses to 4, but the entity's own name is "L4", so it yields none.
std::optional<sketch::EntityId> face_entity_from_name(const sketch::PartSketch& sketch,
                                                      std::string_view name) {
  if (name.size() < 2) return std::nullopt;
  std::size_t end = 1;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  if (end == 1) return std::nullopt;
  sketch::EntityId id = 0;
  // from_chars reports a number too large for the id through `ec` instead of wrapping or throwing,
  // so an overlong name cannot land on some other entity.
  const auto [ptr, ec] = std::from_chars(name.data() + 1, name.data() + end, id);
  if (ec != std::errc{} || ptr != name.data() + end) return std::nullopt;
  const sketch::Entity* entity = sketch::find_entity(sketch, id);
  if (entity == nullptr) return std::nullopt;
  const std::string own = sketch::entity_name(entity->kind(), id);
  if (entity->kind() == sketch::EntityKind::rectangle) {
    // A rectangle makes several walls, so its bare name is refused and a dot must follow:
    // "R3.left" gives 3, "R3" gives none. The side itself plays no part in the answer.
    if (name.size() > own.size() && name.substr(0, own.size()) == own && name[own.size()] == '.') {
      return id;
    }
    return std::nullopt;
  }
  return name == own ? std::optional<sketch::EntityId>(id) : std::nullopt;
}

ViewportPick pick_in_viewport(const ViewportState& state, const ViewportInput& input,
                              ScreenPoint position) {
  const ScreenPoint origin = area_origin(state.rect);
  // The triangle comes from the drawn image, so without one the mesh cannot be hit. A position
  // that misses the solid falls through to the sketch tests below.
  if (input.displayed_mesh && input.result_state != ResultState::none && state.raster_cache &&
      state.raster_cache->image) {
    if (const auto triangle = triangle_at(state, position)) {
      if (!input.turned_section.empty()) {
        // A turned solid's face is the section line it was turned from.
        const auto wall =
            turned_wall_of_triangle(*input.displayed_mesh, input.turned_section, *triangle);
        // The wall's name is matched against the sketch as it is now, which only a current result
        // is sure to agree with; with any other state the click picks the whole feature.
        if (wall && input.result_state == ResultState::current) {
          if (const auto entity = face_entity_from_name(input.sketch, *wall)) {
            return ViewportPick::of_entity(*entity);
          }
        }
        return ViewportPick::of_feature();
      }
      // Marked as turned but with no section to trace walls through, the solid can be picked only
      // as a whole.
      if (input.turned) return ViewportPick::of_feature();
      if (const auto face = profiles::face_of_triangle(*input.displayed_mesh, *triangle)) {
        // Only walls lead back to a sketch entity; the other faces, and walls whose name matches
        // nothing, pick the feature.
        if (face->kind == profiles::FaceKind::wall && input.result_state == ResultState::current) {
          if (const auto entity = face_entity_from_name(input.sketch, face->wall_id)) {
            return ViewportPick::of_entity(*entity);
          }
        }
        return ViewportPick::of_feature();
      }
    }
  } else if (!input.displayed_mesh && input.rectangle && input.depth_mm) {
    const Vec3 max{mm(static_cast<std::int64_t>(input.rectangle->width_nm)),
                   mm(static_cast<std::int64_t>(input.rectangle->height_nm)), *input.depth_mm};
    if (inside_box(state.camera, origin, max, position)) return ViewportPick::of_feature();
  }
  // A rectangle input counts over its whole area, borders included and with no slack, while a free
  // sketch counts only near its points and outlines. On an edge-on plane there is no plane point,
  // so the rectangle cannot be hit.
  if (input.rectangle) {
    if (const auto at = front_plane_point(state, position)) {
      const double w = mm(static_cast<std::int64_t>(input.rectangle->width_nm));
      const double h = mm(static_cast<std::int64_t>(input.rectangle->height_nm));
      if (at->x >= 0 && at->x <= w && at->y >= 0 && at->y <= h) return ViewportPick::of_sketch();
    }
  } else if (hit_sketch_entity(input.sketch, state.camera, origin, position)) {
    return ViewportPick::of_sketch();
  }
  return ViewportPick::none();
}

void set_edge_on_notice(ViewportState& state) { state.notice = kEdgeOnNotice; }

}  // namespace hv::viewport
