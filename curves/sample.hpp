// Sampling of regions into grid polygons: every line stays one segment, every arc becomes a chain
// of chords on the ring's integer grid within a sagitta tolerance just under 5000 nm. The sampled
// rings are then proven to still form a valid region: no ring degenerates, each keeps its
// orientation, no two segments meet (nor a chord and an exact edge), and the openings stay
// inside the outline and outside each other.
//
// Errors (SampleError, the first met): too_many_samples and wall_out_of_range while sampling, ring
// by ring; then per ring degenerate_ring before its sample_crossing; then containment. Three broken
// invariants stop the program: "valid endpoints", "rings are disjoint", "nonempty".
// Everything is exact integer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "curves/exact.hpp"
#include "curves/path.hpp"
#include "curves/region.hpp"

namespace hv::curves {

// Segments at most over all rings of a region.
inline constexpr std::size_t kSampleBudget = 4096;
// The chord tolerance in nanometres; chords are held to a sagitta of 5000·scale − 1 ring units.
inline constexpr std::uint64_t kChordErrorNm = 5000;

// One piece of a sampled ring, in the ring's coordinate units.
struct SampleSegment {
  std::int64_t start_x = 0;
  std::int64_t start_y = 0;
  std::int64_t end_x = 0;
  std::int64_t end_y = 0;
  std::uint64_t edge = 0;  // the index of the ring's edge this piece belongs to
  friend bool operator==(const SampleSegment&, const SampleSegment&) = default;
};

enum class SampleErrorKind : std::uint8_t {
  too_many_samples = 0,   // the segment budget ran out before wall `wall` was sampled (or while an
                          // arc was)
  wall_out_of_range = 1,  // a sampled coordinate of `wall` left ±10^12 after the override mapping,
                          // or its arc cannot be sampled (depth, midpoint range, distance or order)
  degenerate_ring = 2,    // sampled ring `ring` has fewer than 3 segments, or a signed area that is
                          // zero or against its orientation
  sample_crossing = 3,  // a segment of `wall` meets a segment of `other_wall`, or a chord of `wall`
                        // meets the exact edge `other_wall`
  containment = 4,      // the first point of ring `ring` is not inside the sampled outline
                        // (`container` 0), or is inside the sampled opening `container`
};

struct SampleError {
  SampleErrorKind code = SampleErrorKind::too_many_samples;
  std::string wall;
  std::string other_wall;
  std::size_t ring = 0;
  std::size_t container = 0;
  friend bool operator==(const SampleError&, const SampleError&) = default;

  [[nodiscard]] static SampleError too_many_samples(std::string wall);
  [[nodiscard]] static SampleError wall_out_of_range(std::string wall);
  [[nodiscard]] static SampleError degenerate_ring(std::size_t ring);
  [[nodiscard]] static SampleError sample_crossing(std::string wall, std::string other_wall);
  [[nodiscard]] static SampleError containment(std::size_t container, std::size_t ring);
};

// The variant name and its payload, for diagnostics: "SampleCrossing(a, b)".
[[nodiscard]] std::string debug_text(const SampleError& error);

// One sampled ring: its vertices in order (closed implicitly), and per vertex k the wall name of
// the segment from point k to point k + 1.
struct SampledRing {
  std::vector<Pair64> points;
  std::vector<std::string> wall_names;
  friend bool operator==(const SampledRing&, const SampledRing&) = default;
};

struct SampledRegion {
  std::vector<SampledRing> rings;  // one per ring of the region, outline first
  std::uint64_t chord_error = 0;   // 5000 when any ring of the region has an arc, else 0
  friend bool operator==(const SampledRegion&, const SampledRegion&) = default;
};

// Appends the chords of `arc` (edge `edge_index` of its ring) to `segments`, from the arc's start
// to its end; `two_edges` when the ring has exactly two edges (the arc is then always split once),
// `scale` ring units per nanometre (1 or 2). too_many_samples before the list would exceed `limit`;
// wall_out_of_range when a split is needed below depth 32 or a midpoint fails its checks. On
// failure the chords already appended stay in the list.
[[nodiscard]] std::expected<void, SampleError> sample_arc(const ArcEdge& arc,
                                                          std::uint64_t edge_index, bool two_edges,
                                                          std::int64_t scale,
                                                          std::vector<SampleSegment>& segments,
                                                          std::size_t limit);

// The segments of one ring in edge order: one per line, the chords of each arc. too_many_samples
// at the first edge met with `limit` segments already listed.
[[nodiscard]] std::expected<std::vector<SampleSegment>, SampleError> sample_ring(
    const CurvePath& path, std::size_t limit, std::int64_t scale);

// True when the two edges meet anywhere but at an allowed shared end point: a's end at b's start,
// a's start at b's end, by the flags.
[[nodiscard]] bool segments_cross(EdgeView a, EdgeView b, bool a_end_at_b_start,
                                  bool a_start_at_b_end);

// Checks the sampled rings (one segment list per ring of `region`): per ring at least 3 segments
// and a signed area of its orientation's sign, then no segment meeting another and no chord
// meeting an exact edge; after all rings, each ring's first point inside the sampled outline and
// outside every other sampled opening.
[[nodiscard]] std::expected<void, SampleError> check_rings_disjoint(
    const Region& region, std::span<const std::vector<SampleSegment>> lists);

// Samples every ring of `region` within one budget of 4096 segments and checks the result. An
// override at index j (present) is sampled in place of ring j on the whole-nanometre grid and
// mapped by v -> 2·v − offset; names always come from the region. The result's outline runs
// counter-clockwise and its openings clockwise, each from its least point (x, then y).
[[nodiscard]] std::expected<SampledRegion, SampleError> sample_region(
    const Region& region, std::int64_t scale, Pair64 offset,
    std::span<const std::optional<CurvePath>> overrides);

// sample_region with scale 1, offset (0, 0) and no overrides.
[[nodiscard]] std::expected<SampledRegion, SampleError> sample_region_default(const Region& region);

// The number of points of all rings together: the total number of sampled segments.
[[nodiscard]] std::uint64_t edge_count_sum(std::span<const SampledRing> rings);

}  // namespace hv::curves
