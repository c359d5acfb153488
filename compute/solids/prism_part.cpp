/*
 * Writes and reads the prism payload by handing it to the shared tagged-payload writer and the
 * record reader, which returns either the part or an error text.
 */
#include "compute/solids/prism_part.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::solids {

void serialize_prism_part_fields(platform::JsonWriter& writer, const PrismPart& part,
                                 std::string_view tag_key, std::string_view tag_value) {
  internal::write_tagged_payload(writer, part, tag_key, tag_value);
}

std::expected<PrismPart, std::string> deserialize_prism_part_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<PrismPart>(content);
}

}  // namespace hv::solids
