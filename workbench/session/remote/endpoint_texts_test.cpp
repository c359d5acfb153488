/*
 * Compares the texts and routes for each kind of endpoint with their full wording, then the target
 * label for a table of backends. No connection is made, so the hosts and paths need not exist.
 */
#include "workbench/session/remote/endpoint_texts.hpp"

#include <string>

#include <gtest/gtest.h>

namespace hv::remote {
namespace {

// Fills in a complete endpoint although the label uses just account, host and port; the other
// fields are the same for each call.
SshSettings ssh_endpoint(std::string account, std::string host, std::uint16_t port) {
  SshSettings s;
  s.ssh_program = "/usr/bin/ssh";
  s.host = std::move(host);
  s.account = std::move(account);
  s.remote_worker_path = "/opt/hv/bin/halvermoss-worker";
  s.remote_worker_id = "w1";
  s.port = port;
  return s;
}

TEST(EndpointTexts, EndpointsAndTargets) {
  const RemoteEndpoint ssh = ssh_endpoint("a", "h", 2222);
  const RemoteEndpoint simulated = Simulated{};
  EXPECT_EQ(endpoint_label(ssh), "a@h:2222");
  EXPECT_EQ(endpoint_label(RemoteEndpoint{ssh_endpoint("me", "10.0.0.7", 22)}), "me@10.0.0.7:22");
  EXPECT_EQ(endpoint_label(simulated), "Simulated remote (demo option, no network)");
  EXPECT_EQ(remote_worker_phrase(ssh), "the remote worker at a@h:2222");
  EXPECT_EQ(remote_worker_phrase(simulated), "the simulated remote (demo option, no network)");

  // The route carries the label itself, so the SSH case would fail here too if the label changed
  // its form.
  EXPECT_EQ(compute_route_for(NoRemote{}), client::ComputeRoute{client::ComputeRoute::Local{}});
  EXPECT_EQ(compute_route_for(ssh), client::ComputeRoute{client::ComputeRoute::Remote{"a@h:2222"}});
  EXPECT_EQ(compute_route_for(simulated), client::ComputeRoute{client::ComputeRoute::Simulated{}});

  struct Case {
    jobs::Backend backend;
    const char* name;
    const char* label;
  };
  // The bytes C2 B7 are the UTF-8 form of the middle dot, so the label is checked byte for byte,
  // whatever encoding the compiler assumes for this file.
  const Case cases[] = {
      {jobs::Backend::cpu, "CPU", "local \xc2\xb7 E \xc2\xb7 CPU f64"},
      {jobs::Backend::amd, "AMD", "local \xc2\xb7 E \xc2\xb7 AMD f64"},
      {jobs::Backend::nvidia, "NVIDIA", "local \xc2\xb7 E \xc2\xb7 NVIDIA f64"},
      {jobs::Backend::metal, "Metal", "local \xc2\xb7 E \xc2\xb7 Metal f64"},
      {jobs::Backend::mlx, "MLX", "local \xc2\xb7 E \xc2\xb7 MLX f64"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, as the expectations are the same lines for each backend.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jobs::backend_display_name(c.backend), c.name);
    EXPECT_EQ(target_label({"local", "E", c.backend}), c.label);
  }
}

}  // namespace
}  // namespace hv::remote
