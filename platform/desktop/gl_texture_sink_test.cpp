#include "platform/desktop/gl_texture_sink.hpp"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/window.hpp"

namespace hv::desktop {
namespace {

using platform::TextureImage;
using platform::TextureRegion;
using platform::TextureSampling;

struct Pixels {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> rgba;
  [[nodiscard]] TextureImage image() const { return {width, height, rgba}; }
};

// Every byte differs from its neighbours and from the same byte of another seed.
Pixels pattern(std::uint64_t width, std::uint64_t height, std::uint8_t seed) {
  Pixels p{width, height, std::vector<std::uint8_t>(width * height * 4)};
  for (std::size_t i = 0; i < p.rgba.size(); ++i) {
    p.rgba[i] = static_cast<std::uint8_t>(seed + 7 * i + i / 5);
  }
  return p;
}

// `to` with the pixels of `from` inside the region.
Pixels pasted(const Pixels& to, const Pixels& from, const TextureRegion& r) {
  Pixels out = to;
  for (std::uint64_t y = r.y; y < r.y + r.height; ++y) {
    for (std::uint64_t x = r.x; x < r.x + r.width; ++x) {
      for (std::uint64_t k = 0; k < 4; ++k) {
        out.rgba[4 * (y * to.width + x) + k] = from.rgba[4 * (y * to.width + x) + k];
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> read_back(platform::TextureId texture, std::uint64_t width,
                                    std::uint64_t height) {
  std::vector<std::uint8_t> rgba(width * height * 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture.value));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return rgba;
}

// Runs `body` once with the window's OpenGL context current, then closes.
class ContextApp final : public WindowApp {
 public:
  explicit ContextApp(std::function<void()> body) : body_(std::move(body)) {}
  void logic_pass(WindowPass& pass) override {
    body_();
    pass.close = true;
  }
  void frame_pass(WindowPass&) override {}

 private:
  std::function<void()> body_;
};

void in_context(const std::function<void()>& body) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  WindowSettings s;
  s.title = "texture test";
  s.class_name = "texture-test";
  s.app_name = "texture test";
  s.start_hidden = true;
  const auto ran = run_window(s, [&] { return std::make_unique<ContextApp>(body); });
  ASSERT_TRUE(ran.has_value()) << ran.error();
}

// A part replace copies exactly the changed region (clipped to the image) when the size holds,
// and the whole image when it does not; the texture then holds what the caller promised.
TEST(GlTextureSink, PartReplaceCopiesOnlyTheChangedRegion) {
  struct Row {
    std::string name;
    std::uint64_t width;
    std::uint64_t height;
    TextureRegion changed;
    bool whole;  // the texture ends up holding the whole new image
  };
  const std::vector<Row> rows = {
      {"inner box", 13, 9, {3, 2, 5, 4}, false},
      {"one pixel at the far corner", 13, 9, {12, 8, 1, 1}, false},
      {"whole image", 13, 9, {0, 0, 13, 9}, true},
      {"past the sides, clipped", 13, 9, {10, 6, 50, 50}, false},
      {"empty", 13, 9, {4, 4, 0, 3}, false},
      {"new size", 21, 4, {1, 1, 2, 2}, true},
  };
  in_context([&] {
    const TextureSampling sampling{.linear = true, .clamp_to_edge = true, .mipmaps = false};
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      GlTextureSink sink;
      const Pixels before = pattern(13, 9, 1);
      const platform::TextureId texture = sink.create_texture("t", before.image(), sampling);
      const Pixels after = pattern(row.width, row.height, 101);
      sink.replace_texture_part(texture, after.image(), sampling, row.changed);
      TextureRegion clipped = row.changed;
      clipped.width = std::min(clipped.width, 13 - std::min<std::uint64_t>(clipped.x, 13));
      clipped.height = std::min(clipped.height, 9 - std::min<std::uint64_t>(clipped.y, 9));
      const Pixels expected = row.whole ? after : pasted(before, after, clipped);
      EXPECT_TRUE(read_back(texture, row.width, row.height) == expected.rgba);
    }
  });
}

}  // namespace
}  // namespace hv::desktop
