#include "workbench/ui/text_styles.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

float width_of(ImFont& font, std::string_view s) {
  return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
}

TEST(BreakAtSpaces, BreaksOnlyAtSpacesAndEveryLineFitsUnlessItIsOneWord) {
  desktop::HeadlessWindow window;
  apply_style();
  ImGui::GetIO().Fonts->Build();
  ImFont& font = *text_style_font(TextStyle::body);
  struct Row {
    std::string text;
    float width;
  };
  const Row rows[] = {
      // The width of "Depth 1,000," cuts inside the number if punctuation may end a line.
      {"Depth 1,000,000 mm is the largest", width_of(font, "Depth 1,000,")},
      {"Out of range: from -1,000,000 to 1,000,000 mm (the worker's coordinate limit).",
       width_of(font, "Out of range: from -1,000,")},
      {"a word-longer-than-the-line stays whole", width_of(font, "a word")},
      {"first line\nsecond line that is long", width_of(font, "second line")},
      {"fits", 500},
      {"", 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string broken = break_at_spaces(row.text, font, row.width);
    // Only spaces became breaks: the text's own breaks and every word are kept.
    ASSERT_EQ(broken.size(), row.text.size());
    for (std::size_t i = 0; i < broken.size(); ++i) {
      if (broken[i] != row.text[i]) {
        EXPECT_EQ(broken[i], '\n');
        EXPECT_EQ(row.text[i], ' ');
      }
    }
    std::size_t start = 0;
    while (start <= broken.size()) {
      const std::size_t end = std::min(broken.find('\n', start), broken.size());
      const std::string_view line = std::string_view(broken).substr(start, end - start);
      if (line.find(' ') != std::string_view::npos) {
        EXPECT_LE(width_of(font, line), row.width) << line;
      }
      start = end + 1;
    }
  }
  EXPECT_EQ(break_at_spaces("Depth 1,000,000 mm", font, width_of(font, "Depth 1,000,")),
            "Depth\n1,000,000\nmm");
}

}  // namespace
}  // namespace hv::ui
