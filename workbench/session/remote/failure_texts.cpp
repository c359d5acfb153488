/*
 * Turns a worker error into display text through two choices: the endpoint decides between local
 * and remote wording, and the called function decides between the short and the long form. Both
 * public compute_error functions test the endpoint for NoRemote and then hand over to one of four
 * switch functions over the same error kinds. The remote switches receive the endpoint's names as
 * finished strings and do not look at the endpoint itself. A protocol error carries a second code,
 * the JobError, which gets its own wording here. There is no shared state, and the functions can
 * be called in any order.
 */
#include "workbench/session/remote/failure_texts.hpp"

#include <fmt/format.h>

#include "platform/desktop/unicode_icu.hpp"
#include "platform/errno_words.hpp"
#include "platform/unicode.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"

namespace hv::remote {
namespace {

using client::WorkerErrorKind;

// Gives only the descriptive half of a failure; failure_phrase adds the display name. The returned
// views point at string literals, so they stay valid after the call.
std::string_view failure_description(profiles::JobError failure) {
  using profiles::JobError;
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when JobError grows.
  switch (failure) {
    case JobError::version:
      return "unsupported protocol version";
    case JobError::identity:
      return "invalid job identity";
    case JobError::bounds:
      return "a dimension outside the accepted range";
    case JobError::digest:
      return "input digest mismatch";
    case JobError::wrong_worker:
      return "the job was stamped for another worker or evaluator";
    case JobError::unsupported:
      return "the operation is not supported";
    case JobError::compute:
      return "the computation failed";
    case JobError::invalid_output:
      return "the result failed the editor's checks";
    case JobError::stale:
      return "the job is no longer current";
    // These codes share one general description, and only the display name added by failure_phrase
    // tells them apart: hole_cut ends as "the job failed (HoleCut)".
    case JobError::base_bounds:
    case JobError::hole_bounds:
    case JobError::fillet_bounds:
    case JobError::fillet_build:
    case JobError::base_build:
    case JobError::hole_cut:
    case JobError::invalid_solid:
    case JobError::step_write:
    case JobError::step_read:
    case JobError::missing_face:
    case JobError::ambiguous_face:
      return "the job failed";
  }
  // Reached only by a value that is no listed enumerator, such as one cast from an integer.
  // Without this line such a value would run off the end of the function, which is undefined
  // behaviour.
  return "the job failed";
}

// The I/O error kind of Launch, AccountBlocked and Io.
std::string kind(const client::WorkerError& e) { return platform::errno_words(e.error_number); }

// The phrases name no worker ("still busy", "its reply does not match"), so the surrounding text
// has to say that the local one is meant.
std::string local_short(const client::WorkerError& e) {
  switch (e.kind) {
    case WorkerErrorKind::invalid_settings:
      return "settings refused";
    case WorkerErrorKind::busy:
      return "still busy";
    case WorkerErrorKind::not_probed:
      return "not checked (no valid probe)";
    case WorkerErrorKind::not_found:
      // A filled interpreter means that the program file exists but the interpreter on its #! line
      // does not, so the text must not call the program missing.
      if (!e.interpreter.empty()) return fmt::format("interpreter {} not found", e.interpreter);
      return "program not found";
    case WorkerErrorKind::launch:
      return fmt::format("could not start ({})", kind(e));
    case WorkerErrorKind::account_blocked:
      return fmt::format("refused by the account check ({})", kind(e));
    case WorkerErrorKind::io:
      return fmt::format("communication failed ({})", kind(e));
    case WorkerErrorKind::exited:
      // An exit is described by its code or signal and not by an errno, so kind() does not fit
      // here. Status 3 reads "exit code: 3".
      return fmt::format("stopped unexpectedly ({})", client::exit_status_text(e));
    case WorkerErrorKind::deadline:
      return "no answer before the deadline";
    case WorkerErrorKind::frame_too_large:
      return "reply too large";
    case WorkerErrorKind::invalid_message:
      return "reply malformed";
    case WorkerErrorKind::mismatch:
      return "its reply does not match the submitted job";
    case WorkerErrorKind::supervisor_gone:
      return "supervisor stopped";
    case WorkerErrorKind::protocol:
      // Only the display name is shown, e.g. "(Stale)"; the description is left to the long form.
      return fmt::format("refused or failed the job ({})", profiles::display_name(e.failure));
  }
  return "settings refused";
}

// l is the endpoint's label, such as "a@h:2222", and goes into the phrase unchanged.
std::string remote_short(const std::string& l, const client::WorkerError& e) {
  switch (e.kind) {
    case WorkerErrorKind::invalid_settings:
      return "the remote settings were refused";
    case WorkerErrorKind::busy:
      return fmt::format("{} is still busy", l);
    case WorkerErrorKind::not_probed:
      return fmt::format("{} is not connected", l);
    // For a remote endpoint the program started on this machine is ssh, so a missing file concerns
    // ssh and not the worker on the host.
    case WorkerErrorKind::not_found:
      if (!e.interpreter.empty())
        return fmt::format("the local ssh program's interpreter {} was not found", e.interpreter);
      return "the local ssh program was not found";
    case WorkerErrorKind::launch:
      return fmt::format("the local ssh program could not start ({})", kind(e));
    case WorkerErrorKind::account_blocked:
      return "the account check refused it before launch; nothing was sent";
    // Both kinds give the same phrase, without the errno or exit status; remote_long shows that
    // detail.
    case WorkerErrorKind::io:
    case WorkerErrorKind::exited:
      return fmt::format("could not reach or use {}", l);
    case WorkerErrorKind::deadline:
      return fmt::format("no answer from {} before the deadline", l);
    case WorkerErrorKind::frame_too_large:
      return fmt::format("oversized reply from {}", l);
    case WorkerErrorKind::invalid_message:
      return fmt::format("malformed reply from {}", l);
    case WorkerErrorKind::mismatch:
      return fmt::format("the reply from {} does not match the job", l);
    case WorkerErrorKind::supervisor_gone:
      return "the remote request's supervisor stopped";
    case WorkerErrorKind::protocol:
      return fmt::format("{} refused or failed the job ({})", l, profiles::display_name(e.failure));
  }
  return "the remote settings were refused";
}

// Covers the same kinds as the other three switches. A new kind needs a case in all four, or its
// errors get the settings text after the switch.
std::string local_long(const client::WorkerError& e) {
  switch (e.kind) {
    case WorkerErrorKind::invalid_settings:
      return "The local worker settings were refused (its path or deadline).";
    case WorkerErrorKind::busy:
      return "The local worker is still busy with an earlier request.";
    case WorkerErrorKind::not_probed:
      return "The local worker has no valid probe (it was not checked yet, or it changed).";
    case WorkerErrorKind::not_found:
      if (!e.interpreter.empty())
        return fmt::format(
            "The local worker program exists, but the interpreter its first line names ({}) was "
            "not found. Install it, or correct the program's #! line.",
            e.interpreter);
      return "The local worker program was not found.";
    case WorkerErrorKind::launch:
      return fmt::format("The local worker program could not be started ({}).", kind(e));
    case WorkerErrorKind::account_blocked:
      return fmt::format("The local worker's request was refused by the account check ({}).",
                         kind(e));
    case WorkerErrorKind::io:
      return fmt::format("Communication with the local worker failed ({}).", kind(e));
    case WorkerErrorKind::exited:
      return fmt::format("The local worker stopped unexpectedly ({}).",
                         client::exit_status_text(e));
    case WorkerErrorKind::deadline:
      return "The local worker did not answer before the deadline.";
    case WorkerErrorKind::frame_too_large:
      return "The local worker's reply was larger than the frame limit.";
    case WorkerErrorKind::invalid_message:
      return "The local worker's reply was malformed.";
    case WorkerErrorKind::mismatch:
      return "The local worker's reply does not match the submitted job.";
    case WorkerErrorKind::supervisor_gone:
      return "The local worker's supervisor stopped.";
    // failure_phrase is defined below, outside the unnamed namespace; its declaration in the
    // header makes this call possible.
    case WorkerErrorKind::protocol:
      return fmt::format("The local worker refused or failed the job: {}.",
                         failure_phrase(e.failure));
  }
  return "The local worker settings were refused (its path or deadline).";
}

// Shared by the io and exited cases of remote_long, so both give the same advice and differ only
// in the reason. The reason may hold parentheses of its own, as in "(the connection failed
// (connection reset))".
std::string unreachable(const std::string& l, const std::string& reason) {
  return fmt::format(
      "Could not reach or use {} ({}). Check the network connection, the host key file and the "
      "account.",
      l, reason);
}

// Takes two names for one endpoint: l is the label for use within a sentence, and s is the
// capitalised phrase for its start. For an ssh endpoint they are "a@h:2222" and "The remote worker
// at a@h:2222"; swapping them would put a capital in mid-sentence.
std::string remote_long(const std::string& l, const std::string& s, const client::WorkerError& e) {
  switch (e.kind) {
    case WorkerErrorKind::invalid_settings:
      return "The remote settings were refused.";
    case WorkerErrorKind::busy:
      return fmt::format("{} is still busy with a request.", s);
    case WorkerErrorKind::not_probed:
      return fmt::format("{} is not connected.", s);
    case WorkerErrorKind::not_found:
      if (!e.interpreter.empty())
        return fmt::format(
            "The local ssh program exists, but the interpreter its first line names ({}) was not "
            "found, so nothing was contacted.",
            e.interpreter);
      return "The local ssh program was not found, so nothing was contacted.";
    case WorkerErrorKind::launch:
      return fmt::format(
          "The local ssh program could not be started ({}), so nothing was contacted.", kind(e));
    case WorkerErrorKind::account_blocked:
      return fmt::format(
          "The account check refused the job before ssh started ({}): no host was contacted and "
          "no job data was sent.",
          kind(e));
    case WorkerErrorKind::io:
      return unreachable(l, fmt::format("the connection failed ({})", kind(e)));
    // The exit status is that of the local ssh process. ssh returns 255 for its own errors and
    // otherwise passes on the status of the remote command, so the number helps to tell the two
    // apart.
    case WorkerErrorKind::exited:
      return unreachable(l,
                         fmt::format("the ssh session ended with {}", client::exit_status_text(e)));
    // Ending the local ssh session does not prove that the remote process ended, hence the warning
    // about a job still running.
    case WorkerErrorKind::deadline:
      return fmt::format(
          "{} did not answer before the deadline. The local ssh session was stopped; a job may "
          "still run on the host, and its reply will not be used.",
          s);
    case WorkerErrorKind::frame_too_large:
      return fmt::format("The reply from {} was larger than the frame limit.", l);
    case WorkerErrorKind::invalid_message:
      return fmt::format("The reply from {} was malformed.", l);
    case WorkerErrorKind::mismatch:
      return fmt::format("The reply from {} does not match the job that was sent.", l);
    case WorkerErrorKind::supervisor_gone:
      return "The remote request's supervisor stopped.";
    // Saying that the endpoint was reached sets a refused job apart from the connection failures
    // above.
    case WorkerErrorKind::protocol:
      return fmt::format("{} was reached and refused or failed the job: {}.", s,
                         failure_phrase(e.failure));
  }
  return "The remote settings were refused.";
}

}  // namespace

std::string failure_phrase(profiles::JobError failure) {
  return fmt::format("{} ({})", failure_description(failure), profiles::display_name(failure));
}

// Only NoRemote selects the local wording. The simulated remote takes the remote wording, just as
// an ssh endpoint does, under its own label.
std::string compute_error_short_text(const RemoteEndpoint& endpoint,
                                     const client::WorkerError& error) {
  if (std::holds_alternative<NoRemote>(endpoint)) return local_short(error);
  return remote_short(endpoint_label(endpoint), error);
}

std::string compute_error_long_text(const RemoteEndpoint& endpoint,
                                    const client::WorkerError& error) {
  if (std::holds_alternative<NoRemote>(endpoint)) return local_long(error);
  // The worker phrase begins in lower case, so it is capitalised before it can open a sentence.
  return remote_long(endpoint_label(endpoint), capitalize_first(remote_worker_phrase(endpoint)),
                     error);
}

std::string capitalize_first(std::string_view text) {
  // An empty text has no byte at offset 0 to decode.
  if (text.empty()) return {};
  const platform::DecodedChar first = platform::decode_utf8_at(text, 0);
  if (!first.valid) return std::string(text);
  // first.length counts bytes, so the cut falls between two code points. For "ßx" the first two
  // bytes, C3 9F, become "SS" and the "x" is appended, giving "SSx". Joining two strings lets the
  // result grow or shrink.
  return desktop::upper_case(text.substr(0, first.length)) + std::string(text.substr(first.length));
}

}  // namespace hv::remote
