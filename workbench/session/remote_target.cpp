/*
 * Pairs an endpoint with an account store as a target that starts unconnected.
 */
#include "workbench/session/remote_target.hpp"

namespace hv::session {

RemoteTarget build_remote_target(RemoteEndpoint endpoint, client::AccountStore account) {
  return RemoteTarget{std::move(endpoint), NotConnected{}, std::move(account)};
}

}  // namespace hv::session
