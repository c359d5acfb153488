// The remote worker's launch options and their check.
//
// check_remote_options accepts only plain values that the OpenSSH command line takes as they
// are; a refusal is one sentence naming the option, which the option parser returns unchanged.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace hv::session {

// The eight remote options as the option parser collected them.
struct RemoteOptionValues {
  std::string ssh_program;
  std::string host;
  std::uint16_t port = 0;
  std::string account;
  std::string identity_file;
  std::string known_hosts_file;
  std::string remote_worker_path;
  std::string remote_worker_id;
};

// The accepted settings of the remote worker over SSH.
struct SshSettings {
  std::string ssh_program;
  std::string host;
  std::string account;
  std::string identity_file;
  std::string known_hosts_file;
  std::string remote_worker_path;
  std::string remote_worker_id;
  std::uint16_t port = 0;
  friend bool operator==(const SshSettings&, const SshSettings&) = default;
};

// The local worker's ID, which a remote worker must not take.
inline constexpr const char* kLocalWorkerId = "local";

// Checks the values in a fixed order and returns the settings or the first refusal.
[[nodiscard]] std::expected<SshSettings, std::string> check_remote_options(
    const RemoteOptionValues& values);

}  // namespace hv::session
