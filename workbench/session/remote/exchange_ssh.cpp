/*
 * Turns an exchange record into what is needed to run ssh against it, and settles beforehand
 * whether the host's key is one the user accepts. The host-key check and the building of the
 * access both parse the location, finish early for a folder and put the same settings through the
 * same validation. A question from the check goes out to the caller and comes back to the trust
 * step, which examines it afresh. Nothing is remembered between calls: the record, the question
 * and the known-hosts file hold all the state.
 */
#include "workbench/session/remote/exchange_ssh.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "client/ssh_settings.hpp"

namespace hv::remote {
namespace {

std::unexpected<records::ProjectError> refusal(std::string text) {
  return std::unexpected(records::invalid_error(std::move(text)));
}

// Fills in just the connection's fields; the remaining ones keep their defaults, which is why the
// callers use validate_ssh_connection.
client::SshSettings settings_of(const exchange::ExchangeLink& link,
                                const exchange::SshAddress& address) {
  client::SshSettings settings;
  settings.host = address.host;
  settings.account = address.account;
  settings.port = address.port;
  settings.identity_file = link.identity_file;
  settings.known_hosts_file = link.known_hosts_file;
  return settings;
}

// A scanned line of the question's host: its name, a key type and a key, one line.
bool is_question_line(const HostKeyQuestion& question, std::string_view line) {
  const std::string name = client::known_host_name(question.host, question.port);
  return line.find_first_of("\r\n") == std::string_view::npos && line.starts_with(name + ' ') &&
         !client::host_key_of_line(line).empty();
}

}  // namespace

std::string host_key_changed_text(std::string_view host, std::uint16_t port,
                                  std::string_view known_hosts_file) {
  return fmt::format(
      "The host's key changed: {} shows a key that is not the one {} holds for it, which can "
      "mean that someone is intercepting the connection. Nothing was sent. If the change is "
      "expected, remove the host's old line from that file yourself, then try again.",
      client::known_host_name(host, port), known_hosts_file);
}

std::expected<std::optional<HostKeyQuestion>, records::ProjectError> check_exchange_host_key(
    const exchange::ExchangeLink& link, const client::HostKeyTools& tools) {
  auto location = exchange::parse_exchange_location(link.location);
  if (!location) return std::unexpected(std::move(location.error()));
  const auto* address = std::get_if<exchange::SshAddress>(&location->where);
  // A folder has no host to ask about, so this returns before a tool is run.
  if (address == nullptr) return std::nullopt;
  if (!client::validate_ssh_connection(settings_of(link, *address))) {
    return refusal(std::string(kBadExchangeSshSettings));
  }
  auto known =
      client::known_host_lines(tools, link.known_hosts_file, address->host, address->port);
  if (!known) return refusal(std::move(known.error()));
  // The host is scanned even when the file already names it, since its present keys are what the
  // file's lines are compared with.
  auto keys = client::scan_host_keys(tools, address->host, address->port);
  if (!keys) return refusal(std::move(keys.error()));
  if (known->empty()) {
    return HostKeyQuestion{address->host, address->port, link.known_hosts_file, std::move(*keys)};
  }
  // One shared key is enough, so a host that has gained a further key type still passes.
  if (client::holds_any_key(*known, *keys)) return std::nullopt;
  return refusal(host_key_changed_text(address->host, address->port, link.known_hosts_file));
}

std::expected<void, records::ProjectError> trust_host_key(const HostKeyQuestion& question,
                                                          const client::HostKeyTools& tools) {
  if (question.keys.empty() || !client::is_local_key_path(question.known_hosts_file)) {
    return refusal(std::string(kBadExchangeSshSettings));
  }
  // Every key is checked before the file is written, so a bad second key does not leave the first
  // one behind.
  for (const client::HostKey& key : question.keys) {
    if (!is_question_line(question, key.line)) return refusal(std::string(kBadExchangeSshSettings));
  }
  // The file is read again because time has passed since the question was made. A line found now
  // wins over the user's answer.
  auto known =
      client::known_host_lines(tools, question.known_hosts_file, question.host, question.port);
  if (!known) return refusal(std::move(known.error()));
  if (!known->empty()) return {};
  auto added = client::add_known_host_keys(question.known_hosts_file, question.keys);
  if (!added) return refusal(std::move(added.error()));
  return {};
}

std::expected<exchange::ExchangeAccess, records::ProjectError> exchange_access(
    const exchange::ExchangeLink& link, std::string_view ssh_program) {
  auto location = exchange::parse_exchange_location(link.location);
  if (!location) return std::unexpected(std::move(location.error()));
  exchange::ExchangeAccess access{std::move(*location), std::nullopt};
  // The address points into access.location and not into the local result, whose content has been
  // moved away.
  const auto* address = std::get_if<exchange::SshAddress>(&access.location.where);
  if (address == nullptr) return access;
  const client::SshSettings settings = settings_of(link, *address);
  if (!client::validate_ssh_connection(settings)) {
    return std::unexpected(records::invalid_error(std::string(kBadExchangeSshSettings)));
  }
  std::vector<std::string> words;
  client::append_ssh_option_args(settings, words);
  // The words are the options alone; the program is judged here, so a bad one is refused with the
  // transport's own error.
  auto transport = exchange::SshTransport::make(std::string(ssh_program), std::move(words));
  if (!transport) return std::unexpected(std::move(transport.error()));
  access.ssh = std::move(*transport);
  return access;
}

}  // namespace hv::remote
