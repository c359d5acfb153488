/*
 * Passes numbered requests over one channel to a detached thread and takes its replies back over a
 * second one. The handle's last number, its count in flight and its held list change only in the
 * handle's own methods and have no lock, so one thread has to own the handle. Dropping the handle
 * closes both channels, which is what ends the thread; nothing joins it.
 */
#include "workbench/session/remote/account_thread.hpp"

#include <utility>

#include "platform/thread.hpp"

namespace hv::remote {

std::uint64_t AccountThread::send(AccountRequest request) {
  // The number is taken before the choice to hold or send, so a request held between two sent ones
  // still has its own place in the count.
  request.number = ++last_request_;
  if (held_) {
    held_->push_back(request);
  } else {
    send_now(request);
  }
  return request.number;
}

std::uint64_t AccountThread::send_load() { return send(AccountRequest{}); }

std::uint64_t AccountThread::send_store(client::ComputeAccess expected,
                                        client::ComputeAccess next) {
  // send replaces the 0 with the real number. The kind byte is the expected choice, 0 for
  // undecided, and must stay off 255, or the store would be served as a load.
  return send(AccountRequest{0, static_cast<std::uint8_t>(expected), next});
}

void AccountThread::send_now(const AccountRequest& request) {
  // A request the channel did not take gets no reply, so counting it would leave in_flight_ too
  // high for good.
  if (requests_.send(request)) ++in_flight_;
}

std::optional<AccountReply> AccountThread::poll_reply() {
  auto polled = replies_.try_receive();
  if (polled.state != platform::ChannelPoll::value) return std::nullopt;
  // The count is unsigned: a decrement at 0 would wrap round to the largest value.
  if (in_flight_ > 0) --in_flight_;
  return std::move(polled.value);
}

void AccountThread::hold_requests() {
  if (!held_) held_.emplace();
}

std::vector<AccountRequest> AccountThread::take_held_requests() {
  // Moving the vector out leaves the optional engaged, so it takes the reset that follows to end
  // holding.
  std::vector<AccountRequest> out = held_ ? std::move(*held_) : std::vector<AccountRequest>{};
  held_.reset();
  return out;
}

AccountReply handle_account_request(client::AccountBackend& backend,
                                    const AccountRequest& request) {
  AccountReply reply;
  reply.number = request.number;
  // The store comes before the read, so `current` shows the choice as it stands afterwards, also
  // when the store was refused.
  if (!request.is_load()) {
    reply.stored = backend.save(static_cast<client::ComputeAccess>(request.kind), request.next);
  }
  auto current = backend.load();
  if (current) {
    reply.current = *current;
  } else {
    reply.current = std::unexpected(client::account_error_text(current.error()));
  }
  return reply;
}

void account_thread(client::AccountStore store, platform::Receiver<AccountRequest> requests,
                    platform::Sender<AccountReply> replies) {
  while (auto request = requests.receive()) {
    if (!replies.send(handle_account_request(*store.backend, *request))) return;
  }
}

std::expected<AccountThread, std::string> start_account_thread(client::AccountStore store) {
  auto requests = platform::make_channel<AccountRequest>();
  auto replies = platform::make_channel<AccountReply>();
  // The thread gets a copy because the handle keeps the store itself. The lambda is mutable so
  // that it can move its captures into the thread's body.
  auto started = platform::start_detached_thread(
      kAccountThreadName, [copy = store, receiver = std::move(requests.receiver),
                           sender = std::move(replies.sender)]() mutable {
        account_thread(std::move(copy), std::move(receiver), std::move(sender));
      });
  if (!started) return std::unexpected(std::move(started.error()));
  return AccountThread(std::move(store), std::move(requests.sender), std::move(replies.receiver));
}

}  // namespace hv::remote
