// The part file flow's state as the commands see it: the client of the "part-files" thread,
// whether an operation is in flight or its Save, Discard or Cancel prompt waits, whether the
// part has unsaved changes, the count of part replacements, whether the quit is confirmed and
// the file notice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "workbench/session/panel_helpers.hpp"
#include "workbench/session/part_files.hpp"

namespace hv::shell {

enum class PathWindowMode : std::uint8_t { open, save_as, save_as_then_continue };

// The typed-path window.
struct PathWindow {
  std::string text;
  PathWindowMode mode = PathWindowMode::open;
  std::optional<std::string> error;
};

struct FileUi {
  session::PartFileThread client;
  bool operation_in_flight = false;
  bool prompt_pending = false;
  bool unsaved_changes = false;
  std::uint64_t part_replacements = 0;
  bool quit_confirmed = false;  // the Quit file action went through; the window closes
  session::FileNoticeState notices;  // set with session::set_file_notice

  [[nodiscard]] bool in_flight() const { return operation_in_flight || client.in_flight(); }
};

}  // namespace hv::shell
