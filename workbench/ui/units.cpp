#include "workbench/ui/units.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <string_view>

namespace hv::ui {

std::string format_nm_exact(std::int64_t nm) {
  // The magnitude as unsigned, so the most negative value has one too.
  const std::uint64_t magnitude =
      nm < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(nm) : static_cast<std::uint64_t>(nm);
  const std::uint64_t per_mm = static_cast<std::uint64_t>(kNmPerMm);
  std::string text = fmt::format("{}{}", nm < 0 ? "-" : "", magnitude / per_mm);
  const std::uint64_t rest = magnitude % per_mm;
  if (rest != 0) {
    std::string decimals = fmt::format("{:06}", rest);
    while (decimals.back() == '0') {
      decimals.pop_back();
    }
    text += '.';
    text += decimals;
  }
  return text;
}

std::string format_mm(std::int64_t nm) {
  // Taken apart from the exact text, so the two agree except for the grouping.
  const std::string exact = format_nm_exact(nm);
  std::string_view rest = exact;
  std::string text;
  if (rest.starts_with('-')) {
    text += '-';
    rest.remove_prefix(1);
  }
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i != 0 && (whole.size() - i) % 3 == 0) {
      text += ',';
    }
    text += whole[i];
  }
  if (point != std::string_view::npos) {
    text += rest.substr(point);
  }
  return text;
}

std::string format_point_mm(std::int64_t x_nm, std::int64_t y_nm) {
  return fmt::format("({}, {}) mm", format_nm_exact(x_nm), format_nm_exact(y_nm));
}

}  // namespace hv::ui
