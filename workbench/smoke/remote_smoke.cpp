/*
 * Runs a scripted round trip with a remote endpoint, one numbered step per call: a local build,
 * Connect, the first-use question, a remote rebuild, a local edit and a second remote rebuild that
 * must not ask again. Most steps start an action whose result the next call judges. Only the first
 * step waits by repeating itself, so the caller must let the session's work settle between calls.
 * The contact count marked before an action shows how many requests it caused, and the evaluator
 * noted on connecting must reappear in the remote results. Any outcome, passed or failed, ends the
 * run.
 */
#include "workbench/smoke/remote_smoke.hpp"

#include <utility>
#include <variant>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "project/records/debug_form.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/smoke/part_smoke.hpp"
#include "workbench/ui/units.hpp"

namespace hv::smoke {
namespace {

// The keys the details must show, in the order the details line names them.
constexpr std::string_view kDetailKeys[] = {
    "stamp.document",         "stamp.request",      "stamp.revision",      "stamp.target.worker",
    "stamp.target.backend",   "stamp.target.evaluator", "stamp.input_sha256", "operation.width_mm",
    "operation.height_mm",    "operation.depth_mm",
};

// The volume alone, or None.
std::string volume_found(const std::optional<ResultSnapshot>& snapshot) {
  // A missing or outdated result is written as None, so a failure text can always say what was
  // found.
  if (!snapshot) return records::debug_optional(std::nullopt);
  return records::debug_optional(records::debug_float(snapshot->volume_mm3));
}

// The volume with the route's flag, or None.
std::string volume_and_route_found(const std::optional<ResultSnapshot>& snapshot) {
  if (!snapshot) return records::debug_optional(std::nullopt);
  return records::debug_optional(fmt::format("({}, {})", records::debug_float(snapshot->volume_mm3),
                                             records::debug_bool(snapshot->simulated)));
}

// The volume is compared exactly, without a tolerance, and a right volume from the remote route
// does not count.
bool local_volume_is(const std::optional<ResultSnapshot>& snapshot, double mm3) {
  return snapshot && snapshot->route == session::JobRoute::local && snapshot->volume_mm3 == mm3;
}

}  // namespace

std::optional<ResultSnapshot> result_snapshot(const session::Session& session) {
  // The dereference below relies on this check; a result that is no longer current is treated as
  // none at all.
  if (!result_current(session)) return std::nullopt;
  const session::DisplayedResult& shown = *session.displayed();
  return ResultSnapshot{shown.stamp, shown.route,
                        std::holds_alternative<client::ComputeRoute::Simulated>(shown.compute_route),
                        shown.part_revision, shown.volume_mm3};
}

std::optional<SmokeOutcome> RemoteSmokeRun::step(SmokeHost& host) {
  if (next_step > 12) return std::nullopt;  // the run has ended
  std::optional<SmokeOutcome> outcome = run_step(host);
  // Moves past the last step, so a later call returns nothing instead of going on after a failure.
  if (outcome) next_step = 13;
  return outcome;
}

std::optional<SmokeOutcome> RemoteSmokeRun::fail(std::string_view message) {
  return fail_smoke_run(lines, message);
}

std::uint64_t RemoteSmokeRun::new_requests(SmokeHost& host) {
  // The counter covers Connect as well as rebuilds. Marked in step 1, the difference must be 0 in
  // step 3 and 1 in step 4.
  return host.session().remote_contact_count() - requests_mark;
}

std::optional<SmokeOutcome> RemoteSmokeRun::run_step(SmokeHost& host) {
  session::Session& s = host.session();
  // The texts that come from the session or the endpoint are redacted; the run's own wording
  // holds none of the endpoint's texts.
  const auto redacted = [&s](std::string text) { return redact_endpoint(s, std::move(text)); };
  // Advanced before the switch, so a step that returns nothing leads to the next one without
  // further code.
  const std::uint64_t current = next_step++;
  switch (current) {
    case 0:
      if (const auto* unavailable = std::get_if<session::ProbeUnavailable>(&s.probe_state())) {
        return fail(fmt::format("local worker: {}", redacted(remote::compute_error_short_text(
                                                        remote::NoRemote{}, unavailable->error))));
      }
      // Neither unavailable nor ready means the probe is still open: step 0 is set again and the
      // next call looks once more.
      if (!std::holds_alternative<session::ProbeReady>(s.probe_state())) next_step = 0;
      return std::nullopt;
    case 1: {
      // Marked before the first edit, so a remote request caused by the local build would show up
      // in step 3.
      requests_mark = s.remote_contact_count();
      const auto width = ui::parse_length_mm("40");
      const auto height = ui::parse_length_mm("20");
      // The texts are constants, so failing to parse them is a programming error and not an
      // outcome of the run.
      HV_CHECK(width && height, "fixture A's sides are lengths");
      const sketch::PartEditResult rectangle =
          s.edit(sketch::part_edit::SetRectangle{*width, *height});
      if (!rectangle) return fail(redacted(part_edit_refusal_text(rectangle.error())));
      // The depth goes in as typed text, unlike the parsed sides, so the session has to read it
      // itself.
      const sketch::PartEditResult depth =
          host.session().edit(session::edits::TypedDimension{sketch::PartDimension::depth, "10"});
      if (!depth) return fail(redacted(part_edit_refusal_text(depth.error())));
      return std::nullopt;
    }
    case 2: {
      const std::optional<ResultSnapshot> snapshot = result_snapshot(s);
      // 40 × 20 × 10 mm. There is no retry: if the local build is not finished by this call, the
      // run fails with None as the volume found.
      if (!local_volume_is(snapshot, 8000)) {
        return fail(fmt::format("fixture A locally: expected 8,000 mm³ from the local "
                                      "worker, have {}",
                                      volume_found(snapshot)));
      }
      push_text_line(
          lines, fmt::format("fixture A locally: 8,000 mm³ at revision {} from the local worker",
                             s.part().revision));
      return std::nullopt;
    }
    case 3:
      if (new_requests(host) != 0) return fail("a remote request was queued before Connect");
      host.run_command(commands::connect_remote);
      // Connecting must open its own window and must not raise the compute question, which belongs
      // to the first remote rebuild.
      if (!host.connect_window_open() || s.remote_question_open()) {
        return fail("the Connect dialog did not open");
      }
      host.confirm_connect_remote();
      return std::nullopt;
    case 4: return connected(host);
    case 5: return details_before_sending(host);
    case 6:
      // The rebuild sent in step 5 should be held by the question; if none is open, the status
      // text is the best account of why.
      if (!s.remote_question_open()) {
        return fail(fmt::format("the first-use question was not asked: {}",
                                      redacted(host.status_text())));
      }
      asked = true;
      (void)s.answer_remote_compute_question(session::RemoteComputeAnswer::allow);
      push_text_line(lines, "first use: the account was asked once; answered \"Allow remote compute\" in "
                     "the isolated account root");
      return std::nullopt;
    case 7:
      // The mark is still the one set just before the rebuild in step 5, so exactly one request
      // may have been made since.
      if (auto failure = remote_result(host, 8000)) return fail(*failure);
      return std::nullopt;
    case 8: {
      // Marked anew so that step 9 counts what the edit causes and not the earlier rebuild.
      requests_mark = s.remote_contact_count();
      const sketch::PartEditResult depth =
          host.session().edit(session::edits::TypedDimension{sketch::PartDimension::depth, "15"});
      if (!depth) return fail(redacted(part_edit_refusal_text(depth.error())));
      return std::nullopt;
    }
    case 9: {
      const std::optional<ResultSnapshot> snapshot = result_snapshot(s);
      const std::uint64_t requests = new_requests(host);
      // 40 × 20 × 15 mm. The right volume is not enough: an edit that also contacted the remote
      // fails here.
      if (!local_volume_is(snapshot, 12000) || requests != 0) {
        return fail(fmt::format("edit to 15 mm: expected 12,000 mm³ from the local worker "
                                      "and no remote request; have {}, {} requests",
                                      volume_found(snapshot), requests));
      }
      push_text_line(lines,
                     fmt::format("edit to 15 mm rebuilt locally: 12,000 mm³ at revision {}, no "
                                 "remote request",
                                 s.part().revision));
      return std::nullopt;
    }
    case 10:
      // Marked before the command, since a request may count as soon as it is queued.
      requests_mark = s.remote_contact_count();
      host.run_command(commands::rebuild_remote);
      // No phase means that no remote job is under way. The status text gives the reason, or "not
      // started" stands in when it is empty.
      if (!s.remote_request_phase()) {
        const std::string status = host.status_text();
        return fail(status.empty() ? std::string("not started") : redacted(status));
      }
      push_text_line(lines, "second remote rebuild: allowed for the account, queued without asking");
      return std::nullopt;
    case 11: {
      // Evaluated first but reported second: an open question would itself leave the remote result
      // missing, so it is named as the cause. On a pass, this call has already added its line.
      const std::optional<std::string> failure = remote_result(host, 12000);
      if (s.remote_question_open()) return fail("the account was asked a second time");
      if (failure) return fail(*failure);
      return std::nullopt;
    }
    case 12:
      // Asked again one call later, to catch a question that opens only after the result has
      // arrived.
      if (s.remote_question_open()) return fail("the account was asked a second time");
      push_text_line(lines, "remote round trip passed");
      return SmokeOutcome{true, lines};
    default: return std::nullopt;
  }
}

std::optional<SmokeOutcome> RemoteSmokeRun::connected(SmokeHost& host) {
  const session::Session& s = host.session();
  const auto* link = std::get_if<remote::Connected>(&s.remote().connection);
  if (link == nullptr) {
    // A failed connection carries an error to quote; for any other state its general text is used.
    const auto* failed = std::get_if<remote::ConnectionFailed>(&s.remote().connection);
    std::string text =
        failed != nullptr
            ? remote::compute_error_short_text(s.remote().endpoint, failed->error)
            : remote::remote_connection_text(s.remote().connection, s.remote().endpoint);
    return fail(fmt::format("Connect failed: {}", redact_endpoint(s, std::move(text))));
  }
  // Counted from the mark in step 1, so retries or extra contacts while connecting fail the run.
  if (const std::uint64_t requests = new_requests(host); requests != 1) {
    return fail(fmt::format("Connect used {} requests, not 1", requests));
  }
  // Kept for remote_result, which fails without it.
  evaluator = link->target.evaluator;
  push_text_line(lines, fmt::format("connected to the configured endpoint with one request: worker {}, "
                             "backend CPU, evaluator {}",
                             link->target.worker, link->target.evaluator));
  return std::nullopt;
}

std::optional<SmokeOutcome> RemoteSmokeRun::details_before_sending(SmokeHost& host) {
  session::Session& s = host.session();
  const auto* known = std::get_if<session::SettingKnown>(&s.remote_setting());
  // A choice already stored would let the rebuild run, or refuse it, without the question that
  // step 6 needs. A setting that is not known yet is turned away too.
  if (known == nullptr || known->access != client::ComputeAccess::undecided) {
    return fail(
        fmt::format("the isolated account root already holds a choice ({}): give a "
                    "new folder with --account-root",
                    redact_endpoint(s, session::remote_compute_setting_text(s.remote_setting()))));
  }
  // Read before the rebuild command below, so the rows describe the job before it is sent.
  const std::optional<session::RemoteJobDetails> details = s.preview_remote_job_rows();
  if (!details) return fail("the details view has nothing to show");
  std::vector<std::string> texts;
  // The values are collected in key order, and the line below picks them by index: texts[3] is the
  // worker, texts[7] to texts[9] are the sides and depth. Reordering the keys would mislabel them.
  for (const std::string_view key : kDetailKeys) {
    const session::StampRow* found = nullptr;
    for (const session::StampRow& row : details->rows) {
      if (row.key == key) {
        found = &row;
        break;
      }
    }
    if (found == nullptr) return fail(fmt::format("the details do not show {}", key));
    texts.push_back(found->value);
  }
  push_text_line(lines,
                 fmt::format("details shown: part ID {}, request ({}), job revision ({}), content "
                       "revision {} (not sent), pinned target {} · {} · {}, input digest {}, {} × "
                       "{} × {}",
                       texts[0], texts[1], texts[2], details->part_revision, texts[3], texts[4],
                       texts[5], texts[6].substr(0, 12), texts[7], texts[8], texts[9]));
  // Starts the count that remote_result checks in step 7, after the question has been answered.
  requests_mark = s.remote_contact_count();
  host.run_command(commands::rebuild_remote);
  return std::nullopt;
}

std::optional<std::string> RemoteSmokeRun::remote_result(SmokeHost& host, double expected_mm3) {
  const session::Session& s = host.session();
  const std::optional<ResultSnapshot> snapshot = result_snapshot(s);
  const std::uint64_t requests = new_requests(host);
  // The test of `evaluator` comes before its dereference, and the snapshot is likewise tested
  // first. The evaluator must be the one seen on connecting, so an answer from a different one
  // fails even with the right volume.
  const bool passed = snapshot && snapshot->volume_mm3 == expected_mm3 &&
                      snapshot->route == session::JobRoute::remote && evaluator &&
                      *evaluator == snapshot->stamp.target.evaluator && requests == 1;
  if (!passed) {
    std::optional<std::string> detail;
    // A notice, when there is one, adds the session's own explanation to the failure.
    if (s.notice()) detail = s.notice()->summary;
    return fmt::format("remote rebuild: expected {} mm³ from the configured endpoint with one "
                       "request; have {} ({} requests){}",
                       expected_mm3, volume_and_route_found(snapshot), requests,
                       detail_suffix(detail, s));
  }
  // Reached only when all conditions held, so both the snapshot and the evaluator are present. The
  // volume is grouped, as in 8,000.
  push_text_line(lines, fmt::format("remote result accepted: {} mm³ at revision {} (job revision {}), "
                             "answered by the configured endpoint, evaluator {}, one request",
                             ui::format_number_grouped(snapshot->volume_mm3, 0),
                             snapshot->part_revision, snapshot->stamp.revision, *evaluator));
  return std::nullopt;
}

}  // namespace hv::smoke
