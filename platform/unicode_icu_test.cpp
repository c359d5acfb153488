#include "platform/unicode_icu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hv::platform {
namespace {

TEST(UnicodeIcu, DecodesEveryByteOnce) {
  // An overlong form, a lone continuation byte and a truncated sequence are one invalid
  // character per byte; the well-formed characters around them keep their offsets.
  const std::string text = "a\xc0\xaf\x80µ\xe2\x82";
  const std::vector<Utf8Char> chars = decode_utf8(text);
  std::vector<std::size_t> offsets;
  std::vector<bool> valid;
  std::size_t total = 0;
  for (const Utf8Char& c : chars) {
    offsets.push_back(c.offset);
    valid.push_back(c.valid);
    total += c.length;
  }
  EXPECT_EQ(offsets, (std::vector<std::size_t>{0, 1, 2, 3, 4, 6, 7}));
  EXPECT_EQ(valid, (std::vector<bool>{true, false, false, false, true, false, false}));
  EXPECT_EQ(total, text.size());
  EXPECT_EQ(chars[4].code_point, U'\u00b5');
}

TEST(UnicodeIcu, PropertiesAndLowerCase) {
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_TRUE(is_white_space(U'\u0085'));
  EXPECT_FALSE(is_white_space(U'\u200b'));
  EXPECT_TRUE(is_alphabetic(U'\u00b5'));
  EXPECT_FALSE(is_alphabetic(U'\u00d7'));
  EXPECT_EQ(lower_case("INCHES"), "inches");
  EXPECT_EQ(lower_case("MM"), "mm");
  // Full lower-casing: the dotted capital I becomes two code points, a final sigma its own form.
  EXPECT_EQ(lower_case("\u0130"), "i\u0307");
  EXPECT_EQ(lower_case("\u039f\u03a3"), "\u03bf\u03c2");
  EXPECT_EQ(lower_case("A\xffZ"), "a\xffz");
}

}  // namespace
}  // namespace hv::platform
