/*
 * Drives the editing session of one part: it applies edits, keeps a computed model in step with
 * them, and reports progress and refusals through an event log and a notice. A change first drops
 * the cached operation, then retires the pending job, marks earlier local work as superseded and,
 * if the part can be computed, queues a new job. A job passes through the slot and the local
 * worker before it becomes the pending job. The periodic update call sets the clock and polls the
 * workers and the account thread, so replies are handled there and not when they arrive.
 */
#include "workbench/session/session.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "client/worker_error.hpp"
#include "compute/jobs/job_validation.hpp"
#include "workbench/session/rebuild_texts.hpp"
#include "workbench/session/remote/failure_texts.hpp"
#include "workbench/sketch/turned.hpp"

namespace hv::session {
namespace {

using client::WorkerError;
using client::WorkerErrorKind;
using ui::EventKind;

// Stands for the local worker where the error text functions ask for an endpoint.
const remote::RemoteEndpoint kLocalWorker = remote::NoRemote{};

// The failure is compared only for protocol errors; for other kinds the answer is false whatever
// it holds.
bool is_wrong_worker(const WorkerError& e) {
  return e.kind == WorkerErrorKind::protocol && e.failure == profiles::JobError::wrong_worker;
}

// The errors after which the local worker needs a fresh probe before anything is sent.
bool needs_reprobe(const WorkerError& e) {
  // A busy error gives false, so a worker that is merely occupied is not probed again. A protocol
  // error counts only when it names the wrong worker.
  return e.kind == WorkerErrorKind::invalid_settings || e.kind == WorkerErrorKind::not_probed ||
         e.kind == WorkerErrorKind::not_found || e.kind == WorkerErrorKind::launch ||
         is_wrong_worker(e);
}

}  // namespace

// The final std::get relies on the three returns above: it throws for a state that is not
// ProbeUnavailable, so a new kind of state needs its own branch before it.
std::string probe_state_text(const ProbeState& state) {
  if (std::holds_alternative<ProbeNotProbed>(state)) return "not probed";
  if (std::holds_alternative<ProbeProbing>(state)) return "probing";
  if (const auto* ready = std::get_if<ProbeReady>(&state))
    return remote::target_label(ready->target);
  return fmt::format(
      "unavailable ({})",
      remote::compute_error_short_text(kLocalWorker, std::get<ProbeUnavailable>(state).error));
}

// The slot reads the document ID in the initializer list, so the string may be moved into the part
// only in the body.
Session::Session(IdSource ids, std::unique_ptr<client::ComputeWorker> local,
                 remote::RemoteTarget remote_target, remote::AccountThread account,
                 std::string document)
    : remote_(std::move(remote_target)),
      ids_(std::move(ids)),
      local_(std::move(local)),
      account_(std::move(account)),
      slot_(document) {
  part_.id = std::move(document);
}

// Fails only when the account thread cannot start. The document ID is drawn before ids is moved
// into the session, and the session is built with an empty remote target; a configured one is
// applied last, once the log, the local probe and the first account load are under way.
std::expected<Session, std::string> Session::start(IdSource ids,
                                                   std::unique_ptr<client::ComputeWorker> local,
                                                   remote::RemoteTarget remote_target,
                                                   client::AccountStore account) {
  std::string document = ids.next_document_id();
  auto thread = remote::start_account_thread(std::move(account));
  if (!thread) return std::unexpected(std::string(kAccountThreadFailure));
  Session s(std::move(ids), std::move(local), remote::RemoteTarget{}, std::move(*thread),
            std::move(document));
  s.log(EventKind::info, std::nullopt, fmt::format("New part {} at revision 0.", s.part_.id));
  s.probe_local(false);
  const std::uint64_t number = s.account_.send_load();
  // The reply is matched by this number in update. Filing it after sending is early enough,
  // because replies are taken only when update polls.
  s.account_requests_.emplace(number, purposes::RefreshSetting{});
  if (remote_target.configured()) s.configure_remote(std::move(remote_target));
  return s;
}

// The callback is also kept in the session, so that a remote route set later can be given it by
// set_remote_route.
void Session::set_wake(std::function<void()> wake) {
  wake_ = std::move(wake);
  local_->set_wake(wake_);
  account_.set_wake(wake_);
  if (remote_.route) remote_.route->set_wake(wake_);
}

// A null route is accepted and leaves the session without one.
void Session::set_remote_route(std::unique_ptr<client::ComputeWorker> route) {
  remote_.route = std::move(route);
  if (remote_.route) remote_.route->set_wake(wake_);
}

void Session::log_event(EventKind kind, std::string message) {
  log(kind, std::nullopt, std::move(message));
}

// Events carry the time of the latest update call, not the moment of logging, so several events
// between two updates share one time.
void Session::log(EventKind kind, std::optional<std::string> detail, std::string message) {
  event_log_.push_activity(now_ms_, kind, std::move(detail), std::move(message));
}

// Changes to the content must go through here, because the cached operation is derived from it. Do
// not call part_operation while still changing the part through the returned reference: it would
// fill the cache from a half-changed part, and nothing would clear it.
sketch::PartDocument& Session::part_for_change() {
  operation_.reset();
  feature_problem_.reset();
  return part_;
}

// The texts are formatted before the problem is moved into its field, since they read it. Returns
// the notice's summary for the caller to pass on as its error.
std::string Session::show_feature_problem(FeatureBuildError problem, std::uint64_t revision) {
  Attention attention{part_.id,
                      fmt::format("Revision {} not computed: {} cannot be built", revision,
                                  problem.feature),
                      fmt::format("{} Your edits and the last good model are kept.",
                                  problem.sentence),
                      {AttentionAction::dismiss},
                      revision};
  feature_problem_ = std::move(problem);
  return show_refusal(EventKind::rejected, std::move(attention));
}

// Returns a problem only if the part has built features and the operation maps to a plan kind the
// route does not serve. A null route serves nothing.
std::optional<FeatureBuildError> Session::unserved_on(const jobs::Operation& operation,
                                                   const client::ComputeWorker* route,
                                                   std::string_view worker) const {
  if (!has_built_features(part_.content)) return std::nullopt;
  const std::optional<jobs::PlanKind> kind = plan_kind_of(operation.kind());
  const auto served = [route](jobs::PlanKind k) {
    return route != nullptr && route_serves(*route, k);
  };
  if (!kind || served(*kind)) return std::nullopt;
  const sketch::SketchProfile profile =
      sketch::sketch_profile(part_.content.sketch, part_.content.extrusion->depth_nm);
  return unserved_problem(part_.content, profile, served, worker);
}

// Computed on first use and cached until part_for_change clears it. The reference points into the
// cache, so it must not be kept across a change to the part.
const PartOperation& Session::part_operation() const {
  if (!operation_) operation_ = operation_for_part(part_.content);
  return *operation_;
}

// The slot is made anew so that it and the part carry the same ID. Callers retire the pending job
// first, because retiring releases its stamp in the old slot.
void Session::reset_document(std::string document_id) {
  part_.id = std::move(document_id);
  slot_ = jobs::JobSlot(part_.id);
}

// A rebuild started by the lifecycle reports its own refusals; its result is not needed.
void Session::rebuild_dropping_result() { (void)rebuild_local(); }

void Session::new_part() {
  (void)retire_pending_job("its document was closed");
  supersede_local("the part was closed");
  // Replacing the document also wipes its ID, so reset_document has to come after this.
  part_for_change() = sketch::PartDocument{};
  reset_document(ids_.next_document_id());
  displayed_.reset();
  notice_.reset();
  log(EventKind::info, std::nullopt, fmt::format("New part {} at revision 0.", part_.id));
}

// Closes the old part before replacing it and rebuilds at the stored revision if the new content
// can be computed. The displayed model is dropped, as it belongs to the old part.
void Session::open_part(std::string document_id, std::uint64_t revision, sketch::Content content) {
  (void)retire_pending_job("its document was closed");
  supersede_local("another part was opened");
  sketch::PartDocument& part = part_for_change();
  part = sketch::PartDocument{};
  // Read before content is moved on the next line.
  part.entity_number_floor = content.sketch.last_id;
  part.content = std::move(content);
  part.revision = revision;
  reset_document(std::move(document_id));
  displayed_.reset();
  notice_.reset();
  log(EventKind::info, std::nullopt,
      fmt::format("Opened part {} at revision {}.", part_.id, part_.revision));
  if (computable()) rebuild_dropping_result();
}

// Content, revision and displayed model stay; only the ID changes. The displayed stamp still names
// the old document, so result_status stops returning 1 until a result for the new ID is shown.
void Session::part_saved_as_copy(std::string document_id) {
  const std::string old_id = part_.id;
  (void)retire_pending_job("the part was saved as a copy with a new ID");
  supersede_local("the part was saved as a copy with a new part ID");
  reset_document(std::move(document_id));
  notice_.reset();
  log(EventKind::info, std::nullopt,
      fmt::format("Part {} is now {} (Save As gave it a new ID).", old_id, part_.id));
  if (computable()) rebuild_dropping_result();
}

// The session's part and its note, for the typed dimensions of the sketch folder.
class Session::DimensionHost final : public sketch::PartEditHost {
 public:
  explicit DimensionHost(Session& session) : session_(session) {}
  // Goes through part_for_change, so a typed dimension drops the cached operation as the other
  // edits do.
  sketch::PartDocument& document() override { return session_.part_for_change(); }
  void note_part_edited(const std::optional<sketch::AcceptedEdit>& record) override {
    session_.note_part_edited(record);
  }

 private:
  Session& session_;
};

// Tries the edit, sketch and dimension cases in turn; what is left is a history step, where
// anything but Undo means Redo. A rejected edit is returned without a log line or rebuild.
sketch::PartEditResult Session::edit(PartEdit change) {
  if (const auto* part_edit = std::get_if<sketch::PartEdit>(&change)) {
    sketch::PartEditResult result = sketch::edit_part(part_for_change(), *part_edit);
    if (result) note_part_edited(*result);
    return result;
  }
  if (auto* exit = std::get_if<edits::ExitSketch>(&change)) {
    sketch::PartEditResult result =
        sketch::replace_part_sketch(part_for_change(), std::move(exit->sketch), exit->snapshots);
    if (result) note_part_edited(*result);
    return result;
  }
  if (const auto* typed = std::get_if<edits::TypedDimension>(&change)) {
    DimensionHost host(*this);
    // The host gets the accepted edit through note_part_edited, so it must not be noted again
    // here.
    return sketch::set_part_dimension_text(host, typed->dimension, typed->text);
  }
  return step_history(std::holds_alternative<edits::Undo>(change));
}

// An empty record means that there is nothing to note, so a running job is left alone. The edit is
// logged before on_part_changed so that its line precedes those of the rebuild.
void Session::note_part_edited(const std::optional<sketch::AcceptedEdit>& edit) {
  if (!edit) return;
  log(EventKind::edit, std::nullopt, fmt::format("{} (revision {}).", edit->label, edit->revision));
  if (part_.outline_notice) log(EventKind::info, std::nullopt, *part_.outline_notice);
  on_part_changed("you edited the part");
}

// With nothing to undo or redo the result is a success holding no edit, not an error, and no job
// is retired. The label is moved out only after the log line has used it.
sketch::PartEditResult Session::step_history(bool undo) {
  sketch::PartDocument& part = part_for_change();
  auto label = undo ? sketch::undo_part_edit(part) : sketch::redo_part_edit(part);
  if (!label) return std::optional<sketch::AcceptedEdit>{};
  log(EventKind::edit, std::nullopt,
      fmt::format("{}: {} (new revision {}).", undo ? "Undo" : "Redo", *label, part_.revision));
  on_part_changed(undo ? "you used Undo" : "you used Redo");
  return std::optional<sketch::AcceptedEdit>{
      sketch::AcceptedEdit{std::move(*label), part_.revision}};
}

void Session::on_part_changed(const std::string& reason) {
  (void)retire_pending_job(fmt::format("superseded by revision {}", part_.revision));
  supersede_local(reason);
  if (computable()) {
    rebuild_dropping_result();
  } else {
    // No rebuild follows here to replace an old refusal, so the notice is cleared directly.
    notice_.reset();
  }
}

// The generation is part of the context snapshot, so raising it makes earlier snapshots compare as
// changed.
void Session::supersede_local(const std::string& reason) {
  ++supersede_generation_;
  // The first reason wins while a remote request is open; later ones do not overwrite it.
  if (remote_request_ && !kept_supersede_reason_) kept_supersede_reason_ = reason;
  std::optional<Attention> copy = std::exchange(explanation_copy_, std::nullopt);
  // The notice goes only if it still equals the remembered explanation. A different notice shown
  // since then stays, though the remembered copy is dropped either way.
  if (copy && notice_ && *notice_ == *copy) {
    notice_.reset();
    log(EventKind::info, std::nullopt,
        fmt::format("The explanation of an earlier refused request was cleared: {}.", reason));
  }
}

// Takes the job out first, so a second call finds none, logs nothing and returns nullopt.
// Otherwise it frees the slot, tells the worker on the job's own route and returns the stamp.
std::optional<jobs::Stamp> Session::retire_pending_job(const std::string& reason) {
  std::optional<PendingJob> job = std::exchange(pending_job_, std::nullopt);
  if (!job) return std::nullopt;
  const jobs::Stamp& stamp = job->job.stamp;
  slot_.finish(stamp);
  if (job->route == JobRoute::remote) {
    if (remote_.route) (void)remote_.route->retire(stamp);
    // Only the same job, still unanswered, becomes effect_not_known; a delivery state already
    // settled is kept.
    if (last_remote_job_ && last_remote_job_->job.stamp == stamp &&
        last_remote_job_->delivery == RemoteDelivery::not_answered) {
      last_remote_job_->delivery = RemoteDelivery::effect_not_known;
    }
  } else {
    (void)local_->retire(stamp);
  }
  log(EventKind::info, stamp.request,
      fmt::format("Retired {} (job revision {}) on {}: {}. A reply for it will be ignored.",
                  stamp.request, stamp.revision, compute_route_label(job->compute_route), reason));
  return stamp;
}

// The summary is copied before the attention is moved into the notice. The kind affects the log
// line only.
std::string Session::show_refusal(EventKind kind, Attention attention) {
  log(kind, std::nullopt, attention.detail);
  std::string summary = attention.summary;
  notice_ = std::move(attention);
  return summary;
}

std::string Session::rebuild_refusal_text(std::uint64_t revision, const WorkerError& error) {
  return show_refusal(EventKind::rejected,
                      local_refusal_notice(part_.id, revision, error, needs_reprobe(error)));
}

std::optional<std::string> Session::draft_status_text() const {
  // The qualifier is needed: the plain name would find this member function and not the free one.
  return session::draft_status_text(part_.content, part_operation());
}

// Queues a job for the current revision or returns the reason why not. Refusals that come from the
// part itself return before the pending job is retired; later checks run with it already retired.
// The job becomes pending only after both the slot and the worker have accepted it.
std::expected<jobs::Stamp, std::string> Session::rebuild_local() {
  const std::uint64_t r = part_.revision;
  const PartOperation& planned = part_operation();
  if (std::holds_alternative<NoSolid>(planned)) return std::unexpected("the part has no solid");
  if (const auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned)) {
    return std::unexpected(show_refusal(
        EventKind::info, not_computed_notice(part_.id, r, *problems, draft_status_text())));
  }
  if (const auto* problem = std::get_if<FeatureBuildError>(&planned)) {
    return std::unexpected(show_feature_problem(*problem, r));
  }
  // This is a copy: build_job takes its operation by move, and the cached one must remain for
  // later calls.
  jobs::Operation operation = std::get<jobs::Operation>(planned);
  const bool features = has_built_features(part_.content);

  const bool profile = operation.kind() == jobs::OperationKind::profile;
  // Applies only to a ready worker, so that one not yet probed gets the not-ready notice below.
  // Parts with built features are left to unserved_on, which names the feature.
  if (!features && profile && std::holds_alternative<ProbeReady>(probe_state_) &&
      !local_->serves_profile()) {
    (void)retire_pending_job("the local worker cannot extrude general profiles");
    return std::unexpected(
        show_refusal(EventKind::rejected, profile_refusal_notice(part_.id, r, "The local worker")));
  }

  (void)retire_pending_job("superseded by a new request");

  const auto* ready = std::get_if<ProbeReady>(&probe_state_);
  if (ready == nullptr) {
    return std::unexpected(show_refusal(EventKind::disconnected,
                                        local_worker_not_ready_notice(part_.id, r, probe_state_)));
  }
  const jobs::Target target = ready->target;
  if (auto unserved = unserved_on(operation, local_.get(), "the local worker")) {
    return std::unexpected(show_feature_problem(std::move(*unserved), r));
  }
  // Catches revolves that unserved_on let through, such as one in a part without built features.
  if (operation.kind() == jobs::OperationKind::revolve && !local_->serves_revolve()) {
    return std::unexpected(show_feature_problem(
        FeatureBuildError{std::string(sketch::kRevolveFeatureName),
                          "Revolve1 cannot be built: the local worker does not offer the revolve "
                          "operation."},
        r));
  }

  supersede_local("a newer job was queued for the local worker");
  // Counts jobs, not part revisions, which travel separately as r. Two rebuilds of revision 4 get
  // different numbers, such as 7 and 8, and a number is used up even if the job is then refused.
  ++job_counter_;
  std::string request = ids_.next_request_id();
  auto built =
      jobs::build_job(part_.id, job_counter_, std::move(request), target, std::move(operation));
  if (!built) return std::unexpected(rebuild_refusal_text(r, client::protocol_error(built.error())));
  jobs::Job job = std::move(*built);
  // The slot returns a value when it refuses and nothing when it accepts.
  if (const auto refused = slot_.submit(job)) {
    return std::unexpected(rebuild_refusal_text(r, client::protocol_error(*refused)));
  }
  if (auto sent = local_->submit(job); !sent) {
    // The slot has already accepted this job, so it must be released when the worker refuses it.
    slot_.finish(job.stamp);
    // These errors show that the last probe no longer holds. Dropping the ready state makes the
    // next rebuild stop at the not-ready notice.
    if (sent.error().kind == WorkerErrorKind::not_probed || is_wrong_worker(sent.error())) {
      probe_state_ = ProbeNotProbed{};
    }
    return std::unexpected(rebuild_refusal_text(r, sent.error()));
  }
  const client::ComputeRoute route = client::ComputeRoute::Local{};
  log(EventKind::queued, job.stamp.request, local_queued_line(job, r, route));
  // Copied before the job is moved into pending_job_.
  jobs::Stamp result = job.stamp;
  pending_job_ = PendingJob{std::move(job), route, r, now_ms_, JobRoute::local, std::nullopt};
  notice_.reset();
  return result;
}

// With the flag set this connects the remote instead and leaves the local probe state alone.
void Session::probe_local(bool remote_flag) {
  if (remote_flag) {
    if (auto refusal = connect_remote()) log(EventKind::info, std::nullopt, std::move(*refusal));
    return;
  }
  auto started = local_->start_probe();
  if (started) {
    probe_state_ = ProbeProbing{};
  } else if (started.error().kind == WorkerErrorKind::busy) {
    // The probe state is kept: a busy worker that was ready stays ready.
    log(EventKind::info, std::nullopt, "Local worker is busy; probe it again when it is idle.");
  } else {
    log(EventKind::disconnected, std::nullopt,
        fmt::format("Local worker probe could not start: {}",
                    remote::compute_error_long_text(kLocalWorker, started.error())));
    probe_state_ = ProbeUnavailable{started.error()};
  }
}

void Session::run_attention_action(AttentionAction action) {
  switch (action) {
    case AttentionAction::rebuild: rebuild_dropping_result(); break;
    case AttentionAction::re_probe: probe_local(false); break;
    case AttentionAction::connect:
      // Cleared before connecting, so that a notice posted by the attempt is not wiped.
      notice_.reset();
      probe_local(true);
      break;
    case AttentionAction::dismiss:
      notice_.reset();
      break;
    case AttentionAction::change_setting: break;  // the shell opens the setting
  }
}

bool Session::has_work_in_flight() const {
  if (account_.in_flight() > 0) return true;
  if (local_->running_for().has_value()) return true;
  if (!remote_.configured() || !remote_.route) return false;
  if (const remote::SimulatedRemote* simulated = remote_.simulated_remote()) {
    // A simulated reply can be waiting when no run is reported, so the queue counts as work too.
    return simulated->running_for().has_value() || simulated->reply_queued();
  }
  return remote_.route->running_for().has_value();
}

ContextSnapshot Session::context_snapshot() const {
  return ContextSnapshot{remote_.configured(),
                         remote_generation_,
                         part_.id,
                         displayed_ ? std::optional<jobs::Stamp>(displayed_->stamp) : std::nullopt,
                         part_.revision,
                         supersede_generation_,
                         job_counter_};
}

// The remote generation matters only if a remote is configured both then and now. With none
// configured, generations 2 and 5 are treated as equal.
bool Session::context_unchanged(const ContextSnapshot& snapshot) const {
  ContextSnapshot now = context_snapshot();
  if (!(now.remote_configured && snapshot.remote_configured)) {
    now.remote_generation = snapshot.remote_generation;
  }
  return now == snapshot;
}

// Returns 0 if the part cannot be computed, 1 if the displayed result is current, 2 if it is not
// but a job is pending, and 3 if none is. With revision 4 displayed and the part at 5, a pending
// job gives 2, and retiring it gives 3.
std::uint8_t Session::result_status() const {
  if (!computable()) return 0;
  if (displayed_ && displayed_->stamp.document == part_.id &&
      displayed_->part_revision == part_.revision) {
    return 1;
  }
  return pending_job_ ? 2 : 3;
}

// Asks the worker on the job's own route; a remote job whose route is gone gives nullopt.
std::optional<std::chrono::nanoseconds> Session::pending_job_running_for() const {
  if (!pending_job_) return std::nullopt;
  if (pending_job_->route == JobRoute::local) return local_->running_for();
  if (!remote_.configured() || !remote_.route) return std::nullopt;
  return remote_.route->running_for();
}

std::optional<std::chrono::nanoseconds> Session::probe_running_for() const {
  // The worker's running time does not tell a probe from a job, so the state decides.
  if (!std::holds_alternative<ProbeProbing>(probe_state_)) return std::nullopt;
  return local_->running_for();
}

void Session::update(std::uint64_t now_ms) {
  // Time never runs backwards: after 500, a call with 480 keeps 500.
  now_ms_ = std::max(now_ms_, now_ms);
  if (remote::SimulatedRemote* simulated = remote_.simulated_remote())
    simulated->advance_clock(now_ms_);
  while (auto event = local_->poll()) handle_worker_event(JobRoute::local, std::move(*event));
  // Runs after the simulated remote's clock has been advanced, so it sees the new time.
  drain_remote_route();
  while (auto reply = account_.poll_reply()) {
    // The setting is taken from every polled reply, even one whose number is not on file.
    if (reply->current) {
      remote_setting_ = SettingKnown{*reply->current};
    } else {
      remote_setting_ = SettingUnreadable{reply->current.error()};
    }
    const auto filed = account_requests_.find(reply->number);
    if (filed == account_requests_.end()) continue;
    // The purpose is moved out and its entry erased before the handler runs, so the handler may
    // file new requests without disturbing an iterator still in use.
    AccountRequestPurpose purpose = std::move(filed->second);
    account_requests_.erase(filed);
    handle_account_reply(*reply, std::move(purpose));
  }
  // Comes last so that it judges the question against the state left by all the replies above.
  withdraw_stale_question();
}

}  // namespace hv::session
