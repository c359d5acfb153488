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
// the entities from handle 17 on); profile_dxf_entities gives those of an extruded profile.
#pragma once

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

// The entities of a drawing on the XY plane, in half nanometres.
struct DxfLine {
  profiles::Point2 start_twice_nm;
  profiles::Point2 end_twice_nm;
  friend bool operator==(const DxfLine&, const DxfLine&) = default;
};
// Counter-clockwise from the start angle to the end angle, in degrees from +x (0 to 360).
struct DxfArc {
  profiles::Point2 center_twice_nm;
  std::int64_t radius_twice_nm = 0;
  double start_deg = 0;
  double end_deg = 0;
  friend bool operator==(const DxfArc&, const DxfArc&) = default;
};
struct DxfCircle {
  profiles::Point2 center_twice_nm;
  std::int64_t radius_twice_nm = 0;
  friend bool operator==(const DxfCircle&, const DxfCircle&) = default;
};
using DxfEntity = std::variant<DxfLine, DxfArc, DxfCircle>;

// The drawing of `entities` in their order, in write_plate_dxf's format: LINE, ARC and CIRCLE
// entities on layer "0", lengths with seven exact decimals, arc angles with seven decimals.
[[nodiscard]] std::string write_profile_dxf(std::span<const DxfEntity> entities);

// The outline, then each hole in order: a polygon as one line per edge from its first vertex, a
// circle as one circle.
[[nodiscard]] std::vector<DxfEntity> profile_dxf_entities(const profiles::Profile& profile);

}  // namespace hv::client
