// The owner's requests on the project folder (`Load`, `Create`, `Assign`, `Reissue`, `Revoke`):
// the checks around the project store's operations and the work files they write. `folder` is
// the folder given with --collab-project, if any.
//
// Refusals: `NotConfigured` with `kNotConfigured` when no folder is given, or with "{} is not a
// project folder yet. Create it from a model file first." when it holds no project; `Exists`
// for a project folder or work file path that exists (not for a folder that an interrupted
// creation left, which Create finishes); `File` for the model file's and the work
// file's other refusals (work_files.hpp); and the store's errors through
// `project_error_to_collab`. A work file is staged before anything is recorded, so a refused
// path leaves the project as it was.
#pragma once

#include <optional>
#include <string>

#include "workbench/collaboration/service_types.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace hv::collaboration {

// True when "project.json" in the folder is a regular file (a link or a folder there is not).
[[nodiscard]] bool holds_project(const std::string& folder);

// The configured folder when it holds a project.
[[nodiscard]] std::expected<std::string, CollabError> require_project_folder(
    const std::optional<std::string>& folder);

// The history (one locked read) and then the tasks (a second one), with the assignment that an
// Assign recorded but was stopped before writing its work file (Assign notes its work file in
// the project folder before it records anything and removes the note once the file is written
// or refused; a Re-issue of that assignment removes it too), and the folder's record of its
// exchange (why it could not be read as `link_error`).
[[nodiscard]] std::expected<ProjectView, CollabError> load_project_view(const std::string& folder);

[[nodiscard]] CollabResult load_project(const std::optional<std::string>& folder);
// The first revision's author is `actor`.
[[nodiscard]] CollabResult create_project(const std::optional<std::string>& folder,
                                          const std::string& actor,
                                          const requests::Create& request);
[[nodiscard]] CollabResult assign_work(const std::optional<std::string>& folder,
                                       const requests::Assign& request,
                                       const PublishPacket& publish = publish_packet_file);
[[nodiscard]] CollabResult reissue_work(const std::optional<std::string>& folder,
                                        const requests::Reissue& request,
                                        const PublishPacket& publish = publish_packet_file);
[[nodiscard]] CollabResult revoke_work(const std::optional<std::string>& folder,
                                       const requests::Revoke& request);

}  // namespace hv::collaboration
