// Assembly model records: a `Model` is a tree of `Component`s under one root, each with a
// `Shape` (an assembly of other components, a block, a drilled plate or a pin), and the declared
// pin-in-bore `Fit`s. Every length is a whole number of micrometres (u32).
//
// The readers check the JSON form only (keys, types, u32 widths); identifiers, the tree and the
// dimensions are checked by the model's validation afterwards. Their refusals are the record
// layer's texts (platform/json_record.hpp) followed by " at line L column C", for example
// "unknown variant `Pin`, expected one of `assembly`, `block`, `plate`, `pin`" or
// "invalid value: integer `-1`, expected u32". The writers write into a JsonWriter in its style
// (compact for canonical texts, pretty for work files) and do not fail.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/json_record.hpp"
#include "platform/json_value.hpp"

namespace hv::records {

// The four kinds of shape, each with exactly its own keys; named `Shape::Pin` and so on through
// `Shape` below.
namespace shapes {

// Built of other components, in order; one id may stand more than once.
struct Assembly {
  std::vector<std::string> children;
  friend bool operator==(const Assembly&, const Assembly&) = default;
};

struct Block {
  std::uint32_t width_um = 0;
  std::uint32_t height_um = 0;
  std::uint32_t depth_um = 0;
  friend bool operator==(const Block&, const Block&) = default;
};

// A block with one through bore of diameter `bore_um`.
struct Plate {
  std::uint32_t width_um = 0;
  std::uint32_t height_um = 0;
  std::uint32_t depth_um = 0;
  std::uint32_t bore_um = 0;
  friend bool operator==(const Plate&, const Plate&) = default;
};

struct Pin {
  std::uint32_t diameter_um = 0;
  std::uint32_t length_um = 0;
  friend bool operator==(const Pin&, const Pin&) = default;
};

}  // namespace shapes

// What a component is; the alternative's index is the kind's place in "assembly", "block",
// "plate", "pin".
struct Shape : std::variant<shapes::Assembly, shapes::Block, shapes::Plate, shapes::Pin> {
  using Assembly = shapes::Assembly;
  using Block = shapes::Block;
  using Plate = shapes::Plate;
  using Pin = shapes::Pin;
  using variant::variant;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// Tagged inside its object by "kind", which may stand anywhere when read and is written first.
constexpr auto json_shape(std::type_identity<Shape>) {
  using namespace platform::json;
  using S = Shape;
  return tagged<S>(
      "Shape", "kind",
      struct_variant<S::Assembly>("assembly", "Assembly",
                                  field("children", &S::Assembly::children)),
      struct_variant<S::Block>("block", "Block", field("width_um", &S::Block::width_um),
                               field("height_um", &S::Block::height_um),
                               field("depth_um", &S::Block::depth_um)),
      struct_variant<S::Plate>("plate", "Plate", field("width_um", &S::Plate::width_um),
                               field("height_um", &S::Plate::height_um),
                               field("depth_um", &S::Plate::depth_um),
                               field("bore_um", &S::Plate::bore_um)),
      struct_variant<S::Pin>("pin", "Pin", field("diameter_um", &S::Pin::diameter_um),
                             field("length_um", &S::Pin::length_um)));
}

struct Component {
  std::string id;
  Shape shape;
  friend bool operator==(const Component&, const Component&) = default;
};

constexpr auto json_shape(std::type_identity<Component>) {
  using namespace platform::json;
  return record<Component>("Component", field("id", &Component::id),
                           field("shape", &Component::shape));
}

// The plate's bore minus the pin's diameter must be at least `min_clearance_um`.
struct Fit {
  std::string pin;
  std::string plate;
  std::uint32_t min_clearance_um = 0;
  friend bool operator==(const Fit&, const Fit&) = default;
};

constexpr auto json_shape(std::type_identity<Fit>) {
  using namespace platform::json;
  return record<Fit>("Fit", field("pin", &Fit::pin), field("plate", &Fit::plate),
                     field("min_clearance_um", &Fit::min_clearance_um));
}

// Equal models have the same root and equal lists, element by element in order.
struct Model {
  std::string root;
  std::vector<Component> components;
  std::vector<Fit> fits;
  friend bool operator==(const Model&, const Model&) = default;
};

constexpr auto json_shape(std::type_identity<Model>) {
  using namespace platform::json;
  return record<Model>("Model", field("root", &Model::root),
                       field("components", &Model::components), field("fits", &Model::fits));
}

// A whole model file: one `Model`, then only white space. A byte-order mark is refused
// ("expected value at line 1 column 1"), text after the value with "trailing characters".
[[nodiscard]] std::expected<Model, platform::JsonError> parse_model_file(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<Model, platform::JsonError> parse_model_file(std::string_view text);

// Each reads one record at the reader's position; the reader then stands after its value.
[[nodiscard]] std::expected<Model, platform::JsonError> deserialize_model(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Component, platform::JsonError> deserialize_component(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Shape, platform::JsonError> deserialize_shape(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<Fit, platform::JsonError> deserialize_fit(platform::JsonReader& reader);

// Each writes one record into the writer, in the writer's style.
void model_to_json(platform::JsonWriter& writer, const Model& model);
void component_to_json(platform::JsonWriter& writer, const Component& component);
void shape_to_json(platform::JsonWriter& writer, const Shape& shape);
void fit_to_json(platform::JsonWriter& writer, const Fit& fit);

// The shape as a JSON object value: "kind" and the kind's members, held in key order, so that
// written out they stand sorted by name.
[[nodiscard]] platform::JsonValue shape_to_value(const Shape& shape);

// A shape's diagnostic text, for example `Block { width_um: 1000, height_um: 2000, depth_um: 500 }`
// or `Assembly { children: ["P", "B"] }` (child ids quoted).
[[nodiscard]] std::string shape_diagnostic(const Shape& shape);

}  // namespace hv::records
