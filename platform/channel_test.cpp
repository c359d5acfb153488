/*
 * Exercises both ends of a channel, unbounded and bounded. Where one end has to block, it runs in
 * a std::async task; a short wait_for that times out shows it still waiting, and the test's own
 * thread then sends, receives or drops an end to release it. An end is dropped by moving it into a
 * local of a one-line block, whose destructor closes it there. Reference counts of shared_ptr
 * values show whether the channel still holds one.
 */
#include "platform/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace hv::platform {
namespace {

TEST(Channel, ValuesArriveInOrderAndOutliveTheirSender) {
  auto channel = make_channel<std::string>();
  EXPECT_EQ(channel.receiver.try_receive().state, ChannelPoll::empty);
  ASSERT_TRUE(channel.sender.send("one"));
  ASSERT_TRUE(channel.sender.send("two"));
  { auto gone = std::move(channel.sender); }
  // The sender is gone but its values are still queued: closed is reported only once the queue is
  // empty.
  auto first = channel.receiver.try_receive();
  EXPECT_EQ(first.state, ChannelPoll::value);
  EXPECT_EQ(first.value, "one");
  EXPECT_EQ(channel.receiver.receive(), "two");
  EXPECT_EQ(channel.receiver.try_receive().state, ChannelPoll::closed);
  EXPECT_EQ(channel.receiver.receive(), std::nullopt);
}

TEST(Channel, ASendToADroppedReceiverFailsAndDropsTheValue) {
  auto channel = make_channel<std::shared_ptr<int>>();
  auto value = std::make_shared<int>(5);
  ASSERT_TRUE(channel.sender.send(value));
  EXPECT_EQ(value.use_count(), 2);
  { auto gone = std::move(channel.receiver); }
  // What was queued went with the receiver.
  EXPECT_EQ(value.use_count(), 1);
  // The value goes in by copy, and that copy dies with the refused call, so the count is back at
  // 1.
  EXPECT_FALSE(channel.sender.send(value));
  EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, ReceiveWaitsForAValueOrTheSendersEnd) {
  auto channel = make_channel<int>();
  auto waiting = std::async(std::launch::async, [&] { return channel.receiver.receive(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  ASSERT_TRUE(channel.sender.send(3));
  EXPECT_EQ(waiting.get(), 3);

  // This time the wait ends with an empty queue and no sender, which gives nullopt instead of a
  // value.
  waiting = std::async(std::launch::async, [&] { return channel.receiver.receive(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  { auto gone = std::move(channel.sender); }
  EXPECT_EQ(waiting.get(), std::nullopt);
}

TEST(Channel, EndsOfNoChannelAreClosed) {
  Sender<int> sender;
  Receiver<int> receiver;
  EXPECT_FALSE(sender.send(1));
  EXPECT_EQ(receiver.try_receive().state, ChannelPoll::closed);
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, TheReceiversWakeRunsAfterEachSendAndAtTheSendersEnd) {
  auto channel = make_channel<int>();
  int wakes = 0;
  std::vector<int> taken;
  ChannelPoll last = ChannelPoll::value;
  ASSERT_TRUE(channel.sender.send(1));
  EXPECT_EQ(wakes, 0);  // no wake asked for yet
  // The wake runs inside send on the sending thread, here the test's own, so the captured
  // variables need no lock. The 1 sent earlier caused no wake, so the first wake takes both 1 and
  // 2.
  channel.receiver.wake_on_send([&] {
    ++wakes;
    // What was sent is queued before the wake runs, and the channel's lock is free again.
    Polled<int> polled;
    while ((polled = channel.receiver.try_receive()).state == ChannelPoll::value) {
      taken.push_back(*polled.value);
    }
    last = polled.state;
  });
  ASSERT_TRUE(channel.sender.send(2));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(taken, (std::vector<int>{1, 2}));
  EXPECT_EQ(last, ChannelPoll::empty);
  { auto gone = std::move(channel.sender); }
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(last, ChannelPoll::closed);

  auto quiet = make_channel<int>();
  quiet.receiver.wake_on_send([&] { ++wakes; });
  quiet.receiver.wake_on_send({});
  ASSERT_TRUE(quiet.sender.send(3));
  EXPECT_EQ(wakes, 2);
}

TEST(BoundedChannel, ASendWaitsForRoom) {
  auto channel = make_bounded_channel<int>(1);
  ASSERT_TRUE(channel.sender.send(1));
  auto second = std::async(std::launch::async, [&] { return channel.sender.send(2); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_EQ(channel.receiver.receive(), 1);
  // Waiting for the second send first matters: try_receive does not block and could otherwise find
  // the queue still empty.
  EXPECT_TRUE(second.get());
  EXPECT_EQ(channel.receiver.try_receive().value, 2);
}

TEST(BoundedChannel, AWaitingSendFailsWhenTheReceiverGoes) {
  auto channel = make_bounded_channel<std::shared_ptr<int>>(1);
  ASSERT_TRUE(channel.sender.send(std::make_shared<int>(1)));
  auto value = std::make_shared<int>(2);
  auto blocked = std::async(std::launch::async, [&] { return channel.sender.send(value); });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(blocked.get());
  EXPECT_EQ(value.use_count(), 1);  // the refused value is not kept
}

}  // namespace
}  // namespace hv::platform
