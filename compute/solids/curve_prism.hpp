// The curve prism job: a section given exactly as rings of line and arc spans (a resolved
// boundary) extruded to the boundary's depth.
//
// Admission keeps this job to sections a plain profile cannot express; preparation measures the
// section exactly and samples it into a cappable polygon section (vertices, ring edges, one wall
// name per vertex). Two digests tie a reply to the boundary: the section digest covers the input
// encoding and every sampled grid vertex, edge and wall; the measurement digest covers every
// interval end of the exact measurement. The reply carries the two digests and the cap
// triangles only; a client holding the boundary rebuilds the section and checks the reply.
//
// Errors: compute_curve_prism and resolve_prism_rings fail with a CurvePrismError whose cause
// is 0 (the boundary is invalid: validate_boundary's error), 1 (refused by admission) or 2
// (preparation failed: the measurement's or the sampler's error). The job-facing functions turn
// these into the failure kinds `bounds` and `invalid_output`; verify_curve_prism_reply answers
// its own codes 0, 1, 2 and 255.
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

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile_section.hpp"
#include "compute/solids/result_mesh.hpp"
#include "curves/bigint.hpp"
#include "curves/exact.hpp"
#include "curves/prism.hpp"
#include "curves/region.hpp"
#include "curves/resolved.hpp"
#include "curves/resolved_format.hpp"
#include "curves/sample.hpp"
#include "platform/sha256.hpp"

namespace hv::solids {

// The measurement method every curve prism digest names.
inline constexpr std::string_view kCurvePrismMethod = "arc-prism-q384-atan192-v1";
// The chord tolerance the input encoding carries, in nm.
inline constexpr std::uint64_t kCurvePrismChordNm = 5000;

// Why admission refuses a valid boundary.
enum class PrismAdmissionError : std::uint8_t {
  all_plain = 0,  // the outline and every opening are plain rings
  no_arc = 1,     // no span of any ring is an arc
};

// The failure of a step of section preparation.
struct PreparationError {
  std::variant<curves::MeasureError, curves::SampleError> value;
  friend bool operator==(const PreparationError&, const PreparationError&) = default;
};

struct CurvePrismError {
  // The variant index is the cause: 0 invalid, 1 refused, 2 preparation failed.
  std::variant<curves::BoundaryError, PrismAdmissionError, PreparationError> value;

  [[nodiscard]] std::uint8_t cause() const noexcept {
    return static_cast<std::uint8_t>(value.index());
  }
  friend bool operator==(const CurvePrismError&, const CurvePrismError&) = default;
};

// "Invalid(<boundary error>)", "Refused(AllPlain)", "Preparation(<error>)", for diagnostics.
[[nodiscard]] std::string debug_text(const CurvePrismError& error);

struct CurvePrismSection {
  curves::PrismMeasurement measurement;
  std::vector<profiles::Point2>
      vertices;  // the sampled rings in the section's grid units, outline first
  std::vector<profiles::RingEdge> edges;  // one per vertex, closing each ring
  std::vector<std::string> walls;         // one per vertex: the wall of the edge leaving it
  std::size_t holes = 0;                  // rings − 1
  std::uint64_t chord_error_nm = 0;
  std::vector<profiles::Point2> grid_vertices;  // the same vertices in half nanometres
  std::string section_sha256;
  std::string measurement_sha256;

  [[nodiscard]] profiles::CapInput cap_input() const noexcept { return {vertices, edges, holes}; }
  friend bool operator==(const CurvePrismSection&, const CurvePrismSection&) = default;
};

// The extruded prism of a verified section: the grid vertices at z = 2·depth, then at z = 0, in
// half nanometres.
struct CurvedPrismMesh {
  curves::PrismMeasurement measurement;
  std::vector<profiles::Point3> vertices3;
  std::vector<profiles::Triangle> triangles;
  std::vector<std::string> walls;
  std::uint64_t chord_error_nm = 0;
  friend bool operator==(const CurvedPrismMesh&, const CurvedPrismMesh&) = default;
};

// ---------------------------------------------------------------------------------------------
// Digest encoders

// The shortest two's-complement little-endian bytes of n: 0 -> 00, 128 -> 80 00, -128 -> 80.
[[nodiscard]] std::vector<std::uint8_t> signed_bytes_le(const mpz_class& n);
// A text or byte string: its length as u64, then its bytes.
void write_digest_str(platform::Sha256& hasher, std::string_view text);
void write_digest_bytes(platform::Sha256& hasher, std::span<const std::uint8_t> bytes);
// An interval: the tag byte, then the byte strings of lo and hi.
void write_interval(platform::Sha256& hasher, std::uint8_t tag, const curves::ExactInterval& v);
void write_length_interval(platform::Sha256& hasher, const curves::ExactInterval& v);  // tag 1
void write_area_interval(platform::Sha256& hasher, const curves::ExactInterval& v);    // tag 2

// Appends the input encoding of the boundary: prefix, schema, units, method, chord, depth,
// opening count, then every ring's spans with their texts exactly as received.
void hash_curve_prism_input(const curves::Boundary& boundary, platform::Sha256& hasher);

// The section digest of a prepared section over its boundary.
[[nodiscard]] std::string curve_prism_section_sha256(const curves::Boundary& boundary,
                                                     const CurvePrismSection& section);
// The measurement digest.
[[nodiscard]] std::string curve_prism_measurement_sha256(const curves::PrismMeasurement& m);

// ---------------------------------------------------------------------------------------------
// Plain rings

// An integer circle: centre in nm, radius in half nm (equal to the diameter in nm).
struct IntegerCircle {
  std::array<std::int64_t, 2> center_nm{};
  std::int64_t radius_twice_nm = 0;
  friend bool operator==(const IntegerCircle&, const IntegerCircle&) = default;
};

// start[axis] − 2·centre[axis] for the two axes named, in 128 bits.
[[nodiscard]] std::array<curves::i128, 2> wire_axis_offsets(const curves::ResolvedSpan& span,
                                                            std::array<std::int64_t, 2> center,
                                                            std::array<std::size_t, 2> axes);

// The span's circle when it is an arc with denominator "1", numerators of at most 10^12 in
// magnitude (an optional sign, digits) and a whole radius of 20000 to 2·10^12 half nm.
[[nodiscard]] std::optional<IntegerCircle> integer_arc_circle(const curves::ResolvedSpan& span);

// True for a ring a profile contour could express: a whole-nanometre polygon (or no spans), a
// circle of integer arcs about one centre, or an axis-parallel straight slot.
[[nodiscard]] bool ring_is_plain(std::span<const curves::ResolvedSpan> ring);

// ---------------------------------------------------------------------------------------------
// The operation

// validate_boundary, then admission: refused when every ring is plain or no span is an arc.
[[nodiscard]] std::expected<curves::ResolvedSection, CurvePrismError> resolve_prism_rings(
    const curves::Boundary& boundary);

// Measures and samples a validated boundary; the two digests are left empty.
[[nodiscard]] std::expected<CurvePrismSection, PreparationError> prepare_curve_prism(
    const curves::ResolvedSection& section);

// Admission, preparation and both digests.
[[nodiscard]] std::expected<CurvePrismSection, CurvePrismError> compute_curve_prism(
    const curves::Boundary& boundary);

// compute_curve_prism with every failure as `bounds`.
[[nodiscard]] std::expected<CurvePrismSection, profiles::JobError> run_curve_prism(
    const curves::Boundary& boundary);

// The reply of a capped section: `invalid_output` unless the triangles are a valid cap.
[[nodiscard]] std::expected<PrismMesh, profiles::JobError> curve_prism_output(
    const CurvePrismSection& section, std::vector<profiles::Triangle> triangles);

// Recomputes the section and compares the reply: `bounds` when the boundary fails, else
// `invalid_output` at the first digest, size, range, index, count or cap rule that fails.
[[nodiscard]] std::optional<profiles::JobError> check_curve_prism_output(
    const PrismMesh& reply, const curves::Boundary& boundary);

// Codes of verify_curve_prism_reply.
inline constexpr std::uint8_t kReplySectionDigest = 0;
inline constexpr std::uint8_t kReplyMeasurementDigest = 1;
inline constexpr std::uint8_t kReplyShape = 2;
inline constexpr std::uint8_t kReplyAgrees = 255;

// The digests, then the section's size, range and index rules and the reply's triangle count;
// no triangle is read.
[[nodiscard]] std::uint8_t verify_curve_prism_reply(const CurvePrismSection& section,
                                                    const PrismMesh& reply);
// verify_curve_prism_reply, then the cap check of the triangles (2 when it fails).
[[nodiscard]] std::uint8_t check_curve_prism_reply_triangles(const CurvePrismSection& section,
                                                             const PrismMesh& reply);

// Extrudes the section with the cap; the failure of extrude_section_mesh is passed on.
[[nodiscard]] std::expected<CurvedPrismMesh, profiles::JobError> extrude_curved_section(
    const CurvePrismSection& section, std::vector<profiles::Triangle> triangles);
// verify_curve_prism_reply (its code unless 255), then the extrusion (2 when it fails).
[[nodiscard]] std::expected<CurvedPrismMesh, std::uint8_t> extrusion_from_curve_prism_reply(
    const CurvePrismSection& section, const PrismMesh& reply);
// The output check's recomputation and reply rules, then the extrusion: `bounds` or
// `invalid_output`.
[[nodiscard]] std::expected<CurvedPrismMesh, profiles::JobError> extrude_curve_prism_reply(
    const PrismMesh& reply, const curves::Boundary& boundary);

// The canonical boundary of a region, kept only when compute_curve_prism accepts it.
[[nodiscard]] std::expected<curves::Boundary, CurvePrismError> boundary_from_region_checked(
    const curves::Region& region, std::int64_t depth_nm);

}  // namespace hv::solids
