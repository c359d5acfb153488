/*
 * Holds what the collaboration window shows and turns user actions into service requests. An
 * action sends one request tagged with the current `generation`; a later `poll` takes the reply,
 * sorts it into stale, error, host key question or normal result, and updates the fields the
 * window reads. Changing the selection or starting or discarding a review raises `generation`, so
 * a review or approval reply with an older tag is recognised as stale. After a request that
 * changes the project, `poll` sends a load, so the window's copy follows the store.
 */
#include "workbench/collaboration/collab_ui.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>

#include "platform/overloaded.hpp"
#include "platform/unicode.hpp"
#include "workbench/collaboration/internal/joined.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/ui/short_id.hpp"

namespace hv::collaboration {
namespace {

using internal::joined;
using platform::Overloaded;

// Paths are shown as text: bytes that are not UTF-8 become U+FFFD.
std::string shown_path(std::string_view path) { return platform::with_replacement_characters(path); }

// Only a review or an approval answers a selection; its reply is stale once the generation moved.
bool answers_a_selection(const CollabRequest& request) {
  return std::holds_alternative<requests::Review>(request) ||
         std::holds_alternative<requests::CombinedReview>(request) ||
         std::holds_alternative<requests::ReviewRestore>(request) ||
         std::holds_alternative<requests::Approve>(request);
}

// The requests after which the project on screen is out of date.
bool changes_the_project(const CollabRequest& request) {
  return std::holds_alternative<requests::Create>(request) ||
         std::holds_alternative<requests::Assign>(request) ||
         std::holds_alternative<requests::Revoke>(request) ||
         std::holds_alternative<requests::Approve>(request) ||
         std::holds_alternative<requests::Publish>(request) ||
         std::holds_alternative<requests::BringIn>(request);
}

std::string capitalised(std::string_view name) {
  std::string out(name);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

// Empty when there are no peers; otherwise the text starts with its own space, so the caller can
// put it directly after a full stop either way.
std::string parallel_note(const records::Assignment& assignment) {
  if (assignment.parallel_with.empty()) return {};
  return fmt::format(" In parallel with {}.",
                     joined(assignment.parallel_with, [](const records::Peer& p) {
                       return fmt::format("{} ({})", p.assignee, ui::short_id(p.id));
                     }));
}

std::string review_ready_text(const ReviewView& review) {
  const std::string what = std::visit(
      Overloaded{
          [](const review_kinds::Single&) { return std::string("Review ready."); },
          [&](const review_kinds::Combined&) {
            return fmt::format("Combined review of {} returns ready.", review.files.size());
          },
          [](const review_kinds::Restore& r) {
            return fmt::format("Restore review of revision {} ready.", ui::short_id(r.revision));
          },
      },
      review.kind);
  return what +
         " Approve applies exactly this result; changing a file or the selection needs a new "
         "review.";
}

std::string revisions_text(std::uint64_t revisions) {
  return fmt::format("{} revision{}", revisions, revisions == 1 ? "" : "s");
}

// Ascending path order, component by component.
bool path_before(const std::string& a, const std::string& b) {
  // Comparing components differs from comparing text: "a/b" comes before "a-b/c" because the
  // component "a" sorts ahead of "a-b", while as plain text '-' sorts ahead of '/'.
  return std::filesystem::path(a).compare(std::filesystem::path(b)) < 0;
}

}  // namespace

// With 2 unpublished and 1 not brought in this gives "2 revisions not published, 1 published
// revision not brought in"; zero takes the plural.
std::string standing_text(const exchange::ExchangeStanding& standing) {
  const std::uint64_t in = standing.not_brought_in;
  std::string text = fmt::format("{} not published, {} published revision{} not brought in",
                                 revisions_text(standing.not_published), in, in == 1 ? "" : "s");
  if (standing.divergent) text += "; the histories have diverged";
  return text;
}

std::string_view collab_request_name(const CollabRequest& request) {
  return std::visit(
      Overloaded{
          [](const requests::Load&) { return std::string_view("load"); },
          [](const requests::Create&) { return std::string_view("create"); },
          [](const requests::Assign& r) {
            return r.parallel ? std::string_view("assign in parallel") : std::string_view("assign");
          },
          [](const requests::Reissue&) { return std::string_view("re-issue"); },
          [](const requests::Revoke&) { return std::string_view("revoke"); },
          [](const requests::Review&) { return std::string_view("review"); },
          [](const requests::CombinedReview&) { return std::string_view("combined review"); },
          [](const requests::ReviewRestore&) { return std::string_view("review restore"); },
          [](const requests::Approve&) { return std::string_view("approve"); },
          [](const requests::OpenWorkFile&) { return std::string_view("open work file"); },
          [](const requests::SaveProposal&) { return std::string_view("save proposal"); },
          [](const requests::PlanPublication&) { return std::string_view("plan publication"); },
          [](const requests::Publish&) { return std::string_view("publish"); },
          [](const requests::CheckExchange&) { return std::string_view("check exchange"); },
          [](const requests::BringIn&) { return std::string_view("bring in"); },
          [](const requests::OpenFromExchange&) {
            return std::string_view("open from exchange");
          },
          [](const requests::TrustHostKey&) { return std::string_view("trust host key"); },
      },
      request);
}

std::expected<CollabUi, std::string> CollabUi::start(std::string actor,
                                                     std::optional<std::string> project) {
  // The service copies both values, so it has to start before they are moved into the window's
  // state below.
  auto service = start_collab_service(actor, project);
  if (!service) return std::unexpected(std::move(service.error()));
  return CollabUi(std::move(actor), std::move(project), std::move(*service));
}

CollabUi::CollabUi(std::string actor, std::optional<std::string> project,
                   CollabServiceHandle service)
    : actor(std::move(actor)), project(std::move(project)), service_(std::move(service)) {}

void CollabUi::set_status(std::string text, bool ok) {
  status = std::move(text);
  status_ok = ok;
}

// Tags the request with the current generation, which `poll` later compares. A refusal is shown in
// the status, and no reply will follow for that request, so the caller gets false.
bool CollabUi::send(CollabRequest request) {
  const auto sent = send_collab_request(service_, request, generation);
  if (sent) return true;
  reload_after_reply = false;
  set_status(collab_error_text(sent.error()), false);
  return false;
}

std::optional<std::chrono::steady_clock::duration> CollabUi::pending_elapsed() const {
  return collab_request_running_for(service_);
}

// Takes at most one reply and never waits, so it has to be called repeatedly while a request runs.
// Its branches are ordered: staleness is tested first, so an old review can neither fill the
// screen nor report its error.
void CollabUi::poll() {
  if (!service_.pending()) return;
  std::optional<TakenReply> taken = poll_collab_reply(service_);
  if (!taken) return;
  // Read and cleared in one step, because the branches below can send a new request that needs the
  // flag for itself.
  const bool reload = std::exchange(reload_after_reply, false);
  // Points into `taken`. Only the result is moved out further down, so the request can still be
  // read for the reload decision at the end.
  const PendingRequest& pending = taken->request;

  if (answers_a_selection(pending.request) && pending.tag != generation) {
    ++stale_replies;
    // A stale review is dropped silently apart from the counter, but a stale approval may have
    // changed the project, so the user is told which returns it was for and how it ended.
    if (const auto* approve = std::get_if<requests::Approve>(&pending.request)) {
      const std::string returns = joined(approve->view.returns, [](const ReviewReturn& r) {
        return fmt::format("{} {}", r.assignee, ui::short_id(r.assignment));
      });
      set_status(fmt::format("An approval sent for an earlier selection ({}) {} after the "
                             "selection changed. Nothing on screen was approved by it; the "
                             "project was reloaded from the store.",
                             returns, taken->result ? "was recorded" : "was refused"),
                 false);
    }
  } else if (!taken->result) {
    take_error(pending, taken->result.error());
  } else if (auto* unknown = std::get_if<replies::HostKeyUnknown>(&*taken->result)) {
    // The request did not run: nothing changed, and it waits for the user's answer.
    const std::string file = shown_path(unknown->question.known_hosts_file);
    // The request is kept whole in the prompt, to be sent again once the key is trusted. The path
    // was formatted first because the question is moved from here.
    host_key_prompt = HostKeyPrompt{std::move(unknown->question), pending.request};
    set_status(fmt::format("The ssh host is not in the known-hosts file {}: check its key "
                           "before trusting it.",
                           file),
               false);
    return;
  } else {
    const bool trusted = std::holds_alternative<replies::HostKeyTrusted>(*taken->result);
    take_reply(std::move(*taken->result));
    if (trusted && host_key_prompt) {
      // The request that asked goes on, under the same strict checking as before.
      CollabRequest waiting = std::move(host_key_prompt->request);
      host_key_prompt.reset();
      // The flag was cleared above and a trust request does not count as a change, so it is worked
      // out again for the request now sent. For a waiting publish it becomes true, for a check of
      // the exchange false.
      reload_after_reply = changes_the_project(waiting);
      send(std::move(waiting));
      return;
    }
  }

  // A refused or stale change reloads too: the store may have moved either way.
  if (reload && changes_the_project(pending.request)) send(requests::Load{});
}

void CollabUi::take_error(const PendingRequest& pending, const CollabError& error) {
  // A failed load has its own field. It can follow an action by itself, and the status and
  // `last_error` of that action stay readable.
  if (std::holds_alternative<requests::Load>(pending.request)) {
    load_error = collab_error_text(error);
    return;
  }
  if (const auto* assign = std::get_if<requests::Assign>(&pending.request)) {
    // An ordinary assignment that overlaps others becomes a question: the prompt keeps who, what
    // and where, so `confirm_parallel_assign` can send the same request as parallel. An overlap on
    // a request already marked parallel is just an error.
    const auto* overlap = std::get_if<errors::Overlap>(&error);
    if (!assign->parallel && overlap != nullptr) {
      parallel_prompt =
          ParallelPrompt{assign->assignee, assign->parts, assign->path, overlap->parts, false};
    }
  }
  // After a refused approval `approve_refusal` answers that there is no current review, so a new
  // one has to be made first.
  if (std::holds_alternative<requests::Approve>(pending.request)) review.reset();
  if (std::holds_alternative<requests::TrustHostKey>(pending.request)) host_key_prompt.reset();
  // A refused plan or publication leaves no plan to confirm: planning again reads the exchange
  // anew.
  if (std::holds_alternative<requests::PlanPublication>(pending.request) ||
      std::holds_alternative<requests::Publish>(pending.request)) {
    publication_plan.reset();
  }
  set_status(fmt::format("{} refused: {}", capitalised(collab_request_name(pending.request)),
                         collab_error_text(error)),
             false);
  last_error = error;
}

void CollabUi::take_reply(CollabReply reply) {
  std::visit(
      [&](auto& r) {
        // True for reply types that have a `cleanup` member, tested at compile time; their lines
        // go to the log before the second visit moves parts of the reply away.
        if constexpr (requires { r.cleanup; }) {
          for (std::string& line : r.cleanup) log_lines.push_back(std::move(line));
        }
      },
      reply);
  // A load runs by itself after a change, refused ones included. If its reply cleared these two,
  // the error or the missing work file just reported would vanish at once. This comes before the
  // visit below, whose arms may set `unwritten` again.
  if (!std::holds_alternative<replies::Loaded>(reply) &&
      !std::holds_alternative<replies::NoProject>(reply)) {
    last_error.reset();
    unwritten.reset();
  }
  std::visit(
      Overloaded{
          [&](replies::Loaded& r) {
            view = std::move(r.view);
            no_project.reset();
            load_error.reset();
            const auto& interrupted = view->interrupted;
            // An entry already shown wins over the one found in the store, as it may carry the
            // actual write error, and an assignment listed in `dismissed` does not come back with
            // each reload.
            if (interrupted && !unwritten && !dismissed.contains(interrupted->assignment)) {
              unwritten = UnwrittenWorkFile{
                  interrupted->assignment, interrupted->assignee, interrupted->path,
                  "the program stopped after recording the assignment, before writing the file."};
            }
          },
          [&](replies::NoProject& r) {
            view.reset();
            no_project = r.folder_exists;
          },
          [&](replies::Created& r) {
            set_status(fmt::format("Created the project at revision {}.", ui::short_id(r.revision)),
                       true);
          },
          [&](replies::Assigned& r) {
            // A reference into the packet: the status text must be finished before the packet is
            // moved into `written`.
            const records::Assignment& a = r.packet.assignment;
            const std::string text =
                fmt::format("Assigned {} to {} as {}.{} Work file written to {}. Sharing "
                            "it is your own step: the app sends nothing.",
                            joined(a.parts, [](const std::string& p) { return p; }), a.assignee,
                            ui::short_id(a.id), parallel_note(a), shown_path(r.path));
            set_status(r.warning.empty() ? text : text + " " + r.warning, r.warning.empty());
            parallel_prompt.reset();
            written = WrittenWorkFile{std::move(r.path), std::move(r.packet)};
          },
          [&](replies::AssignedNotWritten& r) {
            const records::Assignment& a = r.packet.assignment;
            set_status(fmt::format("Assignment {} for {} was recorded, but its work file was not "
                                   "written: {} Re-issue it to a new path from its task.",
                                   a.id, a.assignee, r.error),
                       false);
            parallel_prompt.reset();
            written.reset();
            // Set after the common reset above, so this survives it. The reload that follows
            // leaves it alone too.
            unwritten = UnwrittenWorkFile{a.id, a.assignee, std::move(r.path), std::move(r.error)};
          },
          [&](replies::Reissued& r) {
            set_status(fmt::format("Re-issued the work file for {} to {}.",
                                   ui::short_id(r.packet.assignment.id), shown_path(r.path)),
                       true);
            written = WrittenWorkFile{std::move(r.path), std::move(r.packet)};
          },
          [&](replies::Revoked& r) {
            set_status(fmt::format("Revoked assignment {}.", ui::short_id(r.assignment)), true);
          },
          [&](replies::Reviewed& r) {
            // A second check besides the tag in `poll`: a view made for another selection is
            // counted as stale and not shown.
            if (r.view.selection != selection) {
              ++stale_replies;
              return;
            }
            set_status(review_ready_text(r.view), true);
            review = std::move(r.view);
          },
          [&](replies::Approved& r) {
            review.reset();
            if (r.already_current) {
              const std::string text = fmt::format(
                  "Recorded: the result was already current. The task closed with a receipt; no "
                  "new revision (head {}).",
                  ui::short_id(r.revision));
              set_status(r.warning.empty() ? text : text + " " + r.warning, r.warning.empty());
            } else {
              const std::string text =
                  fmt::format("Recorded: new revision {}.", ui::short_id(r.revision));
              set_status(r.warning.empty() ? text : text + " " + r.warning, r.warning.empty());
            }
          },
          [&](replies::OpenedWorkFile& r) {
            const records::Assignment& a = r.packet.assignment;
            set_status(fmt::format("Opened {} for assignment {} ({}).", shown_path(r.path),
                                   ui::short_id(a.id), a.assignee),
                       true);
            std::vector<DimensionEdit> edits = work_file_edits(r.packet);
            work_file = EditedWorkFile{std::move(r.path), std::move(r.packet), std::move(edits)};
          },
          [&](replies::ProposalSaved& r) {
            set_status(fmt::format("Proposal saved to {}. Return it to the project owner "
                                   "yourself; the app sends nothing.",
                                   shown_path(r.path)),
                       true);
          },
          [&](replies::PublicationPlanned& r) {
            set_status(fmt::format("Publication planned: {} to {}. Check the plan, then confirm.",
                                   revisions_text(r.plan.revisions),
                                   shown_path(r.link.location)),
                       true);
            publication_plan = std::move(r);
          },
          [&](replies::Published& r) {
            const std::string text =
                fmt::format("Published {} to {}; its tip is {}.", revisions_text(r.revisions),
                            shown_path(r.link.location), ui::short_id(r.tip));
            set_status(r.warning.empty() ? text : text + " " + r.warning, r.warning.empty());
            publication_plan.reset();
            // The counts in `standing` were taken before this publication, so they are dropped
            // rather than shown out of date.
            standing.reset();
          },
          [&](replies::ExchangeChecked& r) {
            set_status(fmt::format("Checked {}: {}.", shown_path(r.link.location),
                                   standing_text(r.standing)),
                       true);
            standing = std::move(r);
          },
          [&](replies::BroughtIn& r) {
            const std::string text =
                r.added == 0 ? std::string("Nothing to bring in: the project holds every "
                                           "published revision.")
                             : fmt::format("Brought in {} published revision(s); the head is "
                                           "now {}.",
                                           r.added, ui::short_id(r.head));
            set_status(r.warning.empty() ? text : text + " " + r.warning, r.warning.empty());
            standing.reset();
          },
          [&](replies::HostKeyUnknown&) {},  // taken by `poll`
          [&](replies::HostKeyTrusted& r) {
            set_status(fmt::format("Added the host's key to {}.", shown_path(r.known_hosts_file)),
                       true);
          },
          [&](replies::OpenedFromExchange& r) {
            set_status(fmt::format("Opened from the exchange: {} at revision {}.",
                                   shown_path(r.folder), ui::short_id(r.head)),
                       true);
            opened_from_exchange = std::move(r.folder);
          },
      },
      reply);
}

// Gives the reason an action cannot run now, or nothing when it can. A running request is reported
// ahead of a missing view, so during the first load the answer is that a request is running, not
// that the project is not loaded. An empty answer guarantees that `view` is set.
std::optional<std::string> CollabUi::action_refusal() const {
  if (!project) return std::string(kNotConfigured);
  if (!busy()) {
    if (view) return std::nullopt;
    return std::string(kProjectNotLoaded);
  }
  return std::string(kRequestRunning);
}

// An empty answer guarantees that `review` is set and was made for the current selection, which
// `approve_review` relies on when it dereferences it.
std::optional<std::string> CollabUi::approve_refusal() const {
  if (busy()) return std::string(kRequestRunning);
  if (!review) return std::string(kNoCurrentReview);
  if (review->selection == selection) return std::nullopt;
  return std::string(kSelectionChanged);
}

// Setting the same selection again changes nothing, so a finished review is kept. A different one
// raises the generation, which turns the reply to a running review or approval stale.
void CollabUi::set_selection(const ReviewSelection& next) {
  if (next == selection) return;
  selection = next;
  ++generation;
  review.reset();
  last_error.reset();
  under_review.reset();
}

// Refusals come first and leave selection and review untouched. With the generation at 4, a new
// selection makes it 5 in `set_selection` and 6 below, and the request goes out tagged 6; for an
// unchanged selection it would be tagged 5.
bool CollabUi::start_review(const ReviewSelection& selected) {
  if (action_refusal()) return false;
  std::optional<CollabRequest> request = std::visit(
      Overloaded{
          [](const selections::Nothing&) -> std::optional<CollabRequest> { return std::nullopt; },
          [](const selections::Return& s) -> std::optional<CollabRequest> {
            return requests::Review{s.assignment, s.path};
          },
          [](const selections::Combined& s) -> std::optional<CollabRequest> {
            return requests::CombinedReview{s.paths};
          },
          [](const selections::Restore& s) -> std::optional<CollabRequest> {
            return requests::ReviewRestore{s.revision};
          },
      },
      selected);
  if (!request) return false;
  // A copy: `selected` may be `under_review` itself, which set_selection can clear.
  const ReviewSelection chosen = selected;
  set_selection(chosen);
  // The request's tag is newer than every earlier one, also when the selection did not change.
  ++generation;
  // Repeated here because `set_selection` returns early, without clearing, when the selection is
  // the same.
  review.reset();
  last_error.reset();
  under_review = chosen;
  return send(std::move(*request));
}

bool CollabUi::review_return(std::string assignment, std::string path) {
  return start_review(selections::Return{std::move(assignment), std::move(path)});
}

bool CollabUi::review_combined(std::vector<std::string> paths) {
  // Sorted so that the same files chosen in another order give an equal selection and are not
  // taken for a change.
  std::stable_sort(paths.begin(), paths.end(), path_before);
  return start_review(selections::Combined{std::move(paths)});
}

bool CollabUi::review_restore(std::string revision) {
  return start_review(selections::Restore{std::move(revision)});
}

bool CollabUi::review_again() {
  // Choosing something else clears `under_review`, while a failed, approved or discarded review
  // leaves it, so the same review can be asked for again.
  if (!under_review || *under_review != selection) return false;
  const ReviewSelection again = *under_review;
  return start_review(again);
}

// The raised generation makes the reply to a review still running stale, so it cannot bring the
// discarded review back.
void CollabUi::discard_review() {
  ++generation;
  review.reset();
}

bool CollabUi::approve_review() {
  if (approve_refusal()) return false;
  reload_after_reply = true;
  return send(requests::Approve{*review});
}

// Does not ask `action_refusal`, which would refuse while no project is loaded, the very state in
// which one is created.
bool CollabUi::create_project(std::string model) {
  reload_after_reply = true;
  return send(requests::Create{std::move(model)});
}

bool CollabUi::assign_and_export(std::string assignee, std::vector<std::string> parts,
                                 std::string path) {
  if (action_refusal()) return false;
  parallel_prompt.reset();
  reload_after_reply = true;
  return send(requests::Assign{std::move(assignee), std::move(parts), std::move(path), false});
}

bool CollabUi::confirm_parallel_assign() {
  if (!parallel_prompt || !parallel_prompt->confirmed) return false;
  if (action_refusal()) return false;
  reload_after_reply = true;
  // The fields are copied, not moved, as the prompt stays open while the request runs and after a
  // refusal.
  return send(requests::Assign{parallel_prompt->assignee, parallel_prompt->parts,
                               parallel_prompt->path, true});
}

void CollabUi::cancel_parallel_prompt() {
  parallel_prompt.reset();
  last_error.reset();
}

bool CollabUi::revoke_assignment(std::string assignment) {
  if (action_refusal()) return false;
  reload_after_reply = true;
  return send(requests::Revoke{std::move(assignment)});
}

bool CollabUi::reissue_work_file(std::string assignment, std::string path) {
  if (action_refusal()) return false;
  // A re-issue changes nothing in the project: no reload follows.
  return send(requests::Reissue{std::move(assignment), std::move(path)});
}

bool CollabUi::request_load() { return send(requests::Load{}); }

bool CollabUi::reload_project() {
  if (!project) return false;
  return request_load();
}

bool CollabUi::open_work_file(std::string path) {
  return send(requests::OpenWorkFile{std::move(path)});
}

void CollabUi::set_edit_text(std::size_t index, std::string text) {
  if (!work_file || index >= work_file->edits.size()) return;
  work_file->edits[index].text = std::move(text);
}

void CollabUi::close_work_file() { work_file.reset(); }

bool CollabUi::save_proposal(std::string path) {
  if (!work_file) return false;
  auto proposal = build_proposal(*work_file);
  if (!proposal) {
    set_status(std::move(proposal.error()), false);
    return false;
  }
  return send(requests::SaveProposal{std::move(path), std::move(*proposal)});
}

bool CollabUi::plan_publication(exchange::ExchangeLink link) {
  if (action_refusal()) return false;
  // Cleared before the new plan is asked for, so the old one cannot be confirmed if this request
  // fails.
  publication_plan.reset();
  return send(requests::PlanPublication{std::move(link)});
}

bool CollabUi::confirm_publication() {
  if (!publication_plan || action_refusal()) return false;
  reload_after_reply = true;
  // Sends the link and digest of the plan that was shown, so the request is tied to that plan.
  return send(requests::Publish{publication_plan->link, publication_plan->plan.digest});
}

bool CollabUi::check_exchange(exchange::ExchangeLink link) {
  if (action_refusal()) return false;
  return send(requests::CheckExchange{std::move(link)});
}

bool CollabUi::bring_in(exchange::ExchangeLink link) {
  if (action_refusal()) return false;
  // `view` is set once `action_refusal` has passed, but its list may be empty, and calling
  // `back()` on an empty list is undefined.
  if (view->revisions.empty()) return false;
  reload_after_reply = true;
  return send(requests::BringIn{std::move(link), view->revisions.back().id});
}

bool CollabUi::open_from_exchange(exchange::ExchangeLink link, std::string folder) {
  // Needs no project. Cleared first so that a folder seen here afterwards comes from this request,
  // not from an earlier one.
  opened_from_exchange.reset();
  return send(requests::OpenFromExchange{std::move(link), std::move(folder)});
}

bool CollabUi::trust_host_key() {
  if (!host_key_prompt || host_key_prompt->trusting) return false;
  // Stays false when the send is refused, so the user can try again; while true, a second answer
  // or a cancel is ignored.
  host_key_prompt->trusting = send(requests::TrustHostKey{host_key_prompt->question});
  return host_key_prompt->trusting;
}

void CollabUi::cancel_host_key() {
  if (!host_key_prompt || host_key_prompt->trusting) return;
  const std::string name = capitalised(collab_request_name(host_key_prompt->request));
  host_key_prompt.reset();
  set_status(fmt::format("{} cancelled: the host's key was not trusted, so nothing was sent to "
                         "it and nothing was written.",
                         name),
             false);
}

// The pointer leads into `view` and lasts until a reply replaces or clears it, so it should not be
// kept across a `poll`.
const exchange::ExchangeLink* CollabUi::remembered_exchange() const {
  if (!view || !view->link) return nullptr;
  return &*view->link;
}

// Null when no project is loaded or no task has this id. The pointer has the same short life as
// the one from `remembered_exchange`.
const records::Task* CollabUi::find_task(std::string_view assignment) const {
  if (!view) return nullptr;
  const auto found =
      std::find_if(view->tasks.begin(), view->tasks.end(),
                   [&](const records::Task& t) { return t.assignment.id == assignment; });
  return found == view->tasks.end() ? nullptr : &*found;
}

}  // namespace hv::collaboration
