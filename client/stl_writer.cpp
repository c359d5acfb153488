/*
 * Turns a triangle mesh in integer picometres into the bytes of a binary STL file. The header and
 * count are laid down first; then each triangle's corners are rounded to floats, its normal is
 * computed from those floats, and one record is appended. The first bad triangle ends the write,
 * and the partly filled buffer is dropped with the error.
 */
#include "client/stl_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace hv::client {
namespace {

// Two roundings, in this order: the quotient to a double, then that double to a float.
float millimetres(std::int64_t picometres) {
  // 1 mm is 10^9 pm, so 500000000 gives 0.5. The conversion to double is exact up to 2^53 pm,
  // about 9 km.
  return static_cast<float>(static_cast<double>(picometres) / 1e9);
}

// Shifts fix the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01. `at` needs
// four writable bytes.
void put_u32(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
  at[2] = static_cast<std::uint8_t>(value >> 16);
  at[3] = static_cast<std::uint8_t>(value >> 24);
}

void put_f32(std::uint8_t* at, float value) { put_u32(at, std::bit_cast<std::uint32_t>(value)); }

}  // namespace

std::string stl_header_text(std::uint32_t bore_error_nm) {
  if (bore_error_nm == 0) return fmt::format("{} | mm | uncut", kStlProductId);
  return fmt::format("{} | mm | polygonal bore radial error <= {} nm", kStlProductId,
                     bore_error_bound_nm(bore_error_nm));
}

std::string stl_chord_header_text(std::uint32_t chord_error_nm) {
  return fmt::format("{} | mm | chord error <= {} nm", kStlProductId, chord_error_nm);
}

std::expected<std::array<float, 9>, profiles::JobError> stl_triangle_corners(
    const profiles::Triangle& triangle, const solids::Mesh& mesh) {
  std::array<float, 9> corners{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Checked before the element is read; with 3 vertices, index 3 is already outside.
    if (triangle[i] >= mesh.vertices_pm.size()) {
      return std::unexpected(profiles::JobError::invalid_output);
    }
    const profiles::Point3& v = mesh.vertices_pm[triangle[i]];
    corners[3 * i] = millimetres(v.x);
    corners[3 * i + 1] = millimetres(v.y);
    corners[3 * i + 2] = millimetres(v.z);
  }
  return corners;
}

std::expected<std::vector<std::uint8_t>, profiles::JobError> write_binary_stl(
    const solids::Mesh& mesh) {
  return write_binary_stl(mesh, stl_header_text(mesh.bore_error_nm));
}

std::expected<std::vector<std::uint8_t>, profiles::JobError> write_binary_stl(
    const solids::Mesh& mesh, std::string_view header) {
  // A plate mesh has at most 65536 vertices; its triangle count fits the 32-bit field.
  const std::size_t count = mesh.triangles.size();
  std::vector<std::uint8_t> out;
  out.reserve(kStlHeaderBytes + 4 + kStlTriangleBytes * count);

  const std::size_t text = std::min(header.size(), kStlHeaderBytes);
  out.insert(out.end(), header.begin(), header.begin() + static_cast<std::ptrdiff_t>(text));
  // Zero-fills the rest of the header and makes room for the count, which put_u32 then writes in
  // place. A 26-byte text is followed by 54 zero bytes up to offset 80.
  out.resize(kStlHeaderBytes + 4);
  put_u32(out.data() + kStlHeaderBytes, static_cast<std::uint32_t>(count));

  for (const profiles::Triangle& triangle : mesh.triangles) {
    const auto corners = stl_triangle_corners(triangle, mesh);
    if (!corners) return std::unexpected(corners.error());
    const std::array<float, 9>& c = *corners;
    // The edges come from the rounded floats, so the normal belongs to the corners as written.
    // Corners at 10^18 and 10^18 + 1 pm round to the same float and give a zero edge.
    const double ax = double{c[3]} - double{c[0]};
    const double ay = double{c[4]} - double{c[1]};
    const double az = double{c[5]} - double{c[2]};
    const double bx = double{c[6]} - double{c[0]};
    const double by = double{c[7]} - double{c[1]};
    const double bz = double{c[8]} - double{c[2]};
    // The cross product of the two edges follows the winding: (0,0,0), (1,0,0), (0,1,0) gives +z,
    // and swapping the last two corners gives -z.
    const double nx = ay * bz - az * by;
    const double ny = az * bx - ax * bz;
    const double nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The negated comparison also catches NaN, which `length <= 0` would let through; isfinite
    // catches infinity.
    if (!(length > 0) || !std::isfinite(length)) {
      return std::unexpected(profiles::JobError::invalid_output);
    }
    // Each record is built whole and appended once, within the capacity reserved above.
    std::array<std::uint8_t, kStlTriangleBytes> record{};
    put_f32(record.data(), static_cast<float>(nx / length));
    put_f32(record.data() + 4, static_cast<float>(ny / length));
    put_f32(record.data() + 8, static_cast<float>(nz / length));
    // The corners fill bytes 12 to 47; bytes 48 and 49, the attribute word, keep the zeros of the
    // initializer.
    for (std::size_t k = 0; k < 9; ++k) put_f32(record.data() + 12 + 4 * k, c[k]);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

}  // namespace hv::client
