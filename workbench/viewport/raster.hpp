// The software rasteriser: one triangle mesh seen through the Camera, drawn on the processor into
// a straight-alpha RGBA image with a per-pixel triangle map.
//
// Faces are flat-shaded with two-sided lighting; back faces are culled when the mesh is a closed,
// oriented solid; feature edges (boundaries, non-manifold edges, creases sharper than 25°,
// silhouettes) are drawn over the faces with a hidden-line test. There is no anti-aliasing.
//
// rasterize_mesh reports no errors: unusable inputs degrade (a bad pixels-per-point becomes 1, a
// bad size component 0, a camera without a finite basis or a positive pixel scale gives the
// blank image, invalid triangles and edges are skipped). The image never exceeds 4096 × 4096
// pixels. The result is the same bit for bit for every thread count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "compute/point.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::viewport {

// The longest image side in pixels.
inline constexpr std::uint64_t kMaxImageSide = 4096;

// An allocator whose new elements are left uninitialised: the rasteriser writes every pixel of
// its output from its worker bands, so the caller's thread never touches the fresh pages first.
template <typename T>
struct OverwriteAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = OverwriteAllocator<U>;
  };
  OverwriteAllocator() = default;
  template <typename U>
  OverwriteAllocator(const OverwriteAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using RgbaBytes = std::vector<std::uint8_t, OverwriteAllocator<std::uint8_t>>;
using TriangleIds = std::vector<std::int32_t, OverwriteAllocator<std::int32_t>>;

struct RasterSize {
  float width = 0;  // points
  float height = 0;
};

// Borrowed for the call. Only the first 65536 vertices and the first 2^31 triangles are used.
struct RasterRequest {
  std::span<const compute::Point3> vertices_nm;
  std::span<const compute::Triangle> triangles;
  Camera camera;
  RasterSize size;
  float pixels_per_point = 1;
};

struct RasterStyle {
  // From a triangle number to a colour packed as r | g << 8 | b << 16. Called exactly once for
  // each valid, not culled triangle, in increasing order, on the calling thread, before any pixel
  // is coloured.
  std::function<std::uint32_t(std::uint32_t)> face_colour;
  std::array<std::uint8_t, 3> edge_rgb{};
  std::uint8_t alpha = 255;  // written into every pixel the solid covers, faces and edges alike
};

struct RasterImage {
  RgbaBytes rgba;            // rows top to bottom, r g b a per pixel; (0, 0, 0, 0) where empty
  TriangleIds triangle_ids;  // the triangle whose face wins each pixel, -1 for none
  std::uint64_t width = 1;   // pixels, 1 to 4096
  std::uint64_t height = 1;
  float pixels_per_point = 1;  // the one used; lower than requested when the image hit 4096
};

// Draws the mesh, splitting the rows among a shared pool of threads (as many as suit the image,
// at most one less than the processor count). Synchronous.
[[nodiscard]] RasterImage rasterize_mesh(const RasterRequest& request, const RasterStyle& style);

// The same with exactly `threads` threads in all, the caller included (clamped to 1 ... the
// pool's limit); for tests and benchmarks.
[[nodiscard]] RasterImage rasterize_mesh(const RasterRequest& request, const RasterStyle& style,
                                         unsigned threads);

// The most threads a call may use: max(1, processor count − 1).
[[nodiscard]] unsigned max_raster_threads();

// A pixel position in fixed point with 8 fractional bits: each coordinate times 256, rounded half
// away from zero, saturated to the i64 range; NaN gives 0.
[[nodiscard]] std::array<std::int64_t, 2> to_fixed_point(double x, double y);

}  // namespace hv::viewport
