// The payload of the operation "curve_prism": a prism whose cross-section is a resolved boundary
// (curves/resolved_format.hpp) extruded to the boundary's depth.
//
// Reading checks the JSON form only: the schema, depth, rings and arc texts are the exact
// boundary validation's to check, and arc texts pass through reading and writing unchanged.
// Inside the operation a support's "kind" may also be its index (0 line, 1 arc). The part stands
// after the tag of its operation: `serialize_prism_part_fields` writes it and
// `deserialize_prism_part_content` reads it from the tagged object's held content, with the
// record layer's refusal messages (platform/json_record.hpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "curves/resolved_format.hpp"
#include "platform/json_record.hpp"

namespace hv::solids {

struct PrismPart {
  curves::Boundary boundary;
  friend bool operator==(const PrismPart&, const PrismPart&) = default;
};

constexpr auto json_shape(std::type_identity<PrismPart>) {
  using namespace platform::json;
  return record<PrismPart>("Part", field("boundary", &PrismPart::boundary));
}

// Writes one object: `tag_key` with the text `tag_value` first, then "boundary".
void serialize_prism_part_fields(platform::JsonWriter& writer, const PrismPart& part,
                                 std::string_view tag_key, std::string_view tag_value);

// Reads a part from the held content of a tagged object (its members without the tag).
[[nodiscard]] std::expected<PrismPart, std::string> deserialize_prism_part_content(
    const platform::JsonContent& content);

}  // namespace hv::solids
