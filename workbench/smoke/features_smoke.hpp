// The features smoke run (--smoke-features <DIR>): a machined plate built feature by feature on
// the local worker, each step made through the session's one edit and its rebuild's volume
// checked against the plate's exact figures and printed: an 80 × 40 mm outline extruded 10 mm;
// its four corners rounded R5 (Fillet1); two holes Ø6 through at (15, 20) and (65, 20), each with
// a counterbore Ø10 × 4 mm from the top (Hole1); a pocket 20 × 8 mm from (30, 28), 3 mm deep
// (Cut-Extrude1); a hole Ø3 through at (47, 14) (Hole2) and its circular pattern of 6 positions
// about (40, 14) (CirPattern1), 30520 − 193π mm³ in all. Then the part is saved as
// "plate.hvpart" in DIR, closed, reopened and rebuilt to the same content, job and volume.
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

class FeaturesSmokeRun final : public SmokeRun {
 public:
  explicit FeaturesSmokeRun(std::string folder) : folder(std::move(folder)) {}

  // Runs step `step`; the step number grows except while step 0 waits for the worker.
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;
  [[nodiscard]] std::vector<std::string> lines_so_far() const override { return lines; }

  std::string folder;
  std::vector<std::string> lines;
  std::uint64_t next_step = 0;
  std::string final_input;  // the input digest of the finished plate's rebuild
  sketch::Content saved;    // the part's content as it was saved
};

}  // namespace hv::smoke
