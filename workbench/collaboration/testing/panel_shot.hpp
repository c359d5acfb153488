// For tests only: the Project panel drawn once in the real window over a scripted collaboration
// state, on the panel's own fill, in one theme.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <imgui.h>

#include "platform/channel.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_panel.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/collaboration/testing/frame_script.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::collaboration::internal {

// A collaboration state whose service end the test holds (`requests`, `replies`).
struct ScriptedCollab {
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  CollabUi collab;

  ScriptedCollab(std::string actor, std::optional<std::string> project)
      : collab(std::move(actor), std::move(project),
               CollabServiceHandle(std::move(requests.sender), std::move(replies.receiver))) {}
};

// The owner's state of /srv/projects/hinge, which the test fills in before `shoot`.
struct PanelShot : ScriptedCollab {
  ProjectScreenState screen;
  ui::AccessibilityRegistry registry;
  bool dark = false;
  ui::Palette palette;

  explicit PanelShot(bool dark_theme)
      : ScriptedCollab("owner", "/srv/projects/hinge"),
        dark(dark_theme),
        palette(ui::make_palette(dark_theme)) {}

  // The window as large as `panel` (at the origin), the panel drawn in it; `browse` as the
  // exchange page's file browser, the pointer (and a click) as `shoot_window` takes them.
  [[nodiscard]] std::expected<viewport::golden::PamImage, std::string> shoot(
      const std::string& title, const ui::Rect& panel,
      std::function<void(ExchangeField)> browse = {}, std::optional<ImVec2> pointer = std::nullopt,
      bool click = false) {
    return ui::testing::shoot_window(
        title, static_cast<int>(panel.width()), static_cast<int>(panel.height()),
        [&] {
          registry.clear();
          ImGui::GetWindowDrawList()->AddRectFilled({panel.x0, panel.y0}, {panel.x1, panel.y1},
                                                    ui::to_imgui(palette[ui::PaletteEntry::panel]));
          ProjectPanelContext ctx{screen, collab, registry, palette, true, {}, {}, {}, browse};
          project_region(panel, [&] { project_panel(ctx, panel); });
        },
        pointer, click, dark);
  }

  // Whether `image` matches the golden `stem` of this theme in the test's data folder.
  [[nodiscard]] bool matches_golden(const std::string& stem,
                                    const viewport::golden::PamImage& image) const {
    const std::string name = ui::testing::themed_golden(stem, dark);
    return viewport::golden::matches_golden_image(
        name, std::filesystem::path(HV_TEST_DATA) / (name + ".pam"), image);
  }
};

}  // namespace hv::collaboration::internal
