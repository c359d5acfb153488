/*
 * Converts model records to and from JSON and renders a shape as a JSON value or as diagnostic
 * text. Reading and writing go through the platform's generic functions, driven by the
 * `json_shape` descriptions in the header, so a key is changed there and not here. The two shape
 * renderings do not use those descriptions: they list the members by hand in `ToValue` and
 * `Diagnostic`, which must be kept in step with the shape structs.
 */
#include "project/records/model.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "platform/quoted.hpp"
#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

std::expected<Model, JsonError> parse_model_file(std::span<const std::uint8_t> bytes) {
  return platform::read_json<Model>(bytes);
}

std::expected<Model, JsonError> parse_model_file(std::string_view text) {
  return platform::read_json<Model>(text);
}

std::expected<Model, JsonError> deserialize_model(JsonReader& reader) {
  return internal::read_at<Model>(reader);
}

std::expected<Component, JsonError> deserialize_component(JsonReader& reader) {
  return internal::read_at<Component>(reader);
}

std::expected<Shape, JsonError> deserialize_shape(JsonReader& reader) {
  return internal::read_at<Shape>(reader);
}

std::expected<Fit, JsonError> deserialize_fit(JsonReader& reader) {
  return internal::read_at<Fit>(reader);
}

void model_to_json(JsonWriter& writer, const Model& model) { platform::write_json(writer, model); }

void component_to_json(JsonWriter& writer, const Component& component) {
  platform::write_json(writer, component);
}

void shape_to_json(JsonWriter& writer, const Shape& shape) { platform::write_json(writer, shape); }

void fit_to_json(JsonWriter& writer, const Fit& fit) { platform::write_json(writer, fit); }

namespace {

using platform::JsonValue;

// Sorts by key, so callers may list members in any order. A plate comes out as bore_um, depth_um,
// height_um, kind, width_um.
JsonValue sorted_object(JsonValue::Object members) {
  std::sort(members.begin(), members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  return JsonValue(std::move(members));
}

JsonValue um(std::uint32_t value) { return JsonValue(static_cast<std::uint64_t>(value)); }

// Has one overload for each alternative of `Shape`; `std::visit` does not compile if a new
// alternative has none.
struct ToValue {
  JsonValue operator()(const Shape::Assembly& a) const {
    JsonValue::Array children;
    children.reserve(a.children.size());
    for (const auto& id : a.children) children.emplace_back(id);
    return sorted_object({{"kind", "assembly"}, {"children", JsonValue(std::move(children))}});
  }
  JsonValue operator()(const Shape::Block& b) const {
    return sorted_object({{"kind", "block"},
                          {"width_um", um(b.width_um)},
                          {"height_um", um(b.height_um)},
                          {"depth_um", um(b.depth_um)}});
  }
  JsonValue operator()(const Shape::Plate& p) const {
    return sorted_object({{"kind", "plate"},
                          {"width_um", um(p.width_um)},
                          {"height_um", um(p.height_um)},
                          {"depth_um", um(p.depth_um)},
                          {"bore_um", um(p.bore_um)}});
  }
  JsonValue operator()(const Shape::Pin& p) const {
    return sorted_object(
        {{"kind", "pin"}, {"diameter_um", um(p.diameter_um)}, {"length_um", um(p.length_um)}});
  }
};

struct Diagnostic {
  std::string operator()(const Shape::Assembly& a) const {
    std::string list;
    for (const auto& id : a.children) {
      // The list is empty only before the first child, even when an id is the empty string,
      // because each id is added with its quotes. No children at all gives `[]`.
      if (!list.empty()) list += ", ";
      list += platform::quoted_text(id);
    }
    // Doubled braces are fmt's escape for a single literal brace.
    return fmt::format("Assembly {{ children: [{}] }}", list);
  }
  std::string operator()(const Shape::Block& b) const {
    return fmt::format("Block {{ width_um: {}, height_um: {}, depth_um: {} }}", b.width_um,
                       b.height_um, b.depth_um);
  }
  std::string operator()(const Shape::Plate& p) const {
    return fmt::format("Plate {{ width_um: {}, height_um: {}, depth_um: {}, bore_um: {} }}",
                       p.width_um, p.height_um, p.depth_um, p.bore_um);
  }
  std::string operator()(const Shape::Pin& p) const {
    return fmt::format("Pin {{ diameter_um: {}, length_um: {} }}", p.diameter_um, p.length_um);
  }
};

}  // namespace

platform::JsonValue shape_to_value(const Shape& shape) {
  // `Shape` derives from `std::variant`; the cast hands `std::visit` that base. The result's key
  // order differs from `shape_to_json`, which writes "kind" first: a pin here has diameter_um,
  // kind, length_um.
  return std::visit(ToValue{}, static_cast<const Shape::variant&>(shape));
}

std::string shape_diagnostic(const Shape& shape) {
  return std::visit(Diagnostic{}, static_cast<const Shape::variant&>(shape));
}

}  // namespace hv::records
