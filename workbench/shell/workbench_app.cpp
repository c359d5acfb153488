#include "workbench/shell/workbench_app.hpp"

#include <imgui.h>

#include "workbench/shell/layout.hpp"
#include "workbench/ui/style.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/ui/window_layout.hpp"

namespace hv::shell {

platform::WindowSettings workbench_window_settings() {
  platform::WindowSettings s;
  s.title = kWindowTitle;
  s.class_name = kWindowClass;
  s.app_name = kAppName;
  s.width = 1280;
  s.height = 720;
  s.min_width = 1024;
  s.min_height = 640;
  s.clear_colour = {8, 8, 8, 180};
  return s;
}

WorkbenchApp::WorkbenchApp(StartOptions start)
    : start_(std::move(start)), palette_(ui::make_palette(false)) {
  ui::apply_style();
}

void WorkbenchApp::logic_pass(platform::WindowPass& /*pass*/) { ++logic_passes_; }

void WorkbenchApp::frame_pass(platform::WindowPass& pass) {
  registry_.clear();
  if (!theme_applied_ || pass.dark_mode != palette_.dark) {
    ui::apply_theme(pass.dark_mode);
    theme_applied_ = true;
  }
  palette_ = ui::make_palette(pass.dark_mode);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  content_rect_ = {viewport->WorkPos.x, viewport->WorkPos.y,
                   viewport->WorkPos.x + viewport->WorkSize.x,
                   viewport->WorkPos.y + viewport->WorkSize.y};
  const ui::LayoutFlags flags{panels.diagnostics_drawer, panels.parts_library,
                              open_command != OpenCommand::none};
  const auto layout = ui::window_layout(content_rect_, flags);

  // One borderless window under everything holds the regions.
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::Begin("##workbench", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar(3);
  draw_window_layout({panels, open_command}, layout, palette_, registry_);
  ImGui::End();
  ui::draw_focus_ring(registry_, palette_, ui::focused_widget(viewport_focused));

  ++painted_frames_;
  if (start_.smoke) start_.smoke->set_painted_frames(painted_frames_);
}

std::expected<void, std::string> run_workbench_window(StartOptions start) {
  return platform::run_window(workbench_window_settings(), [&start] {
    return std::make_unique<WorkbenchApp>(std::move(start));
  });
}

}  // namespace hv::shell
