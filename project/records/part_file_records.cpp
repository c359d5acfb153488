#include "project/records/part_file_records.hpp"

#include <fmt/format.h>

#include "project/records/internal/read_at.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

bool read_entity_list_at(JsonReader& reader, EntityList& out) {
  JsonReader::Next next = JsonReader::Next::null;
  if (!reader.peek(next)) return false;
  if (next != JsonReader::Next::array) {
    return platform::refuse_json_type(
        reader, fmt::format("a list of at most {} entities", kMaxPartEntities));
  }
  if (!reader.begin_array()) return false;
  out.clear();
  for (;;) {
    bool more = false;
    if (!reader.next_element(more)) return false;
    if (!more) return true;
    // The element is read before it is counted, so a malformed one reports its own fault.
    if (!platform::read_json_at(reader, out.emplace_back())) return false;
    if (out.size() > kMaxPartEntities) {
      return reader.fail(fmt::format("more than {} entities", kMaxPartEntities));
    }
  }
}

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

std::expected<EntityFields, JsonError> deserialize_entity_fields(JsonReader& reader) {
  return internal::read_at<EntityFields>(reader);
}

std::expected<EntityList, JsonError> deserialize_entity_list(JsonReader& reader) {
  EntityList out;
  if (!read_entity_list_at(reader, out)) return std::unexpected(reader.error());
  return out;
}

}  // namespace hv::records
