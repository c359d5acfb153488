/*
 * Feeds JSON texts to `read_part_record` and compares each outcome as one string. `read` folds an
 * error, the sample record and a different record into text, so accepted and refused inputs can
 * share one table. The expected errors name a line and a column, and columns count bytes. Several
 * rows are built from `kInOrder`, so a change to that text has to be carried into `kRecord` and
 * into the columns of those rows.
 */
#include "project/records/catalogue_record.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/json_record.hpp"

namespace hv::records {
namespace {

const PartRecord kRecord{"pin-6x20",
                         "r2",
                         "Dowel pin 6 × 20",
                         std::string(64, 'a'),
                         "CC-BY-4.0",
                         "Made by \"A\".\nKeep this notice.",
                         "https://parts.example/pin-6x20"};

// 245 bytes long: the × takes two bytes in UTF-8, and each escape in the notice counts as the two
// characters written. The first byte after the record is therefore column 246.
const std::string kInOrder =
    R"({"id":"pin-6x20","revision":"r2","name":"Dowel pin 6 × 20","sha256":")" +
    std::string(64, 'a') +
    R"(","license":"CC-BY-4.0","notice":"Made by \"A\".\nKeep this notice.",)"
    R"("source":"https://parts.example/pin-6x20"})";

std::string read(std::string_view text) {
  const auto r = read_part_record(text);
  if (!r) return r.error().text();
  // A record other than the sample comes back as its JSON, so a failing row shows which field
  // differs.
  return *r == kRecord ? std::string("the record") : platform::write_json_compact(*r);
}

TEST(PartRecordReader, ReadTable) {
  const std::string hex = std::string(64, 'a');
  const std::string reversed =
      R"({"source":"https://parts.example/pin-6x20",)"
      R"("notice":"Made by \"A\".\nKeep this notice.","license":"CC-BY-4.0","sha256":")" +
      hex + R"(","name":"Dowel pin 6 \u00d7 20","revision":"r2","id":"pin-6x20"})";
  const std::string array =
      R"(["pin-6x20","r2","Dowel pin 6 × 20",")" + hex +
      R"(","CC-BY-4.0","Made by \"A\".\nKeep this notice.","https://parts.example/pin-6x20"])";
  const std::string six = R"(["a","b","c","d","e","f"])";
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // A column tells how far reading got. For the repeated `id` that is the closing quote of the
  // second key: 1 + 9 + 4 = 14. Of two missing fields only `name`, the earlier in the record's
  // order, is reported.
  const Row rows[] = {
      {"table order", kInOrder, "the record"},
      {"reverse order, an escape", reversed, "the record"},
      {"array form", array, "the record"},
      {"spaces and a carriage return after it", kInOrder + "  \r", "the record"},
      {"an eighth key", kInOrder.substr(0, kInOrder.size() - 1) + R"(,"x":"y"})",
       "unknown field `x`, expected one of `id`, `revision`, `name`, `sha256`, `license`, "
       "`notice`, `source` at line 1 column 248"},
      {"id twice with the same value", R"({"id":"a","id":"a"})",
       "duplicate field `id` at line 1 column 14"},
      {"without name and source",
       R"({"id":"a","revision":"b","sha256":"c","license":"d","notice":"e"})",
       "missing field `name` at line 1 column 65"},
      {"six strings", six,
       "invalid length 6, expected struct PartRecord with 7 elements at line 1 column 25"},
      {"eight strings", R"(["a","b","c","d","e","f","g","h"])",
       "trailing characters at line 1 column 30"},
      {"null notice", R"({"id":"a","notice":null})",
       "invalid type: null, expected a string at line 1 column 23"},
      {"numeric name", R"(["a","b",3])",
       "invalid type: integer `3`, expected a string at line 1 column 10"},
      {"empty notice",
       R"({"id":"","revision":"","name":"","sha256":"","license":"","notice":"","source":""})",
       R"({"id":"","revision":"","name":"","sha256":"","license":"","notice":"","source":""})"},
      {"followed by a comma", kInOrder + ",", "trailing characters at line 1 column 246"},
      {"followed by a second record", kInOrder + kInOrder,
       "trailing characters at line 1 column 246"},
      {"a number", "5", "invalid type: integer `5`, expected struct PartRecord at line 1 column 1"},
      {"a string", R"("x")",
       "invalid type: string \"x\", expected struct PartRecord at line 1 column 3"},
      {"empty line", "", "EOF while parsing a value at line 1 column 0"},
      {"a second line", kInOrder + "\n{", "trailing characters at line 2 column 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read(row.text), row.expected);
  }
}

}  // namespace
}  // namespace hv::records
