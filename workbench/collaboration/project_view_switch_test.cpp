/*
 * Runs the header and the body switch together in headless frames and checks when the preview
 * replaces the tree. SwitchPanel starts from a state in which the switch is available, and each
 * test changes what it needs and runs more frames. The draw callback clears the registry, draws
 * the header, then calls project_view_switch, so the recorded controls and the switched flag
 * describe the latest frame. The tests cover the states that turn the preview off, a layout loaded
 * for another revision, and a click on the button.
 */
#include "workbench/collaboration/project_view_switch.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/channel.hpp"
#include "platform/desktop/window.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/testing/headless_host.hpp"

namespace hv::collaboration {
namespace {

// The id of the only revision in the panel's project. A layout loaded for this id matches the
// head.
const std::string kHead = "1111111111111111111111111111111111111111111111111111111111111111";

// The Project panel's header and body in headless frames, over a collaboration state whose
// service end the test holds (a request stays pending), with the switch available: the panel
// open on the owner's Tree tab and a project of one revision loaded.
struct SwitchPanel {
  // The draw callback set in the constructor captures this, so a SwitchPanel has to stay where it
  // was built.
  desktop::HeadlessWindow window{600, 300};
  ui::testing::HostApp app;
  ui::AccessibilityRegistry registry;
  ui::Palette palette = ui::make_palette(false);
  // Declared before collab, whose initializer moves an end out of each channel. The ends left here
  // keep a request unanswered.
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  CollabUi collab{"owner", "/w/project",
                  CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))};
  ProjectPanelFacts facts{true, true, true, false};
  viewport::AssemblyPreviewState preview;
  std::optional<bool> switched;  // what project_view_switch returned in the last frame
  int bodies = 0;                // frames in which the preview's body was drawn

  SwitchPanel() {
    ui::apply_style();
    collab.view = ProjectView{{{kHead, {}}}, {}};
    app.draw = [this] {
      // Without this, a button recorded in an earlier frame would still be found after it stopped
      // being drawn.
      registry.clear();
      project_panel_header([](std::uint8_t) { return true; }, facts, collab, preview, palette,
                           registry);
      switched = project_view_switch(facts, collab, preview, [this] {
        ++bodies;
        ImGui::TextUnformatted("preview body");
      });
    };
  }
  void frames(int n, const std::function<void(int)>& between = {}) {
    ui::testing::run_frames(window, app, n, between);
  }
  // A layout loaded for `revision`, the preview on with a notice.
  void load_layout(std::string revision) {
    preview.three_d = true;
    // The handle carries the revision the layout belongs to, which is what gets compared with the
    // head. The message box starts empty and the tests post nothing to it.
    preview.view = viewport::new_assembly_view(viewport::AssemblyLoaderHandle{
        {}, std::move(revision), std::make_shared<viewport::AssemblyMessageBox>()});
  }
  [[nodiscard]] bool button_shown() const {
    // The caption depends on the preview's state, so either one counts as the button.
    return registry.find(kShowPreviewCaption).has_value() ||
           registry.find(kShowTreeCaption).has_value();
  }
};

TEST(ProjectViewSwitch, EveryUnavailableStateShowsTheTree) {
  struct Row {
    const char* name;
    std::function<void(SwitchPanel&)> change;
  };
  // The last row differs from the others: the switch stays available by its own test, and the
  // pending request alone hides the button and resets the preview.
  const Row rows[] = {
      {"panel closed", [](SwitchPanel& s) { s.facts.open = false; }},
      {"contributor view", [](SwitchPanel& s) { s.facts.owner_view = false; }},
      {"Tasks tab", [](SwitchPanel& s) { s.facts.tree_tab = false; }},
      {"review target chosen", [](SwitchPanel& s) { s.facts.review_target = true; }},
      {"review on screen", [](SwitchPanel& s) { s.collab.review = ReviewView{}; }},
      {"unwritten work file",
       [](SwitchPanel& s) { s.collab.unwritten = UnwrittenWorkFile{"a", "agent-1", "/w/a.json", "e"}; }},
      {"refusal kept", [](SwitchPanel& s) { s.collab.last_error = errors::Ticket{}; }},
      {"load error", [](SwitchPanel& s) { s.collab.load_error = "invalid JSON"; }},
      {"parallel prompt", [](SwitchPanel& s) { s.collab.parallel_prompt = ParallelPrompt{}; }},
      {"no project loaded", [](SwitchPanel& s) { s.collab.view.reset(); }},
      {"a request pending", [](SwitchPanel& s) { ASSERT_TRUE(s.collab.request_load()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new panel per row keeps one row's change from reaching the next.
    SwitchPanel s;
    s.load_layout(kHead);
    s.preview.notice = "a notice";
    // A first frame with nothing changed shows the button and the preview, so what the next frame
    // loses is due to the row's change.
    s.frames(1);
    ASSERT_TRUE(s.button_shown());
    ASSERT_EQ(s.switched, true);
    row.change(s);
    s.frames(1);
    EXPECT_FALSE(s.button_shown());
    EXPECT_EQ(s.switched, false);
    EXPECT_FALSE(s.preview.three_d);
    EXPECT_FALSE(s.preview.view.has_value());
    EXPECT_EQ(s.preview.notice, std::nullopt);
    // The one body drawn is from the first frame; the frame after the change drew none.
    EXPECT_EQ(s.bodies, 1);
  }
}

TEST(ProjectViewSwitch, ANewHeadDropsTheLoadedLayout) {
  SwitchPanel s;
  // This revision differs from kHead, so the layout is out of date from the first frame.
  s.load_layout("0000000000000000000000000000000000000000000000000000000000000000");
  s.frames(1);
  EXPECT_EQ(s.switched, true);
  // A changed head drops the layout but leaves the preview on, unlike the states in the table
  // above.
  EXPECT_TRUE(s.preview.three_d);
  EXPECT_FALSE(s.preview.view.has_value());
  EXPECT_EQ(s.preview.notice, "The project revision changed. Load the layout again.");
  EXPECT_TRUE(s.registry.find(kShowTreeCaption).has_value());
}

TEST(ProjectViewSwitch, TheButtonFlipsThePreview) {
  SwitchPanel s;
  s.frames(2);
  const auto button = s.registry.find(kShowPreviewCaption);
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(s.switched, false);
  EXPECT_EQ(s.bodies, 0);
  s.preview.notice = "an old notice";
  // The centre is worked out before more frames run, since each one clears the registry and
  // records the controls again.
  const float x = (button->rect.x0 + button->rect.x1) / 2;
  const float y = (button->rect.y0 + button->rect.y1) / 2;
  // The pointer rests on the button throughout; the mouse button goes down at step 1 and up at
  // step 2. ImGui reports a click on release, so both steps are needed, and the last one lets the
  // new caption be drawn.
  s.frames(4, [&](int i) {
    s.window.set_pointer(x, y);
    s.window.set_mouse_button(0, i == 1);
  });
  EXPECT_TRUE(s.preview.three_d);
  EXPECT_EQ(s.preview.notice, std::nullopt);
  EXPECT_TRUE(s.registry.find(kShowTreeCaption).has_value());
  EXPECT_FALSE(s.registry.find(kShowPreviewCaption).has_value());
  EXPECT_EQ(s.switched, true);
  // Only a lower bound, because the click may take effect before the last frame and the body is
  // then drawn more than once.
  EXPECT_GE(s.bodies, 1);
}

}  // namespace
}  // namespace hv::collaboration
