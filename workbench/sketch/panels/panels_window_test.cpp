// The part panels in a real window on a private Xvfb display, taken with ImageMagick's
// `import -window root`: the status line of the details in the success colour while the result
// is current and in the warning colour once it is stale.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_display.hpp"
#include "workbench/sketch/panels/internal/panels_testing.hpp"
#include "workbench/ui/style.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Shot {
  std::string line;
  std::optional<ui::Rect> rect;  // the status line's, in screen pixels
  std::optional<std::string> rgb;
};

// The pixels of the rectangle that are exactly each colour.
struct Counts {
  int success = 0;
  int warning = 0;
};
Counts count_colours(const std::string& rgb, const ui::Rect& r) {
  Counts c;
  for (int y = static_cast<int>(r.y0); y < static_cast<int>(r.y1); ++y) {
    for (int x = static_cast<int>(r.x0); x < static_cast<int>(r.x1); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)) * 3;
      const auto px = [&](std::size_t i) { return static_cast<unsigned char>(rgb[at + i]); };
      if (px(0) == 35 && px(1) == 120 && px(2) == 62) ++c.success;
      if (px(0) == 154 && px(1) == 91 && px(2) == 0) ++c.warning;
    }
  }
  return c;
}

TEST(PartPanels, StatusLineColoursOnScreen) {
  platform::testing::VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
  session::Session s = probed_session();
  open_box(s);
  settle(s);
  ASSERT_TRUE(s.displayed.has_value());

  const std::string title = "Part panels check";
  std::vector<Shot> shots{{"Current · revision 1", {}, {}},
                          {"Stale · showing revision 1; revision 2 computing", {}, {}}};
  desktop::WindowSettings settings;
  settings.title = settings.class_name = settings.app_name = title;
  settings.width = settings.min_width = 1100;
  settings.height = settings.min_height = 720;
  settings.clear_colour = {0xf7, 0xf8, 0xfa, 0xff};
  const auto ran = desktop::run_window(settings, [&] {
    ui::apply_style();
    ui::apply_theme(false);
    auto host = std::make_unique<PanelsHost>(s);
    PanelsHost* h = host.get();
    int passes = 0;
    std::size_t shot = 0;
    std::optional<platform::testing::VirtualDisplay::Window> window;
    h->script = [&, h, passes, shot, window](desktop::WindowPass& pass) mutable {
      pass.request_repaint_after(0.02);
      if (++passes < 12) return;
      if (!window) window = display.find(title);
      if (!window || shot == shots.size()) {
        pass.close = true;
        return;
      }
      // The previous frame drew what the registry holds: the shot's line must be in it.
      const auto line = h->registry.find(shots[shot].line);
      if (!line) return;
      shots[shot].rect = ui::Rect{line->rect.x0 + static_cast<float>(window->x),
                                  line->rect.y0 + static_cast<float>(window->y),
                                  line->rect.x1 + static_cast<float>(window->x),
                                  line->rect.y1 + static_cast<float>(window->y)};
      shots[shot].rgb = display.tool({"/usr/bin/import", "-window", "root", "-depth", "8", "rgb:-"});
      ++shot;
      passes = 0;
      // The next revision, its job queued and not answered: the result is stale.
      if (shot == 1) (void)s.apply_part_edit(sketch::part_edit::SetDepth{{15 * kMm}});
    };
    return host;
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(shots[i].line);
    ASSERT_TRUE(shots[i].rect.has_value());
    ASSERT_TRUE(shots[i].rgb.has_value());
    ASSERT_EQ(shots[i].rgb->size(), static_cast<std::size_t>(kScreenWidth * kScreenHeight * 3));
    const Counts c = count_colours(*shots[i].rgb, *shots[i].rect);
    if (i == 0) {
      EXPECT_GT(c.success, 0);
      EXPECT_EQ(c.warning, 0);
    } else {
      EXPECT_GT(c.warning, 0);
      EXPECT_EQ(c.success, 0);
    }
  }
}

}  // namespace
}  // namespace hv::panels
