// The drawing surface of the part viewport: the few shapes the viewport painter draws (polylines,
// dashed polylines, filled convex polygons and coloured meshes, rounded boxes and their outlines,
// measured and wrapped text, a textured quad) inside a stack of clip rectangles.
//
// ImDrawListPainter draws into a Dear ImGui draw list; RecordingPainter writes one text line per
// call, for tests and golden frames. Both measure text with the proportional fonts of the
// interface's atlas (ui::apply_style must have run in the current ImGui context), so a recorded
// frame lays its texts out as the window does. Colours are straight (not premultiplied). Nothing
// here fails.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/texture_sink.hpp"
#include "workbench/ui/rect.hpp"
#include "workbench/viewport/camera.hpp"
#include "workbench/viewport/theme_colours.hpp"

namespace hv::viewport {

struct TextSize {
  float x = 0;
  float y = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

struct MeshVertex {
  ScreenPoint pos;
  Colour colour;
};

// The size of a text laid out in the proportional font of `size` points (one of the atlas's
// sizes), wrapped at `wrap_width` points when given.
[[nodiscard]] TextSize measure_sans_text(std::string_view text, float size,
                                         std::optional<float> wrap_width = std::nullopt);

class Painter {
 public:
  virtual ~Painter() = default;

  // The current clip rectangle.
  [[nodiscard]] virtual ui::Rect clip_rect() const = 0;
  // Clips to `rect` intersected with the current clip until the matching pop_clip.
  virtual void push_clip(ui::Rect rect) = 0;
  virtual void pop_clip() = 0;

  virtual void polyline(std::span<const ScreenPoint> points, bool closed, float width,
                        Colour colour) = 0;
  // Dashes of `dash` points and gaps of `gap` points along the path, the pattern running on
  // across its corners.
  virtual void dashed_polyline(std::span<const ScreenPoint> points, float width, float dash,
                               float gap, Colour colour) = 0;
  // A convex polygon.
  virtual void filled_polygon(std::span<const ScreenPoint> points, Colour colour) = 0;
  // Triangles of coloured vertices; every index is below vertices.size().
  virtual void filled_mesh(std::span<const MeshVertex> vertices,
                           std::span<const std::uint16_t> indices) = 0;
  virtual void rounded_box(ui::Rect box, float radius, Colour fill) = 0;
  virtual void rounded_outline(ui::Rect box, float radius, float width, Colour colour) = 0;
  // The text with its top-left corner at `at`, in the proportional font of `size` points.
  virtual void text(ScreenPoint at, std::string_view text, float size, Colour colour,
                    std::optional<float> wrap_width = std::nullopt) = 0;
  // The texture over `rect`, texture coordinates 0 to 1, multiplied by `tint`, drawn only within
  // `shown` (a part of rect outside which the texture is clear, so that nothing is lost).
  virtual void image(platform::TextureId texture, ui::Rect rect, Colour tint, ui::Rect shown) = 0;

  [[nodiscard]] TextSize measure_text(std::string_view text, float size,
                                      std::optional<float> wrap_width = std::nullopt) const {
    return measure_sans_text(text, size, wrap_width);
  }
};

// Draws into `list`; a texture id is the OpenGL texture name the texture sink handed out.
class ImDrawListPainter final : public Painter {
 public:
  explicit ImDrawListPainter(ImDrawList& list) : list_(list) {}

  [[nodiscard]] ui::Rect clip_rect() const override;
  void push_clip(ui::Rect rect) override;
  void pop_clip() override;
  void polyline(std::span<const ScreenPoint> points, bool closed, float width,
                Colour colour) override;
  void dashed_polyline(std::span<const ScreenPoint> points, float width, float dash, float gap,
                       Colour colour) override;
  void filled_polygon(std::span<const ScreenPoint> points, Colour colour) override;
  void filled_mesh(std::span<const MeshVertex> vertices,
                   std::span<const std::uint16_t> indices) override;
  void rounded_box(ui::Rect box, float radius, Colour fill) override;
  void rounded_outline(ui::Rect box, float radius, float width, Colour colour) override;
  void text(ScreenPoint at, std::string_view text, float size, Colour colour,
            std::optional<float> wrap_width) override;
  void image(platform::TextureId texture, ui::Rect rect, Colour tint, ui::Rect shown) override;

 private:
  ImDrawList& list_;
  std::vector<ImVec2> scratch_;
};

// Keeps one line per call, numbers with two decimals and colours as #rrggbbaa, for example
//   polyline closed=0 width=1.50 #d04040ff (10.00,20.00) (28.00,20.00)
// Its clip starts as `initial_clip`; an image line gives the whole rectangle, not the part shown.
class RecordingPainter final : public Painter {
 public:
  explicit RecordingPainter(ui::Rect initial_clip) : clips_{initial_clip} {}

  [[nodiscard]] ui::Rect clip_rect() const override { return clips_.back(); }
  void push_clip(ui::Rect rect) override;
  void pop_clip() override;
  void polyline(std::span<const ScreenPoint> points, bool closed, float width,
                Colour colour) override;
  void dashed_polyline(std::span<const ScreenPoint> points, float width, float dash, float gap,
                       Colour colour) override;
  void filled_polygon(std::span<const ScreenPoint> points, Colour colour) override;
  void filled_mesh(std::span<const MeshVertex> vertices,
                   std::span<const std::uint16_t> indices) override;
  void rounded_box(ui::Rect box, float radius, Colour fill) override;
  void rounded_outline(ui::Rect box, float radius, float width, Colour colour) override;
  void text(ScreenPoint at, std::string_view text, float size, Colour colour,
            std::optional<float> wrap_width) override;
  void image(platform::TextureId texture, ui::Rect rect, Colour tint, ui::Rect shown) override;

  [[nodiscard]] const std::vector<std::string>& lines() const { return lines_; }
  // The lines, each ended by a line feed.
  [[nodiscard]] std::string text_form() const;
  void clear() { lines_.clear(); }

 private:
  std::vector<ui::Rect> clips_;
  std::vector<std::string> lines_;
};

}  // namespace hv::viewport
