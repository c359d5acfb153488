// Validation and canonical resolution of resolved boundaries.
//
// validate_boundary checks every rule of a Boundary and builds its exact section on a working
// grid: whole nanometres when every start is even, else half nanometres about the centre of the
// starts' box, so half-nanometre corners stay exact. parse_boundary_json and boundary_json are
// the canonical reader and writer: the only text accepted for a boundary is the one the writer
// writes, at most 2097152 bytes. resolve_boundary, canonical_ring and orient_ring turn validated
// whole-nanometre paths back into canonical rings: the outline counterclockwise, openings
// clockwise, each ring starting at its least start, openings ordered by their first starts.
//
// Errors: every operation here fails with a BoundaryError (code 17 to 25 or 27, or a path
// error's own code 0 to 16 with the ring number), except orient_ring (the orientation error),
// sample_section_points (SampleError) and measure_section (MeasureError).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curves/bigint.hpp"
#include "curves/extrema.hpp"
#include "curves/path.hpp"
#include "curves/prism.hpp"
#include "curves/region.hpp"
#include "curves/resolved_format.hpp"
#include "curves/sample.hpp"

namespace hv::curves {

// The longest text the canonical reader and writer accept, in bytes.
inline constexpr std::size_t kBoundaryTextLimit = 2097152;

// The error of every operation on resolved boundaries. Ring numbers: 0 the outline, k the k-th
// opening; span indices count from 0 within their ring.
struct BoundaryError {
  // build_path refused the ring's edges; the code is the path error's own (0 to 16).
  struct BadPath {
    PathError error;
    std::uint64_t ring = 0;
    friend bool operator==(const BadPath&, const BadPath&) = default;
  };
  // 17: the schema is not exactly "resolved-prism-half-nm-v1".
  struct BadSchema {
    friend bool operator==(const BadSchema&, const BadSchema&) = default;
  };
  // 18: a text, read or written, is longer than 2097152 bytes.
  struct TextTooLarge {
    friend bool operator==(const TextTooLarge&, const TextTooLarge&) = default;
  };
  // 19: the text is not one boundary to the reader, or the JSON writer failed.
  struct BadJson {
    friend bool operator==(const BadJson&, const BadJson&) = default;
  };
  // 20: the depth is not 1 to 1000000000000.
  struct BadDepth {
    friend bool operator==(const BadDepth&, const BadDepth&) = default;
  };
  // 21: more than 32 openings, a ring of fewer than 2 or more than 512 spans, or more than 4096
  // spans in all.
  struct BadCounts {
    friend bool operator==(const BadCounts&, const BadCounts&) = default;
  };
  // 22: a start outside ±2000000000000, or a ring's path (arcs included) reaching beyond
  // ±1000000000000 nm.
  struct CoordinateRange {
    friend bool operator==(const CoordinateRange&, const CoordinateRange&) = default;
  };
  // 23: a ring of the wrong orientation, a ring not beginning at its least start, openings out
  // of order, or (canonical reader) a text that differs from its rewrite.
  struct NotCanonical {
    friend bool operator==(const NotCanonical&, const NotCanonical&) = default;
  };
  // 24: an arc support whose texts are not canonical integers, out of bounds or not in lowest
  // terms.
  struct BadSupport {
    std::uint64_t ring = 0;
    std::uint64_t span = 0;
    friend bool operator==(const BadSupport&, const BadSupport&) = default;
  };
  // 25: on the half-nanometre grid, a start or an arc centre of the ring leaves the grid's
  // bounds.
  struct FrameOverflow {
    std::uint64_t ring = 0;
    friend bool operator==(const FrameOverflow&, const FrameOverflow&) = default;
  };
  // 27: build_region refused the rings.
  struct BadRegion {
    RegionError error;
    friend bool operator==(const BadRegion&, const BadRegion&) = default;
  };

  std::variant<BadPath, BadSchema, TextTooLarge, BadJson, BadDepth, BadCounts, CoordinateRange,
               NotCanonical, BadSupport, FrameOverflow, BadRegion>
      value;

  // The stable code: 17 to 25 and 27 by kind; a BadPath takes its path error's code.
  [[nodiscard]] std::uint8_t code() const;

  friend bool operator==(const BoundaryError&, const BoundaryError&) = default;
};

// The kind's name and its payload, for diagnostics: "BadSupport(2, 3)",
// "BadPath(Crossing(0, 2), 1)", "BadRegion(RingsCross(0, 3, 2, 1))".
[[nodiscard]] std::string debug_text(const BoundaryError& error);

// The grid a section's paths are built on: grid point g is the half-nanometre point
// g·(2 / scale) + offset.
struct WorkingGrid {
  std::int64_t scale = 1;                // 1: whole nanometres; 2: half nanometres
  std::array<std::int64_t, 2> offset{};  // grid origin in half nanometres; (0, 0) for scale 1
  friend bool operator==(const WorkingGrid&, const WorkingGrid&) = default;
};

// A validated boundary: its rings as a region in grid units, ready to sample and measure.
struct ResolvedSection {
  Region region;
  // Empty for scale 1. For scale 2, one entry per ring: the ring built again on the
  // whole-nanometre grid when all its starts are even, else nothing.
  std::vector<std::optional<CurvePath>> whole_nm_rings;
  std::int64_t scale = 1;
  std::array<std::int64_t, 2> offset{};
  std::int64_t depth_nm = 0;
};

// What the canonical reader gives: the boundary read and its section.
struct ParsedBoundary {
  Boundary boundary;
  ResolvedSection section;
};

// A path's orientation as found (true for clockwise) and its ring in the orientation wanted.
struct OrientedRing {
  bool clockwise = false;
  std::vector<ResolvedSpan> spans;
};

// The first span that starts off the whole-nanometre grid; `wall` borrows from the boundary.
struct HalfNmSpan {
  std::uint64_t ring = 0;
  std::string_view wall;
  friend bool operator==(const HalfNmSpan&, const HalfNmSpan&) = default;
};

// A sampled section and all its points in half nanometres, ring by ring.
struct SectionPoints {
  SampledRegion sampled;
  std::vector<std::array<std::int64_t, 2>> points_twice_nm;
};

// The value of the canonical decimal text of a signed 128-bit integer ("-" and digits, no
// leading zero, no "+", no "-0", 1 to 40 bytes), or nothing for any other text.
[[nodiscard]] std::optional<i128> parse_decimal_i128(std::string_view text);

// The grid of a boundary's starts (outline first, then the openings, each in list order):
// CoordinateRange at the first start outside ±2000000000000; scale 1 when all are even, else
// scale 2 with the offset at the centre of the starts' box (halves truncated toward zero).
[[nodiscard]] std::expected<WorkingGrid, BoundaryError> working_grid(const Boundary& boundary);

// The walls of the spans, sorted as byte strings, repeats dropped. Borrows from the spans.
[[nodiscard]] std::vector<std::string_view> wall_name_set(std::span<const ResolvedSpan> spans);

// Ring `ring` of spans as a closed path on the grid (on a scale 1 grid every start must be
// even). Vertices are named "p0", "p1", ... passing over names equal to a wall. Fails with
// FrameOverflow, BadSupport, BadPath or CoordinateRange, checked in that order.
[[nodiscard]] std::expected<CurvePath, BoundaryError> ring_to_path(
    const WorkingGrid& grid, std::uint64_t ring, std::span<const ResolvedSpan> spans);

// Checks every rule of the boundary and builds its section; the first violation is returned.
[[nodiscard]] std::expected<ResolvedSection, BoundaryError> validate_boundary(
    const Boundary& boundary);

// Reads the one canonical text of a valid boundary: TextTooLarge beyond 2097152 bytes, BadJson
// for a text the reader refuses, the validation error, NotCanonical for a text that differs from
// what boundary_json writes.
[[nodiscard]] std::expected<ParsedBoundary, BoundaryError> parse_boundary_json(
    std::string_view text);

// The canonical text of a valid boundary (compact, no line break at the end): the validation
// error, BadJson when the writer fails, TextTooLarge beyond 2097152 bytes.
[[nodiscard]] std::expected<std::string, BoundaryError> boundary_json(const Boundary& boundary);

// The canonical boundary of a region on the whole-nanometre grid: openings clockwise and sorted
// by first start, the outline counterclockwise. BadDepth for a depth outside 1 to 10^12.
[[nodiscard]] std::expected<Boundary, BoundaryError> resolve_boundary(const Region& region,
                                                                      std::int64_t depth_nm);

// A closed whole-nanometre path as spans (starts doubled), run backwards when `reverse` (arc
// senses flipped), rotated to begin at the least start (the earliest among equals).
[[nodiscard]] std::vector<ResolvedSpan> canonical_ring(const CurvePath& path, bool reverse);

// The path's orientation and its canonical ring in the orientation wanted; fails with the
// error of ring_orientation.
[[nodiscard]] std::expected<OrientedRing, OrientationError> orient_ring(const CurvePath& path,
                                                                        bool clockwise);

// The ring number and wall of the first span (outline, then openings, list order) whose start has
// an odd coordinate; nothing when every coordinate is even.
[[nodiscard]] std::optional<HalfNmSpan> first_half_nm_span(const Boundary& boundary);

// Samples the section's region (whole-nanometre rings in place of their half-nanometre twins)
// and maps every point to half nanometres; wall_out_of_range when a mapped value leaves
// ±2000000000000, else the sampler's error unchanged.
[[nodiscard]] std::expected<SectionPoints, SampleError> sample_section_points(
    const ResolvedSection& section);

// The exact measurement of the section at its depth, in its grid's units per nanometre.
[[nodiscard]] std::expected<PrismMeasurement, MeasureError> measure_section(
    const ResolvedSection& section);

// An owned copy of a path edge's name.
[[nodiscard]] std::string edge_name_text(const PathEdge& edge);

}  // namespace hv::curves
