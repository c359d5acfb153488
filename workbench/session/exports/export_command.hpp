// The headless export: a part file opened, rebuilt on the local worker and written as a STEP,
// STL or DXF file, without a window. The steps: the output path and its format checked, the
// part file opened (versions 1 to 4), the target chosen (an existing file refused unless
// `replace`), the part rebuilt in a session of its own (session-only account, no remote), the
// bytes built and written (export_write.hpp).
#pragma once

#include <chrono>
#include <string>

namespace hv::exports {

struct ExportCommand {
  std::string part_path;    // absolute
  std::string output_path;  // absolute, ending .step, .stp, .stl or .dxf
  std::string worker_program;
  std::chrono::milliseconds worker_timeout{10000};
  bool replace = false;
};

// Exit code 0 with "exported {path}: {N} bytes, volume {V}", or 1 with the refusal sentence.
struct ExportOutcome {
  int exit_code = 1;
  std::string line;
};

// `session_tag` names the session's ids, as the window's session does.
[[nodiscard]] ExportOutcome run_export_command(const ExportCommand& command,
                                               const std::string& session_tag);

}  // namespace hv::exports
