// The host keys of an ssh connection and the one known-hosts file that decides trust in them:
// what the file holds for a host, what the host shows, its fingerprints, and adding the keys
// the user chose to trust.
//
// Everything runs the OpenSSH tools from an argument vector, never through a shell, with the
// host and port of settings that passed `validate_ssh_connection`: `ssh-keygen -F` looks the
// host up (hashed lines included), `ssh-keyscan` asks the host for its keys of the fixed types
// with a time-out, and `ssh-keygen -l -E sha256` gives their fingerprints. Adding writes the
// whole new file beside the old one and renames it over it, so a reader sees the old file or
// the new one; a new file gets mode 0600, an existing one keeps its mode.
//
// Errors are sentences for the window: the file named, and what to do next.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace hv::client {

inline constexpr std::string_view kSshKeygenProgram = "/usr/bin/ssh-keygen";
inline constexpr std::string_view kSshKeyscanProgram = "/usr/bin/ssh-keyscan";
// The key types asked for, in the client's order of preference.
inline constexpr std::string_view kScannedKeyTypes = "ed25519,ecdsa,rsa";
inline constexpr std::chrono::seconds kScanTimeout{5};
// A known-hosts file larger than this is refused rather than rewritten.
inline constexpr std::size_t kKnownHostsLimit = 1 << 20;

// The programs and the scan's time-out; tests point them elsewhere.
struct HostKeyTools {
  std::string keygen{kSshKeygenProgram};
  std::string keyscan{kSshKeyscanProgram};
  std::chrono::seconds scan_timeout = kScanTimeout;
};

// One key a host showed: the line as the scan wrote it, its type as the fingerprint names it
// ("ED25519") and its fingerprint ("SHA256:" and 43 characters).
struct HostKey {
  std::string line;
  std::string type;
  std::string fingerprint;
  friend bool operator==(const HostKey&, const HostKey&) = default;
};

// The name of the host in a known-hosts file: the host alone on port 22, else "[host]:port".
[[nodiscard]] std::string known_host_name(std::string_view host, std::uint16_t port);

// The key type and key text of a known-hosts line ("ssh-ed25519 AAAA…"), the host field and any
// comment left out; empty for a comment, a marked (@revoked, @cert-authority) or a broken line.
[[nodiscard]] std::string host_key_of_line(std::string_view line);

// The lines of `file` that name the host; none when the file does not exist.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> known_host_lines(
    const HostKeyTools& tools, const std::string& file, std::string_view host, std::uint16_t port);

// The keys the host shows on `port`, each with its fingerprint; refused with a sentence when
// the host does not answer within the time-out or shows no key of the fixed types.
[[nodiscard]] std::expected<std::vector<HostKey>, std::string> scan_host_keys(
    const HostKeyTools& tools, std::string_view host, std::uint16_t port);

// Whether one of `keys` is a key that `lines` hold.
[[nodiscard]] bool holds_any_key(const std::vector<std::string>& lines,
                                 const std::vector<HostKey>& keys);

// Appends the lines of `keys` to `file` (made when missing; its folder must exist).
[[nodiscard]] std::expected<void, std::string> add_known_host_keys(
    const std::string& file, const std::vector<HostKey>& keys);

}  // namespace hv::client
