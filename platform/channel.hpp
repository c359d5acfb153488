// A channel between two threads: one `Sender` and one `Receiver` sharing a queue, unbounded or,
// from make_bounded_channel, holding at most a given number of values (a send then waits while
// the queue is full).
//
// Nothing here fails with an error value: a send to a dropped receiver returns false (also when
// the receiver goes while the send waits for room), and a receive from an empty channel whose
// sender was dropped reports it as closed. Values sent before the sender went are still received
// first.
//
// The receiving side may ask to be woken: after each value queued, and once when the sender
// goes, the sending thread calls the receiver's wake function (outside the channel's lock), so
// that a thread that polls, such as the window's loop, need not wait for its next round.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace hv::platform {

namespace internal {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;  // a value or the sender's end
  std::condition_variable room;   // a value taken or the receiver's end
  std::deque<T> items;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  bool sender_open = true;
  bool receiver_open = true;
  std::shared_ptr<const std::function<void()>> wake;  // set by the receiver; may be none
};

inline void call_wake(const std::shared_ptr<const std::function<void()>>& wake) {
  if (wake && *wake) (*wake)();
}

}  // namespace internal

template <class T>
class Sender {
 public:
  // A sender of no channel: every send fails.
  Sender() = default;
  explicit Sender(std::shared_ptr<internal::ChannelState<T>> state) : state_(std::move(state)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  ~Sender() { close(); }

  // Queues the value, waiting while the queue is full; false (and the value dropped) when the
  // receiver is gone.
  [[nodiscard]] bool send(T value) {
    if (!state_) return false;
    std::shared_ptr<const std::function<void()>> wake;
    {
      std::unique_lock lock(state_->mutex);
      state_->room.wait(lock, [&] {
        return !state_->receiver_open || state_->items.size() < state_->capacity;
      });
      if (!state_->receiver_open) return false;
      state_->items.push_back(std::move(value));
      wake = state_->wake;
    }
    state_->ready.notify_one();
    internal::call_wake(wake);
    return true;
  }

 private:
  void close() noexcept {
    if (!state_) return;
    std::shared_ptr<const std::function<void()>> wake;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_open = false;
      wake = state_->wake;
    }
    state_->ready.notify_all();
    internal::call_wake(wake);
    state_.reset();
  }

  std::shared_ptr<internal::ChannelState<T>> state_;
};

enum class ChannelPoll : std::uint8_t {
  value,   // a value was taken
  empty,   // nothing queued; the sender is still there
  closed,  // nothing queued and the sender is gone: nothing will ever come
};

template <class T>
struct Polled {
  ChannelPoll state = ChannelPoll::empty;
  std::optional<T> value;  // set for ChannelPoll::value
};

template <class T>
class Receiver {
 public:
  // A receiver of no channel: it is closed.
  Receiver() = default;
  explicit Receiver(std::shared_ptr<internal::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Waits for the next value; none once the channel is empty and its sender gone.
  [[nodiscard]] std::optional<T> receive() {
    if (!state_) return std::nullopt;
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->items.empty() || !state_->sender_open; });
    if (state_->items.empty()) return std::nullopt;
    T value = std::move(state_->items.front());
    state_->items.pop_front();
    state_->room.notify_one();
    return value;
  }

  // From now on every value sent, and the sender's end, calls `wake` on the sending thread; an
  // empty function stops it.
  void wake_on_send(std::function<void()> wake) {
    if (!state_) return;
    auto shared = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
    const std::lock_guard lock(state_->mutex);
    state_->wake = std::move(shared);
  }

  // Takes the next value without waiting.
  [[nodiscard]] Polled<T> try_receive() {
    if (!state_) return {ChannelPoll::closed, std::nullopt};
    std::lock_guard lock(state_->mutex);
    if (state_->items.empty()) {
      return {state_->sender_open ? ChannelPoll::empty : ChannelPoll::closed, std::nullopt};
    }
    Polled<T> out{ChannelPoll::value, std::move(state_->items.front())};
    state_->items.pop_front();
    state_->room.notify_one();
    return out;
  }

 private:
  void close() noexcept {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_open = false;
      // What was queued can never be received now.
      state_->items.clear();
    }
    state_->room.notify_all();
    state_.reset();
  }

  std::shared_ptr<internal::ChannelState<T>> state_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

// A new, empty channel.
template <class T>
[[nodiscard]] Channel<T> make_channel() {
  auto state = std::make_shared<internal::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(std::move(state))};
}

// A new, empty channel that holds at most `capacity` values (at least 1).
template <class T>
[[nodiscard]] Channel<T> make_bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<internal::ChannelState<T>>();
  state->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(state), Receiver<T>(std::move(state))};
}

}  // namespace hv::platform
