/*
 * Hands the text to the JSON reader, which follows PartRecord's json_shape.
 */
#include "project/records/catalogue_record.hpp"

namespace hv::records {

std::expected<PartRecord, platform::JsonError> read_part_record(std::string_view text) {
  return platform::read_json<PartRecord>(text);
}

}  // namespace hv::records
