/*
 * Binds the lists of a part's features to the bounded list reader, giving each its limit and the
 * noun used in its refusals, and reads whole texts under the part file settings. The json_shape
 * declarations in the header call back into these functions.
 */
#include "project/records/part_feature_records.hpp"

#include "platform/json_bounded_list.hpp"
#include "project/records/part_file_records.hpp"

namespace hv::records {

using platform::JsonError;
using platform::JsonReader;
using platform::JsonWriter;

// The list type picks the overload, and the noun completes messages such as "more than 64
// circles".
bool read_feature_items_at(JsonReader& reader, CircleList& out) {
  return platform::read_bounded_list_at(reader, out, kMaxPartFeatureItems, "circles");
}
bool read_feature_items_at(JsonReader& reader, SourceList& out) {
  return platform::read_bounded_list_at(reader, out, kMaxPartFeatureItems, "sources");
}
bool read_feature_items_at(JsonReader& reader, SkippedList& out) {
  // Bounded by the positions of a pattern, 1000, and not by the 64 of the other item lists.
  return platform::read_bounded_list_at(reader, out, kMaxPartPatternCount, "skipped positions");
}
bool read_feature_items_at(JsonReader& reader, CornerList& out) {
  return platform::read_bounded_list_at(reader, out, kMaxPartFeatureItems, "corners");
}

bool read_feature_list_at(JsonReader& reader, FeatureFieldList& out) {
  return platform::read_bounded_list_at(reader, out, kMaxPartFeatures, "features");
}

void write_feature_list(JsonWriter& writer, const FeatureFieldList& list) {
  writer.begin_array();
  // Writing does not check the limit of 128.
  for (const auto& feature : list) platform::write_json(writer, feature);
  writer.end_array();
}

std::expected<FeatureFields, JsonError> deserialize_feature_fields(std::string_view text) {
  return platform::read_json<FeatureFields>(text, kPartFileReading);
}

std::expected<FeatureFieldList, JsonError> deserialize_feature_list(std::string_view text) {
  return platform::read_json<FeatureFieldList>(text, kPartFileReading);
}

}  // namespace hv::records
