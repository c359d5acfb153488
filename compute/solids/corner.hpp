// Corner records: a corner named by its two walls, a fillet that rounds it, the payload of the
// operation "profile_round" and the measured mesh that answers "profile_round" and
// "profile_many".
//
// Reading checks the JSON form only: identifiers, radii, order and whether the walls exist are
// checked by the corner code afterwards. Lists keep the order in which they were built or read.
// The payloads are never objects of their own: they stand after the tag of their operation or
// output, so they are written by the `serialize_*_fields` functions and read from the tagged
// object's held content by the `deserialize_*_content` functions, whose refusals are the record
// layer's messages (platform/json_record.hpp), such as "unknown variant `Outline`, expected
// `outline` or `opening`".
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "compute/profiles/measure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {

// Which way the material turns at a corner, seen from the material's side: a corner that is
// convex inside a hole's own polygon is a concave corner of the part.
enum class Sense : std::uint8_t {
  convex = 0,   // rounding removes material
  concave = 1,  // rounding adds material
};

// "convex" or "concave"; inside a tagged object's held members the index 0 or 1 reads too.
constexpr auto json_shape(std::type_identity<Sense>) {
  return platform::json::unit_enum<Sense>("Sense", {"convex", "concave"}).accept_index();
}

struct Corner {
  std::array<std::string, 2> walls;  // the ids of the two walls that meet, in stored order
  profiles::Role role = profiles::Role::outline;
  Sense sense = Sense::convex;
  friend bool operator==(const Corner&, const Corner&) = default;
};

constexpr auto json_shape(std::type_identity<Corner>) {
  using namespace platform::json;
  return record<Corner>("Corner", field("walls", &Corner::walls), field("role", &Corner::role),
                        field("sense", &Corner::sense));
}

struct CornerFillet {
  Corner corner;
  std::string wall_id;         // the new curved wall that replaces the corner
  std::int64_t radius_nm = 0;  // signed: a negative radius reads and is refused later
  friend bool operator==(const CornerFillet&, const CornerFillet&) = default;
};

// Refusals name it "struct Fillet", as they do the plate fillet operation.
constexpr auto json_shape(std::type_identity<CornerFillet>) {
  using namespace platform::json;
  return record<CornerFillet>("Fillet", field("corner", &CornerFillet::corner),
                              field("wall_id", &CornerFillet::wall_id),
                              field("radius_nm", &CornerFillet::radius_nm));
}

// The payload of "profile_round": a version 2 profile and the roundings of its corners.
struct RoundPart {
  profiles::ProfileV2 source;
  std::vector<CornerFillet> fillets;  // in the order given; an empty list reads
  friend bool operator==(const RoundPart&, const RoundPart&) = default;
};

constexpr auto json_shape(std::type_identity<RoundPart>) {
  using namespace platform::json;
  return record<RoundPart>("Part", field("source", &RoundPart::source),
                           field("fillets", &RoundPart::fillets));
}

// The answer of "profile_round" and "profile_many": the exact measure, the section digest and the
// cap triangles. It holds no vertices; the output check rebuilds the section from the job.
struct MeasuredMesh {
  profiles::Measure measure;
  std::string section_sha256;  // 64 lower-case hexadecimal digits
  std::vector<profiles::Triangle> triangles;
  friend bool operator==(const MeasuredMesh&, const MeasuredMesh&) = default;
};

constexpr auto json_shape(std::type_identity<MeasuredMesh>) {
  using namespace platform::json;
  return record<MeasuredMesh>("ResultMesh", field("measure", &MeasuredMesh::measure),
                              field("section_sha256", &MeasuredMesh::section_sha256),
                              field("triangles", &MeasuredMesh::triangles));
}

// Each writes one object: `tag_key` with the text `tag_value` first, then the record's keys in
// order ("source", "fillets"; "measure", "section_sha256", "triangles").
void serialize_round_part_fields(platform::JsonWriter& writer, const RoundPart& part,
                                 std::string_view tag_key, std::string_view tag_value);
void serialize_round_mesh_fields(platform::JsonWriter& writer, const MeasuredMesh& mesh,
                                 std::string_view tag_key, std::string_view tag_value);
void serialize_measured_mesh_fields(platform::JsonWriter& writer, const MeasuredMesh& mesh,
                                    std::string_view tag_key, std::string_view tag_value);

// Read from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<RoundPart, std::string> deserialize_round_part_content(
    const platform::JsonContent& content);
[[nodiscard]] std::expected<MeasuredMesh, std::string> deserialize_measured_mesh_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
