// Tests only: the loopback OpenSSH server of the sshd fixture (client/testing/sshd_fixture) and
// settings that reach it through the real OpenSSH client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "client/ssh_settings.hpp"

namespace hv::client::testing {

inline constexpr const char* kSshProgram = "/usr/bin/ssh";

// The first line of a file the fixture wrote.
inline std::string sshd_fixture_line(std::string_view name) {
  std::ifstream in(std::filesystem::path(HV_SSHD_FIXTURE_DIR) / name);
  std::string line;
  std::getline(in, line);
  return line;
}

// A path in the fixture's folder.
inline std::string sshd_fixture_path(std::string_view name) {
  return (std::filesystem::path(HV_SSHD_FIXTURE_DIR) / name).string();
}

// The settings of the loopback server: the test's own user, the fixture's client key, and the
// known-hosts file `known_hosts` of the fixture's folder.
inline SshSettings loopback(std::string_view known_hosts = "known_hosts",
                            std::string_view identity = "client_key") {
  SshSettings s;
  s.host = "127.0.0.1";
  s.account = sshd_fixture_line("user");
  s.identity_file = sshd_fixture_path(identity);
  s.known_hosts_file = sshd_fixture_path(known_hosts);
  s.remote_worker_path = HV_WORKER;
  s.port = static_cast<std::uint16_t>(std::stoi(sshd_fixture_line("port")));
  return s;
}

}  // namespace hv::client::testing
