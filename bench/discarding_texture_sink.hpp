// A texture sink that takes each image and keeps nothing, so that the window's upload is not part
// of what a benchmark measures.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/texture_sink.hpp"

namespace hv::bench {

class DiscardingSink final : public platform::TextureSink {
 public:
  platform::TextureId create_texture(std::string_view, const platform::TextureImage& image,
                                     const platform::TextureSampling&) override {
    benchmark::DoNotOptimize(image.rgba.data());
    return {1};
  }
  void replace_texture_image(platform::TextureId, const platform::TextureImage& image,
                             const platform::TextureSampling&) override {
    benchmark::DoNotOptimize(image.rgba.data());
  }
};

}  // namespace hv::bench
