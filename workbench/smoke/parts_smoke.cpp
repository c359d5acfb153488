/*
 * Runs the parts smoke as a small state machine, at most one step per call, and builds its PASS or
 * FAIL report. step_parts_smoke waits while the library is busy with a request, then dispatches on
 * run.step: the start requests a pin check or a catalogue refresh, the search may request a pull,
 * and the verdict judges the pins found by the last check. Steps pass results on through
 * PartsSmokeRun, where the report lines, the catalogue record and the refreshed flag decide what
 * the verdict compares. Requests are only started here; their results are read from the library on
 * a later call.
 */
#include "workbench/smoke/parts_smoke.hpp"

#include <variant>

#include <fmt/format.h>

#include "platform/quoted.hpp"
#include "platform/unicode.hpp"
#include "workbench/library/parts_site.hpp"

namespace hv::smoke {
namespace {

using library::PartsLibrary;
using library::PinCheck;
using library::PinScanState;
using library::PinState;
using library::PinStatus;

// Added for a verified pin before the catalogue comparison, so it also appears in a report that
// ends in a conflict.
constexpr std::string_view kVerifiedDownload =
    "Verified download: the bytes match the reviewed SHA-256 and are stored in this project. "
    "Nothing was inserted into the part; STEP import is not implemented.";

// Step 0: the Parts Library open, the pins checked, the refresh started (or no site).
void start_step(PartsSmokeHost& host, PartsSmokeRun& run) {
  PartsLibrary& lib = host.parts_library();
  // Step 0 runs a second time after a pin scan, so the command is sent only while the library is
  // closed.
  if (!host.parts_library_open()) host.run_command(kPartsLibraryCommand);
  // A scan that could not start leaves its sentence in the notice and the run goes on with the
  // pins as they are, rather than asking again on every pass.
  if (std::holds_alternative<PinScanState::NotScanned>(lib.pin_scan) && lib.project &&
      !lib.busy_reason() && lib.start_pin_scan()) {
    return;
  }
  push_text_line(run.lines, fmt::format("pins before: {}", library::pin_scan_summary(lib.pin_scan)));
  if (!lib.site) {
    push_text_line(run.lines, "no site configured: nothing goes online");
    // Without a site there is neither refresh nor search, so the verdict rests on the project's
    // pins alone.
    run.step = 3;
    return;
  }
  push_text_line(run.lines, fmt::format("refresh catalog from {} (explicit, goes online)",
                                        library::parts_site_origin(*lib.site)));
  // Set before the request, whose return value is not needed: step 1 reports the library's notice
  // and looks at the catalogue itself, however the request went.
  run.step = 1;
  (void)lib.start_refresh();
}

// Step 1: the refresh's notice, the local search and the part's record; the pull when the
// project has no pin of it.
void search_step(PartsSmokeHost& host, PartsSmokeRun& run) {
  PartsLibrary& lib = host.parts_library();
  push_text_line(run.lines, lib.notice.value_or(""));
  // Going to the verdict is the default for each early return below; only the pull at the end
  // changes it to 2.
  run.step = 3;
  // With no fresh catalogue catalog_refreshed stays false, which lets the verdict pass on a
  // verified pin without a comparison.
  if (!lib.catalog || lib.catalog_stale) return;
  run.catalog_refreshed = true;
  lib.search_text = run.search;
  host.library_panels().library_view = library::LibraryView::catalog_list;
  const std::vector<const library::PartRecord*> matches = lib.matching_records();
  push_text_line(run.lines, fmt::format("search {} on this computer: {} match(es)",
                                        platform::quoted_text(run.search), matches.size()));
  const library::PartRecord* found = nullptr;
  for (const library::PartRecord* record : matches) {
    // The search text may match several parts, so the record is picked by its exact ID.
    if (record->id == run.part_id) {
      found = record;
      break;
    }
  }
  if (found == nullptr) {
    push_text_line(run.lines, fmt::format("{} was not found", run.part_id));
    // Leaves catalog_record empty while catalog_refreshed is true; the verdict then fails even if
    // a verified pin exists.
    return;
  }
  // A copy, because the matches are pointers to records held elsewhere, while this one is still
  // used after select and is kept in the run for the verdict.
  const library::PartRecord record = *found;
  const library::PartKey key = library::record_key(record);
  lib.select(key);
  const PinState state = lib.pin_status(key);
  push_text_line(run.lines,
                 fmt::format("found: {} ({}, revision {})", record.name, record.id, record.revision));
  push_text_line(run.lines, fmt::format("license: {} \u00b7 notice {} characters, first line {}",
                                        record.license, character_count(record.notice),
                                        platform::quoted_text(first_notice_line(record.notice))));
  push_text_line(run.lines, fmt::format("source (provenance, not opened): {}", record.source));
  push_text_line(run.lines, fmt::format("sha256: {}", record.sha256));
  push_text_line(run.lines, fmt::format("local: {}", library::pin_state_label(state)));
  run.catalog_record = record;
  // A pin in any other state, a failed one included, is not pulled again; the verdict reports it
  // as it is.
  if (!std::holds_alternative<PinState::NotDownloaded>(state)) return;
  push_text_line(run.lines, fmt::format("download revision {} with license {} and the SHA-256 above",
                                        record.revision, record.license));
  run.step = 2;
  (void)lib.start_pull(record);
}

// Step 3 on a copy of the lines: the first pin of the part in the last check's order.
SmokeOutcome verdict(const PartsLibrary& lib, const PartsSmokeRun& run) {
  // The verdict's lines go to this copy and run.lines stays as it was, so a repeated call does not
  // add them twice.
  SmokeOutcome outcome{false, run.lines};
  std::vector<std::string>& lines = outcome.lines;
  const std::vector<PinStatus>* pins = nullptr;
  // An incomplete scan still offers the pins it did reach; in any other scan state pins stays null
  // and the report says there is no pin.
  if (const auto* complete = std::get_if<PinScanState::ScanComplete>(&lib.pin_scan)) {
    pins = &complete->pins;
  } else if (const auto* incomplete = std::get_if<PinScanState::ScanIncomplete>(&lib.pin_scan)) {
    pins = &incomplete->pins;
  }
  const PinStatus* pin = nullptr;
  if (pins != nullptr) {
    for (const PinStatus& p : *pins) {
      if (p.key.id == run.part_id) {
        pin = &p;
        break;
      }
    }
  }
  if (pin == nullptr) {
    if (auto note = lib.pin_scan_note()) push_text_line(lines, std::move(*note));
    push_text_line(lines, fmt::format("no pin for {} in this project", run.part_id));
    return outcome;
  }
  if (const auto* failed = std::get_if<PinCheck::Failed>(&pin->state)) {
    push_text_line(lines, fmt::format("pin {} failed verification: {}", library::key_text(pin->key),
                                      failed->message));
    return outcome;
  }
  // Failed has returned above, so Verified is expected here; std::get would throw for anything
  // else.
  const auto& verified = std::get<PinCheck::Verified>(pin->state);
  push_text_line(lines, fmt::format("pin {}: {} \u00b7 available offline \u00b7 verified by the "
                                    "client's open",
                                    library::key_text(pin->key), verified.model));
  push_text_line(lines, fmt::format("pin license {} \u00b7 source {}", verified.record.license,
                                    verified.record.source));
  push_text_line(lines, std::string(kVerifiedDownload));
  // Three cases: a known catalogue record must equal the pin's record in full, a refreshed
  // catalogue without the part fails, and with no refreshed catalogue the verified pin is enough.
  if (run.catalog_record) {
    outcome.passed = verified.record == *run.catalog_record;
    if (!outcome.passed) {
      push_text_line(lines, "the pin differs from the catalog record (conflict)");
    }
  } else if (run.catalog_refreshed) {
    push_text_line(lines, fmt::format("{} is not in the refreshed catalog", run.part_id));
  } else {
    outcome.passed = true;
  }
  return outcome;
}

}  // namespace

std::string_view first_notice_line(std::string_view notice) {
  std::string_view line = notice.substr(0, notice.find('\n'));
  // The carriage return goes only when a line feed followed it, which the shorter line shows:
  // "MIT\r\nFree" gives "MIT", while "MIT\r" without a line feed is returned whole.
  if (line.size() < notice.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  // Moves on by the decoded length of each character, so "40 × 20" counts 7 although it takes 8
  // bytes in UTF-8.
  for (std::size_t at = 0; at < text.size(); at += platform::decode_utf8_at(text, at).length) {
    ++count;
  }
  return count;
}

std::optional<SmokeOutcome> step_parts_smoke(PartsSmokeHost& host, PartsSmokeRun& run) {
  const PartsLibrary& lib = host.parts_library();
  // Every step sees the result of the request the step before started, including the pin check
  // the library starts by itself after a pull.
  if (lib.in_flight || lib.stopping) return std::nullopt;
  switch (run.step) {
    case 0: start_step(host, run); return std::nullopt;
    case 1: search_step(host, run); return std::nullopt;
    case 2:
      // The notice is reported whether the pull worked or not; success is judged from the pins in
      // the next step.
      push_text_line(run.lines, lib.notice.value_or(""));
      run.step = 3;
      return std::nullopt;
    // run.step stays at 3, so later calls come here again and judge the same state anew.
    default: return verdict(lib, run);
  }
}

}  // namespace hv::smoke
