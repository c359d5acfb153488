/*
 * Turns exchange locations into typed values and back, and keeps the project folder's record of
 * one. A location is sorted by its prefix into an ssh address, split and checked field by field,
 * or a local path kept as given. The record has exactly one accepted byte form: the reader parses
 * it, serializes the result again and compares, so the serializer defines what is valid. Writing
 * first runs the location through the same parser that callers use.
 */
#include "project/exchange/exchange_link.hpp"

#include <cerrno>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "platform/paths.hpp"
#include "platform/staged_publish.hpp"
#include "platform/unicode.hpp"
#include "project/records/digest.hpp"
#include "project/workflow/store.hpp"

namespace hv::exchange {

namespace {

constexpr std::string_view kSshScheme = "ssh://";
constexpr std::uint16_t kDefaultSshPort = 22;
constexpr std::size_t kMaxHostBytes = 253;
constexpr std::size_t kMaxLabelBytes = 63;
constexpr std::size_t kMaxAccountBytes = 64;
constexpr std::uint32_t kLinkMode = 0644;

// The envelope of "exchange.json", as read; `link` is checked against the checksum.
struct LinkEnvelope {
  std::string checksum;
  std::uint32_t version = 0;
  ExchangeLink link;
};

constexpr auto json_shape(std::type_identity<LinkEnvelope>) {
  using namespace platform::json;
  return record<LinkEnvelope>("ExchangeLinkFile", field("checksum", &LinkEnvelope::checksum),
                              field("version", &LinkEnvelope::version),
                              field("link", &LinkEnvelope::link));
}

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

// Compares ASCII ranges directly, because std::isalnum depends on the locale and is undefined for
// negative char values.
bool is_letter_or_digit(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_name_byte(char c) noexcept {
  return is_letter_or_digit(c) || c == '-' || c == '.' || c == '_';
}

bool is_host_label(std::string_view label) noexcept {
  if (label.empty() || label.size() > kMaxLabelBytes) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (const char c : label) {
    if (!is_letter_or_digit(c) && c != '-') return false;
  }
  return true;
}

// Checks the name label by label. An empty label fails, so "", ".a", "a..b" and "a." are all
// refused; for "a." the label "a" passes and the empty rest then does not.
bool is_host(std::string_view host) noexcept {
  if (host.size() > kMaxHostBytes) return false;
  for (;;) {
    const std::size_t dot = host.find('.');
    // Without a further dot the position is npos, and substr then takes the whole rest as the last
    // label.
    if (!is_host_label(host.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

bool is_account(std::string_view account) noexcept {
  if (account.empty() || account.size() > kMaxAccountBytes) return false;
  // A dot is refused only in front: "a.b" passes and ".a" does not.
  if (account.front() == '-' || account.front() == '.') return false;
  for (const char c : account) {
    if (!is_name_byte(c)) return false;
  }
  return true;
}

// Takes the text after the scheme. For "git@box:2222/srv/x" the '@' is at 3 and the first '/' at
// 12, which gives account "git", host and port "box:2222" and path "/srv/x", the slash included.
std::expected<SshAddress, records::ProjectError> parse_ssh_address(std::string_view rest) {
  const std::size_t at = rest.find('@');
  const std::size_t slash = rest.find('/');
  // An '@' after the first slash belongs to the path, so "box/a@b" has no account and is refused.
  if (at == std::string_view::npos || slash == std::string_view::npos || at > slash) {
    return refusal(kBadSshAddress);
  }
  SshAddress address;
  address.account = std::string(rest.substr(0, at));
  std::string_view host_port = rest.substr(at + 1, slash - at - 1);
  const std::size_t colon = host_port.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view digits = host_port.substr(colon + 1);
    std::uint16_t port = 0;
    // from_chars stops quietly at the first non-digit, so the end pointer is checked as well as
    // the error: "22x" ends early, while "70000" is out of range for 16 bits. A leading zero is
    // refused too, so "022" is no second spelling of 22.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || digits.front() == '0' || error != std::errc{} ||
        end != digits.data() + digits.size() || port == 0) {
      return refusal(kBadSshAddress);
    }
    address.port = port;
    host_port = host_port.substr(0, colon);
  }
  address.host = std::string(host_port);
  address.path = std::string(rest.substr(slash));
  // The pieces are unchecked until here; an empty host, as in "git@/srv", is caught by is_host.
  if (!is_account(address.account) || !is_host(address.host) || !platform::is_plain_absolute_path(address.path)) {
    return refusal(kBadSshAddress);
  }
  return address;
}

std::string link_path(const std::string& project_folder) {
  return platform::join_path(project_folder, kExchangeLinkFile);
}

}  // namespace

std::expected<ExchangeLocation, records::ProjectError> parse_exchange_location(
    std::string_view text) {
  // These checks hold for both kinds of location, and the empty case must be ruled out before
  // front() is called below.
  if (text.empty() || text.size() > kMaxLocationBytes || !platform::is_valid_utf8(text) ||
      text.find('\0') != std::string_view::npos) {
    return refusal(kBadLocation);
  }
  if (text.starts_with(kSshScheme)) {
    auto address = parse_ssh_address(text.substr(kSshScheme.size()));
    if (!address) return std::unexpected(address.error());
    return ExchangeLocation{std::move(*address)};
  }
  // Text with any other scheme also ends here, as it does not begin with a slash.
  if (text.front() != '/') return refusal(kBadLocation);
  return ExchangeLocation{std::string(text)};
}

std::string exchange_location_text(const ExchangeLocation& location) {
  if (const auto* folder = std::get_if<std::string>(&location.where)) return *folder;
  const auto& ssh = std::get<SshAddress>(location.where);
  if (ssh.port == kDefaultSshPort)
    return fmt::format("ssh://{}@{}{}", ssh.account, ssh.host, ssh.path);
  return fmt::format("ssh://{}@{}:{}{}", ssh.account, ssh.host, ssh.port, ssh.path);
}

// The checksum covers the link's compact text alone, not the version, and that same text is placed
// in the output. Doubled braces are fmt's escape for literal ones. Changing the key order or
// spacing here makes existing records fail the byte comparison in parse_exchange_link.
std::string serialize_exchange_link(const ExchangeLink& link) {
  const std::string text = platform::write_json_compact(link);
  const std::string checksum =
      records::digest_of_canonical_text(records::DigestKind::exchange_link, text);
  return fmt::format(R"({{"checksum":"{}","version":{},"link":{}}})", checksum,
                     kExchangeLinkVersion, text);
}

std::expected<ExchangeLink, records::ProjectError> parse_exchange_link(std::string_view bytes) {
  auto envelope = platform::read_json<LinkEnvelope>(bytes);
  if (!envelope) {
    return std::unexpected(
        records::ProjectError(records::ProjectError::InvalidJson{envelope.error()}));
  }
  // The version is tested before the bytes, since the serializer always writes the current version
  // and another one would otherwise be reported as a History error.
  if (envelope->version != kExchangeLinkVersion) return refusal(kUnsupportedLinkVersion);
  // Comparing whole texts covers the checksum without a separate test: a wrong one makes the bytes
  // differ, and so does spacing or key order that the JSON reader let through.
  if (serialize_exchange_link(envelope->link) != bytes) {
    return std::unexpected(records::ProjectError(records::ProjectError::History{}));
  }
  return std::move(envelope->link);
}

std::expected<std::optional<ExchangeLink>, records::ProjectError> read_exchange_link(
    const std::string& project_folder) {
  const std::string path = link_path(project_folder);
  auto bytes = workflow::read_limited(path, kExchangeLinkLimit);
  if (!bytes) {
    const auto* io = bytes.error().get_if<records::ProjectError::Io>();
    // Only ENOENT counts as having no record; other failures to read stay errors, so an unreadable
    // record is not mistaken for an absent one.
    if (io != nullptr && io->error.fault == platform::FileErrorKind::system &&
        io->error.error == ENOENT) {
      return std::optional<ExchangeLink>();
    }
    // The error is rebuilt to carry the record's path and advice; errors of other kinds pass
    // through as they are.
    if (io != nullptr) {
      return std::unexpected(records::ProjectError(records::ProjectError::Io{
          io->error, path, platform::file_error_advice(io->error, "try again")}));
    }
    return std::unexpected(std::move(bytes.error()));
  }
  auto link = parse_exchange_link(*bytes);
  if (!link) return std::unexpected(std::move(link.error()));
  return std::optional<ExchangeLink>(std::move(*link));
}

std::expected<void, records::ProjectError> write_exchange_link(const std::string& project_folder,
                                                               const ExchangeLink& link) {
  // The parsed value is dropped; this only stops a location that does not parse from being stored.
  if (auto location = parse_exchange_location(link.location); !location) {
    return std::unexpected(location.error());
  }
  const std::string bytes = serialize_exchange_link(link);
  // The reader applies the same limit, so a larger file could be written but not read back.
  if (bytes.size() > kExchangeLinkLimit) return refusal(kBadLocation);
  auto written = platform::replace_file_synced(project_folder, kExchangeLinkFile, bytes,
                                               platform::kStagedPrefix, kLinkMode);
  if (!written) {
    return std::unexpected(records::ProjectError(
        records::ProjectError::Io{written.error(), link_path(project_folder),
                                  platform::file_error_advice(written.error(), "try again")}));
  }
  return {};
}

}  // namespace hv::exchange
