/*
 * Builds worker errors from exit statuses and job failures, and turns any worker error into one
 * line of text. The kind decides which payload field is read, so a payload left in a field of
 * another kind does not show. An exit status passes from exited_error, which stores it, to
 * exit_status_text, which words it.
 */
#include "client/worker_error.hpp"

#include <fmt/format.h>

#include "platform/errno_words.hpp"

namespace hv::client {
// The signal test comes first, since exit_status then holds a signal number. Otherwise the highest
// bit picks the base: 0x7fffffff gives 2147483647, while 0xC0000005 gives 0xc0000005.
std::string exit_status_text(const WorkerError& e) {
  if (e.signalled) return fmt::format("signal {}", e.exit_status);
  if ((e.exit_status & 0x80000000u) != 0) return fmt::format("exit code: 0x{:x}", e.exit_status);
  return fmt::format("exit code: {}", e.exit_status);
}

WorkerError exited_error(const platform::ExitStatus& status) {
  WorkerError e{WorkerErrorKind::exited};
  // Conversion to unsigned wraps a negative value modulo 2^32: -1 would be stored as 0xffffffff
  // and shown in hexadecimal.
  e.exit_status = static_cast<std::uint32_t>(status.value);
  e.signalled = status.signalled;
  return e;
}

std::string worker_error_display(const WorkerError& e) {
  switch (e.kind) {
    case WorkerErrorKind::invalid_settings:
      return "invalid worker settings or timeout";
    case WorkerErrorKind::busy:
      return "a request is still active";
    case WorkerErrorKind::not_probed:
      return "check the selected worker before computing";
    case WorkerErrorKind::not_found:
      if (!e.interpreter.empty())
        return fmt::format("interpreter {} of the worker or transport program not found",
                           e.interpreter);
      return "worker or transport executable not found";
    case WorkerErrorKind::launch:
      return fmt::format("could not launch the worker ({})", platform::errno_words(e.error_number));
    case WorkerErrorKind::account_blocked:
      return fmt::format("remote compute blocked by account settings before launch ({})",
                         account_error_kind_words(e.account_kind));
    case WorkerErrorKind::io:
      return fmt::format("worker communication failed ({})", platform::errno_words(e.error_number));
    case WorkerErrorKind::exited:
      return fmt::format("worker stopped with {}", exit_status_text(e));
    case WorkerErrorKind::deadline:
      return "worker deadline exceeded";
    case WorkerErrorKind::frame_too_large:
      return "worker frame too large";
    case WorkerErrorKind::invalid_message:
      return "invalid worker message";
    case WorkerErrorKind::mismatch:
      return "reply does not match the submitted job";
    case WorkerErrorKind::supervisor_gone:
      return "worker supervisor unavailable";
    case WorkerErrorKind::protocol:
      return fmt::format("worker protocol error ({})", profiles::display_name(e.failure));
  }
  // Reached only when kind holds a number that is no enumerator, since each case returns. With no
  // default label, a compiler can warn when a new kind lacks its case.
  return "invalid worker settings or timeout";
}

WorkerError protocol_error(profiles::JobError failure) {
  WorkerError error{WorkerErrorKind::protocol};
  error.failure = failure;
  return error;
}

}  // namespace hv::client
