/*
 * Builds the state a session holds for its remote endpoint and turns that state into a worker
 * route and display texts. The control path starts in build_remote_target, which prepares a
 * factory for SSH endpoints; make_remote_route later asks that factory for a route or creates a
 * simulated one. Building the target does not connect, and connect_ssh_worker is reached only
 * through the factory's make. The two text functions just read the state.
 */
#include "workbench/session/remote/remote_target.hpp"

#include <fmt/format.h>

#include <vector>

#include "client/unavailable_route.hpp"
#include "client/worker_route.hpp"
#include "platform/unicode.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"
#include "workbench/session/remote/failure_texts.hpp"

namespace hv::remote {
namespace {

// The byte offset of each character of `text`, then the text's size.
std::vector<std::size_t> character_starts(std::string_view text) {
  // Ends with the text's size as a sentinel, so the list is never empty and entry i + 1 is where
  // character i ends. Empty text gives the single entry 0.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += platform::decode_utf8_at(text, at).length) {
    starts.push_back(at);
  }
  starts.push_back(text.size());
  return starts;
}

// Cuts on character boundaries, so a multi-byte character is never split. With n = 8 and
// "abcdefghijkl", tail is 3 and head is 4, which gives "abcd…jkl": 8 characters, the ellipsis
// included.
std::string shortened_host(std::string_view host, std::size_t n) {
  const std::vector<std::size_t> starts = character_starts(host);
  const std::size_t count = starts.size() - 1;
  // Below 3 there is no room for a character on both sides of the ellipsis, and n = 0 would wrap
  // in the unsigned n - 1.
  if (n < 3 || count <= n) return std::string(host);
  const std::size_t tail = (n - 1) / 2;
  // For an even n the extra character goes to the head.
  const std::size_t head = n - tail - 1;
  return std::string(host.substr(0, starts[head])) + "\u2026" +
         std::string(host.substr(starts[count - tail]));
}

}  // namespace

// Does not return null: both failures become an UnavailableRoute carrying the error, so callers
// can treat the result like a working route.
std::unique_ptr<client::ComputeWorker> RemoteWorkerFactory::make() const {
  const client::WorkerError refused{client::WorkerErrorKind::invalid_settings};
  // Must come before the connect call, which dereferences location_.
  if (!location_) return std::make_unique<client::UnavailableRoute>(refused);
  auto client = client::connect_ssh_worker(settings_.ssh_program, client_ssh_settings(settings_),
                                           settings_.remote_worker_id, time_limit_, *location_);
  if (!client) return std::make_unique<client::UnavailableRoute>(client.error());
  return std::make_unique<client::WorkerRoute>(std::move(*client));
}

RemoteTarget build_remote_target(RemoteEndpoint endpoint, client::AccountStore account,
                                 std::chrono::nanoseconds time_limit) {
  std::shared_ptr<const RemoteWorkerFactory> factory;
  if (const auto* ssh = std::get_if<SshSettings>(&endpoint)) {
    // The factory gets its own copies of the settings and location, taken before endpoint and
    // account are moved from below.
    factory = std::make_shared<const RemoteWorkerFactory>(*ssh, time_limit, account.location);
  }
  return RemoteTarget{std::move(endpoint), NotConnected{}, std::move(account),
                      std::move(factory),  nullptr,        0};
}

// Null means the target has no remote. The simulated route starts from default state, with its
// clock at 0, its switches off and its link up; SimulatedRemote::fresh is the way to keep those.
std::unique_ptr<client::ComputeWorker> make_remote_route(const RemoteTarget& target) {
  if (target.factory) return target.factory->make();
  if (target.simulated()) return std::make_unique<SimulatedRemote>();
  return nullptr;
}

std::string remote_connection_text(const RemoteConnection& connection,
                                   const RemoteEndpoint& endpoint) {
  if (std::holds_alternative<Connecting>(connection)) {
    return "connecting (a probe with no part data)";
  }
  if (const auto* connected = std::get_if<Connected>(&connection)) {
    return "connected \u00b7 " + target_label(connected->target);
  }
  if (const auto* failed = std::get_if<ConnectionFailed>(&connection)) {
    // The endpoint matters only here, where the failure text is worded for it.
    return "not connected: " + compute_error_short_text(endpoint, failed->error);
  }
  return "not connected";
}

// host_length limits the host alone, so the whole label can be longer. A limit of 8 turns host
// "abcdefghijkl" with account "user" and port 22 into "user@abcd…jkl:22".
std::string remote_target_label(const RemoteEndpoint& endpoint, std::size_t host_length) {
  if (std::holds_alternative<Simulated>(endpoint)) return "Simulated remote";
  const auto* ssh = std::get_if<SshSettings>(&endpoint);
  if (ssh == nullptr) return {};
  return fmt::format("{}@{}:{}", ssh->account, shortened_host(ssh->host, host_length), ssh->port);
}

}  // namespace hv::remote
