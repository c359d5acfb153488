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
#include <cstddef>
#include <expected>
#include <memory>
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
#include "compute/jobs/job.hpp"
#include "platform/channel.hpp"

namespace hv::client {

// The most a job text or a worker's output may hold.
inline constexpr std::size_t kMaxWorkerFrame = 8388608;

using ProbeResult = std::expected<AcceptedCapabilities, WorkerError>;
// A probe's result, or a job's (which always carries the submitted stamp).
using RunResponse = std::variant<ProbeResult, WorkerResult>;

// One request to a worker transport.
struct WorkerRequest {
  platform::Sender<RunResponse> reply;         // the request's own reply channel
  std::optional<AccountLocation> account;      // the account gate of a remote client
  std::optional<jobs::Job> job;                // absent: a capability probe
  std::optional<std::string> expected_kernel;  // a plate or fillet job's accepted kernel
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

// The request with a new reply channel, made now; the receiving end goes to the caller.
[[nodiscard]] std::pair<WorkerRequest, platform::Receiver<RunResponse>> make_request(
    std::optional<jobs::Job> job, std::optional<AccountLocation> account = std::nullopt,
    std::optional<std::string> expected_kernel = std::nullopt);

// Runs the request with `program` (the OpenSSH client when `ssh` is present).
[[nodiscard]] RunResponse run_worker(const std::string& program,
                                     const std::optional<SshSettings>& ssh,
                                     std::string_view worker_id,
                                     std::chrono::nanoseconds time_limit,
                                     const WorkerRequest& request);

}  // namespace hv::client
