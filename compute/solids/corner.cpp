/*
 * Writes the corner records as tagged JSON objects and reads them back from held content, with one
 * shared helper per direction. The key layout comes from the json_shape functions, so a change
 * there alters writing and reading together.
 */
#include "compute/solids/corner.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

void serialize_round_part_fields(platform::JsonWriter& writer, const RoundPart& part,
                                 std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, part, tag_key, tag_value);
}

// Makes the same call as serialize_measured_mesh_fields, so equal arguments give equal text from
// both.
void serialize_round_mesh_fields(platform::JsonWriter& writer, const MeasuredMesh& mesh,
                                 std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, mesh, tag_key, tag_value);
}

void serialize_measured_mesh_fields(platform::JsonWriter& writer, const MeasuredMesh& mesh,
                                    std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, mesh, tag_key, tag_value);
}

std::expected<RoundPart, std::string> deserialize_round_part_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<RoundPart>(content);
}

std::expected<MeasuredMesh, std::string> deserialize_measured_mesh_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<MeasuredMesh>(content);
}

}  // namespace hv::solids
