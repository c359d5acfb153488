// The sketch on the front plane as plain data: points, lines, rectangles and circles, the
// relations that bind their points, the one number counter, point references and their names,
// the point map and the limits of a sketch.
//
// Coordinates and lengths are whole nanometres. Every function here is a pure function of its
// arguments; lookups answer none (std::nullopt) for a number that is absent or names an entity
// of another kind. Nothing here fails otherwise.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compute/profiles/point.hpp"
#include "workbench/ui/units.hpp"

namespace hv::sketch {

// Names an entity or a relation; both take their numbers from the sketch's one counter, so a
// number names at most one thing. 0 never names anything.
using EntityId = std::uint64_t;

// A position in nanometres; x grows to the right, y upwards.
using Position = profiles::Point2;

using ui::Length;

// Limits of a sketch, all inclusive.
inline constexpr std::size_t kMaxEntities = 2114;
inline constexpr std::uint64_t kMaxLastId = 9'007'199'254'740'991;  // 2^53 - 1
inline constexpr std::int64_t kMaxCoordinate = 1'000'000'000'000;
inline constexpr std::uint64_t kMinDiameter = 20'000;
inline constexpr std::uint64_t kMaxDiameter = 2'000'000'000'000;
inline constexpr std::size_t kMaxRelations = 256;
inline constexpr std::int64_t kMaxOffset = 1'000'000'000'000;
inline constexpr std::size_t kMaxSolverPoints = 128;
inline constexpr std::uint64_t kMaxSolverConstraints = 256;

// The entity shapes; the variant index is the entity kind (0 point to 3 circle).
struct Point {
  Position at;
  friend bool operator==(const Point&, const Point&) = default;
};

// A segment between two Point entities of the same sketch, named by number.
struct Line {
  EntityId start = 0;
  EntityId end = 0;
  friend bool operator==(const Line&, const Line&) = default;
};

// Axis-parallel; `corner` is the lower left corner, width runs along +x and height along +y.
struct Rectangle {
  Position corner;
  Length width;
  Length height;
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

struct Circle {
  Position center;
  std::uint64_t diameter = 0;
  friend bool operator==(const Circle&, const Circle&) = default;
};

using EntityShape = std::variant<Point, Line, Rectangle, Circle>;

// `centerline` is no shape of `entities`: it names the sketch's centerline where a selection or
// a list row may stand for it (CL<n>).
enum class EntityKind : std::uint8_t { point = 0, line = 1, rectangle = 2, circle = 3, centerline = 4 };

struct Entity {
  EntityId id = 0;
  EntityShape shape;
  [[nodiscard]] EntityKind kind() const noexcept {
    return static_cast<EntityKind>(shape.index());
  }
  friend bool operator==(const Entity&, const Entity&) = default;
};

// The corners of a rectangle, in this order: (x, y), (x + w, y), (x + w, y + h), (x, y + h).
enum class WhichCorner : std::uint8_t { sw = 0, se = 1, ne = 2, nw = 3 };

enum class PointRefKind : std::uint8_t { origin = 0, point = 1, center = 2, corner = 3 };

// One addressable point: the origin, a Point entity, a circle's centre or a rectangle's corner.
// Built through the factories, which keep unused fields zero, so that the ordering (kind, then
// number, then corner) and equality are those of the references themselves.
struct PointRef {
  PointRefKind kind = PointRefKind::origin;
  EntityId id = 0;
  WhichCorner corner = WhichCorner::sw;

  static constexpr PointRef origin() noexcept { return {}; }
  static constexpr PointRef point(EntityId n) noexcept { return {PointRefKind::point, n}; }
  static constexpr PointRef center(EntityId n) noexcept { return {PointRefKind::center, n}; }
  static constexpr PointRef corner_of(EntityId n, WhichCorner c) noexcept {
    return {PointRefKind::corner, n, c};
  }
  friend auto operator<=>(const PointRef&, const PointRef&) = default;
};

enum class Axis : std::uint8_t { x = 0, y = 1 };

// The relation kinds; the variant index is the relation kind (0 fixed to 3 distance).
struct Fixed {
  PointRef point;
  Axis axis = Axis::x;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};
// a and b have the same y.
struct Horizontal {
  PointRef a;
  PointRef b;
  friend bool operator==(const Horizontal&, const Horizontal&) = default;
};
// a and b have the same x.
struct Vertical {
  PointRef a;
  PointRef b;
  friend bool operator==(const Vertical&, const Vertical&) = default;
};
// to's coordinate on the axis equals from's plus offset_nm.
struct Distance {
  Axis axis = Axis::x;
  PointRef from;
  PointRef to;
  std::int64_t offset_nm = 0;
  friend bool operator==(const Distance&, const Distance&) = default;
};

using RelationKind = std::variant<Fixed, Horizontal, Vertical, Distance>;

struct SketchRelation {
  EntityId id = 0;
  RelationKind kind;
  friend bool operator==(const SketchRelation&, const SketchRelation&) = default;
};

// Curved entities, kept beside the entities and numbered from the same counter.
//
// An arc runs counter-clockwise about `center` from `start` to `end`; all three are Point
// entities, so lines and arcs join where they share a point. A straight slot is the stadium of
// the two Point entities `end0` and `end1`, `width_nm` across, running horizontally or
// vertically.
inline constexpr std::uint64_t kMinSlotWidth = 20'000;

struct Arc {
  EntityId center = 0;
  EntityId start = 0;
  EntityId end = 0;
  friend bool operator==(const Arc&, const Arc&) = default;
};

struct Slot {
  EntityId end0 = 0;
  EntityId end1 = 0;
  std::uint64_t width_nm = 0;
  friend bool operator==(const Slot&, const Slot&) = default;
};

using CurveShape = std::variant<Arc, Slot>;

struct CurveEntity {
  EntityId id = 0;
  CurveShape shape;
  friend bool operator==(const CurveEntity&, const CurveEntity&) = default;
};

// The relations of curved entities, numbered from the same counter as the others (D<n>).
// The line and the arc share an end point, where the line touches the arc.
struct Tangent {
  EntityId line = 0;
  EntityId arc = 0;
  friend bool operator==(const Tangent&, const Tangent&) = default;
};
// a and b are one point.
struct Coincident {
  PointRef a;
  PointRef b;
  friend bool operator==(const Coincident&, const Coincident&) = default;
};
// Two arcs or circles about one centre.
struct Concentric {
  EntityId a = 0;
  EntityId b = 0;
  friend bool operator==(const Concentric&, const Concentric&) = default;
};
// The arc's radius, driven along the horizontal or vertical line from its centre to an end.
struct Radius {
  EntityId arc = 0;
  std::uint64_t radius_nm = 0;
  friend bool operator==(const Radius&, const Radius&) = default;
};

using CurveRelationKind = std::variant<Tangent, Coincident, Concentric, Radius>;

struct CurveRelation {
  EntityId id = 0;
  CurveRelationKind kind;
  friend bool operator==(const CurveRelation&, const CurveRelation&) = default;
};

// The construction line a turned part revolves about: on the sketch's vertical origin axis
// (x = 0) only, from y0_nm to y1_nm (different, each within ±kMaxCoordinate). It is no edge of
// any loop and binds no point; it is numbered from the same counter as the entities (CL<n>).
struct Centerline {
  EntityId id = 0;
  std::int64_t y0_nm = 0;
  std::int64_t y1_nm = 0;
  friend bool operator==(const Centerline&, const Centerline&) = default;
};

// Entities, curves, relations and curve relations are each kept in strictly increasing order of
// number; last_id is the highest number ever handed out and never decreases. A sketch has at
// most one centerline.
struct PartSketch {
  std::vector<Entity> entities;
  std::vector<SketchRelation> relations;
  std::uint64_t last_id = 0;
  std::vector<CurveEntity> curves{};
  std::vector<CurveRelation> curve_relations{};
  std::optional<Centerline> centerline{};
  friend bool operator==(const PartSketch&, const PartSketch&) = default;
};

// Every addressable point of a sketch with its position, in PointRef order.
using PointMap = std::map<PointRef, Position>;

// The text form of a corner: "sw", "se", "ne" or "nw".
[[nodiscard]] std::string_view corner_text(WhichCorner corner) noexcept;

// The corner whose text form is exactly `text`.
[[nodiscard]] std::optional<WhichCorner> parse_corner_name(std::string_view text) noexcept;

// "origin", P<n>, C<n>.center or R<n>.sw (.se, .ne, .nw).
[[nodiscard]] std::string point_ref_name(const PointRef& ref);

// Reads every text that point_ref_name writes, and nothing else: no white space, case matters,
// no leading zero, and a number above 2^64 - 1 is refused rather than wrapped.
[[nodiscard]] std::optional<PointRef> parse_point_ref(std::string_view text) noexcept;

// Lookups by bisection of the sorted lists.
[[nodiscard]] const Entity* find_entity(const PartSketch& sketch, EntityId id) noexcept;
[[nodiscard]] const Entity* find_entity(const std::vector<Entity>& entities, EntityId id) noexcept;
[[nodiscard]] const SketchRelation* find_relation(const PartSketch& sketch, EntityId id) noexcept;

// True for the origin, and for a reference whose entity exists and has the kind it addresses.
[[nodiscard]] bool point_exists(const PartSketch& sketch, const PointRef& ref) noexcept;
[[nodiscard]] bool point_exists(const std::vector<Entity>& entities, const PointRef& ref) noexcept;

// The position of a point; a corner's sums are formed in 128 bits and clamped to 64 bits.
[[nodiscard]] std::optional<Position> point_position(const PartSketch& sketch,
                                                     const PointRef& ref) noexcept;

// A rectangle's corner position, clamped as point_position does.
[[nodiscard]] Position rectangle_corner(const Rectangle& rect, WhichCorner corner) noexcept;

// Every point of the entities, and the origin when a relation binds it.
[[nodiscard]] PointMap build_point_map(const std::vector<Entity>& entities,
                                       const std::vector<SketchRelation>& relations);

// The relations, six per rectangle and two when any relation binds the origin.
[[nodiscard]] std::uint64_t solver_constraint_count(const std::vector<Entity>& entities,
                                                    const std::vector<SketchRelation>& relations);

// The points a relation binds: its point for Fixed, a and b or from and to for the others.
[[nodiscard]] std::vector<PointRef> relation_points(const SketchRelation& relation);

// By how much a relation misses on the stored positions.
struct RelationMiss {
  std::string name;  // D<n>
  std::uint64_t miss_nm = 0;
  friend bool operator==(const RelationMiss&, const RelationMiss&) = default;
};

// None when the relation holds, is Fixed, or names a point missing from the map; otherwise the
// absolute miss, clamped to the largest unsigned 64-bit value.
[[nodiscard]] std::optional<RelationMiss> relation_discrepancy(const SketchRelation& relation,
                                                               const PointMap& points);

// The start and end positions of a Line whose two ends are Point entities.
[[nodiscard]] std::optional<std::pair<Position, Position>> line_end_positions(
    const PartSketch& sketch, EntityId line);

// How many line ends name the point (a line with both ends on it counts twice).
[[nodiscard]] std::size_t line_ends_at(const std::vector<Entity>& entities, EntityId point);

// The first Point entity, in list order, exactly at the position.
[[nodiscard]] std::optional<EntityId> point_entity_at(const std::vector<Entity>& entities,
                                                      const Position& at);

// Replaces the shape of entity `id`; does nothing when there is none.
void set_entity_shape(std::vector<Entity>& entities, EntityId id, EntityShape shape);

// One rectangle R1 at (0, 0) of the given size, no relations, last_id 1.
[[nodiscard]] PartSketch rectangle_sketch(Length width, Length height);

}  // namespace hv::sketch
