// Bytes as typed text for both millimetre parsers, the coordinate limits taken from the first
// sixteen bytes. Every answer must be a value within its limits or one of the listed refusals
// with its sentence, and an accepted length must read back from its own text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/ui/units.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int64_t limits[2] = {-1'000'000'000'000, 1'000'000'000'000};
  if (size >= sizeof limits) {
    std::memcpy(limits, data, sizeof limits);
    data += sizeof limits;
    size -= sizeof limits;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto length = hv::ui::parse_length_mm(text);
  if (length) {
    HV_CHECK(length->nm >= hv::ui::kMinLengthNm && length->nm <= hv::ui::kMaxLengthNm,
             "an accepted length lies within its limits");
    HV_CHECK(hv::ui::parse_length_mm(hv::ui::length_mm_text(length->nm)) == *length,
             "an accepted length reads back from its text");
  } else {
    HV_CHECK(length.error().kind <= hv::ui::LengthInputErrorKind::too_precise,
             "a length refusal is one of the listed kinds");
    HV_CHECK(!hv::ui::length_input_error_text(length.error()).empty(), "a refusal has a sentence");
  }

  const auto coordinate = hv::ui::parse_coordinate_mm(text, limits[0], limits[1], "the limit");
  if (coordinate) {
    HV_CHECK(*coordinate >= limits[0] && *coordinate <= limits[1],
             "an accepted coordinate lies within its limits");
  } else {
    HV_CHECK(coordinate.error().kind <= hv::ui::CoordinateInputErrorKind::out_of_range,
             "a coordinate refusal is one of the listed kinds");
    HV_CHECK(!hv::ui::coordinate_input_error_text(coordinate.error()).empty(),
             "a refusal has a sentence");
  }
  return 0;
}
