/*
 * Runs one library request at a time on a detached thread and hands the result back through a
 * channel. submit stores a Running record with the channel's receiver and a shared cancel flag,
 * and while that record exists further submits are refused. poll takes the result and clears the
 * record. cancel merely raises the flag, so a cancelled request must still be polled.
 */
#include "workbench/library/library_client.hpp"

#include <fmt/format.h>

#include "platform/thread.hpp"
#include "workbench/library/library_requests.hpp"

namespace hv::library {

using E = PartsClientError;

ProcessLibraryClient::~ProcessLibraryClient() {
  // The detached thread stops its client; its result goes nowhere.
  if (running_) running_->cancel->store(true);
}

std::expected<void, PartsClientError> ProcessLibraryClient::submit(LibraryRequest request) {
  if (running_) return std::unexpected(E::Busy{});
  if (!std::holds_alternative<LibraryRequest::ScanPins>(request) && !settings_.site) {
    return std::unexpected(E::Refused{"No parts site is configured, so nothing goes online."});
  }
  if (!std::holds_alternative<LibraryRequest::Refresh>(request) && !settings_.project) {
    return std::unexpected(E::Refused{"No project folder is configured."});
  }
  auto channel = platform::make_channel<LibraryResult>();
  // Set before the thread starts, so that even an immediate result finds the callback in place.
  if (wake_) channel.receiver.wake_on_send(wake_);
  // Shared ownership lets the thread go on reading the flag after the Running record is gone.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // The thread works on copies of the settings and the request, so it never reaches into this
  // object, which may be destroyed first.
  auto started = platform::start_detached_thread(
      kLibraryThreadName, [sender = std::move(channel.sender), settings = settings_,
                           request = request, cancel]() mutable {
        (void)sender.send(run_library_request(request, settings, *cancel));
      });
  if (!started) {
    return std::unexpected(
        E::CouldNotStart{fmt::format("no supervisor thread ({})", started.error())});
  }
  running_.emplace(Running{std::move(channel.receiver), std::move(request),
                           std::chrono::steady_clock::now(), std::move(cancel)});
  cancelled_ = false;
  return {};
}

std::optional<FinishedRequest> ProcessLibraryClient::poll() {
  if (!running_) return std::nullopt;
  auto polled = running_->replies.try_receive();
  if (polled.state == platform::ChannelPoll::empty) return std::nullopt;
  LibraryResult result = polled.state == platform::ChannelPoll::value
                             ? std::move(*polled.value)
                             : LibraryResult(std::unexpect,
                                             E::CouldNotStart{"the supervisor thread stopped "
                                                              "without a result"});
  FinishedRequest finished{std::move(running_->request), std::move(result)};
  running_.reset();
  // A cancel overrides even a success that arrived before the thread saw the flag.
  if (cancelled_) finished.result = std::unexpected(E::Cancelled{});
  cancelled_ = false;
  return finished;
}

bool ProcessLibraryClient::cancel() {
  if (!running_ || cancelled_) return false;
  running_->cancel->store(true);
  cancelled_ = true;
  return true;
}

std::optional<std::chrono::steady_clock::duration> ProcessLibraryClient::elapsed() const {
  if (!running_) return std::nullopt;
  return std::chrono::steady_clock::now() - running_->started;
}

}  // namespace hv::library
