// For tests only: the contrast of every text drawn through the text styles with the pixels behind
// it in a screenshot, by the relative luminance of sRGB colours: (L1 + 0.05) / (L2 + 0.05), the
// lighter over the darker. The colour behind a text is the most frequent colour of the pixels in
// its rectangle (the glyphs cover the smaller part of a text's box).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "workbench/ui/palette.hpp"
#include "workbench/ui/testing/window_shot.hpp"
#include "workbench/ui/text_styles.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::ui::testing {

// The smallest contrast a text keeps against its background.
inline constexpr double kMinTextContrast = 4.5;

inline double relative_luminance(Rgba c) {
  const auto linear = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

inline double contrast_ratio(Rgba a, Rgba b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The premultiplied colour over an opaque background.
inline Rgba over(Rgba colour, Rgba background) {
  const auto mix = [&](std::uint8_t c, std::uint8_t b) {
    return static_cast<std::uint8_t>(
        std::clamp(std::lround(c + b * (255 - colour.a) / 255.0), 0L, 255L));
  };
  return {mix(colour.r, background.r), mix(colour.g, background.g), mix(colour.b, background.b),
          0xff};
}

// The most frequent colour of the image's pixels inside the rectangle; none when it holds no
// whole pixel of the image.
inline std::optional<Rgba> colour_behind(const viewport::golden::PamImage& image, const Rect& r) {
  const auto x0 = static_cast<std::int64_t>(std::max(0.0f, std::ceil(r.x0)));
  const auto y0 = static_cast<std::int64_t>(std::max(0.0f, std::ceil(r.y0)));
  const auto x1 = std::min(static_cast<std::int64_t>(std::floor(r.x1)),
                           static_cast<std::int64_t>(image.width));
  const auto y1 = std::min(static_cast<std::int64_t>(std::floor(r.y1)),
                           static_cast<std::int64_t>(image.height));
  std::map<std::tuple<int, int, int>, int> counts;
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      const std::uint8_t* p =
          &image.rgba[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 4];
      ++counts[{p[0], p[1], p[2]}];
    }
  }
  if (counts.empty()) return std::nullopt;
  const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
    return a.second < b.second;
  });
  const auto [red, green, blue] = most->first;
  return Rgba{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
              static_cast<std::uint8_t>(blue), 0xff};
}

inline std::string hex_of(Rgba c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

// One line per shown text below the smallest contrast: "“text” #rrggbb on #rrggbb: 1.23:1".
inline std::vector<std::string> low_contrast_texts(const viewport::golden::PamImage& image,
                                                   const std::vector<DrawnText>& texts,
                                                   double minimum = kMinTextContrast) {
  std::vector<std::string> out;
  for (const DrawnText& t : texts) {
    const auto behind = colour_behind(image, t.rect);
    if (!behind) continue;  // scrolled or clipped away
    const Rgba shown = over(t.colour, *behind);
    const double ratio = contrast_ratio(shown, *behind);
    if (ratio < minimum) {
      out.push_back(fmt::format("\u201c{}\u201d {} on {}: {:.2f}:1", t.text, hex_of(shown),
                                hex_of(*behind), ratio));
    }
  }
  return out;
}

// One line per shown text that its area cuts off at the left or right (a text scrolled partly
// out of a list at the top or bottom is not cut inside a word):
// "“text” shows 120.0 of 180.5 points".
inline std::vector<std::string> clipped_texts(const std::vector<DrawnText>& texts) {
  std::vector<std::string> out;
  for (const DrawnText& t : texts) {
    if (t.rect.y1 <= t.rect.y0) continue;  // not shown at all
    const float shown = t.rect.x1 - t.rect.x0;
    const float whole = t.laid_out.x1 - t.laid_out.x0;
    if (shown + 0.5f < whole) {
      out.push_back(
          fmt::format("\u201c{}\u201d shows {:.1f} of {:.1f} points", t.text, shown, whole));
    }
  }
  return out;
}

// A screenshot with the texts its frame drew through the text styles.
struct TextShot {
  viewport::golden::PamImage image;
  std::vector<DrawnText> texts;
};

// shoot_window, recording each frame's texts afresh; the texts are those of the frame taken.
inline std::expected<TextShot, std::string> shoot_window_texts(
    const std::string& title, int width, int height, bool dark, const std::function<void()>& draw,
    std::optional<ImVec2> pointer = std::nullopt, bool click = false) {
  std::vector<DrawnText> texts;
  auto image = shoot_window(
      title, width, height,
      [&] {
        texts.clear();
        record_drawn_texts(&texts);
        draw();
        record_drawn_texts(nullptr);
      },
      pointer, click, dark);
  if (!image) return std::unexpected(image.error());
  return TextShot{std::move(*image), std::move(texts)};
}

}  // namespace hv::ui::testing
