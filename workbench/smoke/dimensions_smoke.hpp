// The dimensions smoke run (--smoke-dimensions <DIR>): types the free bracket with its two bores
// and extrudes it 8 mm on the local worker, dimensions it with Smart Dimension and relations
// typed by name until it is fully defined (the job input must not change), widens it through
// the width's value box (+3,520 mm³ exactly), undoes that, makes a draft that is never sent,
// saves it as "dimensioned-bracket.hvpart" in DIR (version 3), reopens and repairs it, and
// finally fully defines an open chain that sends no job until it is closed.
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

class DimensionsSmokeRun final : public SmokeRun {
 public:
  explicit DimensionsSmokeRun(std::string folder) : folder(std::move(folder)) {}

  // Runs step `step`; the step number grows except while step 0 waits for the worker.
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override;

  // The part file's path in the folder.
  [[nodiscard]] std::string file_path() const;

  std::string folder;
  std::vector<std::string> lines;
  std::uint64_t next_step = 0;
  std::string free_input;  // the input digest of the free bracket's first rebuild
  double free_volume = 0;
  std::optional<sketch::EntityId> width_dimension;
  std::optional<sketch::EntityId> inset_relation;  // the X distance to C14.center
  std::uint64_t undo_jobs = 0;
  std::uint64_t draft_jobs = 0;
  std::uint64_t jobs_before_reopen = 0;
  std::uint64_t open_chain_jobs = 0;
  std::uint64_t saved_revision = 0;
};

}  // namespace hv::smoke
