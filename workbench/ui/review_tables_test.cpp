/*
 * Checks when Enter in a path field counts as a submission, how wide a label is measured and what
 * trimming removes from a typed path. Input is fed frame by frame to a headless window, and each
 * frame adds one result.
 */
#include "workbench/ui/review_tables.hpp"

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

using testing::HostApp;
using testing::run_frames;

TEST(ReviewTables, SubmittedWithEnter) {
  desktop::HeadlessWindow window(600, 200);
  apply_style();
  HostApp app;
  std::string buffer;
  std::vector<bool> submitted;
  ImVec2 field;
  app.draw = [&] {
    path_field(buffer, "/path/model.json", 300);
    // This line and the next read the last item, so both must stand before the button is drawn.
    field = ImGui::GetItemRectMin();
    submitted.push_back(submitted_with_enter());
    ImGui::Button("elsewhere");
  };
  // One frame lays the field out, so that its position is known before the pointer is aimed at it.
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
  // The field keeps the typed spaces; only trimmed_path removes them.
  EXPECT_EQ(buffer, " /tmp/a.json ");
  EXPECT_EQ(trimmed_path(buffer), "/tmp/a.json");
  // Leaving the field by a click elsewhere is no submission.
  press(3, [&](int i) {
    window.set_pointer(at.x, at.y);
    window.set_mouse_button(0, i == 1);
  });
  EXPECT_EQ(press(4,
                  [&](int i) {
                    // 200 points lower is clear of the field, and no Enter comes with the click.
                    window.set_pointer(at.x, at.y + 200);
                    window.set_mouse_button(0, i == 1);
                  }),
            (std::vector<bool>{false, false, false, false}));
}

TEST(ReviewTables, LabelWidthAndTrimmedPath) {
  desktop::HeadlessWindow window(600, 200);
  apply_style();
  HostApp app;
  float got = 0;
  float text = 0;
  app.draw = [&] {
    got = label_width("Review");
    ImFont* font = text_style_font(TextStyle::body);
    text = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, "Review").x;
  };
  run_frames(window, app, 1);
  // With a width of 0 the next check would pass on the spacing alone.
  EXPECT_GT(text, 0);
  EXPECT_FLOAT_EQ(got, text + 2 * 6);  // the item spacing is 6 points
  // The bytes c2 a0 are a no-break space, which trimming only ASCII spaces would leave; the space
  // inside the path stays.
  EXPECT_EQ(trimmed_path("\t\xc2\xa0/a b/c.json \n"), "/a b/c.json");
  EXPECT_EQ(trimmed_path("   "), "");
}

}  // namespace
}  // namespace hv::ui
