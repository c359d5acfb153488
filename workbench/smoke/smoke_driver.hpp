// The smoke driver: once per logic pass it steps the smoke run asked for (or watches the
// reference demo under --smoke), applies the run's time limit in real time from its first pass,
// and publishes the verdict once. Nothing here fails: a run's failure is its report.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/smoke/smoke_host.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke {

// The scripted runs, in the order the driver looks for them.
enum class RunKind : std::uint8_t { remote, dimensions, profile, part, collaboration, parts };

// A run the driver steps: either it goes on (none) or it gives its outcome.
class SmokeRun {
 public:
  virtual ~SmokeRun() = default;
  [[nodiscard]] virtual std::optional<SmokeOutcome> step(SmokeHost& host) = 0;
};

// Kept by the application between passes.
struct DriverState {
  std::optional<std::chrono::steady_clock::time_point> first_pass;
};


// One pass over the runs present (at most one; none for the reference demo). Without a time
// limit (no smoke run asked for) it does nothing; a scripted run asked for but not present only
// runs into the time limit.
void run_smoke_driver(SmokeHost& host, DriverState& state,
                      const std::vector<std::pair<RunKind, SmokeRun*>>& runs = {});

// Whether the run's gate holds its step back this pass.
[[nodiscard]] bool run_held_back(SmokeHost& host, RunKind kind);

// "timed out after 30.0 s".
[[nodiscard]] std::string timed_out_line(std::chrono::seconds limit);

}  // namespace hv::smoke
