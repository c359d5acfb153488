// Bytes as an assembly preview request: a key (NaN and infinite angles, pans and zooms among the
// values, the zoom's limits easy to reach, images up to 64 × 64 pixels) and one or two placements
// of a random mesh (coordinates up to the picometre limits of i64, triangle indices that may run
// past the vertices). Whatever they hold, a drawing is either refused with one of its texts or
// gives an image and a pick buffer of the key's size whose picks name a drawn placement; the
// budget, not time, ends the large cases.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/check.hpp"
#include "workbench/viewport/assembly_draw.hpp"
#include "workbench/viewport/testing/fuzz_bytes.hpp"

namespace {

class Reader : public hv::viewport::internal::FuzzBytes {
 public:
  using FuzzBytes::FuzzBytes;

  double real() {
    switch (byte() % 9) {
      case 0: return std::numeric_limits<double>::quiet_NaN();
      case 1: return std::numeric_limits<double>::infinity();
      case 2: return -std::numeric_limits<double>::infinity();
      case 3: return 0.05;
      case 4: return 200;
      case 5: return static_cast<double>(raw<std::int8_t>());
      case 6: return static_cast<double>(raw<std::int16_t>()) / 16;
      default: return raw<double>();
    }
  }

  std::int64_t coordinate() {
    switch (byte() % 5) {
      case 0: return std::numeric_limits<std::int64_t>::max();
      case 1: return std::numeric_limits<std::int64_t>::min();
      case 2: return static_cast<std::int64_t>(raw<std::int16_t>()) * 1'000'000'000;
      default: return raw<std::int64_t>();
    }
  }

};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  using namespace hv::viewport;
  Reader in(data, size);
  AssemblyViewKey key;
  key.width = 1 + in.byte() % 64;
  key.height = 1 + in.byte() % 64;
  key.yaw_deg = in.real();
  key.pitch_deg = in.real();
  key.pan_x = in.real();
  key.pan_y = in.real();
  key.zoom = in.real();
  const std::uint8_t flags = in.byte();
  key.isolate = (flags & 1) != 0;
  key.dark = (flags & 2) != 0;
  const std::size_t placements = 1 + (flags >> 2) % 2;
  if ((flags & 8) != 0) key.selection = (flags >> 4) % 3;

  auto mesh = std::make_shared<solids::PreviewMesh>();
  const std::size_t vertices = in.byte() % 16;
  for (std::size_t i = 0; i < vertices; ++i) {
    mesh->vertices_pm.push_back({in.coordinate(), in.coordinate(), in.coordinate()});
  }
  while (!in.done() && mesh->triangles.size() < 64) {
    mesh->triangles.push_back({static_cast<std::uint16_t>(in.byte() % 20),
                               static_cast<std::uint16_t>(in.byte() % 20),
                               static_cast<std::uint16_t>(in.byte() % 20)});
  }
  AssemblySummary summary;
  placement::PreviewFrame frame;
  summary.occurrences.push_back({std::nullopt, "A", {}, {}, std::nullopt});
  for (std::size_t j = 0; j < placements; ++j) {
    records::Transform t{static_cast<std::uint8_t>(in.byte() % 25),
                         {in.coordinate(), in.coordinate(), in.coordinate()}};
    placement::Bounds b{{in.coordinate(), in.coordinate(), in.coordinate()},
                        {in.coordinate(), in.coordinate(), in.coordinate()}};
    summary.occurrences.push_back({0, "P", t, b, "s"});
    summary.order.push_back(j + 1);
    summary.colours.push_back(kBlockColour);
    frame.items.push_back({"P", t, b, mesh});
  }
  summary.bounds = summary.occurrences[1].bounds;

  const auto drawn = draw_assembly_view(summary, frame, key, [] { return true; });
  if (!drawn) return 0;
  HV_CHECK(drawn->width == key.width && drawn->height == key.height, "the key's size");
  HV_CHECK(drawn->rgba.size() == key.width * key.height * 4, "four bytes a pixel");
  HV_CHECK(drawn->pick.size() == key.width * key.height, "one pick a pixel");
  for (std::size_t p = 0; p < drawn->pick.size(); ++p) {
    HV_CHECK(drawn->pick[p] >= 0 && drawn->pick[p] <= static_cast<std::int32_t>(placements),
             "a pick names a placement");
    HV_CHECK(drawn->rgba[4 * p + 3] == 255, "opaque");
  }
  return 0;
}
