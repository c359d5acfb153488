// The remote target of a session: none, the simulated remote, or a remote worker over SSH, with
// its connection state, the route that reaches it and, for SSH, the factory that makes that
// route again after Disconnect.
//
// Nothing here fails: a factory that cannot make a worker client gives an unavailable route that
// holds the error (InvalidSettings without the account's location), so the failure shows at the
// next Connect.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "client/account_store.hpp"
#include "client/compute_worker.hpp"
#include "compute/jobs/job.hpp"
#include "workbench/session/remote/remote_options.hpp"
#include "workbench/session/remote/simulated_remote.hpp"

namespace hv::remote {

struct NoRemote {};
struct Simulated {};
using RemoteEndpoint = std::variant<NoRemote, Simulated, SshSettings>;

struct NotConnected {};
struct Connecting {};
struct Connected {
  jobs::Target target;
};
struct ConnectionFailed {
  client::WorkerError error;
};
using RemoteConnection = std::variant<NotConnected, Connecting, Connected, ConnectionFailed>;

// Makes a fresh SSH route for one endpoint: connect_ssh_worker with the checked options, the
// worker time limit and the account's location, behind the worker route.
class RemoteWorkerFactory {
 public:
  RemoteWorkerFactory(SshSettings settings, std::chrono::nanoseconds time_limit,
                      std::optional<client::AccountLocation> location)
      : settings_(std::move(settings)), time_limit_(time_limit), location_(std::move(location)) {}
  [[nodiscard]] std::unique_ptr<client::ComputeWorker> make() const;

 private:
  SshSettings settings_;
  std::chrono::nanoseconds time_limit_;
  std::optional<client::AccountLocation> location_;
};

struct RemoteTarget {
  RemoteEndpoint endpoint;
  RemoteConnection connection;
  client::AccountStore account;
  std::shared_ptr<const RemoteWorkerFactory> factory;  // SSH targets only
  std::unique_ptr<client::ComputeWorker> route;        // the SSH route or the SimulatedRemote
  std::uint64_t generation = 0;

  [[nodiscard]] bool configured() const { return !std::holds_alternative<NoRemote>(endpoint); }
  [[nodiscard]] bool simulated() const { return std::holds_alternative<Simulated>(endpoint); }
  // The simulated remote's own state; none for other targets.
  [[nodiscard]] SimulatedRemote* simulated_remote() const {
    return dynamic_cast<SimulatedRemote*>(route.get());
  }
};

// The target for the start record's remote settings, not connected; it contacts nothing. The
// route is made when the session configures the target.
[[nodiscard]] RemoteTarget build_remote_target(RemoteEndpoint endpoint,
                                               client::AccountStore account,
                                               std::chrono::nanoseconds time_limit);

// A new route for the target: the factory's, a fresh simulated remote, or none.
[[nodiscard]] std::unique_ptr<client::ComputeWorker> make_remote_route(const RemoteTarget& target);

// "not connected", "connecting (a probe with no part data)", "connected · <target label>" or
// "not connected: <short error text>".
[[nodiscard]] std::string remote_connection_text(const RemoteConnection& connection,
                                                 const RemoteEndpoint& endpoint);

// "Simulated remote", or "<account>@<host>:<port>" with a host longer than `host_length`
// characters shortened around "…" (unchanged when `host_length` is below 3); empty without a
// remote.
[[nodiscard]] std::string remote_target_label(const RemoteEndpoint& endpoint,
                                              std::size_t host_length);

}  // namespace hv::remote
