// For tests only: a private X display from the project's Xvfb script, the X client tools run on
// it and the look-up of a mapped top-level window by its title.
#pragma once

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.hpp"
#include "platform/process.hpp"

#ifndef HV_SOURCE_DIR
#error "virtual_display.hpp is for test binaries, which define HV_SOURCE_DIR"
#endif

namespace hv::platform::testing {

// A private X display for one test, from the project's Xvfb script (which prints the display on
// standard error and keeps it while its command runs). The display that scripts/test gives every
// test is shared by tests running in parallel, whose windows could cover this box or move the
// pointer that the key presses follow.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    ChildCommand c;
    c.program = HV_SOURCE_DIR "/scripts/xvfb";
    c.arguments = {"/bin/sleep", "600"};
    c.error = StreamMode::pipe;
    auto child = Child::start(c);
    if (!child) return;
    child_.emplace(std::move(*child));
    // "xvfb: display :N"
    std::string line;
    char buf[64];
    while (line.find('\n') == std::string::npos) {
      auto got = read_some(child_->error(), buf);
      if (!got || *got == 0) break;
      line.append(buf, *got);
    }
    const std::string prefix = "xvfb: display ";
    if (line.starts_with(prefix) && line.find('\n') != std::string::npos) {
      name_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
    }
  }
  [[nodiscard]] const std::string& name() const { return name_; }

  // Runs an X client tool on this display; its standard output.
  std::optional<std::string> tool(std::vector<std::string> argv) const {
    ChildCommand c;
    c.program = argv.at(0);
    c.arguments.assign(argv.begin() + 1, argv.end());
    c.environment = std::vector<std::string>{"DISPLAY=" + name_, "LC_ALL=C.UTF-8"};
    c.output = StreamMode::pipe;
    RunOptions o;
    o.output_cap = 1 << 26;
    o.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto r = run_child(c, o);
    if (!r || !r->status.success()) return std::nullopt;
    return r->output;
  }

  struct Window {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The mapped top-level window of that title, waiting up to `tries` × 50 ms for it. (xdotool's
  // own search misses a title stored as UTF8_STRING, which is how SDL stores it.)
  std::optional<Window> find(const std::string& title, int tries = 400) const {
    for (int i = 0; i < tries; ++i) {
      const auto tree = tool({"/usr/bin/xwininfo", "-root", "-children"});
      if (tree) {
        std::istringstream lines(*tree);
        std::string line;
        while (std::getline(lines, line)) {
          // "     0x200002 "Halvermoss Beta": ()  1822x100+49+326  +49+326"
          const auto name = line.find("\"" + title + "\":");
          if (name == std::string::npos) continue;
          // The class hints stand in parentheses, empty when the window has none.
          const auto geometry = line.find(')', name);
          if (geometry == std::string::npos) continue;
          Window w;
          std::istringstream(line.substr(0, name)) >> w.id;
          char x = 0, plus1 = 0, plus2 = 0;
          std::istringstream(line.substr(geometry + 1)) >> w.width >> x >> w.height >> plus1 >>
              w.x >> plus2 >> w.y;
          if (x != 'x' || plus1 != '+' || plus2 != '+') continue;
          // The tree lists a window from its creation on; a key press only reaches it once it is
          // mapped, which can be seconds later on a loaded machine.
          const auto info = tool({"/usr/bin/xwininfo", "-id", w.id});
          if (info && info->find("Map State: IsViewable") != std::string::npos) return w;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

 private:
  std::optional<Child> child_;
  std::string name_;
};

}  // namespace hv::platform::testing
