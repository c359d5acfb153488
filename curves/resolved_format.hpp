// The resolved boundary: the exchange form of an exact plane section to be extruded into a
// straight prism, and its JSON text "resolved-prism-half-nm-v1".
//
// A boundary is one outline and up to 32 openings, each ring a closed chain of spans. A span runs
// from its own start to the start of the next span (the last to the first), along a line or an
// arc. Starts are in half nanometres (the point (x nm, y nm) is stored as (2x, 2y)); arc centres
// are kept as the decimal texts of a rational point in whole nanometres and get their meaning
// only from validation (curves/resolved.hpp).
//
// The records here are plain values. write_boundary writes the compact text of whatever the
// record holds; deserialize_boundary reads a text by form and JSON type only. Both fail only with
// the JSON layer's error; nothing here checks the validity rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hv::curves {

// The schema name a valid boundary carries (25 bytes).
inline constexpr std::string_view kBoundarySchema = "resolved-prism-half-nm-v1";

// The carrier of one span: a straight line or a circular arc.
struct Support {
  // The straight segment from the span's start to its end.
  struct Line {
    friend bool operator==(const Line&, const Line&) = default;
  };
  // An arc about the centre (numerators / denominator) in whole nanometres. The texts are read
  // and written as they are; validation requires canonical 128-bit decimal integers.
  struct Arc {
    std::array<std::string, 2> numerators;  // x, y
    std::string denominator;
    bool clockwise = false;  // true: runs clockwise about the centre from start to end
    friend bool operator==(const Arc&, const Arc&) = default;
  };

  std::variant<Line, Arc> value;

  friend bool operator==(const Support&, const Support&) = default;
};

// One edge of a ring.
struct ResolvedSpan {
  std::string wall;                            // the side face this edge makes; unique overall
  std::array<std::int64_t, 2> start_twice_nm;  // start point in half nanometres (x, y)
  Support support;

  friend bool operator==(const ResolvedSpan&, const ResolvedSpan&) = default;
};

// One prism section.
struct Boundary {
  std::string schema;
  std::int64_t depth_nm = 0;
  std::vector<ResolvedSpan> outline;                // ring 0
  std::vector<std::vector<ResolvedSpan>> openings;  // ring k is openings[k - 1]

  friend bool operator==(const Boundary&, const Boundary&) = default;
};

}  // namespace hv::curves
