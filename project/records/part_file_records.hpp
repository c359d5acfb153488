// The records inside a part file, read strictly: the version probe `VersionOnly`, the version 2
// file record `Fields`, the sketch entity `EntityFields`, the bounded entity list that the
// version 2 and version 3 records share, and the centerline and Revolve1 of version 6.
//
// The readers check the JSON form only; which versions exist, the format identifier, which
// fields each entity kind carries and the exact bytes of a file are the part file reader's
// business. Refusals are the record layer's texts (platform/json_record.hpp) followed by
// " at line L column C", for example "missing field `format`",
// "invalid length 0, expected struct VersionOnly with 1 element",
// "invalid value: integer `-5`, expected u64", and the entity list's own two:
// "invalid type: map, expected a list of at most 2114 entities" and "more than 2114 entities".
//
// Part file texts are read under `kPartFileReading`: a signed field given as -0 reads as 0, so
// that the part file reader's exact rewrite, not the decoder, refuses that form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"
#include "platform/json_value.hpp"

namespace hv::records {

// The most entities a part file's sketch may hold.
inline constexpr std::size_t kMaxPartEntities = 2114;

// The reader settings of every part file text.
inline constexpr platform::JsonReader::Settings kPartFileReading = [] {
  platform::JsonReader::Settings s;
  s.minus_zero_is_signed = true;
  return s;
}();

// The first look at a part file of any version: only "version", of any JSON value (null
// included); every other key of the object is read over, its value still checked as JSON.
struct VersionOnly {
  platform::JsonValue version;
  friend bool operator==(const VersionOnly&, const VersionOnly&) = default;
};

constexpr auto json_shape(std::type_identity<VersionOnly>) {
  using namespace platform::json;
  return record<VersionOnly>("VersionOnly", field("version", &VersionOnly::version))
      .accept_unknown_keys();
}

// One sketch entity. Every optional field may be missing or null (absent), and the array form
// may end after "kind" or after any later value.
struct EntityFields {
  std::uint64_t id = 0;
  std::string kind;
  std::optional<std::int64_t> x_nm;
  std::optional<std::int64_t> y_nm;
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  std::optional<std::uint64_t> width_nm;
  std::optional<std::uint64_t> height_nm;
  std::optional<std::int64_t> diameter_nm;
  friend bool operator==(const EntityFields&, const EntityFields&) = default;
};

constexpr auto json_shape(std::type_identity<EntityFields>) {
  using namespace platform::json;
  using E = EntityFields;
  return record<E>("EntityFields", field("id", &E::id), field("kind", &E::kind),
                   field("x_nm", &E::x_nm).may_end_array(), field("y_nm", &E::y_nm).may_end_array(),
                   field("start", &E::start).may_end_array(), field("end", &E::end).may_end_array(),
                   field("width_nm", &E::width_nm).may_end_array(),
                   field("height_nm", &E::height_nm).may_end_array(),
                   field("diameter_nm", &E::diameter_nm).may_end_array());
}

// The "entities" of a part file: a JSON array of at most `kMaxPartEntities` entities, read by
// `deserialize_entity_list` wherever it stands in a record, written as a plain array.
struct EntityList : std::vector<EntityFields> {
  using vector::vector;
  friend bool operator==(const EntityList&, const EntityList&) = default;
};

bool read_entity_list_at(platform::JsonReader& reader, EntityList& out);
void write_entity_list(platform::JsonWriter& writer, const EntityList& list);

constexpr auto json_shape(std::type_identity<EntityList>) {
  return platform::json::pull_reader<EntityList>(&read_entity_list_at, &write_entity_list);
}

// The record of a version 2 part file. "depth_nm" missing or null: the part has no extrusion;
// the array form may end after "entities".
struct Fields {
  std::string format;
  std::uint64_t version = 0;
  std::string id;
  std::uint64_t revision = 0;
  std::uint64_t last_entity = 0;
  EntityList entities;
  std::optional<std::uint64_t> depth_nm;
  friend bool operator==(const Fields&, const Fields&) = default;
};

constexpr auto json_shape(std::type_identity<Fields>) {
  using namespace platform::json;
  return record<Fields>(
      "Fields", field("format", &Fields::format), field("version", &Fields::version),
      field("id", &Fields::id), field("revision", &Fields::revision),
      field("last_entity", &Fields::last_entity), field("entities", &Fields::entities),
      field("depth_nm", &Fields::depth_nm).may_end_array());
}

// The centerline of a version 6 sketch: its number and its two ends on the vertical axis.
struct CenterlineFields {
  std::uint64_t id = 0;
  std::int64_t y0_nm = 0;
  std::int64_t y1_nm = 0;
  friend bool operator==(const CenterlineFields&, const CenterlineFields&) = default;
};

constexpr auto json_shape(std::type_identity<CenterlineFields>) {
  using namespace platform::json;
  using C = CenterlineFields;
  return record<C>("CenterlineFields", field("id", &C::id), field("y0_nm", &C::y0_nm),
                   field("y1_nm", &C::y1_nm));
}

// Revolve1 of a version 6 part: the centerline it turns about (the angle is always 360°).
struct RevolveFields {
  std::uint64_t axis = 0;
  friend bool operator==(const RevolveFields&, const RevolveFields&) = default;
};

constexpr auto json_shape(std::type_identity<RevolveFields>) {
  using namespace platform::json;
  return record<RevolveFields>("RevolveFields", field("axis", &RevolveFields::axis));
}

// Each reads the whole text as one value with only white space around it, under
// `kPartFileReading`.
[[nodiscard]] std::expected<VersionOnly, platform::JsonError> deserialize_version_only(
    std::string_view text);
[[nodiscard]] std::expected<Fields, platform::JsonError> deserialize_part_fields_v2(
    std::string_view text);
[[nodiscard]] std::expected<CenterlineFields, platform::JsonError> deserialize_centerline_fields(
    std::string_view text);
[[nodiscard]] std::expected<RevolveFields, platform::JsonError> deserialize_revolve_fields(
    std::string_view text);

// Each reads one value at the reader's position, under the reader's own settings; the reader
// then stands after the value.
[[nodiscard]] std::expected<EntityFields, platform::JsonError> deserialize_entity_fields(
    platform::JsonReader& reader);
[[nodiscard]] std::expected<EntityList, platform::JsonError> deserialize_entity_list(
    platform::JsonReader& reader);

}  // namespace hv::records
