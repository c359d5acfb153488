/*
 * Checks quoted_text against a table of exact results.
 */
#include "platform/quoted.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hv::platform {
namespace {

TEST(Quoted, Table) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // C2 85 is one control character, U+0085, and is escaped as a code point; the lone 80 is escaped
  // as a byte. The explicit length 3 keeps the text from ending at its NUL.
  const Case cases[] = {
      {"", "\"\""},
      {"https://a.test/x", "\"https://a.test/x\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"\xc2\x85", "\"\\u{85}\""},
      {"caf\xc3\xa9 \xe3\x80\x80", "\"caf\xc3\xa9 \xe3\x80\x80\""},
      {"a\x80z", "\"a\\x80z\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(quoted_text(c.text), c.expected);
  }
}

}  // namespace
}  // namespace hv::platform
