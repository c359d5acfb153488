// The session's remote rebuild: the request and its refusals, the account's choice read, asked
// for and stored, the remote submit to the pinned target, the local-only switch, Cancel, the
// withdrawal of a request that no longer holds and the explanations of refused remote jobs.
#include <utility>

#include <fmt/format.h>

#include "client/worker_error.hpp"
#include "compute/jobs/job_validation.hpp"
#include "workbench/session/rebuild_texts.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/session/session.hpp"

namespace hv::session {
namespace {

using client::AccountErrorKind;
using client::ComputeAccess;
using client::WorkerError;
using client::WorkerErrorKind;
using ui::EventKind;

// Why the account check refused a job, by the kind of its I/O error.
std::string blocked_reason(AccountErrorKind kind) {
  switch (kind) {
    case AccountErrorKind::permission_denied:
      return "it was not allowed at that moment, or the account's settings folder was missing";
    case AccountErrorKind::would_block: return "another window was changing it";
    case AccountErrorKind::invalid_data: return "the stored setting could not be read";
    // Other kinds fall back to the general wording, so a kind without its own case still gets a
    // reason.
    default: return std::string(client::account_error_kind_words(kind));
  }
}

// After these the pinned target can no longer be trusted.
bool drops_the_pin(const WorkerError& e) {
  // A protocol error counts just when the wrong worker answered. Other protocol errors leave the
  // connection and its pin in place, so the user can try again without a new Connect.
  return e.kind == WorkerErrorKind::not_probed || e.kind == WorkerErrorKind::io ||
         e.kind == WorkerErrorKind::exited ||
         (e.kind == WorkerErrorKind::protocol && e.failure == profiles::JobError::wrong_worker);
}

// The remote target cannot extrude general profiles: the simulated remote never does, an SSH
// worker only when its probe offered the profile operation.
bool remote_refuses_profiles(const remote::RemoteTarget& target) {
  // The order matters: the null check has to come before the route is asked. A missing route
  // counts as a refusal.
  return target.simulated() || !target.route || !target.route->serves_profile();
}

// The route that would run a remote job: none for the simulated remote, which computes only
// the plain extrude.
const client::ComputeWorker* remote_route_or_null(const remote::RemoteTarget& target) {
  // The pointer is borrowed from the target and is valid only as long as that route is not
  // replaced.
  return target.simulated() ? nullptr : target.route.get();
}

// There are two layers to check: a store result must be present at all, and it must be a success.
bool stored_ok(const remote::AccountReply& reply) {
  return reply.stored.has_value() && reply.stored->has_value();
}

}  // namespace

std::string_view compute_access_text(ComputeAccess access) {
  switch (access) {
    case ComputeAccess::undecided: return "not chosen";
    case ComputeAccess::local_only: return "local only";
    case ComputeAccess::allow_remote: return "allowed";
  }
  // Reached for a value outside the three enumerators, which then reads as not chosen and so not
  // as permission.
  return "not chosen";
}

std::string remote_compute_setting_text(const RemoteComputeSetting& setting) {
  if (std::holds_alternative<SettingReading>(setting)) return "Remote compute: reading\u2026";
  if (const auto* known = std::get_if<SettingKnown>(&setting)) {
    return fmt::format("Remote compute: {}", compute_access_text(known->access));
  }
  // What is left after the two checks above is the unreadable state.
  return "Remote compute: unreadable";
}

// Checks everything that can be refused without contacting anyone, then asks for the account's
// setting. Success means that this read is under way, not that a job was sent; handle_rebuild_read
// continues when the reply arrives.
std::expected<void, std::string> Session::request_remote_rebuild() {
  if (!remote_.configured()) return std::unexpected(std::string(kNoRemoteConfigured));
  if (auto draft = draft_status_text()) return std::unexpected(std::move(*draft));
  if (remote_job_runs()) return std::unexpected("A remote rebuild is already running.");
  // One request at a time: a second one would overwrite remote_request_, and the reply to the
  // first read would then match nothing.
  if (remote_request_) return std::unexpected("A remote rebuild is already being checked.");
  const std::string label = remote::endpoint_label(remote_.endpoint);
  if (std::holds_alternative<remote::Connecting>(remote_.connection)) {
    return std::unexpected(fmt::format("Still connecting to {}.", label));
  }
  const auto* connected = std::get_if<remote::Connected>(&remote_.connection);
  if (connected == nullptr) {
    return std::unexpected(
        fmt::format("Not connected to {}. Connect first (a probe with no part data).", label));
  }
  // Copied, because the request must remember the target as it was now. The later check compares
  // this copy with whatever is connected by then.
  const jobs::Target pinned = connected->target;
  const PartOperation& planned = part_operation();
  if (std::holds_alternative<NoSolid>(planned)) {
    return std::unexpected("The part has no solid to rebuild: there is no Boss-Extrude1 yet.");
  }
  if (const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned)) {
    return std::unexpected(fmt::format("Nothing was sent: the sketch has a problem. {}",
                                       problems->empty() ? "" : problems->front().message));
  }
  if (const auto* problem = std::get_if<FeatureProblem>(&planned)) {
    // Kept in the session as well as returned, so the problem outlasts this call's message.
    feature_problem_ = *problem;
    return std::unexpected(fmt::format("Nothing was sent: {}", problem->sentence));
  }
  // The three other outcomes have returned above. std::get would throw if the variant held
  // something else, so a new alternative needs its own branch before this line.
  const jobs::Operation& operation = std::get<jobs::Operation>(planned);
  if (auto unserved = unserved_on(operation, remote_route_or_null(remote_), label)) {
    // The text is built before the next line moves the problem away.
    std::string text = fmt::format("Nothing was sent: {}", unserved->sentence);
    feature_problem_ = std::move(*unserved);
    return std::unexpected(std::move(text));
  }
  // Applies to parts without built features. A plain extrude passes even on a remote that lacks
  // the profile operation.
  if (!has_built_features(part_.content) && operation.kind() == jobs::OperationKind::profile &&
      remote_refuses_profiles(remote_)) {
    return std::unexpected(fmt::format(
        "Nothing was sent: {} cannot extrude general profiles (its worker does not offer the "
        "profile operation). This part is not a rectangle at the origin, so an older worker "
        "cannot compute it; nothing is sent in its place.",
        label));
  }
  // A snapshot of all that the decision rests on: target, part, endpoint, operation, revision and
  // both generations. The 0 holds the place of the account request number, which is filled in
  // below.
  RemoteRebuildRequest request{pinned,
                               part_.id,
                               remote_.endpoint,
                               operation,
                               part_.revision,
                               supersede_generation_,
                               remote_generation_,
                               0,
                               RemoteRequestPhase::reading_setting};
  log(EventKind::info, std::nullopt,
      fmt::format("Rebuild on {} requested for revision {}: reading the account's remote compute "
                  "setting first.",
                  remote::endpoint_label(request.pinned_endpoint), request.part_revision));
  // Clears the reason left by an earlier change, so that a withdrawal of this request cannot quote
  // it.
  kept_supersede_reason_.reset();
  request.account_request = account_.send_load();
  // The purpose is filed under the request's number. The number must also be in the request before
  // it is moved into remote_request_, because the reply is matched against it.
  account_requests_.emplace(request.account_request, purposes::RemoteRebuildRead{});
  remote_request_ = std::move(request);
  return {};
}

// Compares the snapshot with the present state and returns the first difference, or nullopt if the
// request still holds. It changes nothing, so it can be asked at any time.
std::optional<std::string> Session::remote_request_invalid_reason(
    const RemoteRebuildRequest& request) const {
  // Checked first because the kept reason names the cause, while the checks below could name just
  // a symptom. The general wording is used if no reason was kept.
  if (supersede_generation_ != request.supersede_generation) {
    return kept_supersede_reason_.value_or("something changed after it was asked for");
  }
  if (!remote_.configured()) return "no remote worker is configured";
  if (remote_generation_ != request.remote_generation) return "the remote endpoint changed";
  if (part_.id != request.document) return "the part was replaced";
  // A request taken at revision 3 when the part is now at 4 gives "the part changed (revision 3 is
  // now 4)".
  if (part_.revision != request.part_revision) {
    return fmt::format("the part changed (revision {} is now {})", request.part_revision,
                       part_.revision);
  }
  const auto* operation = std::get_if<jobs::Operation>(&part_operation());
  // An operation that can no longer be built also counts as changed, so the pointer is tested
  // before it is used.
  if (operation == nullptr || operation_changed(*operation, request.operation)) {
    return "the part's dimensions changed";
  }
  const auto* connected = std::get_if<remote::Connected>(&remote_.connection);
  if (connected == nullptr) return "the remote worker is no longer connected";
  // A new Connect may have pinned another worker while the setting was read. The job must not go
  // to a target the user did not ask for.
  if (!(connected->target == request.pinned_target)) return "the pinned target changed";
  if (remote_job_runs()) return "a remote rebuild is already running";
  return std::nullopt;
}

// An outdated request gives an empty phase, which is unequal to asking_user, so its question
// counts as closed even before it is withdrawn.
bool Session::remote_question_open() const {
  return remote_request_phase() == RemoteRequestPhase::asking_user;
}

std::optional<RemoteRequestPhase> Session::remote_request_phase() const {
  if (!remote_request_ || remote_request_invalid_reason(*remote_request_)) return std::nullopt;
  return remote_request_->phase;
}

// The kept reason is cleared before the text is formed, so callers must pass a string of their own
// and not a reference to kept_supersede_reason_.
std::string Session::withdraw_remote_request(const RemoteRebuildRequest& request,
                                             const std::string& reason) {
  kept_supersede_reason_.reset();
  std::string text = fmt::format("The remote rebuild of revision {} was withdrawn: {}. Nothing was sent.",
                                 request.part_revision, reason);
  log(EventKind::info, std::nullopt, text);
  // After a change of part the log alone records the withdrawal; the status line would speak of a
  // part that is no longer open.
  if (request.document == part_.id) set_status_notice(text);
  return text;
}

bool Session::answer_remote_compute_question(RemoteComputeAnswer answer) {
  if (!remote_question_open()) return false;
  // Empties remote_request_ whatever the answer is. Just the allow branch puts the request back;
  // on the other paths it ends here.
  RemoteRebuildRequest request = std::move(*std::exchange(remote_request_, std::nullopt));
  // Leaving the question open stores nothing, so the setting stays undecided and the next rebuild
  // asks again.
  if (answer != RemoteComputeAnswer::allow && answer != RemoteComputeAnswer::local_only) {
    kept_supersede_reason_.reset();
    std::string text = "Remote compute is still not chosen for this account; nothing was sent.";
    log(EventKind::info, std::nullopt, text);
    set_status_notice(std::move(text));
    return true;
  }
  const ComputeAccess choice = answer == RemoteComputeAnswer::allow ? ComputeAccess::allow_remote
                                                                    : ComputeAccess::local_only;
  // The question is shown after undecided was read, so that is the value the store expects to
  // replace. The reply may still say that the choice was not stored.
  const std::uint64_t number = account_.send_store(ComputeAccess::undecided, choice);
  // The snapshot lets the reply's handler tell whether a status notice would still fit what is on
  // screen.
  account_requests_.emplace(number, purposes::RemoteRebuildStore{context_snapshot(), choice});
  if (answer == RemoteComputeAnswer::allow) {
    // The request now waits for the reply to the store and not for a read. Number and phase have
    // to change together, since handle_rebuild_store tests both.
    request.account_request = number;
    request.phase = RemoteRequestPhase::storing_choice;
    remote_request_ = std::move(request);
  }
  return true;
}

// Takes either decided value, allow_remote too. What local_only adds is that a running remote job
// is stopped first.
std::expected<void, std::string> Session::set_remote_compute_local_only(ComputeAccess choice) {
  if (choice == ComputeAccess::undecided) {
    return std::unexpected("A choice can be changed, not unmade.");
  }
  const auto* known = std::get_if<SettingKnown>(&remote_setting_);
  if (known == nullptr) {
    // Without a known setting there is no expected value to hand to the store, so the call asks
    // for a fresh read and has the user try again.
    account_requests_.emplace(account_.send_load(), purposes::RefreshSetting{});
    return std::unexpected(
        "The current setting is not known yet; it is being read again. Try once it shows.");
  }
  // Copied out of the variant, so the calls below do not depend on a pointer into remote_setting_.
  const ComputeAccess expected = known->access;
  if (choice == ComputeAccess::local_only && remote_job_runs()) {
    // Copied before the job is retired, as the pending job that holds it goes away with the next
    // call.
    const jobs::Stamp stamp = pending_job_->job.stamp;
    (void)retire_pending_job("remote compute was set to local only");
    note_remote_job_stopped(stamp, "Remote compute set to local only");
  }
  supersede_local("the remote compute setting was changed");
  account_requests_.emplace(account_.send_store(expected, choice), purposes::StoreChoice{choice});
  return {};
}

std::optional<jobs::Stamp> Session::cancel_pending_job() {
  if (!pending_job_) return std::nullopt;
  // Read before retire_pending_job, which clears the pending job; the route decides below which
  // kind of notice follows.
  const JobRoute route = pending_job_->route;
  std::optional<jobs::Stamp> retired = retire_pending_job("cancelled by the user");
  if (!retired) return std::nullopt;
  std::string text = fmt::format(
      "Cancelled {} (job revision {}). Your edit is kept; the result stays stale until you "
      "rebuild.",
      retired->request, retired->revision);
  // The text is logged before the local branch moves it into the notice. For a remote job the
  // notice or status line comes from note_remote_job_stopped.
  log(EventKind::cancelled, retired->request, text);
  if (route == JobRoute::remote) {
    note_remote_job_stopped(*retired, "Remote rebuild cancelled");
  } else {
    notice_ = Attention{part_.id,
                        fmt::format("Cancelled: revision {} has no result", part_.revision),
                        std::move(text),
                        {AttentionAction::rebuild},
                        part_.revision};
  }
  return retired;
}

void Session::hold_account_requests(bool hold) {
  if (hold) {
    account_.hold_requests();
    return;
  }
  // Releasing takes the held requests out first and then sends them one by one, in the order in
  // which they are returned.
  for (const remote::AccountRequest& request : account_.take_held_requests())
    account_.send_now(request);
}

// True while the last remote job was made for this part at this revision and has not been
// answered. An edit that raises the revision ends it.
bool Session::last_remote_job_current() const {
  return last_remote_job_ && last_remote_job_->job.stamp.document == part_.id &&
         last_remote_job_->part_revision == part_.revision &&
         last_remote_job_->delivery != RemoteDelivery::answered;
}

// Logs the refusal, raises a notice that offers Connect, and returns the short summary. It does
// not touch the slot or the connection, so the caller has to settle those.
std::string Session::explain_refused_remote(const remote::RemoteEndpoint& endpoint,
                                            std::uint64_t revision, const WorkerError& error) {
  // Decides what the user is told is kept: a local result for the current revision is named as
  // valid, otherwise the text speaks of the last good result.
  const bool local_current = displayed_ && displayed_->stamp.document == part_.id &&
                             displayed_->part_revision == part_.revision;
  std::string summary =
      fmt::format("Remote rebuild not sent: {}", remote::compute_error_short_text(endpoint, error));
  const std::string kept =
      local_current
          ? fmt::format("Your edits are kept and the local result for revision {} stays valid.",
                        revision)
          : std::string("Your edits and the last good result are kept.");
  std::string detail = fmt::format(
      "Revision {} was not sent to {}. {} {} Nothing ran on this computer instead. Connect again "
      "or Cancel.",
      revision, remote::endpoint_label(endpoint), remote::compute_error_long_text(endpoint, error),
      kept);
  log(EventKind::rejected, std::nullopt, detail);
  notice_ = Attention{part_.id,
                      summary,
                      std::move(detail),
                      {AttentionAction::connect, AttentionAction::dismiss},
                      revision};
  return summary;
}

// Sends the reply on by the purpose filed with its number. The handlers check for themselves
// whether the request behind it still stands.
void Session::handle_account_reply(const remote::AccountReply& reply,
                                   AccountRequestPurpose purpose) {
  if (const auto* choice = std::get_if<purposes::StoreChoice>(&purpose)) {
    handle_store_choice(reply, choice->choice);
  } else if (const auto* store = std::get_if<purposes::RemoteRebuildStore>(&purpose)) {
    handle_rebuild_store(reply, *store);
  } else if (std::holds_alternative<purposes::RemoteRebuildRead>(purpose)) {
    handle_rebuild_read(reply);
  } else if (const auto* blocked = std::get_if<purposes::ExplainBlocked>(&purpose)) {
    handle_explain_blocked(reply, *blocked);
  }
  // RefreshSetting: the setting was already updated.
}

void Session::handle_store_choice(const remote::AccountReply& reply, ComputeAccess choice) {
  std::string text;
  // Three outcomes: the choice was stored; it was not, but the present value is known; or the
  // setting cannot be read, and the error is shown.
  if (stored_ok(reply)) {
    text = fmt::format("Remote compute for this account is now {}.", compute_access_text(choice));
  } else if (reply.current) {
    text = fmt::format(
        "The remote compute setting was not changed: it is {} (it was changed elsewhere, or could "
        "not be written).",
        compute_access_text(*reply.current));
  } else {
    text = fmt::format(
        "The remote compute setting could not be changed or read ({}). Remote compute is not "
        "allowed while it cannot be read.",
        reply.current.error());
  }
  log(EventKind::info, std::nullopt, text);
  set_status_notice(std::move(text));
}

void Session::handle_rebuild_store(const remote::AccountReply& reply,
                                   const purposes::RemoteRebuildStore& store) {
  // Worked out once, before the number and phase are changed below. False if the request was
  // withdrawn or replaced, or if the answer was local only.
  const bool waiting = remote_request_ && remote_request_->account_request == reply.number &&
                       remote_request_->phase == RemoteRequestPhase::storing_choice;
  if (stored_ok(reply)) {
    std::string text = fmt::format(
        "Remote compute for this account: {}. Change it any time with Remote compute setting\u2026.",
        compute_access_text(store.choice));
    log(EventKind::info, std::nullopt, text);
    // An allowed choice gets no status notice here, as the rebuild may still go on. Local only
    // ends it, so the notice adds that nothing was sent.
    if (store.choice == ComputeAccess::local_only && context_unchanged(store.snapshot)) {
      set_status_notice(fmt::format("{} Nothing was sent.", text));
    }
    if (waiting) {
      // The stored answer is read back before anything is sent.
      const std::uint64_t number = account_.send_load();
      // The second read has a new number, and the request goes back to reading_setting.
      // handle_rebuild_read then checks it again, so the job depends on the value read back and
      // not on the answer given.
      account_requests_.emplace(number, purposes::RemoteRebuildRead{});
      remote_request_->account_request = number;
      remote_request_->phase = RemoteRequestPhase::reading_setting;
    }
    return;
  }
  // A failed store ends the waiting request. If it were left, its storing_choice phase would block
  // further requests, with no reply to move it on.
  if (waiting) remote_request_.reset();
  std::string text =
      reply.current
          ? fmt::format(
                "Your choice was not stored: the account's setting is {} (it was changed "
                "elsewhere, or could not be written). Nothing was sent.",
                compute_access_text(*reply.current))
          : fmt::format(
                "Your choice was not stored and the setting cannot be read ({}). Nothing was sent.",
                reply.current.error());
  log(EventKind::info, std::nullopt, text);
  if (context_unchanged(store.snapshot)) set_status_notice(std::move(text));
}

void Session::handle_rebuild_read(const remote::AccountReply& reply) {
  // A reply for a request that has gone, or that now waits for another number, is dropped without
  // a message.
  if (!remote_request_ || remote_request_->account_request != reply.number ||
      remote_request_->phase != RemoteRequestPhase::reading_setting) {
    return;
  }
  // Taken out of the member first, so that the paths below end the request unless they put it
  // back. The undecided case is the one that does.
  RemoteRebuildRequest request = std::move(*std::exchange(remote_request_, std::nullopt));
  // The part, the endpoint or the connection may have changed while the reply was on its way, so
  // the request is checked again before its answer is used.
  if (auto reason = remote_request_invalid_reason(request)) {
    (void)withdraw_remote_request(request, *reason);
    return;
  }
  // Has to come before the switch, which dereferences the value.
  if (!reply.current) {
    std::string text = fmt::format(
        "The account's remote compute setting could not be read ({}), so nothing was sent: an "
        "unreadable setting never allows remote compute. Check the setting, then try again.",
        reply.current.error());
    log(EventKind::rejected, std::nullopt, text);
    notice_ = Attention{part_.id,
                        "Remote compute setting unreadable: nothing was sent",
                        std::move(text),
                        {AttentionAction::change_setting, AttentionAction::dismiss},
                        request.part_revision};
    return;
  }
  switch (*reply.current) {
    case ComputeAccess::undecided:
      // Putting the request back in this phase is what opens the question;
      // answer_remote_compute_question takes it from here.
      request.phase = RemoteRequestPhase::asking_user;
      remote_request_ = std::move(request);
      return;
    case ComputeAccess::local_only: {
      std::string text = fmt::format(
          "Remote compute is set to local only for this account, so nothing was sent to {}. To "
          "change it, use Remote compute setting\u2026 (in the status bar, or search for it).",
          remote::endpoint_label(request.pinned_endpoint));
      log(EventKind::info, std::nullopt, text);
      notice_ = Attention{part_.id,
                          "Remote compute is local only: nothing was sent",
                          std::move(text),
                          {AttentionAction::change_setting, AttentionAction::dismiss},
                          request.part_revision};
      return;
    }
    case ComputeAccess::allow_remote: submit_remote(std::move(request)); return;
  }
}

// The last step: builds the job, claims the slot, hands the job to the route and records it as
// pending. A failure on the way leaves no pending remote job behind.
void Session::submit_remote(RemoteRebuildRequest request) {
  kept_supersede_reason_.reset();
  const std::uint64_t r = request.part_revision;
  // Asked again with the route as it is now, since the first check was made before the setting was
  // read. It must come before the operation is moved into the job.
  if (auto unserved = unserved_on(request.operation, remote_route_or_null(remote_),
                                  remote::endpoint_label(request.pinned_endpoint))) {
    (void)show_feature_problem(std::move(*unserved), r);
    return;
  }
  if (!has_built_features(part_.content) &&
      request.operation.kind() == jobs::OperationKind::profile &&
      remote_refuses_profiles(remote_)) {
    Attention attention = profile_refusal_notice(request.document, r,
                                                 remote::endpoint_label(request.pinned_endpoint));
    log(EventKind::rejected, std::nullopt, attention.detail);
    notice_ = std::move(attention);
    return;
  }
  (void)retire_pending_job("superseded by a remote rebuild");
  using client::ComputeRoute;
  // Both branches are wrapped in ComputeRoute because the conditional operator needs a common
  // type, and Simulated and Remote are different ones.
  ComputeRoute route =
      remote_.simulated()
          ? ComputeRoute(ComputeRoute::Simulated{})
          : ComputeRoute(ComputeRoute::Remote{remote::endpoint_label(remote_.endpoint)});
  // Raised before the job is built, so a job that is refused later still uses up its number and
  // the next one gets a higher one.
  ++job_counter_;
  std::string request_id = ids_.next_request_id();
  auto built = jobs::build_job(request.document, job_counter_, std::move(request_id),
                               request.pinned_target, std::move(request.operation));
  if (!built) {
    (void)explain_refused_remote(request.pinned_endpoint, r, client::protocol_error(built.error()));
    return;
  }
  jobs::Job job = std::move(*built);
  // A refusal at this point took no slot, so there is nothing to release.
  if (const auto refused = slot_.submit(job)) {
    (void)explain_refused_remote(request.pinned_endpoint, r, client::protocol_error(*refused));
    return;
  }
  // A missing route is treated as a worker that was not probed. That error is among those that
  // drop the pin, so the user is led back to Connect.
  auto sent = remote_.route ? remote_.route->submit(job)
                            : std::expected<void, WorkerError>(
                                  std::unexpected(WorkerError{WorkerErrorKind::not_probed}));
  if (!sent) {
    // The slot accepted the job above, so it has to be released for a job that was not sent;
    // otherwise it would still count as running.
    slot_.finish(job.stamp);
    if (drops_the_pin(sent.error())) remote_.connection = remote::NotConnected{};
    (void)explain_refused_remote(request.pinned_endpoint, r, sent.error());
    return;
  }
  // Raised once the route has taken the job, in the same way as connect_remote counts a started
  // probe.
  ++remote_contacts_;
  // A reference into job, valid for the log line; job is moved into pending_job_ further down, so
  // the stamp must not be used after that.
  const jobs::Stamp& stamp = job.stamp;
  log(EventKind::queued, stamp.request,
      fmt::format("{} · document {} · revision {} · job revision {} · digest {} · evaluator {} · "
                  "queued for {} (remote compute allowed for this account; the client checks the "
                  "setting again before it starts ssh): {}.",
                  stamp.request, stamp.document, r, stamp.revision, short_digest(stamp.input_sha256),
                  request.pinned_target.evaluator, compute_route_label(route),
                  operation_summary_text(job)));
  // Holds a copy of the job, because the original goes to pending_job_. It stays as the record for
  // last_remote_job_current with the state not_answered.
  last_remote_job_ = RemoteJobRecord{job, request.pinned_endpoint, r, ComputeAccess::allow_remote,
                                     RemoteDelivery::not_answered};
  // The details of the displayed result belong to the job that produced it; a newer remote job
  // shows its own only once its result is displayed.
  shown_remote_job_.reset();
  pending_job_ = PendingJob{std::move(job), std::move(route), r,
                            now_ms_,        JobRoute::remote, ComputeAccess::allow_remote};
  notice_.reset();
}

void Session::handle_explain_blocked(const remote::AccountReply& reply,
                                     const purposes::ExplainBlocked& blocked) {
  const std::string& refused = blocked.refused.request;
  // The explanation had to wait for a read of the setting. If the context has moved on or a new
  // request is open, it is logged as ignored and must not replace a newer notice.
  if (!context_unchanged(blocked.snapshot) || remote_request_) {
    log(EventKind::ignored, refused,
        fmt::format("The explanation for refused request {} (part {}, revision {}) arrived after "
                    "the part, the remote worker or the jobs had changed; it was not shown.",
                    refused, blocked.snapshot.document, blocked.part_revision));
    return;
  }
  const std::string label = remote_.configured() ? remote::endpoint_label(remote_.endpoint)
                                                 : std::string("the remote worker");
  const std::string first = fmt::format(
      "{} was not sent: the account check refused it before ssh started, so no host was "
      "contacted and no job data was sent",
      refused);
  // Summary, detail and actions start empty, and each of the three branches below fills them in.
  Attention attention{blocked.snapshot.document, {}, {}, {}, blocked.part_revision};
  if (!reply.current) {
    attention.summary = "Remote compute setting unreadable: nothing was sent";
    attention.detail =
        fmt::format("{}. The account setting cannot be read ({}).", first, reply.current.error());
    // Both this case and the one where remote compute is not allowed lead to the setting. When it
    // is stored as allowed there is nothing to change there, so dismiss is the one action.
    attention.actions = {AttentionAction::change_setting, AttentionAction::dismiss};
  } else if (*reply.current == ComputeAccess::allow_remote) {
    attention.summary = "Could not confirm the account setting: nothing was sent";
    attention.detail = fmt::format(
        "{}. The setting could not be confirmed at launch ({}); it is stored as allowed. {} stays "
        "connected: try Rebuild on {} again.",
        first, blocked_reason(blocked.kind), label, label);
    attention.actions = {AttentionAction::dismiss};
  } else {
    attention.summary = "Remote compute is not allowed: nothing was sent";
    attention.detail = fmt::format(
        "{}. Remote compute is {} for this account (it was changed in another window). To change "
        "it, use Remote compute setting\u2026.",
        first, compute_access_text(*reply.current));
    attention.actions = {AttentionAction::change_setting, AttentionAction::dismiss};
  }
  log(EventKind::rejected, std::nullopt, attention.detail);
  // The copy has to be made before the next line moves the notice away.
  explanation_copy_ = attention;
  notice_ = std::move(attention);
}

// Covers just the phase in which no reply is awaited. In the two other phases a reply is still to
// come, and handle_rebuild_read makes the same check before anything is sent.
void Session::withdraw_stale_question() {
  if (!remote_request_ || remote_request_->phase != RemoteRequestPhase::asking_user) return;
  auto reason = remote_request_invalid_reason(*remote_request_);
  if (!reason) return;
  // The reason is a string of its own, so it stays usable after the request is moved out and the
  // kept reason is cleared.
  RemoteRebuildRequest request = std::move(*std::exchange(remote_request_, std::nullopt));
  (void)withdraw_remote_request(request, *reason);
}

}  // namespace hv::session
