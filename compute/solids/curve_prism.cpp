/*
 * Turns a boundary of line and arc spans into a sampled polygon section, ties it to the boundary
 * with SHA-256 digests, and checks or extrudes cap triangles that come back for it. Control runs
 * in a fixed order: validation and admission, exact measurement, sampling, then the digests, which
 * read the finished section. A reply is compared with a section computed from the boundary,
 * digests first and triangles last. Centres and depth are in nanometres, while span starts, circle
 * radii and grid vertices are in half nanometres, so a factor of 2 appears wherever the two scales
 * meet.
 */
#include "compute/solids/curve_prism.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>
#include <gmp.h>

#include "compute/profiles/cap_check.hpp"
#include "platform/check.hpp"
#include "platform/hex.hpp"

namespace hv::solids {
namespace {

using curves::Boundary;
using curves::i128;
using curves::ResolvedSpan;
using curves::Support;
using platform::Sha256;

constexpr std::int64_t kCentreLimit = 1000000000000;
// These two bounds are in half nanometres, unlike the centre limit, which is in nanometres: 20000
// here is a radius of 10000 nm.
constexpr std::int64_t kMinRadiusTwiceNm = 20000;
constexpr std::int64_t kMaxRadiusTwiceNm = 2000000000000;

// Returns null for a span that is not an arc. The pointer refers into the span, so it must not
// outlive it.
const Support::Arc* arc_of(const ResolvedSpan& span) {
  return std::get_if<Support::Arc>(&span.support.value);
}

bool is_line(const ResolvedSpan& span) {
  return std::holds_alternative<Support::Line>(span.support.value);
}

// An optional single sign, then one or more digits, as a signed 64-bit value.
std::optional<std::int64_t> parse_numerator(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone sign leaves an empty text, which the digit test below would accept, since all_of is
  // true for an empty range.
  if (text.empty()) return std::nullopt;
  // Only one sign was removed, so "+-5" stops here, as does a text with spaces.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // The magnitude of the most negative value needs the unsigned range.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // Twenty nines pass the digit test but exceed 64 bits; from_chars reports that through ec.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    // The subtraction is unsigned, so it wraps instead of overflowing: 5 becomes 2^64 - 5, which
    // converts to -5, and 2^63 converts to INT64_MIN.
    return static_cast<std::int64_t>(0 - magnitude);
  }
  if (magnitude > kMaxPositive) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// Writes the span count, then for each span its wall, its start and a kind byte, 1 for an arc and
// 0 otherwise. The kind byte tells a reader of the stream whether arc fields follow. Numerators
// and denominator go in as text, so "+5" and "5" give different digests although they parse to the
// same number.
void hash_ring(Sha256& h, std::span<const ResolvedSpan> ring) {
  h.update_u64_le(ring.size());
  for (const ResolvedSpan& span : ring) {
    write_digest_str(h, span.wall);
    h.update_i64_le(span.start_twice_nm[0]);
    h.update_i64_le(span.start_twice_nm[1]);
    if (const Support::Arc* arc = arc_of(span)) {
      h.update_u8(1);
      h.update_u8(arc->clockwise ? 1 : 0);
      write_digest_str(h, arc->numerators[0]);
      write_digest_str(h, arc->numerators[1]);
      write_digest_str(h, arc->denominator);
    } else {
      h.update_u8(0);
    }
  }
}

// Low byte first, to match the little-endian writers: 0x0102 is written as 02 01.
void hash_u16(Sha256& h, std::uint16_t v) {
  h.update_u8(static_cast<std::uint8_t>(v & 0xff));
  h.update_u8(static_cast<std::uint8_t>(v >> 8));
}

// Finishes the hasher, so this must come after the last update.
std::string finish_hex(Sha256& h) {
  const platform::Digest digest = h.finish();
  return platform::lower_hex(digest);
}

// Starts are in half nanometres, so an even value is a whole nanometre: 6 is 3 nm and passes, 7 is
// 3.5 nm and fails. An empty ring passes.
bool polygon_ring(std::span<const ResolvedSpan> ring) {
  return std::all_of(ring.begin(), ring.end(), [](const ResolvedSpan& s) {
    return is_line(s) && s.start_twice_nm[0] % 2 == 0 && s.start_twice_nm[1] % 2 == 0;
  });
}

// The first span fixes the circle, and each later one must have the same centre and radius. A line
// span has no circle and fails the ring at once.
bool circle_ring(std::span<const ResolvedSpan> ring) {
  std::optional<IntegerCircle> first;
  for (const ResolvedSpan& span : ring) {
    const std::optional<IntegerCircle> circle = integer_arc_circle(span);
    if (!circle) return false;
    if (first && *first != *circle) return false;
    if (!first) first = circle;
  }
  return true;
}

// start == 2·centre on the axis and 2·centre + offset across it.
bool starts_at(const ResolvedSpan& span, const IntegerCircle& c, std::size_t axis,
               std::size_t cross, i128 offset) {
  return static_cast<i128>(span.start_twice_nm[axis]) == 2 * static_cast<i128>(c.center_nm[axis]) &&
         static_cast<i128>(span.start_twice_nm[cross]) ==
             2 * static_cast<i128>(c.center_nm[cross]) + offset;
}

// Recognises four spans that alternate arc and line, with two equal radii and centres that differ
// along one axis only. Example: centres (0, 0) and (100000, 0) nm with radius 20000 half nm pass
// for starts (0, -20000), (0, 20000), (200000, 20000) and (200000, -20000), in half nm, when the
// first span is an arc.
bool straight_slot_ring(std::span<const ResolvedSpan> ring) {
  if (ring.size() != 4) return false;
  // The ring may begin with either kind. If it begins with a line, the arcs are at 1 and 3 and the
  // second line wraps round to index 0, which is the one index that needs the modulo.
  const std::size_t first_arc = is_line(ring[0]) ? 1 : 0;
  const ResolvedSpan& a1 = ring[first_arc];
  const ResolvedSpan& l1 = ring[first_arc + 1];
  const ResolvedSpan& a2 = ring[first_arc + 2];
  const ResolvedSpan& l2 = ring[(first_arc + 3) % 4];
  const std::optional<IntegerCircle> c1 = integer_arc_circle(a1);
  const std::optional<IntegerCircle> c2 = integer_arc_circle(a2);
  if (!c1 || !c2 || c1->radius_twice_nm != c2->radius_twice_nm) return false;
  if (!is_line(l1) || !is_line(l2)) return false;
  // With one shared centre there is no direction for the slot's axis.
  if (c1->center_nm == c2->center_nm) return false;
  std::size_t axis = 0;
  // Equal y means the slot runs along x, equal x that it runs along y. A slanted slot matches
  // neither and is not plain.
  if (c1->center_nm[1] == c2->center_nm[1]) {
    axis = 0;
  } else if (c1->center_nm[0] == c2->center_nm[0]) {
    axis = 1;
  } else {
    return false;
  }
  const std::size_t cross = 1 - axis;
  // Signed distance from the first centre to the first arc's start, measured across the axis. Its
  // sign tells which side the ring starts on, so both directions of travel are handled by the same
  // four tests below.
  const i128 g = wire_axis_offsets(a1, c1->center_nm, {cross, axis})[0];
  // The start must lie a full radius across from the centre, which is where a straight side meets
  // the cap at a tangent.
  if ((g < 0 ? -g : g) != c1->radius_twice_nm) return false;
  // Going round the ring, the side changes over the first arc, stays along the line, changes back
  // over the second arc and stays again: g, -g, -g, g.
  return starts_at(a1, *c1, axis, cross, g) && starts_at(l1, *c1, axis, cross, -g) &&
         starts_at(a2, *c2, axis, cross, -g) && starts_at(l2, *c2, axis, cross, g);
}

bool has_arc(std::span<const ResolvedSpan> ring) {
  return std::any_of(ring.begin(), ring.end(),
                     [](const ResolvedSpan& s) { return arc_of(s) != nullptr; });
}

profiles::Point2 to_point(const curves::Pair64& p) { return profiles::Point2{p[0], p[1]}; }

}  // namespace

std::string debug_text(const CurvePrismError& error) {
  if (const auto* invalid = std::get_if<curves::BoundaryError>(&error.value)) {
    return fmt::format("Invalid({})", curves::debug_text(*invalid));
  }
  if (const auto* refusal = std::get_if<PrismAdmissionError>(&error.value)) {
    return *refusal == PrismAdmissionError::all_plain ? "Refused(AllPlain)" : "Refused(NoArc)";
  }
  // The two earlier alternatives have returned, so std::get cannot throw here unless the variant
  // is valueless.
  const PreparationError& failed = std::get<PreparationError>(error.value);
  if (const auto* measure = std::get_if<curves::MeasureError>(&failed.value)) {
    return fmt::format("Preparation(Measure({}, {}))", static_cast<int>(measure->code),
                       static_cast<int>(measure->dimension));
  }
  return fmt::format("Preparation({})",
                     curves::debug_text(std::get<curves::SampleError>(failed.value)));
}

// ---------------------------------------------------------------------------------------------
// Digest encoders

std::vector<std::uint8_t> signed_bytes_le(const mpz_class& n) {
  // The sign is handled by complementing, because GMP stores a magnitude and a separate sign.
  // Traced for -129: the complement is 128, byte 80, inverted to 7f; its top bit is clear, so ff
  // is added and the result is 7f ff.
  const bool negative = sgn(n) < 0;
  // A negative n is written as the inverted bytes of −n − 1, its one's complement.
  thread_local mpz_class complement;
  // Points at n itself or at the scratch value, so a non-negative n is read without a copy. The
  // scratch is per thread and is overwritten by the next negative input.
  mpz_srcptr magnitude = n.get_mpz_t();
  if (negative) {
    mpz_com(complement.get_mpz_t(), n.get_mpz_t());
    magnitude = complement.get_mpz_t();
  }
  // The magnitude's bytes, least significant first, read straight from its limbs.
  const std::size_t limbs = mpz_size(magnitude);
  // The extra byte is removed again below but leaves capacity for a sign byte, so the final
  // push_back needs no new allocation.
  std::vector<std::uint8_t> bytes(limbs * sizeof(mp_limb_t) + 1);
  std::uint8_t* out = bytes.data();
  for (std::size_t i = 0; i < limbs; ++i) {
    const mp_limb_t limb = mpz_getlimbn(magnitude, static_cast<mp_size_t>(i));
    for (std::size_t b = 0; b < sizeof(mp_limb_t); ++b) {
      *out++ = static_cast<std::uint8_t>(limb >> (8 * b));
    }
  }
  // After the spare byte, the high zero bytes of the top limb are dropped. This must happen before
  // the inversion, which would turn them into ff.
  bytes.pop_back();
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  if (negative) {
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
  }
  const std::uint8_t sign_byte = negative ? 0xff : 0x00;
  // Both 0 and -1 have no bytes left at this point and become 00 and ff. Otherwise a sign byte is
  // added only if the top bit would give the wrong sign: 128 needs 80 00, while -128 is complete
  // as 80.
  if (bytes.empty() || ((bytes.back() & 0x80) != 0) != negative) bytes.push_back(sign_byte);
  return bytes;
}

// The length in front keeps neighbouring texts apart: "ab" then "c" hashes differently from "a"
// then "bc".
void write_digest_str(Sha256& hasher, std::string_view text) {
  hasher.update_u64_le(text.size());
  hasher.update(text);
}

void write_digest_bytes(Sha256& hasher, std::span<const std::uint8_t> bytes) {
  hasher.update_u64_le(bytes.size());
  hasher.update(bytes);
}

// The tag separates kinds of quantity, so a length and an area with equal ends give different
// bytes. Volume uses tag 3, passed directly by the measurement digest.
void write_interval(Sha256& hasher, std::uint8_t tag, const curves::ExactInterval& v) {
  hasher.update_u8(tag);
  write_digest_bytes(hasher, signed_bytes_le(v.lo));
  write_digest_bytes(hasher, signed_bytes_le(v.hi));
}

void write_length_interval(Sha256& hasher, const curves::ExactInterval& v) {
  write_interval(hasher, 1, v);
}

void write_area_interval(Sha256& hasher, const curves::ExactInterval& v) {
  write_interval(hasher, 2, v);
}

// Only appends and leaves the hasher open, so the section digest can put its own prefix before
// this encoding and the vertices after it. The order of the writes is part of the digest; moving
// one changes the result for every boundary.
void hash_curve_prism_input(const Boundary& boundary, Sha256& hasher) {
  hasher.update("hv1/curve_prism/input/");
  write_digest_str(hasher, boundary.schema);
  write_digest_str(hasher, "half_nm");
  write_digest_str(hasher, kCurvePrismMethod);
  hasher.update_u64_le(kCurvePrismChordNm);
  hasher.update_i64_le(boundary.depth_nm);
  hasher.update_u64_le(boundary.openings.size());
  hash_ring(hasher, boundary.outline);
  for (const auto& opening : boundary.openings) hash_ring(hasher, opening);
}

std::string curve_prism_section_sha256(const Boundary& boundary, const CurvePrismSection& section) {
  Sha256 h;
  h.update("hv1/curve_prism/section/");
  hash_curve_prism_input(boundary, h);
  // The full vertex count is hashed, even if the shortest of the three lists below is smaller.
  // Taking the minimum keeps the indexing in range when the lists differ in length.
  h.update_u64_le(section.grid_vertices.size());
  const std::size_t n =
      std::min({section.grid_vertices.size(), section.edges.size(), section.walls.size()});
  for (std::size_t k = 0; k < n; ++k) {
    h.update_i64_le(section.grid_vertices[k].x);
    h.update_i64_le(section.grid_vertices[k].y);
    hash_u16(h, section.edges[k].from);
    hash_u16(h, section.edges[k].to);
    write_digest_str(h, section.walls[k]);
  }
  return finish_hex(h);
}

std::string curve_prism_measurement_sha256(const curves::PrismMeasurement& m) {
  Sha256 h;
  h.update("hv1/curve_prism/measure/");
  write_digest_str(h, kCurvePrismMethod);
  h.update_u64_le(m.depth_nm);
  h.update_u64_le(m.walls.size());
  // Walls are hashed in the order they are stored, so the same measures in another order give
  // another digest.
  for (const curves::WallMeasure& wall : m.walls) {
    h.update_u64_le(wall.ring);
    write_digest_str(h, wall.wall);
    write_length_interval(h, wall.length);
    write_area_interval(h, wall.face_area);
  }
  write_length_interval(h, m.perimeter);
  write_area_interval(h, m.area);
  write_area_interval(h, m.surface);
  write_interval(h, 3, m.volume);
  write_digest_bytes(h, signed_bytes_le(m.exact_area.rational));
  write_digest_bytes(h, signed_bytes_le(m.exact_area.pi_coefficient));
  write_digest_bytes(h, signed_bytes_le(m.exact_area.denominator));
  // The flag byte marks whether a residual interval follows, so its absence is itself part of the
  // digest.
  h.update_u8(m.exact_area.residual ? 1 : 0);
  if (m.exact_area.residual) write_area_interval(h, *m.exact_area.residual);
  return finish_hex(h);
}

// ---------------------------------------------------------------------------------------------
// Plain rings

std::array<i128, 2> wire_axis_offsets(const ResolvedSpan& span, std::array<std::int64_t, 2> center,
                                      std::array<std::size_t, 2> axes) {
  // Widening comes before doubling and subtracting, since 2·centre alone can exceed 64 bits for a
  // large centre.
  std::array<i128, 2> out{};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t a = axes[k];
    out[k] = static_cast<i128>(span.start_twice_nm[a]) - 2 * static_cast<i128>(center[a]);
  }
  return out;
}

std::optional<IntegerCircle> integer_arc_circle(const ResolvedSpan& span) {
  const Support::Arc* arc = arc_of(span);
  // The denominator is compared as text, so "4" over "2" is refused here although its value is
  // whole.
  if (arc == nullptr || arc->denominator != "1") return std::nullopt;
  const std::optional<std::int64_t> cx = parse_numerator(arc->numerators[0]);
  const std::optional<std::int64_t> cy = parse_numerator(arc->numerators[1]);
  if (!cx || !cy) return std::nullopt;
  if (*cx < -kCentreLimit || *cx > kCentreLimit || *cy < -kCentreLimit || *cy > kCentreLimit) {
    return std::nullopt;
  }
  const std::array<i128, 2> d = wire_axis_offsets(span, {*cx, *cy}, {0, 1});
  // Big integers are used because the start is not limited here: two offsets near 2^63 have
  // squares that add up to about 2^127, beyond a signed 128-bit value.
  const mpz_class square = curves::bigint_from_i128(d[0]) * curves::bigint_from_i128(d[0]) +
                           curves::bigint_from_i128(d[1]) * curves::bigint_from_i128(d[1]);
  const mpz_class r = curves::isqrt(square);
  // Multiplying back shows whether the root is exact. Offsets (60000, 80000) give the root 100000
  // and pass; (20000, 1) gives 400000001, which is not a square, and is refused. The range test
  // also bounds r before it is narrowed to 64 bits.
  if (r * r != square || r < kMinRadiusTwiceNm || r > kMaxRadiusTwiceNm) return std::nullopt;
  return IntegerCircle{{*cx, *cy}, static_cast<std::int64_t>(r.get_si())};
}

bool ring_is_plain(std::span<const ResolvedSpan> ring) {
  return polygon_ring(ring) || circle_ring(ring) || straight_slot_ring(ring);
}

// ---------------------------------------------------------------------------------------------
// The operation

std::expected<curves::ResolvedSection, CurvePrismError> resolve_prism_rings(
    const Boundary& boundary) {
  // Validation comes first, so an invalid boundary is reported as invalid and not as refused.
  auto section = curves::validate_boundary(boundary);
  if (!section) return std::unexpected(CurvePrismError{section.error()});
  // One ring that is not plain is enough to get past this test.
  const bool all_plain =
      ring_is_plain(boundary.outline) &&
      std::all_of(boundary.openings.begin(), boundary.openings.end(),
                  [](const std::vector<ResolvedSpan>& ring) { return ring_is_plain(ring); });
  if (all_plain) return std::unexpected(CurvePrismError{PrismAdmissionError::all_plain});
  // Reached with no arc when a ring of lines has an odd half-nanometre start. The arc may belong
  // to a plain ring: a circular opening in such an outline is admitted.
  const bool any_arc =
      has_arc(boundary.outline) ||
      std::any_of(boundary.openings.begin(), boundary.openings.end(),
                  [](const std::vector<ResolvedSpan>& ring) { return has_arc(ring); });
  if (!any_arc) return std::unexpected(CurvePrismError{PrismAdmissionError::no_arc});
  return std::move(*section);
}

std::expected<CurvePrismSection, PreparationError> prepare_curve_prism(
    const curves::ResolvedSection& resolved) {
  // The measures are taken from the resolved section and not from the sampled points, so the
  // polygon's chord error does not enter them. If both steps would fail, the measurement's error
  // is the one reported.
  auto measurement = curves::measure_section(resolved);
  if (!measurement) return std::unexpected(PreparationError{measurement.error()});
  auto points = curves::sample_section_points(resolved);
  if (!points) return std::unexpected(PreparationError{points.error()});

  CurvePrismSection section;
  section.measurement = std::move(*measurement);
  for (const curves::SampledRing& ring : points->sampled.rings) {
    HV_CHECK(ring.points.size() == ring.wall_names.size(), "one wall per sampled point");
    // Rings share one vertex list, so each ring's edges are shifted by the vertices before it. A
    // ring of 3 after an outline of 4 has base 4 and edges 4-5, 5-6 and 6-4; the modulo closes it.
    const std::size_t base = section.vertices.size();
    const std::size_t n = ring.points.size();
    for (std::size_t j = 0; j < n; ++j) {
      section.vertices.push_back(to_point(ring.points[j]));
      section.walls.push_back(ring.wall_names[j]);
      // Indices keep their low 16 bits; the cap limits refuse any section this would wrap.
      section.edges.push_back(profiles::RingEdge{static_cast<std::uint16_t>(base + j),
                                                 static_cast<std::uint16_t>(base + (j + 1) % n)});
    }
  }
  // The outline is not a hole. Without the test for no rings, the unsigned subtraction would wrap
  // to a huge count.
  section.holes = points->sampled.rings.empty() ? 0 : points->sampled.rings.size() - 1;
  section.chord_error_nm = points->sampled.chord_error;
  // This second list feeds the section digest and the extruded vertices, while section.vertices
  // feeds the cap checks. Entry k must stand for the same point in both, because edges and walls
  // are indexed by k as well.
  section.grid_vertices.reserve(points->points_twice_nm.size());
  for (const curves::Pair64& p : points->points_twice_nm) {
    section.grid_vertices.push_back(to_point(p));
  }
  return section;
}

std::expected<CurvePrismSection, CurvePrismError> compute_curve_prism(const Boundary& boundary) {
  auto resolved = resolve_prism_rings(boundary);
  if (!resolved) return std::unexpected(resolved.error());
  auto section = prepare_curve_prism(*resolved);
  if (!section) return std::unexpected(CurvePrismError{section.error()});
  // The digests need the prepared vertices, edges, walls and measurement, so they are filled in
  // last.
  section->section_sha256 = curve_prism_section_sha256(boundary, *section);
  section->measurement_sha256 = curve_prism_measurement_sha256(section->measurement);
  return std::move(*section);
}

// Drops the cause of the failure; call compute_curve_prism where it is needed.
std::expected<CurvePrismSection, profiles::JobError> run_curve_prism(const Boundary& boundary) {
  auto section = compute_curve_prism(boundary);
  if (!section) return std::unexpected(profiles::JobError::bounds);
  return std::move(*section);
}

std::expected<PrismMesh, profiles::JobError> curve_prism_output(
    const CurvePrismSection& section, std::vector<profiles::Triangle> triangles) {
  // A value in the result is a failure, and an empty one means the cap was accepted.
  if (auto failure = profiles::check_cap_triangles(section.cap_input(), triangles)) {
    return std::unexpected(*failure);
  }
  return PrismMesh{section.section_sha256, section.measurement_sha256, std::move(triangles)};
}

// The first mismatch decides the code. Success is 255 and the section digest failure is 0, so
// compare the result with kReplyAgrees and do not use it as a truth value.
std::uint8_t verify_curve_prism_reply(const CurvePrismSection& section, const PrismMesh& reply) {
  if (reply.section_sha256 != section.section_sha256) return kReplySectionDigest;
  if (reply.measurement_sha256 != section.measurement_sha256) return kReplyMeasurementDigest;
  // Yields the number of triangles the section's cap must have, or fails if the section itself
  // breaks the cap rules; both cases end as a shape failure.
  const auto triangles = profiles::check_cap_input(section.cap_input());
  if (!triangles || reply.triangles.size() != *triangles) return kReplyShape;
  return kReplyAgrees;
}

std::uint8_t check_curve_prism_reply_triangles(const CurvePrismSection& section,
                                               const PrismMesh& reply) {
  const std::uint8_t verdict = verify_curve_prism_reply(section, reply);
  if (verdict != kReplyAgrees) return verdict;
  // Runs after the digest and count checks, so the costlier look at the triangles is skipped for a
  // reply that already disagrees.
  if (profiles::check_cap_triangles(section.cap_input(), reply.triangles)) return kReplyShape;
  return kReplyAgrees;
}

// An empty result means the reply was accepted.
std::optional<profiles::JobError> check_curve_prism_output(const PrismMesh& reply,
                                                           const Boundary& boundary) {
  auto section = compute_curve_prism(boundary);
  if (!section) return profiles::JobError::bounds;
  if (check_curve_prism_reply_triangles(*section, reply) != kReplyAgrees) {
    return profiles::JobError::invalid_output;
  }
  return std::nullopt;
}

std::expected<CurvedPrismMesh, profiles::JobError> extrude_curved_section(
    const CurvePrismSection& section, std::vector<profiles::Triangle> triangles) {
  const auto depth = static_cast<std::int64_t>(section.measurement.depth_nm);
  // Only the triangles of this mesh are kept. The vertices are rebuilt below from the
  // half-nanometre grid, so their order must match the indices in those triangles.
  auto mesh = profiles::extrude_section_mesh(section.cap_input(), depth, std::move(triangles));
  if (!mesh) return std::unexpected(mesh.error());
  CurvedPrismMesh out;
  out.measurement = section.measurement;
  // With n grid vertices, the copy of vertex k at z = 2·depth has index k and the one at z = 0 has
  // index k + n. Depth is doubled to match x and y: 5000 nm becomes z = 10000.
  out.vertices3.reserve(2 * section.grid_vertices.size());
  for (const profiles::Point2& p : section.grid_vertices)
    out.vertices3.push_back({p.x, p.y, 2 * depth});
  for (const profiles::Point2& p : section.grid_vertices) out.vertices3.push_back({p.x, p.y, 0});
  out.triangles = std::move(mesh->triangles);
  out.walls = section.walls;
  out.chord_error_nm = section.chord_error_nm;
  return out;
}

std::expected<CurvedPrismMesh, std::uint8_t> extrusion_from_curve_prism_reply(
    const CurvePrismSection& section, const PrismMesh& reply) {
  const std::uint8_t verdict = verify_curve_prism_reply(section, reply);
  if (verdict != kReplyAgrees) return std::unexpected(verdict);
  // The triangles are copied, since the reply is const, and what they contain is first looked at
  // in this call.
  auto mesh = extrude_curved_section(section, reply.triangles);
  if (!mesh) return std::unexpected(kReplyShape);
  return std::move(*mesh);
}

std::expected<CurvedPrismMesh, profiles::JobError> extrude_curve_prism_reply(
    const PrismMesh& reply, const Boundary& boundary) {
  // Rebuilds the section from the caller's boundary, so the reply supplies nothing but digests to
  // compare and the triangles.
  auto section = compute_curve_prism(boundary);
  if (!section) return std::unexpected(profiles::JobError::bounds);
  if (verify_curve_prism_reply(*section, reply) != kReplyAgrees) {
    return std::unexpected(profiles::JobError::invalid_output);
  }
  auto mesh = extrude_curved_section(*section, reply.triangles);
  if (!mesh) return std::unexpected(profiles::JobError::invalid_output);
  return mesh;
}

std::expected<Boundary, CurvePrismError> boundary_from_region_checked(const curves::Region& region,
                                                                      std::int64_t depth_nm) {
  auto boundary = curves::resolve_boundary(region, depth_nm);
  if (!boundary) return std::unexpected(CurvePrismError{boundary.error()});
  // The section is computed purely as a test and then dropped; the caller gets the boundary and
  // has to compute the section again to use it.
  auto section = compute_curve_prism(*boundary);
  if (!section) return std::unexpected(section.error());
  return std::move(*boundary);
}

}  // namespace hv::solids
