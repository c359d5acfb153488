// Reviewing returned work: one returned packet, 2 to 32 returns together, or the restore of an
// earlier revision, merged three ways (the assignment's base, the current head, the proposal)
// into the head and validated; approving a review; closing the tasks it covers; and first
// drafts that turn a reserved part into an assignment. Pure functions on a `State`: none of
// them changes the state it is given unless it succeeds.
//
// `review` reports the first refusal, each a `ProjectError`: `Invalid` "invalid reviewer",
// "select 2–32 returns for combined review", "assignment interfaces are read-only", "no proposed
// changes" or "duplicate or overlapping assignment in combined review"; `UnknownAssignment` for a
// return that matches no open task or whose version is not 1; `OutOfScope` with the offending
// part ids; `Divergent` with the conflicts; `Blocked` when the merged model fails validation;
// and the errors of `Journal::find` and `build_packet` ("unknown revision", `History`, ...).
// `approve` adds `StaleApproval`; `close_task` gives `UnknownAssignment`; `start_draft` gives
// `UnknownAssignment`, `MissingComponent`, `PartChanged`, `FitChanged`, `Invalid` "change a
// valid dimension before starting work" or "first draft exceeds packet size limit", and the
// errors of `assign_parts`.
#pragma once

#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/random.hpp"
#include "project/records/error.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"
#include "project/records/task.hpp"

namespace hv::workflow {

inline constexpr std::string_view kReviewNote =
    "Only declared pin and bore pairs are checked. Other fits, interference and mates are "
    "unchecked.";
inline constexpr std::size_t kMaxCombinedReturns = 32;

// What to review; named `ReviewRequest::Single` and so on through `ReviewRequest` below.
namespace review_requests {

// The returned packet of one task.
struct Single {
  records::Packet packet;
  friend bool operator==(const Single&, const Single&) = default;
};

// 2 to 32 returned packets merged into one revision.
struct Combined {
  std::vector<records::Packet> packets;
  friend bool operator==(const Combined&, const Combined&) = default;
};

// The values of the earlier revision `revision` made current again.
struct Restore {
  std::string revision;
  friend bool operator==(const Restore&, const Restore&) = default;
};

}  // namespace review_requests

struct ReviewRequest
    : std::variant<review_requests::Single, review_requests::Combined, review_requests::Restore> {
  using Single = review_requests::Single;
  using Combined = review_requests::Combined;
  using Restore = review_requests::Restore;
  using variant::variant;
  friend bool operator==(const ReviewRequest&, const ReviewRequest&) = default;
};

// One return's assignment, its base revision and the interfaces it was issued with.
struct ReturnBase {
  std::string assignment;
  std::string base;
  std::vector<records::Interface> interfaces;
  friend bool operator==(const ReturnBase&, const ReturnBase&) = default;
};

struct Review {
  std::string head;  // the head the review was made against
  std::string reviewer;
  records::Action action;                        // Merge, MergeSet or Restore
  std::vector<records::Difference> differences;  // in the head's component order
  std::set<std::string> affected_assemblies;     // above the changed components, in the head
  std::vector<records::Interface>
      base_interfaces;              // at the returns' common base; the head's on restore
  std::vector<ReturnBase> returns;  // only when the returns' bases differ
  std::vector<records::Interface>
      head_interfaces;  // fits touching the changed components, in the head
  std::vector<records::Interface> proposed_interfaces;  // every fit of the merged model
  std::vector<std::string> unchecked;          // "K.width_um": changed values no fit checks
  std::string note;                            // kReviewNote
  std::optional<records::Model> merged_model;  // a combined review's merged model
  bool identical = false;                      // the merged model equals the head's
  records::Revision proposed;                  // the would-be revision; its id is `approval`
  std::string approval;
  friend bool operator==(const Review&, const Review&) = default;
};

[[nodiscard]] std::expected<Review, records::ProjectError> review(const records::State& state,
                                                                  std::string_view reviewer,
                                                                  const ReviewRequest& request);

// What approving a review records on the tasks it closes.
struct ApprovalContext {
  std::string head;  // the reviewed head's id
  std::string reviewer;
  std::string approval;  // the approval digest
  std::string revision;  // the id of the revision the approval makes (the approval digest)
};

// Closes the open task of `assignment`: `AlreadyCurrent` with the context's head, reviewer and
// approval and the given proposal digest when `already_current`, else `Merged` with the new
// revision's id; the drafts of that assignment go with it.
[[nodiscard]] std::expected<void, records::ProjectError> close_task(records::State& state,
                                                                    const ApprovalContext& context,
                                                                    std::string_view assignment,
                                                                    std::string_view proposal,
                                                                    bool already_current);

// Reviews `request` again on `state`; when its approval digest is `approval`, closes the tasks
// it covers and, unless the review is identical, makes its revision the head. The head's id
// afterwards is the result.
[[nodiscard]] std::expected<std::string, records::ProjectError> approve(
    records::State& state, std::string_view reviewer, const ReviewRequest& request,
    std::string_view approval);

// A first draft: the changed state and the new assignment's packet, carrying the draft shape.
struct DraftStart {
  records::State state;
  records::Packet packet;
};

// Takes `part` out of the reservation `reservation` and assigns it to the reservation's
// assignee with `draft` as the proposed value, checking that the contributor, who worked from
// revision `from`, saw the head's value of the part and of its declared fits.
[[nodiscard]] std::expected<DraftStart, records::ProjectError> start_draft(
    const records::State& state, std::string_view reservation, std::string_view part,
    std::string_view from, const records::Shape& draft, platform::RandomSource& random);

}  // namespace hv::workflow
