#include "workbench/session/session.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "client/worker_error.hpp"
#include "compute/job_validation.hpp"
#include "workbench/session/failure_texts.hpp"

namespace hv::session {
namespace {

using client::WorkerError;
using client::WorkerErrorKind;
using ui::EventKind;

const RemoteEndpoint kLocalWorker = NoRemote{};

bool is_wrong_worker(const WorkerError& e) {
  return e.kind == WorkerErrorKind::protocol && e.failure == compute::Failure::wrong_worker;
}

// The errors after which the local worker needs a fresh probe before anything is sent.
bool needs_reprobe(const WorkerError& e) {
  return e.kind == WorkerErrorKind::invalid_settings || e.kind == WorkerErrorKind::not_probed ||
         e.kind == WorkerErrorKind::not_found || e.kind == WorkerErrorKind::launch ||
         is_wrong_worker(e);
}

}  // namespace

std::string probe_state_text(const ProbeState& state) {
  if (std::holds_alternative<ProbeNotProbed>(state)) return "not probed";
  if (std::holds_alternative<ProbeProbing>(state)) return "probing";
  if (const auto* ready = std::get_if<ProbeReady>(&state)) return target_label(ready->target);
  return fmt::format("unavailable ({})", compute_error_short_text(
                                              kLocalWorker, std::get<ProbeUnavailable>(state).error));
}

Attention profile_refusal_notice(std::string document, std::uint64_t revision,
                                 std::string_view worker) {
  return Attention{
      std::move(document),
      fmt::format("Revision {} not sent: this worker cannot extrude general profiles", revision),
      fmt::format("Revision {} was not sent: {} does not offer the profile operation, so it cannot "
                  "extrude this sketch. Only a single rectangle at the origin can be computed by "
                  "such a worker; nothing is sent in this part's place. Use a worker built with "
                  "OW-040 or later.",
                  revision, worker),
      {AttentionAction::Dismiss},
      revision};
}

Session::Session(IdSource ids, std::unique_ptr<client::ComputeWorker> local,
                 RemoteTarget remote_target, AccountThread account, std::string document)
    : remote(std::move(remote_target)),
      ids_(std::move(ids)),
      local_(std::move(local)),
      account_(std::move(account)),
      slot_(document) {
  part.id = std::move(document);
}

std::expected<Session, std::string> Session::start(IdSource ids,
                                                   std::unique_ptr<client::ComputeWorker> local,
                                                   RemoteTarget remote, client::AccountStore account) {
  std::string document = ids.next_document_id();
  auto thread = start_account_thread(std::move(account));
  if (!thread) return std::unexpected(std::string(kAccountThreadFailure));
  Session s(std::move(ids), std::move(local), RemoteTarget{}, std::move(*thread),
            std::move(document));
  s.log(EventKind::info, std::nullopt, fmt::format("New part {} at revision 0.", s.part.id));
  s.probe_local(false);
  const std::uint64_t number = s.account_.send_load();
  s.account_requests_.emplace(number, purposes::RefreshSetting{});
  if (remote.configured()) s.configure_remote(std::move(remote));
  return s;
}

void Session::log(EventKind kind, std::optional<std::string> detail, std::string message) {
  event_log.push_activity(now_ms_, kind, std::move(detail), std::move(message));
}

void Session::reset_document(std::string document_id) {
  part.id = std::move(document_id);
  slot_ = compute::JobSlot(part.id);
}

// A rebuild started by the lifecycle reports its own refusals; its result is not needed.
void Session::rebuild_dropping_result() { (void)rebuild_local(); }

void Session::new_part() {
  (void)retire_pending_job("its document was closed");
  supersede_local("the part was closed");
  part = sketch::PartDocument{};
  reset_document(ids_.next_document_id());
  displayed.reset();
  notice.reset();
  log(EventKind::info, std::nullopt, fmt::format("New part {} at revision 0.", part.id));
}

void Session::open_part(std::string document_id, std::uint64_t revision, sketch::Content content) {
  (void)retire_pending_job("its document was closed");
  supersede_local("another part was opened");
  part = sketch::PartDocument{};
  part.entity_number_floor = content.sketch.last_id;
  part.content = std::move(content);
  part.revision = revision;
  reset_document(std::move(document_id));
  displayed.reset();
  notice.reset();
  log(EventKind::info, std::nullopt,
      fmt::format("Opened part {} at revision {}.", part.id, part.revision));
  if (computable()) rebuild_dropping_result();
}

void Session::part_saved_as_copy(std::string document_id) {
  const std::string old_id = part.id;
  (void)retire_pending_job("the part was saved as a copy with a new ID");
  supersede_local("the part was saved as a copy with a new part ID");
  reset_document(std::move(document_id));
  notice.reset();
  log(EventKind::info, std::nullopt,
      fmt::format("Part {} is now {} (Save As gave it a new ID).", old_id, part.id));
  if (computable()) rebuild_dropping_result();
}

void Session::note_part_edited(const std::optional<sketch::AcceptedEdit>& edit) {
  if (!edit) return;
  log(EventKind::edit, std::nullopt, fmt::format("{} (revision {}).", edit->label, edit->revision));
  if (part.outline_notice) log(EventKind::info, std::nullopt, *part.outline_notice);
  on_part_changed("you edited the part");
}

bool Session::note_undo() { return step_history(true); }
bool Session::note_redo() { return step_history(false); }

bool Session::step_history(bool undo) {
  const auto label = undo ? sketch::undo_part_edit(part) : sketch::redo_part_edit(part);
  if (!label) return false;
  log(EventKind::edit, std::nullopt,
      fmt::format("{}: {} (new revision {}).", undo ? "Undo" : "Redo", *label, part.revision));
  on_part_changed(undo ? "you used Undo" : "you used Redo");
  return true;
}

sketch::PartEditResult Session::apply_part_edit(const sketch::PartEdit& edit) {
  sketch::PartEditResult result = sketch::edit_part(part, edit);
  if (result) note_part_edited(*result);
  return result;
}

sketch::PartEditResult Session::apply_part_edit(sketch::PartSketch sketch) {
  sketch::PartEditResult result = sketch::replace_part_sketch(part, std::move(sketch), {});
  if (result) note_part_edited(*result);
  return result;
}

void Session::on_part_changed(const std::string& reason) {
  (void)retire_pending_job(fmt::format("superseded by revision {}", part.revision));
  supersede_local(reason);
  if (computable()) {
    rebuild_dropping_result();
  } else {
    notice.reset();
  }
}

void Session::supersede_local(const std::string& reason) {
  ++supersede_generation_;
  if (remote_request && !kept_supersede_reason) kept_supersede_reason = reason;
  std::optional<Attention> copy = std::exchange(explanation_copy, std::nullopt);
  if (copy && notice && *notice == *copy) {
    notice.reset();
    log(EventKind::info, std::nullopt,
        fmt::format("The explanation of an earlier refused request was cleared: {}.", reason));
  }
}

std::optional<compute::Stamp> Session::retire_pending_job(const std::string& reason) {
  std::optional<PendingJob> job = std::exchange(pending_job, std::nullopt);
  if (!job) return std::nullopt;
  const compute::Stamp& stamp = job->job.stamp;
  slot_.finish(stamp);
  if (job->route == JobRoute::remote) {
    if (remote.route) (void)remote.route->retire(stamp);
    if (last_remote_job && last_remote_job->job.stamp == stamp &&
        last_remote_job->delivery == RemoteDelivery::not_answered) {
      last_remote_job->delivery = RemoteDelivery::effect_not_known;
    }
  } else {
    (void)local_->retire(stamp);
  }
  log(EventKind::info, stamp.request,
      fmt::format("Retired {} (job revision {}) on {}: {}. A reply for it will be ignored.",
                  stamp.request, stamp.revision, compute_route_label(job->compute_route), reason));
  return stamp;
}

std::string Session::rebuild_refusal_text(std::uint64_t revision, const WorkerError& error) {
  const std::string short_text = compute_error_short_text(kLocalWorker, error);
  const std::string long_text = compute_error_long_text(kLocalWorker, error);
  Attention attention{part.id, {}, {}, {}, revision};
  if (needs_reprobe(error)) {
    attention.summary = fmt::format("Local worker not ready: {}", short_text);
    attention.detail = fmt::format(
        "Revision {} was not sent to the local worker. {} Re-probe the local worker, then "
        "Rebuild. Your edits and the last good model are kept.",
        revision, long_text);
    attention.actions = {AttentionAction::ReProbe};
  } else {
    attention.summary = fmt::format("Revision {} was not sent: local worker {}", revision, short_text);
    attention.detail = fmt::format(
        "Revision {} was not sent to the local worker. {} Your edits and the last good model are "
        "kept. Rebuild to send it again.",
        revision, long_text);
    attention.actions = {AttentionAction::Rebuild};
  }
  log(EventKind::rejected, std::nullopt, attention.detail);
  std::string summary = attention.summary;
  notice = std::move(attention);
  return summary;
}

std::expected<compute::Stamp, std::string> Session::rebuild_local() {
  const std::uint64_t r = part.revision;
  PartOperation planned = operation_for_part(part.content);
  if (std::holds_alternative<NoSolid>(planned)) return std::unexpected("the part has no solid");
  if (auto* problems = std::get_if<std::vector<sketch::SketchProblem>>(&planned)) {
    Attention attention{part.id, {}, {}, {AttentionAction::Dismiss}, r};
    if (auto draft = draft_status_text()) {
      attention.summary = fmt::format("Revision {} is a draft: not computed", r);
      attention.detail = fmt::format(
          "{} Revision {} keeps its positions and relations so it can be repaired. Any solid "
          "shown is from an earlier revision and is stale; a pending reply for it was retired.",
          *draft, r);
    } else {
      const std::uint8_t kind = problems->empty() ? 0 : problems->front().stage;
      attention.summary =
          kind >= 2   ? fmt::format("Revision {} not computed: valid, but not displayable by this version", r)
          : kind == 1 ? fmt::format("Revision {} not computed: the sketch geometry is invalid", r)
                      : fmt::format("Revision {} not computed: the sketch is not a closed profile yet", r);
      std::string messages;
      for (const auto& problem : *problems) {
        if (!messages.empty()) messages += ' ';
        messages += problem.message;
      }
      attention.detail = fmt::format("Nothing was sent. {}", messages);
    }
    log(EventKind::info, std::nullopt, attention.detail);
    std::string summary = attention.summary;
    notice = std::move(attention);
    return std::unexpected(std::move(summary));
  }
  compute::Operation operation = std::move(std::get<compute::Operation>(planned));

  const bool profile = operation.kind() == compute::OperationKind::profile;
  if (profile && std::holds_alternative<ProbeReady>(probe_state) && !local_->serves_profile()) {
    (void)retire_pending_job("the local worker cannot extrude general profiles");
    Attention attention = profile_refusal_notice(part.id, r, "The local worker");
    log(EventKind::rejected, std::nullopt, attention.detail);
    std::string summary = attention.summary;
    notice = std::move(attention);
    return std::unexpected(std::move(summary));
  }

  (void)retire_pending_job("superseded by a new request");

  const auto* ready = std::get_if<ProbeReady>(&probe_state);
  if (ready == nullptr) {
    Attention attention{part.id, {}, {}, {}, r};
    if (std::holds_alternative<ProbeProbing>(probe_state)) {
      attention.summary = "Local worker is still being checked";
      attention.detail = fmt::format(
          "Revision {} was not sent: the local worker is still being probed. Rebuild when it is "
          "ready.",
          r);
      attention.actions = {AttentionAction::Rebuild};
    } else if (const auto* unavailable = std::get_if<ProbeUnavailable>(&probe_state)) {
      attention.summary = fmt::format("Local worker unavailable: {}",
                                      compute_error_short_text(kLocalWorker, unavailable->error));
      attention.detail = fmt::format(
          "Revision {} was not sent: {} Nothing ran on the remote worker. Re-probe the local "
          "worker after fixing it, then Rebuild.",
          r, compute_error_long_text(kLocalWorker, unavailable->error));
      attention.actions = {AttentionAction::ReProbe};
    } else {
      attention.summary = "Local worker not probed";
      attention.detail = fmt::format(
          "Revision {} was not sent: the local worker has no valid probe. Re-probe the local "
          "worker, then Rebuild.",
          r);
      attention.actions = {AttentionAction::ReProbe};
    }
    log(EventKind::disconnected, std::nullopt, attention.detail);
    std::string summary = attention.summary;
    notice = std::move(attention);
    return std::unexpected(std::move(summary));
  }
  const compute::Target target = ready->target;

  supersede_local("a newer job was queued for the local worker");
  ++job_counter_;
  std::string request = ids_.next_request_id();
  auto built = compute::build_job(part.id, job_counter_, std::move(request), target,
                                  std::move(operation));
  if (!built) return std::unexpected(rebuild_refusal_text(r, client::protocol_error(built.error())));
  compute::Job job = std::move(*built);
  if (const auto refused = slot_.submit(job)) {
    return std::unexpected(rebuild_refusal_text(r, client::protocol_error(*refused)));
  }
  if (auto sent = local_->submit(job); !sent) {
    slot_.finish(job.stamp);
    if (sent.error().kind == WorkerErrorKind::not_probed || is_wrong_worker(sent.error())) {
      probe_state = ProbeNotProbed{};
    }
    return std::unexpected(rebuild_refusal_text(r, sent.error()));
  }
  const compute::Stamp& stamp = job.stamp;
  const client::ComputeRoute route = client::ComputeRoute::Local{};
  log(EventKind::queued, stamp.request,
      fmt::format("{} · document {} · revision {} · job revision {} · digest {} · evaluator {} · "
                  "queued for {}: {}.",
                  stamp.request, stamp.document, r, stamp.revision, short_digest(stamp.input_sha256),
                  target.evaluator, compute_route_label(route), operation_summary_text(job)));
  compute::Stamp result = stamp;
  pending_job = PendingJob{std::move(job), route, r, now_ms_, JobRoute::local, std::nullopt};
  notice.reset();
  return result;
}

void Session::probe_local(bool remote_flag) {
  if (remote_flag) {
    if (auto refusal = connect_remote()) log(EventKind::info, std::nullopt, std::move(*refusal));
    return;
  }
  auto started = local_->start_probe();
  if (started) {
    probe_state = ProbeProbing{};
  } else if (started.error().kind == WorkerErrorKind::busy) {
    log(EventKind::info, std::nullopt, "Local worker is busy; probe it again when it is idle.");
  } else {
    log(EventKind::disconnected, std::nullopt,
        fmt::format("Local worker probe could not start: {}",
                    compute_error_long_text(kLocalWorker, started.error())));
    probe_state = ProbeUnavailable{started.error()};
  }
}

void Session::run_attention_action(AttentionAction action) {
  switch (action) {
    case AttentionAction::Rebuild: rebuild_dropping_result(); break;
    case AttentionAction::ReProbe: probe_local(false); break;
    case AttentionAction::Connect:
      notice.reset();
      probe_local(true);
      break;
    case AttentionAction::Dismiss: notice.reset(); break;
    case AttentionAction::ChangeSetting: break;  // the shell opens the setting
  }
}

bool Session::has_work_in_flight() const {
  if (account_.in_flight() > 0) return true;
  if (local_->running_for().has_value()) return true;
  if (!remote.configured() || !remote.route) return false;
  if (const SimulatedRemote* simulated = remote.simulated_remote()) {
    return simulated->running_for().has_value() || simulated->reply_queued();
  }
  return remote.route->running_for().has_value();
}

ContextSnapshot Session::context_snapshot() const {
  return ContextSnapshot{remote.configured(),
                         remote_generation,
                         part.id,
                         displayed ? std::optional<compute::Stamp>(displayed->stamp) : std::nullopt,
                         part.revision,
                         supersede_generation_,
                         job_counter_};
}

bool Session::context_unchanged(const ContextSnapshot& snapshot) const {
  ContextSnapshot now = context_snapshot();
  if (!(now.remote_configured && snapshot.remote_configured)) {
    now.remote_generation = snapshot.remote_generation;
  }
  return now == snapshot;
}

std::uint8_t Session::result_status() const {
  if (!computable()) return 0;
  if (displayed && displayed->stamp.document == part.id && displayed->part_revision == part.revision) {
    return 1;
  }
  return pending_job ? 2 : 3;
}

std::optional<std::chrono::nanoseconds> Session::pending_job_running_for() const {
  if (!pending_job) return std::nullopt;
  if (pending_job->route == JobRoute::local) return local_->running_for();
  if (!remote.configured() || !remote.route) return std::nullopt;
  return remote.route->running_for();
}

std::optional<std::chrono::nanoseconds> Session::probe_running_for() const {
  if (!std::holds_alternative<ProbeProbing>(probe_state)) return std::nullopt;
  return local_->running_for();
}

void Session::update(std::uint64_t now_ms) {
  now_ms_ = std::max(now_ms_, now_ms);
  if (SimulatedRemote* simulated = remote.simulated_remote()) simulated->advance_clock(now_ms_);
  while (auto event = local_->poll()) handle_worker_event(JobRoute::local, std::move(*event));
  drain_remote_route();
  while (auto reply = account_.poll_reply()) {
    if (reply->current) {
      remote_setting = SettingKnown{*reply->current};
    } else {
      remote_setting = SettingUnreadable{reply->current.error()};
    }
    const auto filed = account_requests_.find(reply->number);
    if (filed == account_requests_.end()) continue;
    AccountRequestPurpose purpose = std::move(filed->second);
    account_requests_.erase(filed);
    handle_account_reply(*reply, std::move(purpose));
  }
  withdraw_stale_question();
}

}  // namespace hv::session
