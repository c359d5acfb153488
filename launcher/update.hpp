// The update check: at most once every two hours, fetch the signed feed and, when it offers a
// newer build, both programs into a ".fetch-" folder, verify them, install the folder under the
// build's number by one rename and prune older builds that verify.
//
// Silent: every failure ends the check and removes the temporary folder. A numbered folder only
// ever appears by the rename of a complete, verified and flushed folder, so a check ended at any
// moment (kill -9 included) leaves every earlier build startable.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "launcher/setup.hpp"
#include "launcher/transfer.hpp"

namespace hv::launcher {

inline constexpr std::string_view kLastCheckName = "last-check";
inline constexpr std::uint64_t kCheckInterval = 7200;

struct UpdateSeams {
  std::function<std::uint64_t()> now;  // Unix seconds; empty: the system clock
  // Told each step of the check once it is done ("3" to "13", and "prune N" after the Nth
  // removal of a pruned build's file or folder).
  std::function<void(std::string_view step)> step;
};

// The body of the update thread (see the banner). Uses its own copies of everything it needs.
void check_for_update(const std::string& data_folder, std::uint64_t running_build,
                      const LauncherSetup& setup, const Transfers& transfers,
                      const UpdateSeams& seams);

// Removes the builds below `running_build` that verify, each under an exclusive lock taken
// without waiting (a build that a running launcher holds stays).
void prune_builds(const std::string& data_folder, std::uint64_t running_build,
                  const LauncherSetup& setup, const UpdateSeams& seams);

}  // namespace hv::launcher
