/*
 * Reads a Transform from a JSON reader by forwarding to the shared read_at template.
 */
#include "project/transform_record.hpp"

#include "project/internal/read_at.hpp"

namespace hv::project {

std::expected<Transform, platform::JsonError> deserialize_transform(platform::JsonReader& reader) {
  return internal::read_at<Transform>(reader);
}

}  // namespace hv::project
