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
#include <utility>
#include <vector>

#include "compute/profiles/point.hpp"
#include "workbench/viewport/camera.hpp"

namespace hv::viewport {

// The longest image side in pixels.
inline constexpr std::uint64_t kMaxImageSide = 4096;

namespace internal {
// Large image buffers freed by their owners wait here for the next image of the same size: a
// fresh page costs a fault on first touch, which for a whole image outweighs drawing it. At most
// a few blocks and 256 MiB are kept; the rest go back to the system.
[[nodiscard]] void* take_image_block(std::size_t bytes);
void give_image_block(void* block, std::size_t bytes) noexcept;
inline constexpr std::size_t kImageBlockMin = std::size_t{1} << 20;
}  // namespace internal

// The allocator of the image buffers: new elements are left uninitialised (the rasteriser's
// bands write every pixel), and large buffers are recycled through the block cache above.
template <typename T>
struct OverwriteAllocator {
  using value_type = T;
  OverwriteAllocator() = default;
  template <typename U>
  OverwriteAllocator(const OverwriteAllocator<U>&) noexcept {}
  [[nodiscard]] T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= internal::kImageBlockMin) return static_cast<T*>(internal::take_image_block(bytes));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= internal::kImageBlockMin) {
      internal::give_image_block(p, bytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  friend bool operator==(const OverwriteAllocator&, const OverwriteAllocator<U>&) {
    return true;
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
  std::span<const profiles::Point3> vertices_nm;
  std::span<const profiles::Triangle> triangles;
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

// Columns [x0, x1) of rows [y0, y1), in pixels; empty when either range is.
struct PixelBox {
  std::uint64_t x0 = 0;
  std::uint64_t y0 = 0;
  std::uint64_t x1 = 0;
  std::uint64_t y1 = 0;
  [[nodiscard]] bool empty() const { return x0 >= x1 || y0 >= y1; }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The smallest box holding both; an empty box adds nothing.
[[nodiscard]] PixelBox box_union(const PixelBox& a, const PixelBox& b);

struct RasterImage {
  RgbaBytes rgba;            // rows top to bottom, r g b a per pixel; (0, 0, 0, 0) where empty
  TriangleIds triangle_ids;  // the triangle whose face wins each pixel, -1 for none
  std::uint64_t width = 1;   // pixels, 1 to 4096
  std::uint64_t height = 1;
  float pixels_per_point = 1;  // the one used; lower than requested when the image hit 4096
  // The smallest box holding every pixel a face or an edge was drawn on: outside it the image
  // is (0, 0, 0, 0) and the triangle map −1. Empty when nothing was drawn.
  PixelBox covered;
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

}  // namespace hv::viewport
