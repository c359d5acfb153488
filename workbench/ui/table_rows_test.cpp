/*
 * Checks the table by what it records: drawn renders it for one pass in a headless window and
 * returns the registry's labels, which the test compares, order included, with the expected
 * header, data and placeholder texts.
 */
#include "workbench/ui/table_rows.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"

namespace hv::ui {
namespace {

// The cells' labels of one frame with the table, in drawing order.
std::vector<std::string> drawn(const std::vector<std::vector<std::string>>& rows) {
  desktop::HeadlessWindow window;
  apply_style();
  AccessibilityRegistry registry;
  struct App final : desktop::WindowApp {
    // Both members are references, so the rows and the registry must outlive the app; here they
    // are declared before it.
    const std::vector<std::vector<std::string>>& rows;
    AccessibilityRegistry& registry;
    App(const std::vector<std::vector<std::string>>& r, AccessibilityRegistry& g) : rows(r), registry(g) {}
    void logic_pass(desktop::WindowPass&) override {}
    void frame_pass(desktop::WindowPass&) override {
      registry.clear();
      ImGui::Begin("table");
      table_rows("##parts", {"Part", "Revision"}, rows, make_palette(false), registry);
      ImGui::End();
    }
  } app(rows, registry);
  window.run_pass(app);
  std::vector<std::string> out;
  for (const auto& c : registry.controls()) out.push_back(c.label);
  return out;
}

TEST(TableRows, HeaderThenRowsOrNone) {
  EXPECT_EQ(drawn({}), (std::vector<std::string>{"Part", "Revision", "none"}));
  // The one-text row "Pin" adds a single label, giving five labels for three rows of two columns.
  EXPECT_EQ(drawn({{"Bracket", "r3"}, {"Pin"}}),
            (std::vector<std::string>{"Part", "Revision", "Bracket", "r3", "Pin"}));
}

}  // namespace
}  // namespace hv::ui
