// What the viewport's window check programs share: their "show DIR" command, the key and value
// files the shown window writes, a screenshot's pixels and the faults a check prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/desktop/window.hpp"
#include "workbench/viewport/testing/golden.hpp"

namespace hv::viewport::internal {

// The "show DIR" command: opens a window with the check's title and class and the app the
// factory makes for DIR, and runs it until it closes. Gives the program's exit code: 0, or 1
// with the toolkit's error on standard error.
template <typename App>
int show_check_window(const char* title, const char* class_name, const std::filesystem::path& dir) {
  desktop::WindowSettings settings;
  settings.title = title;
  settings.class_name = class_name;
  settings.app_name = title;
  settings.clear_colour = {40, 40, 40, 255};
  auto run = desktop::run_window(settings, [&dir] { return std::make_unique<App>(dir); });
  if (!run) {
    std::fprintf(stderr, "%s\n", run.error().c_str());
    return 1;
  }
  return 0;
}

// The lines "key value" of a file the shown window wrote, parted at the first space; lines
// without a space are passed over, and a file that cannot be read gives none.
inline std::map<std::string, std::string> read_info(const std::filesystem::path& path) {
  std::map<std::string, std::string> info;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    if (space != std::string::npos) info[line.substr(0, space)] = line.substr(space + 1);
  }
  return info;
}

// The red, green and blue of the screenshot's pixel at (x, y), which must lie inside it.
inline std::array<int, 3> shot_pixel(const golden::PpmImage& shot, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                          static_cast<std::size_t>(x)) *
                         3;
  return {shot.rgb[at], shot.rgb[at + 1], shot.rgb[at + 2]};
}

// The faults a check finds: the first 20 printed as "FAIL …" on standard error as they come.
class FaultPrinter {
 public:
  void operator()(const std::string& text) {
    if (++count_ <= 20) std::fprintf(stderr, "FAIL %s\n", text.c_str());
  }
  // 0 when there is none, else 1.
  [[nodiscard]] int exit_code() const { return count_ == 0 ? 0 : 1; }

 private:
  int count_ = 0;
};

}  // namespace hv::viewport::internal
