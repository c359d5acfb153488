/*
 * Moves the caller's store into the returned handle, whose request count starts at zero.
 */
#include "client/account_thread.hpp"

namespace hv::client {

std::expected<AccountThread, std::string> start_account_thread(AccountStore store) {
  return AccountThread(std::move(store));
}

}  // namespace hv::client
