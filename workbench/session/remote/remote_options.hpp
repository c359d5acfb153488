// The remote worker's launch options and their check.
//
// check_remote_options accepts only plain values that the OpenSSH command line takes as they
// are, and then lets the worker client try them (it starts a client and drops it at once); a
// refusal is one sentence naming the option, or kRefusedByWorkerClient, which the option parser
// returns unchanged.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "client/ssh_settings.hpp"

namespace hv::remote {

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

inline constexpr const char* kRefusedByWorkerClient =
    "the remote settings were refused by the worker client";

// The settings as the worker client takes them.
[[nodiscard]] client::SshSettings client_ssh_settings(const SshSettings& settings);

// Checks the values in a fixed order and returns the settings or the first refusal; the last
// check starts an ssh worker client with `time_limit` and drops it.
[[nodiscard]] std::expected<SshSettings, std::string> check_remote_options(
    const RemoteOptionValues& values, std::chrono::nanoseconds time_limit);

}  // namespace hv::remote
