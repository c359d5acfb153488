// The "halvermoss-account" thread, which loads and stores the account's compute-access choice
// for the session, and the session's handle of it: numbered requests go out, numbered replies
// come back, one at a time and in the order sent.
//
// A reply carries the store step's result (an AccountError with its kind and text) and the read
// step's (the error's text). start_account_thread fails with the system's error words when the
// thread cannot start.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/account_store.hpp"
#include "platform/channel.hpp"

namespace hv::remote {

inline constexpr std::string_view kAccountThreadName = "halvermoss-account";
// The kind byte of a load request; a store request's kind byte is its expected choice (0 to 2).
inline constexpr std::uint8_t kLoadRequestKind = 255;

struct AccountRequest {
  std::uint64_t number = 0;
  std::uint8_t kind = kLoadRequestKind;
  client::ComputeAccess next = client::ComputeAccess::undecided;  // for a store

  [[nodiscard]] bool is_load() const { return kind == kLoadRequestKind; }
  friend bool operator==(const AccountRequest&, const AccountRequest&) = default;
};

struct AccountReply {
  std::uint64_t number = 0;
  // None for a load request.
  std::optional<std::expected<void, client::AccountError>> stored;
  // The current choice, or the read's failure as text.
  std::expected<client::ComputeAccess, std::string> current;
  friend bool operator==(const AccountReply&, const AccountReply&) = default;
};

class AccountThread {
 public:
  // A handle on no thread: nothing it sends arrives.
  explicit AccountThread(client::AccountStore store) : store_(std::move(store)) {}
  AccountThread(client::AccountStore store, platform::Sender<AccountRequest> requests,
                platform::Receiver<AccountReply> replies)
      : requests_(std::move(requests)), replies_(std::move(replies)), store_(std::move(store)) {}

  [[nodiscard]] const client::AccountStore& store() const { return store_; }
  [[nodiscard]] std::uint64_t last_request_number() const { return last_request_; }
  // Requests sent and not yet answered.
  [[nodiscard]] std::uint64_t in_flight() const { return in_flight_; }

  // Sends a load or a store under the next request number and gives that number. While
  // requests are held the request joins them instead; a request the thread can no longer
  // receive is dropped (and not counted in flight).
  std::uint64_t send_load();
  std::uint64_t send_store(client::ComputeAccess expected, client::ComputeAccess next);

  // The next reply, without waiting.
  [[nodiscard]] std::optional<AccountReply> poll_reply();
  // From now on each reply calls `wake` on the thread once it is handed back.
  void set_wake(std::function<void()> wake) { replies_.wake_on_send(std::move(wake)); }

  // From now on requests are kept back in order instead of being sent.
  void hold_requests();
  [[nodiscard]] bool holding() const { return held_.has_value(); }
  [[nodiscard]] const std::vector<AccountRequest>* held_requests() const {
    return held_ ? &*held_ : nullptr;
  }
  // Ends holding and hands the kept requests back, in the order they were made.
  [[nodiscard]] std::vector<AccountRequest> take_held_requests();
  // Sends one request now, whatever the holding (a held request being let go).
  void send_now(const AccountRequest& request);

 private:
  std::uint64_t send(AccountRequest request);

  platform::Sender<AccountRequest> requests_;
  platform::Receiver<AccountReply> replies_;
  client::AccountStore store_;
  std::uint64_t last_request_ = 0;
  std::uint64_t in_flight_ = 0;
  std::optional<std::vector<AccountRequest>> held_;
};

// What the thread does with one request: the store step (a store request only), then the read.
[[nodiscard]] AccountReply handle_account_request(client::AccountBackend& backend,
                                                  const AccountRequest& request);

// The thread's body: serves requests in order until the request channel closes or a reply can
// no longer be handed back.
void account_thread(client::AccountStore store, platform::Receiver<AccountRequest> requests,
                    platform::Sender<AccountReply> replies);

// Starts the thread on a copy of the store and gives its handle.
[[nodiscard]] std::expected<AccountThread, std::string> start_account_thread(
    client::AccountStore store);

}  // namespace hv::remote
