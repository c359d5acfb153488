// Revolve section records: the closed section in the half-plane of the z axis that the
// operation "revolve" turns about the axis, and the kind of surface each of its edges sweeps.
//
// Reading checks the JSON form only (a negative diameter reads; the revolve operation refuses
// it). The section stands after the tag of its operation: `serialize_section_fields` writes it
// and `deserialize_section_content` reads it from the tagged object's held content, with the
// record layer's refusal messages (platform/json_record.hpp). `swept_surface` does not fail.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_record.hpp"

namespace hv::solids {

struct Vertex {
  std::int64_t diameter_nm = 0;  // twice the distance from the axis; 0 on the axis
  std::int64_t z_nm = 0;         // position along the axis
  std::string edge_id;           // the edge to the next vertex (the last closes the section)
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

constexpr auto json_shape(std::type_identity<Vertex>) {
  using namespace platform::json;
  return record<Vertex>("Vertex", field("diameter_nm", &Vertex::diameter_nm),
                        field("z_nm", &Vertex::z_nm), field("edge_id", &Vertex::edge_id));
}

// The payload of "revolve": the closed polygon through the vertices in order.
struct Section {
  std::vector<Vertex> vertices;
  friend bool operator==(const Section&, const Section&) = default;
};

constexpr auto json_shape(std::type_identity<Section>) {
  using namespace platform::json;
  return record<Section>("Section", field("vertices", &Section::vertices));
}

// What one section edge sweeps about the axis; the value is its index 0 to 3.
enum class SweptSurface : std::uint8_t {
  plane = 0,         // both ends at the same z: a flat ring or disc
  cylinder = 1,      // different z, the same non-zero diameter
  cone = 2,          // different z and different diameters (one end may lie on the axis)
  retired_axis = 3,  // different z, both ends on the axis: no surface, no triangles
};

// Refusals name it "enum Surface"; the face surface of a solid is another record.
constexpr auto json_shape(std::type_identity<SweptSurface>) {
  return platform::json::unit_enum<SweptSurface>("Surface",
                                                 {"plane", "cylinder", "cone", "retired_axis"});
}

// The surface that the edge from `a` to `b` sweeps: equal z first, then equal diameters (on the
// axis: retired_axis), else a cone.
[[nodiscard]] SweptSurface swept_surface(const Vertex& a, const Vertex& b) noexcept;

// Writes one object: `tag_key` with the text `tag_value` first, then "vertices".
void serialize_section_fields(platform::JsonWriter& writer, const Section& section,
                              std::string_view tag_key, std::string_view tag_value);

// Reads a section from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<Section, std::string> deserialize_section_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
