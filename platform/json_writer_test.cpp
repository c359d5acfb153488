/*
 * Pins down the exact text of floats, escapes and layout, and parses much of it back to confirm
 * that nothing is lost.
 */
#include "platform/json_writer.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/json_value.hpp"

namespace hv::platform {
namespace {

TEST(JsonWriter, FloatSpellings) {
  struct Row {
    double value;
    const char* text;
  };
  // Several rows sit on the edges of the spelling rules: 1e15 and 1e16 lie either side of kk = 16,
  // and 1e-5 (kk = -4) and 1e-6 (kk = -5) either side of the switch to an exponent.
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to the even neighbour
  // ending in 2.
  const Row rows[] = {
      {1.0, "1.0"},
      {12340000000.0, "12340000000.0"},
      {12.34, "12.34"},
      {0.001234, "0.001234"},
      {1e21, "1e21"},
      {1.234e33, "1.234e33"},
      {1.5e-7, "1.5e-7"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {1e15, "1000000000000000.0"},
      {0.0001, "0.0001"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {9007199254740993.0, "9007199254740992.0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(format_float(row.value), row.text);
    // The spelling reads back to the same value.
    const auto back = parse_json_value(row.text);
    ASSERT_TRUE(back.has_value());
    // `as_float` requires the floating kind, so a spelling that lost its ".0" would fail here.
    // Since 0.0 == -0.0, only the text comparison above checks the sign of zero.
    EXPECT_EQ(back->as_float(), row.value);
  }
}

TEST(JsonWriter, Float32UsesItsOwnShortestDigits) {
  struct Row {
    float value;
    const char* text;
  };
  // 16777216 is 2^24, and the last row is the next float after 1, where eight digits are enough to
  // tell it apart.
  const Row rows[] = {
      {0.1f, "0.1"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {1.00000011920928955078125f, "1.0000001"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(format_float(row.value), row.text);
  }
}

// Covers both `number` overloads; the closing 2.0 shows that separators continue normally after
// nulls.
TEST(JsonWriter, NonFiniteFloatsAreNull) {
  JsonWriter w;
  w.begin_array();
  w.number(std::numeric_limits<double>::quiet_NaN());
  w.number(std::numeric_limits<double>::infinity());
  w.number(-std::numeric_limits<float>::infinity());
  w.number(2.0f);
  w.end_array();
  EXPECT_EQ(w.text(), "[null,null,null,2.0]");
}

TEST(JsonWriter, EscapesInBothStyles) {
  const std::string raw = "q\" b\\ s/ \b\f\n\r\t \x01\x1f\x7f é€";
  // The first piece is a raw literal, so its backslashes are expected output. The second is an
  // ordinary one, so that \x7f is a single byte, which stays unescaped because only bytes below
  // 0x20 are control escapes here.
  const std::string escaped = R"("q\" b\\ s/ \b\f\n\r\t \u0001\u001f)"
                              "\x7f é€\"";
  for (const auto style : {JsonWriter::Style::compact, JsonWriter::Style::pretty}) {
    SCOPED_TRACE(style == JsonWriter::Style::compact ? "compact" : "pretty");
    JsonWriter w(style);
    w.begin_object();
    w.key("k\n");
    w.string(raw);
    w.end_object();
    const std::string expected = style == JsonWriter::Style::compact
                                     ? "{\"k\\n\":" + escaped + "}"
                                     : "{\n  \"k\\n\": " + escaped + "\n}";
    EXPECT_EQ(w.text(), expected);
    const auto back = parse_json_value(w.text());
    ASSERT_TRUE(back.has_value());
    // The lookup uses the decoded key, so it succeeds only if the key's line feed was escaped and
    // read back correctly.
    EXPECT_EQ(back->find("k\n")->as_string(), raw);
  }
}

// Includes empty containers as members and as an element, which must stay on one line at any
// depth.
TEST(JsonWriter, PrettyLayout) {
  const auto value =
      parse_json_value(R"({"a":1,"b":[true,-2,{"c":null}],"e":[],"f":{},"g":[[]],"h":"x"})");
  ASSERT_TRUE(value.has_value());
  JsonWriter pretty(JsonWriter::Style::pretty);
  write_json_value(pretty, *value);
  EXPECT_EQ(pretty.text(),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [\n"
            "    true,\n"
            "    -2,\n"
            "    {\n"
            "      \"c\": null\n"
            "    }\n"
            "  ],\n"
            "  \"e\": [],\n"
            "  \"f\": {},\n"
            "  \"g\": [\n"
            "    []\n"
            "  ],\n"
            "  \"h\": \"x\"\n"
            "}");
  JsonWriter compact;
  write_json_value(compact, *value);
  // The input has no white space and members keep their order, so compact output reproduces it
  // exactly.
  EXPECT_EQ(compact.text(), R"({"a":1,"b":[true,-2,{"c":null}],"e":[],"f":{},"g":[[]],"h":"x"})");
}

}  // namespace
}  // namespace hv::platform
