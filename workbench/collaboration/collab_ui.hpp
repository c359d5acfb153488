// The collaboration state of the window: the client of the "collab-service" thread and
// everything the project screens show (the loaded project, the review on screen, the status
// line, the parallel-assignment prompt, the contributor's open work file), with the owner's and
// the contributor's actions.
//
// Every reply becomes state and one status line with its success flag; a refusal reads
// "{Request name} refused: {text}". Review and approval replies that answer an older selection
// `generation` are dropped. The checks (`action_refusal`, `approve_refusal`) give the sentence a
// screen shows as a disabled button's reason; an operation refused by its own check sends
// nothing and sets no status. `send` refuses with the status "Another project request is
// running." while a request is pending and "The project service stopped." once the thread has
// gone. `start` fails with the system's words when the thread cannot be started.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/records/packet.hpp"
#include "project/records/task.hpp"
#include "workbench/collaboration/collab_service.hpp"
#include "workbench/collaboration/proposal.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kProjectNotLoaded = "The project is not loaded.";
inline constexpr std::string_view kRequestRunning = "Another project request is running.";
inline constexpr std::string_view kNoCurrentReview =
    "There is no current review. Review first; approval applies only to the review on screen.";
inline constexpr std::string_view kSelectionChanged =
    "The selection changed since this review. Review again.";

// An assignment refused because open tasks hold some of its parts, kept so that it can be sent
// again in parallel once the user confirms.
struct ParallelPrompt {
  std::string assignee;
  std::vector<std::string> parts;
  std::string path;
  std::vector<std::pair<std::string, std::string>> overlaps;  // (component id, assignee)
  bool confirmed = false;  // set by the screen when the user chooses to assign in parallel
  friend bool operator==(const ParallelPrompt&, const ParallelPrompt&) = default;
};

// The last work file written by an assignment or a re-issue.
struct WrittenWorkFile {
  std::string path;
  records::Packet packet;
  friend bool operator==(const WrittenWorkFile&, const WrittenWorkFile&) = default;
};

// An assignment that was recorded but whose work file was not written.
struct UnwrittenWorkFile {
  std::string assignment;
  std::string assignee;
  std::string path;
  std::string error;
  friend bool operator==(const UnwrittenWorkFile&, const UnwrittenWorkFile&) = default;
};

// An exchange request held back because its ssh host is not in the known-hosts file: the
// question the window shows, and the request sent again once the keys are trusted.
struct HostKeyPrompt {
  remote::HostKeyQuestion question;
  CollabRequest request;
  bool trusting = false;  // the keys are being added
};

// "2 revisions not published, 0 published revisions not brought in", with "; the histories have
// diverged" when they have.
[[nodiscard]] std::string standing_text(const exchange::ExchangeStanding& standing);

// "create", "assign in parallel", "re-issue" and so on: the request's name in refusals.
[[nodiscard]] std::string_view collab_request_name(const CollabRequest& request);

// The screens read the public fields. They change them only through the operations below,
// except the dimension texts of `work_file` (also through `set_edit_text`) and the prompt's
// `confirmed`. Touched only by the window's thread; no operation waits for a reply.
class CollabUi {
 public:
  // Starts the service thread with copies of the actor label and the project folder.
  [[nodiscard]] static std::expected<CollabUi, std::string> start(
      std::string actor, std::optional<std::string> project);
  // Over a handle whose service end the caller holds (tests script the service with it).
  CollabUi(std::string actor, std::optional<std::string> project, CollabServiceHandle service);

  // Hands the request to the service with the current generation as its tag. Refused: the
  // status is the refusal's text, `reload_after_reply` is cleared and the request dropped.
  bool send(CollabRequest request);
  // Takes at most one reply, without waiting, and turns it into state and a status line; a
  // reply to a request that changed the project is followed by a `Load`.
  void poll();

  [[nodiscard]] bool busy() const { return service_.pending().has_value(); }
  // Each reply of the service wakes the window through `wake`.
  void set_wake(std::function<void()> wake) { service_.set_wake(std::move(wake)); }
  [[nodiscard]] const std::optional<PendingRequest>& pending() const { return service_.pending(); }
  // None when no request is pending, else how long it has been running.
  [[nodiscard]] std::optional<std::chrono::steady_clock::duration> pending_elapsed() const;

  // The checks; none means allowed.
  // The gate of every owner action except creating the project and approving.
  [[nodiscard]] std::optional<std::string> action_refusal() const;
  [[nodiscard]] std::optional<std::string> approve_refusal() const;

  // Selection and reviews. `set_selection` is called on every frame with what the screen
  // selects; a change raises the generation and clears the review on screen. The operations
  // return true when they sent their request.
  void set_selection(const ReviewSelection& next);
  bool start_review(const ReviewSelection& selected);
  bool review_return(std::string assignment, std::string path);
  // The paths are sorted component by component first, as the screen sorts its selection.
  bool review_combined(std::vector<std::string> paths);
  bool review_restore(std::string revision);
  // The last review again, while its selection is still the one on screen.
  bool review_again();
  void discard_review();
  bool approve_review();

  // The owner's project actions.
  bool create_project(std::string model);
  bool assign_and_export(std::string assignee, std::vector<std::string> parts, std::string path);
  // The prompt's assignment sent in parallel, once the user confirmed it.
  bool confirm_parallel_assign();
  void cancel_parallel_prompt();
  bool revoke_assignment(std::string assignment);
  bool reissue_work_file(std::string assignment, std::string path);
  bool request_load();
  // `request_load` when a project folder is configured.
  bool reload_project();

  // The contributor's actions; they need no project folder.
  bool open_work_file(std::string path);
  void set_edit_text(std::size_t index, std::string text);
  void close_work_file();
  // Sends the proposal of the open work file, or shows why there is none (status_ok false).
  bool save_proposal(std::string path);

  // The exchange. Planning, publishing, checking and bringing in are gated like the owner's
  // actions; opening from an exchange needs no project. A plan waits in `publication_plan`
  // until it is confirmed (its digest sent back with Publish) or cancelled.
  bool plan_publication(exchange::ExchangeLink link);
  bool confirm_publication();
  void cancel_publication() { publication_plan.reset(); }
  bool check_exchange(exchange::ExchangeLink link);
  // Brings in what was published after the loaded head.
  bool bring_in(exchange::ExchangeLink link);
  bool open_from_exchange(exchange::ExchangeLink link, std::string folder);
  // The host-key question: Trust adds the keys and then sends the waiting request again;
  // Cancel drops it, sending and writing nothing. Neither acts while the keys are being added.
  bool trust_host_key();
  void cancel_host_key();
  // The exchange the loaded project remembers, if any.
  [[nodiscard]] const exchange::ExchangeLink* remembered_exchange() const;

  // The first task of the loaded project with this assignment id.
  [[nodiscard]] const records::Task* find_task(std::string_view assignment) const;
  // Also keeps a Load from showing the same interrupted assignment again.
  void dismiss_unwritten() {
    if (unwritten) dismissed.insert(unwritten->assignment);
    unwritten.reset();
  }
  void clear_last_error() { last_error.reset(); }

  std::string actor;                   // --collab-actor
  std::optional<std::string> project;  // --collab-project
  std::optional<ProjectView> view;     // the loaded project
  // Absent until a `NoProject` reply, which sets whether anything has the folder's name.
  std::optional<bool> no_project;
  std::optional<std::string> load_error;  // the last refused load
  std::optional<ReviewView> review;       // the review on screen, the only one approval applies
  std::optional<std::string> status;
  bool status_ok = false;
  std::optional<ParallelPrompt> parallel_prompt;
  std::optional<EditedWorkFile> work_file;
  std::optional<WrittenWorkFile> written;
  std::optional<UnwrittenWorkFile> unwritten;
  std::set<std::string> dismissed;  // interrupted assignments the owner has dismissed
  ReviewSelection selection = selections::Nothing{};
  std::optional<ReviewSelection> under_review;  // the selection the last review was started for
  std::optional<CollabError> last_error;        // the last refusal, for the detail views
  std::uint64_t generation = 0;     // rises whenever the selection or the review on screen changes
  std::uint64_t stale_replies = 0;  // review and approval replies dropped as stale
  bool reload_after_reply = false;
  // The plan that waits for the owner's confirmation, the last standing against an exchange, and
  // the project folder an Open from exchange made, which the window opens and then clears.
  std::optional<replies::PublicationPlanned> publication_plan;
  std::optional<replies::ExchangeChecked> standing;
  std::optional<std::string> opened_from_exchange;
  std::optional<HostKeyPrompt> host_key_prompt;
  // Lines for the event log that replies brought (the stale staged files their writes
  // removed), oldest first, until the window takes them.
  std::vector<std::string> log_lines;

 private:
  void set_status(std::string text, bool ok);
  void take_error(const PendingRequest& pending, const CollabError& error);
  void take_reply(CollabReply reply);

  CollabServiceHandle service_;
};

}  // namespace hv::collaboration
