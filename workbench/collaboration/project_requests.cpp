#include "workbench/collaboration/project_requests.hpp"

#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/staged_publish.hpp"
#include "project/workflow/store.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace hv::collaboration {
namespace {

std::unexpected<CollabError> refuse(CollabError error) { return std::unexpected(std::move(error)); }

std::unexpected<CollabError> mapped(const records::ProjectError& error) {
  return refuse(project_error_to_collab(error));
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
  return ProjectView{std::move(*revisions), std::move(*tasks)};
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
  // Anything with the folder's name, a dangling link included, is in the way.
  if (platform::inspect_path(*folder)) return refuse(errors::Exists{*folder});
  auto model = read_model_file(request.model);
  if (!model) return refuse(std::move(model.error()));
  workflow::ProjectStore store(*folder);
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
  auto packet = store.assign(request.assignee, request.parts, request.parallel);
  if (!packet) return mapped(packet.error());  // the staged file goes with `created`
  auto published = publish(created->target, std::move(created->staged), *packet);
  if (!published) {
    return replies::AssignedNotWritten{request.path, std::move(*packet),
                                       platform::publish_error_text(published.error())};
  }
  return replies::Assigned{request.path, std::move(*packet), store.flush_warning().value_or("")};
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
  auto published = publish(created->target, std::move(created->staged), *packet);
  if (!published) return refuse(publish_refusal(request.path, published.error()));
  return replies::Reissued{request.path, std::move(*packet)};
}

CollabResult revoke_work(const std::optional<std::string>& folder,
                         const requests::Revoke& request) {
  auto project_folder = require_project_folder(folder);
  if (!project_folder) return std::unexpected(std::move(project_folder.error()));
  workflow::ProjectStore store(*project_folder);
  if (auto revoked = store.revoke(request.assignment); !revoked) return mapped(revoked.error());
  return replies::Revoked{request.assignment};
}

}  // namespace hv::collaboration
