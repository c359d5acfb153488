/*
 * Checks the failure texts by exact comparison, so a change of wording in the code needs the same
 * change in these tables. Most tests pair hand-built errors and endpoints with the expected short
 * or long text, and two smaller tables cover the JobError phrases and the capitalising helper. The
 * last two tests get their errors from real worker runs on files in a scratch folder, which ties
 * the texts to errors that the client really reports. Each loop names its current row with
 * SCOPED_TRACE, so a failure can be traced to one entry.
 */
#include "workbench/session/remote/failure_texts.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "client/worker_run.hpp"
#include "workbench/session/part_files/testing/file_testing.hpp"

namespace hv::remote {
namespace {

using client::WorkerError;
using client::WorkerErrorKind;
using profiles::JobError;

// Builds a protocol error for use inside a table row. The brace lists in the tables give the kind,
// then the error number, then the exit status; the JobError is not among these leading values, so
// it is assigned by name here.
WorkerError protocol(JobError failure) {
  WorkerError e{WorkerErrorKind::protocol};
  e.failure = failure;
  return e;
}

// Gives the endpoint whose label is "a@h:2222". Account, host and port all appear in the expected
// texts, so changing one of them breaks the ssh rows. No test connects to this host: the table
// tests only format its name, and the interpreter test fails before any ssh program runs.
SshSettings ssh_endpoint() {
  SshSettings s;
  // The program, the remote path and the worker id appear in none of the expected texts.
  s.ssh_program = "/usr/bin/ssh";
  s.host = "h";
  s.account = "a";
  s.remote_worker_path = "/opt/hv/bin/halvermoss-worker";
  s.remote_worker_id = "w1";
  s.port = 2222;
  return s;
}

// Tells the loop which of the two public functions a row is meant for.
enum class Form { short_text, long_text };

// Every error for the local worker, an SSH endpoint and the simulated remote, in both forms.
TEST(FailureTexts, ShortAndLongTextsOfEveryError) {
  // The three endpoints are declared before the table because its rows keep pointers to them. Two
  // remote endpoints are needed since they share the wording but not the names: the ssh one reads
  // "a@h:2222", while the simulated one reads "Simulated remote (demo option, no network)" as a
  // label and "The simulated remote (demo option, no network)" at the start of a sentence.
  const RemoteEndpoint local = NoRemote{};
  const RemoteEndpoint ssh = ssh_endpoint();
  const RemoteEndpoint simulated = Simulated{};
  // One row checks one form only, so each pair of error and endpoint takes two rows. The endpoint
  // is a pointer, which lets many rows share one object.
  struct Case {
    const char* name;
    const RemoteEndpoint* endpoint;
    WorkerError error;
    Form form;
    const char* text;
  };
  // The rows come in groups of six per error: local, ssh and simulated, each short and then long.
  // A brace list with only a kind leaves the other members at their defaults, so the interpreter
  // is empty and the not_found rows expect the plain "not found" texts. The ssh and simulated rows
  // for account_blocked expect the errno words in the long form only, and those for io and exited
  // likewise keep their detail for the long form.
  const Case cases[] = {
      {"InvalidSettings, local, short",
       &local,
       {WorkerErrorKind::invalid_settings},
       Form::short_text,
       "settings refused"},
      {"InvalidSettings, local, long",
       &local,
       {WorkerErrorKind::invalid_settings},
       Form::long_text,
       "The local worker settings were refused (its path or deadline)."},
      {"InvalidSettings, ssh, short",
       &ssh,
       {WorkerErrorKind::invalid_settings},
       Form::short_text,
       "the remote settings were refused"},
      {"InvalidSettings, ssh, long",
       &ssh,
       {WorkerErrorKind::invalid_settings},
       Form::long_text,
       "The remote settings were refused."},
      {"InvalidSettings, simulated, short",
       &simulated,
       {WorkerErrorKind::invalid_settings},
       Form::short_text,
       "the remote settings were refused"},
      {"InvalidSettings, simulated, long",
       &simulated,
       {WorkerErrorKind::invalid_settings},
       Form::long_text,
       "The remote settings were refused."},
      {"Busy, local, short", &local, {WorkerErrorKind::busy}, Form::short_text, "still busy"},
      {"Busy, local, long",
       &local,
       {WorkerErrorKind::busy},
       Form::long_text,
       "The local worker is still busy with an earlier request."},
      {"Busy, ssh, short",
       &ssh,
       {WorkerErrorKind::busy},
       Form::short_text,
       "a@h:2222 is still busy"},
      {"Busy, ssh, long",
       &ssh,
       {WorkerErrorKind::busy},
       Form::long_text,
       "The remote worker at a@h:2222 is still busy with a request."},
      {"Busy, simulated, short",
       &simulated,
       {WorkerErrorKind::busy},
       Form::short_text,
       "Simulated remote (demo option, no network) is still busy"},
      {"Busy, simulated, long",
       &simulated,
       {WorkerErrorKind::busy},
       Form::long_text,
       "The simulated remote (demo option, no network) is still busy with a request."},
      {"NotProbed, local, short",
       &local,
       {WorkerErrorKind::not_probed},
       Form::short_text,
       "not checked (no valid probe)"},
      {"NotProbed, local, long",
       &local,
       {WorkerErrorKind::not_probed},
       Form::long_text,
       "The local worker has no valid probe (it was not checked yet, or it changed)."},
      {"NotProbed, ssh, short",
       &ssh,
       {WorkerErrorKind::not_probed},
       Form::short_text,
       "a@h:2222 is not connected"},
      {"NotProbed, ssh, long",
       &ssh,
       {WorkerErrorKind::not_probed},
       Form::long_text,
       "The remote worker at a@h:2222 is not connected."},
      {"NotProbed, simulated, short",
       &simulated,
       {WorkerErrorKind::not_probed},
       Form::short_text,
       "Simulated remote (demo option, no network) is not connected"},
      {"NotProbed, simulated, long",
       &simulated,
       {WorkerErrorKind::not_probed},
       Form::long_text,
       "The simulated remote (demo option, no network) is not connected."},
      {"NotFound, local, short",
       &local,
       {WorkerErrorKind::not_found},
       Form::short_text,
       "program not found"},
      {"NotFound, local, long",
       &local,
       {WorkerErrorKind::not_found},
       Form::long_text,
       "The local worker program was not found."},
      {"NotFound, ssh, short",
       &ssh,
       {WorkerErrorKind::not_found},
       Form::short_text,
       "the local ssh program was not found"},
      {"NotFound, ssh, long",
       &ssh,
       {WorkerErrorKind::not_found},
       Form::long_text,
       "The local ssh program was not found, so nothing was contacted."},
      {"NotFound, simulated, short",
       &simulated,
       {WorkerErrorKind::not_found},
       Form::short_text,
       "the local ssh program was not found"},
      {"NotFound, simulated, long",
       &simulated,
       {WorkerErrorKind::not_found},
       Form::long_text,
       "The local ssh program was not found, so nothing was contacted."},
      {"Launch permission denied, local, short",
       &local,
       {WorkerErrorKind::launch, EACCES},
       Form::short_text,
       "could not start (permission denied)"},
      {"Launch permission denied, local, long",
       &local,
       {WorkerErrorKind::launch, EACCES},
       Form::long_text,
       "The local worker program could not be started (permission denied)."},
      {"Launch permission denied, ssh, short",
       &ssh,
       {WorkerErrorKind::launch, EACCES},
       Form::short_text,
       "the local ssh program could not start (permission denied)"},
      {"Launch permission denied, ssh, long",
       &ssh,
       {WorkerErrorKind::launch, EACCES},
       Form::long_text,
       "The local ssh program could not be started (permission denied), so nothing was contacted."},
      {"Launch permission denied, simulated, short",
       &simulated,
       {WorkerErrorKind::launch, EACCES},
       Form::short_text,
       "the local ssh program could not start (permission denied)"},
      {"Launch permission denied, simulated, long",
       &simulated,
       {WorkerErrorKind::launch, EACCES},
       Form::long_text,
       "The local ssh program could not be started (permission denied), so nothing was contacted."},
      {"AccountBlocked would block, local, short",
       &local,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::short_text,
       "refused by the account check (would block)"},
      {"AccountBlocked would block, local, long",
       &local,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::long_text,
       "The local worker's request was refused by the account check (would block)."},
      {"AccountBlocked would block, ssh, short",
       &ssh,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::short_text,
       "the account check refused it before launch; nothing was sent"},
      {"AccountBlocked would block, ssh, long",
       &ssh,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::long_text,
       "The account check refused the job before ssh started (would block): no host was contacted "
       "and no job data was sent."},
      {"AccountBlocked would block, simulated, short",
       &simulated,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::short_text,
       "the account check refused it before launch; nothing was sent"},
      {"AccountBlocked would block, simulated, long",
       &simulated,
       {WorkerErrorKind::account_blocked, EWOULDBLOCK},
       Form::long_text,
       "The account check refused the job before ssh started (would block): no host was contacted "
       "and no job data was sent."},
      {"Io connection reset, local, short",
       &local,
       {WorkerErrorKind::io, ECONNRESET},
       Form::short_text,
       "communication failed (connection reset)"},
      {"Io connection reset, local, long",
       &local,
       {WorkerErrorKind::io, ECONNRESET},
       Form::long_text,
       "Communication with the local worker failed (connection reset)."},
      {"Io connection reset, ssh, short",
       &ssh,
       {WorkerErrorKind::io, ECONNRESET},
       Form::short_text,
       "could not reach or use a@h:2222"},
      {"Io connection reset, ssh, long",
       &ssh,
       {WorkerErrorKind::io, ECONNRESET},
       Form::long_text,
       "Could not reach or use a@h:2222 (the connection failed (connection reset)). Check the "
       "network connection, the host key file and the account."},
      {"Io connection reset, simulated, short",
       &simulated,
       {WorkerErrorKind::io, ECONNRESET},
       Form::short_text,
       "could not reach or use Simulated remote (demo option, no network)"},
      {"Io connection reset, simulated, long",
       &simulated,
       {WorkerErrorKind::io, ECONNRESET},
       Form::long_text,
       "Could not reach or use Simulated remote (demo option, no network) (the connection failed "
       "(connection reset)). Check the network connection, the host key file and the account."},
      {"Exited 255, local, short",
       &local,
       {WorkerErrorKind::exited, 0, 255},
       Form::short_text,
       "stopped unexpectedly (exit code: 255)"},
      {"Exited 255, local, long",
       &local,
       {WorkerErrorKind::exited, 0, 255},
       Form::long_text,
       "The local worker stopped unexpectedly (exit code: 255)."},
      {"Exited 255, ssh, short",
       &ssh,
       {WorkerErrorKind::exited, 0, 255},
       Form::short_text,
       "could not reach or use a@h:2222"},
      {"Exited 255, ssh, long",
       &ssh,
       {WorkerErrorKind::exited, 0, 255},
       Form::long_text,
       "Could not reach or use a@h:2222 (the ssh session ended with exit code: 255). Check the "
       "network connection, the host key file and the account."},
      {"Exited 255, simulated, short",
       &simulated,
       {WorkerErrorKind::exited, 0, 255},
       Form::short_text,
       "could not reach or use Simulated remote (demo option, no network)"},
      {"Exited 255, simulated, long",
       &simulated,
       {WorkerErrorKind::exited, 0, 255},
       Form::long_text,
       "Could not reach or use Simulated remote (demo option, no network) (the ssh session ended "
       "with exit code: 255). Check the network connection, the host key file and the account."},
      {"Deadline, local, short",
       &local,
       {WorkerErrorKind::deadline},
       Form::short_text,
       "no answer before the deadline"},
      {"Deadline, local, long",
       &local,
       {WorkerErrorKind::deadline},
       Form::long_text,
       "The local worker did not answer before the deadline."},
      {"Deadline, ssh, short",
       &ssh,
       {WorkerErrorKind::deadline},
       Form::short_text,
       "no answer from a@h:2222 before the deadline"},
      {"Deadline, ssh, long",
       &ssh,
       {WorkerErrorKind::deadline},
       Form::long_text,
       "The remote worker at a@h:2222 did not answer before the deadline. The local ssh session "
       "was stopped; a job may still run on the host, and its reply will not be used."},
      {"Deadline, simulated, short",
       &simulated,
       {WorkerErrorKind::deadline},
       Form::short_text,
       "no answer from Simulated remote (demo option, no network) before the deadline"},
      {"Deadline, simulated, long",
       &simulated,
       {WorkerErrorKind::deadline},
       Form::long_text,
       "The simulated remote (demo option, no network) did not answer before the deadline. The "
       "local ssh session was stopped; a job may still run on the host, and its reply will not be "
       "used."},
      {"FrameTooLarge, local, short",
       &local,
       {WorkerErrorKind::frame_too_large},
       Form::short_text,
       "reply too large"},
      {"FrameTooLarge, local, long",
       &local,
       {WorkerErrorKind::frame_too_large},
       Form::long_text,
       "The local worker's reply was larger than the frame limit."},
      {"FrameTooLarge, ssh, short",
       &ssh,
       {WorkerErrorKind::frame_too_large},
       Form::short_text,
       "oversized reply from a@h:2222"},
      {"FrameTooLarge, ssh, long",
       &ssh,
       {WorkerErrorKind::frame_too_large},
       Form::long_text,
       "The reply from a@h:2222 was larger than the frame limit."},
      {"FrameTooLarge, simulated, short",
       &simulated,
       {WorkerErrorKind::frame_too_large},
       Form::short_text,
       "oversized reply from Simulated remote (demo option, no network)"},
      {"FrameTooLarge, simulated, long",
       &simulated,
       {WorkerErrorKind::frame_too_large},
       Form::long_text,
       "The reply from Simulated remote (demo option, no network) was larger than the frame "
       "limit."},
      {"InvalidMessage, local, short",
       &local,
       {WorkerErrorKind::invalid_message},
       Form::short_text,
       "reply malformed"},
      {"InvalidMessage, local, long",
       &local,
       {WorkerErrorKind::invalid_message},
       Form::long_text,
       "The local worker's reply was malformed."},
      {"InvalidMessage, ssh, short",
       &ssh,
       {WorkerErrorKind::invalid_message},
       Form::short_text,
       "malformed reply from a@h:2222"},
      {"InvalidMessage, ssh, long",
       &ssh,
       {WorkerErrorKind::invalid_message},
       Form::long_text,
       "The reply from a@h:2222 was malformed."},
      {"InvalidMessage, simulated, short",
       &simulated,
       {WorkerErrorKind::invalid_message},
       Form::short_text,
       "malformed reply from Simulated remote (demo option, no network)"},
      {"InvalidMessage, simulated, long",
       &simulated,
       {WorkerErrorKind::invalid_message},
       Form::long_text,
       "The reply from Simulated remote (demo option, no network) was malformed."},
      {"Mismatch, local, short",
       &local,
       {WorkerErrorKind::mismatch},
       Form::short_text,
       "its reply does not match the submitted job"},
      {"Mismatch, local, long",
       &local,
       {WorkerErrorKind::mismatch},
       Form::long_text,
       "The local worker's reply does not match the submitted job."},
      {"Mismatch, ssh, short",
       &ssh,
       {WorkerErrorKind::mismatch},
       Form::short_text,
       "the reply from a@h:2222 does not match the job"},
      {"Mismatch, ssh, long",
       &ssh,
       {WorkerErrorKind::mismatch},
       Form::long_text,
       "The reply from a@h:2222 does not match the job that was sent."},
      {"Mismatch, simulated, short",
       &simulated,
       {WorkerErrorKind::mismatch},
       Form::short_text,
       "the reply from Simulated remote (demo option, no network) does not match the job"},
      {"Mismatch, simulated, long",
       &simulated,
       {WorkerErrorKind::mismatch},
       Form::long_text,
       "The reply from Simulated remote (demo option, no network) does not match the job that was "
       "sent."},
      {"SupervisorGone, local, short",
       &local,
       {WorkerErrorKind::supervisor_gone},
       Form::short_text,
       "supervisor stopped"},
      {"SupervisorGone, local, long",
       &local,
       {WorkerErrorKind::supervisor_gone},
       Form::long_text,
       "The local worker's supervisor stopped."},
      {"SupervisorGone, ssh, short",
       &ssh,
       {WorkerErrorKind::supervisor_gone},
       Form::short_text,
       "the remote request's supervisor stopped"},
      {"SupervisorGone, ssh, long",
       &ssh,
       {WorkerErrorKind::supervisor_gone},
       Form::long_text,
       "The remote request's supervisor stopped."},
      {"SupervisorGone, simulated, short",
       &simulated,
       {WorkerErrorKind::supervisor_gone},
       Form::short_text,
       "the remote request's supervisor stopped"},
      {"SupervisorGone, simulated, long",
       &simulated,
       {WorkerErrorKind::supervisor_gone},
       Form::long_text,
       "The remote request's supervisor stopped."},
      {"Protocol stale, local, short", &local, protocol(JobError::stale), Form::short_text,
       "refused or failed the job (Stale)"},
      {"Protocol stale, local, long", &local, protocol(JobError::stale), Form::long_text,
       "The local worker refused or failed the job: the job is no longer current (Stale)."},
      {"Protocol stale, ssh, short", &ssh, protocol(JobError::stale), Form::short_text,
       "a@h:2222 refused or failed the job (Stale)"},
      {"Protocol stale, ssh, long", &ssh, protocol(JobError::stale), Form::long_text,
       "The remote worker at a@h:2222 was reached and refused or failed the job: the job is no "
       "longer current (Stale)."},
      {"Protocol stale, simulated, short", &simulated, protocol(JobError::stale), Form::short_text,
       "Simulated remote (demo option, no network) refused or failed the job (Stale)"},
      {"Protocol stale, simulated, long", &simulated, protocol(JobError::stale), Form::long_text,
       "The simulated remote (demo option, no network) was reached and refused or failed the job: "
       "the job is no longer current (Stale)."},
  };
  // The number is 14 error kinds × 3 endpoints × 2 forms = 84. It catches a row that was dropped
  // by accident, but not a kind that has no rows at all: a new kind needs six more rows and a
  // count of 90.
  ASSERT_EQ(std::size(cases), 84u);
  for (const auto& c : cases) {
    // The expectation below sits on the same source line for all 84 rows, so without this trace a
    // failure would not say which row it came from.
    SCOPED_TRACE(c.name);
    // Both functions return std::string, so the comparison with the const char* is by content and
    // not by address. The endpoint pointer is dereferenced without a check, which means that a row
    // must not leave it null.
    EXPECT_EQ(c.form == Form::short_text ? compute_error_short_text(*c.endpoint, c.error)
                                         : compute_error_long_text(*c.endpoint, c.error),
              c.text);
  }
}

// Adds what the large table leaves out: other exit statuses, ends by signal, more errno values and
// JobErrors besides stale. It uses only the local and the ssh endpoint.
TEST(FailureTexts, ExitStatusesAndKinds) {
  const RemoteEndpoint local = NoRemote{};
  const RemoteEndpoint ssh = ssh_endpoint();
  // Here a row holds both texts for one error, so no Form is needed and each row is checked twice.
  struct Case {
    const char* name;
    const RemoteEndpoint* endpoint;
    WorkerError error;
    const char* short_text;
    const char* long_text;
  };
  // A small exit status is expected in decimal ("exit code: 3"), and one with the highest of its
  // 32 bits set in hexadecimal ("exit code: 0xc0000005"). In exited_error({true, 9}) the true
  // marks the number as a signal, so the text reads "signal 9" and not "exit code: 9". EAGAIN is
  // expected to read "would block", the same words as EWOULDBLOCK in the table above; on Linux
  // both names stand for one number. The hole_cut row shows a code without a description of its
  // own, which falls back to "the job failed".
  const Case cases[] = {
      {"exit code 3",
       &local,
       {WorkerErrorKind::exited, 0, 3},
       "stopped unexpectedly (exit code: 3)",
       "The local worker stopped unexpectedly (exit code: 3)."},
      {"high bit set",
       &local,
       {WorkerErrorKind::exited, 0, 0xC0000005u},
       "stopped unexpectedly (exit code: 0xc0000005)",
       "The local worker stopped unexpectedly (exit code: 0xc0000005)."},
      {"signal 9", &local, client::exited_error({true, 9}), "stopped unexpectedly (signal 9)",
       "The local worker stopped unexpectedly (signal 9)."},
      {"ssh killed by a signal", &ssh, client::exited_error({true, 15}),
       "could not reach or use a@h:2222",
       "Could not reach or use a@h:2222 (the ssh session ended with signal 15). Check the network "
       "connection, the host key file and the account."},
      {"exec format error",
       &local,
       {WorkerErrorKind::launch, ENOEXEC},
       "could not start (exec format error)",
       "The local worker program could not be started (exec format error)."},
      {"account check would block over ssh",
       &ssh,
       {WorkerErrorKind::account_blocked, EAGAIN},
       "the account check refused it before launch; nothing was sent",
       "The account check refused the job before ssh started (would block): no host was "
       "contacted and no job data was sent."},
      {"hole cut", &local, protocol(JobError::hole_cut), "refused or failed the job (HoleCut)",
       "The local worker refused or failed the job: the job failed (HoleCut)."},
      {"wrong worker", &local, protocol(JobError::wrong_worker),
       "refused or failed the job (WrongWorker)",
       "The local worker refused or failed the job: the job was stamped for another worker or "
       "evaluator (WrongWorker)."},
      {"wrong worker over ssh", &ssh, protocol(JobError::wrong_worker),
       "a@h:2222 refused or failed the job (WrongWorker)",
       "The remote worker at a@h:2222 was reached and refused or failed the job: the job was "
       "stamped for another worker or evaluator (WrongWorker)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EQ lets the test go on after a failure, so a row with both texts wrong reports both
    // in one run.
    EXPECT_EQ(compute_error_short_text(*c.endpoint, c.error), c.short_text);
    EXPECT_EQ(compute_error_long_text(*c.endpoint, c.error), c.long_text);
  }
}

// Checks the phrase of each JobError by number. The place of a phrase in the array is the numeric
// value of its enumerator, so the order here must follow the order of the enum.
TEST(FailureTexts, FailurePhrases) {
  // Index 0 is Version and index 19 is Stale. Between them, indexes 8 to 18 hold the eleven codes
  // that share "the job failed" and differ only in the display name. An enumerator added in the
  // middle of the enum needs its phrase at the same place here, or the later rows no longer match.
  const char* const phrases[] = {
      "unsupported protocol version (Version)",
      "invalid job identity (Identity)",
      "a dimension outside the accepted range (Bounds)",
      "input digest mismatch (Digest)",
      "the job was stamped for another worker or evaluator (WrongWorker)",
      "the operation is not supported (Unsupported)",
      "the computation failed (Compute)",
      "the result failed the editor's checks (InvalidOutput)",
      "the job failed (BaseBounds)",
      "the job failed (HoleBounds)",
      "the job failed (FilletBounds)",
      "the job failed (FilletBuild)",
      "the job failed (BaseBuild)",
      "the job failed (HoleCut)",
      "the job failed (InvalidSolid)",
      "the job failed (StepWrite)",
      "the job failed (StepRead)",
      "the job failed (MissingFace)",
      "the job failed (AmbiguousFace)",
      "the job is no longer current (Stale)",
  };
  // This has to be an ASSERT and has to come before the loop. The loop counts to kFailureCount, so
  // with a shorter array it would read past the end; a longer one would leave phrases unchecked.
  ASSERT_EQ(std::size(phrases), static_cast<std::size_t>(profiles::kFailureCount));
  // The cast below relies on the enumerators running from 0 to kFailureCount - 1 without gaps.
  for (int i = 0; i < profiles::kFailureCount; ++i) {
    SCOPED_TRACE(phrases[i]);
    EXPECT_EQ(failure_phrase(static_cast<JobError>(i)), phrases[i]);
  }
}

// Covers the two early returns of capitalize_first, for empty and for undecodable text, as well as
// first characters that grow, change or stay as they are.
TEST(FailureTexts, CapitalizeFirst) {
  struct Case {
    const char* text;
    const char* capitalized;
  };
  // Letters outside ASCII are written as bytes, so the rows do not depend on the encoding of the
  // source file. The "\xff" rows are split in two literals because a hex escape takes in all hex
  // digits that follow: a, b and c are such digits, so "\xffabc" would be read as one oversized
  // escape. The "x" after \x9f and the "t" after \xa9 are no hex digits and need no split. "1st"
  // stays the same because a digit has no upper case.
  const Case cases[] = {
      {"", ""},
      {"the remote worker at a@h:2222", "The remote worker at a@h:2222"},
      {"\xc3\x9fx", "SSx"},                        // ß has a two-letter upper case
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9"},  // only the first character changes
      {"The", "The"},
      {"1st", "1st"},
      {"\xff"
       "abc",
       "\xff"
       "abc"},  // a byte that does not decode is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The comparison is byte by byte, so it also notices a change behind the first character: in
    // the "été" row the last two bytes must stay C3 A9.
    EXPECT_EQ(capitalize_first(c.text), c.capitalized);
  }
}

// The texts of failures that really happen: a local probe of a program that is missing, and of
// a file that holds no program although it may be executed.
TEST(FailureTexts, RealLocalProbeFailures) {
  // The paths below lie in this folder, so it is declared first and lives until the test ends.
  part_files::internal::ScratchFolder dir;
  const std::string garbage = dir.at("garbage-worker");
  // The content has neither a #! line nor the header of an executable format, so the system
  // refuses to run it with ENOEXEC, which reads "exec format error".
  part_files::internal::write_file(garbage, "garbage");
  // The execute permission is essential. Without it the start would fail with EACCES, and the text
  // would say "permission denied" instead.
  std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
  // The program is a std::string and not a const char* because its path is only known at run time.
  struct Case {
    const char* name;
    std::string program;
    const char* short_text;
    const char* long_text;
  };
  // The file no-such-worker is only named and not created, which is what makes the first row a
  // missing program.
  const Case cases[] = {
      {"a missing program", dir.at("no-such-worker"), "program not found",
       "The local worker program was not found."},
      {"a file holding garbage", garbage, "could not start (exec format error)",
       "The local worker program could not be started (exec format error)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty optional makes this a probe and not a job, as the ProbeResult expected below
    // shows. Only request is passed on, but the structured binding keeps the receiver alive as
    // well until the iteration ends.
    auto [request, receiver] = client::make_request(std::nullopt);
    // The second argument holds the ssh transport; leaving it empty runs the program as a local
    // worker. Neither program can start, so the ten seconds are just an upper limit and the test
    // does not have to wait for them.
    const auto response =
        client::run_worker(c.program, std::nullopt, "w1", std::chrono::seconds(10), request);
    // get_if returns null when the response holds another alternative, so the pointer has to be
    // checked before its first use.
    const auto* probe = std::get_if<client::ProbeResult>(&response);
    ASSERT_NE(probe, nullptr);
    // A successful probe holds no error to read, so the test must stop here if has_value() is
    // true. An EXPECT would go on to the calls of error() below.
    ASSERT_FALSE(probe->has_value());
    EXPECT_EQ(compute_error_short_text(NoRemote{}, probe->error()), c.short_text);
    EXPECT_EQ(compute_error_long_text(NoRemote{}, probe->error()), c.long_text);
  }
}

// A program that exists but whose #! interpreter does not: the texts name the interpreter, for
// the local worker and for the ssh program alike, and a missing program still reads as missing.
TEST(WorkerInterpreter, TextsNameTheMissingInterpreter) {
  // Keeps the script on disk for the whole test; the endpoint settings and the table both refer to
  // its path.
  part_files::internal::ScratchFolder dir;
  const std::string script = dir.at("script-worker");
  // The #! line has an argument, -u, after the interpreter path. The expected texts name
  // "/no/such/python3" alone, so the argument must not end up in the error. The print line is not
  // run, because the interpreter does not exist.
  part_files::internal::write_file(script, "#!/no/such/python3 -u\nprint('hello')\n");
  // With the execute permission the start gets as far as looking for the interpreter; without it
  // the result would be a permission error of the launch kind.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const RemoteEndpoint local = NoRemote{};
  SshSettings settings = ssh_endpoint();
  // The settings name the same script that the second row starts. The third row uses this endpoint
  // too but starts a path that does not exist, which does no harm to its expected text because
  // ssh_program is not part of the wording.
  settings.ssh_program = script;
  const RemoteEndpoint ssh = settings;
  struct Case {
    const char* name;
    std::string program;
    const RemoteEndpoint* endpoint;
    const char* short_text;
    const char* long_text;
  };
  // The first two rows start a script that exists, and the third a file that does not. On Linux,
  // starting either one fails with the same errno, ENOENT, so the number alone cannot tell them
  // apart; the error must also say whether an interpreter was named. The script appears once as
  // the worker and once as the ssh program, since local and remote wording differ: only the local
  // text advises to install the interpreter or correct the #! line.
  const Case cases[] = {
      {"local worker script", script, &local, "interpreter /no/such/python3 not found",
       "The local worker program exists, but the interpreter its first line names "
       "(/no/such/python3) was not found. Install it, or correct the program's #! line."},
      {"ssh program script", script, &ssh,
       "the local ssh program's interpreter /no/such/python3 was not found",
       "The local ssh program exists, but the interpreter its first line names (/no/such/python3) "
       "was not found, so nothing was contacted."},
      {"missing ssh program", dir.at("no-such-ssh"), &ssh, "the local ssh program was not found",
       "The local ssh program was not found, so nothing was contacted."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stays empty for the local endpoint, so that run_worker starts the program directly. For the
    // ssh rows the workbench's settings are converted to the client's own SshSettings, which is a
    // separate type.
    std::optional<client::SshSettings> transport;
    if (const auto* s = std::get_if<SshSettings>(c.endpoint)) transport = client_ssh_settings(*s);
    auto [request, receiver] = client::make_request(std::nullopt);
    // The program is passed separately from the transport, which lets the third row start a path
    // other than the one in the settings. In the ssh rows the failure happens on this machine,
    // before anything could reach the host.
    const auto response =
        client::run_worker(c.program, transport, "w1", std::chrono::seconds(10), request);
    const auto* probe = std::get_if<client::ProbeResult>(&response);
    ASSERT_NE(probe, nullptr);
    // Reading the error is only valid when there is no result, so this has to stop the test on a
    // successful probe.
    ASSERT_FALSE(probe->has_value());
    // All three rows must give the same kind. What separates their texts is the interpreter
    // member, which is filled for the two script rows and empty for the missing program. Checking
    // the kind first also shows whether a wrong text comes from the run or from the wording.
    EXPECT_EQ(probe->error().kind, WorkerErrorKind::not_found);
    EXPECT_EQ(compute_error_short_text(*c.endpoint, probe->error()), c.short_text);
    EXPECT_EQ(compute_error_long_text(*c.endpoint, probe->error()), c.long_text);
  }
}

}  // namespace
}  // namespace hv::remote
