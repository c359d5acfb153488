/*
 * Converts fixtures between JSON text, plain records and validated regions. Reading goes from
 * bytes to a Fixture, through the header check and a comparison with the re-encoded text, then
 * ring by ring through path_from_ring and build_path into build_region. Writing first builds the
 * region in the same way, then derives a fresh Fixture from it through ring_from_path, so the
 * output no longer depends on the input's vertex order. The first failing step ends the work with
 * one FixtureError, and no state is kept between calls.
 */
#include "curves/fixture.hpp"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

#include "curves/identifier.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "platform/json_value.hpp"
#include "platform/json_writer.hpp"

namespace hv::curves {

// The JSON forms of the fixture records. Internal linkage: other files may give NamedPoint a
// form of their own.
static constexpr auto json_shape(std::type_identity<Curve>) {
  using namespace hv::platform::json;
  // The strings here and in the shapes below are the text format itself: renaming one makes
  // existing fixtures unreadable, whereas renaming a C++ member does not. The parameter is an
  // empty tag that picks the overload by type.
  return tagged<Curve>(
      "Curve", "kind", struct_variant<Curve::Line>("line", "Line"),
      struct_variant<Curve::Through>("through", "Through", field("via", &Curve::Through::via)),
      struct_variant<Curve::Tangent>("tangent", "Tangent", field("from", &Curve::Tangent::from)),
      struct_variant<Curve::Center>("center", "Center",
                                    field("twice_center_nm", &Curve::Center::twice_center_nm),
                                    field("clockwise", &Curve::Center::clockwise)));
}

static constexpr auto json_shape(std::type_identity<NamedPoint>) {
  using namespace hv::platform::json;
  return record<NamedPoint>("NamedPoint", field("id", &NamedPoint::id),
                            field("position_nm", &NamedPoint::position_nm));
}

static constexpr auto json_shape(std::type_identity<FixtureSpan>) {
  using namespace hv::platform::json;
  // `start` and `end` are ids, not positions; the positions stand in the ring's `vertices`, and
  // path_from_ring joins the two.
  return record<FixtureSpan>("FixtureSpan", field("id", &FixtureSpan::id),
                             field("start", &FixtureSpan::start), field("end", &FixtureSpan::end),
                             field("curve", &FixtureSpan::curve));
}

static constexpr auto json_shape(std::type_identity<Ring>) {
  using namespace hv::platform::json;
  return record<Ring>("Ring", field("vertices", &Ring::vertices), field("edges", &Ring::edges));
}

static constexpr auto json_shape(std::type_identity<Fixture>) {
  using namespace hv::platform::json;
  return record<Fixture>("Fixture", field("schema", &Fixture::schema),
                         field("model_id", &Fixture::model_id),
                         field("depth_nm", &Fixture::depth_nm), field("outline", &Fixture::outline),
                         field("openings", &Fixture::openings));
}

namespace {

// Limit over the outline and all openings together. It is reached by 8 rings of 512 edges, well
// before 33 full rings would be.
constexpr std::size_t kMaxFixtureEdges = 4096;
// Two edges are enough for a closed shape, for example two half circles forming a disc.
constexpr std::size_t kMinRingEdges = 2;

using PointTable = std::map<std::string, Pair64>;

// For the kinds that carry nothing besides themselves; errors about a point, path or region use
// the makers of FixtureError.
std::unexpected<FixtureError> fail(FixtureErrorKind kind) {
  return std::unexpected(FixtureError::of(kind));
}

// Checks what can be judged without looking at points or geometry, in a fixed order that decides
// which error is reported when several apply. It also bounds the sizes before path_from_ring does
// work on them.
std::expected<void, FixtureError> check_header(const Fixture& f) {
  if (f.schema != kFixtureSchema) return fail(FixtureErrorKind::bad_schema);
  if (!is_valid_path_id(f.model_id)) return fail(FixtureErrorKind::bad_model_id);
  if (f.depth_nm < 1 || f.depth_nm > kMaxFixtureDepthNm) return fail(FixtureErrorKind::bad_depth);
  if (f.openings.size() > kMaxOpenings) return fail(FixtureErrorKind::bad_counts);
  std::size_t total = 0;
  // Checks one ring and adds its edges to the running total, so it must be called once per ring.
  // The per-ring limit is tested first, which keeps 2 * edges and the sum small.
  const auto counts_fit = [&](const Ring& ring) {
    const std::size_t edges = ring.edges.size();
    if (edges < kMinRingEdges || edges > kMaxFixtureRingEdges) return false;
    // A closed ring of n edges has n joints, and each edge can name one further point (`via` or
    // `from`), which makes 2n. Two "through" arcs, for example, need at most 2 + 2 = 4 vertices.
    if (ring.vertices.size() > 2 * edges) return false;
    total += edges;
    return total <= kMaxFixtureEdges;
  };
  if (!counts_fit(f.outline)) return fail(FixtureErrorKind::bad_counts);
  for (const Ring& ring : f.openings) {
    if (!counts_fit(ring)) return fail(FixtureErrorKind::bad_counts);
  }
  return {};
}

// Looks up one reference of an edge and records it in `used`. Every reference has to pass through
// here, or path_from_ring would report its vertex as unused.
std::expected<NamedPoint, FixtureError> resolve_point_ref(const PointTable& table,
                                                          std::set<std::string>& used,
                                                          std::size_t ring_index,
                                                          const std::string& ref) {
  const auto it = table.find(ref);
  if (it == table.end()) {
    return std::unexpected(FixtureError::point(FixtureErrorKind::unknown_point, ref, ring_index));
  }
  used.insert(ref);
  return NamedPoint{ref, it->second};
}

// Expects check_header to have passed, as both callers ensure; the counts are not tested again
// here. Rings are converted in order, so an error in the outline hides errors in the openings.
std::expected<Region, FixtureError> region_of_rings(const Fixture& fixture) {
  auto outline = path_from_ring(fixture.outline, 0);
  if (!outline) return std::unexpected(std::move(outline.error()));
  std::vector<CurvePath> openings;
  openings.reserve(fixture.openings.size());
  for (std::size_t k = 0; k < fixture.openings.size(); ++k) {
    // Ring 0 is the outline, so openings[0] is reported as ring 1.
    auto path = path_from_ring(fixture.openings[k], k + 1);
    if (!path) return std::unexpected(std::move(path.error()));
    openings.push_back(std::move(*path));
  }
  auto region = build_region(std::move(*outline), std::move(openings));
  if (!region) return std::unexpected(FixtureError::bad_region(std::move(region.error())));
  return std::move(*region);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors

std::uint8_t FixtureError::code() const noexcept {
  // For a refused path the kind's own value, 0, is not the code: it would look the same as the
  // PathError whose code is 0.
  if (kind == FixtureErrorKind::bad_path) return static_cast<std::uint8_t>(path.code);
  return static_cast<std::uint8_t>(kind);
}

// Like the makers below, starts from a default FixtureError and sets only the fields its kind
// uses. The others keep their defaults, so the defaulted == treats two errors of the same cause as
// equal.
FixtureError FixtureError::of(FixtureErrorKind kind) {
  FixtureError e;
  e.kind = kind;
  return e;
}

FixtureError FixtureError::bad_path(PathError error, std::size_t ring) {
  FixtureError e;
  e.kind = FixtureErrorKind::bad_path;
  e.path = std::move(error);
  e.ring = ring;
  return e;
}

FixtureError FixtureError::point(FixtureErrorKind kind, std::string id, std::size_t ring) {
  FixtureError e;
  e.kind = kind;
  e.id = std::move(id);
  e.ring = ring;
  return e;
}

FixtureError FixtureError::bad_region(RegionError error) {
  FixtureError e;
  e.kind = FixtureErrorKind::bad_region;
  e.region = std::move(error);
  return e;
}

std::string debug_text(const FixtureError& error) {
  switch (error.kind) {
    case FixtureErrorKind::bad_path:
      // Calls the overload for PathError, not this function again; bad_region does the same with
      // its RegionError.
      return fmt::format("BadPath(ring {}, {})", error.ring, debug_text(error.path));
    case FixtureErrorKind::rational_arc:
      return "RationalArc";
    case FixtureErrorKind::text_too_large:
      return "TextTooLarge";
    case FixtureErrorKind::bad_json:
      return "BadJson";
    case FixtureErrorKind::bad_schema:
      return "BadSchema";
    case FixtureErrorKind::bad_model_id:
      return "BadModelId";
    case FixtureErrorKind::bad_depth:
      return "BadDepth";
    case FixtureErrorKind::bad_counts:
      return "BadCounts";
    case FixtureErrorKind::bad_point_id:
      return fmt::format("BadPointId({}, {})", error.id, error.ring);
    case FixtureErrorKind::unknown_point:
      return fmt::format("UnknownPoint({}, {})", error.id, error.ring);
    case FixtureErrorKind::unused_point:
      return fmt::format("UnusedPoint({}, {})", error.id, error.ring);
    case FixtureErrorKind::bad_region:
      return fmt::format("BadRegion({})", debug_text(error.region));
  }
  // Reached only by a value that is no enumerator. The switch has no default label, so compilers
  // can warn when a new kind is left out.
  return "FixtureError";
}

// ---------------------------------------------------------------------------------------------
// Rings and paths

std::expected<CurvePath, FixtureError> path_from_ring(const Ring& ring, std::size_t ring_index) {
  PointTable table;
  for (const NamedPoint& v : ring.vertices) {
    // An id that breaks the rule is never entered, because || stops first. emplace leaves an
    // existing entry alone and returns false in `second`, so a repeated id is an error even when
    // both positions agree.
    if (!is_valid_path_id(v.id) || !table.emplace(v.id, v.position_nm).second) {
      return std::unexpected(FixtureError::point(FixtureErrorKind::bad_point_id, v.id, ring_index));
    }
  }

  std::set<std::string> used;
  std::vector<EdgeSpec> specs;
  specs.reserve(ring.edges.size());
  for (const FixtureSpan& edge : ring.edges) {
    // Start, then end, then the curve's own point: this order decides which unknown reference is
    // reported when an edge has several.
    auto start = resolve_point_ref(table, used, ring_index, edge.start);
    if (!start) return std::unexpected(std::move(start.error()));
    auto end = resolve_point_ref(table, used, ring_index, edge.end);
    if (!end) return std::unexpected(std::move(end.error()));
    // The edge id is not checked here: build_path checks every name.
    if (std::holds_alternative<Curve::Line>(edge.curve)) {
      specs.push_back({EdgeSpec::Line{edge.id, std::move(*start), std::move(*end)}});
      continue;
    }
    ArcShape shape;
    if (const auto* through = std::get_if<Curve::Through>(&edge.curve)) {
      auto via = resolve_point_ref(table, used, ring_index, through->via);
      if (!via) return std::unexpected(std::move(via.error()));
      shape.value = ArcShape::Through{std::move(*via)};
    } else if (const auto* tangent = std::get_if<Curve::Tangent>(&edge.curve)) {
      auto from = resolve_point_ref(table, used, ring_index, tangent->from);
      if (!from) return std::unexpected(std::move(from.error()));
      shape.value = ArcShape::Tangent{std::move(*from)};
    } else {
      // Center is the one alternative left, so std::get cannot throw here; a fifth shape added to
      // Curve would need its own branch above. The centre is given as numbers, not by id, so a
      // vertex listed just to mark it counts as unused.
      const auto& center = std::get<Curve::Center>(edge.curve);
      shape.value = ArcShape::Center{center.twice_center_nm, center.clockwise};
    }
    specs.push_back({EdgeSpec::Arc{edge.id, std::move(*start), std::move(*end), std::move(shape)}});
  }

  // The table is in byte order of id, so the first unused entry is the least unused id.
  for (const auto& [id, position] : table) {
    if (!used.contains(id)) {
      return std::unexpected(FixtureError::point(FixtureErrorKind::unused_point, id, ring_index));
    }
  }

  // `true` asks for a closed path, since a ring has no open form.
  auto path = build_path(specs, true);
  if (!path) return std::unexpected(FixtureError::bad_path(std::move(path.error()), ring_index));
  return std::move(*path);
}

// Rebuilds the records from the names and shapes stored in the path, not from computed geometry,
// so an arc given by a point on it comes back as "through" with the same id.
std::expected<Ring, FixtureError> ring_from_path(const CurvePath& path) {
  PointTable table;
  // Neighbouring edges both enter the joint they share, so meeting an id again is normal here,
  // unlike in path_from_ring, where a second entry is an error.
  const auto enter = [&](const NamedPoint& p) { table.insert_or_assign(p.id, p.position_nm); };
  Ring ring;
  ring.edges.reserve(path.edges.size());
  for (const PathEdge& edge : path.edges) {
    // Begins as a line, for which arc() gives null; the branches below replace the curve for arcs.
    FixtureSpan span{edge.name(), edge.start().id, edge.end().id, Curve::Line{}};
    if (const ArcEdge* arc = edge.arc()) {
      const auto& shape = arc->spec.shape.value;
      if (const auto* through = std::get_if<ArcShape::Through>(&shape)) {
        span.curve = Curve::Through{through->via.id};
        enter(through->via);
      } else if (const auto* tangent = std::get_if<ArcShape::Tangent>(&shape)) {
        span.curve = Curve::Tangent{tangent->from.id};
        enter(tangent->from);
      } else if (const auto* center = std::get_if<ArcShape::Center>(&shape)) {
        span.curve = Curve::Center{center->twice_center_nm, center->clockwise};
      } else {
        // The arc's shape is none of the three a fixture can express. The whole ring is given up,
        // since leaving out one edge would change the path.
        return fail(FixtureErrorKind::rational_arc);
      }
    }
    enter(edge.start());
    enter(edge.end());
    ring.edges.push_back(std::move(span));
  }
  ring.vertices.reserve(table.size());
  // Walking the table yields each id once and in byte order, whatever order the edges named them
  // in.
  for (auto& [id, position] : table) ring.vertices.push_back({id, position});
  return ring;
}

// ---------------------------------------------------------------------------------------------
// Fixtures and regions

std::expected<Region, FixtureError> fixture_region(const Fixture& fixture) {
  // Must come first, because region_of_rings relies on the counts having been checked.
  if (auto header = check_header(fixture); !header) return std::unexpected(header.error());
  return region_of_rings(fixture);
}

std::expected<Fixture, FixtureError> fixture_from_region(std::string_view model_id,
                                                         const Region& region,
                                                         std::int64_t depth_nm) {
  // An empty region stops the program instead of returning an error: front() below needs at least
  // the outline.
  HV_CHECK(!region.rings.empty(), "nonempty");
  Fixture fixture;
  auto outline = ring_from_path(region.rings.front());
  if (!outline) return std::unexpected(std::move(outline.error()));
  fixture.outline = std::move(*outline);
  for (std::size_t k = 1; k < region.rings.size(); ++k) {
    auto ring = ring_from_path(region.rings[k]);
    if (!ring) return std::unexpected(std::move(ring.error()));
    fixture.openings.push_back(std::move(*ring));
  }
  fixture.schema = std::string(kFixtureSchema);
  fixture.model_id = std::string(model_id);
  fixture.depth_nm = depth_nm;
  // Checked last, because the counts are known only once the rings are rebuilt. A region with an
  // arc that has no fixture form and a bad model_id therefore reports rational_arc.
  if (auto header = check_header(fixture); !header) return std::unexpected(header.error());
  return fixture;
}

// The trip through the region validates the input and also normalizes it: path_from_ring accepts
// vertices in any order, and ring_from_path gives them back sorted.
std::expected<std::string, FixtureError> write_fixture(const Fixture& fixture) {
  auto region = fixture_region(fixture);
  if (!region) return std::unexpected(std::move(region.error()));
  auto canonical = fixture_from_region(fixture.model_id, *region, fixture.depth_nm);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // Writing into memory cannot fail, so BadJson never comes from here.
  std::string text = platform::write_json_compact(*canonical);
  // The test is >= because the line feed is still to come: 2097151 bytes become 2097152, the most
  // read_fixture accepts, while 2097152 would become one too many.
  if (text.size() >= kMaxFixtureBytes) return fail(FixtureErrorKind::text_too_large);
  text.push_back('\n');
  return text;
}

std::expected<FixtureWithRegion, FixtureError> read_fixture(std::span<const std::uint8_t> text) {
  // Comes before any parsing, so an oversized text costs no more than this comparison.
  if (text.size() > kMaxFixtureBytes) return fail(FixtureErrorKind::text_too_large);
  auto fixture = platform::read_json<Fixture>(text);
  if (!fixture) return fail(FixtureErrorKind::bad_json);
  if (auto header = check_header(*fixture); !header) return std::unexpected(header.error());

  // Whatever the typed reading let through in another form (an array for an object, above all)
  // is refused here: the text must be, as a value, the fixture it reads as.
  const auto as_read = platform::parse_json_value(text);
  // Both sides are compared as parsed values, not as bytes, so white space and key order do not
  // matter. The results are tested before they are dereferenced.
  const auto as_written = platform::parse_json_value(platform::write_json_compact(*fixture));
  if (!as_read || !as_written || *as_read != *as_written) return fail(FixtureErrorKind::bad_json);

  auto region = region_of_rings(*fixture);
  if (!region) return std::unexpected(std::move(region.error()));
  // Returns the fixture as it was read, with its vertices in text order; write_fixture is what
  // sorts them.
  return FixtureWithRegion{std::move(*fixture), std::move(*region)};
}

std::expected<FixtureWithRegion, FixtureError> read_fixture(std::string_view text) {
  // Views the same bytes without copying them; the text has to stay alive only for the length of
  // the call.
  return read_fixture(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace hv::curves
