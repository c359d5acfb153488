// Textures made from straight-alpha RGBA images: the interface through which the workbench hands
// its processor-drawn images to the window toolkit, and a recording twin for tests.
//
// A texture is created once under a name and later gets new images under the same handle. Every
// texture the workbench makes samples linearly when magnified and minified, clamps at its edges
// and has no mipmaps; the sampling travels with each call so that a sink can check it. Nothing
// here fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv::platform {

// A texture of one sink; 0 is never handed out.
struct TextureId {
  std::uint64_t value = 0;
  friend bool operator==(const TextureId&, const TextureId&) = default;
};

struct TextureSampling {
  bool linear = true;         // linear filtering both ways (else nearest)
  bool clamp_to_edge = true;  // clamped edges (else repeating)
  bool mipmaps = false;
  friend bool operator==(const TextureSampling&, const TextureSampling&) = default;
};

// Rows top to bottom, pixels left to right, bytes r, g, b, a with straight alpha;
// rgba.size() == 4 · width · height. Borrowed for the call.
struct TextureImage {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// Columns [x, x + width) of rows [y, y + height) of an image, in pixels.
struct TextureRegion {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  friend bool operator==(const TextureRegion&, const TextureRegion&) = default;
};

class TextureSink {
 public:
  virtual ~TextureSink() = default;
  // A new texture holding a copy of the image.
  virtual TextureId create_texture(std::string_view name, const TextureImage& image,
                                   const TextureSampling& sampling) = 0;
  // Replaces the texture's image (its size may change); the handle stays valid.
  virtual void replace_texture_image(TextureId texture, const TextureImage& image,
                                     const TextureSampling& sampling) = 0;
  // The same, for an image that differs from the texture's current one only inside `changed`
  // (clipped to the image): a sink may then copy just that region when the size is unchanged.
  // Here it replaces the whole image.
  virtual void replace_texture_part(TextureId texture, const TextureImage& image,
                                    const TextureSampling& sampling, const TextureRegion& changed);
};

// One call the recording sink received.
struct TextureEvent {
  enum class Kind : std::uint8_t { create, replace };
  Kind kind = Kind::create;
  TextureId texture;
  std::string name;  // the created texture's name; for a replace, the name it was created with
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> rgba;
  TextureSampling sampling;
};

// Keeps every call, in order, with a copy of the image; hands out the ids 1, 2, 3, ...
class RecordingTextureSink final : public TextureSink {
 public:
  TextureId create_texture(std::string_view name, const TextureImage& image,
                           const TextureSampling& sampling) override;
  void replace_texture_image(TextureId texture, const TextureImage& image,
                             const TextureSampling& sampling) override;

  [[nodiscard]] const std::vector<TextureEvent>& events() const { return events_; }

 private:
  std::vector<std::string> names_;  // by id − 1
  std::vector<TextureEvent> events_;
};

}  // namespace hv::platform
