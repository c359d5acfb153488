// The part's content as the session keeps it: its sketch, its base feature (Boss-Extrude1 or
// Revolve1) when it exists and the features after an extrusion; and
// the part document around it, with the history of its edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/features.hpp"
#include "workbench/sketch/model.hpp"
#include "workbench/sketch/outline.hpp"

namespace hv::sketch {

// How many edits undo reaches back: the part's history steps and the sketch editor's snapshots
// each keep the last this many; older ones are dropped.
inline constexpr std::size_t kMaxUndoSteps = 200;

struct PartExtrusion {
  std::uint64_t depth_nm = 0;  // the depth of Boss-Extrude1
  friend bool operator==(const PartExtrusion&, const PartExtrusion&) = default;
};

// Revolve1, the turned base feature: the sketch's closed half-section turned a full turn (360°,
// the only angle) about the sketch's centerline `axis`. The solid's axis runs along the Front
// Plane's vertical direction (the sketch's y).
struct PartRevolve {
  EntityId axis = 0;  // the sketch's centerline
  friend bool operator==(const PartRevolve&, const PartRevolve&) = default;
};

// The first feature is Boss-Extrude1 (`extrusion`) or Revolve1 (`revolve`), never both; a part
// without either has no solid. The plate features follow an extrusion only.
struct Content {
  PartSketch sketch;
  std::optional<PartExtrusion> extrusion;
  FeatureList features{};  // empty without an extrusion
  std::optional<PartRevolve> revolve{};
  friend bool operator==(const Content&, const Content&) = default;
};

// One step of the part's history: on undo the content before its edit, on redo the content
// after it, with the edit's label.
struct HistoryStep {
  Content content;
  std::string label;
  friend bool operator==(const HistoryStep&, const HistoryStep&) = default;
};

struct PartDocument {
  Content content;
  std::string id;
  std::vector<HistoryStep> undo;              // oldest first, at most kMaxUndoSteps
  std::vector<HistoryStep> redo;              // the step undone last at the end
  std::optional<std::string> outline_notice;  // of the last accepted sketch change
  std::uint64_t revision = 0;                 // every accepted edit, undo and redo adds 1
  // The highest entity number ever issued for the part; never decreases.
  std::uint64_t entity_number_floor = 0;
  bool undo_dropped = false;  // the bound dropped a step
  // The outline guard's trail of the history's sketches, most recent first, also of the steps
  // the bound dropped; and beside `redo`, the trail each redo brings back. Both follow from the
  // edits, so documents compare without them.
  OutlineTrail history_trail;
  std::vector<OutlineTrail> redo_trails;

  friend bool operator==(const PartDocument& a, const PartDocument& b) {
    return a.content == b.content && a.id == b.id && a.undo == b.undo && a.redo == b.redo &&
           a.outline_notice == b.outline_notice && a.revision == b.revision &&
           a.entity_number_floor == b.entity_number_floor && a.undo_dropped == b.undo_dropped;
  }
};

}  // namespace hv::sketch
