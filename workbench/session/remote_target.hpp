// The remote target of a session: none, the simulated remote, or a remote worker over SSH, with
// its connection state.
#pragma once

#include <string>
#include <variant>

#include "client/account_store.hpp"
#include "compute/job.hpp"
#include "workbench/session/remote_options.hpp"

namespace hv::session {

struct NoRemote {};
struct SimulatedRemote {};
using RemoteEndpoint = std::variant<NoRemote, SimulatedRemote, SshSettings>;

struct NotConnected {};
struct Connecting {};
struct Connected {
  compute::Target target;
};
struct ConnectionFailed {
  std::string reason;
};
using RemoteConnection = std::variant<NotConnected, Connecting, Connected, ConnectionFailed>;

struct RemoteTarget {
  RemoteEndpoint endpoint;
  RemoteConnection connection;
  client::AccountStore account;

  [[nodiscard]] bool configured() const { return !std::holds_alternative<NoRemote>(endpoint); }
  [[nodiscard]] bool simulated() const { return std::holds_alternative<SimulatedRemote>(endpoint); }
};

// The target for the start record's remote settings, not connected. It contacts nothing.
[[nodiscard]] RemoteTarget build_remote_target(RemoteEndpoint endpoint, client::AccountStore account);

}  // namespace hv::session
