// The part's content as the session keeps it: its sketch and Boss-Extrude1 when it exists; and
// the part document around it, with the history of its edits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workbench/sketch/model.hpp"

namespace hv::sketch {

struct PartExtrusion {
  std::uint64_t depth_nm = 0;  // the depth of Boss-Extrude1
  friend bool operator==(const PartExtrusion&, const PartExtrusion&) = default;
};

struct Content {
  PartSketch sketch;
  std::optional<PartExtrusion> extrusion;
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
  std::vector<HistoryStep> undo;              // oldest first
  std::vector<HistoryStep> redo;              // the step undone last at the end
  std::optional<std::string> outline_notice;  // of the last accepted sketch change
  std::uint64_t revision = 0;                 // every accepted edit, undo and redo adds 1
  // The highest entity number ever issued for the part; never decreases.
  std::uint64_t entity_number_floor = 0;
  friend bool operator==(const PartDocument&, const PartDocument&) = default;
};

}  // namespace hv::sketch
