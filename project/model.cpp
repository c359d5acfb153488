/*
 * Connects the model types to the platform's JSON reading and writing, so that callers need not
 * instantiate the templates themselves. The two parse functions start from a complete input, as
 * bytes or as text. The deserialize functions take a reader the caller already holds, and the
 * writing functions take the caller's writer, so a value can be handled in the middle of a larger
 * text.
 */
#include "project/model.hpp"

#include "project/internal/read_at.hpp"

namespace hv::project {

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

}  // namespace hv::project
