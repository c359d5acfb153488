/*
 * Each function on an endpoint chooses by the alternative the variant holds, and the SSH label is
 * put together in one place, so that the route and the sentence name a host in the same words.
 */
#include "workbench/session/remote/endpoint_texts.hpp"

#include <fmt/format.h>

namespace hv::remote {

client::ComputeRoute compute_route_for(const RemoteEndpoint& endpoint) {
  if (std::holds_alternative<SshSettings>(endpoint)) {
    return client::ComputeRoute::Remote{endpoint_label(endpoint)};
  }
  if (std::holds_alternative<Simulated>(endpoint)) return client::ComputeRoute::Simulated{};
  // What is neither SSH nor simulated ends here, so an alternative added to RemoteEndpoint would
  // count as local without a compile error.
  return client::ComputeRoute::Local{};
}

std::string endpoint_label(const RemoteEndpoint& endpoint) {
  if (const auto* ssh = std::get_if<SshSettings>(&endpoint)) {
    // Account "a", host "h" and port 2222 give "a@h:2222"; the port is written out even when it is
    // 22.
    return fmt::format("{}@{}:{}", ssh->account, ssh->host, ssh->port);
  }
  if (std::holds_alternative<Simulated>(endpoint)) {
    return "Simulated remote (demo option, no network)";
  }
  return {};
}

std::string remote_worker_phrase(const RemoteEndpoint& endpoint) {
  if (std::holds_alternative<SshSettings>(endpoint)) {
    return "the remote worker at " + endpoint_label(endpoint);
  }
  if (std::holds_alternative<Simulated>(endpoint)) {
    return "the simulated remote (demo option, no network)";
  }
  return {};
}

std::string target_label(const jobs::Target& target) {
  return fmt::format("{} · {} · {} f64", target.worker, target.evaluator,
                     jobs::backend_display_name(target.backend));
}

}  // namespace hv::remote
