// `Transform`: the placement of a component in the assembly layout file (the layout's root and
// each slot's transform), read strictly.
//
// The reader checks the JSON form only: "rotation" any u8 and "translation_nm" exactly three
// i64. Which rotations (0 to 23) and translations (within 1000 m) a layout may use is the layout
// check's business. Refusals are the record layer's texts followed by " at line L column C":
// "invalid value: integer `256`, expected u8", "invalid length 2, expected an array of length 3",
// "trailing characters" at a fourth translation value,
// "invalid type: map, expected an array of length 3" and the like.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <type_traits>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records {

// Maps a point p of the child's frame to R(p) + t in the parent's frame: the rotation with index
// `rotation`, then the translation.
struct Transform {
  std::uint8_t rotation = 0;
  std::array<std::int64_t, 3> translation_nm{};
  friend bool operator==(const Transform&, const Transform&) = default;
};

constexpr auto json_shape(std::type_identity<Transform>) {
  using namespace platform::json;
  return record<Transform>("Transform", field("rotation", &Transform::rotation),
                           field("translation_nm", &Transform::translation_nm));
}

// One transform at the reader's position; the reader then stands after its value.
[[nodiscard]] std::expected<Transform, platform::JsonError> deserialize_transform(
    platform::JsonReader& reader);

}  // namespace hv::records
