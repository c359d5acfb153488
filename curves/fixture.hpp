// The fixture text "arc-prism-fixture-nm-v1": the exchange form of one exact region given by
// named points, with a model identifier and a depth, all in whole nanometres.
//
// Each ring has its own table of named points (`vertices`) and its edges in path order, which
// name their points by id; an arc is given by a point on it ("through"), by a point fixing its
// direction at the start ("tangent"), or by its centre on the half-nanometre grid ("center").
// read_fixture turns text into a Fixture and its Region, strict about the shape of the text;
// write_fixture gives a fixture's canonical text (one line of compact JSON and a line feed,
// each ring's vertices in byte order of id). path_from_ring / ring_from_path and fixture_region /
// fixture_from_region convert between the records and validated paths and regions.
//
// Errors: every operation returns its whole result or one FixtureError, the first failing check
// in the order given per function. Codes 0 to 16 are the PathError of a ring (BadPath) with the
// ring index; this file's own codes run from 17 (see FixtureErrorKind). Nothing keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "curves/exact.hpp"
#include "curves/path.hpp"
#include "curves/region.hpp"

namespace hv::curves {

// The schema tag of every fixture.
inline constexpr std::string_view kFixtureSchema = "arc-prism-fixture-nm-v1";
// The longest text read_fixture accepts and write_fixture returns, line feed included.
inline constexpr std::size_t kMaxFixtureBytes = 2097152;
inline constexpr std::int64_t kMaxFixtureDepthNm = 1000000000000;
inline constexpr std::size_t kMaxFixtureRingEdges = 512;

// The shapes of a fixture edge; Curve names them Curve::Line and so on.
namespace fixture_curve {
// A straight edge from start to end.
struct Line {
  friend bool operator==(const Line&, const Line&) = default;
};
// The arc from start to end through the ring's point `via`.
struct Through {
  std::string via;
  friend bool operator==(const Through&, const Through&) = default;
};
// The arc from start to end that leaves start in the direction from the point `from` to start.
struct Tangent {
  std::string from;
  friend bool operator==(const Tangent&, const Tangent&) = default;
};
// The arc from start to end about (x/2, y/2) nm.
struct Center {
  Pair64 twice_center_nm{};
  bool clockwise = false;
  friend bool operator==(const Center&, const Center&) = default;
};
}  // namespace fixture_curve

// An edge's shape, tagged in the text by "kind": "line", "through", "tangent" or "center".
struct Curve : std::variant<fixture_curve::Line, fixture_curve::Through, fixture_curve::Tangent,
                            fixture_curve::Center> {
  using Line = fixture_curve::Line;
  using Through = fixture_curve::Through;
  using Tangent = fixture_curve::Tangent;
  using Center = fixture_curve::Center;
  using variant::variant;
};

struct FixtureSpan {
  std::string id;     // the edge's wall name, unique over the whole fixture
  std::string start;  // a vertex id of the edge's ring
  std::string end;    // a vertex id of the edge's ring
  Curve curve;
  friend bool operator==(const FixtureSpan&, const FixtureSpan&) = default;
};

struct Ring {
  std::vector<NamedPoint> vertices;  // ids unique within the ring
  std::vector<FixtureSpan> edges;    // in path order
  friend bool operator==(const Ring&, const Ring&) = default;
};

struct Fixture {
  std::string schema;  // "arc-prism-fixture-nm-v1"
  std::string model_id;
  std::int64_t depth_nm = 0;   // 1 to 10^12
  Ring outline;                // ring 0
  std::vector<Ring> openings;  // rings 1, 2, ...; at most 32
  friend bool operator==(const Fixture&, const Fixture&) = default;
};

// The kinds of FixtureError; each value is the error's code, except BadPath, whose code is the
// carried PathError's own (0 to 16).
enum class FixtureErrorKind : std::uint8_t {
  bad_path = 0,         // build_path refused ring `ring`: `path` holds its error
  rational_arc = 17,    // ring_from_path met an arc not made from a fixture curve
  text_too_large = 18,  // a text above 2097152 bytes read, or a JSON text of 2097152 bytes or more
                        // written (before its line feed)
  bad_json = 19,        // the text is not a fixture in the required JSON shape
  bad_schema = 20,      // `schema` is not exactly "arc-prism-fixture-nm-v1"
  bad_model_id = 21,    // `model_id` breaks the path identifier rule
  bad_depth = 22,       // `depth_nm` outside 1 to 10^12
  bad_counts = 23,      // above 32 openings; a ring outside 2 to 512 edges or with more than twice
                        // as many vertices as edges; above 4096 edges in all
  bad_point_id = 24,    // vertex `id` of ring `ring` breaks the rule or repeats an earlier one
  unknown_point = 25,   // the reference `id` names no vertex of ring `ring`
  unused_point = 26,    // no edge of ring `ring` names vertex `id`
  bad_region = 28,      // build_region refused the rings: `region` holds its error
};

struct FixtureError {
  FixtureErrorKind kind = FixtureErrorKind::bad_json;
  std::string id;        // bad_point_id, unknown_point, unused_point
  std::size_t ring = 0;  // bad_path, bad_point_id, unknown_point, unused_point
  PathError path;        // bad_path
  RegionError region;    // bad_region
  friend bool operator==(const FixtureError&, const FixtureError&) = default;

  // The error's code: the PathError's for BadPath, else the kind's value.
  [[nodiscard]] std::uint8_t code() const noexcept;

  [[nodiscard]] static FixtureError of(FixtureErrorKind kind);
  [[nodiscard]] static FixtureError bad_path(PathError error, std::size_t ring);
  [[nodiscard]] static FixtureError point(FixtureErrorKind kind, std::string id, std::size_t ring);
  [[nodiscard]] static FixtureError bad_region(RegionError error);
};

// "BadPath(ring 1, Crossing(0, 2))", "UnusedPoint(p, 1)", "BadDepth", for diagnostics.
[[nodiscard]] std::string debug_text(const FixtureError& error);

// A fixture exactly as read (vertex and edge lists in text order) and its region.
struct FixtureWithRegion {
  Fixture fixture;
  Region region;
};

// Reads a fixture text: size, JSON shape, header, the text against the fixture it decodes to
// (only white space, key order, string escapes and vertex order may differ from the canonical
// text), then the rings in order and the region.
[[nodiscard]] std::expected<FixtureWithRegion, FixtureError> read_fixture(
    std::span<const std::uint8_t> text);
[[nodiscard]] std::expected<FixtureWithRegion, FixtureError> read_fixture(std::string_view text);

// The canonical text of a valid fixture: compact JSON of fixture_from_region of its region, and
// one line feed. Two fixtures that differ only in vertex order give the same bytes.
[[nodiscard]] std::expected<std::string, FixtureError> write_fixture(const Fixture& fixture);

// The region of a fixture's rings, after the header check.
[[nodiscard]] std::expected<Region, FixtureError> fixture_region(const Fixture& fixture);

// The canonical fixture of a region: each ring from ring_from_path, then the header check.
[[nodiscard]] std::expected<Fixture, FixtureError> fixture_from_region(std::string_view model_id,
                                                                       const Region& region,
                                                                       std::int64_t depth_nm);

// A ring as a closed validated path: its vertex table, its edges' references, its unused
// vertices (the least id first), then build_path.
[[nodiscard]] std::expected<CurvePath, FixtureError> path_from_ring(const Ring& ring,
                                                                    std::size_t ring_index);

// A path as a ring: one span per edge, the points the edges name in byte order of id (a later
// position of an id replaces an earlier). rational_arc for an arc with a rational centre.
[[nodiscard]] std::expected<Ring, FixtureError> ring_from_path(const CurvePath& path);

}  // namespace hv::curves
