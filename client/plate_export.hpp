// The exchange files of a plate mesh, built in memory: the binary STL of the mesh (stl_writer),
// the DXF drawing of the plate's outline and bore (release AC1015, millimetres, model space,
// layer "0") and the mesh's digest.
//
// export_plate_mesh fails with a WorkerError, the first of: protocol with validate_job's kind
// (an invalid job); protocol with unsupported (an operation other than plate_mesh); mismatch (a
// result whose stamp copy is not the job's stamp); protocol with stale (a result for a job that
// is not the pending one); the result's own error, unchanged; protocol with the slot's kind for
// an output it refuses (invalid_output for one that is not this plate's mesh); protocol with
// plate_dimensions_nm's kind; protocol with invalid_output for a triangle the STL cannot hold
// (an index past the vertex list, no usable normal). write_plate_dxf cannot fail.
//
// write_profile_dxf draws any outline of lines, arcs and circles in the same format (one layout,
// the entities from handle 17 on); profile_dxf_entities, profile_v2_dxf_entities and
// boundary_dxf_entities give those of the extruded profiles and of a curve prism's section.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "client/compute_worker.hpp"
#include "client/worker_error.hpp"
#include "compute/jobs/job.hpp"
#include "compute/jobs/job_slot.hpp"
#include "compute/profiles/point.hpp"
#include "compute/profiles/profile.hpp"
#include "curves/resolved_format.hpp"

namespace hv::client {

struct PlateExport {
  std::string mesh_digest;        // plate_mesh_digest of the mesh, 64 lower-case hex digits
  std::string dxf;                // write_plate_dxf of the plate's width, height and hole
  std::vector<std::uint8_t> stl;  // write_binary_stl of the mesh
  std::uint32_t has_bore = 0;     // 1 when the plate's hole diameter in nanometres is not 0
  // The bore's radial error bound that the STL header names: the mesh's bore_error_nm + 22,
  // formed in 64 bits so that it never wraps.
  std::uint64_t bore_bound_nm = 0;
  friend bool operator==(const PlateExport&, const PlateExport&) = default;
};

// Checks that `result` answers `job` (the job sent) and takes its mesh through `slot` (which
// decode_worker_reply compares the result with, and which rebuilds and compares the mesh), then
// builds the two files. The slot changes as decode_worker_reply changes it; nothing else does.
[[nodiscard]] std::expected<PlateExport, WorkerError> export_plate_mesh(const jobs::Job& job,
                                                                        const WorkerResult& result,
                                                                        jobs::JobSlot& slot);

// The drawing of a width × height plate with its corner at the origin and, when hole_nm is not
// 0, its bore of that diameter about the centre: CRLF lines, group codes right-aligned in three
// characters, lengths in millimetres with exactly seven decimals formed by integer arithmetic.
[[nodiscard]] std::string write_plate_dxf(std::uint32_t width_nm, std::uint32_t height_nm,
                                          std::uint32_t hole_nm);

// The entities of a drawing on the XY plane. Line ends are in half nanometres; the centres and
// radii of circles and arcs, and arc angles, are decimals as they are written.
struct DxfLine {
  profiles::Point2 start_twice_nm;
  profiles::Point2 end_twice_nm;
  friend bool operator==(const DxfLine&, const DxfLine&) = default;
};
// The value units · 10^-decimals (millimetres or degrees), written with exactly `decimals`
// decimals.
struct DxfDecimal {
  std::int64_t units = 0;
  std::uint8_t decimals = 7;
  friend bool operator==(const DxfDecimal&, const DxfDecimal&) = default;
};
// A length in half nanometres as a decimal of seven places (exact: half a nanometre is five in
// the seventh decimal).
[[nodiscard]] DxfDecimal half_nm_decimal(std::int64_t twice_nm);
// Counter-clockwise from the start angle to the end angle, in degrees from +x (0 to 360).
struct DxfArc {
  std::array<DxfDecimal, 2> center;
  DxfDecimal radius;
  DxfDecimal start_deg;
  DxfDecimal end_deg;
  friend bool operator==(const DxfArc&, const DxfArc&) = default;
};
struct DxfCircle {
  std::array<DxfDecimal, 2> center;
  DxfDecimal radius;
  friend bool operator==(const DxfCircle&, const DxfCircle&) = default;
};
using DxfEntity = std::variant<DxfLine, DxfArc, DxfCircle>;

// The circle of that centre and radius in half nanometres.
[[nodiscard]] DxfCircle dxf_circle(profiles::Point2 center_twice_nm, std::int64_t radius_twice_nm);

// The drawing of `entities` in their order, in write_plate_dxf's format: LINE, ARC and CIRCLE
// entities on layer "0", each number with the decimals it carries.
[[nodiscard]] std::string write_profile_dxf(std::span<const DxfEntity> entities);

// The outline, then each hole in order: a polygon as one line per edge from its first vertex, a
// circle as one circle.
[[nodiscard]] std::vector<DxfEntity> profile_dxf_entities(const profiles::Profile& profile);

// The same for a version 2 profile; a wire slot is its lower (or right) side, the arc of its
// second end, its other side and the arc of its first end, from the first end's side on.
[[nodiscard]] std::vector<DxfEntity> profile_v2_dxf_entities(const profiles::ProfileV2& profile);

// The rings of a resolved boundary, outline first: a ring of arcs about one centre as one
// circle, else one line or arc per span in ring order, each arc counter-clockwise (a clockwise
// span is drawn from its end to its start). Fails with a sentence for an arc centre whose texts
// are not decimal integers or whose denominator is 0; nothing else is checked.
[[nodiscard]] std::expected<std::vector<DxfEntity>, std::string> boundary_dxf_entities(
    const curves::Boundary& boundary);

}  // namespace hv::client
