// The one way every operation and output payload is written: an object holding the tag first,
// then the payload record's own keys in their order.
#pragma once

#include <string_view>

#include "platform/json_record.hpp"

namespace hv::solids::internal {

template <class T>
void write_tagged_payload(platform::JsonWriter& writer, const T& payload, std::string_view tag_key,
                          std::string_view tag_value) {
  writer.begin_object();
  writer.key(tag_key);
  writer.string(tag_value);
  platform::write_json_fields(writer, payload);
  writer.end_object();
}

}  // namespace hv::solids::internal
