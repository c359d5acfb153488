// The part session: the open part, its jobs, the local and remote compute routes, the account
// link, the notice that asks the user to act and the event log.
//
// Session::start opens a new empty part (revision 0), logs "New part <id> at revision 0.",
// starts the account thread, probes the local worker and asks the account thread for the remote
// compute setting. Error: "the account thread starts", which ends the program.
//
// Nothing else fails: every refusal or failure of a rebuild, a probe or a reply is one event-log
// entry and, where the user has to act, the notice; the part and the last good model are kept.
// The commands that can be refused outright (a remote rebuild, the remote compute setting)
// return the refusal sentence and change nothing.
//
// A remote rebuild never falls back to this computer: it pins the connected target, reads the
// account's remote compute choice (asking once when it is undecided, storing the answer and
// reading it again), and only then submits to the pinned target.
// Every operation runs on the UI thread and returns at once; answers arrive only through
// `update`, which drains the routes and the account thread without waiting. Replies are matched
// by stamp, never by arrival order.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/compute_worker.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/profiles/profile.hpp"
#include "workbench/session/id_source.hpp"
#include "workbench/session/job_details.hpp"
#include "workbench/session/part_edit.hpp"
#include "workbench/session/part_operation.hpp"
#include "workbench/session/remote/account_thread.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"
#include "workbench/session/remote/remote_target.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/sketch/part_edits.hpp"
#include "workbench/ui/event_log.hpp"

namespace hv::session {

inline constexpr std::string_view kAccountThreadFailure = "the account thread starts";

struct ProbeNotProbed {
  friend bool operator==(const ProbeNotProbed&, const ProbeNotProbed&) = default;
};
struct ProbeProbing {
  friend bool operator==(const ProbeProbing&, const ProbeProbing&) = default;
};
struct ProbeReady {
  jobs::Target target;
  friend bool operator==(const ProbeReady&, const ProbeReady&) = default;
};
struct ProbeUnavailable {
  client::WorkerError error;
  friend bool operator==(const ProbeUnavailable&, const ProbeUnavailable&) = default;
};
using ProbeState = std::variant<ProbeNotProbed, ProbeProbing, ProbeReady, ProbeUnavailable>;

// "not probed", "probing", the target's label, "unavailable (<short local text>)".
[[nodiscard]] std::string probe_state_text(const ProbeState& state);

// Which route a job runs on and an event comes from (0 local, 1 remote).
enum class JobRoute : std::uint8_t { local = 0, remote = 1 };

// The job in flight.
struct PendingJob {
  jobs::Job job;
  client::ComputeRoute compute_route;
  std::uint64_t part_revision = 0;  // the part revision the job was built from
  std::uint64_t queued_at_ms = 0;
  JobRoute route = JobRoute::local;
  std::optional<client::ComputeAccess> access;  // allow_remote for a remote job
};

// The buttons of a notice, in their byte order.
enum class AttentionAction : std::uint8_t {
  rebuild = 0,
  re_probe = 1,
  connect = 2,
  dismiss = 3,
  change_setting = 4,
};

// The notice that asks the user to act.
struct Attention {
  std::string document;  // the document ID it belongs to
  std::string summary;   // one line
  std::string detail;
  std::vector<AttentionAction> actions;  // in button order
  std::uint64_t revision = 0;            // the part revision it belongs to
  friend bool operator==(const Attention&, const Attention&) = default;
};

// The worker's extrusion of a profile and its area, shared read-only with the viewport.
// The exact area and volume of a section with round parts, as "740 + 75π mm²" and
// "3700 + 375π mm³".
struct ExactFigures {
  std::string area;
  std::string volume;
  friend bool operator==(const ExactFigures&, const ExactFigures&) = default;
};

struct ProfileResult {
  std::shared_ptr<const profiles::Extrusion> extrusion;
  double area_mm2 = 0;
};

// The exact volume of Revolve1: π / 12 × coefficient nm³, as "19,634.954085 mm³" and
// "6250π mm³". The turned solid's mesh is the result's `profile_result` extrusion, already in
// the part's frame (turned_display_mesh).
struct TurnedFigures {
  profiles::UInt128 coefficient = 0;
  std::string volume;
  std::string volume_pi;
  friend bool operator==(const TurnedFigures&, const TurnedFigures&) = default;
};

// The last accepted result: what the viewport draws and the result panel reads.
struct DisplayedResult {
  jobs::Stamp stamp;
  client::ComputeRoute compute_route;
  std::uint64_t part_revision = 0;
  std::array<double, 3> size_mm{};  // extents along x, y and z
  double volume_mm3 = 0;
  std::optional<ProfileResult> profile_result;  // none for an analytic prism
  std::uint64_t accepted_at_ms = 0;
  JobRoute route = JobRoute::local;
  // Shown for the results of sketches with arcs and slots (version 2 profiles, curve prisms).
  std::optional<ExactFigures> exact;
  std::optional<TurnedFigures> turned;  // for Revolve1 only
};

// The extents of vertices along each axis in millimetres, the differences taken exactly in 128
// bits; 0, 0, 0 for fewer than two vertices.
[[nodiscard]] std::array<double, 3> vertex_extents_mm(
    const std::vector<profiles::Point3>& vertices);

// Where the remote job's reply stands.
enum class RemoteDelivery : std::uint8_t {
  not_answered = 0,
  answered = 1,
  account_refused = 2,   // refused by the account check before ssh started
  ssh_not_started = 3,   // the ssh program was not found or did not launch
  effect_not_known = 4,  // ended otherwise (any other error, or retired)
};

// The last remote job that was queued, as the job details window and the reply handling read it.
struct RemoteJobRecord {
  jobs::Job job;
  remote::RemoteEndpoint endpoint;  // the pinned endpoint it was sent to
  std::uint64_t part_revision = 0;
  std::optional<client::ComputeAccess> access;  // the choice it was sent under
  RemoteDelivery delivery = RemoteDelivery::not_answered;
};

// What one source of the job details window gives: the rows, where the job goes, the part
// revision, the account's choice it was or would be sent under (none while not known) and where
// its reply stands (none for a preview).
struct RemoteJobDetails {
  std::vector<StampRow> rows;
  remote::RemoteEndpoint endpoint;
  std::uint64_t part_revision = 0;
  std::optional<client::ComputeAccess> access;
  std::optional<RemoteDelivery> delivery;
};

// The phase of a remote rebuild request that waits for the account's choice.
enum class RemoteRequestPhase : std::uint8_t { reading_setting = 0, asking_user = 1, storing_choice = 2 };

// "Rebuild on remote worker" while the account's choice is read, asked for or stored: the target
// and operation it pinned when it was made, and the account request whose reply it waits for.
struct RemoteRebuildRequest {
  jobs::Target pinned_target;
  std::string document;
  remote::RemoteEndpoint pinned_endpoint;
  jobs::Operation operation;
  std::uint64_t part_revision = 0;
  std::uint64_t supersede_generation = 0;
  std::uint64_t remote_generation = 0;
  std::uint64_t account_request = 0;
  RemoteRequestPhase phase = RemoteRequestPhase::reading_setting;
};

// The user's answer to the first-use question (its buttons' values); any other value acts as
// Cancel.
enum class RemoteComputeAnswer : std::uint8_t { allow = 0, local_only = 1, cancel = 2 };

// The account's remote compute choice as the session last read it.
struct SettingReading {
  friend bool operator==(const SettingReading&, const SettingReading&) = default;
};
struct SettingKnown {
  client::ComputeAccess access = client::ComputeAccess::undecided;
  friend bool operator==(const SettingKnown&, const SettingKnown&) = default;
};
struct SettingUnreadable {
  std::string error;
  friend bool operator==(const SettingUnreadable&, const SettingUnreadable&) = default;
};
using RemoteComputeSetting = std::variant<SettingReading, SettingKnown, SettingUnreadable>;

// "not chosen", "local only", "allowed".
[[nodiscard]] std::string_view compute_access_text(client::ComputeAccess access);
// "Remote compute: reading…", "Remote compute: <choice text>", "Remote compute: unreadable".
[[nodiscard]] std::string remote_compute_setting_text(const RemoteComputeSetting& setting);

// What the session looked like when it asked the account thread; compared later to see whether
// anything changed meanwhile.
struct ContextSnapshot {
  bool remote_configured = false;
  std::uint64_t remote_generation = 0;
  std::string document;
  std::optional<jobs::Stamp> displayed_stamp;
  std::uint64_t revision = 0;
  std::uint64_t supersede_generation = 0;
  std::uint64_t job_counter = 0;
  friend bool operator==(const ContextSnapshot&, const ContextSnapshot&) = default;
};

// Why the session asked the account thread.
namespace purposes {
struct RefreshSetting {};  // the read at the session's start
// A remote job refused by the account check: explained when the fresh read answers.
struct ExplainBlocked {
  ContextSnapshot snapshot;
  jobs::Stamp refused;
  std::uint64_t part_revision = 0;
  client::AccountErrorKind kind = client::AccountErrorKind::permission_denied;
};
// The read a waiting remote rebuild request waits for; the request carries the same number.
struct RemoteRebuildRead {};
// The first-use answer being stored, with the session as it was when the user answered.
struct RemoteRebuildStore {
  ContextSnapshot snapshot;
  client::ComputeAccess choice = client::ComputeAccess::undecided;
};
// A choice made with the setting window (or its command).
struct StoreChoice {
  client::ComputeAccess choice = client::ComputeAccess::undecided;
};
}  // namespace purposes
using AccountRequestPurpose =
    std::variant<purposes::RefreshSetting, purposes::ExplainBlocked, purposes::RemoteRebuildRead,
                 purposes::RemoteRebuildStore, purposes::StoreChoice>;

// The simulated remote's three demonstration switches.
struct SimulatedSwitches {
  bool slow = false;
  bool late = false;
  bool duplicate = false;
  friend bool operator==(const SimulatedSwitches&, const SimulatedSwitches&) = default;
};

inline constexpr std::string_view kNoRemoteConfigured =
    "No remote worker is configured. Start the workbench with the --remote-\u2026 launch options "
    "to pair one.";

namespace testing {
struct SessionAccess;  // tests only: testing/session_access.hpp
}  // namespace testing

class Session {
 public:
  [[nodiscard]] static std::expected<Session, std::string> start(
      IdSource ids, std::unique_ptr<client::ComputeWorker> local, remote::RemoteTarget remote,
      client::AccountStore account);

  // The tick: the clock (never back), the local route's events, then the account replies.
  void update(std::uint64_t now_ms);
  // From now on every reply of the worker routes and the account thread calls `wake` on the
  // thread that hands it over, so that the window's loop takes it at once.
  void set_wake(std::function<void()> wake);
  [[nodiscard]] std::uint64_t now_ms() const { return now_ms_; }

  // The part lifecycle.
  void new_part();
  void open_part(std::string document_id, std::uint64_t revision, sketch::Content content);
  void part_saved_as_copy(std::string document_id);
  // Every edit of the part (part_edit.hpp) comes in here: it is applied, logged, and a part
  // that can be computed is rebuilt. Gives the accepted edit (for Undo and Redo the step's label
  // and the new revision), none when nothing changed (Undo or Redo with nothing on that side
  // among them), or the refusal, which leaves everything as it was and logs nothing.
  sketch::PartEditResult edit(PartEdit change);
  void supersede_local(const std::string& reason);
  // The stamp of the retired job, or none when nothing was pending.
  std::optional<jobs::Stamp> retire_pending_job(const std::string& reason);

  // The stamp of the job handed to the local worker, or the refusal (a notice's summary).
  std::expected<jobs::Stamp, std::string> rebuild_local();
  // Remote false: probes the local worker; true: Connect (a refusal is written as information).
  void probe_local(bool remote);
  void run_attention_action(AttentionAction action);
  [[nodiscard]] bool has_work_in_flight() const;
  [[nodiscard]] ContextSnapshot context_snapshot() const;
  [[nodiscard]] bool context_unchanged(const ContextSnapshot& snapshot) const;

  // What comes back from a route.
  void handle_worker_event(JobRoute route, client::WorkerEvent event);
  void handle_job_reply(JobRoute route, client::WorkerResult result);
  void accept_job_result(JobRoute route, const jobs::Stamp& submitted, PendingJob pending,
                         jobs::Output output);

  // 0 not computable; 1 the shown result is current; 2 a job is pending; 3 none is.
  [[nodiscard]] std::uint8_t result_status() const;
  [[nodiscard]] std::optional<std::chrono::nanoseconds> pending_job_running_for() const;
  [[nodiscard]] std::optional<std::chrono::nanoseconds> probe_running_for() const;

  // "Rebuild on remote worker": pins the connected target and the part's operation, then reads
  // the account's choice; the tick submits once it allows. The refusal sentence otherwise
  // (nothing logged, nothing changed but the feature problem of a part whose feature cannot be
  // built there).
  [[nodiscard]] std::expected<void, std::string> request_remote_rebuild();
  // True while a request that still holds waits for the user's first-use answer.
  [[nodiscard]] bool remote_question_open() const;
  // The phase of the request, or none without one or when it no longer holds.
  [[nodiscard]] std::optional<RemoteRequestPhase> remote_request_phase() const;
  // Applies the first-use answer; false when no question that still holds waits.
  bool answer_remote_compute_question(RemoteComputeAnswer answer);
  // Why a request no longer holds (the first reason found), or none.
  [[nodiscard]] std::optional<std::string> remote_request_invalid_reason(
      const RemoteRebuildRequest& request) const;
  // Logs the withdrawal of a request taken out of the session; gives the logged text.
  std::string withdraw_remote_request(const RemoteRebuildRequest& request, const std::string& reason);
  // The event and notice for a remote job that was not sent; gives the notice's summary.
  std::string explain_refused_remote(const remote::RemoteEndpoint& endpoint, std::uint64_t revision,
                                     const client::WorkerError& error);
  // Stores a new account choice (the command passes local_only); the refusal sentence otherwise.
  [[nodiscard]] std::expected<void, std::string> set_remote_compute_local_only(
      client::ComputeAccess choice);
  // Cancel for the pending job, local or remote: the retired job's stamp, or none.
  std::optional<jobs::Stamp> cancel_pending_job();
  // True: account requests are kept back from now on; false: the kept ones go out in order.
  void hold_account_requests(bool hold);

  // The remote target: configured once at the start; Connect probes it (no part data), the
  // answer pins its target, Disconnect drops the pin and makes its route again.
  void configure_remote(remote::RemoteTarget target);
  // None when the probe started or its failure was reported; else the refusal sentence.
  std::optional<std::string> connect_remote();
  void connect_failed(const remote::RemoteEndpoint& endpoint, const client::WorkerError& error);
  // False without a remote target.
  bool disconnect_remote();
  // The simulated remote's link; false when it is not the target or the link was already so.
  bool simulate_remote_disconnect();
  bool simulate_remote_reconnect();
  void set_simulated_remote_options(SimulatedSwitches switches);
  // All off unless the target is the simulated remote.
  [[nodiscard]] SimulatedSwitches simulated_remote_options() const;
  [[nodiscard]] bool simulated_reply_queued() const;
  [[nodiscard]] std::optional<jobs::Target> pinned_remote_target() const;
  [[nodiscard]] std::uint64_t remote_contact_count() const { return remote_contacts_; }
  // The status notice or notice after a remote job was stopped for the reason `label`.
  void note_remote_job_stopped(const jobs::Stamp& stamp, std::string_view label);

  [[nodiscard]] bool has_sketch() const { return !part_.content.sketch.entities.empty(); }
  [[nodiscard]] bool has_extrusion() const { return part_.content.extrusion.has_value(); }
  [[nodiscard]] bool computable() const { return is_computable(part_.content); }
  [[nodiscard]] bool remote_job_runs() const {
    return pending_job_ && pending_job_->route == JobRoute::remote;
  }
  // The last remote job belongs to the open part at its revision and no reply answered it.
  [[nodiscard]] bool last_remote_job_current() const;
  // The job a remote rebuild would send now (nothing is sent, counted or stored), or none when
  // not connected or the part yields no operation.
  [[nodiscard]] std::optional<RemoteJobDetails> preview_remote_job_rows() const;
  // The last remote job that was queued, or none.
  [[nodiscard]] std::optional<RemoteJobDetails> last_remote_job_rows() const;
  // The remote job whose result is displayed, or none.
  [[nodiscard]] std::optional<RemoteJobDetails> result_job_rows() const;
  // The draft sentence of the part (rebuild_texts.hpp), or none.
  [[nodiscard]] std::optional<std::string> draft_status_text() const;
  // What the part's current content becomes for a worker (part_operation.hpp): worked out on
  // the first call after the content last changed and kept until the next change.
  [[nodiscard]] const PartOperation& part_operation() const;
  // The feature that keeps the part from being rebuilt and why (planning refused it, the route
  // does not offer the operation it needs, or the worker refused its job), for the feature tree;
  // none once a result is accepted or the part changes. The last good model stays shown.
  [[nodiscard]] const std::optional<FeatureBuildError>& feature_problem() const {
    return feature_problem_;
  }

  [[nodiscard]] client::ComputeWorker& local_route() { return *local_; }
  [[nodiscard]] const client::ComputeWorker& local_route() const { return *local_; }
  [[nodiscard]] IdSource& ids() { return ids_; }
  [[nodiscard]] const IdSource& ids() const { return ids_; }
  [[nodiscard]] const remote::AccountThread& account_thread() const { return account_; }
  [[nodiscard]] const jobs::JobSlot& job_slot() const { return slot_; }
  [[nodiscard]] std::uint64_t job_counter() const { return job_counter_; }
  [[nodiscard]] std::uint64_t supersede_generation() const { return supersede_generation_; }
  [[nodiscard]] const std::map<std::uint64_t, AccountRequestPurpose>& account_requests() const {
    return account_requests_;
  }

  // The part document: ID, revision, content, history, edit note and entity number floor.
  [[nodiscard]] const sketch::PartDocument& part() const { return part_; }
  [[nodiscard]] const ui::EventLog& event_log() const { return event_log_; }
  [[nodiscard]] const ProbeState& probe_state() const { return probe_state_; }
  [[nodiscard]] const std::optional<PendingJob>& pending_job() const { return pending_job_; }
  [[nodiscard]] const std::optional<DisplayedResult>& displayed() const { return displayed_; }
  [[nodiscard]] const std::optional<Attention>& notice() const { return notice_; }
  [[nodiscard]] const RemoteComputeSetting& remote_setting() const { return remote_setting_; }
  [[nodiscard]] const remote::RemoteTarget& remote() const { return remote_; }
  [[nodiscard]] std::uint64_t remote_generation() const { return remote_generation_; }
  [[nodiscard]] const std::optional<RemoteJobRecord>& last_remote_job() const {
    return last_remote_job_;
  }
  [[nodiscard]] const std::optional<RemoteJobRecord>& shown_remote_job() const {
    return shown_remote_job_;
  }
  // The copy of the explanation of a refused remote job while it is the notice.
  [[nodiscard]] const std::optional<Attention>& explanation_copy() const {
    return explanation_copy_;
  }
  // The remote rebuild request waiting for the account (at most one).
  [[nodiscard]] const std::optional<RemoteRebuildRequest>& remote_request() const {
    return remote_request_;
  }

  // The sentences the session gives the status line (a connection made, a request withdrawn, a
  // choice stored), which shows them: the last one not taken yet, taken once; and how many were
  // given since the start.
  std::optional<std::string> take_status_notice() {
    return std::exchange(status_notice_, std::nullopt);
  }
  [[nodiscard]] const std::optional<std::string>& status_notice() const { return status_notice_; }
  [[nodiscard]] std::uint64_t status_notice_count() const { return status_notice_count_; }

  // An event-log entry of the workbench's own (the file flow, the reference demo) at the
  // session's clock.
  void log_event(ui::EventKind kind, std::string message);

 private:
  Session(IdSource ids, std::unique_ptr<client::ComputeWorker> local, remote::RemoteTarget remote,
          remote::AccountThread account, std::string document);

  void log(ui::EventKind kind, std::optional<std::string> detail, std::string message);
  void set_status_notice(std::string text);
  // Logs the notice's detail as `kind`, shows the notice and gives its summary.
  std::string show_refusal(ui::EventKind kind, Attention attention);
  // Hands every event the remote route has ready to handle_worker_event.
  void drain_remote_route();
  // Makes `route` the remote route, waking the window with each of its replies.
  void set_remote_route(std::unique_ptr<client::ComputeWorker> route);
  void reset_document(std::string document_id);
  // The part, for changing it: every write of its content goes through here (Save As changes
  // only its ID), so that the kept operation is worked out anew after it.
  sketch::PartDocument& part_for_change();
  void rebuild_dropping_result();
  // A typed dimension's view of the session: its part and the note of an edit.
  class DimensionHost;
  // Logs an accepted edit and rebuilds; none: nothing was edited.
  void note_part_edited(const std::optional<sketch::AcceptedEdit>& edit);
  sketch::PartEditResult step_history(bool undo);
  void on_part_changed(const std::string& reason);
  // The tick's handling of one account reply's purpose, and of a stale question.
  void handle_account_reply(const remote::AccountReply& reply, AccountRequestPurpose purpose);
  void handle_store_choice(const remote::AccountReply& reply, client::ComputeAccess choice);
  void handle_rebuild_store(const remote::AccountReply& reply,
                            const purposes::RemoteRebuildStore& store);
  void handle_rebuild_read(const remote::AccountReply& reply);
  void handle_explain_blocked(const remote::AccountReply& reply,
                              const purposes::ExplainBlocked& blocked);
  void withdraw_stale_question();
  void submit_remote(RemoteRebuildRequest request);
  std::string rebuild_refusal_text(std::uint64_t revision, const client::WorkerError& error);
  [[nodiscard]] const remote::RemoteEndpoint& error_target(JobRoute route) const;
  void handle_accepted(JobRoute route, const client::WorkerResult& result,
                       std::optional<PendingJob> taken, const std::string& route_label,
                       jobs::Output output);
  // Records the problem, shows it as the notice (Dismiss) and gives its summary.
  std::string show_feature_problem(FeatureBuildError problem, std::uint64_t revision);
  // The problem of a part with features whose planned operation `route` does not offer; none
  // for a part without features or an offered operation.
  [[nodiscard]] std::optional<FeatureBuildError> unserved_on(const jobs::Operation& operation,
                                                          const client::ComputeWorker* route,
                                                          std::string_view worker) const;
  void handle_failed(JobRoute route, const client::WorkerResult& result,
                     std::optional<PendingJob> taken, const std::string& route_label,
                     const std::string& note, bool worker_changed,
                     const client::WorkerError& error);

  friend struct testing::SessionAccess;

  sketch::PartDocument part_;
  // The operation of part_'s content, worked out on first use; every write of the part goes
  // through part_for_change, which drops it.
  mutable std::optional<PartOperation> operation_;
  std::optional<FeatureBuildError> feature_problem_;
  ui::EventLog event_log_;
  ProbeState probe_state_;
  std::optional<PendingJob> pending_job_;
  std::optional<DisplayedResult> displayed_;
  std::optional<Attention> notice_;
  RemoteComputeSetting remote_setting_;
  remote::RemoteTarget remote_;
  std::uint64_t remote_generation_ = 0;
  std::optional<RemoteJobRecord> last_remote_job_;
  std::optional<RemoteJobRecord> shown_remote_job_;
  std::optional<std::string> kept_supersede_reason_;
  std::optional<Attention> explanation_copy_;
  std::optional<std::string> status_notice_;
  std::uint64_t status_notice_count_ = 0;
  std::optional<RemoteRebuildRequest> remote_request_;

  IdSource ids_;
  std::unique_ptr<client::ComputeWorker> local_;
  remote::AccountThread account_;
  std::function<void()> wake_;  // handed to every route the session makes
  jobs::JobSlot slot_;
  std::map<std::uint64_t, AccountRequestPurpose> account_requests_;
  std::uint64_t job_counter_ = 0;
  std::uint64_t supersede_generation_ = 0;
  std::uint64_t now_ms_ = 0;
  std::uint64_t remote_target_counter_ = 0;
  std::uint64_t remote_contacts_ = 0;
};

}  // namespace hv::session
