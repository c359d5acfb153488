// Where a project's exchange is, and the project folder's own record of it.
//
// An exchange location is a local folder (an absolute path: the bare exchange repository, for
// example on a shared drive) or "ssh://account@host[:port]/plain/path", a bare exchange
// repository reached through the OpenSSH client. The project folder remembers its exchange in
// "exchange.json", which lies beside "project.json" but belongs neither to the journal nor to
// what is published, so the same revisions give the same commit ids on every machine. The file
// is `{"checksum":"<64 hex>","version":1,"link":{...}}`, the checksum the "exchange-link" digest
// of the link's compact text, and is replaced whole through a staged, flushed file.
//
// Errors (`ProjectError`): `Invalid` with one of the location sentences below for a text that
// is no location; for the record, `Io` naming "exchange.json" and what to do next when it cannot
// be read or written, `Invalid` "expected a regular file" / "file exceeds size limit",
// `InvalidJson` for a text that is not the record, `Invalid` kUnsupportedLinkVersion and
// `History` for a checksum that does not match.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/json_record.hpp"
#include "project/records/error.hpp"

namespace hv::exchange {

inline constexpr std::string_view kExchangeLinkFile = "exchange.json";
inline constexpr std::size_t kExchangeLinkLimit = 16384;
inline constexpr std::uint32_t kExchangeLinkVersion = 1;
inline constexpr std::size_t kMaxLocationBytes = 4096;

// The location sentences.
inline constexpr std::string_view kBadLocation =
    "The exchange must be an absolute folder path or an ssh:// address of the form "
    "ssh://account@host/folder/path.";
inline constexpr std::string_view kBadSshAddress =
    "The ssh address is not one the exchange accepts: it must read ssh://account@host[:port]"
    "/folder/path, with an account and a host of letters, digits, '-', '.' and '_', a port from 1 "
    "to 65535 and a folder path of such names.";
inline constexpr std::string_view kUnsupportedLinkVersion =
    "The project's exchange record (exchange.json) was written by a newer Halvermoss.";

// An exchange reached through ssh: every field has passed the plain rules.
struct SshAddress {
  std::string account;
  std::string host;
  std::uint16_t port = 22;
  std::string path;  // a plain absolute path on the remote host
  friend bool operator==(const SshAddress&, const SshAddress&) = default;
};

struct ExchangeLocation {
  std::variant<std::string, SshAddress> where;  // a local folder as given, or an ssh address
  [[nodiscard]] bool is_ssh() const noexcept { return std::holds_alternative<SshAddress>(where); }
  friend bool operator==(const ExchangeLocation&, const ExchangeLocation&) = default;
};


// A local absolute path (valid UTF-8, no NUL, at most kMaxLocationBytes) or an ssh address.
[[nodiscard]] std::expected<ExchangeLocation, records::ProjectError> parse_exchange_location(
    std::string_view text);
// The text `parse_exchange_location` reads back (the port only when it is not 22).
[[nodiscard]] std::string exchange_location_text(const ExchangeLocation& location);

// The project folder's record of its exchange.
struct ExchangeLink {
  std::string location;          // as `exchange_location_text` writes it
  std::string identity_file;     // ssh only: the private key file of this computer, else empty
  std::string known_hosts_file;  // ssh only: the known-hosts file that decides trust, else empty
  friend bool operator==(const ExchangeLink&, const ExchangeLink&) = default;
};

constexpr auto json_shape(std::type_identity<ExchangeLink>) {
  using namespace platform::json;
  return record<ExchangeLink>("ExchangeLink", field("location", &ExchangeLink::location),
                              field("identity_file", &ExchangeLink::identity_file),
                              field("known_hosts_file", &ExchangeLink::known_hosts_file));
}

// The bytes of "exchange.json" for `link`, and the strict reader of them.
[[nodiscard]] std::string serialize_exchange_link(const ExchangeLink& link);
[[nodiscard]] std::expected<ExchangeLink, records::ProjectError> parse_exchange_link(
    std::string_view bytes);

// The record of `project_folder`, or none when it has none.
[[nodiscard]] std::expected<std::optional<ExchangeLink>, records::ProjectError> read_exchange_link(
    const std::string& project_folder);
// Replaces the record of `project_folder` (which must exist) whole; the location must parse.
[[nodiscard]] std::expected<void, records::ProjectError> write_exchange_link(
    const std::string& project_folder, const ExchangeLink& link);

}  // namespace hv::exchange
