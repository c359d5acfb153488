// The binary STL file of a checked plate mesh, in millimetres: an 80-byte header naming the
// bore's error bound, the triangle count, then 50 bytes per triangle (unit normal, three corners,
// a zero attribute word), every number little-endian.
//
// write_binary_stl and stl_triangle_corners fail with profiles::JobError::invalid_output: a
// triangle whose normal has zero or non-finite length (collinear corners, or two corners equal
// once rounded to 32-bit floats), or an index outside the vertex list. A failed write gives no
// bytes at all.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "compute/profiles/failure.hpp"
#include "compute/profiles/point.hpp"
#include "compute/solids/plate.hpp"

namespace hv::client {

// The first 13 characters of every header; never "solid", so no reader takes the file for text.
inline constexpr std::string_view kStlProductId = "halvermoss.io";
inline constexpr std::size_t kStlHeaderBytes = 80;
inline constexpr std::size_t kStlTriangleBytes = 50;

// The radial error bound the header names for a bore error: the error plus 22, in 64 bits so
// that the largest error does not wrap.
[[nodiscard]] constexpr std::uint64_t bore_error_bound_nm(std::uint32_t bore_error_nm) noexcept {
  return std::uint64_t{bore_error_nm} + 22;
}

// "halvermoss.io | mm | uncut" without a bore (error 0), else
// "halvermoss.io | mm | polygonal bore radial error <= {bound} nm".
[[nodiscard]] std::string stl_header_text(std::uint32_t bore_error_nm);

// "halvermoss.io | mm | chord error <= {chord_error_nm} nm": the header of an extruded part's
// mesh, naming the largest distance of its faceted circles and arcs from the exact solid.
[[nodiscard]] std::string stl_chord_header_text(std::uint32_t chord_error_nm);

// The triangle's corners in index order, x, y, z each: the picometre value as a double divided
// by 1e9 and rounded to the nearest 32-bit float (millimetres).
[[nodiscard]] std::expected<std::array<float, 9>, profiles::JobError> stl_triangle_corners(
    const profiles::Triangle& triangle, const solids::Mesh& mesh);

// The whole file, built in one buffer of exactly 84 + 50 × triangles bytes, its header
// stl_header_text of the mesh's bore error.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, profiles::JobError> write_binary_stl(
    const solids::Mesh& mesh);
// The same with `header` (its first 80 bytes, padded with zero bytes) in place of the bore's.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, profiles::JobError> write_binary_stl(
    const solids::Mesh& mesh, std::string_view header);

}  // namespace hv::client
