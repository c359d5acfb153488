// The arcs smoke run (--smoke-arcs <DIR>): the link (ends R10 about (0, 0) and (40, 0) joined by
// tangent lines, a bore Ø8, a slot 6 mm wide) extruded 5 mm on the local worker, its exact area
// and volume printed; the left end's radius set to 12 mm and rebuilt; Undo, rebuilt back to the
// first figures; then the part saved as "link.hvpart" in DIR (part file version 4), closed,
// reopened and rebuilt to the same job and figures.
//
// A step that fails ends the run with "FAILED: <message>"; nothing is retried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/model.hpp"
#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/smoke/smoke_host.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke {

class ArcsSmokeRun final : public SmokeRun {
 public:
  explicit ArcsSmokeRun(std::string folder) : folder(std::move(folder)) {}

  // Runs step `step`; the step number grows except while step 0 waits for the worker.
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;
  [[nodiscard]] std::vector<std::string> lines_so_far() const override { return lines; }

  std::string folder;
  std::vector<std::string> lines;
  std::uint64_t next_step = 0;
  std::string first_input;  // the input digest of the link's first rebuild
  sketch::PartSketch saved_sketch;  // the sketch as it was saved
};

}  // namespace hv::smoke
