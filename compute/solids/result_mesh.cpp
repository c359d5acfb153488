/*
 * Gives the pocket, prism and revolve result meshes plain functions over the generic tagged writer
 * and held-content reader, so callers don't need the internal header included here. Key names, key
 * order and refusals come from the json_shape of the mesh type, and a change there affects writing
 * and reading together.
 */
#include "compute/solids/result_mesh.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

void serialize_volume_mesh_fields(platform::JsonWriter& writer, const VolumeMesh& mesh,
                                  std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, mesh, tag_key, tag_value);
}

void serialize_prism_mesh_fields(platform::JsonWriter& writer, const PrismMesh& mesh,
                                 std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, mesh, tag_key, tag_value);
}

void serialize_revolve_mesh_fields(platform::JsonWriter& writer, const RevolveMesh& mesh,
                                   std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, mesh, tag_key, tag_value);
}

// The content has to come without its tag, because the record would refuse that key as an unknown
// field.
std::expected<VolumeMesh, std::string> deserialize_volume_mesh_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<VolumeMesh>(content);
}

std::expected<PrismMesh, std::string> deserialize_prism_mesh_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<PrismMesh>(content);
}

std::expected<RevolveMesh, std::string> deserialize_revolve_mesh_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<RevolveMesh>(content);
}

}  // namespace hv::solids
