// Rectangles in the window's logical points (one point is one pixel).
#pragma once

#include <cmath>

namespace hv::ui {

struct Rect {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;

  [[nodiscard]] float width() const { return x1 - x0; }
  [[nodiscard]] float height() const { return y1 - y0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace hv::ui
