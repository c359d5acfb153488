// The solid image: the displayed extrusion drawn by the software rasteriser into one texture,
// drawn again only when the frame's RasterKey differs from the cached one, and the triangle
// under the pointer read from the cached triangle map.
//
// On a miss the selected entity's walls are highlighted, the mesh is rasterised, the image is
// uploaded through the TextureSink as "profile-solid" (created on the first miss, replaced under
// the same handle afterwards) and the time the rendering took is kept. Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "compute/profiles/profile.hpp"
#include "platform/texture_sink.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/records.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

// The name of the solid's texture.
inline constexpr std::string_view kSolidTextureName = "profile-solid";

// The texture to draw and its image's size: drawn from the viewport's top-left corner with a size
// of (width / pixels_per_point, height / pixels_per_point) points.
struct SolidImage {
  platform::TextureId texture;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  float pixels_per_point = 1;
  friend bool operator==(const SolidImage&, const SolidImage&) = default;
};

// The displayed record's image through the camera, for the viewport rectangle at the display's
// pixels per point: faces in colours.solid_face, the highlighted entity's walls in
// colours.selection (a turned solid's by its section, turned_faces.hpp), edges in
// colours.solid_edge, every covered pixel with `alpha`. Renders, and
// sets last_render_ms, only when the key differs from the cached one. Without a record (a frame
// that shows no solid) it answers none and leaves the state as it was.
[[nodiscard]] std::optional<SolidImage> solid_image(
    ViewportState& state, const std::shared_ptr<const profiles::Extrusion>& record,
    const Camera& camera, ui::Rect rect, float pixels_per_point, std::uint8_t alpha,
    std::optional<std::string_view> highlight, const ThemeColours& colours,
    platform::TextureSink& sink, std::span<const TurnedVertex> turned_section = {});

// The viewport's top-left corner rounded to whole pixels of `pixels_per_point`: the solid image
// is drawn and picked from there, so that its texels fall one to one on the screen's pixels (at a
// fractional origin linear filtering would blend every pixel with its neighbours).
[[nodiscard]] ScreenPoint solid_image_origin(ui::Rect rect, float pixels_per_point);

// The triangle of the cached image under a pointer (points), using the image's own pixels per
// point and the state's rectangle's top-left corner rounded by solid_image_origin; none without a cache, outside the image or
// where no triangle was drawn.
[[nodiscard]] std::optional<std::uint32_t> triangle_at(const ViewportState& state,
                                                       ScreenPoint pointer);

// Whether triangle_at finds a triangle.
[[nodiscard]] bool solid_hit(const ViewportState& state, ScreenPoint pointer);

}  // namespace hv::viewport
