// The window side of the assembly preview: the view state the project screen keeps while a
// layout is loaded, the per-frame poll of the loader's messages, and the preview area with its
// gestures, render requests (one in flight), picking and status texts.
//
// poll_assembly_loader returns "The assembly loader stopped." when the loader ended with nothing
// left to take, or a LoadFailed text; show_assembly_view returns "Assembly renderer is
// unavailable." when the request channel is closed. The project screen drops the view on any
// returned text. Everything here runs on the window thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/texture_sink.hpp"
#include "workbench/ui/accessibility.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/assembly_loader.hpp"
#include "workbench/viewport/painter.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

inline constexpr std::string_view kAssemblyTextureName = "project assembly";
inline constexpr const char* kAssemblyControlName = "Assembly viewport";

// The last frame received, without its image, which went to the texture.
struct DisplayedAssemblyFrame {
  AssemblyViewKey key;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::int32_t> pick;
};

struct AssemblyViewState {
  AssemblyViewKey key;
  AssemblyLoaderHandle loader;
  std::optional<std::pair<AssemblyViewKey, std::string>> failure;
  std::optional<DisplayedAssemblyFrame> displayed;
  std::optional<platform::TextureId> texture;  // "project assembly", once the first frame came
  std::shared_ptr<const AssemblySummary> summary;
  bool in_flight = false;
};

// The Project panel's assembly preview: the 3D toggle (off at start), the loaded view (its
// loader's handle remembers the revision it was loaded for) and an optional notice. Dropping the
// view releases its loader.
struct AssemblyPreviewState {
  bool three_d = false;
  std::optional<AssemblyViewState> view;
  std::optional<std::string> notice;

  [[nodiscard]] std::optional<std::string_view> loaded_revision() const {
    if (!view) return std::nullopt;
    return view->loader.revision;
  }
  void drop_view() { view.reset(); }
};

inline constexpr const char* kRevisionChangedNotice =
    "The project revision changed. Load the layout again.";

// Keeps the preview in step with the project's newest revision id (none while a project request
// runs): without an id the 3D view is turned off, a loaded view dropped and the notice cleared;
// with an id and nothing loaded, or a view loaded for exactly that id, nothing changes;
// otherwise the view is dropped and the notice asks for the layout again, the switch unchanged.
void reset_assembly_view_on_revision(AssemblyPreviewState& state,
                                     std::optional<std::string_view> revision_id);

// A new state for the loader: no selection, 1 × 1, yaw 28, pitch 22, pan 0, zoom 1.
[[nodiscard]] AssemblyViewState new_assembly_view(AssemblyLoaderHandle loader);

// Takes at most one message.
[[nodiscard]] std::optional<std::string> poll_assembly_loader(AssemblyViewState& state,
                                                              platform::TextureSink& textures);

// The image size of an area in points at the display's pixels per point (clamped to 1..2): at
// most 1600 × 1050 pixels and two pixels per point, each side at least 1.
struct PixelSize {
  std::uint64_t width = 1;
  std::uint64_t height = 1;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
[[nodiscard]] PixelSize assembly_image_size(float width_pt, float height_pt, float pixels_per_point);

// The gestures on the key; movements in points.
void orbit_assembly_key(AssemblyViewKey& key, double dx, double dy);
void pan_assembly_key(AssemblyViewKey& key, double dx, double dy, ui::Rect area);
void wheel_zoom_assembly_key(AssemblyViewKey& key, double scroll, ScreenPoint pointer, ui::Rect area);

// The placement under (u, v) of the unit square over the frame, or none.
[[nodiscard]] std::optional<std::size_t> pick_assembly_part(const DisplayedAssemblyFrame& frame,
                                                            double u, double v);

// "Rendering locally…", "Isolated part" or "{} placement{} · {} part definition{}".
[[nodiscard]] std::string assembly_status_text(const AssemblyViewState& state);

struct AssemblyViewContext {
  Painter& painter;
  ui::AccessibilityRegistry& registry;
  float pixels_per_point = 1;
};

// Draws the view in the space left at the current ImGui cursor (needs a current window).
[[nodiscard]] std::optional<std::string> show_assembly_view(AssemblyViewState& state,
                                                            AssemblyViewContext& ctx,
                                                            const ThemeColours& colours);

}  // namespace hv::viewport
