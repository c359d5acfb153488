// Reviews of returned work and their approval: one return of a selected task, 2 to 32 returns
// together, or the restore of an earlier revision. A review writes nothing and gives a
// `ReviewView` that records the SHA-256 of every returned file it read; the approval reads the
// files again and has the store apply exactly the reviewed result.
//
// Refusals: those of `require_project_folder` and `read_returned_packets`; `WrongAssignment`
// for a single return of another task; `Refused` "A combined review takes 2 to 32 returned
// files; review a single return from its task." and "The returned files do not match the
// assignments under review."; `StaleTicket` when anything moved between a review and its
// approval; and the store's errors through `project_error_to_collab`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "project/records/packet.hpp"
#include "project/workflow/review.hpp"
#include "workbench/collaboration/service_types.hpp"

namespace hv::collaboration {

// The view of the store's review result; packet i was read from file i.
[[nodiscard]] ReviewView build_review_view(const workflow::Review& review, ReviewKind kind,
                                           ReviewSelection selection,
                                           std::vector<std::string> files,
                                           std::vector<std::string> file_digests,
                                           const std::vector<records::Packet>& packets);

// Each packet (read from the view's file i) must be one of the view's returns, carried by that
// same file.
[[nodiscard]] std::expected<void, CollabError> check_returns_match_review(
    const ReviewView& view, const std::vector<records::Packet>& packets);

// True unless the file is a regular file of at most 1 MiB whose bytes still have `digest`. A
// file that is not regular is not opened, a larger one is not read.
[[nodiscard]] bool file_changed_since_review(const std::string& path, const std::string& digest);

// `StaleTicket` with the head now (when it can be read) and the view's files that changed.
[[nodiscard]] CollabError stale_approval_error(const std::string& folder, const ReviewView& view);

[[nodiscard]] CollabResult review_return(const std::optional<std::string>& folder,
                                         const std::string& actor,
                                         const requests::Review& request);
[[nodiscard]] CollabResult combined_review(const std::optional<std::string>& folder,
                                           const std::string& actor,
                                           const requests::CombinedReview& request);
[[nodiscard]] CollabResult review_restore(const std::optional<std::string>& folder,
                                          const std::string& actor,
                                          const requests::ReviewRestore& request);
[[nodiscard]] CollabResult approve_review(const std::optional<std::string>& folder,
                                          const std::string& actor,
                                          const requests::Approve& request);

}  // namespace hv::collaboration
