#include "workbench/ui/text_styles.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"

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
      {"a wordlongerthantheline stays whole", width_of(font, "a word")},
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

// A word wider than the line by itself is broken after a hyphen, never inside its numbers.
TEST(BreakAtSpaces, AWordWiderThanTheLineBreaksAfterAHyphen) {
  desktop::HeadlessWindow window;
  apply_style();
  ImGui::GetIO().Fonts->Build();
  ImFont& font = *text_style_font(TextStyle::body);
  const std::string id = "D-1766800000000000000-4242-001";
  struct Row {
    std::string text;
    float width;
    std::string expected;
  };
  const Row rows[] = {
      {"Part " + id, width_of(font, "D-1766800000000000000-42"),
       "Part\nD-1766800000000000000-\n4242-001"},
      {"Part " + id, width_of(font, "D-1766800000000000000-4242-0"),
       "Part\nD-1766800000000000000-4242-\n001"},
      {"Part " + id, width_of(font, "Part " + id), "Part " + id},
      // A rest whose first piece is wider than the line is left whole for the toolkit.
      {id, width_of(font, "D-17668"), "D-\n1766800000000000000-4242-001"},
      {"https://parts.test/bracket-12", width_of(font, "https://parts.test/"),
       "https://parts.test/bracket-12"},
      // A leading or final hyphen is no place to break.
      {"-17668000000-", width_of(font, "-1766"), "-17668000000-"},
      {"abcdefghijklmnop", width_of(font, "abc"), "abcdefghijklmnop"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(break_at_spaces(row.text, font, row.width), row.expected);
  }
}

// A tooltip and a table are each settled a few frames after they first show, and then no longer
// ask for frames of their own.
TEST(ToolkitSettling, NewTooltipsAndTablesAskForTheFramesThatSettleThem) {
  struct Row {
    const char* name;
    std::function<void()> draw;
  };
  const Row rows[] = {
      {"a tooltip",
       [] {
         ImGui::BeginTooltip();
         ImGui::TextUnformatted("A tooltip whose size is measured first");
         ImGui::EndTooltip();
       }},
      {"a table",
       [] {
         if (ImGui::BeginTable("t", 2, ImGuiTableFlags_SizingFixedFit)) {
           ImGui::TableNextRow();
           ImGui::TableNextColumn();
           ImGui::TextUnformatted("Revision");
           ImGui::TableNextColumn();
           ImGui::TextUnformatted("Approved by the owner");
           ImGui::EndTable();
         }
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    desktop::HeadlessWindow window;
    testing::HostApp app;
    bool drawn = false;
    std::vector<bool> settling;
    app.draw = [&] {
      if (drawn) row.draw();
      settling.push_back(toolkit_settling());
    };
    testing::run_frames(window, app, 3);
    drawn = true;
    testing::run_frames(window, app, 8);
    ASSERT_EQ(settling.size(), 11u);
    // The host alone has settled; the new item asks for at least one frame, then stops.
    EXPECT_FALSE(settling[2]);
    EXPECT_TRUE(settling[3]);
    EXPECT_FALSE(settling.back());
  }
}

}  // namespace
}  // namespace hv::ui
