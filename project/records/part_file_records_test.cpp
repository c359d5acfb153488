/*
 * Pins the accepted forms and the exact refusal texts, with line and column, of the version probe
 * and of the version 2 record, entity and entity list readers. Small helpers reduce a read to one
 * string, the result or the refusal, so that tables of rows compare by plain equality. Version 2
 * texts mostly come from `v2_text`, whose fixed start, together with the one-entity-per-line
 * layout of `points`, makes the expected positions computable. Some accepted records are also
 * written compact, which shows absent fields as null.
 */
#include "project/records/part_file_records.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/json_reader.hpp"
#include "platform/json_record.hpp"

namespace hv::records {
namespace {

using platform::JsonValue;

std::string probe(std::string_view text) {
  const auto v = deserialize_version_only(text);
  if (!v) return v.error().text();
  // Writing the value back as JSON keeps its kind visible: the string "3" comes out in quotes and
  // 2.0 keeps its decimal part.
  return "version " + platform::write_json_compact(v->version);
}

// Only tells acceptance from refusal; tests that care about the content read the record
// themselves.
std::string fields(std::string_view text) {
  const auto f = deserialize_part_fields_v2(text);
  return f ? std::string("read") : f.error().text();
}

// A version 2 text whose "entities" value is `entities` (as written) and whose tail follows it.
std::string v2_text(std::string_view entities, std::string_view tail = R"(,"depth_nm":5})") {
  // The text before the entities value is 94 characters long, and the columns in the refusal tests
  // depend on that. The tail must bring the closing brace, so a tail of only that brace leaves out
  // "depth_nm".
  return fmt::format(R"({{"format":"halvermoss.io/part","version":2,"id":"P-1","revision":3,)"
                     R"("last_entity":9,"entities":{}{})",
                     entities, tail);
}

// `n` points, numbered from 1, one per line.
std::string points(std::size_t n) {
  std::string out = "[";
  // The line break comes before every point but the first, so point i stands on line i of any text
  // that has no line break ahead of the list.
  for (std::size_t i = 1; i <= n; ++i) {
    out += fmt::format(R"({}{{"id":{},"kind":"point","x_nm":{},"y_nm":0}})", i == 1 ? "" : ",\n", i,
                       i);
  }
  return out + "]";
}

// An entity with every optional field absent.
EntityFields bare_entity(std::uint64_t id, std::string kind) {
  EntityFields e;
  e.id = id;
  e.kind = std::move(kind);
  return e;
}

// Unknown keys are read over in the object form, but the array form has no such allowance: in
// `[1,2]` the second value is trailing characters at column 4. A repeated "version" is refused at
// the end of its second key, column 28, not after its value.
TEST(PartFileRecords, VersionProbe) {
  struct Row {
    const char* text;
    std::string expected;
  };
  const Row rows[] = {
      {R"({"version":2,"x":[{"y":null}],"z":"w"})", "version 2"},
      {R"({"x":{"a":[1,2,{}]},"version":"3"})", "version \"3\""},
      {R"({"version":null})", "version null"},
      {R"( {"version":2.0} )", "version 2.0"},
      {R"(["v"])", "version \"v\""},
      // The extra values are read over but must still be JSON.
      {R"({"version":2,"x":[1,}])", "expected value at line 1 column 21"},
      {R"({"x":tru,"version":2})", "expected ident at line 1 column 9"},
      {R"({"x":1})", "missing field `version` at line 1 column 7"},
      {R"({"version":1,"x":0,"version":1})", "duplicate field `version` at line 1 column 28"},
      {"[]", "invalid length 0, expected struct VersionOnly with 1 element at line 1 column 2"},
      {"[1,2]", "trailing characters at line 1 column 4"},
      {R"({"version":2} x)", "trailing characters at line 1 column 15"},
      {"2", "invalid type: integer `2`, expected struct VersionOnly at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(probe(row.text), row.expected);
  }
}

// The probe passes a file that the version 2 record then refuses for its first missing key.
TEST(PartFileRecords, ProbedVersionTwoStillNeedsTheWholeRecord) {
  const std::string text = R"({"version":2})";
  EXPECT_EQ(probe(text), "version 2");
  // Column 13 is the closing brace: that a key is missing is known only once the object ends.
  EXPECT_EQ(fields(text), "missing field `format` at line 1 column 13");
}

TEST(PartFileRecords, FieldsForms) {
  const Fields expected{"halvermoss.io/part", 2, "P-1", 3, 9, {}, 5};
  EXPECT_EQ(*deserialize_part_fields_v2(v2_text("[]")), expected);

  Fields flat = expected;
  flat.depth_nm.reset();
  // No extrusion: "depth_nm" missing, null, or the array form ending after "entities".
  EXPECT_EQ(*deserialize_part_fields_v2(v2_text("[]", "}")), flat);
  EXPECT_EQ(*deserialize_part_fields_v2(v2_text("[]", R"(,"depth_nm":null})")), flat);
  EXPECT_EQ(*deserialize_part_fields_v2(R"(["halvermoss.io/part",2,"P-1",3,9,[]])"), flat);
  EXPECT_EQ(*deserialize_part_fields_v2(R"(["halvermoss.io/part",2,"P-1",3,9,[],5])"), expected);

  // Written compact and read again, a record is equal.
  EntityFields point = bare_entity(1, "point");
  point.x_nm = -5;
  point.y_nm = 7;
  EntityFields circle = bare_entity(2, "circle");
  circle.x_nm = 0;
  circle.y_nm = 0;
  // A negative diameter is kept, since the field is signed and the record layer checks only form
  // and width.
  circle.diameter_nm = -5;
  const Fields full{"f", 2, "P", 1, 2, {point, circle}, 10};
  EXPECT_EQ(*deserialize_part_fields_v2(platform::write_json_compact(full)), full);
  // An absent depth is written as null, not left out, so the written text has all seven keys.
  EXPECT_EQ(platform::write_json_compact(flat),
            R"({"format":"halvermoss.io/part","version":2,"id":"P-1","revision":3,)"
            R"("last_entity":9,"entities":[],"depth_nm":null})");
}

TEST(PartFileRecords, FieldsRefusals) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  // The column tells how far the reader got. A map is refused before its brace is consumed, at
  // column 94, the end of the fixed start; the string of 3 characters and the null of 4 are
  // consumed first, giving 97 and 98. Too few values show at the closing bracket, column 34, and
  // an eighth value at its own place, column 40. The setting for -0 helps signed fields only, so
  // an unsigned depth of -0 is still refused.
  const Row rows[] = {
      {"entities as a map", v2_text("{}"),
       "invalid type: map, expected a list of at most 2114 entities at line 1 column 94"},
      {"entities as a string", v2_text(R"("x")"),
       "invalid type: string \"x\", expected a list of at most 2114 entities at line 1 column "
       "97"},
      {"entities as null", v2_text("null"),
       "invalid type: null, expected a list of at most 2114 entities at line 1 column 98"},
      {"five values", R"(["halvermoss.io/part",2,"P-1",3,9])",
       "invalid length 5, expected struct Fields with 7 elements at line 1 column 34"},
      {"eight values", R"(["halvermoss.io/part",2,"P-1",3,9,[],5,6])",
       "trailing characters at line 1 column 40"},
      {"unknown key", v2_text("[]", R"(,"note":1})"),
       "unknown field `note`, expected one of `format`, `version`, `id`, `revision`, "
       "`last_entity`, `entities`, `depth_nm` at line 1 column 103"},
      {"negative revision", R"(["f",2,"P",-1,9,[]])",
       "invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {"signed depth zero", R"(["f",2,"P",1,9,[],-0])",
       "invalid type: floating point `-0.0`, expected u64 at line 1 column 20"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fields(row.text), row.expected);
  }
}

TEST(PartFileRecords, EntityListHoldsAtMost2114) {
  EXPECT_EQ(deserialize_part_fields_v2(v2_text(points(2114)))->entities.size(), 2114u);
  const std::string over = v2_text(points(2115));
  const std::size_t last = over.rfind('\n');
  // The search starts at size - 3 to pass over the brace that closes the record, as the text ends
  // in `:5}`, and so finds the brace of the last point. Its distance from the last line break is
  // its column, counted from 1. The count is therefore refused only after the 2115th entity has
  // been read whole.
  const std::size_t end_of_2115th = over.rfind('}', over.size() - 3) - last;
  EXPECT_EQ(fields(over),
            fmt::format("more than 2114 entities at line 2115 column {}", end_of_2115th));
  // A malformed 2115th element reports its own fault, not the count.
  std::string bad = points(2115);
  // The search from the back changes the last point only, and 14 is the length of the text
  // replaced. In `{"id":2115,"kind":7` the 7 is the 19th character, hence the column below.
  bad.replace(bad.rfind(R"("kind":"point")"), 14, R"("kind":7)");
  EXPECT_EQ(fields(v2_text(bad)),
            "invalid type: integer `7`, expected a string at line 2115 column 19");
}

// The list reader on a reader of the caller's: the reader stands after the list it read.
TEST(PartFileRecords, EntityListReadWhereTheReaderStands) {
  // One list may mix both entity forms: the first is an array that ends after "kind", the second
  // an object with its keys in another order.
  platform::JsonReader reader(std::string_view(R"([[1,"point"],{"kind":"line","id":2}] 7)"));
  const auto list = deserialize_entity_list(reader);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (EntityList{bare_entity(1, "point"), bare_entity(2, "line")}));
  std::uint64_t after = 0;
  // Reading the 7 shows that the closing bracket was consumed and the next value left untouched.
  ASSERT_TRUE(platform::read_json_at(reader, after));
  EXPECT_EQ(after, 7u);

  // The map is refused on sight of its brace, before any character is consumed, hence column 0.
  platform::JsonReader refused(std::string_view(R"({"id":1})"));
  EXPECT_EQ(deserialize_entity_list(refused).error().text(),
            "invalid type: map, expected a list of at most 2114 entities at line 1 column 0");
}

TEST(PartFileRecords, EntityFields) {
  const auto entity = [](std::string_view text) -> std::string {
    platform::JsonReader reader(text);
    // The entity reader follows its caller's settings, so those of part files must be set here for
    // an "x_nm" of -0 to read as 0.
    reader.set_settings(kPartFileReading);
    const auto e = deserialize_entity_fields(reader);
    if (!e) return e.error().text();
    return platform::write_json_compact(*e);
  };
  struct Row {
    const char* text;
    std::string expected;
  };
  const std::string bare =
      R"({"id":3,"kind":"point","x_nm":null,"y_nm":null,"start":null,"end":null,)"
      R"("width_nm":null,"height_nm":null,"diameter_nm":null})";
  // A null optional field is absent in the result but present for the duplicate check, so a second
  // "x_nm" is refused even when both are null. The signed range is tried at its edges:
  // -9223372036854775808 is read, while 9223372036854775808 is one past the largest value. The
  // array form needs both "id" and "kind", so one value is too few, and a tenth value is trailing
  // characters.
  const Row rows[] = {
      {R"({"id":3,"kind":"point"})", bare},
      {R"([3,"point"])", bare},
      {R"({"kind":"point","x_nm":null,"id":3})", bare},
      {R"([3,"point",null,null,null,null,null,null,null])", bare},
      {R"([3,"point",-5,6])",
       R"({"id":3,"kind":"point","x_nm":-5,"y_nm":6,"start":null,"end":null,)"
       R"("width_nm":null,"height_nm":null,"diameter_nm":null})"},
      {R"({"id":1,"kind":"circle","diameter_nm":-5,"x_nm":-0})",
       R"({"id":1,"kind":"circle","x_nm":0,"y_nm":null,"start":null,"end":null,)"
       R"("width_nm":null,"height_nm":null,"diameter_nm":-5})"},
      {R"({"id":1,"kind":"arc","x_nm":-9223372036854775808})",
       R"({"id":1,"kind":"arc","x_nm":-9223372036854775808,"y_nm":null,"start":null,)"
       R"("end":null,"width_nm":null,"height_nm":null,"diameter_nm":null})"},
      {R"({"id":3,"kind":"point","z":1})",
       "unknown field `z`, expected one of `id`, `kind`, `x_nm`, `y_nm`, `start`, `end`, "
       "`width_nm`, `height_nm`, `diameter_nm` at line 1 column 26"},
      {R"({"id":3,"kind":"point","x_nm":null,"x_nm":null})",
       "duplicate field `x_nm` at line 1 column 41"},
      {R"({"id":3,"kind":"rectangle","width_nm":-5})",
       "invalid value: integer `-5`, expected u64 at line 1 column 40"},
      {R"({"id":3,"kind":"rectangle","width_nm":-0})",
       "invalid type: floating point `-0.0`, expected u64 at line 1 column 40"},
      {R"({"id":1,"kind":"point","x_nm":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 49"},
      {R"({"id":1,"kind":"point","y_nm":1.5})",
       "invalid type: floating point `1.5`, expected i64 at line 1 column 33"},
      {R"({"kind":"point"})", "missing field `id` at line 1 column 16"},
      {"{}", "missing field `id` at line 1 column 2"},
      {"[3]", "invalid length 1, expected struct EntityFields with 9 elements at line 1 column 3"},
      {R"([3,"point",1,2,3,4,5,6,7,8])", "trailing characters at line 1 column 26"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(entity(row.text), row.expected);
  }
}

// Tries the depth rule with entities present, comparing the two records with each other instead of
// with a fixed one.
TEST(PartFileRecords, MissingAndNullDepthAreBothNoExtrusion) {
  const auto missing = deserialize_part_fields_v2(v2_text(points(2), "}"));
  const auto null = deserialize_part_fields_v2(v2_text(points(2), R"(,"depth_nm":null})"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->depth_nm.has_value());
  EXPECT_EQ(*missing, *null);
}

}  // namespace
}  // namespace hv::records
