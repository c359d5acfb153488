// How this computer reaches a project's exchange: the exchange record of the project folder
// turned into the access the exchange library runs with. For an ssh exchange the record's
// address and key files must pass the remote worker's settings rules (the worker path aside),
// and the OpenSSH client's words are the client's fixed options for them.
//
// Before the first use of an ssh exchange the host's key is looked at: a host that the
// known-hosts file does not name gives the question of whether to trust the keys it shows (its
// fingerprints), which the window asks; a host whose keys in the file are none of those it shows
// is refused and never offered for replacement. What follows still runs with strict checking
// against the file, so a key that changes after the question is refused by the client.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/known_hosts.hpp"

#include "project/exchange/exchange_link.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/records/error.hpp"

namespace hv::remote {

inline constexpr std::string_view kExchangeSshProgram = "/usr/bin/ssh";
inline constexpr std::string_view kBadExchangeSshSettings =
    "The ssh settings of the exchange are incomplete or unsafe: the host, the account, and the "
    "identity and known-hosts files (two different absolute paths of plain names) are needed.";

// The host of an ssh exchange that the known-hosts file does not name, and the keys it shows.
struct HostKeyQuestion {
  std::string host;
  std::uint16_t port = 22;
  std::string known_hosts_file;
  std::vector<client::HostKey> keys;
  friend bool operator==(const HostKeyQuestion&, const HostKeyQuestion&) = default;
};

// "The host's key changed: …", naming the host and the file.
[[nodiscard]] std::string host_key_changed_text(std::string_view host, std::uint16_t port,
                                                std::string_view known_hosts_file);

// How the host of `link` stands against its known-hosts file: none to go on (a folder, or a host
// that shows a key the file holds), the question for a host the file does not name. Refused
// with the settings' sentence, `host_key_changed_text`, or the tools' sentences (a host that
// does not answer the scan among them).
[[nodiscard]] std::expected<std::optional<HostKeyQuestion>, records::ProjectError>
check_exchange_host_key(const exchange::ExchangeLink& link, const client::HostKeyTools& tools = {});

// Adds the question's keys to its known-hosts file once the user trusts them. When the file has
// come to name the host meanwhile nothing is added: the next check decides.
[[nodiscard]] std::expected<void, records::ProjectError> trust_host_key(
    const HostKeyQuestion& question, const client::HostKeyTools& tools = {});

// The access of `link`: a local folder as it stands, an ssh address with its transport.
// `Invalid` with the location's sentence or kBadExchangeSshSettings.
[[nodiscard]] std::expected<exchange::ExchangeAccess, records::ProjectError> exchange_access(
    const exchange::ExchangeLink& link, std::string_view ssh_program = kExchangeSshProgram);

}  // namespace hv::remote
