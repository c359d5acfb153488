// The panels in a real window on a private Xvfb display, taken with ImageMagick's
// `import -window root`: the details' status line in the success colour while the result is
// current and in the warning colour once it is stale; the sketch panel's notice in the error
// colour for a refusal and in the warning colour otherwise; and a picture of the bracket's
// relations for a person to look at.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_display.hpp"
#include "workbench/sketch/panels/testing/panels_testing.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/style.hpp"

namespace hv::panels {
namespace {

using namespace hv::panels::testing;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// One screenshot: the registry label whose rectangle is looked at, and the change made to the
// panels before it.
struct Step {
  std::string label;
  std::function<void(PanelsHost&)> before;
};
struct Shot {
  std::optional<ui::Rect> rect;  // the label's, in screen pixels
  std::optional<std::string> rgb;
};

// Opens the host in a real window and takes one shot per step once the step's label is drawn.
// `picture`, when given, also keeps the last frame as that PNG file.
std::vector<Shot> shoot(const platform::testing::VirtualDisplay& display, session::Session& s,
                        const std::function<void(PanelsHost&)>& setup, std::vector<Step> steps,
                        std::optional<std::string> picture = std::nullopt) {
  const std::string title = "Part panels check";
  std::vector<Shot> shots(steps.size());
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
    setup(*h);
    if (!steps.empty() && steps[0].before) steps[0].before(*h);
    int passes = 0;
    std::size_t shot = 0;
    std::optional<platform::testing::VirtualDisplay::Window> window;
    h->script = [&, h, passes, shot, window](desktop::WindowPass& pass) mutable {
      pass.request_repaint_after(0.02);
      if (++passes < 12) return;
      if (!window) window = display.find(title);
      if (!window || shot == steps.size()) {
        pass.close = true;
        return;
      }
      // The previous frame drew what the registry holds: the step's label must be in it.
      const auto line = h->registry.find(steps[shot].label);
      if (!line) return;
      const auto wx = static_cast<float>(window->x);
      const auto wy = static_cast<float>(window->y);
      shots[shot].rect = ui::Rect{line->rect.x0 + wx, line->rect.y0 + wy, line->rect.x1 + wx,
                                  line->rect.y1 + wy};
      shots[shot].rgb =
          display.tool({"/usr/bin/import", "-window", "root", "-depth", "8", "rgb:-"});
      if (picture && shot + 1 == steps.size()) {
        (void)display.tool({"/usr/bin/import", "-window", window->id, *picture});
      }
      ++shot;
      passes = 0;
      if (shot < steps.size() && steps[shot].before) steps[shot].before(*h);
    };
    return host;
  });
  EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error());
  return shots;
}

// The pixels of the rectangle that are exactly the colour.
int count_colour(const Shot& shot, ui::Rgba c) {
  int n = 0;
  if (!shot.rgb || !shot.rect ||
      shot.rgb->size() != static_cast<std::size_t>(kScreenWidth * kScreenHeight * 3)) {
    ADD_FAILURE() << "no screenshot";
    return 0;
  }
  const std::string& rgb = *shot.rgb;
  const ui::Rect& r = *shot.rect;
  for (int y = static_cast<int>(r.y0); y < static_cast<int>(r.y1); ++y) {
    for (int x = static_cast<int>(r.x0); x < static_cast<int>(r.x1); ++x) {
      const std::size_t at =
          (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)) * 3;
      const auto px = [&](std::size_t i) { return static_cast<unsigned char>(rgb[at + i]); };
      if (px(0) == c.r && px(1) == c.g && px(2) == c.b) ++n;
    }
  }
  return n;
}

// The shot's rectangle holds pixels of exactly `has` and none of `lacks`.
void expect_colour_only(const Shot& shot, ui::Rgba has, ui::Rgba lacks) {
  EXPECT_GT(count_colour(shot, has), 0);
  EXPECT_EQ(count_colour(shot, lacks), 0);
}

constexpr ui::Rgba kSuccess{35, 120, 62, 255};
constexpr ui::Rgba kWarning{152, 90, 0, 255};
constexpr ui::Rgba kError{179, 48, 42, 255};

struct DisplayFixture {
  platform::testing::VirtualDisplay display;
  DisplayFixture() {
    EXPECT_FALSE(display.name().empty()) << "Xvfb did not start";
    EXPECT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
  }
};

TEST(PartPanels, StatusLineColoursOnScreen) {
  DisplayFixture d;
  session::Session s = probed_session();
  open_box(s);
  settle(s);
  ASSERT_TRUE(s.displayed().has_value());
  const auto shots = shoot(
      d.display, s, [](PanelsHost&) {},
      {{"Current · revision 1", nullptr},
       {"Stale · showing revision 1; revision 2 computing",
        // The next revision, its job queued and not answered: the result is stale.
        [&](PanelsHost&) { (void)s.edit(sketch::part_edit::SetDepth{{15 * kMm}}); }}});
  ASSERT_EQ(shots.size(), 2u);
  expect_colour_only(shots[0], kSuccess, kWarning);
  expect_colour_only(shots[1], kWarning, kSuccess);
}

TEST(SketchPanel, NoticeColoursOnScreen) {
  DisplayFixture d;
  session::Session s = probed_session();
  const auto shots = shoot(
      d.display, s,
      [](PanelsHost& h) {
        h.sketch_editor = sketch::open_sketch_editor({}, 0, sketch::SketchTool::select);
      },
      {{"Sketch message",
        [](PanelsHost& h) {
          h.sketch_editor->notice = "Refused, nothing changed: the rectangle would leave the "
                                    "sketch's limits.";
        }},
       {"Sketch message", [](PanelsHost& h) {
          h.sketch_editor->notice = "Nothing moved: its relations hold that point where it is.";
        }}});
  ASSERT_EQ(shots.size(), 2u);
  expect_colour_only(shots[0], kError, kWarning);
  expect_colour_only(shots[1], kWarning, kError);
}

// For a person: the bracket with its bores in the relations view, kept beside the build.
TEST(SketchPanel, BracketRelationsPicture) {
  DisplayFixture d;
  session::Session s = probed_session();
  const auto bracket = sketch::dimensioned_bracket_with_holes();
  ASSERT_TRUE(bracket.has_value());
  std::filesystem::create_directories(HV_ARTIFACT_DIR);
  const std::string picture = std::string(HV_ARTIFACT_DIR) + "/sketch-panel-bracket-relations.png";
  std::filesystem::remove(picture);
  const auto shots = shoot(
      d.display, s,
      [&](PanelsHost& h) {
        h.left = {0, 0, 320, 720};
        h.details = {320, 700, 321, 701};
        h.sketch_editor =
            sketch::open_sketch_editor(*bracket, bracket->last_id, sketch::SketchTool::select);
        h.sketch_editor->relations_view = true;
      },
      {{"Free axes", nullptr}}, picture);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
}

}  // namespace
}  // namespace hv::panels
