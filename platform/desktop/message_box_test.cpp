#include "platform/desktop/message_box.hpp"

#include <gtest/gtest.h>

namespace hv::desktop {
namespace {

TEST(MessageBoxText, WrapsAtSpacesWithinTheColumns) {
  struct Row {
    const char* text;
    std::size_t columns;
    const char* wrapped;
  };
  const Row rows[] = {
      {"", 10, ""},
      {"short", 10, "short"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"one two three", 7, "one two\nthree"},
      // A word longer than the line stands alone rather than being cut.
      {"a reallylongword b", 6, "a\nreallylongword\nb"},
      // The text's own breaks stay; runs of spaces become one.
      {"first line\nsecond  line", 40, "first line\nsecond line"},
      // Columns count characters, not bytes: "µm" is two.
      {"1 µm 2 µm 3 µm", 9, "1 µm 2 µm\n3 µm"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(wrap_box_text(row.text, row.columns), row.wrapped);
  }
}

}  // namespace
}  // namespace hv::desktop
