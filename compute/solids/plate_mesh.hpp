// The indexed plate mesh ("indexed-pm-v1"): a box in integer picometres with an optional
// polygonal bore through its middle, the check of a reported mesh against the rebuilt one, and
// the mesh's digest.
//
// The bore is sampled from the bisected quarter-circle directions with a fixed chord rule, so
// every program builds bit-identical meshes. run_plate_mesh and check_plate_mesh_output fail
// only through plate_dimensions_nm (base_bounds, hole_bounds, bounds); a reported mesh that
// differs in anything gives invalid_output. build_plate_mesh and the digest cannot fail.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "compute/profiles/failure.hpp"
#include "compute/solids/plate.hpp"

namespace hv::solids {

// The bore's segment count (0 without a bore) and the bound on its radial error.
struct ChordRule {
  std::uint32_t segments = 0;
  std::uint32_t bore_error_nm = 0;
};

// n = 32, doubled while 5·D > 9998·n²; the error is ceil(5·D / (2·n²)) + 1.
[[nodiscard]] ChordRule bore_chord_rule(std::uint32_t bore_nm) noexcept;

// The box 0..width × 0..height × 0..depth (nanometres, written in picometres) with a bore of
// diameter bore_nm about its centre, 0 for none: 8 vertices and 12 triangles, or 2n + 8 and
// 4n + 16 with n bore segments.
[[nodiscard]] Mesh build_plate_mesh(std::uint64_t width_nm, std::uint64_t height_nm,
                                    std::uint64_t depth_nm, std::uint32_t bore_nm);

// The mesh of the plate's sizes in whole nanometres; a suppressed hole is not bored.
[[nodiscard]] std::expected<Mesh, profiles::JobError> run_plate_mesh(const Plate& plate);

// None when `mesh` equals the rebuilt mesh exactly.
[[nodiscard]] std::optional<profiles::JobError> check_plate_mesh_output(const Plate& plate,
                                                                        const Mesh& mesh);

// SHA-256 over "indexed-pm-v1", the bore error (u32), the vertex count (u64), the vertices (three
// i64 each) and the triangles (three u16 each), all little-endian, as lower-case hexadecimal.
[[nodiscard]] std::string plate_mesh_digest(const Mesh& mesh);

}  // namespace hv::solids
