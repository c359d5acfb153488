/*
 * Checks the account thread at three depths: whole, with a real thread on a store file; as the
 * bare request handler, called without a thread; and as a handle whose far channel ends the test
 * keeps, so that it can see what was sent. The last test runs the thread's body itself on a
 * backend that blocks, to fix the moment at which the handle goes away.
 */
#include "workbench/session/remote/account_thread.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace hv::remote {
namespace {

using client::AccountError;
using client::AccountErrorKind;
using client::ComputeAccess;

// Polls until a reply arrives (at most ten seconds).
std::optional<AccountReply> wait_for_reply(AccountThread& thread) {
  // The poll comes before the sleep, so a reply that is already there costs no wait.
  for (int i = 0; i < 10'000; ++i) {
    if (auto reply = thread.poll_reply()) return reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// Sends four requests before reading a reply, then compares the replies one by one with a fixed
// list, which proves both the order and that each step saw the effect of the one before it.
TEST(AccountThread, RequestsAreAnsweredInOrderWithTheirNumbers) {
  auto made = platform::make_temporary_folder(::testing::TempDir(), "hv-account-thread-");
  ASSERT_TRUE(made.has_value());
  const std::string root = *made;
  const auto location = client::AccountStore::for_account(root, client::kIsolatedAccountText);
  ASSERT_TRUE(location.has_value());
  auto thread =
      start_account_thread(client::AccountStore::with_file(*location, client::kIsolatedRootLabel));
  ASSERT_TRUE(thread.has_value()) << thread.error();
  EXPECT_EQ(thread->send_load(), 1u);
  EXPECT_EQ(thread->send_store(ComputeAccess::undecided, ComputeAccess::allow_remote), 2u);
  EXPECT_EQ(thread->send_load(), 3u);
  // A stale store: refused, and the reply still carries the current choice.
  EXPECT_EQ(thread->send_store(ComputeAccess::undecided, ComputeAccess::local_only), 4u);
  // Four is certain here even if the thread has already answered some: the count goes down in
  // poll_reply, which has not been called yet.
  EXPECT_EQ(thread->in_flight(), 4u);

  // Request 2 expects undecided, finds it and stores allow_remote, which 3 reads back. Request 4
  // expects undecided too, but finds allow_remote, so its store is refused and the choice stays.
  const std::vector<AccountReply> expected = {
      {1, std::nullopt, ComputeAccess::undecided},
      {2, std::expected<void, AccountError>{}, ComputeAccess::allow_remote},
      {3, std::nullopt, ComputeAccess::allow_remote},
      {4,
       std::expected<void, AccountError>(std::unexpected(AccountError{
           AccountErrorKind::already_exists, "account choice changed, reload settings"})),
       ComputeAccess::allow_remote},
  };
  for (const AccountReply& want : expected) {
    SCOPED_TRACE(want.number);
    const auto reply = wait_for_reply(*thread);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, want);
  }
  EXPECT_EQ(thread->in_flight(), 0u);
  // A poll that finds nothing must leave the count at 0 and not lower it.
  EXPECT_FALSE(thread->poll_reply().has_value());
  EXPECT_EQ(thread->in_flight(), 0u);
  std::filesystem::remove_all(root);
}

TEST(AccountThread, AReadThatFailsGivesItsText) {
  const auto store = client::AccountStore::unopenable();
  // Kind 0 makes this a store that expects undecided. The handler goes on to the read after a
  // failed save, so the reply holds two failures, one for each step.
  const AccountReply reply =
      handle_account_request(*store.backend, AccountRequest{7, 0, ComputeAccess::local_only});
  EXPECT_EQ(reply.number, 7u);
  EXPECT_EQ(reply.stored,
            (std::expected<void, AccountError>(std::unexpected(AccountError{
                AccountErrorKind::other, "the account settings could not be opened"}))));
  EXPECT_EQ(reply.current, (std::expected<ComputeAccess, std::string>(
                               std::unexpected("the account settings could not be opened"))));
  // Storing undecided is refused; the error has no text of its own, the read still answers.
  const auto session = client::AccountStore::session_only();
  // Here the two steps part: the save is refused for its argument, while the load of the same
  // backend succeeds and gives undecided.
  const AccountReply undecided =
      handle_account_request(*session.backend, AccountRequest{8, 0, ComputeAccess::undecided});
  EXPECT_EQ(undecided.stored, (std::expected<void, AccountError>(std::unexpected(
                                  AccountError{AccountErrorKind::invalid_input, ""}))));
  EXPECT_EQ(undecided.current, ComputeAccess::undecided);
}

// Follows requests through holding, release and the loss of the far end. With no thread behind the
// channels nothing is taken out except by the test, so each count is exact.
TEST(AccountThread, HeldRequestsKeepTheirNumbersAndOrder) {
  auto requests = platform::make_channel<AccountRequest>();
  auto replies = platform::make_channel<AccountReply>();
  AccountThread handle(client::AccountStore::session_only(), std::move(requests.sender),
                       std::move(replies.receiver));
  EXPECT_EQ(handle.send_load(), 1u);
  handle.hold_requests();
  EXPECT_EQ(handle.send_store(ComputeAccess::undecided, ComputeAccess::local_only), 2u);
  EXPECT_EQ(handle.send_load(), 3u);
  // Requests 2 and 3 have numbers but are not in flight, since a held request is counted when
  // send_now passes it on.
  EXPECT_EQ(handle.in_flight(), 1u);
  ASSERT_NE(handle.held_requests(), nullptr);
  EXPECT_EQ(handle.held_requests()->size(), 2u);
  // Only the first went out.
  EXPECT_EQ(requests.receiver.try_receive().value,
            (AccountRequest{1, kLoadRequestKind, ComputeAccess::undecided}));
  // The state is empty and not closed: the channel still stands, the held requests just never
  // entered it.
  EXPECT_EQ(requests.receiver.try_receive().state, platform::ChannelPoll::empty);
  const auto held = handle.take_held_requests();
  EXPECT_FALSE(handle.holding());
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], (AccountRequest{2, 0, ComputeAccess::local_only}));
  EXPECT_EQ(held[1], (AccountRequest{3, kLoadRequestKind, ComputeAccess::undecided}));
  // Letting the two go brings the count from 1 to 3, and they arrive with the numbers they were
  // given while held.
  for (const AccountRequest& r : held) handle.send_now(r);
  EXPECT_EQ(handle.in_flight(), 3u);
  EXPECT_EQ(requests.receiver.try_receive().value, held[0]);
  EXPECT_EQ(requests.receiver.try_receive().value, held[1]);
  // A thread that ended takes nothing more and answers nothing.
  { auto gone = std::move(requests.receiver); }
  // The number is used up although the request is dropped, so 4 is returned while the count stays
  // at 3.
  EXPECT_EQ(handle.send_load(), 4u);
  EXPECT_EQ(handle.in_flight(), 3u);
  { auto gone = std::move(replies.sender); }
  // A closed reply channel looks the same to the caller as one with nothing in it.
  EXPECT_FALSE(handle.poll_reply().has_value());
}

// A backend whose save waits until the test lets it go, to show that dropping the handle ends
// the thread only after the request in hand.
class GatedBackend final : public client::AccountBackend {
 public:
  // A promise can be set once, so this backend stands one save; a second would throw from
  // set_value.
  std::promise<void> entered;
  std::promise<void> release;
  std::promise<void> saved;
  std::expected<ComputeAccess, AccountError> load() override { return ComputeAccess::local_only; }
  std::expected<void, AccountError> save(ComputeAccess, ComputeAccess) override {
    entered.set_value();
    release.get_future().wait();
    saved.set_value();
    return {};
  }
};

TEST(AccountThread, DroppingTheHandleEndsTheThreadAfterTheRequestInHand) {
  // The futures are taken before the body starts, so the test waits on its own objects and does
  // not touch the promises while save uses them.
  auto backend = std::make_shared<GatedBackend>();
  auto entered = backend->entered.get_future();
  auto saved = backend->saved.get_future();
  auto requests = platform::make_channel<AccountRequest>();
  auto replies = platform::make_channel<AccountReply>();
  client::AccountStore store{std::nullopt, backend, "custom"};
  // std::launch::async forces a thread of its own. A deferred call would not start until the
  // future was waited on, and save would never be entered.
  auto body = std::async(std::launch::async, [&] {
    account_thread(store, std::move(requests.receiver), std::move(replies.sender));
  });
  {
    AccountThread handle(store, std::move(requests.sender), std::move(replies.receiver));
    (void)handle.send_store(ComputeAccess::undecided, ComputeAccess::local_only);
    (void)handle.send_load();
    // Waiting inside the scope makes sure that save has begun before the handle's channel ends are
    // destroyed; otherwise the body could find the channel closed and serve nothing.
    entered.wait();
  }
  // The handle is gone while the store runs; the store still finishes, nothing more runs.
  EXPECT_EQ(body.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  backend->release.set_value();
  EXPECT_EQ(saved.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Once save returns, the reply cannot be handed back, so the body returns at that point and
  // leaves the queued load unserved.
  EXPECT_EQ(body.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace hv::remote
