/*
 * Drives a session through connecting, link drops, disconnecting and the simulated switches, and
 * compares the logged lines, notices and connection text word for word. Most tests use the
 * simulated remote, whose clock moves with update, so the moment of each answer is exact. A test
 * notes the log size, acts, and then checks the lines added from that index on. The last test runs
 * the same Connect path against an SSH server on the loopback address and is skipped where there
 * is none.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compute/jobs/job_validation.hpp"
#include "workbench/session/remote/remote_target.hpp"
#include "workbench/session/session.hpp"
#include "workbench/session/testing/remote_testing.hpp"
#include "workbench/session/testing/session_access.hpp"

namespace hv::session {
namespace {

using namespace std::chrono_literals;
using testing::loopback_endpoint;
using testing::RemoteSession;
using testing::wait_while_connecting;
using ui::EventKind;

constexpr const char* kLabel = "Simulated remote (demo option, no network)";

// Connect is chosen at 1000 and the probe answers at 1300: the update to 1299 adds no line, the
// one to 1300 adds the connected line.
TEST(RemoteConnection, ConnectingToTheSimulatedRemote) {
  RemoteSession r(remote::Simulated{});
  // One line is there before any remote is configured, so the configuration message is at index 1
  // and what Connect logs starts at index 2.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r.lines()[1],
            "8 Remote worker configured: Simulated remote (demo option, no network). Nothing is "
            "contacted until you choose Connect.");
  EXPECT_EQ(r.connection(), "not connected");
  EXPECT_EQ(r.s.remote_contact_count(), 0u);

  r.s.update(1000);
  EXPECT_EQ(r.s.connect_remote(), std::nullopt);
  EXPECT_EQ(r.lines(2), (std::vector<std::string>{
                            "8 Connecting to Simulated remote (demo option, no network): a probe "
                            "that sends no part data."}));
  EXPECT_EQ(r.s.remote_contact_count(), 1u);
  EXPECT_EQ(r.connection(), "connecting (a probe with no part data)");
  // The refusal is returned, not logged, which is why the log still holds three lines at 1299.
  EXPECT_EQ(r.s.connect_remote(),
            "Already connecting to Simulated remote (demo option, no network).");
  EXPECT_EQ(r.s.remote_contact_count(), 1u);

  r.s.update(1299);
  EXPECT_EQ(r.size(), 3u);
  r.s.update(1300);
  const std::string connected =
      "Connected to Simulated remote (demo option, no network): simulated-remote · "
      "simulated-remote-analytic-v1 · CPU f64 (pinned). No part data was sent.";
  EXPECT_EQ(r.lines(3), (std::vector<std::string>{"7 " + connected}));
  EXPECT_EQ(r.s.status_notice(), connected);
  // One notice in total: starting the probe logs a line but sets no status notice.
  EXPECT_EQ(r.s.status_notice_count(), 1u);
  EXPECT_EQ(r.connection(),
            "connected · simulated-remote · simulated-remote-analytic-v1 · CPU f64");
  EXPECT_EQ(r.s.pinned_remote_target(), remote::simulated_target());
}

// Drop and restore report whether the link changed, so the second call of each pair returns false
// and adds nothing to the log.
TEST(RemoteConnection, DropsRestoresAndDisconnect) {
  RemoteSession r(remote::Simulated{});
  r.s.update(1000);
  ASSERT_EQ(r.s.connect_remote(), std::nullopt);
  r.s.update(1300);
  ASSERT_EQ(r.s.pinned_remote_target(), remote::simulated_target());

  std::size_t from = r.size();
  EXPECT_TRUE(r.s.simulate_remote_disconnect());
  EXPECT_FALSE(r.s.simulate_remote_disconnect());
  EXPECT_TRUE(r.s.simulate_remote_reconnect());
  EXPECT_FALSE(r.s.simulate_remote_reconnect());
  EXPECT_EQ(r.lines(from),
            (std::vector<std::string>{"6 Simulated remote worker disconnected.",
                                      "7 Simulated remote worker reachable again. Nothing was "
                                      "resent or connected; use Connect."}));

  // Disconnect with the link down keeps it down.
  ASSERT_TRUE(r.s.simulate_remote_disconnect());
  // Taken after the drop, so that the comparison below covers the lines of Disconnect alone.
  from = r.size();
  EXPECT_TRUE(r.s.disconnect_remote());
  EXPECT_EQ(r.lines(from),
            (std::vector<std::string>{"6 Disconnected from Simulated remote (demo option, no "
                                      "network): the pinned target was dropped. Connect again to "
                                      "use it."}));
  EXPECT_EQ(r.connection(), "not connected");
  EXPECT_EQ(r.s.pinned_remote_target(), std::nullopt);
  ASSERT_NE(r.s.remote().simulated_remote(), nullptr);
  // The simulated remote is a new object by now. The link and the clock are checked because both
  // have to be carried over from the old one.
  EXPECT_FALSE(r.s.remote().simulated_remote()->link_up());
  EXPECT_EQ(r.s.remote().simulated_remote()->now(), 1300u);
}

// Disconnect retires a remote job in flight on the old route, which goes with it: no reply for the
// job ever arrives.
TEST(RemoteConnection, DisconnectRetiresTheRunningRemoteJob) {
  RemoteSession r(remote::Simulated{});
  r.s.update(1000);
  ASSERT_EQ(r.s.connect_remote(), std::nullopt);
  r.s.update(1300);
  // The job as a remote rebuild queues it.
  auto job = jobs::build_job(
      r.s.part().id, 1, "R-s1-0001", remote::simulated_target(),
      jobs::make_operation<jobs::OperationKind::extrude>(jobs::Operation::Extrude{40, 20, 10}));
  // The job is submitted to the route itself, so the simulated remote has a real request in work
  // that Disconnect must take away.
  ASSERT_TRUE(job.has_value());
  ASSERT_TRUE(r.s.remote().route->submit(*job).has_value());
  // The pending job is written straight into the session because no rebuild was requested. Its job
  // revision is 1 while the part is at revision 0, which is why the notice below shows both
  // numbers.
  testing::writable(r.s).pending_job =
      PendingJob{*job, client::ComputeRoute::Simulated{}, r.s.part().revision,
                 1300, JobRoute::remote,          client::ComputeAccess::allow_remote};
  EXPECT_TRUE(r.s.disconnect_remote());
  EXPECT_FALSE(r.s.pending_job().has_value());
  ASSERT_TRUE(r.s.notice().has_value());
  // No local result is displayed for revision 0, so note_remote_job_stopped raises a notice here
  // and not a status line.
  EXPECT_EQ(r.s.notice()->summary, "Disconnected: revision 0 has no result");
  EXPECT_EQ(r.s.notice()->detail,
            "Disconnected: R-s1-0001 (job revision 1) was retired; a reply for it will be "
            "ignored. Nothing ran on this computer instead. Rebuild runs the revision on the "
            "local worker; Rebuild on remote worker\u2026 asks again.");
  EXPECT_EQ(r.s.notice()->actions, std::vector<AttentionAction>{AttentionAction::dismiss});
  const std::size_t from = r.size();
  // Moves the clock far past the submit at 1300. A reply left over from the old route would add a
  // line during this update.
  r.s.update(10'000);
  EXPECT_EQ(r.size(), from);
  EXPECT_FALSE(r.s.simulated_reply_queued());
}

// A drop while the probe runs fails the Connect at once: the session does not stay connecting.
TEST(RemoteConnection, ADropWhileConnectingFailsTheConnect) {
  // The link drops at 1100, before the answer that would come at 1300. No update follows the drop,
  // so both lines have to come from the disconnect call itself.
  RemoteSession r(remote::Simulated{});
  r.s.update(1000);
  ASSERT_EQ(r.s.connect_remote(), std::nullopt);
  r.s.update(1100);
  const std::size_t from = r.size();
  EXPECT_TRUE(r.s.simulate_remote_disconnect());
  EXPECT_EQ(r.lines(from),
            (std::vector<std::string>{
                "6 Simulated remote worker disconnected.",
                "6 Connect to Simulated remote (demo option, no network) failed: Could not reach "
                "or use Simulated remote (demo option, no network) (the connection failed "
                "(connection reset)). Check the network connection, the host key file and the "
                "account."}));
  ASSERT_TRUE(r.s.notice().has_value());
  EXPECT_EQ(r.s.notice()->summary,
            "Could not connect: could not reach or use Simulated remote (demo option, no network)");
  // connect is offered because connect_failed wrote this notice; a retired job's notice offers
  // dismiss alone.
  EXPECT_EQ(r.s.notice()->actions,
            (std::vector<AttentionAction>{AttentionAction::connect, AttentionAction::dismiss}));
  EXPECT_EQ(r.connection(),
            "not connected: could not reach or use Simulated remote (demo option, no network)");
  // A failed Connect must not block the next one: the state is no longer connecting, so the probe
  // starts again once the link is back.
  EXPECT_TRUE(r.s.simulate_remote_reconnect());
  EXPECT_EQ(r.s.connect_remote(), std::nullopt);
  EXPECT_EQ(r.connection(), "connecting (a probe with no part data)");
}

// Without a target the log holds a single line, as no configuration message was added.
TEST(RemoteConnection, WithoutARemoteTarget) {
  RemoteSession r(remote::NoRemote{});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r.s.connect_remote(), std::string(kNoRemoteConfigured));
  // connect_remote only returned its text, so the one line expected next comes from this call.
  r.s.probe_local(true);
  EXPECT_EQ(r.lines(1),
            (std::vector<std::string>{"8 No remote worker is configured. Start the workbench with "
                                      "the --remote-\u2026 launch options to pair one."}));
  EXPECT_FALSE(r.s.disconnect_remote());
  EXPECT_EQ(r.s.remote_contact_count(), 0u);
}

// The answer is handed to the session directly, with no Connect before it. It must not pin a
// target, even though it carries a valid one.
TEST(RemoteConnection, AProbeAnswerNoConnectWaitsForIsIgnored) {
  RemoteSession r(remote::Simulated{});
  const std::size_t from = r.size();
  r.s.handle_worker_event(JobRoute::remote, client::ProbeAnswer{remote::simulated_target()});
  EXPECT_EQ(r.lines(from), (std::vector<std::string>{
                               "4 Ignored a remote probe answer: no Connect was waiting for it."}));
  EXPECT_EQ(r.connection(), "not connected");
  EXPECT_EQ(r.s.pinned_remote_target(), std::nullopt);
}

TEST(RemoteConnection, TheSimulatedSwitches) {
  RemoteSession r(remote::Simulated{});
  std::size_t from = r.size();
  // These are the default switches, equal to the initial ones, so the call returns before it logs.
  r.s.set_simulated_remote_options({});
  EXPECT_EQ(r.size(), from);
  r.s.set_simulated_remote_options({false, false, true});
  EXPECT_EQ(r.lines(from),
            (std::vector<std::string>{"8 Simulated remote: duplicate replies on."}));
  EXPECT_EQ(r.s.simulated_remote_options(), (SimulatedSwitches{false, false, true}));
  from = r.size();
  // All three switches change at once. The lines follow the fixed order speed, late, duplicate,
  // and the last one reports a switch going off.
  r.s.set_simulated_remote_options({true, true, false});
  EXPECT_EQ(r.lines(from),
            (std::vector<std::string>{"8 Simulated remote: speed slow.",
                                      "8 Simulated remote: retired jobs reply late on.",
                                      "8 Simulated remote: duplicate replies off."}));

  // On an SSH target nothing happens.
  remote::SshSettings ssh;
  ssh.account = "a";
  ssh.host = "h";
  ssh.port = 22;
  ssh.ssh_program = "/nonexistent/ssh";
  RemoteSession other(ssh);
  from = other.size();
  other.s.set_simulated_remote_options({true, true, true});
  EXPECT_EQ(other.size(), from);
  // Both directions are covered: setting the switches logs nothing, and reading them back gives
  // the defaults and not the values passed in.
  EXPECT_EQ(other.s.simulated_remote_options(), SimulatedSwitches{});
}

TEST(RemoteConnection, TargetLabels) {
  remote::SshSettings ssh;
  ssh.account = "a";
  ssh.host = "abcdefghijklmnopqrst";
  ssh.port = 22;
  remote::SshSettings wide = ssh;
  // Each of these characters takes two bytes in UTF-8, so the host is ten characters but twenty
  // bytes long.
  wide.host = "\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4";  // ten characters
  struct Row {
    const char* name;
    remote::RemoteEndpoint endpoint;
    std::size_t n;
    std::string label;
  };
  // n limits the host, not the whole label. With n = 9 the ellipsis takes one place and the other
  // eight split into four at the front and four at the back: abcd…qrst would be one short, so the
  // row shows the tail as qrst in full. With n = 5 two stay on each side.
  const Row rows[] = {
      {"20 characters to 9", ssh, 9, "a@abcd\u2026qrst:22"},
      {"n of 2 keeps the host", ssh, 2, "a@abcdefghijklmnopqrst:22"},
      {"a host that fits", ssh, 20, "a@abcdefghijklmnopqrst:22"},
      {"characters, not bytes", wide, 5, "a@\u00e4\u00f6\u2026\u00fc\u00e4:22"},
      {"ten characters fit in 10", wide, 10, "a@" + wide.host + ":22"},
      {"the simulated remote", remote::Simulated{}, 9, "Simulated remote"},
  };
  for (const Row& row : rows) {
    // Adds the row's name to a failure message, since the rows share one expectation.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(remote::remote_target_label(row.endpoint, row.n), row.label);
  }
}

TEST(RemoteConnection, OverTheLoopbackSshd) {
  // Stands first, so a machine without the server leaves before a folder or an account store is
  // made.
  HV_SKIP_WITHOUT_LOOPBACK_SSHD();
  platform::testing::ScratchFolder root{"hv-remote-account-"};
  auto location = client::AccountStore::for_account(root.at("root"), client::kIsolatedAccountText);
  ASSERT_TRUE(location.has_value());
  const auto store = client::AccountStore::with_file(*location, client::kIsolatedRootLabel);
  const remote::SshSettings endpoint = loopback_endpoint();
  const std::string label = endpoint.account + "@127.0.0.1:" + std::to_string(endpoint.port);
  {
    SCOPED_TRACE("the trusted host key");
    RemoteSession r(endpoint, store);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.lines()[1], "8 Remote worker configured: " + label +
                                ". Nothing is contacted until you choose Connect.");
    ASSERT_EQ(r.s.connect_remote(), std::nullopt);
    // The answer comes from a real process here, not from the simulated clock, so the test has to
    // wait until the connecting state ends.
    wait_while_connecting(r.s);
    EXPECT_EQ(r.lines().back(),
              "7 Connected to " + label +
                  ": remote-1 · hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu · CPU f64 (pinned). "
                  "No part data was sent.");
    EXPECT_EQ(r.s.pinned_remote_target(),
              (jobs::Target{"remote-1", "hv-0.1.0-x86_64-linux-gnu-24afcca469ec61e0-cpu",
                            jobs::Backend::cpu}));
  }
  {
    SCOPED_TRACE("another host key");
    RemoteSession r(loopback_endpoint("other_known_hosts"), store);
    // The Connect does start with this host key file, hence nullopt; the failure shows up after
    // the wait.
    ASSERT_EQ(r.s.connect_remote(), std::nullopt);
    wait_while_connecting(r.s);
    EXPECT_EQ(r.connection(), "not connected: could not reach or use " + label);
    ASSERT_TRUE(r.s.notice().has_value());
    EXPECT_EQ(r.s.notice()->summary, "Could not connect: could not reach or use " + label);
  }
  {
    SCOPED_TRACE("a store without location");
    RemoteSession r(endpoint, client::AccountStore::session_only());
    // This start is refused inside connect_remote. The failure is there without a wait, and the
    // contact count stays at 0.
    ASSERT_EQ(r.s.connect_remote(), std::nullopt);
    EXPECT_EQ(r.lines().back(), "6 Connect to " + label + " failed: The remote settings were refused.");
    EXPECT_EQ(r.connection(), "not connected: the remote settings were refused");
    ASSERT_TRUE(r.s.notice().has_value());
    EXPECT_EQ(r.s.notice()->summary, "Could not connect: the remote settings were refused");
    EXPECT_EQ(r.s.remote_contact_count(), 0u);
  }
}

}  // namespace
}  // namespace hv::session
