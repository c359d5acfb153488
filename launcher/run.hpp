// The launcher's start-up routine: its two modes, the beta choices, the choice of build, the
// workbench run with the launcher's own arguments, environment, folder and streams, the
// bad-options box, the crash report and the background update thread.
//
// `run_launcher` returns the launcher's exit code: 0 or 1 in the modes; 1 when the launcher's
// own path or the data folder cannot be found or the workbench cannot be started; else the
// workbench's exit code, 128 + N for a workbench killed by signal N. When waiting for the
// workbench fails, the process ends at once with 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/setup.hpp"
#include "launcher/transfer.hpp"
#include "launcher/update.hpp"
#include "platform/file.hpp"
#include "platform/desktop/message_box.hpp"

namespace hv::launcher {

inline constexpr std::string_view kDataSubfolder = "Halvermoss/Beta";
inline constexpr std::string_view kBadOptionsText =
    "Halvermoss could not start with these options. Check all eight remote settings, including "
    "absolute paths and the SSH port. For local work, start Halvermoss without arguments. See "
    "the pairing instructions in the download page.";

struct LauncherServices {
  desktop::MessageBoxes* boxes = nullptr;
  // The launcher's own executable; empty: the running program's path.
  std::string own_path;
  CurlObserver curl_observer;
  UpdateSeams update;
};

// The build this launch starts: its folder, its number and, for a numbered folder, the open
// folder holding a shared lock until the workbench has ended.
struct ChosenBuild {
  std::string folder;
  std::uint64_t build = 0;
  std::optional<platform::UniqueFd> lock;
};

// The highest numbered folder above the built-in build that verifies, else the launcher folder.
[[nodiscard]] ChosenBuild choose_build(const std::string& data_folder,
                                       const std::string& launcher_folder,
                                       const LauncherSetup& setup);

// True for the exit codes that count as a crash: 101, 0xC0000000 and above (as unsigned), and
// a death by a signal.
[[nodiscard]] bool is_crash(std::uint32_t code, bool signalled);

[[nodiscard]] int run_launcher(const LauncherSetup& setup,
                               const std::vector<std::string>& arguments,
                               LauncherServices& services);

}  // namespace hv::launcher
