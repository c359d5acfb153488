#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "launcher/testing/fixtures.hpp"
#include "platform/process.hpp"

namespace hv::launcher {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// A private X display for one test, from the project's Xvfb script (which prints the display on
// standard error and keeps it while its command runs). The display that scripts/test gives every
// test is shared by tests running in parallel, whose windows could cover this box or move the
// pointer that the key presses follow.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    platform::ChildCommand c;
    c.program = HV_SOURCE_DIR "/scripts/xvfb";
    c.arguments = {"/bin/sleep", "600"};
    c.error = platform::StreamMode::pipe;
    auto child = platform::Child::start(c);
    if (!child) return;
    child_.emplace(std::move(*child));
    // "xvfb: display :N"
    std::string line;
    char buf[64];
    while (line.find('\n') == std::string::npos) {
      auto got = platform::read_some(child_->error(), buf);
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
    platform::ChildCommand c;
    c.program = argv.at(0);
    c.arguments.assign(argv.begin() + 1, argv.end());
    c.environment = std::vector<std::string>{"DISPLAY=" + name_, "LC_ALL=C.UTF-8"};
    c.output = platform::StreamMode::pipe;
    platform::RunOptions o;
    o.output_cap = 1 << 26;
    o.deadline = std::chrono::steady_clock::now() + 20s;
    auto r = platform::run_child(c, o);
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
          const auto geometry = line.find("()");
          if (name == std::string::npos || geometry == std::string::npos) continue;
          Window w;
          std::istringstream(line.substr(0, name)) >> w.id;
          char x = 0, plus1 = 0, plus2 = 0;
          std::istringstream(line.substr(geometry + 2)) >> w.width >> x >> w.height >> plus1 >>
              w.x >> plus2 >> w.y;
          if (x != 'x' || plus1 != '+' || plus2 != '+') continue;
          // The tree lists a window from its creation on; a key press only reaches it once it is
          // mapped, which can be seconds later on a loaded machine.
          const auto info = tool({"/usr/bin/xwininfo", "-id", w.id});
          if (info && info->find("Map State: IsViewable") != std::string::npos) return w;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

 private:
  std::optional<platform::Child> child_;
  std::string name_;
};

// Compares an image with its reference in testdata byte for byte; on a difference the actual
// image is written beside the build's other test output, and HV_BLESS=1 makes it the reference.
void expect_golden(const std::string& actual, const std::string& name) {
  const fs::path reference = fs::path(HV_TEST_DATA) / "golden" / name;
  if (const char* bless = std::getenv("HV_BLESS"); bless && std::string_view(bless) == "1") {
    fs::create_directories(reference.parent_path());
    write_file(reference, actual);
    return;
  }
  const std::string expected = fs::exists(reference) ? read_file(reference) : std::string();
  if (actual == expected) return;
  const fs::path out = fs::path(HV_BIN_DIR).parent_path() / "golden-out" / fs::path(name).stem();
  fs::create_directories(out.parent_path());
  const std::string actual_path = out.string() + ".actual.pam";
  write_file(actual_path, actual);
  ADD_FAILURE() << "image differs from " << reference.string() << "; actual image in "
                << actual_path << " (HV_BLESS=1 accepts it)";
}

TEST(launcher_window, FirstRunQuestionsUnderXvfb) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TempDir dir;
  const fs::path app = make_launcher_folder(dir.path / "app", true);
  const fs::path record = dir.path / "fake.jsonl";
  platform::ChildCommand c;
  c.program = (app / "halvermoss-launcher").string();
  c.environment =
      std::vector<std::string>{"DISPLAY=" + display.name(), "LOCALAPPDATA=" + dir.at("local"),
                               "HV_FAKE_RECORD=" + record.string()};
  auto launcher = platform::Child::start(c);
  ASSERT_TRUE(launcher.has_value());

  const auto first = display.find("Halvermoss Beta");
  ASSERT_TRUE(first.has_value()) << "no box appeared";
  // The crash question comes first: its picture is the reference.
  const auto shot = display.tool({"/usr/bin/import", "-window", first->id, "-depth", "8", "pam:-"});
  ASSERT_TRUE(shot.has_value());
  expect_golden(*shot, "crash_question.pam");

  // Return presses the default button, No, of each box in turn. Both boxes can carry the same
  // window id (each opens its own connection), so rather than track boxes, press Return on
  // whichever box is up until the launcher has gone on; a press that reaches a box already
  // closing is lost, and one more press on the same No changes nothing. Give up after 60 s rather
  // than block the whole test run.
  bool exited = false;
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (!exited && std::chrono::steady_clock::now() < give_up) {
    const auto w = display.find("Halvermoss Beta", 20);
    if (w) {
      ASSERT_TRUE(display.tool({"/usr/bin/xdotool", "mousemove",
                                std::to_string(w->x + w->width / 2),
                                std::to_string(w->y + w->height / 2), "key", "Return"}));
    }
    for (int i = 0; i < 20 && !exited; ++i) {
      const auto done = launcher->has_exited();
      ASSERT_TRUE(done.has_value());
      exited = *done;
      if (!exited) std::this_thread::sleep_for(50ms);
    }
  }
  ASSERT_TRUE(exited) << "the launcher still waits on a question box";
  const auto status = launcher->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->text(), "exit code: 0");
  EXPECT_EQ(read_file(data_of(dir.at("local")) / "preferences.json"),
            R"({"crashes":false,"updates":false})");
  EXPECT_NE(read_file(record).find("halvermoss-workbench"), std::string::npos);
}

TEST(launcher_window, NoDisplay) {
  TempDir dir;
  const fs::path app = make_launcher_folder(dir.path / "app", true);
  Launch l;
  l.program = (app / "halvermoss-launcher").string();
  l.launcher_folder = app;
  l.data_root = dir.at("local");
  const auto r = launch(l, dir.path / "work");
  EXPECT_EQ(r.status.text(), "exit code: 0");
  EXPECT_EQ(read_file(data_of(dir.at("local")) / "preferences.json"),
            R"({"crashes":null,"updates":null})");
  EXPECT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
}  // namespace hv::launcher
