// What the window and the "collab-service" thread say to each other: the requests
// (`CollabRequest`), the replies (`CollabReply`), the refusals (`CollabError`, each with its
// display text from `collab_error_text`), the records the refusals carry and the review result
// (`ReviewView`) that a review answers with and an approval carries back.
//
// `project_error_to_collab` turns the project store's errors into refusals: assigned parts
// become `Overlap`, out-of-scope definitions `Scope`, divergent edits `Conflict`, a result that
// fails validation `Blocked`, an unknown assignment `Ticket`, and every other project error
// `Refused` with the project error's own text. Nothing here fails.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "project/exchange/exchange_link.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/exchange/publish.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"
#include "project/records/task.hpp"
#include "workbench/session/remote/exchange_ssh.hpp"

namespace hv::collaboration {

// One definition's shape at the assignment's base, at the head and in the proposal.
struct ChangeView {
  std::string id;
  records::Shape base;
  records::Shape head;
  records::Shape proposed;
  friend bool operator==(const ChangeView&, const ChangeView&) = default;
};

// A definition that the head and the proposal both changed from the base, differently (the
// three texts are shape digests).
struct ConflictView {
  std::string id;
  std::string base;
  std::string head;
  std::string proposal;
  friend bool operator==(const ConflictView&, const ConflictView&) = default;
};

struct ClearanceError {
  std::string pin;
  std::string plate;
  std::uint32_t pin_um = 0;
  std::uint32_t bore_um = 0;
  std::uint32_t min_um = 0;  // the required diametral clearance
  friend bool operator==(const ClearanceError&, const ClearanceError&) = default;
};

// A candidate result that fails validation.
struct BlockedView {
  std::string reason;  // the display text of the validation error
  std::optional<ClearanceError> clearance;
  std::vector<std::string> parents;  // affected assemblies, ascending
  std::vector<ChangeView> changes;
  std::vector<std::pair<std::string, std::string>> contributors;  // (part, contributor), by part
  friend bool operator==(const BlockedView&, const BlockedView&) = default;
};

// What moved since a review was made.
struct StaleView {
  std::string reviewed_head;
  std::optional<std::string> current_head;  // none when the head could not be read
  std::vector<std::string> changed_files;   // returned files changed or gone since the review
  friend bool operator==(const StaleView&, const StaleView&) = default;
};

// One merged return of a review: the assignment, its assignee and parts, the definitions it
// changes, and the returned file that carried it (empty when none did).
struct ReviewReturn {
  std::string assignment;
  std::string assignee;
  std::vector<std::string> parts;
  std::vector<std::string> changed;
  std::string path;
  friend bool operator==(const ReviewReturn&, const ReviewReturn&) = default;
};

// The variants of `ReviewKind` and `ReviewSelection`.
namespace review_kinds {
struct Single {
  friend bool operator==(const Single&, const Single&) = default;
};
struct Combined {
  friend bool operator==(const Combined&, const Combined&) = default;
};
struct Restore {
  std::string revision;
  friend bool operator==(const Restore&, const Restore&) = default;
};
}  // namespace review_kinds

using ReviewKind =
    std::variant<review_kinds::Single, review_kinds::Combined, review_kinds::Restore>;

namespace selections {
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};
// The return of one task.
struct Return {
  std::string assignment;
  std::string path;
  friend bool operator==(const Return&, const Return&) = default;
};
// Returned files, in ascending path order (compared component by component).
struct Combined {
  std::vector<std::string> paths;
  friend bool operator==(const Combined&, const Combined&) = default;
};
struct Restore {
  std::string revision;
  friend bool operator==(const Restore&, const Restore&) = default;
};
}  // namespace selections

// What the screen had selected when the review was asked for.
using ReviewSelection = std::variant<selections::Nothing, selections::Return,
                                     selections::Combined, selections::Restore>;

// One review result as the screen shows it and the approval carries it back.
struct ReviewView {
  std::vector<ReviewReturn> returns;  // empty for a restore
  std::vector<std::string> files;     // as the request gave them
  std::vector<std::string> file_digests;  // SHA-256 of each file's bytes as read, parallel
  std::string head;                   // the head the review was made against
  std::string reviewer;
  std::vector<ChangeView> changes;
  std::vector<std::string> affected_assemblies;  // ascending
  std::vector<records::Interface> base_interfaces;
  std::vector<records::Interface> head_interfaces;
  std::vector<records::Interface> result_interfaces;
  std::vector<std::string> unchecked;
  std::string library;  // the review's library line, shown after "Library: "
  std::string ticket;  // the store's approval digest of this exact result
  std::optional<records::Model> candidate;
  ReviewKind kind;
  ReviewSelection selection;
  records::Action action;
  bool already_current = false;
  friend bool operator==(const ReviewView&, const ReviewView&) = default;
};

// The variants of `CollabRequest`, in the handler's dispatch order.
namespace requests {

// The project in the folder, with its history and tasks.
struct Load {
  friend bool operator==(const Load&, const Load&) = default;
};
// A new project in the (missing) project folder from the model file at `model`.
struct Create {
  std::string model;
  friend bool operator==(const Create&, const Create&) = default;
};
// A new assignment of `parts` to `assignee`, its work file written to the new path `path`;
// `parallel` assigns although open tasks hold some of the parts.
struct Assign {
  std::string assignee;
  std::vector<std::string> parts;
  std::string path;
  bool parallel = false;
  friend bool operator==(const Assign&, const Assign&) = default;
};
// The work file of the open task `assignment`, written again to the new path `path`.
struct Reissue {
  std::string assignment;
  std::string path;
  friend bool operator==(const Reissue&, const Reissue&) = default;
};
// The open task `assignment` withdrawn.
struct Revoke {
  std::string assignment;
  friend bool operator==(const Revoke&, const Revoke&) = default;
};
// The return in the file at `path` of the selected task `assignment`.
struct Review {
  std::string assignment;
  std::string path;
  friend bool operator==(const Review&, const Review&) = default;
};
// 2 to 32 returned files, in the order the user gave them.
struct CombinedReview {
  std::vector<std::string> paths;
  friend bool operator==(const CombinedReview&, const CombinedReview&) = default;
};
// The values of the earlier revision `revision` made current again.
struct ReviewRestore {
  std::string revision;
  friend bool operator==(const ReviewRestore&, const ReviewRestore&) = default;
};
// The review on screen, applied exactly as it was reviewed.
struct Approve {
  ReviewView view;
  friend bool operator==(const Approve&, const Approve&) = default;
};
// A contributor's work file, read and checked; no project folder is needed.
struct OpenWorkFile {
  std::string path;
  friend bool operator==(const OpenWorkFile&, const OpenWorkFile&) = default;
};
// A contributor's proposal written to the new path `path`; no project folder is needed.
struct SaveProposal {
  std::string path;
  records::Packet proposal;
  friend bool operator==(const SaveProposal&, const SaveProposal&) = default;
};
// The plan of publishing the project into the exchange `link` names (a folder that does not
// exist yet becomes a new exchange).
struct PlanPublication {
  exchange::ExchangeLink link;
  friend bool operator==(const PlanPublication&, const PlanPublication&) = default;
};
// The project published into the exchange of `link` when `digest` is still the plan's; the
// project folder then remembers the exchange.
struct Publish {
  exchange::ExchangeLink link;
  std::string digest;
  friend bool operator==(const Publish&, const Publish&) = default;
};
// How the project stands against the exchange of `link`, with the exchange's history.
struct CheckExchange {
  exchange::ExchangeLink link;
  friend bool operator==(const CheckExchange&, const CheckExchange&) = default;
};
// The published revisions after `expected_head` brought into the project (fast-forward only).
struct BringIn {
  exchange::ExchangeLink link;
  std::string expected_head;
  friend bool operator==(const BringIn&, const BringIn&) = default;
};
// A new project folder `folder` (which must not exist) made from the exchange's published
// history; no project folder needs to be open.
struct OpenFromExchange {
  exchange::ExchangeLink link;
  std::string folder;
  friend bool operator==(const OpenFromExchange&, const OpenFromExchange&) = default;
};

// The keys of the question added to its known-hosts file, which the user chose to trust.
struct TrustHostKey {
  remote::HostKeyQuestion question;
  friend bool operator==(const TrustHostKey&, const TrustHostKey&) = default;
};

}  // namespace requests

using CollabRequest =
    std::variant<requests::Load, requests::Create, requests::Assign, requests::Reissue,
                 requests::Revoke, requests::Review, requests::CombinedReview,
                 requests::ReviewRestore, requests::Approve, requests::OpenWorkFile,
                 requests::SaveProposal, requests::PlanPublication, requests::Publish,
                 requests::CheckExchange, requests::BringIn, requests::OpenFromExchange,
                 requests::TrustHostKey>;

// An open assignment recorded by an Assign that stopped (was killed) before it wrote the work
// file at `path`.
struct InterruptedAssignment {
  std::string assignment;
  std::string assignee;
  std::string path;
  friend bool operator==(const InterruptedAssignment&, const InterruptedAssignment&) = default;
};

// The payload of `Loaded`: every revision, oldest first (the last is the head), the tasks, the
// assignment whose work file was never written, if any, and the exchange the project folder
// remembers (or why its record could not be read).
struct ProjectView {
  std::vector<records::Revision> revisions;
  std::vector<records::Task> tasks;
  std::optional<InterruptedAssignment> interrupted = {};
  std::optional<exchange::ExchangeLink> link = {};
  std::optional<std::string> link_error = {};
  friend bool operator==(const ProjectView&, const ProjectView&) = default;
};

// The variants of `CollabReply`.
namespace replies {

struct Loaded {
  ProjectView view;
  friend bool operator==(const Loaded&, const Loaded&) = default;
};
// The folder holds no project; `folder_exists` tells whether anything has its name.
struct NoProject {
  bool folder_exists = false;
  friend bool operator==(const NoProject&, const NoProject&) = default;
};
struct Created {
  std::string revision;  // the first revision's id
  friend bool operator==(const Created&, const Created&) = default;
};
struct Assigned {
  std::string path;
  records::Packet packet;
  // The store's flush warning: recorded and written, but the project folder was not flushed.
  std::string warning{};
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const Assigned&, const Assigned&) = default;
};
// The assignment is recorded, but its work file could not be published; `error` says why.
struct AssignedNotWritten {
  std::string path;
  records::Packet packet;
  std::string error;
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const AssignedNotWritten&, const AssignedNotWritten&) = default;
};
struct Reissued {
  std::string path;
  records::Packet packet;
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const Reissued&, const Reissued&) = default;
};
struct Revoked {
  std::string assignment;
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const Revoked&, const Revoked&) = default;
};
struct Reviewed {
  ReviewView view;
  friend bool operator==(const Reviewed&, const Reviewed&) = default;
};
// `revision`: the new head, or the unchanged head when the result was already current;
// `closed`: the assignments of the view's returns, in their order.
struct Approved {
  std::string revision;
  std::vector<std::string> closed;
  bool already_current = false;
  // The store's flush warning: recorded, but the project folder was not flushed.
  std::string warning{};
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const Approved&, const Approved&) = default;
};
struct OpenedWorkFile {
  std::string path;
  records::Packet packet;
  friend bool operator==(const OpenedWorkFile&, const OpenedWorkFile&) = default;
};
struct ProposalSaved {
  std::string path;
  // One line per stale staged file the request's writes removed first, or could not remove.
  std::vector<std::string> cleanup{};
  friend bool operator==(const ProposalSaved&, const ProposalSaved&) = default;
};
struct PublicationPlanned {
  exchange::ExchangeLink link;
  exchange::PublicationPlan plan;
  friend bool operator==(const PublicationPlanned&, const PublicationPlanned&) = default;
};
// `revisions` commits now end at `tip`; `warning` says when the project folder could not
// remember the exchange.
struct Published {
  exchange::ExchangeLink link;
  std::string tip;
  std::uint64_t revisions = 0;
  std::string warning{};
  friend bool operator==(const Published&, const Published&) = default;
};
struct ExchangeChecked {
  exchange::ExchangeLink link;
  exchange::ExchangeStanding standing;
  friend bool operator==(const ExchangeChecked&, const ExchangeChecked&) = default;
};
struct BroughtIn {
  std::string head;
  std::uint64_t added = 0;
  std::string warning{};
  friend bool operator==(const BroughtIn&, const BroughtIn&) = default;
};
struct OpenedFromExchange {
  std::string folder;
  std::string head;
  friend bool operator==(const OpenedFromExchange&, const OpenedFromExchange&) = default;
};

// An exchange request that did not run: the ssh host is not in the known-hosts file, and the
// window asks whether to trust the keys it shows.
struct HostKeyUnknown {
  remote::HostKeyQuestion question;
  friend bool operator==(const HostKeyUnknown&, const HostKeyUnknown&) = default;
};
struct HostKeyTrusted {
  std::string known_hosts_file;
  friend bool operator==(const HostKeyTrusted&, const HostKeyTrusted&) = default;
};

}  // namespace replies

using CollabReply =
    std::variant<replies::Loaded, replies::NoProject, replies::Created, replies::Assigned,
                 replies::AssignedNotWritten, replies::Reissued, replies::Revoked,
                 replies::Reviewed, replies::Approved, replies::OpenedWorkFile,
                 replies::ProposalSaved, replies::PublicationPlanned, replies::Published,
                 replies::ExchangeChecked, replies::BroughtIn, replies::OpenedFromExchange,
                 replies::HostKeyUnknown, replies::HostKeyTrusted>;

// The variants of `CollabError`, in their order.
namespace errors {

struct NotConfigured {
  std::string text;
  friend bool operator==(const NotConfigured&, const NotConfigured&) = default;
};
struct File {
  std::string text;
  friend bool operator==(const File&, const File&) = default;
};
struct Exists {
  std::string path;
  friend bool operator==(const Exists&, const Exists&) = default;
};
struct WrongAssignment {
  std::string selected;
  std::optional<std::string> selected_assignee;
  std::string returned;
  std::string returned_assignee;
  friend bool operator==(const WrongAssignment&, const WrongAssignment&) = default;
};
struct Overlap {
  std::vector<std::pair<std::string, std::string>> parts;  // (component id, assignee)
  friend bool operator==(const Overlap&, const Overlap&) = default;
};
struct Conflict {
  std::vector<ConflictView> conflicts;
  friend bool operator==(const Conflict&, const Conflict&) = default;
};
struct Blocked {
  BlockedView view;
  friend bool operator==(const Blocked&, const Blocked&) = default;
};
struct StaleTicket {
  StaleView view;
  friend bool operator==(const StaleTicket&, const StaleTicket&) = default;
};
struct Ticket {
  friend bool operator==(const Ticket&, const Ticket&) = default;
};
struct Scope {
  std::vector<std::string> ids;  // ascending
  friend bool operator==(const Scope&, const Scope&) = default;
};
struct Refused {
  std::string text;
  friend bool operator==(const Refused&, const Refused&) = default;
};
struct Busy {
  friend bool operator==(const Busy&, const Busy&) = default;
};

}  // namespace errors

using CollabError =
    std::variant<errors::NotConfigured, errors::File, errors::Exists, errors::WrongAssignment,
                 errors::Overlap, errors::Conflict, errors::Blocked, errors::StaleTicket,
                 errors::Ticket, errors::Scope, errors::Refused, errors::Busy>;

// What the thread answers to one request.
using CollabResult = std::expected<CollabReply, CollabError>;

inline constexpr std::string_view kServiceStopped = "The project service stopped.";
inline constexpr std::string_view kNotConfigured =
    "No collaboration project folder is configured (--collab-project).";

// The refusal's display text.
[[nodiscard]] std::string collab_error_text(const CollabError& error);

[[nodiscard]] CollabError project_error_to_collab(const records::ProjectError& error);

}  // namespace hv::collaboration
