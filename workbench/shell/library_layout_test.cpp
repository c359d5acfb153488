#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "platform/desktop/window.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/workbench_app.hpp"

namespace hv::shell {
namespace {

struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app{StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}})};
  desktop::WindowPass last;

  Fixture() { pass(); }
  void pass() {
    window.advance_time(0.016);
    last = window.run_pass(app);
  }
  void run(CommandId id) {
    window.advance_time(0.016);
    last = window.run_pass(app);
    ASSERT_TRUE(run_command(app, last, id));
    for (int i = 0; i < 4; ++i) pass();
  }
  void click(std::string_view label) {
    const auto c = app.registry().find(label);
    ASSERT_TRUE(c.has_value()) << label;
    window.set_pointer((c->rect.x0 + c->rect.x1) / 2, (c->rect.y0 + c->rect.y1) / 2);
    pass();
    window.set_mouse_button(0, true);
    pass();
    window.set_mouse_button(0, false);
    pass();
    pass();
  }
};

TEST(LibraryPanel, ThePartsLibraryCommandOpensBothPanelsAndFocusesTheSearch) {
  Fixture f;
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

  f.window.add_text("washer");
  f.pass();
  EXPECT_EQ(f.app.parts_library().search_text, "washer");

  f.click("Close library");
  EXPECT_FALSE(f.app.panels.parts_library);
  EXPECT_FALSE(f.app.registry().find("Parts Library panel").has_value());
  EXPECT_FALSE(f.app.registry().find("Part details").has_value());
}

}  // namespace
}  // namespace hv::shell
