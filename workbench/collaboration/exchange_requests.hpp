// The project folder and its exchange, as the collaboration service handles them: the plan of a
// publication and the publication itself, how the project stands against the exchange, a new
// project folder opened from an exchange and published history brought in. `folder` is the
// window's project folder, if any; the exchange comes with each request as the window names it
// (a folder or an ssh:// address, and for ssh the identity and known-hosts files), made into the
// exchange library's access by the remote settings' rules.
//
// Refusals: `NotConfigured` as for the other owner requests; `Exists` for a new project folder
// that exists; `Refused` with kTooManyRevisions or kOverTransferBudget at the plan step, and
// with the exchange library's and the store's texts as they stand otherwise (through
// `project_error_to_collab`). A publication or a bring-in that succeeds makes the project folder
// remember the exchange; when that record cannot be written the reply carries the reason as its
// warning, and what was published or brought in stays. Before an ssh exchange is used, a host
// that its known-hosts file does not name answers with `HostKeyUnknown` in place of the request,
// and one whose key changed is refused with the sentence that says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration {

// "This project has {} revisions; an exchange holds at most 1024, so it cannot be published."
[[nodiscard]] std::string too_many_revisions_text(std::uint64_t revisions);
inline constexpr std::string_view kOverTransferBudget =
    "This project's history is larger than the 128 MiB that one exchange transfer may carry, so "
    "it cannot be published.";

[[nodiscard]] CollabResult plan_publication(const std::optional<std::string>& folder,
                                            const requests::PlanPublication& request);
[[nodiscard]] CollabResult publish_project(const std::optional<std::string>& folder,
                                           const requests::Publish& request);
[[nodiscard]] CollabResult check_exchange(const std::optional<std::string>& folder,
                                          const requests::CheckExchange& request);
[[nodiscard]] CollabResult bring_in(const std::optional<std::string>& folder,
                                    const requests::BringIn& request);
[[nodiscard]] CollabResult open_from_exchange(const requests::OpenFromExchange& request);
// The question's keys added to its known-hosts file.
[[nodiscard]] CollabResult trust_host_key(const requests::TrustHostKey& request);

}  // namespace hv::collaboration
