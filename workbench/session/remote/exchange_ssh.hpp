// How this computer reaches a project's exchange: the exchange record of the project folder
// turned into the access the exchange library runs with. For an ssh exchange the record's
// address and key files must pass the remote worker's settings rules (the worker path aside),
// and the OpenSSH client's words are the client's fixed options for them.
#pragma once

#include <expected>
#include <string_view>

#include "project/exchange/exchange_link.hpp"
#include "project/exchange/exchange_sync.hpp"
#include "project/records/error.hpp"

namespace hv::remote {

inline constexpr std::string_view kExchangeSshProgram = "/usr/bin/ssh";
inline constexpr std::string_view kBadExchangeSshSettings =
    "The ssh settings of the exchange are incomplete or unsafe: the host, the account, and the "
    "identity and known-hosts files (two different absolute paths of plain names) are needed.";

// The access of `link`: a local folder as it stands, an ssh address with its transport.
// `Invalid` with the location's sentence or kBadExchangeSshSettings.
[[nodiscard]] std::expected<exchange::ExchangeAccess, records::ProjectError> exchange_access(
    const exchange::ExchangeLink& link, std::string_view ssh_program = kExchangeSshProgram);

}  // namespace hv::remote
