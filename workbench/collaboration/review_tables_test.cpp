#include "workbench/collaboration/review_tables.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/virtual_display.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/viewport/testdata/golden.hpp"

namespace hv::collaboration {
namespace {

// Runs `draw` once per pass inside a plain host window; `between` runs before each pass with the
// pass number, to script the pointer and keys.
struct HostApp : desktop::WindowApp {
  std::function<void()> draw;
  void logic_pass(desktop::WindowPass&) override {}
  void frame_pass(desktop::WindowPass&) override {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
    draw();
    ImGui::End();
  }
};

void run_frames(desktop::HeadlessWindow& window, HostApp& app, int frames,
                const std::function<void(int)>& between = {}) {
  for (int i = 0; i < frames; ++i) {
    if (between) between(i);
    window.advance_time(1.0 / 60);
    window.run_pass(app);
  }
}

const TableRow kRow = {"pin", "diameter", "8 mm", "8 mm", "8.2 mm"};

struct ColumnWidths {
  float a = 0;
  float b = 0;
  ImVec2 border;  // the right border of table A's first column, inside its body
};

TEST(ReviewTextsTables, TablesWithOtherTitlesKeepTheirOwnWidths) {
  desktop::HeadlessWindow window(900, 600);
  ui::apply_style();
  HostApp app;
  ColumnWidths widths;
  const std::vector<TableRow> rows = {kRow, kRow};
  app.draw = [&] {
    review_table("Table A", kChangedDimensionsColumns, rows);
    review_table("Table B", kChangedDimensionsColumns, rows);
    ImGuiTable* a = ImGui::TableFindByID(ImGui::GetID("Table A"));
    ImGuiTable* b = ImGui::TableFindByID(ImGui::GetID("Table B"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    widths.a = a->Columns[0].WidthGiven;
    widths.b = b->Columns[0].WidthGiven;
    widths.border = {a->Columns[0].MaxX, a->OuterRect.Max.y - 4};
  };
  run_frames(window, app, 3);
  const ColumnWidths before = widths;
  EXPECT_FLOAT_EQ(before.a, before.b);

  // Drag the border 60 points to the right.
  run_frames(window, app, 8, [&](int i) {
    const float x = before.border.x + (i >= 3 ? 60.0f : 0.0f);
    window.set_pointer(x, before.border.y);
    window.set_mouse_button(0, i >= 1 && i < 6);
  });
  EXPECT_NEAR(widths.a, before.a + 60, 1.0f);
  EXPECT_FLOAT_EQ(widths.b, before.b);
}

TEST(ReviewTextsTables, SubmittedWithEnter) {
  desktop::HeadlessWindow window(600, 200);
  ui::apply_style();
  HostApp app;
  std::string buffer;
  std::vector<bool> submitted;
  ImVec2 field;
  app.draw = [&] {
    path_field(buffer, "/path/model.json", 300);
    field = ImGui::GetItemRectMin();
    submitted.push_back(submitted_with_enter());
    ImGui::Button("elsewhere");
  };
  run_frames(window, app, 1);
  const ImVec2 at{field.x + 10, field.y + 5};

  const auto press = [&](int frames, const std::function<void(int)>& step) {
    submitted.clear();
    run_frames(window, app, frames, step);
    return submitted;
  };
  // Enter while the field is not active submits nothing.
  EXPECT_EQ(press(3, [&](int i) { window.set_key(ImGuiKey_Enter, i == 1); }),
            (std::vector<bool>{false, false, false}));
  // Click into the field, type, then Enter: true in the frame of the press only.
  press(3, [&](int i) {
    window.set_pointer(at.x, at.y);
    window.set_mouse_button(0, i == 1);
  });
  window.add_text(" /tmp/a.json ");
  EXPECT_EQ(press(4, [&](int i) { window.set_key(ImGuiKey_Enter, i == 2); }),
            (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(buffer, " /tmp/a.json ");
  EXPECT_EQ(trimmed_path(buffer), "/tmp/a.json");
  // Leaving the field by a click elsewhere is no submission.
  press(3, [&](int i) {
    window.set_pointer(at.x, at.y);
    window.set_mouse_button(0, i == 1);
  });
  EXPECT_EQ(press(4,
                  [&](int i) {
                    window.set_pointer(at.x, at.y + 200);
                    window.set_mouse_button(0, i == 1);
                  }),
            (std::vector<bool>{false, false, false, false}));
}

TEST(ReviewTextsTables, LabelWidthAndTrimmedPath) {
  desktop::HeadlessWindow window(600, 200);
  ui::apply_style();
  HostApp app;
  float got = 0;
  float text = 0;
  app.draw = [&] {
    got = label_width("Review");
    ImFont* font = ui::text_style_font(ui::TextStyle::body);
    text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "Review").x;
  };
  run_frames(window, app, 1);
  EXPECT_GT(text, 0);
  EXPECT_FLOAT_EQ(got, text + 2 * 6);  // the item spacing is 6 points
  EXPECT_EQ(trimmed_path("\t\xc2\xa0/a b/c.json \n"), "/a b/c.json");
  EXPECT_EQ(trimmed_path("   "), "");
}

// A review of the hinge: the pin grows from 7.8 to 8.2 mm against a head that kept the base, and
// its declared fit in the 8 mm bore then fails.
ReviewView fixture_review() {
  using project::Shape;
  ReviewView view;
  view.changes = {
      {"b", Shape::Block{10000, 10000, 5000}, Shape::Block{10000, 10000, 5000},
       Shape::Block{10000, 10000, 5000}},
      {"p", Shape::Pin{7800, 20000}, Shape::Pin{7800, 20000}, Shape::Pin{8200, 20500}},
      {"a", Shape::Plate{40000, 30000, 8000, 8000}, Shape::Plate{40000, 30000, 8000, 8100},
       Shape::Plate{40000, 30000, 8000, 8100}},
  };
  view.result_interfaces = {{{"p", "a", 100}, 8200, 8100}, {{"q", "a", 50}, 7990, 8100}};
  return view;
}

// The three sections in a real window; a few frames after it opened the screenshot is taken.
class ShotApp : public desktop::WindowApp {
 public:
  ShotApp(const platform::testing::VirtualDisplay& display, std::optional<std::string>& shot)
      : display_(display), shot_(shot) {}
  void logic_pass(desktop::WindowPass& pass) override {
    if (frames_ < 4) {
      pass.request_repaint();
      return;
    }
    const auto w = display_.find(kTitle);
    if (w) shot_ = display_.tool({"/usr/bin/import", "-window", w->id, "-depth", "8", "rgb:-"});
    pass.close = true;
  }
  void frame_pass(desktop::WindowPass&) override {
    ++frames_;
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("review", nullptr, ImGuiWindowFlags_NoDecoration);
    const ReviewView view = fixture_review();
    changed_dimensions_table(view);
    interfaces_table(kResultInterfacesTitle, view.result_interfaces);
    review_limits_section();
    ImGui::End();
  }
  static constexpr const char* kTitle = "review sections";

 private:
  const platform::testing::VirtualDisplay& display_;
  std::optional<std::string>& shot_;
  int frames_ = 0;
};

TEST(ReviewTextsWindow, ReviewSectionsUnderX) {
  platform::testing::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  // The window of this process opens on the private display alone.
  ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
  // The pointer rests outside the window, so nothing shows a hover.
  ASSERT_TRUE(display.tool({"/usr/bin/xdotool", "mousemove", "0", "0"}).has_value());
  constexpr int kWidth = 720;
  constexpr int kHeight = 256;
  desktop::WindowSettings settings;
  settings.title = ShotApp::kTitle;
  settings.class_name = "review-sections";
  settings.app_name = "review sections";
  settings.width = settings.min_width = kWidth;
  settings.height = settings.min_height = kHeight;
  settings.clear_colour = {0xf7, 0xf8, 0xfa, 0xff};
  std::optional<std::string> shot;
  const auto ran = desktop::run_window(settings, [&] {
    ui::apply_style();
    ui::apply_theme(false);
    return std::make_unique<ShotApp>(display, shot);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  ASSERT_TRUE(shot.has_value()) << "no screenshot of the window";
  ASSERT_EQ(shot->size(), std::size_t{kWidth} * kHeight * 3);

  viewport::golden::PamImage image{kWidth, kHeight, {}};
  image.rgba.reserve(shot->size() / 3 * 4);
  for (std::size_t i = 0; i < shot->size(); i += 3) {
    image.rgba.insert(image.rgba.end(), shot->begin() + static_cast<std::ptrdiff_t>(i),
                      shot->begin() + static_cast<std::ptrdiff_t>(i + 3));
    image.rgba.push_back(0xff);
  }
  EXPECT_TRUE(viewport::golden::matches_golden_image(
      "review_sections", std::filesystem::path(HV_TEST_DATA) / "review_sections.pam", image));
}

}  // namespace
}  // namespace hv::collaboration
