/*
 * Checks the hand-written UTF-8 helpers in two ways: the white space table against ICU over the
 * whole code space, and decoding, validity and trimming against tables of literal cases. Each
 * table row carries a name that SCOPED_TRACE prints when it fails.
 */
#include "platform/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>

namespace hv::platform {
namespace {

TEST(Unicode, WhiteSpaceMatchesIcuOverEveryCodePoint) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool icu = u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
    // ASSERT stops at the first mismatch instead of reporting up to a million of them.
    ASSERT_EQ(is_white_space(c), icu) << "U+" << std::hex << static_cast<unsigned>(c);
    if (icu) ++count;
  }
  // Pins the size of the set, so an ICU whose White_Space set has grown together with the table
  // still shows up here.
  EXPECT_EQ(count, 25);
}

TEST(Unicode, DecodeTable) {
  struct Case {
    const char* name;
    std::string text;
    char32_t code_point;
    std::size_t length;
    bool valid;
  };
  // The invalid rows reach different checks in the decoder. ED A0 80 assembles to 0xD800, a
  // surrogate, and F4 90 80 80 to 0x110000, one past the last code point; 0x28 is no continuation
  // byte, and E3 80 lacks its third byte.
  const Case cases[] = {
      {"ascii", "a", U'a', 1, true},
      {"two bytes", "\xc3\xa9", 0xE9, 2, true},
      {"three bytes", "\xe3\x80\x80", 0x3000, 3, true},
      {"four bytes", "\xf0\x9f\x98\x80", 0x1F600, 4, true},
      {"lone continuation", "\x80", 0xFFFD, 1, false},
      {"overlong slash", "\xc0\xaf", 0xFFFD, 1, false},
      {"surrogate", "\xed\xa0\x80", 0xFFFD, 1, false},
      {"above the last code point", "\xf4\x90\x80\x80", 0xFFFD, 1, false},
      {"cut short", "\xe3\x80", 0xFFFD, 1, false},
      {"bad continuation", "\xc3\x28", 0xFFFD, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = decode_utf8_at(c.text, 0);
    EXPECT_EQ(d.code_point, c.code_point);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.valid, c.valid);
  }
}

TEST(Unicode, ValidityAndTrimming) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    std::string trimmed;
  };
  // Bytes that do not decode count as content when trimming, so the cut-short E3 80 at the end of
  // a text is kept.
  const Case cases[] = {
      {"empty", "", true, ""},
      {"only white space", " \t\n\u00a0\u3000", true, ""},
      {"both ends", "\u00a0\u2028 a b \r\n", true, "a b"},
      {"inner white space kept", "a\u00a0b", true, "a\u00a0b"},
      {"invalid byte is not white space", " \xff ", false, "\xff"},
      {"invalid inside", "ab\xc3(", false, "ab\xc3("},
      {"cut short at the end", "ok\xe3\x80", false, "ok\xe3\x80"},
      {"next line is white space", "\u0085x\u0085", true, "x"},
      {"no-break zero width is not", "\ufeffx", true, "\ufeffx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

}  // namespace
}  // namespace hv::platform
