// The read-only assembly preview of the Project screen: the preview area, drawn in the centre in
// place of the review area while the 3D view is on (title row, layout path row, the assembly
// view and the notice), and the inspection controls the Project panel shows meanwhile (saved
// revision, triangle count, view directions, zoom, pick, isolate and the picked instance).
//
// The controls change the preview state kept in the ProjectScreenState; loading, picking and
// drawing are the assembly view's. The camera arithmetic of the buttons is pure. Nothing here
// fails: a loader that cannot start, and a load or a drawing that fails, leave their text as the
// preview's notice with no view loaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/texture_sink.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/collaboration/project_screen.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/palette.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/assembly_loader.hpp"
#include "workbench/viewport/assembly_view.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kAssemblyTitle = "Assembly";
inline constexpr std::string_view kAssemblyCaption =
    "Read-only local preview \u00b7 No collision or mate checks";
inline constexpr std::string_view kLayoutPathHint = "Absolute path to layout JSON";
inline constexpr std::string_view kLayoutPathName = "Assembly layout path";
// The button beside the path field that chooses the layout file in the file browser.
inline constexpr std::string_view kChooseLayoutText = "Choose\u2026";
inline constexpr std::string_view kChooseLayoutName = "Choose the layout file\u2026";
inline constexpr std::string_view kLoadLayoutText =
    "Load a matching layout to inspect this revision. The part editor stays separate.";
inline constexpr std::string_view kPickHintText =
    "Click a visible part to inspect it. Drag to orbit, right-drag to pan and scroll to zoom.";
inline constexpr double kIsoPitch = 35.264389682754654;
inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 200;

// The camera buttons.
enum class ViewDirection : std::uint8_t { iso, front, top, right };
// Iso 45/35.26…, Front 0/0, Top 0/90, Right 90/0 (yaw/pitch), each with zoom 1 and no pan.
void set_view_direction(viewport::AssemblyViewKey& key, ViewDirection direction);
// The zoom times `factor` ("−" 0.8, "+" 1.25), held between 0.05 and 200; the pan follows the
// zoom's change.
void zoom_view(viewport::AssemblyViewKey& key, double factor);
// Zoom 1 and no pan; the direction stays.
void fit_view(viewport::AssemblyViewKey& key);
// "Isolate" / "Show all": the flag flips, zoom 1 and no pan.
void toggle_isolate(viewport::AssemblyViewKey& key);
// No pick; while isolating, isolating ends with zoom 1 and no pan.
void clear_pick(viewport::AssemblyViewKey& key);

// The nanometre coordinates in millimetres with three decimals: "1.500, -2.000, 0.000".
[[nodiscard]] std::string world_origin_text(const std::array<std::int64_t, 3>& nanometres);

// "Layout · {file name} · {revision cut to 12, or "Loading…" before the scene}".
[[nodiscard]] std::string layout_line_text(std::string_view layout_path,
                                           const viewport::AssemblyViewState& view);

struct AssemblyPreviewContext {
  ProjectScreenState& screen;
  CollabUi& collab;
  ui::AccessibilityRegistry& registry;
  const ui::Palette& palette;
  viewport::AssemblyLoaderContext loader;  // what a started loader gets
  platform::TextureSink& textures;         // where the pictures go
  float pixels_per_point = 1;
  // Opens the file browser for the layout path field; no Choose… button without it.
  std::function<void()> choose_layout_file{};
};

// Opens the layout editor on the preview's layout file (see layout_editor.hpp) for the head
// revision's model and turns the preview on, on the owner's tree; a refusal becomes the
// preview's notice. False when there is no head revision.
bool edit_layout(ProjectScreenState& screen, const CollabUi& collab);

// The preview area inside the centre region (the current window): the layout editor while it is
// open, else the path row and the view.
void assembly_preview_area(AssemblyPreviewContext& ctx, const ui::Rect& region);

// The Project panel's inspection controls while the preview is on.
void assembly_preview_controls(AssemblyPreviewContext& ctx);

}  // namespace hv::collaboration
