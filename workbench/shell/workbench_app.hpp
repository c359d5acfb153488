// The application object of the workbench window and the window it runs in.
//
// WorkbenchApp runs the same on the real window and on the headless twin: the logic pass on
// every pass of the loop, the frame pass when the window is visible. This far it holds the start
// record, the panel toggles, the counters and the accessibility registry, and draws the
// layout's regions, still empty.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "platform/window.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/shell/start_options.hpp"

namespace hv::shell {

// The window's fixed settings.
inline constexpr const char* kWindowTitle = "Halvermoss workbench";
inline constexpr const char* kWindowClass = "halvermoss-workbench";
inline constexpr const char* kAppName = "Halvermoss";

[[nodiscard]] platform::WindowSettings workbench_window_settings();

enum class OpenCommand : std::uint8_t { none, sketch_editor, depth_entry };

struct PanelToggles {
  bool project_panel = false;
  bool parts_library = false;
  bool diagnostics_drawer = false;
  bool keyboard_help = false;
};

class WorkbenchApp : public platform::WindowApp {
 public:
  explicit WorkbenchApp(StartOptions start);

  void logic_pass(platform::WindowPass& pass) override;
  void frame_pass(platform::WindowPass& pass) override;
  void exit_hook() override {}

  [[nodiscard]] const StartOptions& start_options() const { return start_; }
  [[nodiscard]] const ui::AccessibilityRegistry& registry() const { return registry_; }
  [[nodiscard]] std::uint64_t painted_frames() const { return painted_frames_; }
  [[nodiscard]] std::uint64_t logic_passes() const { return logic_passes_; }
  [[nodiscard]] ui::Rect last_content_rect() const { return content_rect_; }
  [[nodiscard]] const ui::Palette& palette() const { return palette_; }

  PanelToggles panels;
  OpenCommand open_command = OpenCommand::none;
  bool viewport_focused = false;  // the keyboard focus is on the 3D viewport

 private:
  StartOptions start_;
  ui::AccessibilityRegistry registry_;
  ui::Palette palette_;
  bool theme_applied_ = false;
  ui::Rect content_rect_;
  std::uint64_t painted_frames_ = 0;
  std::uint64_t logic_passes_ = 0;
};

// Opens the workbench window with the start record and runs it until it closes. Error: the
// toolkit's text.
[[nodiscard]] std::expected<void, std::string> run_workbench_window(StartOptions start);

}  // namespace hv::shell
