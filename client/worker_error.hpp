// The worker client's errors: a small plain value that probe states hold and texts show.
//
// Fourteen kinds in a fixed order. Two carry the errno of a failed system call (shown in the
// system's error words), one the kind of the account error that blocked a remote launch (shown
// in the same words), one an exit status or the signal that killed the worker, and one a failure
// kind of the job exchange; not_found names the missing #! interpreter of a program that exists.
#pragma once

#include <cstdint>
#include <string>

#include "client/account_store.hpp"
#include "compute/profiles/failure.hpp"
#include "platform/process.hpp"

namespace hv::client {

enum class WorkerErrorKind : std::uint8_t {
  invalid_settings = 0,  // a program path, worker id or time limit refused at start
  busy = 1,              // a request is still in flight
  not_probed = 2,        // a job before the first successful probe
  not_found = 3,         // the worker or transport program, or its #! interpreter, does not exist
  launch = 4,            // the program could not be started (errno)
  account_blocked = 5,   // the account's setting refused a remote launch (its error's kind)
  io = 6,                // talking to the worker failed (errno)
  exited = 7,            // the worker stopped with an exit status
  deadline = 8,          // the time limit passed
  frame_too_large = 9,   // the worker's answer is over the size limit
  invalid_message = 10,  // the answer is not a reply of the protocol
  mismatch = 11,         // the reply's stamp is not the job's
  supervisor_gone = 12,  // the job thread has ended
  protocol = 13,         // the worker answered with a failure kind
};

struct WorkerError {
  WorkerErrorKind kind = WorkerErrorKind::invalid_settings;
  int error_number = 0;           // launch, io
  std::uint32_t exit_status = 0;  // exited: the exit status, or the signal when signalled
  profiles::JobError failure{};   // protocol
  bool signalled = false;         // exited: killed by the signal in exit_status
  // account_blocked: "permission denied" for a choice other than allow remote, else the kind
  // of the account error ("would block", "invalid data", ...).
  AccountErrorKind account_kind = AccountErrorKind::permission_denied;
  // not_found: the interpreter named on the program's #! line, when the program itself exists;
  // empty when the program is missing.
  std::string interpreter{};
  friend bool operator==(const WorkerError&, const WorkerError&) = default;
};

// The status of an exited error: "exit code: 3", "exit code: 0xc0000005" (hexadecimal when the
// highest bit is set), or "signal 9".
[[nodiscard]] std::string exit_status_text(const WorkerError& error);

// The protocol error with the failure kind the worker answered or a check found.
[[nodiscard]] WorkerError protocol_error(profiles::JobError failure);

// The exited error of a child that ended so.
[[nodiscard]] WorkerError exited_error(const platform::ExitStatus& status);

// "invalid worker settings or timeout", "a request is still active", ... with the payload filled
// in: an errno as its error words, an exit status as "exit code: 3" or "exit code: 0xc0000005"
// (hexadecimal when its highest bit is set), a signal as "signal 9", a failure kind by its
// display name.
[[nodiscard]] std::string worker_error_display(const WorkerError& error);

}  // namespace hv::client
