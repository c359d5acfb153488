// Sketch records: named points with their current positions, named constraints between them and
// an optional drag. They are the payload of the worker operation "sketch" (schema
// "xy-offset-nm-v1") and the input of the offset solver (compute/jobs/sketch_solve.hpp).
//
// Reading checks the JSON form only; limits, identifiers and references are checked afterwards by
// `check_sketch_bounds`. Lists keep the order in which they were built or read. A sketch is never
// an object of its own in JSON: it is the payload of an object tagged by its operation, so it is
// written by `serialize_sketch_fields` and read from the tagged object's held content by
// `deserialize_sketch_content`, whose refusals are the record layer's messages
// (platform/json_record.hpp), such as "unknown variant `Fixed`, expected one of `fixed`, ...".
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/json_record.hpp"

namespace hv::jobs {

// The axis a relation, loop or free group lies on. The value is the axis byte of the digest.
enum class Axis : std::uint8_t {
  x = 0,  // horizontal coordinate
  y = 1,  // vertical coordinate
};

constexpr auto json_shape(std::type_identity<Axis>) {
  return platform::json::unit_enum<Axis>("Axis", {"x", "y"});
}

struct Point {
  std::string id;
  std::array<std::int64_t, 2> xy_nm{};  // x then y

  friend bool operator==(const Point&, const Point&) = default;
};

constexpr auto json_shape(std::type_identity<Point>) {
  using namespace platform::json;
  return record<Point>("Point", field("id", &Point::id), field("xy_nm", &Point::xy_nm));
}

// The point that the user drags and the position asked for it.
struct Drag {
  std::string point;
  std::array<std::int64_t, 2> xy_nm{};

  friend bool operator==(const Drag&, const Drag&) = default;
};

constexpr auto json_shape(std::type_identity<Drag>) {
  using namespace platform::json;
  return record<Drag>("Drag", field("point", &Drag::point), field("xy_nm", &Drag::xy_nm));
}

// The five kinds of relation, each with exactly its own fields; named `Relation::Fixed` and so
// on through `Relation` below.
namespace relations {

// The point's coordinate on `axis` is `at_nm`.
struct Fixed {
  Axis axis = Axis::x;
  std::string point;
  std::int64_t at_nm = 0;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};

// `a` and `b` have the same y.
struct Horizontal {
  std::string a;
  std::string b;
  friend bool operator==(const Horizontal&, const Horizontal&) = default;
};

// `a` and `b` have the same x.
struct Vertical {
  std::string a;
  std::string b;
  friend bool operator==(const Vertical&, const Vertical&) = default;
};

// `a` and `b` have the same x and the same y.
struct Coincident {
  std::string a;
  std::string b;
  friend bool operator==(const Coincident&, const Coincident&) = default;
};

// `b`'s coordinate on `axis` minus `a`'s is `delta_nm`.
struct Offset {
  Axis axis = Axis::x;
  std::string a;
  std::string b;
  std::int64_t delta_nm = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
};

}  // namespace relations

// What a constraint holds; the alternative's index is the kind's index 0 to 4.
struct Relation : std::variant<relations::Fixed, relations::Horizontal, relations::Vertical,
                               relations::Coincident, relations::Offset> {
  using Fixed = relations::Fixed;
  using Horizontal = relations::Horizontal;
  using Vertical = relations::Vertical;
  using Coincident = relations::Coincident;
  using Offset = relations::Offset;
  using variant::variant;

  friend bool operator==(const Relation&, const Relation&) = default;
};

// Tagged inside its object by "kind"; the tag is written first, then the kind's own fields.
constexpr auto json_shape(std::type_identity<Relation>) {
  using namespace platform::json;
  using R = Relation;
  return tagged<R>(
      "Relation", "kind",
      struct_variant<R::Fixed>("fixed", "Fixed", field("axis", &R::Fixed::axis),
                               field("point", &R::Fixed::point), field("at_nm", &R::Fixed::at_nm)),
      struct_variant<R::Horizontal>("horizontal", "Horizontal", field("a", &R::Horizontal::a),
                                    field("b", &R::Horizontal::b)),
      struct_variant<R::Vertical>("vertical", "Vertical", field("a", &R::Vertical::a),
                                  field("b", &R::Vertical::b)),
      struct_variant<R::Coincident>("coincident", "Coincident", field("a", &R::Coincident::a),
                                    field("b", &R::Coincident::b)),
      struct_variant<R::Offset>("offset", "Offset", field("axis", &R::Offset::axis),
                                field("a", &R::Offset::a), field("b", &R::Offset::b),
                                field("delta_nm", &R::Offset::delta_nm)));
}

struct Constraint {
  std::string id;  // conflicts and redundancies name the constraint by it
  Relation relation;

  friend bool operator==(const Constraint&, const Constraint&) = default;
};

constexpr auto json_shape(std::type_identity<Constraint>) {
  using namespace platform::json;
  return record<Constraint>("Constraint", field("id", &Constraint::id),
                            field("relation", &Constraint::relation));
}

// Equal sketches have equal lists element by element, in order, and equal drags.
struct Sketch {
  std::vector<Point> points;
  std::vector<Constraint> constraints;
  std::optional<Drag> drag;

  friend bool operator==(const Sketch&, const Sketch&) = default;
};

// "drag" may be missing or null on reading and is always written, as null when there is none.
constexpr auto json_shape(std::type_identity<Sketch>) {
  using namespace platform::json;
  return record<Sketch>("Sketch", field("points", &Sketch::points),
                        field("constraints", &Sketch::constraints), field("drag", &Sketch::drag));
}

// Writes one object: `tag_key` with the text `tag_value` first, then "points", "constraints" and
// "drag". The operation's writer hands over its own tag ("kind", "sketch").
void serialize_sketch_fields(platform::JsonWriter& writer, const Sketch& sketch,
                             std::string_view tag_key, std::string_view tag_value);

// Reads a sketch from the held content of a tagged object (its members without the tag). Gives
// the sketch, or the record layer's refusal message; nothing is checked beyond the JSON form.
[[nodiscard]] std::expected<Sketch, std::string> deserialize_sketch_content(
    const platform::JsonContent& content);

}  // namespace hv::jobs
