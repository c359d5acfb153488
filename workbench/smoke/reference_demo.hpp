// The reference demo's state, and why it cannot start now.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hv::smoke {

enum class DemoOutcome : std::uint8_t { running, passed, failed };

struct ReferenceDemo {
  std::uint32_t state = 0;
  std::uint32_t step = 1;
  DemoOutcome outcome = DemoOutcome::running;
  std::uint64_t not_before_ms = 0;
  std::uint64_t deadline_ms = 0;
  bool switches_saved = false;  // the simulated remote's switches, kept to restore them
};

// A new demo at the session clock `now_ms`: state 0, step 1, running, not before now, deadline
// now + 20000 ms, switches not saved. Its steps come with the demo machine.
[[nodiscard]] ReferenceDemo start_reference_demo(std::uint64_t now_ms);

// Why the demo cannot start: "the part has unsaved changes; save it, or close it and Discard,
// then run the demo again", "a file operation is in progress", "a file dialog is open", or none.
[[nodiscard]] std::optional<std::string_view> demo_blocker(bool unsaved_changes,
                                                           bool file_operation_in_flight,
                                                           bool file_dialog_open);

}  // namespace hv::smoke
