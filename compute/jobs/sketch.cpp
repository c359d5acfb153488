/*
 * Writes a sketch as the members of a tagged JSON object and reads it back, handing both
 * directions to shared record helpers and checking nothing itself.
 */
#include "compute/jobs/sketch.hpp"

#include "compute/solids/internal/tagged_payload.hpp"

namespace hv::jobs {

void serialize_sketch_fields(platform::JsonWriter& writer, const Sketch& sketch,
                             std::string_view tag_key, std::string_view tag_value) {
  solids::internal::write_tagged_payload(writer, sketch, tag_key, tag_value);
}

std::expected<Sketch, std::string> deserialize_sketch_content(
    const platform::JsonContent& content) {
  return platform::read_json_content<Sketch>(content);
}

}  // namespace hv::jobs
