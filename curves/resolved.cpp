/*
 * Converts sections between their in-memory geometry and the Boundary record, which holds doubled
 * span starts and arc centres as decimal text, and between that record and its JSON text.
 * validate_boundary is the central path: it checks the plain fields and counts, picks one working
 * grid, turns the rings into paths on it, hands them to build_region and finally demands the
 * canonical order. Parsing and writing JSON both pass through it, while resolve_boundary goes the
 * other way and produces that canonical order. The chosen scale and offset travel with the
 * ResolvedSection, because sampling needs them to get back to half nanometres.
 */
#include "curves/resolved.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "curves/identifier.hpp"
#include "platform/check.hpp"

namespace hv::curves {
namespace {

// The longest i128 text is that of -2^127: 39 digits and a sign.
constexpr std::size_t kMaxDecimalBytes = 40;
// Two spans can close a ring when at least one is an arc, such as two half circles.
constexpr std::size_t kMinRingSpans = 2;
constexpr std::size_t kMaxRingSpans = 512;
// A limit of its own: 33 rings of 512 spans would come to 16896.
constexpr std::size_t kMaxBoundarySpans = 4096;
constexpr auto kDepthLimit = static_cast<std::int64_t>(kMaxDepthNm);

using Point = std::array<std::int64_t, 2>;

// Testing the low bit also works for negative values, where v % 2 would give -1 for -3.
bool is_odd(std::int64_t v) { return (v & 1) != 0; }

bool all_starts_even(std::span<const ResolvedSpan> spans) {
  return std::none_of(spans.begin(), spans.end(), [](const ResolvedSpan& s) {
    return is_odd(s.start_twice_nm[0]) || is_odd(s.start_twice_nm[1]);
  });
}

// Every ring of a boundary in ring order: the outline, then the openings.
template <typename F>
void for_each_ring(const Boundary& boundary, F&& f) {
  // f cannot stop the walk, so callbacks that are finished set a flag and return at once on later
  // rings.
  f(std::uint64_t{0}, std::span<const ResolvedSpan>(boundary.outline));
  for (std::size_t k = 0; k < boundary.openings.size(); ++k) {
    f(std::uint64_t{k + 1}, std::span<const ResolvedSpan>(boundary.openings[k]));
  }
}

// Half-nanometre value of grid value g.
std::int64_t grid_to_half_nm(const WorkingGrid& grid, std::int64_t g, int axis) {
  // At scale 1 a grid unit is a nanometre and counts as 2; at scale 2 it is half a nanometre and
  // counts as 1. With scale 2 and offset 5, grid value -2 is half-nanometre value 3.
  return g * (2 / grid.scale) + grid.offset[static_cast<std::size_t>(axis)];
}

bool half_nm_in_range(std::int64_t v) { return v >= -kDoubledLimit && v <= kDoubledLimit; }

BoundaryError error(auto kind) { return BoundaryError{std::move(kind)}; }

Point doubled(Point p) { return {2 * p[0], 2 * p[1]}; }

}  // namespace

// A BadPath passes on the code of the path error it wraps; the other kinds have a fixed number.
// std::visit does not compile when an alternative lacks an overload, so a new kind needs an entry
// here and in debug_text.
std::uint8_t BoundaryError::code() const {
  struct Visitor {
    std::uint8_t operator()(const BadPath& e) const {
      return static_cast<std::uint8_t>(e.error.code);
    }
    std::uint8_t operator()(const BadSchema&) const { return 17; }
    std::uint8_t operator()(const TextTooLarge&) const { return 18; }
    std::uint8_t operator()(const BadJson&) const { return 19; }
    std::uint8_t operator()(const BadDepth&) const { return 20; }
    std::uint8_t operator()(const BadCounts&) const { return 21; }
    std::uint8_t operator()(const CoordinateRange&) const { return 22; }
    std::uint8_t operator()(const NotCanonical&) const { return 23; }
    std::uint8_t operator()(const BadSupport&) const { return 24; }
    std::uint8_t operator()(const FrameOverflow&) const { return 25; }
    std::uint8_t operator()(const BadRegion&) const { return 27; }
  };
  return std::visit(Visitor{}, value);
}

// Wrapped errors are printed inside their wrapper, as in BadRegion(RingsCross(0, 3, 2, 1)).
std::string debug_text(const BoundaryError& error) {
  struct Visitor {
    std::string operator()(const BoundaryError::BadPath& e) const {
      return fmt::format("BadPath({}, {})", debug_text(e.error), e.ring);
    }
    std::string operator()(const BoundaryError::BadSchema&) const { return "BadSchema"; }
    std::string operator()(const BoundaryError::TextTooLarge&) const { return "TextTooLarge"; }
    std::string operator()(const BoundaryError::BadJson&) const { return "BadJson"; }
    std::string operator()(const BoundaryError::BadDepth&) const { return "BadDepth"; }
    std::string operator()(const BoundaryError::BadCounts&) const { return "BadCounts"; }
    std::string operator()(const BoundaryError::CoordinateRange&) const {
      return "CoordinateRange";
    }
    std::string operator()(const BoundaryError::NotCanonical&) const { return "NotCanonical"; }
    std::string operator()(const BoundaryError::BadSupport& e) const {
      return fmt::format("BadSupport({}, {})", e.ring, e.span);
    }
    std::string operator()(const BoundaryError::FrameOverflow& e) const {
      return fmt::format("FrameOverflow({})", e.ring);
    }
    std::string operator()(const BoundaryError::BadRegion& e) const {
      return fmt::format("BadRegion({})", debug_text(e.error));
    }
  };
  return std::visit(Visitor{}, error.value);
}

std::optional<i128> parse_decimal_i128(std::string_view text) {
  if (text.empty() || text.size() > kMaxDecimalBytes) return std::nullopt;
  // A lone "-", leading zeros and "-0" read as a value whose text differs: the round trip at the
  // end refuses them.
  const bool negative = text[0] == '-';
  const std::size_t first = negative ? 1 : 0;
  // A negative value may reach 2^127, a positive one 2^127 - 1.
  const u128 limit = static_cast<u128>(kI128Max) + (negative ? 1 : 0);
  u128 mag = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<u128>(c - '0');
    // Tests for overflow before multiplying, as the product itself could exceed the limit. With a
    // limit of 127 and mag = 12, digit 7 passes because (127 - 7) / 10 is 12, and digit 8 fails
    // because (127 - 8) / 10 is 11.
    if (mag > (limit - digit) / 10) return std::nullopt;
    mag = mag * 10 + digit;
  }
  // The negation is done unsigned, where it wraps without overflow; 2^127 has no positive i128 to
  // negate.
  const i128 value = negative ? static_cast<i128>(-mag) : static_cast<i128>(mag);
  if (decimal_text(value) != text) return std::nullopt;
  return value;
}

std::expected<WorkingGrid, BoundaryError> working_grid(const Boundary& boundary) {
  Point lo{0, 0};
  Point hi{0, 0};
  bool any = false;
  bool odd = false;
  bool out_of_range = false;
  for_each_ring(boundary, [&](std::uint64_t, std::span<const ResolvedSpan> spans) {
    for (const ResolvedSpan& span : spans) {
      if (out_of_range) return;
      const Point p = span.start_twice_nm;
      if (any_outside_doubled_range(p)) {
        out_of_range = true;
        return;
      }
      // The first start seeds both corners; otherwise the initial zeros would stretch the box to
      // the origin.
      if (!any) {
        lo = p;
        hi = p;
        any = true;
      }
      for (std::size_t a = 0; a < 2; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a]);
      }
      odd = odd || is_odd(p[0]) || is_odd(p[1]);
    }
  });
  if (out_of_range) return std::unexpected(error(BoundaryError::CoordinateRange{}));
  // With all starts even, whole nanometres suffice and no shift is needed. One odd coordinate in
  // any ring moves the whole boundary to the half-nanometre grid, so that all rings share one
  // frame.
  if (!odd) return WorkingGrid{1, {0, 0}};
  // The sums stay within ±4·10^12; C++ division truncates toward zero.
  return WorkingGrid{2, {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2}};
}

// The result is sorted, as the binary_search in ring_to_path requires. It holds views, so the
// spans must outlive it.
std::vector<std::string_view> wall_name_set(std::span<const ResolvedSpan> spans) {
  std::vector<std::string_view> names;
  names.reserve(spans.size());
  for (const ResolvedSpan& span : spans) names.emplace_back(span.wall);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Builds one ring as a closed path in grid coordinates: first a named vertex per span start, then
// an edge per span. Errors carry the given ring number, which validate_boundary keeps equal to the
// ring's place in the Region.
std::expected<CurvePath, BoundaryError> ring_to_path(const WorkingGrid& grid, std::uint64_t ring,
                                                     std::span<const ResolvedSpan> spans) {
  const std::vector<std::string_view> walls = wall_name_set(spans);

  std::vector<NamedPoint> vertices;
  vertices.reserve(spans.size());
  std::uint64_t counter = 0;
  for (const ResolvedSpan& span : spans) {
    Point g{};
    for (std::size_t a = 0; a < 2; ++a) {
      const std::int64_t v = span.start_twice_nm[a];
      // The halving is exact only for even starts, so a caller may pass scale 1 only for rings
      // without odd coordinates; an odd one would silently lose its half nanometre.
      g[a] = grid.scale == 1 ? v / 2 : v - grid.offset[a];
    }
    if (any_outside_nm_range(g)) return std::unexpected(error(BoundaryError::FrameOverflow{ring}));
    std::string name;
    // Vertex names must not coincide with wall names, so taken ones are skipped: with a wall
    // called p1 the vertices are p0, p2, p3. The counter only grows, which keeps the vertex names
    // distinct too.
    do {
      name = fmt::format("p{}", counter++);
    } while (std::binary_search(walls.begin(), walls.end(), std::string_view(name)));
    vertices.push_back(NamedPoint{std::move(name), g});
  }

  std::vector<EdgeSpec> specs;
  specs.reserve(spans.size());
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const ResolvedSpan& span = spans[k];
    const NamedPoint& start = vertices[k];
    // A span stores just its start; its end is the next span's start, and the last one wraps round
    // to vertex 0.
    const NamedPoint& end = vertices[(k + 1) % spans.size()];
    const auto* arc = std::get_if<Support::Arc>(&span.support.value);
    if (arc == nullptr) {
      specs.push_back(EdgeSpec{EdgeSpec::Line{span.wall, start, end}});
      continue;
    }
    const BoundaryError bad_support = error(BoundaryError::BadSupport{ring, k});
    const std::optional<i128> nx = parse_decimal_i128(arc->numerators[0]);
    if (!nx) return std::unexpected(bad_support);
    const std::optional<i128> ny = parse_decimal_i128(arc->numerators[1]);
    if (!ny) return std::unexpected(bad_support);
    const std::optional<i128> den = parse_decimal_i128(arc->denominator);
    if (!den) return std::unexpected(bad_support);
    // Has to precede the products below, whose size bounds rest on it.
    if (!check_center({*nx, *ny, *den})) return std::unexpected(bad_support);

    CircleCenter centre{*nx, *ny, *den};
    if (grid.scale == 2) {
      // The bounds keep |2·n| <= 96·10^36 and |offset·den| <= 32·10^36: the moved numerators
      // stay below 2^127.
      const Pair128 moved{2 * *nx - static_cast<i128>(grid.offset[0]) * *den,
                          2 * *ny - static_cast<i128>(grid.offset[1]) * *den};
      // Doubles the centre and shifts it over the same denominator. For a coordinate 7/2 nm and
      // offset 5 the numerator is 2 * 7 - 5 * 2 = 4 over 2, which is 2: 3.5 nm is 7 half
      // nanometres, less 5.
      centre = reduce_center({0, 0}, moved, *den);
      // The centre passed as written, so a failure now is due to the move into the grid and is
      // reported as FrameOverflow, not as BadSupport.
      if (!check_center(centre)) {
        return std::unexpected(error(BoundaryError::FrameOverflow{ring}));
      }
    }
    specs.push_back(EdgeSpec{EdgeSpec::Arc{
        span.wall, start, end,
        ArcShape{ArcShape::Rational{{centre.x, centre.y}, centre.denominator, arc->clockwise}}}});
  }

  std::expected<CurvePath, PathError> path = build_path(specs, true);
  if (!path) return std::unexpected(error(BoundaryError::BadPath{std::move(path.error()), ring}));

  // An arc can bulge past the range even though all starts lie within it, so the bounds of the
  // finished path are mapped back and tested as well.
  const IntegerBox& b = path->bounds;
  if (!half_nm_in_range(grid_to_half_nm(grid, b.min_x, 0)) ||
      !half_nm_in_range(grid_to_half_nm(grid, b.max_x, 0)) ||
      !half_nm_in_range(grid_to_half_nm(grid, b.min_y, 1)) ||
      !half_nm_in_range(grid_to_half_nm(grid, b.max_y, 1))) {
    return std::unexpected(error(BoundaryError::CoordinateRange{}));
  }
  return std::move(*path);
}

// Fields and counts are checked before any geometry, and the canonical order last, so a boundary
// with a geometric error reports that error even if its rings are also out of order.
std::expected<ResolvedSection, BoundaryError> validate_boundary(const Boundary& boundary) {
  if (boundary.schema != kBoundarySchema) return std::unexpected(error(BoundaryError::BadSchema{}));
  if (boundary.depth_nm < 1 || boundary.depth_nm > kDepthLimit) {
    return std::unexpected(error(BoundaryError::BadDepth{}));
  }
  if (boundary.openings.size() > kMaxOpenings) {
    return std::unexpected(error(BoundaryError::BadCounts{}));
  }
  bool counts_ok = true;
  std::size_t total = 0;
  for_each_ring(boundary, [&](std::uint64_t, std::span<const ResolvedSpan> spans) {
    total += spans.size();
    if (spans.size() < kMinRingSpans || spans.size() > kMaxRingSpans || total > kMaxBoundarySpans) {
      counts_ok = false;
    }
  });
  // From here on each ring has at least two spans, which the front() calls and the modulo in
  // ring_to_path depend on.
  if (!counts_ok) return std::unexpected(error(BoundaryError::BadCounts{}));

  const std::expected<WorkingGrid, BoundaryError> grid = working_grid(boundary);
  if (!grid) return std::unexpected(grid.error());

  std::expected<CurvePath, BoundaryError> outline = ring_to_path(*grid, 0, boundary.outline);
  if (!outline) return std::unexpected(std::move(outline.error()));
  std::vector<CurvePath> openings;
  openings.reserve(boundary.openings.size());
  for (std::size_t k = 0; k < boundary.openings.size(); ++k) {
    std::expected<CurvePath, BoundaryError> path = ring_to_path(*grid, k + 1, boundary.openings[k]);
    if (!path) return std::unexpected(std::move(path.error()));
    openings.push_back(std::move(*path));
  }

  std::expected<Region, RegionError> region =
      build_region(std::move(*outline), std::move(openings));
  if (!region) return std::unexpected(error(BoundaryError::BadRegion{std::move(region.error())}));

  bool canonical = true;
  for_each_ring(boundary, [&](std::uint64_t r, std::span<const ResolvedSpan> spans) {
    if (!canonical) return;
    HV_CHECK(r < region->orientations.size(), "validated paths");
    // Canonical form has the outline counter-clockwise and the openings clockwise, a demand that
    // build_region does not make.
    const std::uint8_t wanted = r == 0 ? 0 : 1;
    if (region->orientations[r] != wanted) {
      canonical = false;
      return;
    }
    // Points compare by x, then by y. A ring must begin at its least start, so (0, 5) may not come
    // first when (0, 0) is in the ring.
    const Point first = spans.front().start_twice_nm;
    canonical = std::none_of(spans.begin(), spans.end(),
                             [&](const ResolvedSpan& s) { return s.start_twice_nm < first; });
  });
  // Openings must ascend by their first start. Equal starts cannot get this far, because
  // build_region refuses rings with a common point.
  for (std::size_t k = 1; canonical && k < boundary.openings.size(); ++k) {
    canonical = boundary.openings[k - 1].front().start_twice_nm <
                boundary.openings[k].front().start_twice_nm;
  }
  if (!canonical) return std::unexpected(error(BoundaryError::NotCanonical{}));

  std::vector<std::optional<CurvePath>> whole_nm_rings;
  // On the half-nanometre grid, rings that lie wholly on whole nanometres also get a path in
  // plain, unshifted nanometres. At scale 1 the list stays empty, as the region itself is already
  // in that form.
  if (grid->scale == 2) {
    const WorkingGrid whole{1, {0, 0}};
    std::optional<BoundaryError> failure;
    whole_nm_rings.reserve(1 + boundary.openings.size());
    for_each_ring(boundary, [&](std::uint64_t r, std::span<const ResolvedSpan> spans) {
      if (failure) return;
      if (!all_starts_even(spans)) {
        // An empty entry keeps the list aligned with the ring numbers.
        whole_nm_rings.emplace_back(std::nullopt);
        return;
      }
      std::expected<CurvePath, BoundaryError> path = ring_to_path(whole, r, spans);
      if (!path) {
        failure = std::move(path.error());
        return;
      }
      whole_nm_rings.emplace_back(std::move(*path));
    });
    if (failure) return std::unexpected(std::move(*failure));
  }

  return ResolvedSection{std::move(*region), std::move(whole_nm_rings), grid->scale, grid->offset,
                         boundary.depth_nm};
}

std::expected<ParsedBoundary, BoundaryError> parse_boundary_json(std::string_view text) {
  // The size is tested before any parsing work is spent on the text.
  if (text.size() > kBoundaryTextLimit) {
    return std::unexpected(error(BoundaryError::TextTooLarge{}));
  }
  std::expected<Boundary, platform::JsonError> boundary = deserialize_boundary(text);
  if (!boundary) return std::unexpected(error(BoundaryError::BadJson{}));
  std::expected<ResolvedSection, BoundaryError> section = validate_boundary(*boundary);
  if (!section) return std::unexpected(std::move(section.error()));
  const std::expected<std::string, platform::JsonError> written = write_boundary(*boundary);
  if (!written) return std::unexpected(error(BoundaryError::BadJson{}));
  // The text must match the writer's output byte for byte, so extra spaces are refused even when
  // the values are right.
  if (*written != text) return std::unexpected(error(BoundaryError::NotCanonical{}));
  return ParsedBoundary{std::move(*boundary), std::move(*section)};
}

// Validates first and applies the same size limit as parse_boundary_json, so an oversized text is
// not handed out.
std::expected<std::string, BoundaryError> boundary_json(const Boundary& boundary) {
  const std::expected<ResolvedSection, BoundaryError> section = validate_boundary(boundary);
  if (!section) return std::unexpected(section.error());
  std::expected<std::string, platform::JsonError> written = write_boundary(boundary);
  if (!written) return std::unexpected(error(BoundaryError::BadJson{}));
  if (written->size() > kBoundaryTextLimit) {
    return std::unexpected(error(BoundaryError::TextTooLarge{}));
  }
  return std::move(*written);
}

std::vector<ResolvedSpan> canonical_ring(const CurvePath& path, bool reverse) {
  std::vector<ResolvedSpan> spans;
  spans.reserve(path.edges.size());
  for (const PathEdge& edge : path.edges) {
    ResolvedSpan span;
    span.wall = edge.name();
    // Traversed backwards, an edge starts at its former end. Path positions are taken as whole
    // nanometres, so the stored starts are always even.
    span.start_twice_nm = doubled(reverse ? edge.end().position_nm : edge.start().position_nm);
    if (const ArcEdge* arc = edge.arc()) {
      // Going backwards flips the turn of an arc: a clockwise one becomes counter-clockwise when
      // reverse is true. Its centre stays the same.
      span.support.value = Support::Arc{{decimal_text(arc->center_x), decimal_text(arc->center_y)},
                                        decimal_text(arc->denominator),
                                        arc->clockwise != reverse};
    }
    spans.push_back(std::move(span));
  }
  // Swapping each edge's ends is not enough; the order must turn too. Edges P0-P1, P1-P2, P2-P0
  // have the swapped starts P1, P2, P0, and reversing the list gives the chain P0, P2, P1.
  if (reverse) std::reverse(spans.begin(), spans.end());
  HV_CHECK(!spans.empty(), "nonempty path");
  if (spans.size() == 1) return spans;
  std::size_t least = 0;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].start_twice_nm < spans[least].start_twice_nm) least = i;
  }
  // Rotation keeps the cyclic order, so the ring has the same shape and direction and merely
  // begins at its least start.
  std::rotate(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(least), spans.end());
  return spans;
}

std::expected<OrientedRing, OrientationError> orient_ring(const CurvePath& path, bool clockwise) {
  const std::expected<bool, OrientationError> found = ring_orientation(path);
  if (!found) return std::unexpected(found.error());
  // Returns the direction the path had, along with its spans turned the requested way; they are
  // reversed just when the two differ.
  return OrientedRing{*found, canonical_ring(path, clockwise != *found)};
}

std::expected<Boundary, BoundaryError> resolve_boundary(const Region& region,
                                                        std::int64_t depth_nm) {
  if (depth_nm < 1 || depth_nm > kDepthLimit) {
    return std::unexpected(error(BoundaryError::BadDepth{}));
  }
  HV_CHECK(!region.rings.empty() && region.orientations.size() == region.rings.size(),
           "validated paths");
  Boundary boundary;
  boundary.schema = std::string(kBoundarySchema);
  boundary.depth_nm = depth_nm;
  boundary.openings.reserve(region.rings.size() - 1);
  for (std::size_t k = 1; k < region.rings.size(); ++k) {
    // Orientation 0 is counter-clockwise, so such an opening is reversed to run clockwise.
    boundary.openings.push_back(canonical_ring(region.rings[k], region.orientations[k] == 0));
  }
  // Needs the rings already rotated, since front() is then the least start. After sorting, opening
  // k of the boundary need not be ring k of the region.
  std::stable_sort(boundary.openings.begin(), boundary.openings.end(),
                   [](const std::vector<ResolvedSpan>& a, const std::vector<ResolvedSpan>& b) {
                     return a.front().start_twice_nm < b.front().start_twice_nm;
                   });
  boundary.outline = canonical_ring(region.rings[0], region.orientations[0] == 1);
  return boundary;
}

// Rings are searched in order, outline first, and the first span with an odd coordinate is
// returned. nullopt means that working_grid has no reason to leave scale 1.
std::optional<HalfNmSpan> first_half_nm_span(const Boundary& boundary) {
  std::optional<HalfNmSpan> found;
  for_each_ring(boundary, [&](std::uint64_t r, std::span<const ResolvedSpan> spans) {
    if (found) return;
    for (const ResolvedSpan& span : spans) {
      if (is_odd(span.start_twice_nm[0]) || is_odd(span.start_twice_nm[1])) {
        found = HalfNmSpan{r, span.wall};
        return;
      }
    }
  });
  return found;
}

std::expected<SectionPoints, SampleError> sample_section_points(const ResolvedSection& section) {
  std::expected<SampledRegion, SampleError> sampled =
      sample_region(section.region, section.scale, section.offset, section.whole_nm_rings);
  if (!sampled) return std::unexpected(std::move(sampled.error()));
  SectionPoints result;
  result.points_twice_nm.reserve(edge_count_sum(sampled->rings));
  // The same mapping as grid_to_half_nm: 2 on the whole-nanometre grid, 1 on the finer one.
  const std::int64_t m = 2 / section.scale;
  for (const SampledRing& ring : sampled->rings) {
    for (std::size_t i = 0; i < ring.points.size(); ++i) {
      Point p{};
      for (std::size_t a = 0; a < 2; ++a) {
        // Sampled points lie within ±10^12 grid units, so the products fit.
        p[a] = ring.points[i][a] * m + section.offset[a];
        // The range is tested again after mapping back, because the offset can carry a point
        // beyond it. The wall name with the same index tells where it happened.
        if (!half_nm_in_range(p[a])) {
          return std::unexpected(SampleError::wall_out_of_range(ring.wall_names[i]));
        }
      }
      result.points_twice_nm.push_back(p);
    }
  }
  // Moved last, since the loop above still reads the sampled rings.
  result.sampled = std::move(*sampled);
  return result;
}

std::expected<PrismMeasurement, MeasureError> measure_section(const ResolvedSection& section) {
  // A validated depth is at least 1, so the cast keeps its value. The region is in grid units,
  // which is why the scale goes with it.
  return measure_section_exact(section.region, static_cast<std::uint64_t>(section.depth_nm),
                               section.scale);
}

std::string edge_name_text(const PathEdge& edge) { return edge.name(); }

}  // namespace hv::curves
