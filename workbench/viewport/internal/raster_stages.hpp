// The rasteriser's stages, each a function of the one before's output:
//
//   setup_scene   the mesh through the camera: depth planes, fill triangles in fixed point, shaded
//                 face colours and clipped feature edges, in triangle order, in parts on the pool;
//   bin_scene     the fill triangles and edges that reach each band of rows, in scene order;
//   raster_band   one band's faces into its rows of the depth and triangle maps;
//   resolve_band  one band's depth and triangle maps into its colours: the face shades, then the
//                 feature edges through the hidden-line test.
//
// A band owns its rows of the maps: raster_band and resolve_band of different bands touch no
// common memory and may run on different threads in any order; a band's resolve_band follows its
// raster_band. The scene and the bins are read-only once made. Nothing here fails: unusable
// input leaves an empty scene, which gives the blank image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "workbench/viewport/raster.hpp"

namespace hv::viewport::internal {

// The image of one request: its pixel size and the pixels per point used, and the viewport in
// points that places the camera's centre.
struct Frame {
  std::uint64_t width = 1;
  std::uint64_t height = 1;
  float ppp = 1;
  double width_pt = 0;
  double height_pt = 0;
};

[[nodiscard]] Frame image_frame(const RasterRequest& request);

// The depth plane of one drawn triangle, through its first projected vertex: depth at pixel
// position (x, y) is z0 + (x − x0)·dzdx + (y − y0)·dzdy, clamped to [zlo, zhi].
struct Plane {
  double x0;
  double y0;
  double z0;
  double dzdx;
  double dzdy;
  double zlo;
  double zhi;
  std::int32_t id;  // the triangle number
};

// One triangle of the fill in fixed point (1/256 pixel), vertices sorted by y; rows
// [row_first, row_end) are the image rows whose centres it spans, never empty.
struct FillTriangle {
  std::int64_t x[3];
  std::int64_t y[3];
  std::int32_t row_first;
  std::int32_t row_end;
  std::int32_t row_mid;       // the first row below the middle vertex
  bool long_edge_right;       // the edge from the top to the bottom vertex bounds the spans' right
  std::int32_t column_first;  // columns whose centres lie within the x range, unclamped
  std::int32_t column_end;
  std::uint32_t plane;  // index into Scene::planes
};

// One feature edge after clipping, in pixel positions along its major axis (x when major_x)
// and its minor axis.
struct EdgeSpan {
  double s_major;
  double s_minor;
  double s_depth;
  double e_minor;
  double e_depth;
  double length;         // E.major − S.major
  double half_minor;     // half the line width measured along the minor axis
  double bias;           // toward the viewer, added after the interpolation
  std::int64_t j_first;  // major positions [j_first, j_end) the edge may paint
  std::int64_t j_end;
  std::int32_t row_first;  // rows the edge may paint, clamped to the image, never empty
  std::int32_t row_end;
  bool major_x;
  // The triangles beside the edge, whose own pixels never hide it; b is −2 on a boundary.
  std::int32_t a;
  std::int32_t b;
};

// What setup leaves for the bands. The vectors are kept between calls so their pages are touched
// once; setup_scene overwrites them.
struct Scene {
  std::vector<Plane> planes;        // one per drawn triangle, in increasing triangle order
  std::vector<FillTriangle> fills;  // the drawn triangles' pixels, in plane order
  // By triangle number, set for the drawn triangles; empty when nothing is drawable.
  // r g b and a zero byte, so that the resolve reads a pixel's colour in one load.
  std::vector<std::array<std::uint8_t, 4>> colours;
  std::vector<EdgeSpan> spans;  // the feature edges that reach the image, in edge order
};

// Fills `scene` for the request in the given frame. Calls style.face_colour exactly once for
// each drawn triangle, in increasing order; a camera without a finite basis or a positive scale,
// or a mesh without a valid triangle, gives the empty scene without calling it. The passes over
// vertices, triangles and edges run on up to `threads` threads of the raster pool (the caller
// included); the scene is the same for every count, and face_colour runs on the caller.
void setup_scene(const RasterRequest& request, const RasterStyle& style, const Frame& frame,
                 Scene& scene, unsigned threads = 1);

// Rows [begin, end) of the image.
struct BandRows {
  std::int64_t begin;
  std::int64_t end;
};

// The image's rows cut into `count` bands of whole rows, band b holding rows
// [⌊height·b/count⌋, ⌊height·(b+1)/count⌋), none empty.
struct BandLayout {
  std::uint64_t height = 1;
  unsigned count = 1;

  [[nodiscard]] BandRows rows(unsigned band) const {
    return {static_cast<std::int64_t>(height * band / count),
            static_cast<std::int64_t>(height * (band + 1) / count)};
  }
};

// The bands for `threads` threads (1 ... max_raster_threads()): one band for one thread, else a
// few per thread so uneven rows even out; never more than the rows.
[[nodiscard]] BandLayout band_layout(std::uint64_t height, unsigned threads);

// The fill triangles and edge spans each band must draw: band b's are the indices
// [fill_start[b], fill_start[b + 1]) of `fills` (and the same for spans), increasing.
struct Bins {
  std::vector<std::size_t> fill_start;
  std::vector<std::uint32_t> fills;
  std::vector<std::size_t> span_start;
  std::vector<std::uint32_t> spans;
  // Working space of bin_scene: the band of each image row; per part of the items, a count per
  // band, then where the part's indices of each band go.
  std::vector<std::uint32_t> row_band;
  std::vector<std::size_t> part_counts;

  [[nodiscard]] std::span<const std::uint32_t> fills_of(unsigned band) const {
    return std::span<const std::uint32_t>(fills).subspan(fill_start[band],
                                                         fill_start[band + 1] - fill_start[band]);
  }
  [[nodiscard]] std::span<const std::uint32_t> spans_of(unsigned band) const {
    return std::span<const std::uint32_t>(spans).subspan(span_start[band],
                                                         span_start[band + 1] - span_start[band]);
  }
};

// Puts each fill triangle and edge span of the scene in exactly the bands its rows reach, in
// parts on up to `threads` threads of the raster pool (the caller included); the bins are the
// same for every count.
void bin_scene(const Scene& scene, const BandLayout& layout, Bins& bins, unsigned threads = 1);

// setup_scene and then bin_scene, with fewer hand-offs to the pool: the fills and spans are
// binned while the parts' shares are joined. The scene and the bins are those the two give (the
// bins' working counts aside).
void setup_and_bin_scene(const RasterRequest& request, const RasterStyle& style,
                         const Frame& frame, const BandLayout& layout, Scene& scene, Bins& bins,
                         unsigned threads = 1);

// The image's maps, row by row, width × height pixels each. A band reads and writes only its rows.
struct ImageMaps {
  std::uint64_t width;
  std::uint64_t height;
  float* depth;        // toward the viewer is larger; −∞ where empty
  std::int32_t* ids;   // the triangle whose face wins the pixel, −1 for none
  std::uint8_t* rgba;  // r g b a per pixel
};

// Rows [first, end) of a band that some face covers; first >= end when none.
struct Touched {
  std::int64_t first;
  std::int64_t end;
};

// Clears the band's rows of the depth and triangle maps, then draws the listed fill triangles
// (indices into scene.fills, increasing) into them; a nearer face wins a pixel, the earlier of
// equal depths.
Touched raster_band(const ImageMaps& maps, const Scene& scene, std::span<const std::uint32_t> fills,
                    BandRows rows);

// The colour of lines and of the solid's pixels.
struct Ink {
  std::array<std::uint8_t, 3> edge_rgb;
  std::uint8_t alpha;
};

// Writes the band's rows of rgba from its depth and triangle maps: (0, 0, 0, 0) where no face
// is, the face's shaded colour where one is (only the touched rows can hold any), then the listed
// edge spans (indices into scene.spans) over every pixel whose face is one of the edge's own
// triangles or lies no nearer than the edge.
// Answers the smallest box holding the band's pixels that got a face or an edge.
PixelBox resolve_band(const ImageMaps& maps, const Scene& scene,
                      std::span<const std::uint32_t> spans, BandRows rows, Touched touched,
                      Ink ink);

}  // namespace hv::viewport::internal
