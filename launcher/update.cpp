#include "launcher/update.hpp"

#include <fmt/format.h>

#include "launcher/decimal.hpp"
#include "launcher/feed.hpp"
#include "launcher/prefs.hpp"
#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/this_process.hpp"

namespace hv::launcher {
namespace {

constexpr std::size_t kLastCheckLimit = 64;

void tell(const UpdateSeams& seams, std::string_view step) {
  if (seams.step) seams.step(step);
}

// Flushes the programs, the feed files and the folder itself, so that the folder a rename
// publishes holds its whole content after a power cut.
bool flush_folder(const std::string& folder) {
  for (std::string_view name : {kWorkbenchProgram, kWorkerProgram, kFeedName, kSignatureName}) {
    if (!platform::sync_path(platform::join_path(folder, name))) return false;
  }
  return platform::sync_path(folder).has_value();
}

// Steps 5 to 12 of the check, inside the temporary folder; true when the build was installed.
bool fetch_and_install(const std::string& data_folder, const std::string& temp,
                       std::uint64_t running_build, const LauncherSetup& setup,
                       const Transfers& transfers, const UpdateSeams& seams) {
  const auto base = transfers.probe_server();
  tell(seams, "5");
  if (!base) return false;

  if (!transfers.curl_download(*base, "", kFeedName, temp, kFeedLimit)) return false;
  if (!transfers.curl_download(*base, "", kSignatureName, temp, kSignatureSize)) return false;
  tell(seams, "6");

  const auto feed_bytes =
      platform::read_regular_file(platform::join_path(temp, kFeedName), kFeedLimit + 1);
  const auto sig_bytes =
      platform::read_regular_file(platform::join_path(temp, kSignatureName), kSignatureSize + 1);
  if (!feed_bytes || !sig_bytes) return false;
  const auto feed = verify_feed(*feed_bytes, *sig_bytes, setup.verify_key_hex);
  tell(seams, "7");
  if (!feed) return false;

  tell(seams, "8");
  if (feed->build <= running_build) return false;

  const std::string prefix = fmt::format("{}/", feed->build);
  if (!transfers.curl_download(*base, prefix, kWorkerProgram, temp, kProgramLimit)) return false;
  if (!transfers.curl_download(*base, prefix, kWorkbenchProgram, temp, kProgramLimit)) {
    return false;
  }
  // curl writes 0644, which could never start; the check below requires executable programs.
  for (std::string_view name : {kWorkerProgram, kWorkbenchProgram}) {
    if (!platform::set_mode(platform::join_path(temp, name), 0755)) return false;
  }
  tell(seams, "9");

  const bool verified = verify_installation(temp, feed->build, setup.verify_key_hex).has_value();
  tell(seams, "10");
  if (!verified) return false;

  const bool wanted = read_prefs(data_folder).updates == Choice::yes;
  tell(seams, "11");
  if (!wanted) return false;

  if (!flush_folder(temp)) return false;
  const std::string target = platform::join_path(data_folder, fmt::format("{}", feed->build));
  // rename(2) replaces only an empty folder: a leftover folder with content blocks the install.
  if (!platform::rename_path(temp, target)) return false;
  (void)platform::sync_path(data_folder);
  tell(seams, "12");
  prune_builds(data_folder, running_build, setup, seams);
  return true;
}

}  // namespace

void prune_builds(const std::string& data_folder, std::uint64_t running_build,
                  const LauncherSetup& setup, const UpdateSeams& seams) {
  const auto data = platform::open_folder(data_folder);
  if (!data) return;
  const auto names = platform::list_folder(data_folder);
  if (!names) return;
  int removals = 0;
  for (const std::string& name : *names) {
    const auto number = parse_decimal(name);
    if (!number || *number >= running_build) continue;
    // Only a real folder is pruned; a link to one elsewhere is not ours to empty.
    const auto folder = platform::open_folder(name, true, &*data);
    if (!folder) continue;
    // A launcher that started this build holds a shared lock until its workbench has ended.
    if (!platform::try_lock(*folder, true)) continue;
    if (!verify_installation_at(*folder, *number, setup.verify_key_hex)) continue;
    for (std::string_view file : {kWorkerProgram, kWorkbenchProgram, kFeedName, kSignatureName}) {
      (void)platform::remove_at(*folder, std::string(file));
      tell(seams, fmt::format("prune {}", ++removals));
    }
    (void)platform::remove_at(*data, name, true);
    tell(seams, fmt::format("prune {}", ++removals));
  }
}

void check_for_update(const std::string& data_folder, std::uint64_t running_build,
                      const LauncherSetup& setup, const Transfers& transfers,
                      const UpdateSeams& seams) {
  const std::uint64_t now = seams.now ? seams.now() : platform::unix_seconds_now();

  const std::string last_check_path = platform::join_path(data_folder, kLastCheckName);
  if (const auto text = platform::read_regular_file(last_check_path, kLastCheckLimit)) {
    if (const auto last = parse_decimal(*text)) {
      const std::uint64_t until =
          *last > UINT64_MAX - kCheckInterval ? UINT64_MAX : *last + kCheckInterval;
      if (*last <= now && now < until) return;
    }
  }

  const std::string temp =
      platform::join_path(data_folder, fmt::format(".fetch-{}-{}", platform::process_id(), now));
  if (!platform::create_folders(data_folder) || !platform::make_folder(temp)) return;
  tell(seams, "3");

  (void)platform::write_file_in_place(last_check_path, fmt::format("{}", now));
  tell(seams, "4");

  const bool installed =
      fetch_and_install(data_folder, temp, running_build, setup, transfers, seams);
  if (!installed) (void)platform::remove_tree(temp);
  tell(seams, "13");
}

}  // namespace hv::launcher
