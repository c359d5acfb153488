// Feeds arbitrary bytes to the readers of outside records kept in files and catalogue lines: the
// part file's version probe, version 2 record, feature lines (one feature, a feature list) and
// version 6 centerline and Revolve1,
// the layout transform and the catalogue record.
// An accepted record, written compact, must read back equal and write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"
#include "project/records/catalogue_record.hpp"
#include "project/records/part_feature_records.hpp"
#include "project/records/part_file_records.hpp"
#include "project/records/transform_record.hpp"

namespace {

template <class T, class Read>
void check_round_trip(const std::expected<T, hv::platform::JsonError>& read, Read again) {
  if (!read) return;
  const std::string compact = hv::platform::write_json_compact(*read);
  const std::expected<T, hv::platform::JsonError> back = again(compact);
  HV_CHECK(back.has_value() && *back == *read, "a written record reads back equal");
  HV_CHECK(hv::platform::write_json_compact(*back) == compact,
           "a record writes the same bytes again");
}

std::expected<hv::records::Transform, hv::platform::JsonError> whole_transform(
    std::string_view text) {
  hv::platform::JsonReader reader(text);
  auto t = hv::records::deserialize_transform(reader);
  if (t && !reader.finish()) return std::unexpected(reader.error());
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::records;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_round_trip(deserialize_version_only(text), &deserialize_version_only);
  check_round_trip(deserialize_part_fields_v2(text), &deserialize_part_fields_v2);
  check_round_trip(deserialize_feature_fields(text), &deserialize_feature_fields);
  check_round_trip(deserialize_feature_list(text), &deserialize_feature_list);
  check_round_trip(deserialize_centerline_fields(text), &deserialize_centerline_fields);
  check_round_trip(deserialize_revolve_fields(text), &deserialize_revolve_fields);
  check_round_trip(whole_transform(text), &whole_transform);
  check_round_trip(read_part_record(text), &read_part_record);
  return 0;
}
