// The parts smoke run (--smoke-parts <ID>): through the same library actions as the Parts Library
// panels it makes sure the project's pins were checked, refreshes the catalogue from the site,
// searches it on this computer, reports the part's record, pulls it when the project has no pin
// for it, and ends with the verdict: PASS when the project holds a verified pin of the part whose
// record equals the refreshed catalogue's.
//
// Nothing here fails: a missing site, a refused or failed request, a search without the part and
// a missing or failed pin all lead to the verdict, with the reason in the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workbench/library/library_panels.hpp"
#include "workbench/library/parts_library.hpp"
#include "workbench/smoke/smoke_driver.hpp"
#include "workbench/smoke/smoke_ops.hpp"

namespace hv::smoke {

// The Parts Library command's id in the command table.
inline constexpr std::uint8_t kPartsLibraryCommand = 41;

// What the run drives: the window's library state, the panels' view, whether the Parts Library
// is open, and the user's commands as the dispatcher runs them.
class PartsSmokeHost {
 public:
  virtual ~PartsSmokeHost() = default;
  [[nodiscard]] virtual library::PartsLibrary& parts_library() = 0;
  [[nodiscard]] virtual library::LibraryPanelState& library_panels() = 0;
  [[nodiscard]] virtual bool parts_library_open() = 0;
  virtual void run_command(std::uint8_t id) = 0;
};

// The run's state, made from the start options.
struct PartsSmokeRun {
  std::string part_id;
  std::string search;               // the search text (the part ID unless another was given)
  std::vector<std::string> lines;   // the report so far; the verdict's lines are not kept here
  std::optional<library::PartRecord> catalog_record;  // the catalogue's record of the part
  bool catalog_refreshed = false;   // a refreshed catalogue was searched
  std::uint8_t step = 0;            // 0 start, 1 after the refresh, 2 after the pull, 3 verdict

  PartsSmokeRun(std::string id, std::string search_text)
      : part_id(std::move(id)), search(std::move(search_text)) {}
};

// One logic pass of the run: nothing while a library request runs or stops, else at most one
// step. Gives the outcome (the full report and the verdict) once the verdict step has run, and
// the same outcome on every later call.
[[nodiscard]] std::optional<SmokeOutcome> step_parts_smoke(PartsSmokeHost& host, PartsSmokeRun& run);

// "MIT License" of "MIT License\r\nFree to use": the text up to the first line feed, without a
// carriage return before it.
[[nodiscard]] std::string_view first_notice_line(std::string_view notice);

// The number of characters (Unicode scalar values; a byte that does not decode counts as one).
[[nodiscard]] std::size_t character_count(std::string_view text);

// The run as the smoke driver steps it, over the parts host of the smoke host (a smoke host
// without one only runs into the time limit).
class PartsSmoke final : public SmokeRun {
 public:
  explicit PartsSmoke(PartsSmokeRun run) : run_(std::move(run)) {}
  [[nodiscard]] std::optional<SmokeOutcome> step(SmokeHost& host) override {
    PartsSmokeHost* parts = host.parts_host();
    if (parts == nullptr) return std::nullopt;
    return step_parts_smoke(*parts, run_);
  }
  [[nodiscard]] std::vector<std::string> lines_so_far() const override { return run_.lines; }

 private:
  PartsSmokeRun run_;
};

}  // namespace hv::smoke
