/*
 * Runs zoom_about over a table of views and compares zoom and pan with worked results, among them
 * both zoom limits and a NaN factor.
 */
#include "workbench/viewport/pan_zoom.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hv::viewport {
namespace {

TEST(PanZoom, ZoomAbout) {
  struct Row {
    const char* name;
    PanZoomView view;
    double factor;
    double ax;
    double ay;
    PanZoomView expected;
  };
  // In the anchor row the ratio is 2, so the pan becomes 2 · (0 + 10) − 10 = 10 and 2 · (0 + 20) −
  // 20 = 20.
  const Row rows[] = {
      {"stops at 200, the pan scaled by 4", {3, -2, 50}, 10, 0, 0, {12, -8, 200}},
      {"stops at 0.05", {0, 0, 0.06}, 0.8, 0, 0, {0, 0, 0.05}},
      {"the button in", {8, 4, 1}, 1.25, 0, 0, {10, 5, 1.25}},
      {"the anchor keeps its place", {0, 0, 1}, 2, 10, 20, {10, 20, 2}},
      {"no number changes nothing", {3, -2, 50}, std::nan(""), 0, 0, {3, -2, 50}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PanZoomView v = row.view;
    zoom_about(v, row.factor, row.ax, row.ay);
    EXPECT_DOUBLE_EQ(v.zoom, row.expected.zoom);
    EXPECT_DOUBLE_EQ(v.pan_x, row.expected.pan_x);
    EXPECT_DOUBLE_EQ(v.pan_y, row.expected.pan_y);
  }
}

}  // namespace
}  // namespace hv::viewport
