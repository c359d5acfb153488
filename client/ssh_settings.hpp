// The settings of a remote worker reached through the OpenSSH client, their check, and the fixed
// client arguments that put the remote worker's command behind them.
//
// validate_ssh_settings answers accepted or refused, without a reason. append_ssh_args never
// fails for settings the check accepted: every argument is one element of the argument vector,
// and nothing after "--" can be read as a client option.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.hpp"

namespace hv::client {

struct SshSettings {
  std::string host;                // host name or dotted address
  std::string account;             // login name on the remote host
  std::string identity_file;       // private key file on this computer
  std::string known_hosts_file;    // the one known-hosts file that decides trust in the host
  std::string remote_worker_path;  // the worker program on the remote host
  std::uint16_t port = 22;
  friend bool operator==(const SshSettings&, const SshSettings&) = default;
};

// The paths of the settings follow the platform's plain path rule.
using platform::is_plain_absolute_path;

// A key or known-hosts file of this computer: valid UTF-8, at most 4096 bytes, and a plain
// absolute path.
[[nodiscard]] bool is_local_key_path(std::string_view path) noexcept;

// A component of a backslash-separated path (the empty piece before the first '\' skipped) whose
// stem before its first '.' is, in upper case, CON, AUX, NUL, PRN, or COM or LPT and one digit,
// or which ends with '.'.
[[nodiscard]] bool has_reserved_component(std::string_view rest) noexcept;

// The remote worker program: a plain absolute POSIX path ending "/halvermoss-worker", or a drive
// letter, ':' and a backslash path ending "\halvermoss-worker.exe" with no '/' and no reserved
// component.
[[nodiscard]] bool is_remote_worker_path(std::string_view path) noexcept;

// The host, port, account, both key paths (which must differ) and the remote worker path, in
// that order; the first failing rule refuses.
[[nodiscard]] bool validate_ssh_settings(const SshSettings& settings) noexcept;

// Appends the client's 54 fixed arguments for the settings: no configuration file, agent,
// forwarding or interactive login; strict checking against the settings' known-hosts file alone;
// one connection attempt with short time-outs; then the port, account, "--", host and remote
// worker path.
void append_ssh_args(const SshSettings& settings, std::vector<std::string>& arguments);

// The host, port, account and both key paths as `validate_ssh_settings` checks them, the remote
// worker path aside: the settings of an ssh connection that runs no worker.
[[nodiscard]] bool validate_ssh_connection(const SshSettings& settings) noexcept;

// The option words of `append_ssh_args` alone: its fixed options, the identity and known-hosts
// files, the port and the account, without "--", the host and the remote worker path, for a
// program that adds the host and the remote command itself.
void append_ssh_option_args(const SshSettings& settings, std::vector<std::string>& arguments);

}  // namespace hv::client
