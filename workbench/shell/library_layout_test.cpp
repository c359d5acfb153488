/*
 * Checks that the Parts Library command opens the library panel and the part details, and puts the
 * keyboard focus in the search field. The first test drives the workbench in a headless window,
 * pass by pass, and also types a search and closes the library again. The second runs the same
 * command in a real window under X, where a probe app counts passes and frames and copies out what
 * the test needs. Both look controls up by name in the accessibility registry, which is filled by
 * drawing, so passes must run before a lookup.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <memory>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/testing/window_input.hpp"

namespace hv::shell {
namespace {

struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app{StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}})};
  // The latest pass, kept because run_command needs one to work on.
  desktop::WindowPass last;

  // One pass up front, so the app has drawn once before a test touches it.
  Fixture() { pass(); }
  void pass() {
    window.advance_time(0.016);
    last = window.run_pass(app);
  }
  // The command gets a fresh pass; the four that follow let the opened panels and the focus
  // request take effect before the test looks at the registry.
  void run(CommandId id) {
    window.advance_time(0.016);
    last = window.run_pass(app);
    ASSERT_TRUE(run_command(app, last, id));
    for (int i = 0; i < 4; ++i) pass();
  }
  // The callback lets the click helper run passes of this fixture, so `last` stays current during
  // a click.
  void click(std::string_view label) {
    ui::testing::click_control(window, app.registry(), label, [this] { pass(); });
  }
};

TEST(LibraryPanel, ThePartsLibraryCommandOpensBothPanelsAndFocusesTheSearch) {
  Fixture f;
  // Both are switched on first, so that finding them off afterwards shows the command closed them.
  f.app.panels.project_panel = true;
  f.app.panels.diagnostics_drawer = true;
  f.run(cmd::parts_library);
  EXPECT_FALSE(f.app.panels.project_panel);
  EXPECT_FALSE(f.app.panels.diagnostics_drawer);
  const auto& r = f.app.registry();
  ASSERT_TRUE(r.find("Parts Library panel").has_value());
  ASSERT_TRUE(r.find("Part details").has_value());
  // The panels draw inside their regions.
  const auto panel = r.find("Parts Library panel")->rect;
  const auto search = r.find("Search parts");
  ASSERT_TRUE(search.has_value());
  EXPECT_GE(search->rect.y0, panel.y0);
  EXPECT_LE(search->rect.x1, panel.x1);
  EXPECT_TRUE(r.find("Refresh catalog goes online; everything else here works offline."));
  // The search field is the library's text field and has the keyboard focus.
  EXPECT_EQ(ImGui::GetCurrentContext()->ActiveId, text_field_widget_id(TextField::library_search));

  // Typed without a click: the text arrives only if the command itself moved the focus.
  f.window.add_text("washer");
  f.pass();
  EXPECT_EQ(f.app.parts_library().search_text, "washer");

  f.click("Close library");
  EXPECT_FALSE(f.app.panels.parts_library);
  EXPECT_FALSE(f.app.registry().find("Parts Library panel").has_value());
  EXPECT_FALSE(f.app.registry().find("Part details").has_value());
}

// The workbench in a real window: command 41 in its second pass; the registry and the active
// widget of its eighth frame.
class LibraryProbe : public desktop::WindowApp {
 public:
  // The probe is handed over to run_window, so its results leave through references to the test's
  // own variables.
  LibraryProbe(ui::AccessibilityRegistry& registry, ImGuiID& active)
      : registry_(registry), active_(active),
        app_(StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}})) {}
  void logic_pass(desktop::WindowPass& pass) override {
    app_.logic_pass(pass);
    if (++passes_ == 2) (void)run_command(app_, pass, cmd::parts_library);
    // Closes only after the eighth frame has been drawn and copied.
    if (frames_ >= 8) pass.close = true;
    // Keeps passes coming although no input arrives; the counts depend on it.
    pass.request_repaint();
  }
  void frame_pass(desktop::WindowPass& pass) override {
    app_.frame_pass(pass);
    // Copied at exactly this frame, while the ImGui context still exists.
    if (++frames_ == 8) {
      registry_ = app_.registry();
      active_ = ImGui::GetCurrentContext()->ActiveId;
    }
  }

 private:
  ui::AccessibilityRegistry& registry_;
  ImGuiID& active_;
  WorkbenchApp app_;
  int passes_ = 0;
  int frames_ = 0;
};

TEST(LibraryPanel, OpensInTheRealWindowUnderX) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  ui::AccessibilityRegistry registry;
  ImGuiID active = 0;
  const auto ran = desktop::run_window(workbench_window_settings(), [&] {
    return std::make_unique<LibraryProbe>(registry, active);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  const auto panel = registry.find("Parts Library panel");
  ASSERT_TRUE(panel.has_value());
  EXPECT_TRUE(registry.find("Part details").has_value());
  const auto refresh = registry.find("Refresh catalog");
  ASSERT_TRUE(refresh.has_value());
  // The start options name no parts site, so the button is shown but disabled, with the reason as
  // its hover text.
  EXPECT_FALSE(refresh->enabled);
  EXPECT_EQ(refresh->hover_text,
            "No parts site is configured (Settings\u2026 or --parts-site), so the library makes no network "
            "requests.");
  const auto search = registry.find("Search parts");
  ASSERT_TRUE(search.has_value());
  EXPECT_GE(search->rect.y0, panel->rect.y0);
  EXPECT_LE(search->rect.x1, panel->rect.x1);
  EXPECT_EQ(active, text_field_widget_id(TextField::library_search));
}

}  // namespace
}  // namespace hv::shell
