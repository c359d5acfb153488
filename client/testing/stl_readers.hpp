// Tests only: what the exchange-file tests share to hand bytes to an outside reader and read its
// report: one value of admesh's report and its verdict.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace hv::client::testing
