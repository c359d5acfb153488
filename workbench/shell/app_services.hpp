// The services the application object is created from, one call per creation step, so that
// tests can record the order and make single steps fail.
//
// The program's services call the real declarations of the owning folders.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/account_store.hpp"
#include "client/compute_worker.hpp"
#include "workbench/collaboration/collab_ui.hpp"
#include "workbench/library/parts_library.hpp"
#include "workbench/session/id_source.hpp"
#include "workbench/session/part_files/part_files.hpp"
#include "workbench/session/quit_probe_log.hpp"
#include "workbench/session/remote/remote_target.hpp"
#include "workbench/session/session.hpp"
#include "workbench/shell/start_options.hpp"

namespace hv::shell {

class AppServices {
 public:
  virtual ~AppServices() = default;

  virtual void apply_style() = 0;
  // One environment variable, none when unset.
  [[nodiscard]] virtual std::optional<std::string> environment(std::string_view name) = 0;
  [[nodiscard]] virtual std::expected<std::unique_ptr<client::ComputeWorker>, client::WorkerError>
  start_local_worker(const std::string& program, std::string_view worker_id,
                     std::chrono::nanoseconds time_limit) = 0;
  [[nodiscard]] virtual remote::RemoteTarget build_remote_target(
      remote::RemoteEndpoint endpoint, client::AccountStore account,
      std::chrono::nanoseconds time_limit) = 0;
  // Error: "the account thread starts".
  [[nodiscard]] virtual std::expected<session::Session, std::string> start_session(
      session::IdSource ids, std::unique_ptr<client::ComputeWorker> local,
      remote::RemoteTarget remote, client::AccountStore account) = 0;
  [[nodiscard]] virtual library::PartsLibrary build_parts_library(
      const PartsClientSettings& settings) = 0;
  // Error: "a service thread".
  [[nodiscard]] virtual std::expected<collaboration::CollabUi, std::string> start_collab(
      std::string actor, std::optional<std::string> project) = 0;
  [[nodiscard]] virtual std::expected<session::QuitProbeLog, std::string> start_quit_probe_log(
      std::string path) = 0;
  [[nodiscard]] virtual std::expected<part_files::PartFileThread, std::string>
  start_part_file_thread() = 0;
};

// The real services of the program; stateless.
[[nodiscard]] AppServices& program_services();

}  // namespace hv::shell
