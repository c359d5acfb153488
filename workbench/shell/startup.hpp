// The program entry of the workbench: from the command line to the exit code.
//
// Exit codes: 0 (usage printed for --help; the window closed without a smoke run; a smoke run
// passed; --export wrote its file), 1 (the executable's own path unknown; the window could not
// run; a smoke run failed or ended without a report; --export refused, with its one line), 2
// (the command line refused, with the usage; a folder of --account-root, --smoke-part, --smoke-profile, --smoke-dimensions, --smoke-arcs, --smoke-features or --smoke-turned not made, or the
// --smoke-collab path not an existing folder, without the usage).
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "workbench/shell/start_options.hpp"

namespace hv::shell {

// What start-up needs of the world; the program passes the real ones, tests their own.
struct StartupHooks {
  std::function<std::expected<std::string, std::string>()> own_executable;
  std::function<void(std::string_view)> write_out;
  std::function<void(std::string_view)> write_err;
  std::function<void(const SmokeHandle&)> start_watchdog;
  // Opens the window with the start record and runs it until it closes. Error: the toolkit's
  // text.
  std::function<std::expected<void, std::string>(StartOptions)> run_window;
  std::function<std::string()> session_tag;
};

// Start-up, the window and the exit code, in the documented order of steps.
[[nodiscard]] int run_workbench(std::span<const std::string> arguments, const StartupHooks& hooks);

// The hooks of the real program: the process's own executable, standard output and error
// (flushed per line), the watchdog thread, the real window and the system clock's tag.
[[nodiscard]] StartupHooks program_hooks();

}  // namespace hv::shell
