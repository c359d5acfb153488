// The part session: the open part, its jobs, the local and remote compute routes, the account
// link and the event log.
//
// Session::start opens a new empty part (revision 0), logs "New part <id> at revision 0.",
// starts the account thread and the first probe of the local worker. Error: "the account
// thread starts", which ends the program.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "workbench/session/account_thread.hpp"
#include "client/compute_worker.hpp"
#include "compute/job.hpp"
#include "workbench/session/id_source.hpp"
#include "workbench/session/remote_target.hpp"
#include "workbench/sketch/content.hpp"
#include "workbench/ui/event_log.hpp"

namespace hv::session {

inline constexpr std::string_view kAccountThreadFailure = "the account thread starts";

struct ProbeNotProbed {};
struct ProbeProbing {};
struct ProbeReady {
  compute::Target target;
};
struct ProbeUnavailable {
  client::WorkerError error;
};
using ProbeState = std::variant<ProbeNotProbed, ProbeProbing, ProbeReady, ProbeUnavailable>;

enum class JobRoute : std::uint8_t { local, remote };

struct PendingJob {
  compute::Job job;
  std::uint64_t part_revision = 0;
  std::uint64_t queued_at_ms = 0;
  JobRoute route = JobRoute::local;
};

// The phase of a remote rebuild request that waits for the account's choice.
enum class RemoteRequestPhase : std::uint8_t { reading_setting, asking_user, storing_choice };

struct StampRow {
  std::string label;
  std::string value;
};

// The rows of a remote job as the job details window shows them.
struct RemoteJobRecord {
  std::vector<StampRow> stamp_rows;
  std::uint64_t part_revision = 0;
};

class Session {
 public:
  [[nodiscard]] static std::expected<Session, std::string> start(
      IdSource ids, std::unique_ptr<client::ComputeWorker> local, RemoteTarget remote,
      client::AccountStore account);

  // Stores the application time as the session's now.
  void update(std::uint64_t now_ms) { now_ms_ = now_ms; }
  [[nodiscard]] std::uint64_t now_ms() const { return now_ms_; }

  // The commands' operations. The rebuild, cancel and disconnect paths come with the session's
  // own work; until then they do nothing.
  void rebuild_local() {}
  void cancel_remote_rebuild() {}
  // Remote false: probes the local worker (Probing, or Unavailable with the route's error).
  void probe_local(bool remote);
  bool disconnect_remote() { return false; }

  [[nodiscard]] bool has_sketch() const { return !content.sketch.entities.empty(); }
  [[nodiscard]] bool has_extrusion() const { return content.extrusion.has_value(); }
  [[nodiscard]] bool remote_job_runs() const {
    return pending_job && pending_job->route == JobRoute::remote;
  }
  [[nodiscard]] bool remote_question_open() const { return question_open; }
  [[nodiscard]] std::optional<RemoteRequestPhase> remote_request_phase() const {
    return waiting_request_phase;
  }
  [[nodiscard]] bool last_remote_job_current() const { return false; }
  [[nodiscard]] std::optional<RemoteJobRecord> preview_remote_job_rows() const {
    return std::nullopt;
  }
  [[nodiscard]] const std::optional<RemoteJobRecord>& last_remote_job_rows() const {
    return last_remote_job;
  }
  // "Draft, not computed (<n>): <first problem>. Nothing is sent until an edit makes it
  // valid." while the part's sketch has profile problems, else none.
  [[nodiscard]] std::optional<std::string> draft_status_text() const;

  [[nodiscard]] client::ComputeWorker& local_route() { return *local_; }
  [[nodiscard]] const IdSource& ids() const { return ids_; }
  [[nodiscard]] const AccountThread& account_thread() const { return account_; }

  // The part document.
  std::string document_id;
  std::uint64_t revision = 0;
  sketch::Content content;
  std::vector<std::string> undo_history;  // labels of the part-level steps
  std::vector<std::string> redo_history;
  std::vector<std::string> profile_problems;  // the part sketch's, first first

  ui::EventLog event_log;
  ProbeState probe_state;
  std::optional<PendingJob> pending_job;
  RemoteTarget remote;
  std::optional<RemoteJobRecord> last_remote_job;

  // Set by the remote rebuild path.
  bool question_open = false;
  std::optional<RemoteRequestPhase> waiting_request_phase;

 private:
  Session(IdSource ids, std::unique_ptr<client::ComputeWorker> local, RemoteTarget remote,
          AccountThread account);

  IdSource ids_;
  std::unique_ptr<client::ComputeWorker> local_;
  AccountThread account_;
  std::uint64_t now_ms_ = 0;
};

}  // namespace hv::session
