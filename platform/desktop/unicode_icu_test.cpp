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

}  // namespace
}  // namespace hv::desktop
