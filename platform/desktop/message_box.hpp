// Message boxes: a caption, a UTF-8 text and a button set chosen by flags, shown without an owner
// window.
//
// Flags follow the classic message-box numbering: the low four bits pick the buttons (0: OK,
// 4: Yes and No), 0x10 an error icon, 0x20 or 0x40 an information icon (there is no question
// icon), 0x30 a warning icon, 0x100 makes the second button the default. The default button
// answers both Return and Escape. A box answers the number of the button that closed it: OK 1,
// Yes 6, No 7; 0 means no box was shown (no display, or the box was closed without a button).
//
// `SdlMessageBoxes` shows real boxes: a small window of the program's own with the icon, the text
// wrapped to the box and the buttons, or, where no such window can be made (no OpenGL 3.3), the
// toolkit's plain box with the text broken into lines. `ScriptedMessageBoxes` answers from a list
// and records what it was asked, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace hv::desktop {

inline constexpr int kBoxNone = 0;
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxYes = 6;
inline constexpr int kBoxNo = 7;

// The text broken at spaces into lines of at most `columns` characters (code points); a longer
// word stands alone on its line, and the text's own line breaks are kept.
[[nodiscard]] std::string wrap_box_text(std::string_view text, std::size_t columns);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows one box and waits until it is closed; the button number (see the banner).
  [[nodiscard]] virtual int show(std::string_view caption, std::string_view text,
                                 std::uint32_t flags) = 0;
};

class SdlMessageBoxes final : public MessageBoxes {
 public:
  [[nodiscard]] int show(std::string_view caption, std::string_view text,
                         std::uint32_t flags) override;
};

class ScriptedMessageBoxes final : public MessageBoxes {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    std::uint32_t flags = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  // Each box takes the next answer; once they run out, boxes answer `kBoxNone`.
  explicit ScriptedMessageBoxes(std::vector<int> answers = {})
      : answers_(answers.begin(), answers.end()) {}

  [[nodiscard]] int show(std::string_view caption, std::string_view text,
                         std::uint32_t flags) override;

  [[nodiscard]] const std::vector<Shown>& shown() const noexcept { return shown_; }

 private:
  std::deque<int> answers_;
  std::vector<Shown> shown_;
};

}  // namespace hv::desktop
