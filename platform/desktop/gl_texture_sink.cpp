/*
 * Keeps a record of each texture's OpenGL name and stored size, and uploads RGBA images into those
 * textures. Creation allocates the store; later replacements look the record up by id and compare
 * sizes, writing in place when they match and reallocating when they do not. Uploads run under a
 * guard that puts the caller's texture binding back, while the unpack settings are not restored
 * but left at alignment 1 and row length 0.
 */
#include "platform/desktop/gl_texture_sink.hpp"

#include <GL/gl.h>

#include <algorithm>

#include "platform/check.hpp"
#include "platform/desktop/internal/toolkit_allocations.hpp"

namespace hv::desktop {
namespace {

void set_sampling(const platform::TextureSampling& sampling) {
  const GLint filter = sampling.linear ? GL_LINEAR : GL_NEAREST;
  const GLint wrap = sampling.clamp_to_edge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Only level 0 is ever uploaded, so the level range is pinned to it and sampling never looks for
  // mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

GLsizei extent(std::uint64_t v) {
  // Checked before narrowing to GLsizei: 32768 passes, 32769 aborts.
  HV_CHECK(v <= 1u << 15, "a texture extent OpenGL takes");
  return static_cast<GLsizei>(v);
}

// Uploads the image into the bound texture: a new store when the size changed, else in place.
void upload(const platform::TextureImage& image, bool same_size) {
  // OpenGL gets a bare pointer with no length, so a shorter buffer would be read past its end; 13
  // by 9 pixels need 468 bytes.
  HV_CHECK(image.rgba.size() == image.width * image.height * 4, "an RGBA image of its size");
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (same_size) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, extent(image.width), extent(image.height), GL_RGBA,
                    GL_UNSIGNED_BYTE, image.rgba.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, extent(image.width), extent(image.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  }
}

// Keeps the caller's binding of GL_TEXTURE_2D.
class BoundTexture {
 public:
  explicit BoundTexture(GLuint name) {
    // Must be read before the bind below overwrites it.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  ~BoundTexture() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
  BoundTexture(const BoundTexture&) = delete;
  BoundTexture& operator=(const BoundTexture&) = delete;

 private:
  GLint previous_ = 0;
};

}  // namespace

GlTextureSink::~GlTextureSink() {
  const internal::ToolkitAllocations ignored;
  for (const Texture& t : textures_) {
    const GLuint name = t.name;
    glDeleteTextures(1, &name);
  }
}

platform::TextureId GlTextureSink::create_texture(std::string_view /*name*/,
                                                  const platform::TextureImage& image,
                                                  const platform::TextureSampling& sampling) {
  const internal::ToolkitAllocations ignored;
  GLuint name = 0;
  glGenTextures(1, &name);
  HV_CHECK(name != 0, "OpenGL hands out a texture name");
  {
    const BoundTexture bound(name);
    set_sampling(sampling);
    upload(image, false);
  }
  textures_.push_back({name, image.width, image.height});
  return {name};
}

// The reference points into the vector, so it holds only until create_texture adds another record.
GlTextureSink::Texture& GlTextureSink::find(platform::TextureId texture) {
  const auto it = std::find_if(textures_.begin(), textures_.end(),
                               [&](const Texture& t) { return t.name == texture.value; });
  HV_CHECK(it != textures_.end(), "a texture of this sink");
  return *it;
}

void GlTextureSink::replace_texture_image(platform::TextureId texture,
                                          const platform::TextureImage& image,
                                          const platform::TextureSampling& sampling) {
  Texture& t = find(texture);
  const internal::ToolkitAllocations ignored;
  const BoundTexture bound(t.name);
  set_sampling(sampling);
  // Compares against the old size, so the record is updated after this.
  upload(image, t.width == image.width && t.height == image.height);
  t.width = image.width;
  t.height = image.height;
}

void GlTextureSink::replace_texture_part(platform::TextureId texture,
                                         const platform::TextureImage& image,
                                         const platform::TextureSampling& sampling,
                                         const platform::TextureRegion& changed) {
  Texture& t = find(texture);
  if (t.width != image.width || t.height != image.height) {
    replace_texture_image(texture, image, sampling);
    return;
  }
  HV_CHECK(image.rgba.size() == image.width * image.height * 4, "an RGBA image of its size");
  // Clamping the origin first keeps the unsigned subtractions below from wrapping, and origin plus
  // extent cannot overflow. In an image 13 wide, x 10 with width 50 gives x0 = 10 and x1 = 10 +
  // min(50, 3) = 13.
  const std::uint64_t x0 = std::min(changed.x, image.width);
  const std::uint64_t y0 = std::min(changed.y, image.height);
  const std::uint64_t x1 = x0 + std::min(changed.width, image.width - x0);
  const std::uint64_t y1 = y0 + std::min(changed.height, image.height - y0);
  const internal::ToolkitAllocations ignored;
  const BoundTexture bound(t.name);
  set_sampling(sampling);
  // Returns after set_sampling, so an empty region still applies the sampling.
  if (x0 >= x1 || y0 >= y1) return;
  // The region's rows are read out of the whole image in place.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Makes OpenGL step a full image row between region rows. In an image 13 wide, a region at (3,
  // 2) starts at byte 4 * (2 * 13 + 3) = 116.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, extent(image.width));
  glTexSubImage2D(GL_TEXTURE_2D, 0, extent(x0), extent(y0), extent(x1 - x0), extent(y1 - y0),
                  GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data() + 4 * (y0 * image.width + x0));
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace hv::desktop
