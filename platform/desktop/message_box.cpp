/*
 * Turns a caption, a text and flag bits into a box, waits for it to close and returns the answer.
 * content_of decodes the flags once; SdlMessageBoxes::show then gives the same content either to a
 * BoxApp driven by run_window or, when no display is named or the window cannot start, to
 * toolkit_box. BoxApp reports through a reference to show's local answer, so nothing has to be
 * read back from the app after the loop has destroyed it. ScriptedMessageBoxes shows nothing: it
 * records the call and takes the next queued answer.
 */
#include "platform/desktop/message_box.hpp"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/window.hpp"
#include "platform/unicode.hpp"

namespace hv::desktop {
namespace {

enum class BoxIcon : std::uint8_t { information, warning, error };

struct BoxButton {
  const char* label;
  int answer;
};

struct BoxContent {
  std::string caption;
  std::string text;
  BoxIcon icon = BoxIcon::information;
  // Holds one or two buttons: toolkit_box copies them into a two-slot array, and the layout in
  // frame_pass computes n - 1.
  std::vector<BoxButton> buttons;
  // An index into `buttons`, used without a bounds check by toolkit_box and by the Escape
  // handling.
  std::size_t default_button = 0;
};

// Each mask reads its own bits. 0x134, for example, gives Yes and No (0x4), the warning icon
// (0x30) and No as the default (0x100).
BoxContent content_of(std::string_view caption, std::string_view text, std::uint32_t flags) {
  BoxContent box;
  box.caption = std::string(caption);
  box.text = std::string(text);
  if ((flags & 0xF) == 4) {
    box.buttons = {{"Yes", kBoxYes}, {"No", kBoxNo}};
  } else {
    box.buttons = {{"OK", kBoxOk}};
  }
  // With a lone OK button 0x100 has no second button to pick, so the index stays 0.
  box.default_button = (flags & 0x100) != 0 && box.buttons.size() > 1 ? 1 : 0;
  switch (flags & 0xF0) {
    case 0x10: box.icon = BoxIcon::error; break;
    case 0x30: box.icon = BoxIcon::warning; break;
    default: box.icon = BoxIcon::information; break;
  }
  return box;
}

// Steps by decoded length rather than by byte, so "µm", three bytes long, counts as 2.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < s.size(); at += platform::decode_utf8_at(s, at).length) ++n;
  return n;
}

// The box's geometry, in pixels.
constexpr float kBoxWidth = 520;
constexpr float kMargin = 20;
constexpr float kIconSize = 32;
// 20 + 32 + 16 = 68, which leaves 520 - 68 - 20 = 432 for kTextWidth.
constexpr float kTextLeft = kMargin + kIconSize + 16;
constexpr float kTextWidth = kBoxWidth - kTextLeft - kMargin;
constexpr float kButtonWidth = 88;
constexpr float kButtonHeight = 28;
constexpr float kButtonGap = 8;
constexpr float kFontSize = 15;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Takes 0xRRGGBB and returns it opaque. IM_COL32 puts the channels in ImGui's own byte order, so
// the hex value cannot be passed to ImGui as it is.
ImU32 rgb(std::uint32_t hex) {
  return IM_COL32((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 0xFF);
}

// Light colours with the text at better than 4.5:1 against what is behind it.
constexpr std::array<std::uint8_t, 4> kBackground{0xF3, 0xF4, 0xF6, 0xFF};
constexpr std::uint32_t kText = 0x1D2127;
constexpr std::uint32_t kButton = 0xE2E5EA;
constexpr std::uint32_t kButtonHover = 0xD3D8DF;
constexpr std::uint32_t kButtonBorder = 0x8A929D;
constexpr std::uint32_t kDefaultButton = 0x1F5FBF;
constexpr std::uint32_t kDefaultButtonHover = 0x1A51A3;
constexpr std::uint32_t kDefaultText = 0xFFFFFF;

// `at` is the top left corner of the icon's square. The outlines scale with kIconSize, but the
// marks inside the warning and information icons use fixed pixel offsets that fit a size of 32, so
// a new size means adjusting those too.
void draw_icon(ImDrawList& draw, ImVec2 at, BoxIcon icon) {
  const float r = kIconSize / 2;
  const ImVec2 c{at.x + r, at.y + r};
  switch (icon) {
    case BoxIcon::error: {
      draw.AddCircleFilled(c, r, rgb(0xC62828), 32);
      const float d = r * 0.42f;
      draw.AddLine({c.x - d, c.y - d}, {c.x + d, c.y + d}, rgb(0xFFFFFF), 3.5f);
      draw.AddLine({c.x - d, c.y + d}, {c.x + d, c.y - d}, rgb(0xFFFFFF), 3.5f);
      break;
    }
    case BoxIcon::warning: {
      draw.AddTriangleFilled({c.x, at.y + 1}, {at.x + kIconSize, at.y + kIconSize - 2},
                             {at.x, at.y + kIconSize - 2}, rgb(0xE8A100));
      draw.AddLine({c.x, at.y + 10}, {c.x, at.y + 21}, rgb(0x1D2127), 3.5f);
      draw.AddCircleFilled({c.x, at.y + 25.5f}, 2.0f, rgb(0x1D2127), 12);
      break;
    }
    case BoxIcon::information: {
      draw.AddCircleFilled(c, r, rgb(0x1E6FD9), 32);
      draw.AddCircleFilled({c.x, c.y - 7.5f}, 2.2f, rgb(0xFFFFFF), 12);
      draw.AddLine({c.x, c.y - 2}, {c.x, c.y + 9}, rgb(0xFFFFFF), 3.5f);
      break;
    }
  }
}

// One box in a window of its own; closes once a button is pressed or the window is closed.
class BoxApp final : public WindowApp {
 public:
  // Needs a current ImGui context and has to run before its first frame, since it sets up the
  // fonts. The order inside matters: the font gives the text height, the text height gives the
  // window height, and only then is the window shown.
  BoxApp(const BoxContent& box, int& answer) : box_(box), answer_(answer) {
    ImGuiIO& io = ImGui::GetIO();
    // AddFontFromFileTTF asserts when it cannot open the file, so a missing font is caught here
    // first.
    if (std::filesystem::is_regular_file(kFont)) {
      ImFontConfig config;
      config.OversampleH = 2;
      io.Fonts->AddFontFromFileTTF(kFont, kFontSize, &config);
    } else {
      io.Fonts->AddFontDefault();
    }
    // Glyph widths exist only once the atlas is built, and the measurement below needs them before
    // any frame has run.
    io.Fonts->Build();
    ImFont* font = io.Fonts->Fonts[0];
    // Wraps at the same width as frame_pass does, so the measured height fits the lines that are
    // drawn.
    text_height_ = font->CalcTextSizeA(font->FontSize, kTextWidth, kTextWidth, box_.text.c_str()).y;
    ImGuiStyle& style = ImGui::GetStyle();
    style.FrameRounding = 3;
    style.FrameBorderSize = 1;
    style.WindowPadding = {0, 0};
    style.Colors[ImGuiCol_Text] = ImColor(rgb(kText));
    style.Colors[ImGuiCol_Border] = ImColor(rgb(kButtonBorder));
    style.Colors[ImGuiCol_NavHighlight] = ImColor(rgb(0x0B3D91));
    focused_ = box_.default_button;
    // The window opens hidden at a guessed size: it is shown once it has its real size, so no
    // one sees it jump.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // Null when no OpenGL window is current; the box then simply fills whatever display size it is
    // given.
    if (window != nullptr) {
      SDL_SetWindowSize(window, static_cast<int>(kBoxWidth), static_cast<int>(height()));
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      SDL_ShowWindow(window);
    }
  }

  // The taller of icon and text sets the middle row. One 15-pixel line gives max(32, 21), so 20 +
  // 32 + 20 + 28 + 20 = 120; a text 60 high gives 154.
  [[nodiscard]] float height() const {
    return kMargin + std::max(kIconSize, text_height_ + 6) + kMargin + kButtonHeight + kMargin;
  }

  void logic_pass(WindowPass& pass) override {
    // Tested first, so that a close request arriving after a button press does not replace the
    // answer with kBoxNone.
    if (done_) {
      pass.close = true;
    } else if (pass.close_requested) {
      answer_ = kBoxNone;
      pass.close = true;
    }
  }

  void frame_pass(WindowPass& pass) override {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##box", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
    draw_icon(*ImGui::GetWindowDrawList(), {kMargin, kMargin}, box_.icon);
    ImGui::SetCursorPos({kTextLeft, kMargin + 3});
    ImGui::PushTextWrapPos(kTextLeft + kTextWidth);
    ImGui::TextUnformatted(box_.text.c_str());
    ImGui::PopTextWrapPos();

    const std::size_t n = box_.buttons.size();
    // Right-aligns the row. At width 520 two buttons start at 520 - 20 - 176 - 8 = 316 and 412,
    // and the second ends at 500, one margin from the edge.
    float x = io.DisplaySize.x - kMargin - static_cast<float>(n) * kButtonWidth -
              static_cast<float>(n - 1) * kButtonGap;
    const float y = io.DisplaySize.y - kMargin - kButtonHeight;
    std::optional<int> pressed;
    for (std::size_t i = 0; i < n; ++i) {
      const bool is_default = i == box_.default_button;
      // The four colours pushed here must match the PopStyleColor(4) at the end of the loop body.
      ImGui::PushStyleColor(ImGuiCol_Button, ImColor(rgb(is_default ? kDefaultButton : kButton)).Value);
      ImGui::PushStyleColor(ImGuiCol_ButtonHovered,
                            ImColor(rgb(is_default ? kDefaultButtonHover : kButtonHover)).Value);
      ImGui::PushStyleColor(ImGuiCol_ButtonActive,
                            ImColor(rgb(is_default ? kDefaultButtonHover : kButtonHover)).Value);
      ImGui::PushStyleColor(ImGuiCol_Text, ImColor(rgb(is_default ? kDefaultText : kText)).Value);
      ImGui::SetCursorPos({x, y});
      if (ImGui::Button(box_.buttons[i].label, {kButtonWidth, kButtonHeight})) {
        pressed = box_.buttons[i].answer;
      }
      // Only in the first frame, or the focus would be at risk of being pulled back after Tab has
      // moved it.
      if (is_default && first_frame_) ImGui::SetItemDefaultFocus();
      // Keeps its last value in frames where no button reports the focus, so Return still has a
      // button to press.
      if (ImGui::IsItemFocused()) focused_ = i;
      ImGui::PopStyleColor(4);
      x += kButtonWidth + kButtonGap;
    }
    first_frame_ = false;
    // Return presses the button that has the keyboard focus (the default one until Tab moves
    // it); Escape always answers the default button.
    if (!pressed && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                     ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))) {
      pressed = box_.buttons[std::min(focused_, n - 1)].answer;
    }
    // A click or Return in the same frame wins over Escape.
    if (!pressed && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
      pressed = box_.buttons[box_.default_button].answer;
    }
    ImGui::End();
    if (pressed) {
      answer_ = *pressed;
      done_ = true;
      // The window closes in the next logic_pass, which sees done_; this asks the loop for that
      // pass instead of letting it sleep until another event.
      pass.request_repaint();
    }
  }

 private:
  // Both references point at locals of SdlMessageBoxes::show, which outlive the app because
  // run_window destroys it before returning.
  const BoxContent& box_;
  int& answer_;
  float text_height_ = 0;
  std::size_t focused_ = 0;
  bool first_frame_ = true;
  bool done_ = false;
};

// The toolkit's own box: no icon on every window system and no wrapping, so the text comes
// broken into lines.
int toolkit_box(const BoxContent& box) {
  const std::string text = wrap_box_text(box.text, 72);
  std::array<SDL_MessageBoxButtonData, 2> buttons{};
  const int count = static_cast<int>(box.buttons.size());
  for (std::size_t i = 0; i < box.buttons.size(); ++i) {
    // The answer serves as SDL's button id, so the id SDL reports needs no translation. The
    // answers in use are positive and cannot be confused with -1.
    buttons[i] = {0, box.buttons[i].answer, box.buttons[i].label};
  }
  buttons[box.default_button].flags =
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  Uint32 icon = SDL_MESSAGEBOX_INFORMATION;
  if (box.icon == BoxIcon::error) icon = SDL_MESSAGEBOX_ERROR;
  if (box.icon == BoxIcon::warning) icon = SDL_MESSAGEBOX_WARNING;
  const SDL_MessageBoxData data = {icon,           nullptr, box.caption.c_str(), text.c_str(),
                                   count,          buttons.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return kBoxNone;
  // -1: closed by the window manager without a button.
  return pressed < 0 ? kBoxNone : pressed;
}

}  // namespace

// Works greedily, word by word. "one two three four" at 9 columns: "two" fits (3 + 1 + 3 = 7),
// "three" would make 13 and "four" after it 10, so each of those starts a new line.
std::string wrap_box_text(std::string_view text, std::size_t columns) {
  std::string out;
  std::size_t line_length = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    // After the last separator find_first_of gives npos; min turns that into the text's size, so
    // the last word is still taken and end + 1 then ends the loop.
    const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    const std::size_t length = code_points(word);
    // Runs of spaces yield empty words, which are skipped. A space is written only ahead of a
    // following word, so no line ends in one.
    if (!word.empty()) {
      // The test for a non-empty line keeps an overlong word at the start of a line from producing
      // a blank line before it.
      if (line_length > 0 && line_length + 1 + length > columns) {
        out += '\n';
        line_length = 0;
      } else if (line_length > 0) {
        out += ' ';
        ++line_length;
      }
      out += word;
      line_length += length;
    }
    if (end < text.size() && text[end] == '\n') {
      out += '\n';
      line_length = 0;
    }
    start = end + 1;
  }
  return out;
}

int SdlMessageBoxes::show(std::string_view caption, std::string_view text, std::uint32_t flags) {
  const BoxContent box = content_of(caption, text, flags);
  // Without a display the toolkit's box fails at once, as it should; a window of our own could
  // open on some other video driver and wait for an answer no one can give.
  const auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
  };
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY")) return toolkit_box(box);
  WindowSettings settings;
  settings.title = box.caption;
  settings.class_name = "halvermoss-message";
  settings.app_name = box.caption;
  settings.width = static_cast<int>(kBoxWidth);
  // Only a starting height: BoxApp's constructor resizes the window to its content and then shows
  // it, which start_hidden relies on.
  settings.height = 160;
  settings.min_width = 200;
  settings.min_height = 100;
  settings.clear_colour = kBackground;
  settings.start_hidden = true;
  settings.resizable = false;
  int answer = kBoxNone;
  const auto shown = run_window(settings, [&]() -> std::unique_ptr<WindowApp> {
    return std::make_unique<BoxApp>(box, answer);
  });
  // run_window's error returns all come before it calls the factory, so this second box cannot
  // follow one the user has already seen.
  if (!shown) return toolkit_box(box);
  return answer;
}

int ScriptedMessageBoxes::show(std::string_view caption, std::string_view text,
                               std::uint32_t flags) {
  // Recorded before the answers are looked at, so boxes shown after the list has run out are
  // listed too. Answers {6, 7} give 6, 7, then kBoxNone.
  shown_.push_back(Shown{std::string(caption), std::string(text), flags});
  if (answers_.empty()) return kBoxNone;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

}  // namespace hv::desktop
