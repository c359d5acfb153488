// The solid image cache's records: the key of one rendering, the cache that holds the texture,
// the image and the record it was drawn from, and the highlight flags of a rendering. Nothing
// here fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/profile.hpp"
#include "platform/texture_sink.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/raster.hpp"
#include "workbench/viewport/theme_colours.hpp"
#include "workbench/viewport/turned_faces.hpp"

namespace hv::viewport {

// Everything that changes the solid's picture. Floating-point values are kept as bit patterns,
// so -0.0 and 0.0, or two different NaNs, make different keys.
struct RasterKey {
  // The address of the displayed Extrusion record: every accepted result is a new record.
  std::uintptr_t mesh = 0;
  // yaw bits, pitch bits, x ^ rotl(y, 21) ^ rotl(z, 42) over the centre's bits, scale bits, 0.
  std::array<std::uint64_t, 5> camera{};
  // The viewport's width and height in points, rounded half away from zero and saturated to
  // 0 ... 2^32 - 1 (NaN gives 0).
  std::array<std::uint32_t, 2> size{};
  std::uint32_t pixels_per_point = 0;  // the bits of the display's f32 pixels per point
  std::uint8_t alpha = 255;
  std::optional<std::string> highlight;  // the highlighted sketch entity's name
  // The red, green and blue of selection, solid_face and solid_edge, so that a theme switch
  // draws again.
  std::array<std::uint8_t, 9> palette{};
  friend bool operator==(const RasterKey&, const RasterKey&) = default;
};

[[nodiscard]] RasterKey make_raster_key(const profiles::Extrusion* mesh, const Camera& camera,
                                        ui::Rect rect, float pixels_per_point, std::uint8_t alpha,
                                        std::optional<std::string_view> highlight,
                                        const ThemeColours& colours);

// `RasterKey { mesh: 1, camera: [1, 2, 3, 4, 0], size: [800, 600], pixels_per_point: 1065353216,
// alpha: 255, highlight: "R1", palette: [199, 124, 0, ...] }`; no highlight is written `none`.
[[nodiscard]] std::string debug_text(const RasterKey& key);

// The last solid image: its texture, its key and the image, shared so that picking reads the
// triangle map of the picture on screen. The record it was drawn from is held too, so that its
// address, the key's mesh identity, cannot be taken by another record while this key is cached.
struct RasterCache {
  platform::TextureId texture;
  RasterKey key;
  std::shared_ptr<const RasterImage> image;
  std::shared_ptr<const profiles::Extrusion> record;
};

// Shows only the key: `RasterCache { key: RasterKey { ... } }`.
[[nodiscard]] std::string debug_text(const RasterCache& cache);

// One byte per triangle: 1 for a wall whose id is the highlight or starts with the highlight and
// a full stop ("R1" marks "R1.bottom" but not "R10.bottom"), 0 for the caps and other walls.
// All 0 without a highlight. With a turned section (turned_faces.hpp) a triangle's wall is the
// section edge it lies on.
[[nodiscard]] std::vector<std::uint8_t> highlight_flags(
    const profiles::Extrusion& mesh, std::optional<std::string_view> highlight,
    std::span<const TurnedVertex> turned_section = {});

}  // namespace hv::viewport
