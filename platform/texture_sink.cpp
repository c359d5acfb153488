/*
 * Supplies the whole-image fallback for partial texture updates and a sink that logs calls. A
 * partial update on the recording sink reaches its virtual replace method, so it is logged as a
 * replace carrying the full image.
 */
#include "platform/texture_sink.hpp"

#include "platform/check.hpp"

namespace hv::platform {

void TextureSink::replace_texture_part(TextureId texture, const TextureImage& image,
                                       const TextureSampling& sampling,
                                       const TextureRegion& /*changed*/) {
  replace_texture_image(texture, image, sampling);
}

TextureId RecordingTextureSink::create_texture(std::string_view name, const TextureImage& image,
                                               const TextureSampling& sampling) {
  names_.emplace_back(name);
  // Taken after the name is appended, so the first id is 1; names are never removed, so ids stay
  // unique.
  const TextureId id{names_.size()};
  events_.push_back({TextureEvent::Kind::create, id, std::string(name), image.width, image.height,
                     {image.rgba.begin(), image.rgba.end()}, sampling});
  return id;
}

void RecordingTextureSink::replace_texture_image(TextureId texture, const TextureImage& image,
                                                 const TextureSampling& sampling) {
  // Id 0 would wrap in the index below; after two creations only 1 and 2 pass.
  HV_CHECK(texture.value >= 1 && texture.value <= names_.size(),
           "a texture was replaced that its sink never created");
  events_.push_back({TextureEvent::Kind::replace, texture, names_[texture.value - 1], image.width,
                     image.height, {image.rgba.begin(), image.rgba.end()}, sampling});
}

}  // namespace hv::platform
