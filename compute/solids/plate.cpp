/*
 * Binds the shared tagged-payload writer and the record layer's content reader to the fillet and
 * rounded payloads, so callers need neither the internal header nor the templates; a refused read
 * comes back as the reader's own error string, unchanged.
 */
#include "compute/solids/plate.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

void serialize_fillet_op_fields(platform::JsonWriter& writer, const Fillet& fillet,
                                std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, fillet, tag_key, tag_value);
}

void serialize_rounded_fields(platform::JsonWriter& writer, const Rounded& rounded,
                              std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, rounded, tag_key, tag_value);
}

std::expected<Fillet, std::string> deserialize_fillet_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Fillet>(content);
}

std::expected<Rounded, std::string> deserialize_rounded_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Rounded>(content);
}

}  // namespace hv::solids
