// The turned smoke run (--smoke-turned <DIR>): a stepped shaft drawn as a half-section on the
// Front Plane beside a centerline and revolved on the local worker, each rebuild's exact volume
// printed as mm³, as a multiple of π and as π/12 times a whole number of nm³: Ø20 × 30, Ø16 × 40
// with a 2 mm groove to Ø14 from 49 to 51 along the axis, Ø12 × 20 (6250π mm³). A corner moved
// across the axis is refused with its sentence; the last diameter set to Ø10 by its diameter
// dimension (6030π mm³); Undo, back to the shaft. Then the part is saved as "shaft.hvpart" in
// DIR, closed, reopened and rebuilt to the same content, job and volume, and exported there as
// "shaft.step" and "shaft.stl" (an earlier run's files replaced).
//
// A step that fails ends the run with "FAILED: <message>"; nothing is retried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/content.hpp"
#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/smoke/smoke_host.hpp"

namespace hv::smoke {

class TurnedSmokeRun final : public SmokeRun {
 public:
  explicit TurnedSmokeRun(std::string folder) : folder(std::move(folder)) {}

  // Runs step `step`; the step number grows except while step 0 waits for the worker.
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;
  [[nodiscard]] std::vector<std::string> lines_so_far() const override { return lines; }

  std::string folder;
  std::vector<std::string> lines;
  std::uint64_t next_step = 0;
  std::string first_input;  // the input digest of the shaft's first rebuild
  sketch::Content saved;    // the part's content as it was saved
};

}  // namespace hv::smoke
