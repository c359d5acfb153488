// Bytes as a rasteriser request: camera fields, viewport size, pixels per point, thread count,
// vertices (with the extreme coordinates ±2^62 and the i64 limits easy to reach) and triangles.
// Whatever they hold, the image stays within 4096 × 4096, the colour calls come once per triangle
// in increasing order, and every pixel's id is −1 or a coloured triangle whose pixel is opaque.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/check.hpp"
#include "workbench/viewport/raster.hpp"
#include "workbench/viewport/testing/fuzz_bytes.hpp"

namespace {

class Reader : public hv::viewport::internal::FuzzBytes {
 public:
  using FuzzBytes::FuzzBytes;

  double real() {
    switch (byte() % 8) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return static_cast<double>(raw<std::int8_t>());
      case 4: return static_cast<double>(raw<std::int16_t>()) / 16;
      default: return raw<double>();
    }
  }

  float single() {
    switch (byte() % 6) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return std::numeric_limits<float>::infinity();
      case 2: return static_cast<float>(raw<std::uint8_t>());
      case 3: return static_cast<float>(raw<std::uint16_t>()) / 8;
      default: return raw<float>();
    }
  }

  // Viewport sizes (and pixels per point): mostly small, so most runs stay fast; now and then any
  // float, which the 4096-pixel limit must hold.
  float extent() {
    const std::uint8_t kind = byte();
    if (kind % 8 == 0) return single();
    return static_cast<float>(raw<std::uint8_t>()) / static_cast<float>(1 + kind % 4);
  }

  std::int64_t coordinate() {
    switch (byte() % 8) {
      case 0: return std::int64_t{1} << 62;
      case 1: return -(std::int64_t{1} << 62);
      case 2: return std::numeric_limits<std::int64_t>::max();
      case 3: return std::numeric_limits<std::int64_t>::min();
      case 4: return raw<std::int64_t>();
      default: return std::int64_t{raw<std::int16_t>()} * 250000;
    }
  }

};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  hv::viewport::Camera camera{in.real(), in.real(), {in.real(), in.real(), in.real()}, in.real()};
  const hv::viewport::RasterSize view{in.extent(), in.extent()};
  const float ppp = in.byte() % 4 == 0 ? in.single() : static_cast<float>(in.byte() % 5) / 2;
  const unsigned threads = 1 + in.byte() % hv::viewport::max_raster_threads();
  const std::uint8_t alpha = in.byte() | 1;
  const std::size_t vertex_count = in.byte();
  std::vector<hv::profiles::Point3> vertices;
  for (std::size_t i = 0; i < vertex_count && !in.done(); ++i) {
    vertices.push_back({in.coordinate(), in.coordinate(), in.coordinate()});
  }
  std::vector<hv::profiles::Triangle> triangles;
  while (!in.done()) {
    // Mostly indices into the vertices, sometimes beyond them.
    const auto index = [&] {
      const std::uint8_t b = in.byte();
      return static_cast<std::uint16_t>(b < 250 && !vertices.empty() ? b % vertices.size() : b);
    };
    triangles.push_back({index(), index(), index()});
  }

  std::vector<std::uint32_t> calls;
  hv::viewport::RasterStyle style;
  style.face_colour = [&](std::uint32_t t) {
    calls.push_back(t);
    return t * 2654435761u;
  };
  style.edge_rgb = {1, 2, 3};
  style.alpha = alpha;
  const hv::viewport::RasterImage image =
      hv::viewport::rasterize_mesh({vertices, triangles, camera, view, ppp}, style, threads);

  HV_CHECK(image.width >= 1 && image.width <= 4096, "image width out of range");
  HV_CHECK(image.height >= 1 && image.height <= 4096, "image height out of range");
  HV_CHECK(image.rgba.size() == image.width * image.height * 4, "rgba size");
  HV_CHECK(image.triangle_ids.size() == image.width * image.height, "id count");
  for (std::size_t k = 1; k < calls.size(); ++k) {
    HV_CHECK(calls[k - 1] < calls[k], "colour calls out of order");
  }
  std::vector<bool> coloured(triangles.size());
  for (const std::uint32_t t : calls) {
    HV_CHECK(t < triangles.size(), "colour call beyond the triangles");
    coloured[t] = true;
  }
  for (std::size_t p = 0; p < image.triangle_ids.size(); ++p) {
    const std::int32_t id = image.triangle_ids[p];
    if (id == -1) continue;
    HV_CHECK(id >= 0 && static_cast<std::size_t>(id) < triangles.size() && coloured[id],
             "pixel id is not a drawn triangle");
    HV_CHECK(image.rgba[4 * p + 3] == alpha, "covered pixel not opaque");
  }
  return 0;
}
