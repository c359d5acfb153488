// The smoke driver: it holds the smoke runs asked for at start, the reference demo and the time
// of its own first pass. Once per logic pass it steps the demo, then steps the smoke run asked
// for (or watches the reference demo under --smoke), applies the run's time limit in real time
// from its first pass, and publishes the verdict once. Nothing here fails: a run's failure is its
// report.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "workbench/smoke/reference_demo.hpp"
#include "workbench/smoke/smoke_host.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke {

// The scripted runs, in the order the driver looks for them.
enum class RunKind : std::uint8_t {
  remote,
  dimensions,
  profile,
  part,
  collaboration,
  parts,
  arcs,
  features,
  turned,
};

// A run the driver steps: either it goes on (none) or it gives its outcome.
class SmokeRun {
 public:
  virtual ~SmokeRun() = default;
  [[nodiscard]] virtual std::optional<SmokeOutcome> step(SmokeHost& host) = 0;
  // The report lines the run has written so far, which a report of the time limit keeps ahead
  // of its own line; none unless the run keeps them.
  [[nodiscard]] virtual std::vector<std::string> lines_so_far() const { return {}; }
};

class Driver {
 public:
  // A scripted run asked for at start. Of the runs added, the driver steps the first in the
  // order of the kinds.
  void add_run(RunKind kind, std::unique_ptr<SmokeRun> run);
  // The first run of that kind that was added, or null.
  [[nodiscard]] SmokeRun* run(RunKind kind) const;

  // The reference demo: none until one starts (by its command, or under --smoke once the local
  // worker is ready); the last one stays after it ended.
  [[nodiscard]] const std::optional<ReferenceDemo>& demo() const { return demo_; }
  [[nodiscard]] std::optional<ReferenceDemo>& demo() { return demo_; }
  // A fresh demo at the application clock `now_ms`, in place of the last one.
  void start_demo(std::uint64_t now_ms) { demo_ = start_reference_demo(now_ms); }

  // One logic pass. First one step of the demo, which is taken out of the driver while it
  // runs (the commands it runs see no demo). Then one turn over the runs: at most one of them,
  // none for the reference demo. Without a time limit (no smoke run asked for) the turn does
  // nothing; a scripted run asked for but not present only runs into the time limit.
  void step(SmokeHost& host);

  // The driver's first pass under a smoke run, from which its time limit counts.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> first_pass() const {
    return first_pass_;
  }

 private:
  void drive(SmokeHost& host);
  [[nodiscard]] bool limit_passed(SmokeHost& host, std::chrono::seconds limit) const;
  // The --smoke run: waits for the local worker, starts the demo and reports its outcome.
  [[nodiscard]] std::optional<SmokeOutcome> reference_demo_run(SmokeHost& host,
                                                               std::chrono::seconds limit);

  std::optional<std::chrono::steady_clock::time_point> first_pass_;
  std::optional<ReferenceDemo> demo_;
  std::vector<std::pair<RunKind, std::unique_ptr<SmokeRun>>> runs_;
};

// Whether the run's gate holds its step back this pass.
[[nodiscard]] bool run_held_back(SmokeHost& host, RunKind kind);

// "timed out after 30.0 s", the last line of a run that passed its time limit.
[[nodiscard]] std::string timed_out_line(std::chrono::seconds limit);

}  // namespace hv::smoke
