// The part's content as the session keeps it: its sketch and Boss-Extrude1 when it exists.
#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace hv::sketch
