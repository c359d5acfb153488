/*
 * Compares what a test produced with reference files byte for byte and, on a mismatch, leaves the
 * material for accepting or studying the change in an output directory. The picture checks go
 * through matches_golden() and the text check goes straight to compare_scene(), where both meet.
 * That function reads the references, decides, and calls the given diff maker only on a mismatch.
 * Picture diffs are built by decoding the reference, marking differing pixels and encoding the
 * result again; text diffs are made line by line. run_bless() hands the output directory to a
 * CMake script, and read_ppm() separately reads screenshots.
 */
#include "workbench/viewport/testing/golden.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace hv::viewport::golden {

namespace {

// Binary mode keeps line ends and pixel bytes as they are; an older file of the same name is
// replaced.
void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Inside single quotes a POSIX shell takes everything literally except the single quote itself.
// That one is written by closing the quotes, adding an escaped quote and opening them again: it's
// becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Reads one header token of a PAM file: skips white space, then takes up to the next.
std::string_view next_token(std::string_view& rest) {
  // A line feed is not among the skipped characters: it ends the search with an empty token and
  // stays in `rest`, so a missing value is not filled from the following line.
  const std::size_t start = rest.find_first_not_of(" \t\r");
  if (start == std::string_view::npos || rest[start] == '\n') {
    rest =
        rest.substr(std::min(rest.size(), start == std::string_view::npos ? rest.size() : start));
    return {};
  }
  const std::size_t end = rest.find_first_of(" \t\r\n", start);
  const std::string_view token = rest.substr(start, end - start);
  // The separator stays at the front of `rest`; the next call skips it.
  rest = rest.substr(end == std::string_view::npos ? rest.size() : end);
  return token;
}

// Takes plain digits only: no sign, no spaces, not empty. The limit of nine digits keeps width *
// height * 4 in decode_pam() below 4 * 10^18, which fits in 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

}  // namespace

// The fixed header text is part of what the golden comparison sees, so changing its order or
// spacing makes every stored PAM reference differ. A 2 × 1 picture has 8 pixel bytes after the
// header; `rgba` must already hold width * height * 4 bytes, as nothing here checks it.
std::string encode_pam(const PamImage& image) {
  std::string out =
      fmt::format("P7\nWIDTH {}\nHEIGHT {}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                  image.width, image.height);
  out.append(image.rgba.begin(), image.rgba.end());
  return out;
}

std::expected<PamImage, std::string> decode_pam(std::string_view bytes) {
  if (!bytes.starts_with("P7\n")) return std::unexpected("not a PAM file (no P7 line)");
  std::string_view rest = bytes.substr(3);
  std::optional<std::uint64_t> width;
  std::optional<std::uint64_t> height;
  bool depth4 = false;
  bool maxval255 = false;
  bool rgb_alpha = false;
  // Header lines may come in any order, and a repeated key overrides the earlier one. The loop
  // ends just past the ENDHDR line, so `rest` then holds the raw pixel bytes.
  for (;;) {
    const std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) return std::unexpected("PAM header has no ENDHDR line");
    std::string_view line = rest.substr(0, eol);
    rest = rest.substr(eol + 1);
    const std::string_view key = next_token(line);
    const std::string_view value = next_token(line);
    if (key == "ENDHDR") break;
    if (key.empty() || key.starts_with("#")) continue;
    if (key == "WIDTH") {
      // An unreadable number leaves the value empty and is refused after the loop, with the same
      // message as a missing line.
      width = parse_count(value);
    } else if (key == "HEIGHT") {
      height = parse_count(value);
    } else if (key == "DEPTH") {
      depth4 = value == "4";
    } else if (key == "MAXVAL") {
      maxval255 = value == "255";
    } else if (key == "TUPLTYPE") {
      rgb_alpha = value == "RGB_ALPHA";
    } else {
      return std::unexpected(fmt::format("PAM header has an unknown line \"{}\"", key));
    }
  }
  if (!width || !height) return std::unexpected("PAM header lacks a usable WIDTH or HEIGHT");
  if (!depth4 || !maxval255 || !rgb_alpha) {
    return std::unexpected("PAM image is not 8-bit RGB_ALPHA");
  }
  const std::uint64_t size = *width * *height * 4;
  // The size must match exactly, so both a cut-off file and one with extra bytes at the end are
  // refused.
  if (rest.size() != size) {
    return std::unexpected(
        fmt::format("PAM image holds {} pixel bytes, its header says {}", rest.size(), size));
  }
  return PamImage{*width, *height, std::vector<std::uint8_t>(rest.begin(), rest.end())};
}

std::vector<bool> differing_pixels(const PamImage& reference, const PamImage& actual) {
  // One entry per pixel of the actual picture, true at first. Pixels outside the reference stay
  // true, so an empty reference marks everything; the parts of a larger reference beyond the
  // actual picture have no entry.
  std::vector<bool> differs(actual.width * actual.height, true);
  for (std::uint64_t y = 0; y < actual.height; ++y) {
    for (std::uint64_t x = 0; x < actual.width; ++x) {
      if (x >= reference.width || y >= reference.height) continue;
      // Each picture has its own row length. With an actual width of 5 and a reference width of 4,
      // pixel (1, 2) is at byte 44 in the first and 36 in the second. All four bytes count, so a
      // change in alpha alone is a difference.
      const std::size_t a = 4 * (y * actual.width + x);
      const std::size_t r = 4 * (y * reference.width + x);
      differs[y * actual.width + x] =
          !std::equal(actual.rgba.begin() + static_cast<std::ptrdiff_t>(a),
                      actual.rgba.begin() + static_cast<std::ptrdiff_t>(a + 4),
                      reference.rgba.begin() + static_cast<std::ptrdiff_t>(r));
    }
  }
  return differs;
}

// Differing pixels turn magenta and the others keep a third of their brightness (200 becomes 66),
// so the marks stand out while the scene can still be recognised. `differs` needs one entry per
// pixel of `actual`, as differing_pixels() gives it.
PamImage diff_image(const PamImage& /*reference*/, const PamImage& actual,
                    const std::vector<bool>& differs) {
  PamImage diff{actual.width, actual.height, std::vector<std::uint8_t>(actual.rgba.size())};
  for (std::size_t p = 0; p < differs.size(); ++p) {
    std::uint8_t* px = diff.rgba.data() + 4 * p;
    if (differs[p]) {
      px[0] = 255;
      px[1] = 0;
      px[2] = 255;
    } else {
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(actual.rgba[4 * p + c] / 3);
    }
    // Opaque everywhere, so that transparent parts of the scene cannot hide a mark.
    px[3] = 255;
  }
  return diff;
}

std::filesystem::path golden_out_dir() { return HV_GOLDEN_OUT; }

// A file that cannot be opened gives no value, while an empty file gives an empty string;
// compare_scene() relies on this to call a reference missing.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

namespace {

// Compares the scene's files; on a mismatch writes them, their reference names and the diff
// (<scene>.diff<diff_suffix>, made by `make_diff` from the references) into out.
testing::AssertionResult compare_scene(
    std::string_view scene, std::span<const GoldenFile> files, std::string_view diff_suffix,
    const std::function<std::string(std::span<const std::optional<std::string>>)>& make_diff,
    const std::filesystem::path& out) {
  std::vector<std::optional<std::string>> references;
  bool same = true;
  for (const GoldenFile& f : files) {
    // Every reference is read, even after a mismatch, because the diff makers expect one entry per
    // file in the same order. A missing one compares unequal to any text, even an empty one.
    references.push_back(read_bytes(f.reference));
    same = same && references.back() == f.actual;
  }
  const auto actual_path = [&](const GoldenFile& f) {
    return out / fmt::format("{}.actual{}", scene, f.suffix);
  };
  const std::filesystem::path diff_path = out / fmt::format("{}.diff{}", scene, diff_suffix);
  std::error_code ignored;
  if (same) {
    // Clears what an earlier failing run left, so that a later bless does not find outdated files
    // for a scene that now matches. Errors are ignored, as usually there is nothing to remove.
    for (const GoldenFile& f : files) {
      std::filesystem::remove(actual_path(f), ignored);
      std::filesystem::remove(actual_path(f).string() + ".reference", ignored);
    }
    std::filesystem::remove(diff_path, ignored);
    return testing::AssertionSuccess();
  }

  // The parent is taken from the diff's path and not from `out`, because a scene name may contain
  // a slash: "a/b" needs the directory out/a.
  std::filesystem::create_directories(diff_path.parent_path(), ignored);
  std::string message = fmt::format("golden scene {} differs from its reference:", scene);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const GoldenFile& f = files[i];
    const std::filesystem::path path = actual_path(f);
    // All files of the scene are written, also those that match. For scene "cube" and suffix
    // ".pam" these are cube.actual.pam and cube.actual.pam.reference; the second holds the
    // absolute path of the reference, so it can be found from any working directory.
    write_bytes(path, f.actual);
    write_bytes(path.string() + ".reference",
                std::filesystem::absolute(f.reference).lexically_normal().string() + "\n");
    message +=
        fmt::format("\n  {} {} (reference {}{})", references[i] == f.actual ? "same" : "wrote",
                    path.string(), f.reference.string(), references[i] ? "" : ", missing");
  }
  write_bytes(diff_path, make_diff(references));
  message += fmt::format(
      "\n  wrote {}\n  after review, `cmake --build <build> --target bless` accepts the actual "
      "files",
      diff_path.string());
  return testing::AssertionFailure() << message;
}

// The lines are views into `text`, which must outlive them. A final line feed adds no empty line:
// "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    lines.push_back(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  }
  return lines;
}

}  // namespace

testing::AssertionResult matches_golden(std::string_view scene, std::span<const GoldenFile> files,
                                        const DiffMaker& make_diff,
                                        const std::filesystem::path& out) {
  return compare_scene(
      scene, files, ".pam",
      [&](std::span<const std::optional<std::string>> references) {
        // Capturing by reference is enough, since compare_scene() calls this before it returns.
        return encode_pam(make_diff(references));
      },
      out);
}

// `ids` must hold four bytes per pixel of `actual`, in the same row order; the diff marks a pixel
// when its colour or its id changed.
testing::AssertionResult matches_golden_with_ids(std::string_view scene, const PamImage& actual,
                                                 const std::string& ids,
                                                 const std::filesystem::path& dir,
                                                 const std::string& ids_suffix,
                                                 const std::filesystem::path& out) {
  const std::string name(scene);
  // The order sets the indices used in the diff maker: 0 is the picture, 1 the ids.
  const std::vector<GoldenFile> files{{".pam", encode_pam(actual), dir / (name + ".pam")},
                                      {ids_suffix, ids, dir / (name + ids_suffix)}};
  return matches_golden(
      scene, files,
      [&](std::span<const std::optional<std::string>> refs) {
        // Stays 0 × 0 when the reference is missing or cannot be decoded, and then every pixel
        // counts as different.
        PamImage ref;
        if (refs[0]) {
          if (auto decoded = decode_pam(*refs[0])) ref = std::move(*decoded);
        }
        std::vector<bool> differs = differing_pixels(ref, actual);
        const bool same_size = ref.width == actual.width && ref.height == actual.height;
        for (std::size_t p = 0; p < differs.size(); ++p) {
          // Pixel p has its id at bytes 4p to 4p + 3, so pixel 5 uses 20 to 23. The same p means
          // the same place only when the sizes agree; otherwise, or without reference ids, all
          // pixels are marked.
          const bool id_same = same_size && refs[1] && refs[1]->size() == ids.size() &&
                               refs[1]->compare(4 * p, 4, ids, 4 * p, 4) == 0;
          differs[p] = differs[p] || !id_same;
        }
        return diff_image(ref, actual, differs);
      },
      out);
}

std::string line_diff(std::string_view reference, std::string_view actual) {
  const std::vector<std::string_view> a = split_lines(reference);
  const std::vector<std::string_view> b = split_lines(actual);
  // The longest common subsequence of lines, from the ends.
  std::vector<std::vector<std::uint32_t>> common(a.size() + 1,
                                                 std::vector<std::uint32_t>(b.size() + 1, 0));
  // common[i][j] is the length of the longest common run of lines, gaps allowed, between `a` from
  // i and `b` from j. Going backwards has the entries it needs ready, and the extra row and column
  // of zeros stand for an exhausted side. Memory grows with the product of the line counts: 1000
  // lines against 1000 take about 4 MB.
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string out;
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks forward along the table. For reference lines a, b, c and actual lines a, c it prints "
  // a", "-b" and " c".
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out += fmt::format(" {}\n", a[i]);
      ++i;
      ++j;
    } else if (j < b.size() && (i == a.size() || common[i][j + 1] > common[i + 1][j])) {
      out += fmt::format("+{}\n", b[j]);
      ++j;
    } else {
      // A tie lands here, so a changed line shows its old text before the new one.
      out += fmt::format("-{}\n", a[i]);
      ++i;
    }
  }
  return out;
}

testing::AssertionResult matches_golden_text(std::string_view scene,
                                             const std::filesystem::path& reference,
                                             const std::string& actual,
                                             const std::filesystem::path& out) {
  const GoldenFile file{".txt", actual, reference};
  return compare_scene(
      scene, std::span(&file, 1), ".txt",
      [&](std::span<const std::optional<std::string>> references) {
        // A missing reference counts as empty text, so every actual line is shown as added.
        return line_diff(references[0].value_or(std::string()), actual);
      },
      out);
}

testing::AssertionResult matches_golden_image(std::string_view scene,
                                              const std::filesystem::path& reference,
                                              const PamImage& actual,
                                              const std::filesystem::path& out) {
  const GoldenFile file{".pam", encode_pam(actual), reference};
  return matches_golden(
      scene, std::span(&file, 1),
      [&](std::span<const std::optional<std::string>> references) {
        PamImage ref;
        if (references[0]) {
          if (auto decoded = decode_pam(*references[0])) ref = std::move(*decoded);
        }
        return diff_image(ref, actual, differing_pixels(ref, actual));
      },
      out);
}

int run_bless(const std::filesystem::path& out) {
  // CMake needs the -D definition before -P for the script to see it. The quoting keeps paths with
  // spaces as single arguments.
  const std::string command =
      fmt::format("{} -DHV_BLESS_DIR={} -P {}", shell_quote(HV_CMAKE_COMMAND),
                  shell_quote(out.string()), shell_quote(HV_BLESS_SCRIPT));
  // The value is what std::system() gives, which on POSIX is a wait status: an exit code of 1
  // arrives as 256.
  return std::system(command.c_str());
}

std::optional<PpmImage> read_ppm(const std::filesystem::path& path) {
  const auto bytes = golden::read_bytes(path);
  if (!bytes) return std::nullopt;
  std::istringstream in(*bytes);
  std::string magic;
  int maxval = 0;
  PpmImage p;
  in >> magic >> p.width >> p.height >> maxval;
  // A failed number read leaves a zero or the starting value, so a broken header is refused here
  // too. The two accepted maxima decide between one and two bytes per sample.
  if (magic != "P6" || (maxval != 255 && maxval != 65535) || p.width <= 0 || p.height <= 0) {
    return std::nullopt;
  }
  // Exactly one white space byte parts the header from the pixels. Skipping more could swallow
  // pixel bytes that happen to have a white space value.
  in.get();
  const std::size_t samples =
      static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3;
  const std::size_t width = maxval == 255 ? 1 : 2;
  std::vector<std::uint8_t> raw(samples * width);
  in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  // A file with too few pixel bytes is refused; bytes after the last pixel are not looked at.
  if (in.gcount() != static_cast<std::streamsize>(raw.size())) return std::nullopt;
  p.rgb.resize(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    // Two-byte samples have the high byte first. Dividing by 257 maps 65535 to 255 and 32896
    // (0x8080) to 128, so both depths end in the same 0 to 255 range.
    p.rgb[i] =
        width == 1 ? raw[i] : static_cast<std::uint8_t>(((raw[2 * i] << 8) | raw[2 * i + 1]) / 257);
  }
  return p;
}

}  // namespace hv::viewport::golden
