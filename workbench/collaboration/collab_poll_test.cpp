/*
 * Checks the free functions around the service handle with no thread running: the test keeps the
 * service's ends of both channels and plays the service itself. Each block builds a fresh handle
 * and covers one case: nothing pending, a request that waits and is then answered, and a service
 * that ends before it replies. The order within a block matters, since a poll that takes a reply
 * empties the pending slot.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "workbench/collaboration/collab_service.hpp"

namespace hv::collaboration {
namespace {

using namespace std::chrono_literals;

// A handle over channels the test holds the service's ends of.
struct Wired {
  platform::Channel<CollabRequest> requests = platform::make_channel<CollabRequest>();
  platform::Channel<CollabResult> replies = platform::make_channel<CollabResult>();
  // Must stay below the two channels: members are initialised in declaration order, and this one
  // moves an end out of each.
  CollabServiceHandle handle{std::move(requests.sender), std::move(replies.receiver)};
};

TEST(PanelHelpers, PollCollabReply) {
  {
    Wired w;
    EXPECT_FALSE(poll_collab_reply(w.handle).has_value());  // nothing pending
    EXPECT_EQ(collab_request_running_for(w.handle), std::nullopt);
  }
  {
    Wired w;
    ASSERT_TRUE(send_collab_request(w.handle, requests::Load{}, 7).has_value());
    EXPECT_FALSE(poll_collab_reply(w.handle).has_value());  // no reply yet
    ASSERT_TRUE(w.handle.pending().has_value());
    EXPECT_EQ(w.handle.pending()->tag, 7U);
    // The send time was stamped before this sleep, so the running time read next is at least 2 ms.
    std::this_thread::sleep_for(2ms);
    const auto running = collab_request_running_for(w.handle);
    ASSERT_TRUE(running.has_value());
    EXPECT_GE(*running, 2ms);

    ASSERT_TRUE(w.replies.sender.send(std::unexpected(errors::Refused{"Not this one."})));
    const auto taken = poll_collab_reply(w.handle);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->request.tag, 7U);
    ASSERT_FALSE(taken->result.has_value());
    EXPECT_EQ(collab_error_text(taken->result.error()), "Not this one.");
    EXPECT_FALSE(w.handle.pending().has_value());
    EXPECT_EQ(collab_request_running_for(w.handle), std::nullopt);
  }
  {
    Wired w;
    ASSERT_TRUE(send_collab_request(w.handle, requests::Revoke{"a"}, 8).has_value());
    { auto gone = std::move(w.replies.sender); }  // the service thread has ended
    const auto taken = poll_collab_reply(w.handle);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->request.request, CollabRequest{requests::Revoke{"a"}});
    ASSERT_FALSE(taken->result.has_value());
    ASSERT_TRUE(std::holds_alternative<errors::Refused>(taken->result.error()));
    EXPECT_EQ(collab_error_text(taken->result.error()), "The project service stopped.");
    EXPECT_FALSE(w.handle.pending().has_value());
  }
}

}  // namespace
}  // namespace hv::collaboration
