// Small routines of the shell: the parts library's set-up at start, the texts of the local
// worker's settings, the account store chosen from the start record, and the reference
// fixture's file name.
#pragma once

#include <string>
#include <string_view>

#include "client/account_store.hpp"
#include "workbench/library/parts_library.hpp"
#include "workbench/shell/start_options.hpp"

namespace hv::shell {

inline constexpr std::string_view kPartsNotConfigured =
    "The parts client is not configured: set it in the Parts Library's Settings\u2026, or start with "
    "--parts-python and --parts-client.";

// "<program> (deadline <ms> ms)" with the time limit in whole milliseconds.
[[nodiscard]] std::string local_worker_label(const LocalWorkerSettings& settings);

// The folder joined with "fixture-a.hvpart".
[[nodiscard]] std::string fixture_path(std::string_view folder);

// The library with its client: one refusing with kPartsNotConfigured when no client is
// configured, or with the settings check's sentence when the check refuses; then its pin scan
// at start. Nothing here fails the start of the window.
[[nodiscard]] library::PartsLibrary build_parts_library(const PartsClientSettings& settings);

// The account store of the start record: session only for SessionOnly and for ThisComputer
// with the simulated remote; the isolated root's file store (account text
// "offline-os-account"); otherwise this computer's account. A location that cannot be built
// gives the unopenable store labelled "custom".
[[nodiscard]] client::AccountStore choose_account_store(const StartOptions& start,
                                                        const client::EnvironmentLookup& env);

}  // namespace hv::shell
