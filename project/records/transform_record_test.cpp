/*
 * Runs JSON text through the transform reader and compares a single string per case. An accepted
 * text comes back as compact JSON, a refused one as its error text with the position, so one table
 * covers both outcomes.
 */
#include "project/records/transform_record.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records {
namespace {

// The reader stops after the transform's value, so `finish` is called to refuse whatever follows
// it. A failed read carries its error in `t`, a failed finish leaves it in the reader.
std::string transform(std::string_view text) {
  platform::JsonReader reader(text);
  const auto t = deserialize_transform(reader);
  if (!t) return t.error().text();
  if (!reader.finish()) return reader.error().text();
  return platform::write_json_compact(*t);
}

// Accepted rows show that key order is free and that a plain array works too: both are written
// back as an object with "rotation" first.
TEST(TransformRecords, ReadTable) {
  struct Row {
    const char* text;
    std::string expected;
  };
  // Columns count from 1 and often name the last character read: `{"rotation":` takes 12, so `256`
  // ends at column 15 and `-1` at 14.
  const Row rows[] = {
      // Rotations 24 to 255 read; the layout check refuses them later.
      {R"({"rotation":24,"translation_nm":[1,2,3]})",
       R"({"rotation":24,"translation_nm":[1,2,3]})"},
      {R"({"translation_nm":[-5, 0, 1000000000000],"rotation":255})",
       R"({"rotation":255,"translation_nm":[-5,0,1000000000000]})"},
      {R"([7,[-9223372036854775808,9223372036854775807,0]])",
       R"({"rotation":7,"translation_nm":[-9223372036854775808,9223372036854775807,0]})"},
      {R"({"rotation":256,"translation_nm":[1,2,3]})",
       "invalid value: integer `256`, expected u8 at line 1 column 15"},
      {R"({"rotation":-1,"translation_nm":[1,2,3]})",
       "invalid value: integer `-1`, expected u8 at line 1 column 14"},
      {R"({"rotation":1.0,"translation_nm":[1,2,3]})",
       "invalid type: floating point `1.0`, expected u8 at line 1 column 15"},
      {R"({"rotation":0,"translation_nm":[1,2]})",
       "invalid length 2, expected an array of length 3 at line 1 column 36"},
      {R"({"rotation":0,"translation_nm":[1,2,3,4]})", "trailing characters at line 1 column 39"},
      {R"({"rotation":0,"translation_nm":{}})",
       "invalid type: map, expected an array of length 3 at line 1 column 31"},
      {R"({"rotation":0,"translation_nm":[1,2,9223372036854775808]})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 55"},
      {R"({"rotation":0,"translation_nm":[1,2,-0]})",
       "invalid type: floating point `-0.0`, expected i64 at line 1 column 38"},
      {R"({"rotation":0})", "missing field `translation_nm` at line 1 column 14"},
      {R"({"rotation":0,"translation_nm":[1,2,3],"scale":1})",
       "unknown field `scale`, expected `rotation` or `translation_nm` at line 1 column 46"},
      {"[0]", "invalid length 1, expected struct Transform with 2 elements at line 1 column 3"},
      {"null", "invalid type: null, expected struct Transform at line 1 column 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(transform(row.text), row.expected);
  }
}

}  // namespace
}  // namespace hv::records
