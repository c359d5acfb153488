// Where a result was computed, in the workbench's own words: the compute route a job runs on,
// the route's label and the provenance texts of accepted results. Pure; nothing here fails.
#pragma once

#include <string>
#include <variant>

namespace hv::client {

namespace routes {
struct Local {  // the local worker program
  friend bool operator==(const Local&, const Local&) = default;
};
struct Remote {       // a worker over SSH
  std::string label;  // the endpoint's label when the job was queued: "{account}@{host}:{port}"
  friend bool operator==(const Remote&, const Remote&) = default;
};
struct Simulated {  // the simulated remote of the demonstration option
  friend bool operator==(const Simulated&, const Simulated&) = default;
};
}  // namespace routes

// Where one job runs; fixed when it is queued and kept with it.
struct ComputeRoute : std::variant<routes::Local, routes::Remote, routes::Simulated> {
  using Local = routes::Local;
  using Remote = routes::Remote;
  using Simulated = routes::Simulated;
  using variant::variant;
  friend bool operator==(const ComputeRoute& a, const ComputeRoute& b) {
    return static_cast<const variant&>(a) == static_cast<const variant&>(b);
  }
};

// "Local native worker", "remote worker {label}", "Simulated remote worker (demo option, no
// network)".
[[nodiscard]] std::string compute_route_label(const ComputeRoute& route);
// The long provenance of an accepted analytic prism (a result without a display mesh).
[[nodiscard]] std::string analytic_prism_provenance(const ComputeRoute& route);
// The long provenance of an accepted extruded profile (a result with its display mesh).
[[nodiscard]] std::string extruded_profile_provenance(const ComputeRoute& route);
// The short provenance under the solid; `extruded_profile` is false for an analytic prism.
[[nodiscard]] std::string short_provenance(const ComputeRoute& route, bool extruded_profile);
// extruded_profile_provenance when `extruded_profile`, else analytic_prism_provenance.
[[nodiscard]] std::string result_provenance(const ComputeRoute& route, bool extruded_profile);

}  // namespace hv::client
