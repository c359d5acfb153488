// Golden files for tests: exact comparison with a reviewed reference, the actual files and a diff
// image written on a mismatch, and the bless step that accepts them.
//
// On a mismatch every actual file of the scene goes to <build>/golden-out/<scene>.actual<suffix>
// with a "<file>.reference" beside it naming the reference it would replace, the diff image to
// <scene>.diff.pam (differing pixels magenta), or a text scene's line diff to <scene>.diff.txt;
// `cmake --build <build> --target bless` then copies each actual over its reference. A passing
// comparison removes the scene's old outputs.
//
// Images are binary PAM files (TUPLTYPE RGB_ALPHA, MAXVAL 255). decode_pam refuses anything else
// with a sentence naming the fault; the comparisons report through gtest's AssertionResult.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hv::viewport::golden {

struct PamImage {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, rows top to bottom
  friend bool operator==(const PamImage&, const PamImage&) = default;
};

[[nodiscard]] std::string encode_pam(const PamImage& image);
[[nodiscard]] std::expected<PamImage, std::string> decode_pam(std::string_view bytes);

// The actual image with every pixel that differs from the reference (or lies outside it) magenta
// and the others darkened to a third, for a reviewer's eye.
[[nodiscard]] PamImage diff_image(const PamImage& reference, const PamImage& actual,
                                  const std::vector<bool>& differs);

// Pixels of equal position whose bytes differ, over the actual's size; pixels outside the
// reference differ.
[[nodiscard]] std::vector<bool> differing_pixels(const PamImage& reference, const PamImage& actual);

// <build>/golden-out, where failed comparisons leave their files.
[[nodiscard]] std::filesystem::path golden_out_dir();

// One file of a scene: its suffix (".pam", ".ids"), the bytes produced now and the reference.
struct GoldenFile {
  std::string suffix;
  std::string actual;
  std::filesystem::path reference;
};

// Builds the diff image from the references' bytes (nullopt for a missing one), in file order.
using DiffMaker = std::function<PamImage(std::span<const std::optional<std::string>> references)>;

// Compares every file of the scene with its reference byte for byte. When any differs or is
// missing, writes all the scene's actual files and the diff image into out and fails naming them.
[[nodiscard]] testing::AssertionResult matches_golden(
    std::string_view scene, std::span<const GoldenFile> files, const DiffMaker& make_diff,
    const std::filesystem::path& out = golden_out_dir());

// The one-image form for screenshots: <scene>.actual.pam and <scene>.diff.pam on a mismatch.
[[nodiscard]] testing::AssertionResult matches_golden_image(
    std::string_view scene, const std::filesystem::path& reference, const PamImage& actual,
    const std::filesystem::path& out = golden_out_dir());

// An image with a per-pixel map of 4-byte values beside it (triangle ids, picks): the files
// <dir>/<scene>.pam and <dir>/<scene><ids_suffix>; the diff marks pixels whose colour or value
// differs.
[[nodiscard]] testing::AssertionResult matches_golden_with_ids(
    std::string_view scene, const PamImage& actual, const std::string& ids,
    const std::filesystem::path& dir, const std::string& ids_suffix,
    const std::filesystem::path& out = golden_out_dir());

// The text form for recorded calls: <scene>.actual.txt and <scene>.diff.txt on a mismatch.
[[nodiscard]] testing::AssertionResult matches_golden_text(
    std::string_view scene, const std::filesystem::path& reference, const std::string& actual,
    const std::filesystem::path& out = golden_out_dir());

// A line diff of two texts: common lines with " ", lines only in the reference with "-", lines
// only in the actual with "+", in order.
[[nodiscard]] std::string line_diff(std::string_view reference, std::string_view actual);

// Runs the bless step over out (what the bless target does for golden_out_dir()); returns the
// script's exit status.
[[nodiscard]] int run_bless(const std::filesystem::path& out);

// The whole file, or nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> read_bytes(const std::filesystem::path& path);

// A window screenshot read from a binary PPM of 8 or 16 bits a sample (ImageMagick writes 16
// when built for 16-bit quanta; a 16-bit sample of an 8-bit screen is the byte times 257).
struct PpmImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
[[nodiscard]] std::optional<PpmImage> read_ppm(const std::filesystem::path& path);

}  // namespace hv::viewport::golden
