/*
 * Runs one request to its end in a child process and turns the outcome into a RunResponse.
 * run_worker calls exchange for the raw output, then reads it as capabilities when the request has
 * no job and as a job reply otherwise. exchange writes the job, passes the account gate if there
 * is one and supervises the child under the request's deadline and cancel flag. Each failure
 * becomes a WorkerError, and a job's result keeps its stamp on all paths. make_request builds the
 * request together with the channel end on which its answer arrives.
 */
#include "client/worker_run.hpp"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "client/reply_reader.hpp"
#include "platform/process.hpp"

namespace hv::client {
namespace {

using Clock = std::chrono::steady_clock;

WorkerError error_of(WorkerErrorKind kind, int error_number = 0) {
  WorkerError e{kind};
  e.error_number = error_number;
  return e;
}

// The interpreter named on the #! line of `program`, when the program exists and starts so; an
// exec that fails with ENOENT for such a program means that interpreter is missing.
std::string shebang_interpreter(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  char head[2] = {};
  // A missing or unreadable file, or one shorter than two bytes, ends here with an empty name.
  if (!in.read(head, 2) || head[0] != '#' || head[1] != '!') return {};
  std::string line;
  std::getline(in, line);
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = line.find_first_of(" \t\r", first);
  // For "#! /bin/sh -e" the rest of the line is " /bin/sh -e": first is 1, last is 8, and the 7
  // characters between are "/bin/sh". Without arguments the name runs to the end of the line.
  return line.substr(first, last == std::string::npos ? std::string::npos : last - first);
}

WorkerError not_found_error(const std::string& program) {
  WorkerError e{WorkerErrorKind::not_found};
  // Empty when the program itself is missing, which tells that case from a missing interpreter.
  e.interpreter = shebang_interpreter(program);
  return e;
}

WorkerError account_blocked(AccountErrorKind kind) {
  WorkerError e{WorkerErrorKind::account_blocked};
  e.account_kind = kind;
  return e;
}

// A remote job goes out only when the account's choice, read again right now, allows remote
// compute. The shared lock that the check takes is held until the child has started, so the
// choice cannot change in between.
std::expected<platform::HeldLock, WorkerError> pass_account_gate(const AccountLocation& location) {
  const auto folder = check_settings_folder(location);
  if (!folder) return std::unexpected(account_blocked(folder.error().kind));
  // The folder check can succeed and still say no; that counts as a missing permission, not as a
  // fault of its own.
  if (!*folder) return std::unexpected(account_blocked(AccountErrorKind::permission_denied));
  auto lock = AccountStore::lock(location, false);
  if (!lock) return std::unexpected(account_blocked(lock.error().kind));
  // Loaded only once the lock is held, since a choice read earlier could change before the lock
  // was taken.
  const auto choice = AccountStore::load(location);
  if (!choice) return std::unexpected(account_blocked(choice.error().kind));
  if (*choice != ComputeAccess::allow_remote) {
    return std::unexpected(account_blocked(AccountErrorKind::permission_denied));
  }
  // Ownership of the lock moves to the caller, who decides when to let go of it.
  return std::move(*lock);
}

// Everything up to the child's output: the command, the account gate, the start and the
// supervised run.
std::expected<std::string, WorkerError> exchange(const std::string& program,
                                                 const std::optional<SshSettings>& ssh,
                                                 std::string_view worker_id,
                                                 std::chrono::nanoseconds time_limit,
                                                 const WorkerRequest& request) {
  std::string input;
  input.reserve(128);
  // A probe sends no input; its verb on the command line is enough.
  if (request.job) {
    write_job(*request.job, input);
    if (input.size() > kMaxWorkerFrame)
      return std::unexpected(error_of(WorkerErrorKind::frame_too_large));
  }

  platform::ChildCommand command;
  command.program = program;
  command.environment = platform::cleared_environment();
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  // A bare name such as "worker" has no parent folder and is refused, while "/opt/hv/worker" runs
  // in "/opt/hv".
  if (folder.empty()) return std::unexpected(error_of(WorkerErrorKind::invalid_settings));
  command.working_folder = folder.string();
  // SSH arguments go first, and the worker id and the verb end the list. A local job run gets just
  // those two, such as "local run".
  if (ssh) append_ssh_args(*ssh, command.arguments);
  command.arguments.emplace_back(worker_id);
  command.arguments.emplace_back(request.job ? "run" : "capabilities");
  command.input = platform::StreamMode::pipe;
  command.output = platform::StreamMode::pipe;
  command.error = platform::StreamMode::null;

  // The account's choice is read again under its lock, held until the child has started.
  std::optional<platform::HeldLock> gate_lock;
  // Probes skip the gate even when the request carries an account.
  if (request.job && request.account) {
    auto held = pass_account_gate(*request.account);
    if (!held) return std::unexpected(held.error());
    gate_lock = std::move(*held);
  }

  // Counted from request.started and not from the child's start, so time spent waiting for the
  // account lock comes off the limit.
  const Clock::time_point deadline =
      request.started + std::chrono::duration_cast<Clock::duration>(time_limit);
  // Tested after the gate, which may have taken a while. Cancellation is reported as deadline too,
  // as it is after the run.
  if (request.cancel->load() || Clock::now() >= deadline) {
    return std::unexpected(error_of(WorkerErrorKind::deadline));
  }

  platform::RunOptions options;
  options.input = std::move(input);
  // One byte above the largest frame, so a reply of exactly kMaxWorkerFrame bytes stays below the
  // cap.
  options.output_cap = kMaxWorkerFrame + 1;
  options.deadline = deadline;
  options.cancel = request.cancel.get();
  // Lets go of the account lock once the child runs, so it is not held for the whole job. The
  // reference stays valid because gate_lock outlives run_child; if the start fails, the lock goes
  // when this function returns.
  options.on_start = [&gate_lock](int) { gate_lock.reset(); };
  auto ran = platform::run_child(command, options);
  if (!ran) {
    const platform::RunError& e = ran.error();
    switch (e.fault) {
      case platform::RunErrorKind::start:
        return std::unexpected(e.error == ENOENT ? not_found_error(program)
                                                 : error_of(WorkerErrorKind::launch, e.error));
      case platform::RunErrorKind::io:
        return std::unexpected(error_of(WorkerErrorKind::io, e.error));
      case platform::RunErrorKind::capture_full:
        return std::unexpected(error_of(WorkerErrorKind::frame_too_large));
      case platform::RunErrorKind::deadline:
      case platform::RunErrorKind::cancelled:
      case platform::RunErrorKind::stopped:
        return std::unexpected(error_of(WorkerErrorKind::deadline));
    }
  }
  // The exit status is looked at before the input error: a worker that quits early can also break
  // the input pipe, and its status says more.
  if (!ran->status.success()) return std::unexpected(exited_error(ran->status));
  if (ran->input_error != 0)
    return std::unexpected(error_of(WorkerErrorKind::io, ran->input_error));
  return std::move(ran->output);
}

// A plate or fillet answer must name the kernel the probe accepted.
bool names_expected_kernel(const jobs::Operation& operation, const jobs::Output& output,
                           const std::string& kernel) {
  using K = jobs::OperationKind;
  if (operation.kind() == K::plate && output.kind() == K::plate) {
    // The enumerator's value serves as the variant index, so the alternatives of Output must keep
    // the order of OperationKind.
    return std::get<static_cast<std::size_t>(K::plate)>(output).kernel == kernel;
  }
  if (operation.kind() == K::fillet && output.kind() == K::fillet) {
    return std::get<static_cast<std::size_t>(K::fillet)>(output).solid.kernel == kernel;
  }
  // Other kinds, or an answer of another kind than the job, never match an expected kernel.
  return false;
}

}  // namespace

RunResponse run_worker(const std::string& program, const std::optional<SshSettings>& ssh,
                       std::string_view worker_id, std::chrono::nanoseconds time_limit,
                       const WorkerRequest& request) {
  auto output = exchange(program, ssh, worker_id, time_limit, request);
  if (!request.job) {
    if (!output) return ProbeResult(std::unexpected(output.error()));
    const auto document = read_capabilities(*output);
    if (!document)
      return ProbeResult(std::unexpected(WorkerError{WorkerErrorKind::invalid_message}));
    // Readable capabilities can still be refused here, and that error then becomes the probe's
    // result.
    return ProbeResult(accept_capabilities(*document, worker_id));
  }
  const jobs::Job& job = *request.job;
  // The empty error is only a start value; each path below replaces the outcome before returning.
  WorkerResult result{WorkerError{}, job.stamp};
  if (!output) {
    result.outcome = output.error();
    return result;
  }
  auto reply = read_reply(*output);
  if (!reply) {
    result.outcome = reply.error();
    return result;
  }
  // Compared whole, so an answer for another revision or input is not taken for this job's.
  if (reply->stamp != job.stamp) {
    result.outcome = WorkerError{WorkerErrorKind::mismatch};
    return result;
  }
  // Null when the worker replied with a job error; such a reply names no kernel and passes on
  // unchecked.
  const auto* answer = std::get_if<jobs::Output>(&reply->outcome);
  if (answer != nullptr && request.expected_kernel &&
      !names_expected_kernel(job.operation, *answer, *request.expected_kernel)) {
    result.outcome = protocol_error(profiles::JobError::invalid_output);
    return result;
  }
  result.outcome = std::move(*reply);
  return result;
}

}  // namespace hv::client

namespace hv::client {

std::pair<WorkerRequest, platform::Receiver<RunResponse>> make_request(
    std::optional<jobs::Job> job, std::optional<AccountLocation> account,
    std::optional<std::string> expected_kernel) {
  auto channel = platform::make_channel<RunResponse>();
  // The initialisers follow the member order of WorkerRequest, where the account comes before the
  // job, unlike in the parameters. The sender travels with the request; if it is dropped
  // unanswered, the receiver sees a closed channel.
  WorkerRequest request{std::move(channel.sender), std::move(account), std::move(job),
                        std::move(expected_kernel)};
  return {std::move(request), std::move(channel.receiver)};
}

}  // namespace hv::client
