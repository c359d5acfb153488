#include "workbench/shell/file_windows.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/shell/dispatcher.hpp"
#include "workbench/shell/file_flow.hpp"
#include "workbench/shell/testing/file_thread.hpp"
#include "workbench/ui/text_styles.hpp"

namespace hv::shell {
namespace {

constexpr std::uint64_t kMm = 1'000'000;

StartOptions plain_start() {
  return StartOptions("1-1", LocalWorkerSettings{"/opt/hv/bin/halvermoss-worker", {}});
}

void make_box(session::Session& s) {
  ASSERT_TRUE(s.edit(sketch::part_edit::SetRectangle{{40 * kMm}, {20 * kMm}}));
  ASSERT_TRUE(
      s.edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"}).has_value());
}

// The headless window with the application and a scripted file thread.
struct Fixture {
  desktop::HeadlessWindow window;
  WorkbenchApp app;
  testing::ScriptedFileThread files{app.file_ui};

  explicit Fixture(StartOptions start = plain_start()) : app(std::move(start)) { frames(2); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window.advance_time(0.016);
      (void)window.run_pass(app);
    }
  }
  // Presses the key for one frame, then lets it go.
  void press(ImGuiKey key) {
    window.set_key(key, true);
    frames(1);
    window.set_key(key, false);
    frames(1);
  }
  void click(float x, float y) {
    window.set_pointer(x, y);
    frames(1);
    window.set_mouse_button(0, true);
    frames(1);
    window.set_mouse_button(0, false);
    frames(1);
  }
  [[nodiscard]] bool shows(std::string_view label) const {
    return app.registry().find(label).has_value();
  }
  // The rectangle of the control that has the keyboard focus in the last frame.
  [[nodiscard]] std::optional<ui::Rect> focused_rect() const {
    const auto id = ui::focused_widget(app.viewport_focused);
    if (!id) return std::nullopt;
    return app.registry().last_frame_rect(*id);
  }
  void unsaved_quit() {
    make_box(app.session());
    run_file_action(app, FileAction::quit);
    ASSERT_TRUE(app.file_ui.prompt_pending());
  }
};

// The lines of the quit-probe log without their times, once `count` have arrived.
std::vector<std::string> log_messages(const std::string& path, std::size_t count) {
  std::vector<std::string> messages;
  for (int i = 0; i < 2000; ++i) {
    messages.clear();
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const auto at = line.find(" s  ");
      messages.push_back(at == std::string::npos ? line : line.substr(at + 4));
    }
    if (messages.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return messages;
}

TEST(FileWindows, TheQuestionFirstThenThePathWindow) {
  Fixture f;
  f.unsaved_quit();
  f.app.path_window = PathWindow{"", PathWindowMode::open, std::nullopt, true, false, {}};
  f.frames(3);
  EXPECT_TRUE(f.shows("Save changes?"));
  EXPECT_TRUE(f.shows("Part D-1-1-001 (revision 2) has never been saved. Save the changes before "
                      "quitting?"));
  EXPECT_TRUE(f.shows("Discard loses the unsaved changes. Cancel keeps everything as it is."));
  EXPECT_FALSE(f.shows("Open Part"));
  EXPECT_FALSE(f.shows("File path"));
  const auto save = f.app.registry().find("Save");
  const auto discard = f.app.registry().find("Discard");
  const auto cancel = f.app.registry().find("Cancel");
  ASSERT_TRUE(save && discard && cancel);
  EXPECT_LT(save->rect.x1, discard->rect.x0);  // one row, in this order
  EXPECT_LT(discard->rect.x1, cancel->rect.x0);
  EXPECT_EQ(save->rect.y0, cancel->rect.y0);
  // "Save" has the focus, shown by the ring's rectangle.
  EXPECT_EQ(f.focused_rect(), save->rect);

  f.click((cancel->rect.x0 + cancel->rect.x1) / 2, (cancel->rect.y0 + cancel->rect.y1) / 2);
  f.frames(2);
  EXPECT_FALSE(f.app.file_ui.prompt_pending());
  EXPECT_EQ(f.app.status_line.text(), std::string(kPromptCancelled));
  EXPECT_FALSE(f.shows("Save changes?"));
  EXPECT_TRUE(f.shows("Open Part"));
  EXPECT_TRUE(f.shows("The absolute path of a part file, for example /Users/me/parts/bracket.hvpart."));
}

TEST(FileWindows, EscapeOnTheQuestionIsCancelAndLogged) {
  const platform::testing::ScratchFolder folder("hv-windows-");
  auto start = plain_start();
  start.quit_log_path = folder.at("q.log");
  Fixture f(start);
  f.unsaved_quit();
  f.frames(3);
  ASSERT_TRUE(f.shows("Save changes?"));
  f.press(ImGuiKey_Escape);
  EXPECT_FALSE(f.app.file_ui.prompt_pending());
  EXPECT_FALSE(f.app.file_ui.quit_confirmed);
  EXPECT_EQ(f.app.session().part().revision, 2u);
  EXPECT_EQ(f.app.status_line.text(), std::string(kPromptCancelled));
  EXPECT_FALSE(f.app.alert.has_value());
  EXPECT_EQ(log_messages(*start.quit_log_path, 4),
            (std::vector<std::string>{"started", "file action: Quit",
                                      "prompt shown: Save, Discard or Cancel",
                                      "prompt answered: Cancel"}));
}

TEST(FileWindows, DiscardWithTheKeyboard) {
  Fixture f;
  f.unsaved_quit();
  f.frames(3);
  f.press(ImGuiKey_Tab);
  EXPECT_EQ(f.focused_rect(), f.app.registry().find("Discard")->rect);
  f.press(ImGuiKey_Space);
  EXPECT_FALSE(f.app.file_ui.prompt_pending());
  EXPECT_TRUE(f.app.file_ui.quit_confirmed);
}

// Enter presses the button that has the keyboard focus, as Space does: the default Save first,
// then the one Tab moved to; the keypad's Enter too.
TEST(FileWindows, EnterPressesTheFocusedButton) {
  struct Case {
    int tabs;
    ImGuiKey key;
    bool path_window;  // Save without a file asks for the path
    bool quit_confirmed;
  };
  for (const Case c : {Case{0, ImGuiKey_Enter, true, false}, Case{1, ImGuiKey_Enter, false, true},
                       Case{1, ImGuiKey_KeyPadEnter, false, true},
                       Case{2, ImGuiKey_Enter, false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.tabs << " tabs, key " << c.key);
    Fixture f;
    f.unsaved_quit();
    f.frames(3);
    for (int i = 0; i < c.tabs; ++i) f.press(ImGuiKey_Tab);
    f.press(c.key);
    f.frames(1);
    EXPECT_FALSE(f.app.file_ui.prompt_pending());
    EXPECT_EQ(f.app.path_window.has_value(), c.path_window);
    EXPECT_EQ(f.app.file_ui.quit_confirmed, c.quit_confirmed);
    // The prompt is answered once, by the key and not again by a later frame.
    EXPECT_EQ(f.app.session().part().revision, 2u);
  }
}

TEST(FileWindows, SaveWithoutAFileAsksForThePathAndCancellingEndsTheQuit) {
  Fixture f;
  f.unsaved_quit();
  f.frames(3);
  const auto save = f.app.registry().find("Save");
  ASSERT_TRUE(save.has_value());
  f.click((save->rect.x0 + save->rect.x1) / 2, (save->rect.y0 + save->rect.y1) / 2);
  f.frames(2);
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->mode, PathWindowMode::save_as_then_continue);
  EXPECT_TRUE(f.shows("Save As"));
  EXPECT_TRUE(f.shows("A new absolute path. An existing file is never overwritten."));
  f.press(ImGuiKey_Escape);
  EXPECT_FALSE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.status_line.text(),
            "Did not go on with quitting: no path was given for the save. Your part is kept as it "
            "is.");
  f.frames(2);
  // The failure shows in the alert, without a Save As offer; "OK" has the focus.
  EXPECT_TRUE(f.shows("File"));
  EXPECT_FALSE(f.shows("Save As\u2026"));
  const auto ok = f.app.registry().find("OK");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(f.focused_rect(), ok->rect);
  f.click(5, 5);  // outside the alert
  EXPECT_FALSE(f.app.alert.has_value());
}

TEST(FileWindows, SaveAsOfAPartWithAFile) {
  Fixture f;
  make_box(f.app.session());
  auto bytes = part_file_bytes(f.app.session(), f.app.session().part().id);
  ASSERT_TRUE(bytes.has_value());
  f.app.file_ui.file = PartFileOnDisk{"/t/parts/a.hvpart", *bytes};
  open_path_window(f.app, PathWindowMode::save_as);
  f.frames(3);
  EXPECT_TRUE(f.shows("The copy gets a new part ID, the original file is not changed, and you go "
                      "on editing the copy."));
  EXPECT_EQ(f.app.path_window->text, "/t/parts/");
  const auto field = f.app.registry().find("File path");
  ASSERT_TRUE(field.has_value());
  EXPECT_EQ(field->rect.x1 - field->rect.x0, 500);
  // The field has the focus: what is typed goes in after the folder, and Enter submits.
  EXPECT_EQ(ui::focused_widget(false), text_field_widget_id(TextField::path));
  f.window.add_text("b.hvpart");
  f.frames(1);
  EXPECT_EQ(f.app.path_window->text, "/t/parts/b.hvpart");
  f.press(ImGuiKey_Enter);
  EXPECT_FALSE(f.app.path_window.has_value());
  auto request = f.files.take();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(std::get<part_files::CreateNewRequest>(*request).path, "/t/parts/b.hvpart");
}

TEST(FileWindows, ARelativePathKeepsTheWindowOpen) {
  Fixture f;
  make_box(f.app.session());
  open_path_window(f.app, PathWindowMode::open);
  f.frames(3);
  f.window.add_text("parts/a.hvpart");
  f.frames(1);
  const auto open = f.app.registry().find("Open");
  ASSERT_TRUE(open.has_value());
  f.click((open->rect.x0 + open->rect.x1) / 2, (open->rect.y0 + open->rect.y1) / 2);
  f.frames(1);
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->text, "parts/a.hvpart");
  EXPECT_TRUE(f.shows(kTypeAbsolutePath));
  EXPECT_FALSE(f.files.take().has_value());
}

// The browser window without a mouse: Tab to the list, Down and Enter into a folder, Backspace
// back, Enter on a file opens it; Tab round to the buttons, and the focus ring follows.
TEST(FileWindows, TheBrowserByKeyboardAlone) {
  platform::testing::ScratchFolder scratch{"hv-browser-keys-"};
  std::filesystem::create_directory(scratch.at("brackets"));
  platform::testing::write_file(scratch.at("brackets/inner.hvpart"), "i");
  platform::testing::write_file(scratch.at("plate.hvpart"), "p");
  Fixture f;
  open_path_window(f.app, PathWindowMode::open);
  ui::browse_to(f.app.path_window->browser, scratch.path);
  f.frames(3);
  EXPECT_EQ(ui::focused_widget(false), text_field_widget_id(TextField::path));
  ASSERT_TRUE(f.shows(ui::kBrowserListName));
  ASSERT_TRUE(f.shows("plate.hvpart"));
  // Shift+Tab from the name box: the list, with the ring around it.
  ImGui::GetIO().KeyShift = true;
  f.press(ImGuiKey_Tab);
  ImGui::GetIO().KeyShift = false;
  f.frames(1);
  EXPECT_EQ(f.app.path_window->browser.focus, ui::kFocusList);
  EXPECT_EQ(f.focused_rect(), f.app.registry().find(ui::kBrowserListName)->rect);
  f.press(ImGuiKey_DownArrow);
  EXPECT_EQ(f.app.path_window->browser.selected, 0u);
  f.press(ImGuiKey_Enter);
  EXPECT_EQ(f.app.path_window->browser.folder, scratch.at("brackets"));
  f.press(ImGuiKey_Backspace);
  EXPECT_EQ(f.app.path_window->browser.folder, scratch.path);
  EXPECT_TRUE(f.app.registry().find("brackets")->selected);
  // Tab twice: past the name box to Open; Tab again: Cancel; once more: the list.
  f.press(ImGuiKey_Tab);
  f.press(ImGuiKey_Tab);
  f.frames(1);
  EXPECT_EQ(f.focused_rect(), f.app.registry().find("Open")->rect);
  f.press(ImGuiKey_Tab);
  f.frames(1);
  EXPECT_EQ(f.focused_rect(), f.app.registry().find("Cancel")->rect);
  f.press(ImGuiKey_Tab);
  EXPECT_EQ(f.app.path_window->browser.focus, ui::kFocusList);
  // Down to the file and Enter: it is read.
  f.press(ImGuiKey_DownArrow);
  EXPECT_EQ(f.app.path_window->text, "plate.hvpart");
  f.press(ImGuiKey_Enter);
  EXPECT_FALSE(f.app.path_window.has_value());
  auto request = f.files.take();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(std::get<part_files::OpenRequest>(*request).path, scratch.at("plate.hvpart"));
}

TEST(FileWindows, TheAlertOffersSaveAs) {
  Fixture f;
  f.app.alert = AlertWindow{"Not saved: /t/a.hvpart does not exist (it was moved or deleted).", true};
  f.frames(3);
  const auto save_as = f.app.registry().find("Save As\u2026");
  const auto ok = f.app.registry().find("OK");
  ASSERT_TRUE(save_as && ok);
  EXPECT_LT(save_as->rect.x1, ok->rect.x0);
  EXPECT_EQ(f.focused_rect(), ok->rect);
  f.click((save_as->rect.x0 + save_as->rect.x1) / 2, (save_as->rect.y0 + save_as->rect.y1) / 2);
  EXPECT_FALSE(f.app.alert.has_value());
  ASSERT_TRUE(f.app.path_window.has_value());
  EXPECT_EQ(f.app.path_window->mode, PathWindowMode::save_as);
}

TEST(FileWindows, KeyboardHelp) {
  Fixture f;
  f.app.panels.keyboard_help = true;
  f.frames(3);
  ASSERT_TRUE(f.shows("Keyboard and pointer"));
  // The window's rows lie inside it (the panels under it have labels of their own).
  const ui::Rect window = f.app.registry().find("Keyboard and pointer")->rect;
  std::vector<std::string> keys;
  for (const auto& c : f.app.registry().controls()) {
    const bool inside = c.rect.x0 >= window.x0 && c.rect.x1 <= window.x1 &&
                        c.rect.y0 >= window.y0 && c.rect.y1 <= window.y1;
    if (inside && c.kind == ui::ControlKind::label && !c.hover_text.empty()) {
      keys.push_back(c.label);
    }
  }
  ASSERT_EQ(keys.size(), 22u);
  EXPECT_EQ(keys[3], "Ctrl+Z / Ctrl+Shift+Z or Ctrl+Y");
  EXPECT_EQ(keys[0], "Ctrl+K");
  EXPECT_EQ(keys[14], "L, R, C, A, T");
  EXPECT_EQ(keys[15], "X, B");  // Centerline and Chamfer
  EXPECT_EQ(keys[18], "Double-click, Enter");  // a feature tree row's Edit Feature
  EXPECT_EQ(keys[20], "F1");
  EXPECT_EQ(keys[21], "Ctrl+K, exchange");  // the exchange commands in the command search
  // The key cells are as wide as the widest key text and a gap: no key runs into its text.
  const auto widest = f.app.registry().find("Ctrl+Z / Ctrl+Shift+Z or Ctrl+Y");
  EXPECT_GE(widest->rect.x1 - widest->rect.x0,
            ImGui::CalcTextSize("Ctrl+Z / Ctrl+Shift+Z or Ctrl+Y").x + 12);
  for (const std::string& key : keys) {
    const auto cell = f.app.registry().find(key);
    EXPECT_EQ(cell->rect.x1 - cell->rect.x0, widest->rect.x1 - widest->rect.x0) << key;
  }
  const auto mac = keyboard_help_rows(true);
  EXPECT_EQ(mac[3].keys, "Cmd+Z / Cmd+Shift+Z");
  EXPECT_EQ(mac[4].keys, "Cmd+N / Cmd+O / Cmd+W");
  const auto help = f.app.registry().find("Keyboard and pointer");
  EXPECT_EQ(help->rect.x1 - help->rect.x0, 560);
  f.press(ImGuiKey_Escape);
  EXPECT_FALSE(f.app.panels.keyboard_help);
  f.frames(1);
  EXPECT_FALSE(f.shows("Keyboard and pointer"));
}

// The application in the real window: it asks Save changes? before quitting the edited part,
// captures a frame before and after the question appears, and closes.
class QuestionProbe final : public desktop::WindowApp {
 public:
  struct Seen {
    std::optional<ui::ControlRecord> question;
    ui::Rect content;
    std::vector<desktop::FrameImage> frames;
  };
  explicit QuestionProbe(Seen& seen) : seen_(seen), app_(plain_start()) {}

  void logic_pass(desktop::WindowPass& pass) override { app_.logic_pass(pass); }
  void frame_pass(desktop::WindowPass& pass) override {
    app_.frame_pass(pass);
    ++frames_;
    if (frames_ == 3) pass.capture = true;
    if (frames_ == 4) {
      make_box(app_.session());
      run_file_action(app_, FileAction::quit);
    }
    if (frames_ == 9) pass.capture = true;
    if (frames_ == 10) {
      seen_.question = app_.registry().find("Save changes?");
      seen_.content = app_.last_content_rect();
      pass.close = true;
    }
    pass.request_repaint();
  }
  void frame_captured(const desktop::FrameImage& image) override { seen_.frames.push_back(image); }

 private:
  Seen& seen_;
  WorkbenchApp app_;
  int frames_ = 0;
};

std::array<int, 3> pixel(const desktop::FrameImage& image, int x, int y) {
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

TEST(FileWindowsUnderX, TheQuestionIsCentredOverADimmedWorkbench) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no display: run the tests through scripts/xvfb";
  QuestionProbe::Seen seen;
  const auto ran = desktop::run_window(workbench_window_settings(), [&seen] {
    return std::make_unique<QuestionProbe>(seen);
  });
  ASSERT_TRUE(ran.has_value()) << ran.error();
  ASSERT_TRUE(seen.question.has_value());
  const ui::Rect q = seen.question->rect;
  EXPECT_EQ(q.x1 - q.x0, 460);
  EXPECT_FLOAT_EQ((q.x0 + q.x1) / 2, (seen.content.x0 + seen.content.x1) / 2);
  EXPECT_NEAR((q.y0 + q.y1) / 2, (seen.content.y0 + seen.content.y1) / 2, 1);
  ASSERT_EQ(seen.frames.size(), 2u);
  // The title bar's fill, then the same place under the modal backdrop.
  EXPECT_EQ(pixel(seen.frames[0], 3, 2), (std::array<int, 3>{0xe7, 0xea, 0xef}));
  const auto dimmed = pixel(seen.frames[1], 3, 2);
  EXPECT_LT(dimmed[0], 0xe7);
  EXPECT_LT(dimmed[1], 0xea);
  EXPECT_LT(dimmed[2], 0xef);
}

}  // namespace
}  // namespace hv::shell
