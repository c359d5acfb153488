// The session's handle of the "halvermoss-account" thread, which loads and stores the account's
// choice with numbered requests.
//
// start_account_thread fails with the system's error words when the thread cannot start.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "client/account_store.hpp"

namespace hv::client {

inline constexpr std::string_view kAccountThreadName = "halvermoss-account";

class AccountThread {
 public:
  explicit AccountThread(AccountStore store) : store_(std::move(store)) {}
  [[nodiscard]] const AccountStore& store() const { return store_; }
  // Requests sent and not yet answered.
  [[nodiscard]] std::uint64_t in_flight() const { return in_flight_; }

 private:
  AccountStore store_;
  std::uint64_t in_flight_ = 0;
};

// The handle on a copy of the store. The thread and its requests come with the account's own
// work; until then nothing is sent.
[[nodiscard]] std::expected<AccountThread, std::string> start_account_thread(AccountStore store);

}  // namespace hv::client
