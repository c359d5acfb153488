// The rasteriser's setup: the mesh through the camera as depth planes, fill triangles in fixed
// point, shaded face colours and clipped feature edges, made on the caller in triangle order and
// read-only for the bands that draw them. Nothing here fails: unusable input leaves an empty
// scene, which gives the blank image.
#pragma once

#include <array>
#include <cstdint>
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
  std::vector<std::array<std::uint8_t, 3>> colours;
  std::vector<EdgeSpan> spans;  // the feature edges that reach the image, in edge order
};

// Fills `scene` for the request in the given frame. Calls style.face_colour exactly once for
// each drawn triangle, in increasing order; a camera without a finite basis or a positive scale,
// or a mesh without a valid triangle, gives the empty scene without calling it.
void setup_scene(const RasterRequest& request, const RasterStyle& style, const Frame& frame,
                 Scene& scene);

}  // namespace hv::viewport::internal
