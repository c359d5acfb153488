// The "collab-service" thread, which does every file step of the collaboration workflow, and
// the handle through which the window talks to it: one pending request at a time, one reply.
//
// `send_collab_request` refuses with `Busy` ("Another project request is running.") while a
// request is pending, and with `Refused` `kServiceStopped` once the thread has ended; a poll of
// a pending request whose thread has ended gives that refusal as the reply.
// `start_collab_service` fails with the system's words when the thread cannot be started.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "platform/channel.hpp"
#include "workbench/collaboration/service_types.hpp"
#include "workbench/collaboration/work_files.hpp"

namespace hv::collaboration {

inline constexpr std::string_view kCollabServiceThread = "collab-service";

// What the thread owns: the actor label (author of a created project, reviewer) and the
// project folder given with --collab-project. Neither changes.
struct CollabService {
  std::string actor;
  std::optional<std::string> project;
  PublishPacket publish = publish_packet_file;

  // One request handled to completion; waits only on the files and the project lock.
  [[nodiscard]] CollabResult handle(const CollabRequest& request) const;
};

// Handles requests until the request channel closes (the handle went) or the reply channel
// does; then returns, dropping both ends.
void run_collab_service(const CollabService& service, platform::Receiver<CollabRequest> requests,
                        platform::Sender<CollabResult> replies);

// The request in flight: the window's own copy, the caller's tag and when it was sent.
struct PendingRequest {
  CollabRequest request;
  std::uint64_t tag = 0;
  std::chrono::steady_clock::time_point sent;
};

// A reply taken: the request it answers, with its tag, and the result.
struct TakenReply {
  PendingRequest request;
  CollabResult result;
};

class CollabServiceHandle {
 public:
  CollabServiceHandle(platform::Sender<CollabRequest> requests,
                      platform::Receiver<CollabResult> replies)
      : requests_(std::move(requests)), replies_(std::move(replies)) {}

  [[nodiscard]] const std::optional<PendingRequest>& pending() const { return pending_; }
  // From now on each reply calls `wake` on the thread once it is handed back.
  void set_wake(std::function<void()> wake) { replies_.wake_on_send(std::move(wake)); }

  // Sends a copy of the request and keeps the request as pending.
  [[nodiscard]] std::expected<void, CollabError> send(const CollabRequest& request,
                                                      std::uint64_t tag);
  // The reply to the pending request, without waiting: none while nothing is pending or the
  // reply has not come yet.
  [[nodiscard]] std::optional<TakenReply> poll();

 private:
  platform::Sender<CollabRequest> requests_;
  platform::Receiver<CollabResult> replies_;
  std::optional<PendingRequest> pending_;
};

// Starts the detached thread "collab-service" with its own copies of the two values.
[[nodiscard]] std::expected<CollabServiceHandle, std::string> start_collab_service(
    const std::string& actor, const std::optional<std::string>& project);

[[nodiscard]] inline std::expected<void, CollabError> send_collab_request(
    CollabServiceHandle& handle, const CollabRequest& request, std::uint64_t tag) {
  return handle.send(request, tag);
}

// The reply to the pending request with that request, taken without waiting (the handle's
// poll): none when nothing is pending or no reply has come yet; `Refused` kServiceStopped when
// the thread has ended. A reply empties the pending slot.
[[nodiscard]] inline std::optional<TakenReply> poll_collab_reply(CollabServiceHandle& handle) {
  return handle.poll();
}

// How long the pending request has been running; none while nothing is pending.
[[nodiscard]] std::optional<std::chrono::steady_clock::duration> collab_request_running_for(
    const CollabServiceHandle& handle);

}  // namespace hv::collaboration
