/*
 * Starts job threads for local and ssh workers and hands them requests, with at most one awaited
 * per client. Both kinds of start end in spawn_worker_supervisor, which checks the arguments,
 * starts the thread and wraps it in a State. start_request splits a request in two: the request
 * moves to the thread, while its reply end, stamp and shared cancel flag stay in the State as the
 * request in flight. A newer request, a cancelled probe, move assignment and destruction all drop
 * that record through discard_in_flight.
 */
#include "client/worker_client.hpp"

#include <utility>

#include "curves/identifier.hpp"
#include "platform/paths.hpp"

namespace hv::client {

// The old request is cancelled before its state is replaced, because releasing the shared pointer
// alone would leave the cancel flag unset. state_ is null when this client was itself moved from.
WorkerClient& WorkerClient::operator=(WorkerClient&& other) noexcept {
  if (this != &other) {
    if (state_) discard_in_flight();
    state_ = std::move(other.state_);
  }
  return *this;
}

// Dropping the state closes the wake channel: the job thread ends after the run in hand, and a
// request still waiting in the slot is dropped unrun because its cancel flag is set here.
WorkerClient::~WorkerClient() {
  if (state_) discard_in_flight();
}

// Needs a state, so callers that may hold a moved-from client test state_ first. The flag is set
// before the reset, which gives up this side's pointer to it.
void WorkerClient::discard_in_flight() {
  if (!state_->in_flight) return;
  state_->in_flight->cancel->store(true);
  state_->in_flight.reset();
}

std::expected<WorkerClient, WorkerError> spawn_worker_supervisor(
    const std::string& program, const std::optional<SshSettings>& ssh, std::string_view worker_id,
    std::chrono::nanoseconds time_limit) {
  if (!platform::is_acceptable_program_path(program) || !curves::is_valid_id(worker_id) ||
      time_limit.count() == 0) {
    return std::unexpected(WorkerError{WorkerErrorKind::invalid_settings});
  }
  const std::string_view name = ssh ? kSshJobThreadName : kLocalJobThreadName;
  auto thread = JobThread::start(
      JobThreadSettings{std::string(name), program, std::string(worker_id), ssh, time_limit});
  if (!thread) return std::unexpected(WorkerError{WorkerErrorKind::supervisor_gone});
  // remote is true exactly when ssh settings were given; the request, probe record, gate and wake
  // start empty.
  return WorkerClient(std::make_unique<WorkerClient::State>(
      WorkerClient::State{std::move(*thread), std::nullopt, std::nullopt, ssh.has_value(),
                          std::nullopt, {}}));
}

std::expected<WorkerClient, WorkerError> start_local_worker_client(
    const std::string& program, std::string_view worker_id, std::chrono::nanoseconds time_limit) {
  return spawn_worker_supervisor(program, std::nullopt, worker_id, time_limit);
}

std::expected<WorkerClient, WorkerError> start_ssh_worker_client(
    const std::string& program, const SshSettings& settings, std::string_view worker_id,
    std::chrono::nanoseconds time_limit) {
  // A worker id that begins with '-' could be read as an option of the remote command.
  if (!validate_ssh_settings(settings) || worker_id.starts_with('-')) {
    return std::unexpected(WorkerError{WorkerErrorKind::invalid_settings});
  }
  return spawn_worker_supervisor(program, settings, worker_id, time_limit);
}

std::expected<WorkerClient, WorkerError> connect_ssh_worker(const std::string& program,
                                                            const SshSettings& settings,
                                                            std::string_view worker_id,
                                                            std::chrono::nanoseconds time_limit,
                                                            AccountLocation gate) {
  auto client = start_ssh_worker_client(program, settings, worker_id, time_limit);
  if (!client) return std::unexpected(client.error());
  // The gate can be set after the thread has started, because start_request reads it for each
  // request and none has been made yet.
  client->state_->gate = std::move(gate);
  return client;
}

std::expected<void, WorkerError> start_request(WorkerClient& client, std::optional<jobs::Job> job,
                                               std::optional<std::string> expected_kernel) {
  // Copied before the job is moved into make_request. It stays empty for a probe, which is how
  // cancel_probe tells the two apart.
  std::optional<jobs::Stamp> stamp;
  if (job) stamp = job->stamp;
  auto [request, reply] =
      make_request(std::move(job), client.state_->gate, std::move(expected_kernel));
  // Attached before the submit, so that even an immediate answer finds its wake in place.
  if (client.state_->wake) reply.wake_on_send(client.state_->wake);
  client.discard_in_flight();
  // The record takes the start time and the flag before submit moves the request away. If submit
  // fails, this record is dropped again and the earlier request is already cancelled, so nothing
  // is in flight.
  client.state_->in_flight =
      InFlightRequest{std::move(reply), std::move(stamp), request.started, request.cancel};
  if (!client.state_->thread.submit(std::move(request))) {
    client.discard_in_flight();
    return std::unexpected(WorkerError{WorkerErrorKind::supervisor_gone});
  }
  return {};
}

bool cancel_probe(WorkerClient& client) {
  if (!client.in_flight() || client.in_flight()->stamp) return false;
  client.discard_in_flight();
  return true;
}

}  // namespace hv::client
