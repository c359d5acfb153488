// The file flow's notice and the text of an unchanged file. Nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hv::shell {

// " /t/a.hvpart is unchanged." with a path (the text is dropped); the text itself without one.
[[nodiscard]] std::string unchanged_path_text(const std::optional<std::string>& path,
                                              std::string text);

// The file flow's notice: its text, its number, its kind (1 after a completed save, 0 for a
// refusal or a warning) and a flag byte.
struct FileNotice {
  std::string text;
  std::uint64_t number = 0;
  std::uint8_t kind = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const FileNotice&, const FileNotice&) = default;
};

struct FileNoticeState {
  FileNotice notice;
  std::uint64_t counter = 0;  // notices ever set
};

// Raises the counter, replaces the notice's text, gives it the new counter value as its number
// and the kind, and clears its flag.
void set_file_notice(FileNoticeState& state, std::uint8_t kind, std::string text);

}  // namespace hv::shell
