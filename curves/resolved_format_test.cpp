/*
 * Checks the JSON text form of a boundary in both directions: the exact bytes write_boundary
 * emits, the forms deserialize_boundary takes back, and the message it gives for text it refuses.
 * sample_boundary and kSampleText are two sides of one record shared by several tests, so a change
 * to one needs the matching change to the other. This layer looks at shape and integer range
 * alone: a zero depth, an unknown schema or a number text such as "007" passes through it
 * unchanged. The last test runs the span and support readers and writers on their own, without an
 * enclosing boundary.
 */
#include "curves/resolved_format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/testing/test_spans.hpp"

namespace hv::curves {
namespace {

using internal::arc;
using internal::line;

// An outline of a line and an arc, with one opening.
Boundary sample_boundary() {
  // A negative coordinate, a negative numerator, a denominator other than 1 and a true flag each
  // occur here, so a lost sign or a dropped field shows up when records are compared.
  return Boundary{std::string(kBoundarySchema),
                  25,
                  {line("s", 0, 0), arc("bow", 20, -3, "5", "-7", "2", true)},
                  {{line("h1", 2, 2), line("h2", 2, 4), line("h3", 4, 4)}}};
}

// The adjacent literals join into one string with no white space between them. It must match the
// writer's output for sample_boundary byte for byte, including the key order, because it is
// compared as a whole.
constexpr std::string_view kSampleText =
    R"({"schema":"resolved-prism-half-nm-v1","depth_nm":25,"outline":[)"
    R"({"wall":"s","start_twice_nm":[0,0],"support":{"kind":"line"}},)"
    R"({"wall":"bow","start_twice_nm":[20,-3],"support":{"kind":"arc","numerators":["5","-7"],)"
    R"("denominator":"2","clockwise":true}}],"openings":[[)"
    R"({"wall":"h1","start_twice_nm":[2,2],"support":{"kind":"line"}},)"
    R"({"wall":"h2","start_twice_nm":[2,4],"support":{"kind":"line"}},)"
    R"({"wall":"h3","start_twice_nm":[4,4],"support":{"kind":"line"}}]]})";

// The comparison with fixed text pins the format itself. The read back alone would not: a writer
// and reader that changed a key name together would still agree with each other.
TEST(WriteBoundary, CompactTextInFieldOrder) {
  const auto text = write_boundary(sample_boundary());
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, kSampleText);
  const auto back = deserialize_boundary(*text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(*back, sample_boundary());
}

// A depth of -1 is written and read without complaint, since the range of the depth is not this
// layer's concern; validate_boundary refuses it with BadDepth.
TEST(WriteBoundary, NoOpeningsAndNegativeDepth) {
  const Boundary b{std::string(kBoundarySchema), -1, {line("a", 0, 0), line("b", 2, 0)}, {}};
  const auto text = write_boundary(b);
  ASSERT_TRUE(text.has_value());
  // An empty list is still written out. Leaving the key away would make the text unreadable,
  // because the reader reports a missing `openings` field.
  EXPECT_TRUE(text->ends_with(R"("openings":[]})")) << *text;
  EXPECT_TRUE(text->starts_with(R"({"schema":"resolved-prism-half-nm-v1","depth_nm":-1,)"));
  const auto back = deserialize_boundary(*text);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(back->depth_nm, -1);
  EXPECT_EQ(*back, b);
}

TEST(WriteBoundary, WallEscapesReadBack) {
  struct Case {
    std::string wall;
    std::string written;
  };
  const Case cases[] = {
      {"a\"b", R"("a\"b")"},
      {"line\nfeed", R"("line\nfeed")"},
      {"back\\slash", R"("back\\slash")"},
      {std::string("\x01\t\r\b\f", 5), R"("\u0001\t\r\b\f")"},
      {"caf\xc3\xa9/", "\"caf\xc3\xa9/\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Boundary b = sample_boundary();
    b.outline[0].wall = c.wall;
    const auto text = write_boundary(b);
    ASSERT_TRUE(text.has_value());
    // The search includes the key before the text and the comma after it, so the whole written
    // string is matched and not just a part of it.
    EXPECT_NE(text->find(R"({"wall":)" + c.written + ","), std::string::npos) << *text;
    const auto back = deserialize_boundary(*text);
    ASSERT_TRUE(back.has_value()) << back.error().text();
    EXPECT_EQ(back->outline[0].wall, c.wall);
  }
}

// The reader is wider than the writer: these texts all give the sample record although
// write_boundary would produce none of them. That is why parse_boundary_json needs its separate
// NotCanonical refusal.
TEST(DeserializeBoundary, AcceptedForms) {
  const Boundary expected = sample_boundary();
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"keys reordered, white space",
       "\t{ \"openings\" : [[{\"support\":{\"kind\":\"line\"},\"start_twice_nm\":[2,2],\"wall\":"
       "\"h1\"},[\"h2\",[2,4],{\"kind\":\"line\"}],[\"h3\",[4,4],[\"line\"]]]],\r\n"
       "\"outline\":[[\"s\",[0,0],{\"kind\":\"line\"}],{\"wall\":\"bow\",\"start_twice_nm\":[20,"
       "-3],\"support\":{\"numerators\":[\"5\",\"-7\"],\"kind\":\"arc\",\"clockwise\":true,"
       "\"denominator\":\"2\"}}],\"depth_nm\":25,\"schema\":\"resolved-prism-half-nm-v1\"} \n"},
      {"list form with a listed arc",
       R"(["resolved-prism-half-nm-v1",25,[["s",[0,0],["line"]],)"
       R"(["bow",[20,-3],["arc",["5","-7"],"2",true]]],)"
       R"([[["h1",[2,2],["line"]],["h2",[2,4],["line"]],["h3",[4,4],["line"]]]]])"},
      {"escaped texts", std::string(kSampleText)
                            .replace(std::string(kSampleText).find(R"("-7")"), 4, R"("\u002d7")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = deserialize_boundary(c.text);
    ASSERT_TRUE(b.has_value()) << b.error().text();
    EXPECT_EQ(*b, expected);
  }
}

TEST(DeserializeBoundary, NumberTextsAreNotInspected) {
  // The coordinates are the two ends of the 64-bit range, which must be read without rounding. The
  // schema "x", the empty wall name and the opening without spans are accepted as well.
  const auto b = deserialize_boundary(
      R"({"schema":"x","depth_nm":0,"outline":[{"wall":"","start_twice_nm":[9223372036854775807,)"
      R"(-9223372036854775808],"support":{"kind":"arc","numerators":["+5","007"],)"
      R"("denominator":"-0","clockwise":false}}],"openings":[[]]})");
  ASSERT_TRUE(b.has_value()) << b.error().text();
  // The number texts are kept as written, sign and leading zeros included. parse_decimal_i128
  // later refuses "+5", "007" and "-0".
  const auto& a = std::get<Support::Arc>(b->outline[0].support.value);
  EXPECT_EQ(a.numerators, (std::array<std::string, 2>{"+5", "007"}));
  EXPECT_EQ(a.denominator, "-0");
  EXPECT_EQ(b->outline[0].start_twice_nm,
            (std::array<std::int64_t, 2>{9223372036854775807, INT64_MIN}));
}

TEST(DeserializeBoundary, Refusals) {
  // head stops just inside the outline list and tail closes it, so head + tail is a complete
  // record with an empty outline, and a span placed between them is the only thing that can be at
  // fault.
  const std::string head = R"({"schema":"resolved-prism-half-nm-v1","depth_nm":1,"outline":[)";
  const std::string tail = R"(],"openings":[]})";
  auto with_span = [&](std::string span) { return head + span + tail; };
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  // The expected messages are exact, so rewording one in the reader needs a change here. The depth
  // cases cut head at the first "1,", which is the depth value: the 1 in the schema name is
  // followed by a quote, not a comma. A doubled key is reported before the fields that are also
  // missing. Lists that are too long give "trailing characters", while lists that are too short
  // give their length.
  const Case cases[] = {
      {"missing key", R"({"schema":"resolved-prism-half-nm-v1","depth_nm":1,"outline":[]})",
       "missing field `openings`"},
      {"unknown key", head + tail.substr(0, tail.size() - 1) + R"(,"extra":1})",
       "unknown field `extra`, expected one of `schema`, `depth_nm`, `outline`, `openings`"},
      {"key twice", R"({"schema":"a","schema":"b"})", "duplicate field `schema`"},
      {"list of three values", R"(["resolved-prism-half-nm-v1",1,[]])",
       "invalid length 3, expected struct Boundary with 4 elements"},
      {"list of five values", R"(["resolved-prism-half-nm-v1",1,[],[],[]])", "trailing characters"},
      {"depth with a fraction", head.substr(0, head.find("1,")) + R"(1.0,"outline":[)" + tail,
       "invalid type: floating point `1.0`, expected i64"},
      {"depth beyond 64 bits",
       head.substr(0, head.find("1,")) + R"(9223372036854775808,"outline":[)" + tail,
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"start of three integers",
       with_span(R"({"wall":"a","start_twice_nm":[1,2,3],"support":{"kind":"line"}})"),
       "trailing characters"},
      {"start of one integer",
       with_span(R"({"wall":"a","start_twice_nm":[1],"support":{"kind":"line"}})"),
       "invalid length 1, expected an array of length 2"},
      {"start with fractions",
       with_span(R"({"wall":"a","start_twice_nm":[1.5,2.5],"support":{"kind":"line"}})"),
       "invalid type: floating point `1.5`, expected i64"},
      {"line with a clockwise key",
       with_span(
           R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"line","clockwise":true}})"),
       "unknown field `clockwise`, there are no fields"},
      {"arc with an extra key",
       with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"arc","numerators":)"
                 R"(["1","2"],"denominator":"1","clockwise":true,"radius":"3"}})"),
       "unknown field `radius`, expected one of `numerators`, `denominator`, `clockwise`"},
      {"arc without clockwise",
       with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"arc","numerators":)"
                 R"(["1","2"],"denominator":"1"}})"),
       "missing field `clockwise`"},
      {"numerators as numbers",
       with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"arc","numerators":)"
                 R"([1,2],"denominator":"1","clockwise":true}})"),
       "invalid type: integer `1`, expected a string"},
      {"unknown kind",
       with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"circle"}})"),
       "unknown variant `circle`, expected `line` or `arc`"},
      {"support without kind", with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{}})"),
       "missing field `kind`"},
      {"null wall", with_span(R"({"wall":null,"start_twice_nm":[1,2],"support":{"kind":"line"}})"),
       "invalid type: null, expected a string"},
      {"clockwise as a string",
       with_span(R"({"wall":"a","start_twice_nm":[1,2],"support":{"kind":"arc","numerators":)"
                 R"(["1","2"],"denominator":"1","clockwise":"true"}})"),
       "invalid type: string \"true\", expected a boolean"},
      {"outline as an object", head.substr(0, head.size() - 1) + "{}" + tail.substr(1),
       "invalid type: map, expected a sequence"},
      {"trailing characters", std::string(kSampleText) + "x", "trailing characters"},
      {"two records", std::string(kSampleText) + std::string(kSampleText), "trailing characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = deserialize_boundary(c.text);
    ASSERT_FALSE(b.has_value());
    // Only the message is compared; text() is printed to help when a case fails.
    EXPECT_EQ(b.error().message, c.message) << b.error().text();
  }
}

TEST(DeserializeBoundary, EveryPrefixIsRefused) {
  // The bound leaves out the full length, which is the one accepted text, and n = 0 covers empty
  // input. The final brace closes the outer object, so each shorter text is incomplete, even where
  // the cut falls right after a complete inner value.
  for (std::size_t n = 0; n < kSampleText.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(deserialize_boundary(kSampleText.substr(0, n)).has_value());
  }
}

TEST(NestedParts, SpanAndSupportAlone) {
  const ResolvedSpan span = arc("bow", 20, -3, "5", "-7", "2", true);
  platform::JsonWriter writer;
  write_resolved_span(writer, span);
  const std::string text = writer.take();
  EXPECT_EQ(text, R"({"wall":"bow","start_twice_nm":[20,-3],"support":{"kind":"arc","numerators":)"
                  R"(["5","-7"],"denominator":"2","clockwise":true}})");
  // value() throws when the reader refused the text, which GoogleTest reports as a failure of this
  // test.
  EXPECT_EQ(deserialize_resolved_span(text).value(), span);

  // A second writer is used so that the support's text does not follow the span's.
  platform::JsonWriter support_writer;
  write_support(support_writer, Support{Support::Line{}});
  EXPECT_EQ(support_writer.text(), R"({"kind":"line"})");
  // A line has no fields beyond its kind, so its list form holds that single value.
  EXPECT_EQ(deserialize_support(R"(["line"])").value(), Support{Support::Line{}});
}

}  // namespace
}  // namespace hv::curves
