// The "show DIR" command of the viewport's window check programs: opens a window with the
// check's title and class and the app the factory makes for DIR, and runs it until it closes.
// Gives the program's exit code: 0, or 1 with the toolkit's error on standard error.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/desktop/window.hpp"

namespace hv::viewport::internal {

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

}  // namespace hv::viewport::internal
