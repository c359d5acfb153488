/*
 * Checks the viewport records from their defaults to the helpers that change them. The table tests
 * run each row through one helper under a scoped trace, so a failure tells which row broke. Tests
 * of the view helpers first put the state at values unlike the expected ones, which shows that a
 * field was written or deliberately left alone. Several checks cast enums to or from integers and
 * thereby pin their numeric values as well.
 */
#include "workbench/viewport/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hv::viewport {
namespace {

using sketch::Entity;

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ViewportRecords, NewState) {
  const ViewportState s;
  EXPECT_FALSE(s.last_render_ms.has_value());
  EXPECT_FALSE(s.raster_cache.has_value());
  EXPECT_FALSE(s.hover.has_value());
  EXPECT_EQ(s.gesture, ViewportGesture{});
  EXPECT_EQ(s.gesture.kind, GestureKind::none);
  EXPECT_TRUE(s.box_label_boxes.empty());
  EXPECT_TRUE(s.relation_label_boxes.empty());
  EXPECT_TRUE(s.dimension_line_boxes.empty());
  EXPECT_FALSE(s.notice.has_value());
  // Nothing has been painted yet, so there is no shown result that could count as current.
  EXPECT_EQ(s.shown, (Shown{ShownKind::nothing, false, 0}));
  EXPECT_EQ(s.painter_boxes, PainterBoxes{});
  EXPECT_EQ(s.camera.yaw_deg, 45);
  EXPECT_EQ(s.camera.pitch_deg, 35.264389682754654);
  EXPECT_EQ(s.camera.centre_mm, (Vec3{20, 10, 5}));
  EXPECT_EQ(s.camera.scale, 5);
  // The inverted infinities mark an area that is still empty, which differs from a zero-sized
  // rectangle at the origin.
  EXPECT_EQ(s.rect, (ui::Rect{kInf, kInf, -kInf, -kInf}));
  EXPECT_TRUE(s.fit_pending);
  EXPECT_EQ(static_cast<int>(s.orientation), 3);
}

// Coordinates are in nanometres, so 1'000'000 is 1 mm; lines refer to these points by id.
Entity point(sketch::EntityId id, std::int64_t x, std::int64_t y) {
  return {id, sketch::Point{{x, y}}};
}

TEST(ViewportRecords, SketchBounds) {
  struct Row {
    const char* name;
    std::vector<Entity> entities;
    std::optional<SketchBounds> bounds;
  };
  // Sizes are in nanometres and expected bounds in millimetres. In the last row the circle spans
  // (8, -2) to (12, 2) and the rectangle (0, 5) to (1, 6); with the point at (-7, 1) each kind
  // supplies at least one side of the result.
  const std::vector<Row> rows = {
      {"no entities", {}, std::nullopt},
      {"a point at (1, 2) mm", {point(1, 1'000'000, 2'000'000)}, SketchBounds{1, 2, 1, 2}},
      {"a circle of diameter 10 mm on the origin",
       {{1, sketch::Circle{{0, 0}, 10'000'000}}},
       SketchBounds{-5, -5, 5, 5}},
      {"a rectangle from (-1, -2) mm, 3 × 4.5 mm",
       {{1, sketch::Rectangle{{-1'000'000, -2'000'000}, {3'000'000}, {4'500'000}}}},
       SketchBounds{-1, -2, 2, 2.5}},
      {"a line alone counts for nothing", {{3, sketch::Line{1, 2}}}, std::nullopt},
      {"a line does not reach beyond its points",
       {point(1, 0, 0), point(2, 3'000'000, 4'000'000), {3, sketch::Line{1, 2}}},
       SketchBounds{0, 0, 3, 4}},
      {"all kinds together",
       {point(1, -7'000'000, 1'000'000), {2, sketch::Circle{{10'000'000, 0}, 4'000'000}},
        {3, sketch::Rectangle{{0, 5'000'000}, {1'000'000}, {1'000'000}}}},
       SketchBounds{-7, -2, 12, 6}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The bounds compare exactly, without a tolerance, so a new row needs values whose division
    // and radius arithmetic come out exact in double.
    EXPECT_EQ(sketch_bounds_mm(row.entities), row.bounds);
  }
}

TEST(ViewportRecords, FitViewToViewport) {
  ViewportState s;
  s.rect = {100, 50, 900, 650};  // 800 × 600 points
  // Angles, centre and scale all differ from the result, so an assignment dropped from the helper
  // shows up below.
  s.camera = {30, 20, {1, 2, 3}, 1};
  s.orientation = ViewOrientation::custom;
  fit_view_to_viewport(s, {0, 0}, {40, 20});
  EXPECT_EQ(s.camera.yaw_deg, 0);
  EXPECT_EQ(s.camera.pitch_deg, 0);
  EXPECT_EQ(s.orientation, ViewOrientation::front);
  EXPECT_FALSE(s.fit_pending);
  // The centre is the middle of the box (0, 0, 0) to (40, 20, 0); the old depth of 3 is replaced
  // too.
  EXPECT_EQ(s.camera.centre_mm, (Vec3{20, 10, 0}));
  // min(0.3 · 800 / 20, 0.3 · 600 / 10): the width decides.
  EXPECT_DOUBLE_EQ(s.camera.scale, 12);
}

TEST(ViewportRecords, StandardViews) {
  struct Row {
    ViewOrientation view;
    double yaw;
    double pitch;
  };
  const Row rows[] = {{ViewOrientation::front, 0, 0},
                      {ViewOrientation::top, 0, 90},
                      {ViewOrientation::right, 90, 0},
                      {ViewOrientation::isometric, 45, 35.264389682754654}};
  for (const Row& row : rows) {
    SCOPED_TRACE(view_name(row.view));
    ViewportState s;
    s.camera = {-120, -10, {1, 2, 3}, 7};
    s.fit_pending = false;
    s.orientation = ViewOrientation::custom;
    set_standard_view(s, row.view);
    // Only the angles may change: centre (1, 2, 3) and scale 7 must survive, because the fit is
    // merely requested here.
    EXPECT_EQ(s.camera, (Camera{row.yaw, row.pitch, {1, 2, 3}, 7}));
    EXPECT_TRUE(s.fit_pending);
    EXPECT_EQ(s.orientation, row.view);
  }
  ViewportState s;
  s.camera = {-120, -10, {1, 2, 3}, 7};
  s.fit_pending = false;
  set_standard_view(s, ViewOrientation::custom);
  EXPECT_EQ(s.camera, (Camera{-120, -10, {1, 2, 3}, 7}));
  EXPECT_FALSE(s.fit_pending);
  // The orientation was not set beforehand, so the default isometric shows that custom was not
  // recorded.
  EXPECT_EQ(s.orientation, ViewOrientation::isometric);
}

TEST(ViewportRecords, Names) {
  EXPECT_EQ(view_name(ViewOrientation::custom), "Custom view");
  EXPECT_EQ(view_name(ViewOrientation::front), "Front");
  EXPECT_EQ(view_name(ViewOrientation::top), "Top");
  EXPECT_EQ(view_name(ViewOrientation::right), "Right");
  EXPECT_EQ(view_name(ViewOrientation::isometric), "Isometric");
  const char* tools[] = {"Select",          "Line",       "Rectangle", "Circle",
                         "Smart Dimension", "Horizontal", "Vertical",  "Fix"};
  // The cast ties each name to its enumerator's number, so reordering the first eight tools fails
  // here.
  for (std::uint8_t t = 0; t < 8; ++t) {
    EXPECT_EQ(tool_name(static_cast<sketch::SketchTool>(t)), tools[t]);
  }
  const char* states[] = {"none", "current", "pending", "stale"};
  for (std::uint8_t r = 0; r < 4; ++r) {
    EXPECT_EQ(result_state_name(static_cast<ResultState>(r)), states[r]);
  }
}

TEST(ViewportRecords, OutcomeStartsUnchanged) {
  const ViewportOutcome o;
  EXPECT_TRUE(o.actions.empty());
  EXPECT_FALSE(o.edge_request.has_value());
  EXPECT_EQ(static_cast<int>(o.double_click_pick.kind), 255);
  // The default must be unchanged (254), not nothing (255), because nothing would clear the
  // selection on a frame without a click.
  EXPECT_EQ(static_cast<int>(o.selection_change.kind), 254);
}

}  // namespace
}  // namespace hv::viewport
