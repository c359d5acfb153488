// The start record: what start-up hands to the application object, built once from the parsed
// launch options and the folder checks.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include "workbench/session/remote/remote_options.hpp"
#include "workbench/shell/launch_options.hpp"
#include "workbench/shell/smoke.hpp"

namespace hv::shell {

struct LocalWorkerSettings {
  std::string program;  // absolute
  std::chrono::milliseconds time_limit{10000};
};

struct PartsClientNotConfigured {};
struct PartsClientProcess {
  std::string python;
  std::string script;
  std::chrono::seconds search_limit{30};
  std::chrono::seconds pull_limit{120};
  std::chrono::seconds open_limit{15};
};
struct PartsClientCustom {};
using PartsClient = std::variant<PartsClientNotConfigured, PartsClientProcess, PartsClientCustom>;

struct PartsClientSettings {
  std::optional<std::string> site;
  std::optional<std::string> project;
  PartsClient client;
};

// "NotConfigured", "Custom" or "Process(<python> -I <script>)".
[[nodiscard]] std::string parts_client_text(const PartsClient& client);

// The time limit of the parts smoke run: the client's own limits for each request the run may
// make (the pin check before, the refresh, the pull and the pin check that follows it, each
// check counted as one pin's open), the default limits when no client process is set, and 30 s
// for the application's own work.
[[nodiscard]] std::chrono::seconds parts_smoke_time_limit(const PartsClient& client);

struct RemoteNone {};
struct RemoteSimulated {};
using RemoteChoice = std::variant<RemoteNone, remote::SshSettings, RemoteSimulated>;

struct AccountThisComputer {};
struct AccountIsolatedRoot {
  std::string root;
};
struct AccountSessionOnly {};
using AccountChoice = std::variant<AccountThisComputer, AccountIsolatedRoot, AccountSessionOnly>;

// One smoke run's group: the folder of its option. The runs add their progress state.
struct SmokeFolderGroup {
  std::string folder;
};
struct PartsSmokeGroup {
  std::string part_id;
  std::string search_text;
};
struct RemoteSmokeGroup {};

struct StartOptions {
  std::string run_identity;
  LocalWorkerSettings local_worker;
  std::string collab_actor = "owner";
  std::optional<std::string> collab_project;
  PartsClientSettings parts;
  RemoteChoice remote;
  AccountChoice account;
  std::optional<std::string> quit_log_path;
  std::optional<SmokeFolderGroup> dimensions_smoke;
  std::optional<SmokeFolderGroup> arcs_smoke;
  std::optional<SmokeFolderGroup> features_smoke;
  std::optional<SmokeFolderGroup> turned_smoke;
  std::optional<SmokeFolderGroup> profile_smoke;
  std::optional<SmokeFolderGroup> part_smoke;
  std::optional<SmokeFolderGroup> collab_smoke;
  std::optional<PartsSmokeGroup> parts_smoke;
  std::optional<RemoteSmokeGroup> remote_smoke;
  std::optional<SmokeHandle> smoke;
  double time_factor = 1.0;

  StartOptions(std::string identity, LocalWorkerSettings worker)
      : run_identity(std::move(identity)), local_worker(std::move(worker)) {}
};

// The path's text, or "(none)".
[[nodiscard]] std::string path_or_none_text(const std::optional<std::string>& path);

}  // namespace hv::shell
