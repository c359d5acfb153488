// For tests only: what the window tests of the part's features share: the viewport's part of a
// captured frame at half size for the goldens, and whether the last frame drew a control.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/desktop/window.hpp"
#include "workbench/shell/workbench_app.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::shell::testing {

inline constexpr std::int64_t kMm = 1'000'000;

// The viewport's part of the frame, every second pixel of every second row; a rectangle reaching
// past the frame is cut at its edges.
inline viewport::golden::PamImage half_viewport_of(const desktop::FrameImage& frame,
                                                   ui::Rect rect) {
  const auto clamp = [](float v, int limit) {
    return static_cast<std::uint64_t>(std::clamp(v, 0.0f, static_cast<float>(limit)));
  };
  const std::uint64_t x0 = clamp(rect.x0, frame.width), x1 = clamp(rect.x1, frame.width);
  const std::uint64_t y0 = clamp(rect.y0, frame.height), y1 = clamp(rect.y1, frame.height);
  viewport::golden::PamImage out{(x1 - x0 + 1) / 2, (y1 - y0 + 1) / 2, {}};
  out.rgba.reserve(out.width * out.height * 4);
  for (std::uint64_t y = y0; y < y1; y += 2) {
    for (std::uint64_t x = x0; x < x1; x += 2) {
      const auto at = frame.rgba.begin() +
                      static_cast<std::ptrdiff_t>((y * static_cast<std::uint64_t>(frame.width) + x) * 4);
      out.rgba.insert(out.rgba.end(), at, at + 4);
    }
  }
  return out;
}

// Whether the last frame drew a control with this label.
inline bool has_control(const WorkbenchApp& app, std::string_view label) {
  return app.registry().find(label).has_value();
}

}  // namespace hv::shell::testing
