// The remote endpoint and the probed target in the workbench's own words: the compute route of
// a job for the endpoint, the endpoint's label and the phrase that names it inside sentences,
// and the label of a probed target. Pure; nothing here fails.
#pragma once

#include <string>

#include "client/route_texts.hpp"
#include "compute/jobs/job.hpp"
#include "workbench/session/remote/remote_target.hpp"

namespace hv::remote {

// The route of a job for `endpoint`: Local without one, Remote with the SSH endpoint's label,
// Simulated for the simulated remote.
[[nodiscard]] client::ComputeRoute compute_route_for(const RemoteEndpoint& endpoint);

// The endpoint's label: "{account}@{host}:{port}" for an SSH endpoint, "Simulated remote (demo
// option, no network)" for the simulated remote; empty without a remote (never shown).
[[nodiscard]] std::string endpoint_label(const RemoteEndpoint& endpoint);
// The endpoint inside a sentence: "the remote worker at {label}", "the simulated remote (demo
// option, no network)"; empty without a remote.
[[nodiscard]] std::string remote_worker_phrase(const RemoteEndpoint& endpoint);

// "{worker} · {evaluator} · {backend display name} f64".
[[nodiscard]] std::string target_label(const jobs::Target& target);

}  // namespace hv::remote
