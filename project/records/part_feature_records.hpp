// The feature list of a part file, read strictly: one `FeatureFields` per feature, its lists
// bounded as they are read, inside the bounded `FeatureFieldList`.
//
// As with the entities (part_file_records.hpp), the readers check the JSON form only: which
// fields a kind carries, the names, the values and what the features refer to are the part file
// reader's business. Every optional field may be missing or null (absent). Refusals are the record
// layer's texts followed by " at line L column C", and the lists' own: "invalid type: map,
// expected a list of at most 128 features", "more than 128 features", "more than 64 circles"
// (corners, sources) and "more than 1000 skipped positions".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records {

// The most features a part holds, and the most circles, corners or sources of one feature.
inline constexpr std::size_t kMaxPartFeatures = 128;
inline constexpr std::size_t kMaxPartFeatureItems = 64;
// The most positions of a pattern, which also bounds the positions a circular pattern leaves out.
inline constexpr std::size_t kMaxPartPatternCount = 1000;

// A bounded list of one feature; `Tag` only tells the lists apart.
template <class Item, class Tag>
struct FeatureItems : std::vector<Item> {
  using std::vector<Item>::vector;
  friend bool operator==(const FeatureItems&, const FeatureItems&) = default;
};

struct CirclesTag {};
struct SourcesTag {};
struct SkippedTag {};
struct CornersTag {};

// One rounded corner of a fillet: the corner's point name and its radius.
struct CornerFields {
  std::string at;
  std::uint64_t radius_nm = 0;
  friend bool operator==(const CornerFields&, const CornerFields&) = default;
};

constexpr auto json_shape(std::type_identity<CornerFields>) {
  using namespace platform::json;
  return record<CornerFields>("CornerFields", field("at", &CornerFields::at),
                              field("radius_nm", &CornerFields::radius_nm));
}

using CircleList = FeatureItems<std::uint64_t, CirclesTag>;
using SourceList = FeatureItems<std::string, SourcesTag>;
using SkippedList = FeatureItems<std::uint16_t, SkippedTag>;
using CornerList = FeatureItems<CornerFields, CornersTag>;

bool read_feature_items_at(platform::JsonReader& reader, CircleList& out);
bool read_feature_items_at(platform::JsonReader& reader, SourceList& out);
bool read_feature_items_at(platform::JsonReader& reader, SkippedList& out);
bool read_feature_items_at(platform::JsonReader& reader, CornerList& out);

template <class Item, class Tag>
void write_feature_items(platform::JsonWriter& writer, const FeatureItems<Item, Tag>& list) {
  writer.begin_array();
  for (const Item& item : list) platform::write_json(writer, item);
  writer.end_array();
}

template <class Item, class Tag>
constexpr auto json_shape(std::type_identity<FeatureItems<Item, Tag>>) {
  using List = FeatureItems<Item, Tag>;
  return platform::json::pull_reader<List>(
      static_cast<bool (*)(platform::JsonReader&, List&)>(&read_feature_items_at),
      &write_feature_items<Item, Tag>);
}

// One feature: its name, kind and suppressed flag, then the fields of every kind. A hole carries
// circles, end, depth_nm and the three counterbore fields; a cut carries loop, corner_radius_nm
// and, when it does not cut through, depth_nm; a fillet its corners; a linear pattern its sources,
// count, the step and the second direction; a circular pattern its sources, count, centre and
// skipped positions; a mirror its sources, across and at_nm.
struct FeatureFields {
  std::string name;
  std::string kind;
  bool suppressed = false;
  std::optional<CircleList> circles;
  std::optional<std::string> end;
  std::optional<std::uint64_t> depth_nm;
  std::optional<std::uint64_t> counterbore_diameter_nm;
  std::optional<std::uint64_t> counterbore_depth_nm;
  std::optional<std::string> counterbore_entry;
  std::optional<std::uint64_t> loop;
  std::optional<std::uint64_t> corner_radius_nm;
  std::optional<CornerList> corners;
  std::optional<SourceList> sources;
  std::optional<std::uint16_t> count;
  std::optional<std::int64_t> step_x_nm;
  std::optional<std::int64_t> step_y_nm;
  std::optional<std::uint16_t> count2;
  std::optional<std::int64_t> step2_x_nm;
  std::optional<std::int64_t> step2_y_nm;
  std::optional<std::int64_t> center_x_nm;
  std::optional<std::int64_t> center_y_nm;
  std::optional<SkippedList> skipped;
  std::optional<std::string> across;
  std::optional<std::int64_t> at_nm;
  friend bool operator==(const FeatureFields&, const FeatureFields&) = default;
};

constexpr auto json_shape(std::type_identity<FeatureFields>) {
  using namespace platform::json;
  using F = FeatureFields;
  return record<F>("FeatureFields", field("name", &F::name), field("kind", &F::kind),
                   field("suppressed", &F::suppressed), field("circles", &F::circles),
                   field("end", &F::end), field("depth_nm", &F::depth_nm),
                   field("counterbore_diameter_nm", &F::counterbore_diameter_nm),
                   field("counterbore_depth_nm", &F::counterbore_depth_nm),
                   field("counterbore_entry", &F::counterbore_entry), field("loop", &F::loop),
                   field("corner_radius_nm", &F::corner_radius_nm),
                   field("corners", &F::corners), field("sources", &F::sources),
                   field("count", &F::count), field("step_x_nm", &F::step_x_nm),
                   field("step_y_nm", &F::step_y_nm), field("count2", &F::count2),
                   field("step2_x_nm", &F::step2_x_nm), field("step2_y_nm", &F::step2_y_nm),
                   field("center_x_nm", &F::center_x_nm), field("center_y_nm", &F::center_y_nm),
                   field("skipped", &F::skipped), field("across", &F::across),
                   field("at_nm", &F::at_nm));
}

// The "features" of a part file: at most `kMaxPartFeatures`, the first past the limit refused
// where it stands.
struct FeatureFieldList : std::vector<FeatureFields> {
  using vector::vector;
  friend bool operator==(const FeatureFieldList&, const FeatureFieldList&) = default;
};

bool read_feature_list_at(platform::JsonReader& reader, FeatureFieldList& out);
void write_feature_list(platform::JsonWriter& writer, const FeatureFieldList& list);

constexpr auto json_shape(std::type_identity<FeatureFieldList>) {
  return platform::json::pull_reader<FeatureFieldList>(&read_feature_list_at,
                                                       &write_feature_list);
}

// Each reads the whole text as one value with only white space around it, under the part file
// reading settings.
[[nodiscard]] std::expected<FeatureFields, platform::JsonError> deserialize_feature_fields(
    std::string_view text);
[[nodiscard]] std::expected<FeatureFieldList, platform::JsonError> deserialize_feature_list(
    std::string_view text);

}  // namespace hv::records
