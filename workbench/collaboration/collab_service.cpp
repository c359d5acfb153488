/*
 * Carries collaboration requests from a handle to a worker thread and the results back over two
 * channels. The handle sends a request and notes it as pending; the thread's loop receives it,
 * runs the matching operation and sends the result; a later poll pairs that result with the
 * pending request. Results carry no id, so this pairing holds because a second request is refused
 * until the first is taken by a poll.
 */
#include "workbench/collaboration/collab_service.hpp"

#include <utility>

#include "platform/overloaded.hpp"
#include "platform/thread.hpp"
#include "workbench/collaboration/exchange_requests.hpp"
#include "workbench/collaboration/project_requests.hpp"
#include "workbench/collaboration/reviews.hpp"

namespace hv::collaboration {

using platform::Overloaded;

// The visitor has no catch-all, so a new request type fails to compile until it gets an arm here.
CollabResult CollabService::handle(const CollabRequest& request) const {
  return std::visit(
      Overloaded{
          [&](const requests::Load&) { return load_project(project); },
          [&](const requests::Create& r) { return create_project(project, actor, r); },
          [&](const requests::Assign& r) { return assign_work(project, r, publish); },
          [&](const requests::Reissue& r) { return reissue_work(project, r, publish); },
          [&](const requests::Revoke& r) { return revoke_work(project, r); },
          [&](const requests::Review& r) { return review_return(project, actor, r); },
          [&](const requests::CombinedReview& r) { return combined_review(project, actor, r); },
          [&](const requests::ReviewRestore& r) { return review_restore(project, actor, r); },
          [&](const requests::Approve& r) { return approve_review(project, actor, r); },
          [&](const requests::OpenWorkFile& r) { return open_work_file(r); },
          [&](const requests::SaveProposal& r) { return save_proposal(r, publish); },
          [&](const requests::PlanPublication& r) { return plan_publication(project, r); },
          [&](const requests::Publish& r) { return publish_project(project, r); },
          [&](const requests::CheckExchange& r) { return check_exchange(project, r); },
          [&](const requests::BringIn& r) { return bring_in(project, r); },
          [&](const requests::OpenFromExchange& r) { return open_from_exchange(r); },
          [&](const requests::TrustHostKey& r) { return trust_host_key(r); },
      },
      request);
}

void run_collab_service(const CollabService& service, platform::Receiver<CollabRequest> requests,
                        platform::Sender<CollabResult> replies) {
  // A request already received is handled to its end even when nobody waits for the result any
  // more; the lost handle shows only when the send fails or the next receive comes back empty.
  while (std::optional<CollabRequest> request = requests.receive()) {
    if (!replies.send(service.handle(*request))) break;
  }
}

std::expected<void, CollabError> CollabServiceHandle::send(const CollabRequest& request,
                                                           std::uint64_t tag) {
  // Checked before the channel is touched, so a request refused as busy never reaches the thread.
  if (pending_) return std::unexpected(errors::Busy{});
  if (!requests_.send(request)) {
    return std::unexpected(errors::Refused{std::string(kServiceStopped)});
  }
  // Set after the channel took the request: a failed send leaves nothing pending for a poll to
  // answer.
  pending_ = PendingRequest{request, tag, std::chrono::steady_clock::now()};
  return {};
}

std::optional<TakenReply> CollabServiceHandle::poll() {
  if (!pending_) return std::nullopt;
  platform::Polled<CollabResult> polled = replies_.try_receive();
  switch (polled.state) {
    case platform::ChannelPoll::empty:
      return std::nullopt;
    case platform::ChannelPoll::closed:
      break;
    case platform::ChannelPoll::value: {
      TakenReply taken{std::move(*pending_), std::move(*polled.value)};
      // A moved-from optional still counts as holding a value, so the slot must be emptied by hand
      // or the next send would return Busy.
      pending_.reset();
      return taken;
    }
  }
  // Reached when the reply channel is closed: the request is answered with a refusal made here, so
  // the slot does not stay occupied.
  TakenReply stopped{std::move(*pending_),
                     std::unexpected(errors::Refused{std::string(kServiceStopped)})};
  pending_.reset();
  return stopped;
}

std::optional<std::chrono::steady_clock::duration> collab_request_running_for(
    const CollabServiceHandle& handle) {
  if (!handle.pending()) return std::nullopt;
  return std::chrono::steady_clock::now() - handle.pending()->sent;
}

std::expected<CollabServiceHandle, std::string> start_collab_service(
    const std::string& actor, const std::optional<std::string>& project) {
  auto request_channel = platform::make_channel<CollabRequest>();
  auto reply_channel = platform::make_channel<CollabResult>();
  auto started = platform::start_detached_thread(
      kCollabServiceThread,
      [service = CollabService{actor, project}, requests = std::move(request_channel.receiver),
       replies = std::move(reply_channel.sender)]() mutable {
        run_collab_service(service, std::move(requests), std::move(replies));
      });
  if (!started) return std::unexpected(std::move(started.error()));
  return CollabServiceHandle(std::move(request_channel.sender),
                             std::move(reply_channel.receiver));
}

}  // namespace hv::collaboration
