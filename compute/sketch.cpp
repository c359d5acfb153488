/*
 * Writes a sketch as one JSON object, the tag member ahead of the record's own fields, and reads
 * one from held content, a refusal being message text.
 */
#include "compute/sketch.hpp"

namespace hv::compute {

void serialize_sketch_fields(platform::JsonWriter& writer, const Sketch& sketch,
                             std::string_view tag_key, std::string_view tag_value) {
  writer.begin_object();
  writer.key(tag_key);
  writer.string(tag_value);
  platform::write_json_fields(writer, sketch);
  writer.end_object();
}

std::expected<Sketch, std::string> deserialize_sketch_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Sketch>(content);
}

}  // namespace hv::compute
