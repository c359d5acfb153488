/*
 * Keeps one rendered picture of the solid in the ViewportState and answers both drawing and
 * picking from it. On a miss the triangles are flagged, rasterised and uploaded, and only then is
 * the cache entry overwritten, since the upload still needs the old texture handle and the old
 * image's box. Picking never renders: it reads the triangle map of the last image together with
 * state.rect, which the caller has to keep in step with the rectangle it draws.
 */
#include "workbench/viewport/solid_image.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "workbench/viewport/internal/convert.hpp"

namespace hv::viewport {
namespace {

// Red goes in the lowest byte: r = 1, g = 2, b = 3 gives 0x030201.
std::uint32_t packed(const Colour& c) {
  return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
         static_cast<std::uint32_t>(c.b) << 16;
}

SolidImage answer(const RasterCache& cache) {
  return {cache.texture, cache.image->width, cache.image->height, cache.image->pixels_per_point};
}

}  // namespace

std::optional<SolidImage> solid_image(ViewportState& state,
                                      const std::shared_ptr<const profiles::Extrusion>& record,
                                      const Camera& camera, ui::Rect rect, float pixels_per_point,
                                      std::uint8_t alpha, std::optional<std::string_view> highlight,
                                      const ThemeColours& colours, platform::TextureSink& sink,
                                      std::span<const TurnedVertex> turned_section) {
  if (!record) return std::nullopt;
  RasterKey key =
      make_raster_key(record.get(), camera, rect, pixels_per_point, alpha, highlight, colours);
  // The cache holds the record it drew, so an equal mesh address is the same record.
  if (state.raster_cache && state.raster_cache->key == key) return answer(*state.raster_cache);

  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::uint8_t> flags = highlight_flags(*record, highlight, turned_section);
  const std::uint32_t face = packed(colours.solid_face);
  const std::uint32_t selected = packed(colours.selection);
  RasterStyle style;
  style.face_colour = [&](std::uint32_t t) {
    // A triangle index beyond the flags falls back to the face colour instead of reading past the
    // end.
    return t < flags.size() && flags[t] == 1 ? selected : face;
  };
  style.edge_rgb = colours.solid_edge.rgb();
  style.alpha = alpha;
  auto image = std::make_shared<const RasterImage>(rasterize_mesh(
      {record->vertices_nm, record->triangles, camera, {rect.width(), rect.height()},
       pixels_per_point},
      style));
  const platform::TextureImage upload{image->width, image->height, image->rgba};
  const platform::TextureSampling sampling{.linear = true, .clamp_to_edge = true, .mipmaps = false};
  platform::TextureId texture;
  if (state.raster_cache) {
    texture = state.raster_cache->texture;
    // Outside both images' covered boxes the texture is clear before and after.
    const std::shared_ptr<const RasterImage>& before = state.raster_cache->image;
    const PixelBox changed = before ? box_union(before->covered, image->covered)
                                    : PixelBox{0, 0, image->width, image->height};
    // The box's far corner is exclusive, while the sink takes an origin and a size: {10, 20, 110,
    // 70} becomes 100 by 50 pixels at (10, 20).
    sink.replace_texture_part(
        texture, upload, sampling,
        {changed.x0, changed.y0, changed.x1 - changed.x0, changed.y1 - changed.y0});
  } else {
    texture = sink.create_texture(kSolidTextureName, upload, sampling);
  }
  const std::chrono::duration<double, std::milli> elapsed =
      std::chrono::steady_clock::now() - start;
  state.last_render_ms = elapsed.count();
  // Storing the record keeps its address taken for as long as the key holds it, which is what
  // makes comparing addresses sound. The assignment also releases the previous image and record,
  // so `before` must not be used after it.
  state.raster_cache = RasterCache{texture, std::move(key), std::move(image), record};
  return answer(*state.raster_cache);
}

ScreenPoint solid_image_origin(ui::Rect rect, float pixels_per_point) {
  const auto whole = [pixels_per_point](float v) {
    // The negated test also catches a NaN density; the coordinate then comes back unrounded, with
    // no division by zero. At 2 pixels per point, 10.3 becomes 20.6, then 21 pixels, then 10.5
    // points.
    if (!(pixels_per_point > 0) || !std::isfinite(v)) return v;
    const double pixels = internal::round_half_away(static_cast<double>(v) * pixels_per_point);
    return static_cast<float>(pixels / pixels_per_point);
  };
  return {whole(rect.x0), whole(rect.y0)};
}

std::optional<std::uint32_t> triangle_at(const ViewportState& state, ScreenPoint pointer) {
  if (!state.raster_cache || !state.raster_cache->image) return std::nullopt;
  const RasterImage& image = *state.raster_cache->image;
  const double p = image.pixels_per_point;
  const ScreenPoint m = solid_image_origin(state.rect, image.pixels_per_point);
  const double px = (static_cast<double>(pointer.x) - static_cast<double>(m.x)) * p;
  const double py = (static_cast<double>(pointer.y) - static_cast<double>(m.y)) * p;
  // Written so that NaN fails every test.
  if (!(px >= 0 && py >= 0 && px < static_cast<double>(image.width) &&
        py < static_cast<double>(image.height))) {
    return std::nullopt;
  }
  // The map is stored row by row. In an image 400 pixels wide, px = 399.5 and py = 199.5 give 199
  // * 400 + 399 = 79999. The range test above has to come first, because converting a negative or
  // NaN double to an unsigned integer is undefined.
  const std::uint64_t index = image.width * static_cast<std::uint64_t>(std::floor(py)) +
                              static_cast<std::uint64_t>(std::floor(px));
  if (index >= image.triangle_ids.size()) return std::nullopt;
  const std::int32_t id = image.triangle_ids[index];
  if (id < 0) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

bool solid_hit(const ViewportState& state, ScreenPoint pointer) {
  return triangle_at(state, pointer).has_value();
}

}  // namespace hv::viewport
