#include "workbench/session/remote/exchange_ssh.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/ssh_settings.hpp"

namespace hv::remote {

std::expected<exchange::ExchangeAccess, records::ProjectError> exchange_access(
    const exchange::ExchangeLink& link, std::string_view ssh_program) {
  auto location = exchange::parse_exchange_location(link.location);
  if (!location) return std::unexpected(std::move(location.error()));
  exchange::ExchangeAccess access{std::move(*location), std::nullopt};
  const auto* address = std::get_if<exchange::SshAddress>(&access.location.where);
  if (address == nullptr) return access;
  client::SshSettings settings;
  settings.host = address->host;
  settings.account = address->account;
  settings.port = address->port;
  settings.identity_file = link.identity_file;
  settings.known_hosts_file = link.known_hosts_file;
  if (!client::validate_ssh_connection(settings)) {
    return std::unexpected(records::invalid_error(std::string(kBadExchangeSshSettings)));
  }
  std::vector<std::string> words;
  client::append_ssh_option_args(settings, words);
  auto transport = exchange::SshTransport::make(std::string(ssh_program), std::move(words));
  if (!transport) return std::unexpected(std::move(transport.error()));
  access.ssh = std::move(*transport);
  return access;
}

}  // namespace hv::remote
