/*
 * Turns part file texts into records and connects the bounded entity list to the record layer. The
 * whole-text functions read under `kPartFileReading`, while those that take a reader keep its
 * settings and position. `read_entity_list_at` serves both paths: the `json_shape` of `EntityList`
 * names it for lists inside a record, and `deserialize_entity_list` calls it directly.
 */
#include "project/records/part_file_records.hpp"

#include "platform/json_bounded_list.hpp"
#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

bool read_entity_list_at(JsonReader& reader, EntityList& out) {
  return platform::read_bounded_list_at(reader, out, kMaxPartEntities, "entities");
}

// The bound of 2114 applies on reading only: a longer list would be written in full and then
// refused when read back.
void write_entity_list(JsonWriter& writer, const EntityList& list) {
  writer.begin_array();
  for (const auto& entity : list) platform::write_json(writer, entity);
  writer.end_array();
}

std::expected<VersionOnly, JsonError> deserialize_version_only(std::string_view text) {
  return platform::read_json<VersionOnly>(text, kPartFileReading);
}

std::expected<Fields, JsonError> deserialize_part_fields_v2(std::string_view text) {
  return platform::read_json<Fields>(text, kPartFileReading);
}

std::expected<CenterlineFields, JsonError> deserialize_centerline_fields(std::string_view text) {
  return platform::read_json<CenterlineFields>(text, kPartFileReading);
}

std::expected<RevolveFields, JsonError> deserialize_revolve_fields(std::string_view text) {
  return platform::read_json<RevolveFields>(text, kPartFileReading);
}

std::expected<EntityFields, JsonError> deserialize_entity_fields(JsonReader& reader) {
  return internal::read_at<EntityFields>(reader);
}

std::expected<EntityList, JsonError> deserialize_entity_list(JsonReader& reader) {
  EntityList out;
  // The list reader returns only false; the refusal itself is kept in the reader.
  if (!read_entity_list_at(reader, out)) return std::unexpected(reader.error());
  return out;
}

}  // namespace hv::records
