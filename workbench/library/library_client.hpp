// The handle through which the library state runs one request at a time on a background
// "parts-client" thread: submit, poll (never blocks), cancel and the time the request has run.
//
// submit fails with `Busy` (a request, cancelled or not, is still to be polled), `Refused`
// ("No parts site is configured, so nothing goes online." for every request but ScanPins, "No
// project folder is configured." for every request but Refresh) or `CouldNotStart` ("no
// supervisor thread (<error>)"). A polled result of a cancelled request is always `Cancelled`.
#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "platform/channel.hpp"
#include "workbench/library/library_records.hpp"
#include "workbench/library/parts_client_run.hpp"

namespace hv::library {

inline constexpr std::string_view kLibraryThreadName = "parts-client";

using LibraryResult = std::expected<LibraryReply, PartsClientError>;

// A request that has ended, with its result.
struct FinishedRequest {
  LibraryRequest request;
  LibraryResult result;
};

class LibraryClient {
 public:
  virtual ~LibraryClient() = default;
  [[nodiscard]] virtual std::expected<void, PartsClientError> submit(LibraryRequest request) = 0;
  [[nodiscard]] virtual std::optional<FinishedRequest> poll() = 0;
  // True when a running request was not cancelled yet and now is.
  virtual bool cancel() = 0;
  // Since the running request was submitted; none when nothing runs.
  [[nodiscard]] virtual std::optional<std::chrono::steady_clock::duration> elapsed() const = 0;
  // Each later request's result calls `wake` on its thread once it is handed back.
  virtual void set_wake(std::function<void()> /*wake*/) {}
};

// The parts client's handle: each request runs `run_library_request` on its own detached thread
// with its own one-message channel and cancel flag. Dropping it cancels the running request.
class ProcessLibraryClient final : public LibraryClient {
 public:
  explicit ProcessLibraryClient(PartsClientSettings settings) : settings_(std::move(settings)) {}
  ~ProcessLibraryClient() override;
  ProcessLibraryClient(const ProcessLibraryClient&) = delete;
  ProcessLibraryClient& operator=(const ProcessLibraryClient&) = delete;

  [[nodiscard]] std::expected<void, PartsClientError> submit(LibraryRequest request) override;
  [[nodiscard]] std::optional<FinishedRequest> poll() override;
  bool cancel() override;
  [[nodiscard]] std::optional<std::chrono::steady_clock::duration> elapsed() const override;
  void set_wake(std::function<void()> wake) override { wake_ = std::move(wake); }

 private:
  struct Running {
    platform::Receiver<LibraryResult> replies;
    LibraryRequest request;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  PartsClientSettings settings_;
  std::optional<Running> running_;
  bool cancelled_ = false;
  std::function<void()> wake_;
};

}  // namespace hv::library
