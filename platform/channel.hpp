// An unbounded channel between two threads: one `Sender` and one `Receiver` sharing a queue.
//
// Nothing here fails with an error value: a send to a dropped receiver returns false, and a
// receive from an empty channel whose sender was dropped reports it as closed. Values sent
// before the sender went are still received first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace hv::platform {

namespace internal {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  bool sender_open = true;
  bool receiver_open = true;
};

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

  // Queues the value; false (and the value dropped) when the receiver is gone.
  [[nodiscard]] bool send(T value) {
    if (!state_) return false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_open) return false;
      state_->items.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

 private:
  void close() noexcept {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_open = false;
    }
    state_->ready.notify_all();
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
    return value;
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

}  // namespace hv::platform
