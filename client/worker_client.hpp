// A worker client: the handle on one worker transport (the local worker program, or the OpenSSH
// client that runs the worker on a remote host). It owns the transport's job thread and hands it
// one request at a time through the thread's one-place slot, newest first: a newer request
// cancels the one in flight, whose answer is then never delivered. Destroying the client cancels
// the request in flight and closes the thread's wake channel, so the thread ends after the run
// in hand.
//
// A client of the OpenSSH client may carry an account gate, the location of the account's
// compute-access choice: every job it hands over re-reads that choice before ssh starts.
//
// spawn_worker_supervisor fails with invalid_settings for a program path that is not absolute or
// names something other than an executable regular file, a worker id that breaks the identifier
// rule, or a zero time limit, and with supervisor_gone when the job thread cannot be started.
// start_ssh_worker_client and connect_ssh_worker also fail with invalid_settings for settings
// that validate_ssh_settings refuses and for a worker id that begins with '-'. start_request
// fails with supervisor_gone when the job thread has ended.
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/account_store.hpp"
#include "client/capabilities.hpp"
#include "client/job_thread.hpp"
#include "client/ssh_settings.hpp"
#include "client/worker_error.hpp"
#include "client/worker_run.hpp"
#include "compute/jobs/job.hpp"
#include "platform/channel.hpp"

namespace hv::client {

// The OS names of the two kinds of job thread.
inline constexpr std::string_view kLocalJobThreadName = "halvermoss-local";
inline constexpr std::string_view kSshJobThreadName = "halvermoss-ssh";

// The request whose answer the client still waits for.
struct InFlightRequest {
  platform::Receiver<RunResponse> reply;
  std::optional<jobs::Stamp> stamp;  // none for a probe
  std::chrono::steady_clock::time_point started;
  std::shared_ptr<std::atomic<bool>> cancel;
};

class WorkerClient {
 public:
  WorkerClient(WorkerClient&&) noexcept = default;
  WorkerClient& operator=(WorkerClient&&) noexcept;
  WorkerClient(const WorkerClient&) = delete;
  WorkerClient& operator=(const WorkerClient&) = delete;
  ~WorkerClient();

  // True for a client of the OpenSSH client program.
  [[nodiscard]] bool remote() const { return state_->remote; }
  // Present only on a client made by connect_ssh_worker.
  [[nodiscard]] const std::optional<AccountLocation>& account_gate() const {
    return state_->gate;
  }
  [[nodiscard]] const std::optional<InFlightRequest>& in_flight() const {
    return state_->in_flight;
  }
  [[nodiscard]] std::optional<InFlightRequest>& in_flight() { return state_->in_flight; }
  // What the last accepted probe reported; kept and cleared by the route over the client.
  [[nodiscard]] const std::optional<AcceptedCapabilities>& probe_record() const {
    return state_->probe;
  }
  [[nodiscard]] std::optional<AcceptedCapabilities>& probe_record() { return state_->probe; }
  // Sets the cancel flag of the request in flight and forgets it.
  void discard_in_flight();
  // Every later request's answer calls `wake` on the job thread once it is handed back.
  void set_wake(std::function<void()> wake) { state_->wake = std::move(wake); }

 private:
  struct State {
    JobThread thread;
    std::optional<InFlightRequest> in_flight;
    std::optional<AcceptedCapabilities> probe;
    bool remote = false;
    std::optional<AccountLocation> gate;
    std::function<void()> wake;
  };
  explicit WorkerClient(std::unique_ptr<State> state) : state_(std::move(state)) {}

  friend std::expected<WorkerClient, WorkerError> spawn_worker_supervisor(
      const std::string& program, const std::optional<SshSettings>& ssh,
      std::string_view worker_id, std::chrono::nanoseconds time_limit);
  friend std::expected<WorkerClient, WorkerError> connect_ssh_worker(
      const std::string& program, const SshSettings& settings, std::string_view worker_id,
      std::chrono::nanoseconds time_limit, AccountLocation gate);
  friend std::expected<void, WorkerError> start_request(WorkerClient& client,
                                                        std::optional<jobs::Job> job,
                                                        std::optional<std::string> expected_kernel);

  std::unique_ptr<State> state_;  // none only once moved from
};

// Checks the settings and starts the transport's job thread ("halvermoss-local" without ssh
// settings, else "halvermoss-ssh").
[[nodiscard]] std::expected<WorkerClient, WorkerError> spawn_worker_supervisor(
    const std::string& program, const std::optional<SshSettings>& ssh, std::string_view worker_id,
    std::chrono::nanoseconds time_limit);

// The client of the local worker program.
[[nodiscard]] std::expected<WorkerClient, WorkerError> start_local_worker_client(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit);

// The client of the OpenSSH client program `program`, which runs the worker on the settings'
// host.
[[nodiscard]] std::expected<WorkerClient, WorkerError> start_ssh_worker_client(
    const std::string& program, const SshSettings& settings, std::string_view worker_id,
    std::chrono::nanoseconds time_limit);

// start_ssh_worker_client's client carrying the account gate (dropped when it fails).
[[nodiscard]] std::expected<WorkerClient, WorkerError> connect_ssh_worker(
    const std::string& program, const SshSettings& settings, std::string_view worker_id,
    std::chrono::nanoseconds time_limit, AccountLocation gate);

// Hands a probe (no job) or a job over to the job thread, replacing the request in flight; a
// plate or fillet job carries the kernel text its answer must name.
[[nodiscard]] std::expected<void, WorkerError> start_request(
    WorkerClient& client, std::optional<jobs::Job> job, std::optional<std::string> expected_kernel);

// True when a probe was in flight; it is cancelled and its answer never delivered.
bool cancel_probe(WorkerClient& client);

}  // namespace hv::client
