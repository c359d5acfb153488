// Tests only: what the exchange-file tests share to hand bytes to an outside reader and read its
// report: one value of admesh's report and its verdict, and the volume a binary STL's own
// triangles enclose, to hold admesh's figure against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace hv::client::testing {

// The value admesh prints after "<label> :" or "<label> =" (its report pads the label with
// blanks), up to a blank, a comma or the line's end; "" when the label is not there.
inline std::string admesh_value(const std::string& report, const std::string& label) {
  std::size_t at = 0;
  while ((at = report.find(label, at)) != std::string::npos) {
    std::size_t i = at + label.size();
    while (i < report.size() && report[i] == ' ') ++i;
    if (i < report.size() && (report[i] == ':' || report[i] == '=')) {
      ++i;
      while (i < report.size() && report[i] == ' ') ++i;
      const std::size_t end = report.find_first_of(" ,\n", i);
      return report.substr(i, end - i);
    }
    at = i;
  }
  return "";
}

// admesh found the mesh closed and consistent: nothing disconnected or degenerate, nothing it had
// to fix, remove, add or reverse.
inline void expect_admesh_no_repairs(const std::string& report) {
  for (const char* label :
       {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets removed",
        "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"}) {
    EXPECT_EQ(admesh_value(report, label), "0") << label << "\n" << report;
  }
}

// The signed volume the binary STL's triangles enclose, in the file's units cubed; the
// triangles a short file does not hold whole are left out.
inline double stl_volume(const std::string& stl) {
  if (stl.size() < 84) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, stl.data() + 80, 4);
  double volume = 0;
  for (std::uint32_t t = 0; t < count && 84 + 50 * (std::size_t{t} + 1) <= stl.size(); ++t) {
    float f[12];
    std::memcpy(f, stl.data() + 84 + 50 * std::size_t{t}, sizeof f);
    const double ax = f[3], ay = f[4], az = f[5], bx = f[6], by = f[7], bz = f[8], cx = f[9],
                 cy = f[10], cz = f[11];
    volume += (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6;
  }
  return volume;
}

}  // namespace hv::client::testing
