#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/desktop/window.hpp"
#include "platform/json_record.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/collaboration/assembly_preview.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/project_view_switch.hpp"
#include "workbench/collaboration/work_file_editor.hpp"
#include "workbench/shell/commands.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/testing/window_input.hpp"

namespace hv::shell {
namespace {

using namespace std::chrono_literals;

// The workbench on the headless twin with a collaboration project folder.
struct Fixture {
  platform::testing::ScratchFolder scratch{"hv-project-layout-"};
  std::filesystem::path folder = std::filesystem::path(scratch.path) / "project";
  desktop::HeadlessWindow window;
  WorkbenchApp app{start()};
  desktop::WindowPass last;

  StartOptions start() const {
    StartOptions s("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
    s.collab_project = folder.string();
    return s;
  }
  void pass() {
    window.advance_time(0.016);
    last = window.run_pass(app);
  }
  // Passes until the collaboration service has answered.
  void settle() {
    const auto until = std::chrono::steady_clock::now() + 20s;
    pass();
    while (app.collab().busy() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(2ms);
      pass();
    }
    pass();
    ASSERT_FALSE(app.collab().busy());
  }
  void click(std::string_view label) {
    pass();
    ui::testing::click_control(window, app.registry(), label, [this] { pass(); });
  }
  [[nodiscard]] bool inside_region(std::string_view region, std::string_view label) const {
    const auto r = app.registry().find(region);
    const auto c = app.registry().find(label);
    return r && c && c->rect.x0 >= r->rect.x0 && c->rect.x1 <= r->rect.x1 &&
           c->rect.y0 >= r->rect.y0 && c->rect.y1 <= r->rect.y1;
  }
  [[nodiscard]] bool inside_panel(std::string_view label) const {
    return inside_region("Project panel", label);
  }
};

TEST(ProjectPanel, TheProjectCommandShowsThePanelInItsRegion) {
  Fixture f;
  f.settle();  // the Load sent at start: the folder has no project yet
  f.pass();
  ASSERT_TRUE(run_command(f.app, f.last, cmd::project));
  f.pass();
  EXPECT_TRUE(f.inside_panel(collaboration::kNoProjectYetText));
  EXPECT_TRUE(f.inside_panel("Create project"));

  const auto model = std::filesystem::path(f.scratch.path) / "model.json";
  records::Model hinge{"hinge",
                       {{"hinge", records::Shape::Assembly{{"leaf", "pin"}}},
                        {"leaf", records::Shape::Plate{40000, 30000, 8000, 6005}},
                        {"pin", records::Shape::Pin{5990, 20000}}},
                       {{"pin", "leaf", 10}}};
  platform::testing::write_file(model.string(), platform::write_json_pretty(hinge) + "\n");
  f.click("Model file path");
  f.window.add_text(model.string().c_str());
  f.pass();
  f.click("Create project");
  f.settle();  // Create, then the Load after it
  f.settle();
  ASSERT_TRUE(f.app.collab().view.has_value()) << f.app.collab().status.value_or("");

  // A task-free project: a click on History's only card selects its revision, which becomes the
  // review selection in the same frame.
  f.click("History");
  const std::string& head = f.app.collab().view->revisions.back().id;
  const std::string card = "Revision " + head.substr(0, 12) + ", created, by owner";
  EXPECT_TRUE(f.inside_panel(card));
  f.click(card);
  EXPECT_EQ(f.app.collab().selection,
            collaboration::ReviewSelection(collaboration::selections::Restore{head}));

  // The 3D view: the preview area in the centre, the inspection controls in the panel.
  f.click("Tree");
  EXPECT_FALSE(f.app.registry().find(collaboration::kShowPreviewCaption).has_value());
  f.click("hinge, assembly, root");  // a definition: the preview may be offered again
  f.click(collaboration::kShowPreviewCaption);
  ASSERT_TRUE(f.app.project_screen.preview.three_d);
  EXPECT_TRUE(f.inside_region("Project review area", collaboration::kAssemblyCaption));
  EXPECT_TRUE(f.inside_region("Project review area", collaboration::kLayoutPathName));
  EXPECT_TRUE(f.inside_panel("Saved revision " + head.substr(0, 12)));
  EXPECT_TRUE(f.inside_panel(collaboration::kLoadLayoutText));
  f.click(collaboration::kShowTreeCaption);
  EXPECT_FALSE(f.app.project_screen.preview.three_d);

  // The contributor's role: the work file editor in the centre.
  f.click("Work file");
  EXPECT_TRUE(f.inside_region("Project review area", collaboration::kNoWorkFileText));

  f.click("Close project");
  EXPECT_FALSE(f.app.panels.project_panel);
  EXPECT_FALSE(f.app.registry().find("Project panel").has_value());
}

}  // namespace
}  // namespace hv::shell
