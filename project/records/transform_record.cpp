/*
 * Instantiates the shared `read_at` template for `Transform` in one place, behind a plain
 * function.
 */
#include "project/records/transform_record.hpp"

#include "project/records/internal/read_at.hpp"

namespace hv::records {

std::expected<Transform, platform::JsonError> deserialize_transform(platform::JsonReader& reader) {
  return internal::read_at<Transform>(reader);
}

}  // namespace hv::records
