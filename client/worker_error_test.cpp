/*
 * Compares the text of worker errors with a table that has at least one row for each kind, and
 * checks that a signal and an exit code of equal number remain different values. Errors whose
 * payload lies in the first three fields are written in place; the others come from helper
 * functions.
 */
#include "client/worker_error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace hv::client {
namespace {

// failure is the fourth field, so a positional initializer would have to fill the errno and exit
// status before it.
WorkerError protocol(profiles::JobError failure) {
  WorkerError e{WorkerErrorKind::protocol};
  e.failure = failure;
  return e;
}

// Sets account_kind by name, as it comes sixth, after fields this kind does not use.
WorkerError account_blocked(AccountErrorKind kind) {
  WorkerError e{WorkerErrorKind::account_blocked};
  e.account_kind = kind;
  return e;
}

TEST(WorkerErrorText, OneRowPerVariant) {
  struct Case {
    WorkerError error;
    const char* text;
  };
  // The values are positional: kind, error number, exit status. Exit rows therefore carry a 0 in
  // the errno place. 0x7fffffff is the largest status still shown in decimal. For exited_error the
  // first value says whether a signal ended the child.
  const Case cases[] = {
      {{WorkerErrorKind::invalid_settings}, "invalid worker settings or timeout"},
      {{WorkerErrorKind::busy}, "a request is still active"},
      {{WorkerErrorKind::not_probed}, "check the selected worker before computing"},
      {{WorkerErrorKind::not_found}, "worker or transport executable not found"},
      {{WorkerErrorKind::launch, ENOENT}, "could not launch the worker (entity not found)"},
      {{WorkerErrorKind::launch, ENOEXEC}, "could not launch the worker (exec format error)"},
      {account_blocked(AccountErrorKind::would_block),
       "remote compute blocked by account settings before launch (would block)"},
      {account_blocked(AccountErrorKind::permission_denied),
       "remote compute blocked by account settings before launch (permission denied)"},
      {account_blocked(AccountErrorKind::invalid_data),
       "remote compute blocked by account settings before launch (invalid data)"},
      {{WorkerErrorKind::io, EPIPE}, "worker communication failed (broken pipe)"},
      {{WorkerErrorKind::exited, 0, 3}, "worker stopped with exit code: 3"},
      {{WorkerErrorKind::exited, 0, 0xC0000005u}, "worker stopped with exit code: 0xc0000005"},
      {{WorkerErrorKind::exited, 0, 0x7fffffffu}, "worker stopped with exit code: 2147483647"},
      {exited_error({true, 9}), "worker stopped with signal 9"},
      {exited_error({false, 255}), "worker stopped with exit code: 255"},
      {{WorkerErrorKind::deadline}, "worker deadline exceeded"},
      {{WorkerErrorKind::frame_too_large}, "worker frame too large"},
      {{WorkerErrorKind::invalid_message}, "invalid worker message"},
      {{WorkerErrorKind::mismatch}, "reply does not match the submitted job"},
      {{WorkerErrorKind::supervisor_gone}, "worker supervisor unavailable"},
      {protocol(profiles::JobError::stale), "worker protocol error (Stale)"},
      {protocol(profiles::JobError::wrong_worker), "worker protocol error (WrongWorker)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The left side is a std::string, so this compares characters and not pointers.
    EXPECT_EQ(worker_error_display(c.error), c.text);
  }
}

TEST(WorkerErrorText, ASignalIsNotAnExitCode) {
  // Both errors hold 9 in exit_status and differ only in signalled, which the defaulted comparison
  // includes.
  EXPECT_NE(exited_error({true, 9}), exited_error({false, 9}));
  // The initializer leaves signalled at its default, false. The outer parentheses keep the macro
  // from splitting its argument at the commas inside the braces.
  EXPECT_EQ(exited_error({false, 9}), (WorkerError{WorkerErrorKind::exited, 0, 9}));
}

}  // namespace
}  // namespace hv::client
