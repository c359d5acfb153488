/*
 * Runs the JSON reader over small texts and checks both what it accepts and the exact words and
 * place of its refusals. Most tests go through parse_json_value and inspect the resulting
 * JsonValue or its error. The skipping test drives JsonReader by hand, where each read of a token
 * follows a peek. SCOPED_TRACE names the row or input at hand, so one failure in a loop can be
 * told from its neighbours.
 */
#include "platform/json_reader.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/json_value.hpp"

namespace hv::platform {
namespace {

struct Refusal {
  const char* name;
  std::string text;
  // The whole refusal with line and column, compared byte for byte, so rewording a message in the
  // reader breaks the rows that quote it.
  std::string expected;
};

TEST(JsonReader, SyntaxRefusalsWithPositions) {
  const Refusal cases[] = {
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"only white space", " \t\r\n ", "EOF while parsing a value at line 2 column 1"},
      {"no value", "x", "expected value at line 1 column 1"},
      {"byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"missing colon", R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"missing comma in object", R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"missing comma in array", "[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"object cut short", R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {"object cut after colon", R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"array cut short", "[1", "EOF while parsing a list at line 1 column 2"},
      {"array cut after comma", "[1,", "EOF while parsing a value at line 1 column 3"},
      {"string cut short", R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {"leading zero", "[01]", "invalid number at line 1 column 3"},
      {"lone minus", "-", "invalid number at line 1 column 1"},
      {"minus without digits", "[-x]", "invalid number at line 1 column 3"},
      {"point without digits", "[1.x]", "invalid number at line 1 column 4"},
      {"text ends after the point", "1.", "EOF while parsing a value at line 1 column 2"},
      {"exponent without digits", "[1e+]", "invalid number at line 1 column 5"},
      {"float beyond range", "[1e400]", "number out of range at line 1 column 6"},
      {"unknown escape", R"("\x")", "invalid escape at line 1 column 3"},
      {"bad hex digit", R"("\u12G4")", "invalid escape at line 1 column 6"},
      {"lone trailing surrogate", R"("\uDC00")",
       "lone leading surrogate in hex escape at line 1 column 7"},
      // Placed at the byte after the four hex digits, not at the last digit.
      {"leading surrogate before a plain byte", R"("\uD800x")",
       "unexpected end of hex escape at line 1 column 8"},
      {"leading surrogate before the closing quote", R"({"stamp": "\ud800")",
       "unexpected end of hex escape at line 1 column 18"},
      {"leading surrogate before another escape", R"("\uD800\n")",
       "unexpected end of hex escape at line 1 column 8"},
      {"leading surrogate before a non-trailing one", R"("\uD800\u0041")",
       "lone leading surrogate in hex escape at line 1 column 13"},
      {"text ends inside a surrogate pair", R"("\uD800\)",
       "EOF while parsing a string at line 1 column 8"},
      {"invalid UTF-8", "\"\xC3\x28\"", "invalid unicode code point at line 1 column 4"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      {"raw tab in a string", "\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"raw line feed in a string", "[\"a\nb\"]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"trailing comma in array", "[1,]", "trailing comma at line 1 column 4"},
      {"trailing comma in object", R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"key not a string", "{1:2}", "key must be a string at line 1 column 2"},
      {"literal cut short", "tru", "EOF while parsing a value at line 1 column 3"},
      {"misspelt literal", "nul1", "expected ident at line 1 column 4"},
      {"second value", "1 2", "trailing characters at line 1 column 3"},
      {"text after an object", "{} x", "trailing characters at line 1 column 4"},
      {"position on a later line", "{\n  \"a\": 1,\n  \"b\" 2\n}",
       "expected `:` at line 3 column 7"},
      {"repeated key", R"({"a":1,"a":1})", "duplicate field `a` at line 1 column 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse_json_value(c.text);
    // Leaves the test if the text was accepted, because calling error() on an expected that holds
    // a value is undefined.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text(), c.expected);
  }
}

TEST(JsonReader, NestingStopsAtTheHundredAndTwentyEighthLevel) {
  // Arrays and objects are tried apart, and each must accept 127 levels and refuse one more.
  for (const char* open : {"[", "{\"k\":"}) {
    SCOPED_TRACE(open);
    const std::string close = open[0] == '[' ? "]" : "}";
    std::string deep;
    std::string tail;
    for (int i = 0; i < 127; ++i) {
      deep += open;
      tail += close;
    }
    EXPECT_TRUE(parse_json_value(deep + "1" + tail).has_value());
    // The refusal points at the bracket that opens level 128. For arrays that is 127 + 1 = column
    // 128. An object level is five bytes long, so 635 + 5 ends at the colon, and taking off 4
    // gives its brace at column 636.
    const std::size_t column = deep.size() + std::string(open).size() - (open[0] == '[' ? 0 : 4);
    const auto refused = parse_json_value(deep + open + "1" + close + tail);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().text(),
              "recursion limit exceeded at line 1 column " + std::to_string(column));
  }
}

TEST(JsonReader, NumbersKeepTheirForm) {
  using K = JsonValue::Kind;
  struct Row {
    const char* text;
    K kind;
    double value;  // for floats
  };
  // Integers are tried on both sides of the 64-bit limits: 18446744073709551615 stays an integer,
  // and one more becomes a float. -0 is a float because an integer cannot hold its sign. 1e-400
  // underflows to zero and is accepted, while 1e400 is refused as out of range.
  const Row rows[] = {
      {"0", K::non_negative, 0},
      {"18446744073709551615", K::non_negative, 0},
      {"18446744073709551616", K::floating, 18446744073709551616.0},
      {"-1", K::negative, 0},
      {"-9223372036854775808", K::negative, 0},
      {"-9223372036854775809", K::floating, -9223372036854775808.0},
      {"-0", K::floating, -0.0},
      {"1.0", K::floating, 1.0},
      {"1E2", K::floating, 100.0},
      {"4.9e-324", K::floating, 4.9e-324},
      {"1e-400", K::floating, 0.0},
      {"0.1", K::floating, 0.1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const auto v = parse_json_value(row.text);
    // The streamed error() is evaluated only when the assertion fails, so it is not called on a
    // result that holds a value.
    ASSERT_TRUE(v.has_value()) << v.error().text();
    ASSERT_EQ(v->kind(), row.kind);
    if (row.kind == K::floating) {
      EXPECT_EQ(v->as_float(), row.value);
      // -0.0 == 0.0 is true, so the comparison above would not notice a lost minus sign.
      EXPECT_EQ(std::signbit(v->as_float()), std::signbit(row.value));
    }
  }
  // The rows check only the kind of an integer, so the two extreme values are compared here in
  // full.
  EXPECT_EQ(parse_json_value("18446744073709551615")->as_non_negative(), UINT64_MAX);
  EXPECT_EQ(parse_json_value("-9223372036854775808")->as_negative(), INT64_MIN);
}

TEST(JsonReader, StringsDecodeEscapesAndKeepUtf8) {
  const auto v = parse_json_value(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀"])");
  ASSERT_TRUE(v.has_value()) << v.error().text();
  const auto& a = v->as_array();
  EXPECT_EQ(a[0].as_string(), "a\"\\/\b\f\n\r\t");
  EXPECT_EQ(a[1].as_string(), "é€😀");
  EXPECT_EQ(a[2].as_string(), "é€😀");
}

// Every proper prefix of a valid document is refused, never half-accepted.
TEST(JsonReader, EveryPrefixOfADocumentIsRefused) {
  // The outer object closes only at the last byte, so no shorter prefix is complete. A bare number
  // would not do: 1 is a valid prefix of 12.
  const std::string doc =
      R"({"a": [1, -2, 3.5e1, true, false, null], "b": {"c": "x\u00e9\n"}, "d": []})";
  ASSERT_TRUE(parse_json_value(doc).has_value());
  for (std::size_t n = 0; n < doc.size(); ++n) {
    SCOPED_TRACE(n);
    const auto result = parse_json_value(std::string_view(doc).substr(0, n));
    ASSERT_FALSE(result.has_value());
    // A cut right after the minus sign is the one place that reports a bad number instead of the
    // end of the text. The test n > 0 keeps the empty prefix from indexing before the start.
    if (n > 0 && doc[n - 1] == '-') {
      EXPECT_EQ(result.error().message, "invalid number");
    } else {
      // rfind with position 0 can match only at the start, so this tests for a prefix, whatever
      // was being parsed when the text ended.
      EXPECT_EQ(result.error().message.rfind("EOF while parsing", 0), 0u) << result.error().text();
    }
  }
}

// Skipping with any bytes lets strings hold bytes that are not UTF-8, and nothing else: the
// syntax, the escapes and the control characters are checked as before, and the strict skip
// still refuses the bytes.
TEST(JsonReader, SkippingAnyBytesChecksOnlyTheSyntax) {
  struct Case {
    const char* name;
    std::string text;
    std::string any_bytes;  // the refusal of skip_value_any_bytes, empty when it reads
    std::string strict;     // the refusal of skip_value
  };
  // Texts that can be skipped carry a second value, 1, after the array or object, which shows that
  // the skip stopped exactly behind the first value.
  const Case cases[] = {
      {"a byte 0xFF", "{\"a\":[\"x\xffy\"]} 1", "", "invalid unicode code point"},
      {"an overlong form with an escape", "[\"\\n\xc0\xaf\"] 1", "", "invalid unicode code point"},
      {"a key of bytes", "{\"\xfe\":1} 1", "", "invalid unicode code point"},
      {"UTF-8", "[\"\xc3\xa9\"] 1", "", ""},
      {"an invalid escape", "[\"\xff\\q\"] 1", "invalid escape", "invalid escape"},
      {"a lone surrogate", "[\"\\udc00\xff\"] 1", "lone leading surrogate in hex escape",
       "lone leading surrogate in hex escape"},
      {"a raw tab", "[\"\xff\t\"] 1", "control character (\\u0000-\\u001F) found while parsing a string",
       "control character (\\u0000-\\u001F) found while parsing a string"},
      {"an open string", "[\"\xff", "EOF while parsing a string", "EOF while parsing a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JsonReader lenient(c.text);
    const bool skipped = lenient.skip_value_any_bytes();
    EXPECT_EQ(skipped ? std::string() : lenient.error().message, c.any_bytes);
    if (skipped) {
      // Strings read after the skip are checked again.
      JsonReader::Next next{};
      JsonNumber n;
      EXPECT_TRUE(lenient.peek(next) && lenient.read_number(n));
      EXPECT_EQ(n.u, 1u);
    }
    // A second reader starts again from the first byte, since the lenient one has already moved or
    // failed.
    JsonReader strict(c.text);
    EXPECT_EQ(strict.skip_value() ? std::string() : strict.error().message, c.strict);
  }
  // The same byte 0xFF stands in both values: skipped in the first, it must still be refused when
  // the second is read as a string.
  JsonReader after(std::string_view("[\"\xff\"] \"\xff\""));
  ASSERT_TRUE(after.skip_value_any_bytes());
  JsonReader::Next next{};
  ASSERT_TRUE(after.peek(next));
  std::string_view s;
  EXPECT_FALSE(after.read_string(s));
  EXPECT_EQ(after.error().message, "invalid unicode code point");
}

TEST(JsonReader, WhiteSpaceAroundTokensIsAccepted) {
  const auto v = parse_json_value(" \r\n\t{ \"a\" :\n[ 1 , 2 ] }\n ");
  ASSERT_TRUE(v.has_value()) << v.error().text();
  // Compares with the parse of the compact text, so white space must leave no trace in the value.
  EXPECT_EQ(*v, *parse_json_value(R"({"a":[1,2]})"));
}

}  // namespace
}  // namespace hv::platform
