/*
 * Turns the shell's settings and start options into display text, a parts library and an account
 * store. Bad configuration does not surface as an error from the two builders: each still returns
 * an object, backed by a refusing client or an unopenable store.
 */
#include "workbench/shell/shell_texts.hpp"

#include <fmt/format.h>

#include "platform/file.hpp"

namespace hv::shell {

std::string local_worker_label(const LocalWorkerSettings& settings) {
  // The raw count is printed, so the "ms" is right only while time_limit counts milliseconds.
  return fmt::format("{} (deadline {} ms)", settings.program, settings.time_limit.count());
}

std::string fixture_path(std::string_view folder) {
  return platform::join_path(folder, "fixture-a.hvpart");
}

library::PartsLibrary build_parts_library(const PartsClientSettings& settings) {
  // This refusal stands unless the settings hold a PartsClientProcess; a failed check below
  // replaces it with that error's own text.
  library::LibrarySetup client = library::RefusingClient{std::string(kPartsNotConfigured)};
  if (const auto* p = std::get_if<PartsClientProcess>(&settings.client)) {
    const library::PartsClientSettings process{p->python,       p->script,     settings.site,
                                               settings.project, p->search_limit, p->pull_limit,
                                               p->open_limit};
    if (auto checked = process.check(); checked) {
      client = library::ProcessClient{std::move(*checked)};
    } else {
      client = library::RefusingClient{library::parts_client_error_text(checked.error())};
    }
  }
  library::PartsLibrary lib(std::move(client), settings.site, settings.project);
  lib.scan_pins_at_start();
  return lib;
}

client::AccountStore choose_account_store(const StartOptions& start,
                                          const client::EnvironmentLookup& env) {
  if (std::holds_alternative<AccountSessionOnly>(start.account)) {
    return client::AccountStore::session_only();
  }
  // Tested before the remote option, so an isolated root keeps its file-backed store even when the
  // remote is simulated.
  if (const auto* isolated = std::get_if<AccountIsolatedRoot>(&start.account)) {
    auto location = client::AccountStore::for_account(isolated->root, client::kIsolatedAccountText);
    if (!location) return client::AccountStore::unopenable();
    return client::AccountStore::with_file(std::move(*location), client::kIsolatedRootLabel);
  }
  // The demo option never touches this account's own setting.
  if (std::holds_alternative<RemoteSimulated>(start.remote)) {
    return client::AccountStore::session_only();
  }
  // env is consulted only here, once the session-only, isolated and simulated cases have returned.
  auto location = client::AccountStore::this_computer(env);
  if (!location) return client::AccountStore::unopenable();
  return client::AccountStore::with_file(std::move(*location), client::kThisComputerLabel);
}

}  // namespace hv::shell
