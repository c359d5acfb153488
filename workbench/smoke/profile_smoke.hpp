// The profile smoke run (--smoke-profile <DIR>): draws the bracket on the Front Plane with
// pointer clicks and typed values, extrudes it on the local worker, moves a corner, undoes and
// redoes the move, saves the part as "bracket.hvpart" in DIR, closes and reopens it, and types
// and extrudes the annulus; every rebuild is checked against the reference shapes' exact
// figures.
//
// A step that fails ends the run with "FAILED: <message>"; nothing is retried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/smoke/smoke_host.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke {

class ProfileSmokeRun final : public SmokeRun {
 public:
  explicit ProfileSmokeRun(std::string folder) : folder(std::move(folder)) {}

  // Runs step `step`; the step number grows except while step 0 waits for the worker.
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;

  // The part file's path in the folder.
  [[nodiscard]] std::string file_path() const;

  std::string folder;
  std::vector<std::string> lines;
  std::uint64_t next_step = 0;
  std::uint64_t saved_revision = 0;
  std::uint64_t jobs_before_reopen = 0;
};

}  // namespace hv::smoke
