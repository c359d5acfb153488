/*
 * Works on a sketch held as plain sorted vectors: it finds entities by number, turns point
 * references into positions and text and back, and measures how far relations miss. Number lookups
 * go through one binary search, so the results hold only while the lists stay in increasing order
 * of number. On top of it sits a typed lookup that treats an absent number and an entity of
 * another kind alike. For solving, build_point_map turns entities and relations into positions,
 * and relation_discrepancy reads that map. No state is kept between calls, and set_entity_shape
 * alone changes its argument.
 */
#include "workbench/sketch/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "compute/profiles/point.hpp"
#include "workbench/sketch/names.hpp"

namespace hv::sketch {
namespace {

// Indexed by the value of WhichCorner, so the order must follow the enumerators: corner_text casts
// a corner to an index and parse_corner_name casts an index back.
constexpr std::array<std::string_view, 4> kCornerTexts = {"sw", "se", "ne", "nw"};

// A signed coordinate plus an unsigned length, clamped to the signed 64-bit range.
std::int64_t clamped_sum(std::int64_t coordinate, std::uint64_t length) noexcept {
  // Both operands are widened before adding, so the sum cannot overflow. The length is never
  // negative, so the sum cannot fall below the coordinate and only the upper bound needs a test.
  const profiles::Int128 sum = profiles::Int128{coordinate} + profiles::Int128{length};
  constexpr profiles::Int128 kMax = std::numeric_limits<std::int64_t>::max();
  return sum > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(sum);
}

// A template so that one search serves entities and relations, const or not; a non-const list
// yields a pointer that set_entity_shape can write through. The pointer refers into the vector and
// is invalid once the vector reallocates.
template <typename List>
auto* find_by_number(List& list, EntityId id) noexcept {
  const auto it = std::lower_bound(list.begin(), list.end(), id,
                                   [](const auto& item, EntityId n) { return item.id < n; });
  // lower_bound stops at the first number not below id, so equality must still be tested: in a
  // list 1, 4, 7 a search for 5 lands on 7 and gives null.
  return it != list.end() && it->id == id ? &*it : nullptr;
}

template <typename Shape>
const Shape* shape_of(const std::vector<Entity>& entities, EntityId id) noexcept {
  const Entity* entity = find_entity(entities, id);
  return entity != nullptr ? std::get_if<Shape>(&entity->shape) : nullptr;
}

// Equality covers all three fields of PointRef, so an origin reference is recognised only with its
// number and corner at their defaults, as the factory leaves them.
bool binds_origin(const SketchRelation& relation) {
  const std::vector<PointRef> points = relation_points(relation);
  return std::ranges::find(points, PointRef::origin()) != points.end();
}

}  // namespace

std::string_view corner_text(WhichCorner corner) noexcept {
  return kCornerTexts[static_cast<std::size_t>(corner)];
}

std::optional<WhichCorner> parse_corner_name(std::string_view text) noexcept {
  for (std::size_t i = 0; i < kCornerTexts.size(); ++i) {
    if (text == kCornerTexts[i]) {
      return static_cast<WhichCorner>(i);
    }
  }
  return std::nullopt;
}

std::string point_ref_name(const PointRef& ref) {
  switch (ref.kind) {
    case PointRefKind::origin:
      return "origin";
    case PointRefKind::point:
      return fmt::format("P{}", ref.id);
    case PointRefKind::center:
      return fmt::format("C{}.center", ref.id);
    case PointRefKind::corner:
      return fmt::format("R{}.{}", ref.id, corner_text(ref.corner));
  }
  return "origin";
}

// Splits at the first dot into a head (letter and number) and an optional tail. "R12.ne" gives
// head "R12" and tail "ne", so number 12 and corner ne. Nothing looks the number up in a sketch;
// point_exists does that.
std::optional<PointRef> parse_point_ref(std::string_view text) noexcept {
  if (text == "origin") {
    return PointRef::origin();
  }
  const std::size_t dot = text.find('.');
  const std::string_view head = text.substr(0, dot);
  // An absent tail and an empty one stay distinct, so "P5" is read while "P5." is refused.
  const std::optional<std::string_view> tail =
      dot == std::string_view::npos ? std::nullopt : std::optional(text.substr(dot + 1));
  // The size test must come first, because head[1] exists only from two characters on. Refusing a
  // leading 0 rejects "P07" and also "P0", as 0 names nothing.
  if (head.size() < 2 || head[1] == '0') {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  for (const char c : head.substr(1)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With
    // 1844674407370955161 read so far, a next digit of 5 still fits and gives 2^64 - 1, while 6 is
    // refused.
    if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    number = number * 10 + digit;
  }
  switch (head[0]) {
    case 'P':
      if (!tail) {
        return PointRef::point(number);
      }
      break;
    case 'C':
      // An optional without a value compares unequal to any text, so a bare "C5" falls through to
      // the refusal.
      if (tail == "center") {
        return PointRef::center(number);
      }
      break;
    case 'R':
      if (tail) {
        if (const std::optional<WhichCorner> corner = parse_corner_name(*tail)) {
          return PointRef::corner_of(number, *corner);
        }
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

const Entity* find_entity(const std::vector<Entity>& entities, EntityId id) noexcept {
  return find_by_number(entities, id);
}

const Entity* find_entity(const PartSketch& sketch, EntityId id) noexcept {
  return find_by_number(sketch.entities, id);
}

const SketchRelation* find_relation(const PartSketch& sketch, EntityId id) noexcept {
  return find_by_number(sketch.relations, id);
}

// The kind of the reference selects the shape that must be stored under its number: a center
// reference to a rectangle's number is false, although the entity exists.
bool point_exists(const std::vector<Entity>& entities, const PointRef& ref) noexcept {
  switch (ref.kind) {
    case PointRefKind::origin:
      return true;
    case PointRefKind::point:
      return shape_of<Point>(entities, ref.id) != nullptr;
    case PointRefKind::center:
      return shape_of<Circle>(entities, ref.id) != nullptr;
    case PointRefKind::corner:
      return shape_of<Rectangle>(entities, ref.id) != nullptr;
  }
  return false;
}

bool point_exists(const PartSketch& sketch, const PointRef& ref) noexcept {
  return point_exists(sketch.entities, ref);
}

// For a corner at (10, 20), width 30 and height 40, se is (40, 20), ne is (40, 60) and nw is (10,
// 60).
Position rectangle_corner(const Rectangle& rect, WhichCorner corner) noexcept {
  const std::int64_t right = clamped_sum(rect.corner.x, rect.width.nm);
  const std::int64_t top = clamped_sum(rect.corner.y, rect.height.nm);
  switch (corner) {
    case WhichCorner::sw:
      return rect.corner;
    case WhichCorner::se:
      return {right, rect.corner.y};
    case WhichCorner::ne:
      return {right, top};
    case WhichCorner::nw:
      return {rect.corner.x, top};
  }
  return rect.corner;
}

// A reference that fails its typed lookup breaks out of the switch to the shared empty result; the
// origin needs no entity and always has a position.
std::optional<Position> point_position(const PartSketch& sketch, const PointRef& ref) noexcept {
  switch (ref.kind) {
    case PointRefKind::origin:
      return Position{0, 0};
    case PointRefKind::point:
      if (const Point* p = shape_of<Point>(sketch.entities, ref.id)) {
        return p->at;
      }
      break;
    case PointRefKind::center:
      if (const Circle* c = shape_of<Circle>(sketch.entities, ref.id)) {
        return c->center;
      }
      break;
    case PointRefKind::corner:
      if (const Rectangle* r = shape_of<Rectangle>(sketch.entities, ref.id)) {
        return rectangle_corner(*r, ref.corner);
      }
      break;
  }
  return std::nullopt;
}

// Lines add nothing of their own, because their ends are Point entities that get their own
// entries. A rectangle adds four entries and a circle one.
PointMap build_point_map(const std::vector<Entity>& entities,
                         const std::vector<SketchRelation>& relations) {
  PointMap map;
  for (const Entity& entity : entities) {
    if (const auto* p = std::get_if<Point>(&entity.shape)) {
      map.insert_or_assign(PointRef::point(entity.id), p->at);
    } else if (const auto* c = std::get_if<Circle>(&entity.shape)) {
      map.insert_or_assign(PointRef::center(entity.id), c->center);
    } else if (const auto* r = std::get_if<Rectangle>(&entity.shape)) {
      for (const WhichCorner corner :
           {WhichCorner::sw, WhichCorner::se, WhichCorner::ne, WhichCorner::nw}) {
        map.insert_or_assign(PointRef::corner_of(entity.id, corner), rectangle_corner(*r, corner));
      }
    }
  }
  // The origin belongs to no entity, so it enters only if one of these relations names it. Pass
  // the same relations that are checked against the map later, or a relation on the origin finds
  // no entry there.
  if (std::ranges::any_of(relations, binds_origin)) {
    map.insert_or_assign(PointRef::origin(), Position{0, 0});
  }
  return map;
}

// Three relations, two rectangles and a bound origin give 3 + 12 + 2 = 17. The origin's two are
// added once, however many relations bind it.
std::uint64_t solver_constraint_count(const std::vector<Entity>& entities,
                                      const std::vector<SketchRelation>& relations) {
  std::uint64_t count = relations.size();
  for (const Entity& entity : entities) {
    if (std::holds_alternative<Rectangle>(entity.shape)) {
      count += 6;
    }
  }
  if (std::ranges::any_of(relations, binds_origin)) {
    count += 2;
  }
  return count;
}

// std::visit needs an overload for every alternative, so a new relation kind does not compile
// until its points are listed here.
std::vector<PointRef> relation_points(const SketchRelation& relation) {
  struct Visitor {
    std::vector<PointRef> operator()(const Fixed& r) const { return {r.point}; }
    std::vector<PointRef> operator()(const Horizontal& r) const { return {r.a, r.b}; }
    std::vector<PointRef> operator()(const Vertical& r) const { return {r.a, r.b}; }
    std::vector<PointRef> operator()(const Distance& r) const { return {r.from, r.to}; }
  };
  return std::visit(Visitor{}, relation.kind);
}

// Each kind but Fixed is reduced to one equation, b = a + offset along one axis. For a Distance on
// x with offset 200, from at 100 and to at 350, the miss is 350 - (100 + 200) = 50.
std::optional<RelationMiss> relation_discrepancy(const SketchRelation& relation,
                                                 const PointMap& points) {
  struct Binding {
    PointRef a;
    PointRef b;
    Axis axis = Axis::x;
    std::int64_t offset = 0;
  };
  std::optional<Binding> binding;
  if (const auto* h = std::get_if<Horizontal>(&relation.kind)) {
    // Horizontal points share their height, so the axis compared is y; Vertical compares x for the
    // same reason.
    binding = Binding{h->a, h->b, Axis::y, 0};
  } else if (const auto* v = std::get_if<Vertical>(&relation.kind)) {
    binding = Binding{v->a, v->b, Axis::x, 0};
  } else if (const auto* d = std::get_if<Distance>(&relation.kind)) {
    binding = Binding{d->from, d->to, d->axis, d->offset_nm};
  }
  if (!binding) {
    return std::nullopt;  // a fixed point keeps its current value
  }
  const auto a = points.find(binding->a);
  const auto b = points.find(binding->b);
  if (a == points.end() || b == points.end()) {
    return std::nullopt;
  }
  // Widening here keeps the whole subtraction in 128 bits; two coordinates and an offset at the
  // 64-bit extremes can differ by more than 2^64 - 1, hence the clamp below.
  const auto along = [&](const Position& p) {
    return profiles::Int128{binding->axis == Axis::x ? p.x : p.y};
  };
  const profiles::Int128 miss = along(b->second) - (along(a->second) + binding->offset);
  if (miss == 0) {
    return std::nullopt;
  }
  const profiles::UInt128 magnitude =
      miss < 0 ? static_cast<profiles::UInt128>(-miss) : static_cast<profiles::UInt128>(miss);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return RelationMiss{relation_name(relation.id),
                      magnitude > kMax ? kMax : static_cast<std::uint64_t>(magnitude)};
}

// Needs three typed lookups, the line and then both ends; if one fails there is no result at all,
// never half a segment.
std::optional<std::pair<Position, Position>> line_end_positions(const PartSketch& sketch,
                                                                EntityId line) {
  const Line* l = shape_of<Line>(sketch.entities, line);
  if (l == nullptr) {
    return std::nullopt;
  }
  const Point* start = shape_of<Point>(sketch.entities, l->start);
  const Point* end = shape_of<Point>(sketch.entities, l->end);
  if (start == nullptr || end == nullptr) {
    return std::nullopt;
  }
  return std::pair{start->at, end->at};
}

std::size_t line_ends_at(const std::vector<Entity>& entities, EntityId point) {
  std::size_t count = 0;
  for (const Entity& entity : entities) {
    if (const auto* l = std::get_if<Line>(&entity.shape)) {
      count += static_cast<std::size_t>(l->start == point) + static_cast<std::size_t>(l->end == point);
    }
  }
  return count;
}

// Compares exactly, without tolerance. In a list sorted by number, the lowest-numbered of several
// coinciding points is returned.
std::optional<EntityId> point_entity_at(const std::vector<Entity>& entities, const Position& at) {
  for (const Entity& entity : entities) {
    if (const auto* p = std::get_if<Point>(&entity.shape); p != nullptr && p->at == at) {
      return entity.id;
    }
  }
  return std::nullopt;
}

// The number stays as it is, so the list remains sorted. The new shape may be of another kind,
// after which references of the old kind no longer resolve.
void set_entity_shape(std::vector<Entity>& entities, EntityId id, EntityShape shape) {
  if (Entity* entity = find_by_number(entities, id)) {
    entity->shape = std::move(shape);
  }
}

PartSketch rectangle_sketch(Length width, Length height) {
  PartSketch sketch;
  sketch.entities.push_back(Entity{1, Rectangle{Position{0, 0}, width, height}});
  // Must match the number given to the rectangle, so that the next number handed out is not 1
  // again.
  sketch.last_id = 1;
  return sketch;
}

}  // namespace hv::sketch
