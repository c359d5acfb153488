/*
 * Runs one launch from start to exit code: it settles the choices, picks a build, starts the
 * workbench and waits for it. If updates are allowed, a second thread checks for a new build while
 * the workbench runs. The crash report, the bad-options box and the join of that thread follow
 * once the workbench has ended. The chosen build's folder lock spans the time from the check of
 * the build to the end of the workbench.
 */
#include "launcher/run.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "launcher/crash.hpp"
#include "launcher/decimal.hpp"
#include "launcher/feed.hpp"
#include "launcher/prefs.hpp"
#include "platform/check.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/this_process.hpp"

namespace hv::launcher {
namespace {

// "/opt/app/x" gives "/opt/app" and "/x" gives "/". A path without a slash gives an empty string,
// which run_launcher treats as a failure.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

// The flag matters for signals: 139 is a crash when signal 11 caused it, but not when the
// workbench itself exits with 139.
bool is_crash(std::uint32_t code, bool signalled) {
  return signalled || code == 101 || code >= 0xC0000000u;
}

ChosenBuild choose_build(const std::string& data_folder, const std::string& launcher_folder,
                         const LauncherSetup& setup) {
  std::vector<std::uint64_t> candidates;
  if (const auto names = platform::list_folder(data_folder)) {
    for (const std::string& name : *names) {
      const auto number = parse_decimal(name);
      if (number && *number > setup.built_in_build) candidates.push_back(*number);
    }
  }
  std::sort(candidates.begin(), candidates.end());
  // std::unique drops only neighbouring equals, so the sort has to come first.
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    // The name is rebuilt from the number, so only the plain decimal spelling is opened; a folder
    // named "02026121705" is not started.
    const std::string folder = platform::join_path(data_folder, fmt::format("{}", *it));
    auto dir = platform::open_folder(folder);
    if (!dir) continue;
    // Held until the workbench has ended, so that no other launcher prunes this build meanwhile;
    // a folder being pruned right now (locked exclusively) is passed over.
    if (!platform::try_lock(*dir, false)) continue;
    // Checked only once the lock is held and through the same open folder, so another launcher's
    // pruning cannot start between check and use.
    if (!verify_installation_at(*dir, *it, setup.verify_key_hex)) continue;
    return ChosenBuild{folder, *it, std::move(*dir)};
  }
  return ChosenBuild{launcher_folder, setup.built_in_build, std::nullopt};
}

int run_launcher(const LauncherSetup& setup, const std::vector<std::string>& arguments,
                 LauncherServices& services) {
  HV_CHECK(services.boxes != nullptr, "the launcher has message boxes");
  platform::ignore_sigpipe();
  std::string own = services.own_path;
  if (own.empty()) own = platform::own_executable_path().value_or("");
  const std::string launcher_folder = parent_of(own);
  if (launcher_folder.empty()) return 1;

  const std::string first = arguments.empty() ? std::string() : arguments.front();
  // Handled before the data folder is looked up, so this mode needs no environment and asks
  // nothing.
  if (first == "--verify-install") {
    for (std::string_view name : {kWorkerProgram, kWorkbenchProgram}) {
      if (!platform::path_exists(platform::join_path(launcher_folder, name))) return 1;
    }
    return 0;
  }

  const auto root = platform::data_root();
  if (!root) return 1;
  const std::string data_folder = platform::join_path(*root, kDataSubfolder);
  const bool settings_mode = first == "--settings";
  const Prefs prefs = settle_prefs(data_folder, settings_mode, setup, *services.boxes);
  if (settings_mode) return 0;

  ChosenBuild chosen = choose_build(data_folder, launcher_folder, setup);

  platform::ChildCommand workbench;
  workbench.program = platform::join_path(chosen.folder, kWorkbenchProgram);
  workbench.arguments = arguments;
  workbench.input = platform::StreamMode::inherit;
  workbench.output = platform::StreamMode::inherit;
  workbench.error = platform::StreamMode::inherit;
  auto child = platform::Child::start(workbench);
  if (!child) return 1;

  // Used by the main thread for the crash report; the updater builds its own.
  const Transfers transfers(setup, services.curl_observer);
  std::thread updater;
  if (prefs.updates == Choice::yes) {
    try {
      // The thread gets its own copies; it meets the main thread only in the data folder.
      updater = std::thread([data_folder, build = chosen.build, setup, seams = services.update,
                             observer = services.curl_observer] {
        const Transfers own_transfers(setup, observer);
        check_for_update(data_folder, build, setup, own_transfers, seams);
      });
    } catch (const std::system_error&) {
      // The workbench is running; the launch goes on without the update check.
    }
  }

  const auto status = child->wait();
  // A joinable thread must never reach the end of the process: leave at once.
  if (!status) platform::exit_immediately(1);
  chosen.lock.reset();
  const int code = status->signalled ? 128 + status->value : status->value;

  if (code == 2) (void)message_box(*services.boxes, kBadOptionsText, kErrorFlags);
  // The file is read again because the user may have switched reports off while the workbench ran.
  // A yes given only during the run does not count either, since the choice at launch must be yes
  // too.
  if (is_crash(static_cast<std::uint32_t>(code), status->signalled) &&
      prefs.crashes == Choice::yes && read_prefs(data_folder).crashes == Choice::yes) {
    send_crash_report(data_folder, chosen.build, static_cast<std::int32_t>(code), transfers);
  }
  // Destroying a joinable std::thread ends the program through std::terminate, so the launcher
  // stays until the update check is done.
  if (updater.joinable()) updater.join();
  return code;
}

}  // namespace hv::launcher
