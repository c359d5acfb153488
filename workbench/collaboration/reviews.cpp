/*
 * Turns a request into a `ReviewView`, and later turns that view into an approval. The review
 * functions find the project folder, read the returned files if the request has them, and pass the
 * result to `reviewed`, which asks the store and ties its answer to the files. `approve_review`
 * reads the files again, rebuilds the store request from them and hands it over with the view's
 * ticket. The lists of files, digests and packets run in parallel, so index i must mean the same
 * file in all three.
 */
#include "workbench/collaboration/reviews.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "platform/sha256.hpp"
#include "platform/stale_files.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/project_requests.hpp"
#include "workbench/collaboration/review_texts.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace hv::collaboration {
namespace {

// Paths are compared by their components, so "/r//a.json" and "/r/a.json" are one path.
bool same_path(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).compare(std::filesystem::path(b)) == 0;
}

// Uses the same component comparison as `same_path`, so two spellings of one path rank as equal.
bool path_before(const std::string& a, const std::string& b) {
  return std::filesystem::path(a).compare(std::filesystem::path(b)) < 0;
}

// The first file whose packet carries the assignment; empty when none does.
std::string carrying_file(const std::string& assignment, const std::vector<std::string>& files,
                          const std::vector<records::Packet>& packets) {
  // Stops at the shorter list, so neither list is indexed past its end.
  for (std::size_t i = 0; i < files.size() && i < packets.size(); ++i) {
    if (packets[i].assignment.id == assignment) return files[i];
  }
  return {};
}

const std::string kMismatch = "The returned files do not match the assignments under review.";

// A value from `errors` converts to `CollabError` at the call, so callers need not spell out the
// `std::unexpected` type.
std::unexpected<CollabError> refuse(CollabError error) { return std::unexpected(std::move(error)); }

// The store's review of `request`, as a view, checked against the files it read.
CollabResult reviewed(const std::string& folder, const std::string& actor,
                      const workflow::ReviewRequest& request, ReviewKind kind,
                      ReviewSelection selection, std::vector<std::string> files,
                      ReturnedPackets read) {
  auto review = workflow::ProjectStore(folder).review(actor, request);
  if (!review) return refuse(project_error_to_collab(review.error()));
  // The digests are moved out here, but the packets go by reference because the check below still
  // needs them.
  ReviewView view = build_review_view(*review, std::move(kind), std::move(selection),
                                      std::move(files), std::move(read.digests), read.packets);
  // A restore has no returned files to compare. For the other kinds a mismatch turns a successful
  // store review into a refusal.
  if (!std::holds_alternative<review_kinds::Restore>(view.kind)) {
    if (auto matched = check_returns_match_review(view, read.packets); !matched) {
      return refuse(std::move(matched.error()));
    }
  }
  return replies::Reviewed{std::move(view)};
}

}  // namespace

ReviewView build_review_view(const workflow::Review& review, ReviewKind kind,
                             ReviewSelection selection, std::vector<std::string> files,
                             std::vector<std::string> file_digests,
                             const std::vector<records::Packet>& packets) {
  ReviewView view;
  // A restore matches neither branch, which leaves `returns` empty.
  if (const auto* merge = std::get_if<records::Action::Merge>(&review.action)) {
    ReviewReturn r{merge->assignment.id, merge->assignment.assignee, merge->assignment.parts, {},
                   carrying_file(merge->assignment.id, files, packets)};
    // For a single merge the changed parts are the ids of all differences; in a combined merge
    // each contribution brings its own list.
    for (const records::Difference& d : review.differences) r.changed.push_back(d.id);
    view.returns.push_back(std::move(r));
  } else if (const auto* set = std::get_if<records::Action::MergeSet>(&review.action)) {
    for (const records::Contribution& c : set->returns) {
      view.returns.push_back({c.assignment.id, c.assignment.assignee, c.assignment.parts,
                              c.changed_parts, carrying_file(c.assignment.id, files, packets)});
    }
  }
  // Must follow the building of the returns, because `carrying_file` still reads `files` there.
  view.files = std::move(files);
  view.file_digests = std::move(file_digests);
  view.head = review.head;
  view.reviewer = review.reviewer;
  for (const records::Difference& d : review.differences) {
    view.changes.push_back({d.id, d.base, d.head, d.proposed});
  }
  view.affected_assemblies.assign(review.affected_assemblies.begin(),
                                  review.affected_assemblies.end());
  view.base_interfaces = review.base_interfaces;
  view.head_interfaces = review.head_interfaces;
  view.result_interfaces = review.proposed_interfaces;
  view.unchecked = review.unchecked;
  // A project's model cannot refer to a library part yet, so no review uses one. (The review
  // record's own note states the checks' limits, which the limits section already shows.)
  view.library = std::string(kNoLibraryParts);
  view.ticket = review.approval;
  view.candidate = review.merged_model;
  view.kind = std::move(kind);
  view.selection = std::move(selection);
  view.action = review.action;
  view.already_current = review.identical;
  return view;
}

std::expected<void, CollabError> check_returns_match_review(
    const ReviewView& view, const std::vector<records::Packet>& packets) {
  // Equal counts rule out a missing or extra return and keep `view.files[i]` in range below.
  if (packets.size() != view.returns.size() || packets.size() != view.files.size()) {
    return refuse(errors::Refused{kMismatch});
  }
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const records::Assignment& a = packets[i].assignment;
    // One and the same return must satisfy all three conditions. With files {r2, r1} and the
    // packets in the order {1, 2}, packet 1 finds its assignment, but that return's path is r1
    // while `files[0]` is r2, so the check fails.
    const bool found = std::ranges::any_of(view.returns, [&](const ReviewReturn& r) {
      return r.assignment == a.id && r.assignee == a.assignee && same_path(r.path, view.files[i]);
    });
    if (!found) return refuse(errors::Refused{kMismatch});
  }
  return {};
}

bool file_changed_since_review(const std::string& path, const std::string& digest) {
  // The bounded read of a returned file: a FIFO is never opened, a file above 1 MiB (which no
  // review read) is not read.
  const auto bytes = read_bounded_work_file(path);
  // An unreadable file counts as changed. That test comes first so that `*bytes` is not evaluated
  // when there are none.
  return !bytes || platform::sha256_hex(*bytes) != digest;
}

CollabError stale_approval_error(const std::string& folder, const ReviewView& view) {
  StaleView stale;
  stale.reviewed_head = view.head;
  // `std::nullopt` stands for the current head. If the head cannot be read, `current_head` keeps
  // its default and the stale error is still returned.
  if (auto head = workflow::ProjectStore(folder).revision_view(std::nullopt)) {
    stale.current_head = head->id;
  }
  for (std::size_t i = 0; i < view.files.size() && i < view.file_digests.size(); ++i) {
    // The list may end up empty: when just the head moved, the digests still match.
    if (file_changed_since_review(view.files[i], view.file_digests[i])) {
      stale.changed_files.push_back(view.files[i]);
    }
  }
  return errors::StaleTicket{std::move(stale)};
}

CollabResult review_return(const std::optional<std::string>& folder, const std::string& actor,
                           const requests::Review& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto read = read_returned_packets({request.path});
  if (!read) return std::unexpected(std::move(read.error()));
  // A reference into `read`, so `read` must not be moved before the last use of `returned`.
  const records::Assignment& returned = read->packets.front().assignment;
  // Checked before the store is asked for a review, so a file of another task is reported with
  // both assignments.
  if (returned.id != request.assignment) {
    errors::WrongAssignment wrong{request.assignment, std::nullopt, returned.id,
                                  returned.assignee};
    // This lookup serves the message alone. If the tasks cannot be read or none has the id,
    // `selected_assignee` stays empty and the error is still `WrongAssignment`.
    if (auto tasks = workflow::ProjectStore(*project_folder).tasks()) {
      for (const records::Task& task : *tasks) {
        if (task.assignment.id == request.assignment) {
          wrong.selected_assignee = task.assignment.assignee;
          break;
        }
      }
    }
    return refuse(std::move(wrong));
  }
  // Copies the packet, as `read` must still hold it for the comparison in `reviewed`.
  const workflow::ReviewRequest store_request = workflow::ReviewRequest::Single{read->packets[0]};
  return reviewed(*project_folder, actor, store_request, review_kinds::Single{},
                  selections::Return{request.assignment, request.path}, {request.path},
                  std::move(*read));
}

CollabResult combined_review(const std::optional<std::string>& folder, const std::string& actor,
                             const requests::CombinedReview& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  // Comes before the files are read, so a single unreadable path gets the message about the count.
  // Just the lower bound is tested at this point.
  if (request.paths.size() < 2) {
    return refuse(errors::Refused{fmt::format(
        "A combined review takes 2 to {} returned files; review a single return from its task.",
        kMaxReturnedFiles)});
  }
  auto read = read_returned_packets(request.paths);
  if (!read) return std::unexpected(std::move(read.error()));
  selections::Combined selection{request.paths};
  // Sorts a copy: {r2, r1} and {r1, r2} give equal selections, while `request.paths` keeps the
  // order that matches the packets and digests.
  std::ranges::sort(selection.paths, path_before);
  const workflow::ReviewRequest store_request = workflow::ReviewRequest::Combined{read->packets};
  return reviewed(*project_folder, actor, store_request, review_kinds::Combined{},
                  std::move(selection), request.paths, std::move(*read));
}

CollabResult review_restore(const std::optional<std::string>& folder, const std::string& actor,
                            const requests::ReviewRestore& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  // The files and the read packets are empty, since a restore rests on the revision id.
  return reviewed(*project_folder, actor, workflow::ReviewRequest::Restore{request.revision},
                  review_kinds::Restore{request.revision}, selections::Restore{request.revision},
                  {}, {});
}

CollabResult approve_review(const std::optional<std::string>& folder, const std::string& actor,
                            const requests::Approve& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  const ReviewView& view = request.view;
  // A starting value that both branches below replace before the store sees it.
  workflow::ReviewRequest store_request = workflow::ReviewRequest::Restore{};
  if (const auto* restore = std::get_if<review_kinds::Restore>(&view.kind)) {
    store_request = workflow::ReviewRequest::Restore{restore->revision};
  } else {
    auto read = read_returned_packets(view.files);
    // A failed read is reported as a stale approval instead of a read error, so the caller gets
    // the list of changed files.
    if (!read) return refuse(stale_approval_error(*project_folder, view));
    // Compares the count, ids, assignees and paths, not the digests. An edit inside a packet goes
    // on to the store, which receives the new packet together with the ticket of the earlier
    // review.
    if (!check_returns_match_review(view, read->packets)) {
      return refuse(stale_approval_error(*project_folder, view));
    }
    // Rebuilds the kind of request that was reviewed: one file as `Single`, two or more as
    // `Combined`.
    if (read->packets.size() == 1) {
      store_request = workflow::ReviewRequest::Single{std::move(read->packets[0])};
    } else {
      store_request = workflow::ReviewRequest::Combined{std::move(read->packets)};
    }
  }
  // Kept in a variable because the flush warning and the stale removals are read from this same
  // object after `approve`.
  workflow::ProjectStore store(*project_folder);
  auto approved = store.approve(actor, store_request, view.ticket);
  if (!approved) {
    // A stale approval gets the detailed view with the head and the changed files; other store
    // errors take the common translation.
    if (approved.error().get_if<records::ProjectError::StaleApproval>() != nullptr) {
      return refuse(stale_approval_error(*project_folder, view));
    }
    return refuse(project_error_to_collab(approved.error()));
  }
  replies::Approved out{std::move(*approved), {}, view.already_current,
                        store.flush_warning().value_or(""),
                        platform::stale_removal_texts(store.stale_removals())};
  // Follows the order of the view's returns. The view of a restore has none, so nothing is listed
  // as closed.
  for (const ReviewReturn& r : view.returns) out.closed.push_back(r.assignment);
  return out;
}

}  // namespace hv::collaboration
