#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "launcher/testing/fixtures.hpp"
#include "platform/process.hpp"
#include "platform/testing/virtual_display.hpp"

namespace hv::launcher {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using platform::testing::VirtualDisplay;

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

// True when every pixel of a PAM picture has the same bytes: a window that has not painted yet.
bool one_colour(const std::string& pam) {
  const std::size_t header = pam.find("ENDHDR\n");
  if (header == std::string::npos) return true;
  const std::string_view pixels = std::string_view(pam).substr(header + 7);
  const std::size_t depth = pam.find("DEPTH 4") != std::string::npos ? 4 : 3;
  for (std::size_t i = depth; i + depth <= pixels.size(); i += depth) {
    if (pixels.substr(i, depth) != pixels.substr(0, depth)) return false;
  }
  return true;
}

// The picture of a window once it has painted: a box is mapped before its first frame, so
// pictures are taken until two in a row agree and show more than one colour.
std::string settled_shot(const VirtualDisplay& display, const std::string& id) {
  std::optional<std::string> shot;
  for (int i = 0; i < 100; ++i) {
    auto next = display.tool({"/usr/bin/import", "-window", id, "-depth", "8", "pam:-"});
    if (!next) return {};
    if (shot == next && !one_colour(*next)) break;
    shot = std::move(next);
    std::this_thread::sleep_for(50ms);
  }
  return shot.value_or(std::string());
}

// Presses Return, the default button, on each box in turn until the launcher exits. Two boxes in
// a row can carry the same window id (each opens its own connection), so rather than track
// boxes, Return goes to whichever box is up; a press that reaches a box already closing is
// lost, and one more press on the same default changes nothing. Gives up after 60 s rather than
// block the whole test run; true once the launcher has exited.
bool answer_boxes_until_exit(const VirtualDisplay& display, platform::Child& launcher) {
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (const auto w = display.find("Halvermoss Beta", 20)) {
      if (!display.tool({"/usr/bin/xdotool", "mousemove", std::to_string(w->x + w->width / 2),
                         std::to_string(w->y + w->height / 2), "key", "Return"})) {
        return false;
      }
    }
    for (int i = 0; i < 20; ++i) {
      const auto done = launcher.has_exited();
      if (!done) return false;
      if (*done) return true;
      std::this_thread::sleep_for(50ms);
    }
  }
  return false;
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
  expect_golden(settled_shot(display, first->id), "crash_question.pam");
  ASSERT_TRUE(answer_boxes_until_exit(display, *launcher))
      << "the launcher still waits on a question box";
  const auto status = launcher->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->text(), "exit code: 0");
  EXPECT_EQ(read_file(data_of(dir.at("local")) / "preferences.json"),
            R"({"crashes":false,"updates":false})");
  EXPECT_NE(read_file(record).find("halvermoss-workbench"), std::string::npos);
}

TEST(launcher_window, ErrorBoxHasItsIconAndWrappedTextUnderXvfb) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TempDir dir;
  const fs::path app = make_launcher_folder(dir.path / "app", true);
  const fs::path prefs = data_of(dir.at("local")) / "preferences.json";
  fs::create_directories(prefs.parent_path());
  write_file(prefs, R"({"crashes":false,"updates":false})");
  platform::ChildCommand c;
  c.program = (app / "halvermoss-launcher").string();
  // The workbench refuses its options: the launcher says so in an error box.
  c.environment = std::vector<std::string>{"DISPLAY=" + display.name(),
                                           "LOCALAPPDATA=" + dir.at("local"), "HV_FAKE_EXIT=2"};
  auto launcher = platform::Child::start(c);
  ASSERT_TRUE(launcher.has_value());
  const auto box = display.find("Halvermoss Beta");
  ASSERT_TRUE(box.has_value()) << "no box appeared";
  EXPECT_LE(box->width, 640) << "the text runs on one line instead of wrapping";
  expect_golden(settled_shot(display, box->id), "bad_options_error.pam");
  ASSERT_TRUE(answer_boxes_until_exit(display, *launcher)) << "the error box stays up";
  EXPECT_TRUE(launcher->wait().has_value());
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
