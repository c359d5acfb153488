/*
 * Reads one part record from JSON text and passes the reader's error on unchanged.
 */
#include "project/catalogue_record.hpp"

namespace hv::project {

std::expected<PartRecord, platform::JsonError> read_part_record(std::string_view text) {
  return platform::read_json<PartRecord>(text);
}

}  // namespace hv::project
