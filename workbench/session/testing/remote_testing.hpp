// Tests only: a session with a remote target whose local probe never answers (so its log holds
// only what the test does), its log as "<kind> <message>" lines, the loopback OpenSSH server's
// endpoint, an isolated account root, and a session connected to the simulated remote over it.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/testing/loopback_sshd.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/session/remote/endpoint_texts.hpp"
#include "workbench/session/remote/remote_target.hpp"
#include "workbench/session/session.hpp"
#include "workbench/session/testing/session_access.hpp"
#include "workbench/session/testing/session_testing.hpp"

namespace hv::session::testing {

struct RemoteSession {
  FaultWorker silent{"exec /usr/bin/sleep 60"};
  Session s;
  explicit RemoteSession(remote::RemoteEndpoint endpoint,
                         client::AccountStore store = client::AccountStore::session_only(),
                         std::chrono::nanoseconds time_limit = std::chrono::seconds(30))
      : s(start(silent.program, std::move(endpoint), std::move(store), time_limit)) {}

  static Session start(const std::string& program, remote::RemoteEndpoint endpoint,
                       client::AccountStore store, std::chrono::nanoseconds time_limit) {
    auto started =
        Session::start(IdSource("s1"), local_route_of(program),
                       remote::build_remote_target(std::move(endpoint), store, time_limit), store);
    HV_CHECK(started.has_value(), "the test session starts");
    return std::move(*started);
  }

  // The log's entries from `from` on, each as "<kind> <message>".
  [[nodiscard]] std::vector<std::string> lines(std::size_t from = 0) const {
    std::vector<std::string> out;
    const auto& entries = s.event_log().entries();
    for (std::size_t i = from; i < entries.size(); ++i) {
      out.push_back(std::to_string(static_cast<int>(entries[i].kind)) + " " + entries[i].message);
    }
    return out;
  }
  [[nodiscard]] std::size_t size() const { return s.event_log().entries().size(); }
  [[nodiscard]] std::string connection() const {
    return remote::remote_connection_text(s.remote().connection, s.remote().endpoint);
  }
};

// The loopback server's endpoint with the fixture's user key `identity` and the known-hosts
// file `known_hosts`.
inline remote::SshSettings loopback_endpoint(std::string_view known_hosts = "known_hosts",
                                             std::string_view identity = "client_key") {
  const client::SshSettings c = client::testing::loopback(known_hosts, identity);
  return remote::SshSettings{
      client::testing::kSshProgram, c.host,     c.account, c.identity_file, c.known_hosts_file,
      c.remote_worker_path,         "remote-1", c.port};
}

// Ticks (1 ms apart, from `clock`) until the Connect has ended, at most 30 seconds; gives the
// last clock passed.
inline std::uint64_t wait_while_connecting(Session& s, std::uint64_t clock = 1) {
  for (const std::uint64_t end = clock + 30'000; clock < end; ++clock) {
    s.update(clock);
    if (!std::holds_alternative<remote::Connecting>(s.remote().connection)) return clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the Connect did not end";
  return clock;
}

// Ticks (the clock standing still) until every account request sent has its reply.
inline void settle_account(Session& s, std::uint64_t clock = 1) {
  for (int i = 0; i < 10'000; ++i) {
    s.update(clock);
    if (s.account_thread().in_flight() == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "the account thread did not answer";
}

// An isolated account root in a scratch folder, and its file store.
struct AccountRoot {
  platform::testing::ScratchFolder folder{"hv-remote-rebuild-"};
  std::string root = folder.at("root");
  client::AccountLocation location = locate(root);
  client::AccountStore store =
      client::AccountStore::with_file(location, client::kIsolatedRootLabel);

  static client::AccountLocation locate(const std::string& root) {
    auto location = client::AccountStore::for_account(root, client::kIsolatedAccountText);
    HV_CHECK(location.has_value(), "the test's account root is usable");
    return *location;
  }
  [[nodiscard]] std::expected<client::ComputeAccess, client::AccountError> stored() const {
    return client::AccountStore::load(location);
  }
  void store_choice(client::ComputeAccess expected, client::ComputeAccess next) const {
    const auto saved = client::AccountStore::save(location, expected, next);
    ASSERT_TRUE(saved.has_value()) << client::account_error_text(saved.error());
  }
  // Another process storing a choice: the store tool's line ("stored" or the refusal).
  [[nodiscard]] std::string other_process_stores(std::string_view expected,
                                                 std::string_view next) const {
    const std::string out = folder.at("tool-out");
    const std::string command = fmt::format("'{}/account-store-tool' save '{}' {} {} > '{}'",
                                            HV_BIN_DIR, root, expected, next, out);
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    return line;
  }
};

// A session over the simulated remote and an account root, connected at 1300 ms, with the
// 40 × 20 × 10 mm rectangle part at revision 3 (set directly: no local rebuild runs).
struct SimulatedRebuild {
  AccountRoot account;
  RemoteSession r{remote::Simulated{}, account.store};
  Session& s = r.s;
  std::uint64_t clock = 1000;

  explicit SimulatedRebuild(bool connect = true) {
    settle_account();
    if (connect) {
      HV_CHECK(!s.connect_remote().has_value(), "the simulated Connect starts");
      tick(1300);
    }
    testing::writable(s).part.content = testing::rectangle_part();
    testing::writable(s).part.revision = 3;
  }
  void tick(std::uint64_t to) {
    clock = to;
    s.update(clock);
  }
  void settle_account() { testing::settle_account(s, clock); }
  [[nodiscard]] std::uint64_t requests() const { return s.account_thread().last_request_number(); }
  // The local result of the open part at its revision.
  void show_local_result() {
    DisplayedResult shown;
    shown.stamp.document = s.part().id;
    shown.stamp.request = "R-s1-0099";
    shown.part_revision = s.part().revision;
    testing::writable(s).displayed = shown;
  }
  // Request, read (allowed): the remote job is queued.
  void queue_allowed_job() {
    ASSERT_TRUE(s.request_remote_rebuild().has_value());
    settle_account();
    ASSERT_TRUE(s.remote_job_runs());
  }
};

}  // namespace hv::session::testing
