#include "platform/desktop/unicode_icu.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hv::desktop {
namespace {

TEST(UnicodeIcu, PropertiesAndLowerCase) {
  EXPECT_TRUE(is_alphabetic(U'\u00b5'));
  EXPECT_FALSE(is_alphabetic(U'\u00d7'));
  EXPECT_EQ(lower_case("INCHES"), "inches");
  EXPECT_EQ(lower_case("MM"), "mm");
  // Full lower-casing: the dotted capital I becomes two code points, a final sigma its own form.
  EXPECT_EQ(lower_case("\u0130"), "i\u0307");
  EXPECT_EQ(lower_case("\u039f\u03a3"), "\u03bf\u03c2");
  EXPECT_EQ(lower_case("A\xffZ"), "a\xffz");
}

TEST(UnicodeIcu, UpperCase) {
  struct Case {
    const char* text;
    const char* upper;
  };
  const Case cases[] = {
      {"the", "THE"},
      {"\u00df", "SS"},                  // full upper-casing: sharp s becomes two letters
      {"\u0390", "\u0399\u0308\u0301"},  // one code point becomes three, 2 bytes become 6
      {"\ufb03", "FFI"},                 // a ligature
      {"\u00e9t\u00e9", "\u00c9T\u00c9"},
      {"a\xffz", "A\xffZ"},  // a byte that does not decode is kept
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(upper_case(c.text), c.upper);
  }
}

}  // namespace
}  // namespace hv::desktop
