/*
 * Pins the exact user-visible wording for compute routes, remote endpoints and worker targets. The
 * first test walks a table of routes and text kinds and sends a row to the function its kind
 * selects, checking in two cases that the general entry point gives the same string. The second
 * covers endpoint labels, the step from endpoint to route, and backend names. The expected strings
 * are compared whole, so a change of wording has to be made here as well.
 */
#include "workbench/session/route_texts.hpp"

#include <string>

#include <gtest/gtest.h>

namespace hv::session {
namespace {

// Builds settings in which the account, host and port vary. The program path, worker path and
// worker ID are fixed, and no expected label contains them.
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

// Crosses three routes with five kinds of text, which makes the fifteen rows. The routes are named
// locals because the table keeps pointers to them, so they must outlive the loop.
TEST(RouteTexts, FifteenTextsOfTheThreeRoutes) {
  const ComputeRoute local = ComputeRoute::Local{};
  const ComputeRoute remote = ComputeRoute::Remote{"a@h:2222"};
  const ComputeRoute simulated = ComputeRoute::Simulated{};
  enum class Text { label, prism, profile, short_profile, short_prism };
  struct Case {
    const char* name;
    const ComputeRoute* route;
    Text text;
    const char* expected;
  };
  // Each hex escape is followed by a space on purpose: a hex escape takes in as many hex digits as
  // follow it, so a letter such as the C of CPU placed directly after it would become part of the
  // escape.
  const Case cases[] = {
      {"label, local", &local, Text::label, "Local native worker"},
      {"label, remote", &remote, Text::label, "remote worker a@h:2222"},
      {"label, simulated", &simulated, Text::label,
       "Simulated remote worker (demo option, no network)"},
      {"prism, local", &local, Text::prism,
       "Analytic prism \xc2\xb7 native worker \xc2\xb7 CPU f64 \xc2\xb7 not a general solid "
       "kernel"},
      {"prism, remote", &remote, Text::prism,
       "Analytic prism \xc2\xb7 remote worker a@h:2222 \xc2\xb7 CPU f64"},
      {"prism, simulated", &simulated, Text::prism,
       "Simulated result \xc2\xb7 simulated remote worker, no network"},
      {"profile, local", &local, Text::profile,
       "Extruded profile \xc2\xb7 native worker \xc2\xb7 CPU \xc2\xb7 exact area and volume, "
       "faceted display mesh"},
      {"profile, remote", &remote, Text::profile,
       "Extruded profile \xc2\xb7 remote worker a@h:2222 \xc2\xb7 CPU \xc2\xb7 exact area and "
       "volume, faceted display mesh"},
      {"profile, simulated", &simulated, Text::profile,
       "Simulated result \xc2\xb7 simulated remote worker, no network"},
      {"short profile, local", &local, Text::short_profile,
       "Extruded profile \xc2\xb7 native worker \xc2\xb7 faceted display mesh: curved walls are "
       "approximated"},
      {"short profile, remote", &remote, Text::short_profile,
       "Extruded profile \xc2\xb7 remote worker a@h:2222 \xc2\xb7 faceted display mesh: curved "
       "walls are approximated"},
      {"short profile, simulated", &simulated, Text::short_profile,
       "Simulated result \xc2\xb7 simulated remote worker"},
      {"short prism, local", &local, Text::short_prism,
       "Analytic prism \xc2\xb7 native worker \xc2\xb7 not a general solid kernel"},
      {"short prism, remote", &remote, Text::short_prism,
       "Analytic prism \xc2\xb7 remote worker a@h:2222"},
      {"short prism, simulated", &simulated, Text::short_prism,
       "Simulated result \xc2\xb7 simulated remote worker"},
  };
  for (const auto& c : cases) {
    // A failed expectation then reports the row's name, which the loop alone would not show.
    SCOPED_TRACE(c.name);
    const ComputeRoute& r = *c.route;
    switch (c.text) {
      case Text::label:
        EXPECT_EQ(compute_route_label(r), c.expected);
        break;
      case Text::prism:
        EXPECT_EQ(analytic_prism_provenance(r), c.expected);
        // The flag picks the kind of solid: false must match the prism text, and true, checked in
        // the profile case, the profile text.
        EXPECT_EQ(result_provenance(r, false), c.expected);
        break;
      case Text::profile:
        EXPECT_EQ(extruded_profile_provenance(r), c.expected);
        EXPECT_EQ(result_provenance(r, true), c.expected);
        break;
      case Text::short_profile:
        EXPECT_EQ(short_provenance(r, true), c.expected);
        break;
      case Text::short_prism:
        EXPECT_EQ(short_provenance(r, false), c.expected);
        break;
    }
  }
}

TEST(RouteTexts, EndpointsAndTargets) {
  const RemoteEndpoint ssh = ssh_endpoint("a", "h", 2222);
  const RemoteEndpoint simulated = Simulated{};
  EXPECT_EQ(endpoint_label(ssh), "a@h:2222");
  // Port 22 is printed like any other; the usual SSH port is not left out of the label.
  EXPECT_EQ(endpoint_label(RemoteEndpoint{ssh_endpoint("me", "10.0.0.7", 22)}), "me@10.0.0.7:22");
  EXPECT_EQ(endpoint_label(simulated), "Simulated remote (demo option, no network)");
  EXPECT_EQ(remote_worker_phrase(ssh), "the remote worker at a@h:2222");
  EXPECT_EQ(remote_worker_phrase(simulated), "the simulated remote (demo option, no network)");

  // The route for an SSH endpoint carries the endpoint's label, so "a", "h" and 2222 become
  // Remote{"a@h:2222"}. Having no remote maps to the local route.
  EXPECT_EQ(compute_route_for(NoRemote{}), ComputeRoute{ComputeRoute::Local{}});
  EXPECT_EQ(compute_route_for(ssh), ComputeRoute{ComputeRoute::Remote{"a@h:2222"}});
  EXPECT_EQ(compute_route_for(simulated), ComputeRoute{ComputeRoute::Simulated{}});

  struct Case {
    compute::Backend backend;
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {compute::Backend::cpu, "CPU", "local \xc2\xb7 E \xc2\xb7 CPU f64"},
      {compute::Backend::amd, "AMD", "local \xc2\xb7 E \xc2\xb7 AMD f64"},
      {compute::Backend::nvidia, "NVIDIA", "local \xc2\xb7 E \xc2\xb7 NVIDIA f64"},
      {compute::Backend::metal, "Metal", "local \xc2\xb7 E \xc2\xb7 Metal f64"},
      {compute::Backend::mlx, "MLX", "local \xc2\xb7 E \xc2\xb7 MLX f64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compute::backend_display_name(c.backend), c.name);
    // The label ends with the backend's display name and the number format, so metal gives "Metal
    // f64".
    EXPECT_EQ(target_label({"local", "E", c.backend}), c.label);
  }
}

}  // namespace
}  // namespace hv::session
