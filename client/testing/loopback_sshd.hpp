// Tests only: the loopback OpenSSH server of the sshd fixture (client/testing/sshd_fixture) and
// settings that reach it through the real OpenSSH client.
#pragma once

#include <charconv>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "client/ssh_settings.hpp"

namespace hv::client::testing {

inline constexpr const char* kSshProgram = "/usr/bin/ssh";

// The time limit for a remote worker that answers probes and sleeps 30 s on jobs. The same limit
// covers the probe over ssh, which on a loaded machine under the sanitizers can take a few
// seconds, so it stays well above that and well below the sleep.
inline constexpr std::chrono::seconds kSleepingWorkerLimit{8};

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

// The port in the port file of the fixture's folder `dir`, or nothing when that file is missing
// or holds no port.
inline std::optional<std::uint16_t> sshd_port_in(const std::filesystem::path& dir) {
  std::ifstream in(dir / "port");
  std::string text;
  std::getline(in, text);
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port == 0) return std::nullopt;
  return port;
}

// Why the test `test` cannot reach the loopback server of the fixture's folder `dir`, and how to
// run it, or nothing when the fixture has started the server. Run directly rather than under
// CTest, nothing has started it; a start that failed left its reason beside the folder.
inline std::optional<std::string> sshd_absent_sentence(const std::filesystem::path& dir,
                                                       std::string_view test) {
  if (sshd_port_in(dir)) return std::nullopt;
  std::string why = fmt::format(
      "The loopback sshd is not running (no port in {}). Run this test under CTest, which "
      "starts it: ctest --test-dir {} -R '^{}$'; or start it first with "
      "client/testing/sshd_fixture start {} (and stop it afterwards with stop).",
      (dir / "port").string(), dir.parent_path().parent_path().string(), test, dir.string());
  std::ifstream failure(dir.string() + ".failure");
  std::string line;
  if (std::getline(failure, line) && !line.empty())
    why += fmt::format(" Its last start failed: {}", line);
  return why;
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
  s.port = sshd_port_in(HV_SSHD_FIXTURE_DIR).value_or(0);
  return s;
}

}  // namespace hv::client::testing

// The first statement of a test that talks to the loopback server: it skips the test, with the
// sentence that says how to run it, when the server was not started.
#define HV_SKIP_WITHOUT_LOOPBACK_SSHD()                                                          \
  if (const auto* hv_test = ::testing::UnitTest::GetInstance()->current_test_info();             \
      const auto hv_sshd_absent = ::hv::client::testing::sshd_absent_sentence(                   \
          HV_SSHD_FIXTURE_DIR, std::string(hv_test->test_suite_name()) + "." + hv_test->name())) \
  GTEST_SKIP() << *hv_sshd_absent
