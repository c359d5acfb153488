#include "workbench/collaboration/project_requests.hpp"

#include <charconv>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/folder_files.hpp"
#include "platform/staged_publish.hpp"
#include "platform/stale_files.hpp"
#include "project/exchange/exchange_link.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace hv::collaboration {
namespace {

std::unexpected<CollabError> refuse(CollabError error) { return std::unexpected(std::move(error)); }

std::unexpected<CollabError> mapped(const records::ProjectError& error) {
  return refuse(project_error_to_collab(error));
}

// An Assign in progress, recorded in the project folder before the store records the
// assignment and removed once the work file is written or refused: one that survives names the
// work file that a killed Assign never wrote. Lines: the number of tasks before the
// assignment, the assignee, the work file's path.
constexpr std::string_view kAssigningFile = ".hv-assigning";

void note_assigning(const std::string& folder, std::size_t tasks, const requests::Assign& request) {
  if (request.path.find('\n') != std::string::npos) return;
  // Best effort: without the note the assignment is still made, only not found after a kill.
  // Staged under the shared staged prefix, so that the next save of the project removes a copy
  // that a kill left.
  (void)platform::replace_file_synced(
      folder, kAssigningFile, fmt::format("{}\n{}\n{}\n", tasks, request.assignee, request.path),
      platform::kStagedPrefix, 0644);
}

void forget_assigning(const std::string& folder) {
  (void)platform::remove_file(platform::join_path(folder, kAssigningFile));
}

// The open task that the surviving note's Assign recorded, when its work file does not exist.
std::optional<InterruptedAssignment> interrupted_assignment(
    const std::string& folder, const std::vector<records::Task>& tasks) {
  auto file = platform::open_regular(platform::join_path(folder, kAssigningFile));
  if (!file) return std::nullopt;
  auto bytes = platform::read_bounded(file->fd, 65536);
  if (!bytes) return std::nullopt;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < bytes->size();) {
    const std::size_t end = bytes->find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(bytes->substr(at, end - at));
    at = end + 1;
  }
  std::size_t before = 0;
  if (lines.size() != 3 ||
      std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), before).ec !=
          std::errc()) {
    return std::nullopt;
  }
  if (platform::inspect_path(lines[2], false)) return std::nullopt;  // written after all
  for (std::size_t k = before; k < tasks.size(); ++k) {
    const records::Task& task = tasks[k];
    if (task.assignment.assignee == lines[1] &&
        std::holds_alternative<records::Status::Open>(task.status)) {
      return InterruptedAssignment{task.assignment.id, task.assignment.assignee, lines[2]};
    }
  }
  return std::nullopt;
}

}  // namespace

bool holds_project(const std::string& folder) {
  const auto entry = platform::inspect_path(platform::join_path(folder, "project.json"));
  return entry && entry->kind == platform::EntryKind::regular;
}

std::expected<std::string, CollabError> require_project_folder(
    const std::optional<std::string>& folder) {
  if (!folder) return refuse(errors::NotConfigured{std::string(kNotConfigured)});
  if (!holds_project(*folder)) {
    return refuse(errors::NotConfigured{fmt::format(
        "{} is not a project folder yet. Create it from a model file first.", *folder)});
  }
  return *folder;
}

std::expected<ProjectView, CollabError> load_project_view(const std::string& folder) {
  workflow::ProjectStore store(folder);
  auto revisions = store.snapshots();
  if (!revisions) return mapped(revisions.error());
  auto tasks = store.tasks();
  if (!tasks) return mapped(tasks.error());
  auto interrupted = interrupted_assignment(folder, *tasks);
  ProjectView view{std::move(*revisions), std::move(*tasks), std::move(interrupted)};
  // A damaged record of the exchange is told, not fatal: the project loads without it.
  if (auto link = exchange::read_exchange_link(folder)) {
    view.link = std::move(*link);
  } else {
    view.link_error = link.error().message();
  }
  return view;
}

CollabResult load_project(const std::optional<std::string>& folder) {
  if (!folder) return refuse(errors::NotConfigured{std::string(kNotConfigured)});
  if (!holds_project(*folder)) {
    return replies::NoProject{platform::inspect_path(*folder).has_value()};
  }
  auto view = load_project_view(*folder);
  if (!view) return std::unexpected(std::move(view.error()));
  return replies::Loaded{std::move(*view)};
}

CollabResult create_project(const std::optional<std::string>& folder, const std::string& actor,
                            const requests::Create& request) {
  if (!folder) return refuse(errors::NotConfigured{std::string(kNotConfigured)});
  workflow::ProjectStore store(*folder);
  // Anything with the folder's name, a dangling link included, is in the way, but for what an
  // interrupted creation left, which the store finishes.
  if (platform::inspect_path(*folder) && !store.creation_interrupted()) {
    return refuse(errors::Exists{*folder});
  }
  auto model = read_model_file(request.model);
  if (!model) return refuse(std::move(model.error()));
  auto created = store.create(actor, std::move(*model));
  if (!created) return mapped(created.error());
  return replies::Created{std::move(*created)};
}

CollabResult assign_work(const std::optional<std::string>& folder, const requests::Assign& request,
                         const PublishPacket& publish) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  // The path is staged first: a path that cannot take the file leaves nothing recorded.
  auto created = platform::stage_new_file(request.path);
  if (!created) return refuse(service_error_from_file(created.error()));
  workflow::ProjectStore store(*project_folder);
  if (auto before = store.tasks(); before) note_assigning(*project_folder, before->size(), request);
  auto packet = store.assign(request.assignee, request.parts, request.parallel);
  if (!packet) {
    forget_assigning(*project_folder);
    return mapped(packet.error());  // the staged file goes with `created`
  }
  // The work file's folder was cleaned when it was staged, the project folder by the save.
  std::vector<std::string> cleanup = platform::stale_removal_texts(created->removed);
  for (std::string& line : platform::stale_removal_texts(store.stale_removals())) {
    cleanup.push_back(std::move(line));
  }
  auto published = publish(created->target, std::move(created->staged), *packet);
  forget_assigning(*project_folder);  // a failure is reported now, below
  if (!published) {
    return replies::AssignedNotWritten{request.path, std::move(*packet),
                                       platform::publish_error_text(published.error()),
                                       std::move(cleanup)};
  }
  return replies::Assigned{request.path, std::move(*packet), store.flush_warning().value_or(""),
                           std::move(cleanup)};
}

CollabResult reissue_work(const std::optional<std::string>& folder,
                          const requests::Reissue& request, const PublishPacket& publish) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  auto created = platform::stage_new_file(request.path);
  if (!created) return refuse(service_error_from_file(created.error()));
  workflow::ProjectStore store(*project_folder);
  auto packet = store.packet(request.assignment);
  if (!packet) return mapped(packet.error());
  std::vector<std::string> cleanup = platform::stale_removal_texts(created->removed);
  auto published = publish(created->target, std::move(created->staged), *packet);
  if (!published) return refuse(publish_refusal(request.path, published.error()));
  if (auto tasks = store.tasks(); tasks) {
    const auto interrupted = interrupted_assignment(*project_folder, *tasks);
    if (interrupted && interrupted->assignment == request.assignment) {
      forget_assigning(*project_folder);
    }
  }
  return replies::Reissued{request.path, std::move(*packet), std::move(cleanup)};
}

CollabResult revoke_work(const std::optional<std::string>& folder,
                         const requests::Revoke& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  workflow::ProjectStore store(*project_folder);
  if (auto revoked = store.revoke(request.assignment); !revoked) return mapped(revoked.error());
  return replies::Revoked{request.assignment,
                          platform::stale_removal_texts(store.stale_removals())};
}

}  // namespace hv::collaboration
