// One exchange with the worker program: a capability probe or a job, run by one child process
// (the worker itself, or the OpenSSH client that runs it on a remote host).
//
// run_worker writes the job, reads the answer through its 8 MiB cap, kills and reaps the child on
// any failure or when the time limit, counted from the request's creation, passes, then reads and
// checks the answer. It never fails otherwise than with a WorkerError inside its response:
// invalid_settings (a program without a folder), frame_too_large (a job text or an output over
// 8388608 bytes), account_blocked (a remote job the account does not allow, with the error's
// words), deadline (time or cancel), not_found, launch, io, exited, invalid_message, mismatch (a
// reply whose stamp differs from the job's) and protocol (a refused capabilities document, or a
// plate or fillet answer of another kernel).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "client/account_store.hpp"
#include "client/capabilities.hpp"
#include "client/compute_worker.hpp"
#include "client/ssh_settings.hpp"
#include "client/worker_error.hpp"
#include "compute/job.hpp"

namespace hv::client {

// The most a job text or a worker's output may hold.
inline constexpr std::size_t kMaxWorkerFrame = 8388608;

using ProbeResult = std::expected<AcceptedCapabilities, WorkerError>;
// A probe's result, or a job's (which always carries the submitted stamp).
using RunResponse = std::variant<ProbeResult, WorkerResult>;

namespace internal {
struct ReplyState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<RunResponse> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace internal

// The sending end of a request's reply channel, which holds at most one response.
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<internal::ReplyState> state) : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&& other) noexcept;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;
  ~ReplySender();
  // False when the receiving end is gone or a response was sent before; the response is dropped.
  bool send(RunResponse response);

 private:
  void close();
  std::shared_ptr<internal::ReplyState> state_;
};

// The receiving end: the response once sent, or the news that none will come.
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<internal::ReplyState> state) : state_(std::move(state)) {}
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&& other) noexcept;
  ReplyReceiver(const ReplyReceiver&) = delete;
  ReplyReceiver& operator=(const ReplyReceiver&) = delete;
  ~ReplyReceiver();

  // The response when it has come (taken once).
  [[nodiscard]] std::optional<RunResponse> try_receive();
  // True once the sender is gone without a response still to take.
  [[nodiscard]] bool closed();
  // Waits up to `limit` for a response or the sender's end; the response, if one came.
  [[nodiscard]] std::optional<RunResponse> wait_for(std::chrono::milliseconds limit);

 private:
  void close();
  std::shared_ptr<internal::ReplyState> state_;
};

[[nodiscard]] std::pair<ReplySender, ReplyReceiver> reply_channel();

// One request to a worker transport.
struct WorkerRequest {
  ReplySender reply;
  std::optional<AccountStore> account;  // present for remote requests
  std::optional<compute::Job> job;          // absent: a capability probe
  std::optional<std::string> expected_kernel;  // a plate or fillet job's accepted kernel
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// The request with a new reply channel, made now; the receiving end goes to the caller.
[[nodiscard]] std::pair<WorkerRequest, ReplyReceiver> make_request(
    std::optional<compute::Job> job, std::optional<AccountStore> account = std::nullopt,
    std::optional<std::string> expected_kernel = std::nullopt);

// Runs the request with `program` (the OpenSSH client when `ssh` is present).
[[nodiscard]] RunResponse run_worker(const std::string& program,
                                     const std::optional<SshSettings>& ssh,
                                     std::string_view worker_id,
                                     std::chrono::nanoseconds time_limit,
                                     const WorkerRequest& request);

}  // namespace hv::client
