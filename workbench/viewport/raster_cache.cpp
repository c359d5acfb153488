/*
 * Reduces one rendering's inputs to a key that can be compared by value, prints such keys, and
 * marks the triangles a highlight covers. The key and the flags are built independently, but both
 * depend on the highlight, so changing it changes the key as well as the flags. No state is kept
 * here; the cache record is only read for printing.
 */
#include "workbench/viewport/raster_cache.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "compute/profiles/cap_check.hpp"
#include "platform/quoted.hpp"
#include "workbench/viewport/internal/convert.hpp"
#include "workbench/viewport/turned_faces.hpp"

namespace hv::viewport {
namespace {

std::uint32_t rounded_points(float v) {
  // Clamping comes before the narrowing cast, which is undefined for a value outside the target's
  // range. Widths of 800.2 and 800.4 both give 800 and so the same key.
  return static_cast<std::uint32_t>(
      internal::clamp_to_i64(internal::round_half_away(static_cast<double>(v)), 0, 4294967295));
}

}  // namespace

RasterKey make_raster_key(const profiles::Extrusion* mesh, const Camera& camera, ui::Rect rect,
                          float pixels_per_point, std::uint8_t alpha,
                          std::optional<std::string_view> highlight, const ThemeColours& colours) {
  RasterKey key;
  key.mesh = reinterpret_cast<std::uintptr_t>(mesh);
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  // The two rotations keep the coordinates apart in one word: with a plain xor, equal x and y
  // would cancel and swapped ones would look the same.
  key.camera = {bits(camera.yaw_deg), bits(camera.pitch_deg),
                bits(camera.centre_mm.x) ^ std::rotl(bits(camera.centre_mm.y), 21) ^
                    std::rotl(bits(camera.centre_mm.z), 42),
                bits(camera.scale), 0};
  key.size = {rounded_points(rect.width()), rounded_points(rect.height())};
  key.pixels_per_point = std::bit_cast<std::uint32_t>(pixels_per_point);
  key.alpha = alpha;
  if (highlight) key.highlight = std::string(*highlight);
  std::size_t i = 0;
  // Three colours of three channels fill the nine palette bytes exactly, so another colour here
  // needs a larger array.
  for (const Colour& c : {colours.selection, colours.solid_face, colours.solid_edge}) {
    key.palette[i++] = c.r;
    key.palette[i++] = c.g;
    key.palette[i++] = c.b;
  }
  return key;
}

std::string debug_text(const RasterKey& key) {
  return fmt::format(
      "RasterKey {{ mesh: {}, camera: [{}], size: [{}], pixels_per_point: {}, alpha: {}, "
      "highlight: {}, palette: [{}] }}",
      key.mesh, fmt::join(key.camera, ", "), fmt::join(key.size, ", "), key.pixels_per_point,
      key.alpha, key.highlight ? platform::quoted_text(*key.highlight) : std::string("none"),
      fmt::join(key.palette, ", "));
}

std::string debug_text(const RasterCache& cache) {
  return fmt::format("RasterCache {{ key: {} }}", debug_text(cache.key));
}

std::vector<std::uint8_t> highlight_flags(const profiles::Extrusion& mesh,
                                          std::optional<std::string_view> highlight,
                                          std::span<const TurnedVertex> turned_section) {
  // Starting from zero lets the loop skip a triangle without writing its flag.
  std::vector<std::uint8_t> flags(mesh.triangles.size(), 0);
  if (!highlight) return flags;
  const std::string_view h = *highlight;
  for (std::size_t t = 0; t < flags.size(); ++t) {
    std::string_view id;
    if (!turned_section.empty()) {
      const auto wall = turned_wall_of_triangle(mesh, turned_section, t);
      if (!wall) continue;
      id = *wall;
    } else {
      const auto face = profiles::face_of_triangle(mesh, t);
      if (!face || face->kind != profiles::FaceKind::wall) continue;
      id = face->wall_id;
    }
    // The length test keeps the index of the full stop inside the id. For highlight R1, R10.bottom
    // passes the prefix test but has 0 at index 2, so it stays unmarked.
    const bool marked =
        id == h || (id.size() > h.size() && id.starts_with(h) && id[h.size()] == '.');
    flags[t] = marked ? 1 : 0;
  }
  return flags;
}

}  // namespace hv::viewport
