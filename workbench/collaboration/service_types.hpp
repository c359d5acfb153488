// What the window and the "collab-service" thread say to each other: the requests
// (`CollabRequest`), the replies (`CollabReply`), the refusals (`CollabError`, each with its
// display text from `collab_error_text`) and the records the refusals carry.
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

#include "project/error.hpp"
#include "project/model.hpp"
#include "project/packet.hpp"
#include "project/project_file.hpp"
#include "project/task.hpp"

namespace hv::collaboration {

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
// A contributor's work file, read and checked; no project folder is needed.
struct OpenWorkFile {
  std::string path;
  friend bool operator==(const OpenWorkFile&, const OpenWorkFile&) = default;
};
// A contributor's proposal written to the new path `path`; no project folder is needed.
struct SaveProposal {
  std::string path;
  project::Packet proposal;
  friend bool operator==(const SaveProposal&, const SaveProposal&) = default;
};

}  // namespace requests

using CollabRequest =
    std::variant<requests::Load, requests::Create, requests::Assign, requests::Reissue,
                 requests::Revoke, requests::OpenWorkFile, requests::SaveProposal>;

// The payload of `Loaded`: every revision, oldest first (the last is the head), and the tasks.
struct ProjectView {
  std::vector<project::Revision> revisions;
  std::vector<project::Task> tasks;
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
  project::Packet packet;
  friend bool operator==(const Assigned&, const Assigned&) = default;
};
// The assignment is recorded, but its work file could not be published; `error` says why.
struct AssignedNotWritten {
  std::string path;
  project::Packet packet;
  std::string error;
  friend bool operator==(const AssignedNotWritten&, const AssignedNotWritten&) = default;
};
struct Reissued {
  std::string path;
  project::Packet packet;
  friend bool operator==(const Reissued&, const Reissued&) = default;
};
struct Revoked {
  std::string assignment;
  friend bool operator==(const Revoked&, const Revoked&) = default;
};
struct OpenedWorkFile {
  std::string path;
  project::Packet packet;
  friend bool operator==(const OpenedWorkFile&, const OpenedWorkFile&) = default;
};
struct ProposalSaved {
  std::string path;
  friend bool operator==(const ProposalSaved&, const ProposalSaved&) = default;
};

}  // namespace replies

using CollabReply =
    std::variant<replies::Loaded, replies::NoProject, replies::Created, replies::Assigned,
                 replies::AssignedNotWritten, replies::Reissued, replies::Revoked,
                 replies::OpenedWorkFile, replies::ProposalSaved>;

// One definition's shape at the assignment's base, at the head and in the proposal.
struct ChangeView {
  std::string id;
  project::Shape base;
  project::Shape head;
  project::Shape proposed;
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

struct ClearanceFailure {
  std::string pin;
  std::string plate;
  std::uint32_t pin_um = 0;
  std::uint32_t bore_um = 0;
  std::uint32_t min_um = 0;  // the required diametral clearance
  friend bool operator==(const ClearanceFailure&, const ClearanceFailure&) = default;
};

// A candidate result that fails validation.
struct BlockedView {
  std::string reason;  // the display text of the validation error
  std::optional<ClearanceFailure> clearance;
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

[[nodiscard]] CollabError project_error_to_collab(const project::ProjectError& error);

}  // namespace hv::collaboration
