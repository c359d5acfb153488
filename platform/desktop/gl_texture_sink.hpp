// Textures in the window's OpenGL context: straight-alpha RGBA8 images uploaded as they are
// (ImGui's renderer blends straight colours), sampled linearly both ways, clamped to the edge,
// without mipmaps. The texture id is the OpenGL texture name, which is what ImGui's OpenGL
// renderer takes for an ImTextureID.
//
// Every call needs the window's context current on the calling thread; the sink deletes its
// textures when it is dropped, which must happen before the context goes. Nothing here fails.
#pragma once

#include <vector>

#include "platform/texture_sink.hpp"

namespace hv::desktop {

class GlTextureSink final : public platform::TextureSink {
 public:
  GlTextureSink() = default;
  ~GlTextureSink() override;
  GlTextureSink(const GlTextureSink&) = delete;
  GlTextureSink& operator=(const GlTextureSink&) = delete;

  platform::TextureId create_texture(std::string_view name, const platform::TextureImage& image,
                                     const platform::TextureSampling& sampling) override;
  void replace_texture_image(platform::TextureId texture, const platform::TextureImage& image,
                             const platform::TextureSampling& sampling) override;
  // With the size unchanged only the changed region is copied, nothing when it is empty.
  void replace_texture_part(platform::TextureId texture, const platform::TextureImage& image,
                            const platform::TextureSampling& sampling,
                            const platform::TextureRegion& changed) override;

 private:
  struct Texture {
    unsigned name = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
  };
  Texture& find(platform::TextureId texture);
  std::vector<Texture> textures_;
};

}  // namespace hv::desktop
