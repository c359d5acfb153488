/*
 * Fixes the version 1 text byte by byte and the sentences shown when reading or saving is refused.
 * One hand-written golden text and its record anchor the tests; the refusal rows change one piece
 * of that text, so each row shows the effect of a single difference. The whole sentence is
 * compared where this module words it, and only a prefix where the JSON reader does.
 */
#include "workbench/session/part_files/part_file_v1.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "workbench/sketch/part_edits.hpp"

namespace hv::part_files {
namespace {

// Nanometres in a millimetre, so 40 * kMm is the 40000000 that stands in the golden text.
constexpr std::uint64_t kMm = 1'000'000;

// Spelled out by hand rather than made with the writer, so a change in the writer's layout fails a
// test instead of moving the expectation along.
const std::string kGolden =
    "{\n"
    "  \"format\": \"halvermoss.io/part\",\n"
    "  \"version\": 1,\n"
    "  \"id\": \"D-s1-001\",\n"
    "  \"revision\": 3,\n"
    "  \"width_nm\": 40000000,\n"
    "  \"height_nm\": 20000000,\n"
    "  \"depth_nm\": 10000000\n"
    "}\n";

const PartFile kGoldenFile{"D-s1-001", 3, {40 * kMm}, {20 * kMm}, {10 * kMm}};

// The golden text with one piece replaced.
std::string with(std::string_view from, std::string_view to) {
  // Works on a copy and replaces only the first match, so the searched piece must be long enough
  // to hit the intended key.
  std::string text = kGolden;
  const std::size_t at = text.find(from);
  // A piece that is not found fails here, and the replace below then throws std::out_of_range,
  // since npos lies past the end.
  EXPECT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  return text;
}

// Folds both outcomes into one string so that a table row can expect either "read" or a refusal
// sentence.
std::string read_outcome(std::string_view text) {
  const auto file = read_part_file_v1(text);
  return file ? "read" : part_file_v1_error_text(file.error());
}

TEST(PartFileFormats, VersionOneGolden) {
  EXPECT_EQ(write_part_file_v1(kGoldenFile), kGolden);
  const auto read = read_part_file_v1(kGolden);
  ASSERT_TRUE(read.has_value()) << part_file_v1_error_text(read.error());
  EXPECT_EQ(*read, kGoldenFile);
  // The byte vector converts to a span and so takes the other overload, which must give the same
  // result.
  const std::vector<std::uint8_t> bytes(kGolden.begin(), kGolden.end());
  EXPECT_EQ(read_part_file_v1(bytes), read);
}

TEST(PartFileFormats, QuotedValues) {
  struct Row {
    std::string text;
    std::string expected;
  };
  // The NUL row passes a length, since a plain literal would end at the NUL and give an empty
  // string. The last row splits its literal because a hex escape takes in every hex digit that
  // follows, and b is one.
  const std::vector<Row> rows = {
      {"x", "\"x\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {std::string("\0", 1), "\"\\0\""},
      {"\x1b\x01\x7f", "\"\\u{1b}\\u{1}\\u{7f}\""},
      {"caf\xC3\xA9 ok", "\"caf\xC3\xA9 ok\""},
      // Unlike the messages' quoting of typed text, C1 controls are copied.
      {"a\xC2\x85"
       "b",
       "\"a\xC2\x85"
       "b\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(quoted_value(row.text), row.expected);
  }
}

TEST(PartFileRefusals, VersionOneReader) {
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::string not_exact =
      "it is not in the exact form this version writes (spacing, key order, number form or "
      "trailing bytes differ)";
  // The golden text has 163 bytes, so 65,373 spaces go in before its last line feed and give
  // exactly 65,536. That passes the size limit, still decodes, and fails only the exact form.
  std::string padded = kGolden;
  padded.insert(padded.size() - 1, kMaxPartFileV1Bytes - kGolden.size(), ' ');
  // One byte over the limit, to show that the size is refused before the form is looked at.
  std::string too_large = padded + " ";
  std::string crlf;
  for (const char c : kGolden) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // Rows with two faults pin the order of the checks: with width and height both 0, the width is
  // named. The escaped ID decodes to the same record as the golden text, so only the comparison of
  // bytes can refuse it.
  const std::vector<Row> rows = {
      {"the golden text", kGolden, "read"},
      {"the largest revision", with("\"revision\": 3", "\"revision\": 9007199254740991"), "read"},
      {"65537 bytes", too_large, "larger than the 64 KiB limit; refused before reading it"},
      {"exactly 65536 bytes", padded, not_exact},
      {"a byte-order mark", "\xEF\xBB\xBF" + kGolden, "it starts with a byte-order mark"},
      {"not UTF-8", with("D-s1-001", "D-s1-\xFF"), "it is not UTF-8 text"},
      {"version 2", with("\"version\": 1", "\"version\": 2"),
       "it is version 2; this build reads only version 1 and never rewrites another version"},
      {"version 1.0", with("\"version\": 1", "\"version\": 1.0"),
       "it is version 1.0; this build reads only version 1 and never rewrites another version"},
      {"version as a string", with("\"version\": 1", "\"version\": \"1\""),
       "it is version \"1\"; this build reads only version 1 and never rewrites another version"},
      {"version null", with("\"version\": 1", "\"version\": null"),
       "it is version null; this build reads only version 1 and never rewrites another version"},
      {"another format", with("halvermoss.io/part", "x"),
       "its format is \"x\", not \"halvermoss.io/part\""},
      {"an ID with a space", with("D-s1-001", "a b"), "its part ID \"a b\" is not a valid v1 ID"},
      {"a revision above 2^53 - 1", with("\"revision\": 3", "\"revision\": 9007199254740992"),
       "its revision 9007199254740992 is above the v1 limit of 9007199254740991"},
      {"zero width", with("\"width_nm\": 40000000", "\"width_nm\": 0"),
       "width_nm: Must be greater than 0 mm."},
      {"width before height",
       with("\"width_nm\": 40000000,\n  \"height_nm\": 20000000",
            "\"width_nm\": 0,\n  \"height_nm\": 0"),
       "width_nm: Must be greater than 0 mm."},
      {"zero height", with("\"height_nm\": 20000000", "\"height_nm\": 0"),
       "height_nm: Must be greater than 0 mm."},
      {"too deep", with("\"depth_nm\": 10000000", "\"depth_nm\": 1000000000001"),
       "depth_nm: Too large. The maximum is 1,000,000 mm."},
      {"keys swapped",
       with("\"width_nm\": 40000000,\n  \"height_nm\": 20000000",
            "\"height_nm\": 20000000,\n  \"width_nm\": 40000000"),
       not_exact},
      {"CRLF line ends", crlf, not_exact},
      {"an extra space", with("\"id\": ", "\"id\":  "), not_exact},
      {"an extra final line feed", kGolden + "\n", not_exact},
      {"no final line feed", kGolden.substr(0, kGolden.size() - 1), not_exact},
      {"an escaped ID", with("D-s1-001", "D-s1-00\\u0031"), not_exact},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_outcome(row.text), row.expected);
  }
}

TEST(PartFileRefusals, VersionOneUndecodable) {
  struct Row {
    const char* name;
    std::string text;
    std::string message;  // the reader's refusal, without its position
  };
  // An empty message leaves the reader's wording open; such a row still checks the kind, the
  // opening words and that a position is given.
  const std::vector<Row> rows = {
      {"no depth", with(",\n  \"depth_nm\": 10000000", ""), "missing field `depth_nm`"},
      {"an extra key", with("\"depth_nm\": 10000000", "\"depth_nm\": 10000000,\n  \"note\": 1"),
       "unknown field `note`"},
      {"a plus sign", with("\"revision\": 3", "\"revision\": +3"), ""},
      {"a leading zero", with("\"revision\": 3", "\"revision\": 03"), ""},
      {"an exponent", with("\"revision\": 3", "\"revision\": 1e3"), ""},
      {"a negative size", with("\"width_nm\": 40000000", "\"width_nm\": -4"), ""},
      {"not JSON", "{\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = read_part_file_v1(row.text);
    // Must stop the test here, because error() may not be called on a result that holds a value.
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, PartFileV1ErrorKind::not_decodable);
    const std::string text = part_file_v1_error_text(file.error());
    EXPECT_TRUE(text.starts_with("it is not a valid v1 part file (" + row.message)) << text;
    EXPECT_NE(text.find(" at line "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(")")) << text;
  }
}

TEST(PartFileRefusals, EveryProperPrefixOfVersionOne) {
  // Runs from 0 to 162 bytes. The longest prefix lacks only the final line feed and is complete
  // JSON, so it is the exact form that refuses it.
  for (std::size_t n = 0; n < kGolden.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(read_part_file_v1(std::string_view(kGolden).substr(0, n)).has_value());
  }
}

TEST(PartFileSave, VersionOneRecords) {
  const sketch::Content plain =
      sketch::simple_rectangle_content({40 * kMm}, {20 * kMm}, {10 * kMm});
  EXPECT_EQ(part_file_v1_from_part("D-s1-001", 3, plain), kGoldenFile);
  struct Row {
    const char* name;
    std::string id;
    std::uint64_t revision;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"an ID with a space", "a b", 3,
       "Nothing was saved: the part ID \"a b\" is not a valid v1 ID. Your part is kept as it is."},
      {"an empty ID", "", 3,
       "Nothing was saved: the part ID \"\" is not a valid v1 ID. Your part is kept as it is."},
      {"a revision above 2^53 - 1", "D-1", 9'007'199'254'740'992,
       "Nothing was saved: revision 9007199254740992 is above the v1 limit of 9007199254740991. "
       "Your part is kept as it is."},
  };
  // The content is the valid plain part in every row, so the refusal can come only from the ID or
  // the revision.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto built = part_file_v1_from_part(row.id, row.revision, plain);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(save_refusal_text(built.error()), row.expected);
  }
  // The limit itself is accepted; the row above it is one higher.
  EXPECT_TRUE(part_file_v1_from_part("D-1", 9'007'199'254'740'991, plain).has_value());
}

}  // namespace
}  // namespace hv::part_files
