// The assembly preview's records and its drawing on the processor: the summary the loader hands
// to the window once a layout is placed, the view key of a render request, the drawn frame with
// its pick buffer, the check that turns a placement and its preview frame into the summary, and
// the triangle rules that draw one request.
//
// World lengths are nanometres, part meshes picometres, angles degrees, image sizes pixels.
// Errors are the texts the project screen shows: check_assembly_preview gives "{n} unresolved
// placements. Reduce the assembly before opening the view.", "The view exceeds six million
// placed triangles.", "Incomplete placement index." or "The placement index and preview
// disagree."; draw_assembly_view gives "Preview closed.", "Unresolved geometry.", a rotation's
// error text or "Too many overlapping surfaces at this zoom. Fit the view or isolate a part.".
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "project/placement/placement.hpp"
#include "project/placement/preview_frame.hpp"
#include "project/records/model.hpp"

namespace hv::viewport {

inline constexpr std::uint64_t kMaxPlacedTriangles = 6'000'000;
inline constexpr std::uint64_t kAssemblyDrawBudget = 160'000'000;

using AssemblyColour = std::array<double, 3>;  // red, green, blue, 0 to 255

inline constexpr AssemblyColour kBlockColour{104, 151, 195};
inline constexpr AssemblyColour kPlateColour{59, 180, 176};
inline constexpr AssemblyColour kPinColour{195, 213, 231};
inline constexpr AssemblyColour kSelectedColour{255, 155, 49};
inline constexpr std::array<std::uint8_t, 3> kAssemblyBackgroundLight{232, 238, 243};
inline constexpr std::array<std::uint8_t, 3> kAssemblyBackgroundDark{39, 49, 62};

// A render request: the window's view reduced to what the drawing depends on.
struct AssemblyViewKey {
  std::optional<std::size_t> selection;  // a placement; drawn highlighted, alone with `isolate`
  std::uint64_t width = 1;               // pixels, at least 1
  std::uint64_t height = 1;
  double yaw_deg = 0;    // about the world z axis
  double pitch_deg = 0;  // elevation
  double pan_x = 0;      // picture offset as a fraction of the width
  double pan_y = 0;      // and of the height
  double zoom = 1;       // on the fitted scale, 0.05 to 200
  bool isolate = false;  // only the selection, fitted to it
  bool dark = false;     // the dark theme's background
  friend bool operator==(const AssemblyViewKey&, const AssemblyViewKey&) = default;
};

// What the loader knows of a placed layout; immutable once made.
struct AssemblySummary {
  std::string layout_sha256;
  std::vector<AssemblyColour> colours;  // one per placement
  std::vector<placement::ExpandedOccurrence> occurrences;  // the root first
  std::vector<std::size_t> order;  // per placement, its occurrence's index
  placement::Bounds bounds;        // of the whole placed assembly
  std::size_t part_definitions = 0;
  std::uint64_t placed_triangles = 0;
};

// One drawn request: RGBA rows from the top, and per pixel 0 (background) or placement + 1.
struct AssemblyFrame {
  AssemblyViewKey key;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::int32_t> pick;
};

// The display colour of a part component by its shape kind; none for an assembly.
[[nodiscard]] std::optional<AssemblyColour> part_colour(const records::Shape& shape);

// The summary of a placed model, or the first problem found.
[[nodiscard]] std::expected<AssemblySummary, std::string> check_assembly_preview(
    const std::vector<placement::ExpandedOccurrence>& occurrences, const records::Model& model,
    const placement::PreviewFrame& frame);

// The placement's path from the root: the root's component id, then each slot id on the way down,
// joined by " / ". Empty for a placement the summary does not have.
[[nodiscard]] std::string placement_path_text(const AssemblySummary& summary, std::size_t placement);

// Draws the request. `listening` is asked before each placement; false fails the request with
// "Preview closed.".
[[nodiscard]] std::expected<AssemblyFrame, std::string> draw_assembly_view(
    const AssemblySummary& summary, const placement::PreviewFrame& frame,
    const AssemblyViewKey& key, const std::function<bool()>& listening);

}  // namespace hv::viewport
