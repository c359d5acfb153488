// Bytes as a typed dimension: a refusal is one of the five kinds with its sentence; an accepted
// value lies within 1 µm to 1000000 mm and reads back from its own text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/ui/micrometre_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::ui;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = parse_mm_to_um(text);
  if (!value) {
    HV_CHECK(value.error() <= MicrometreTextError::too_large, "a refusal is one of the five kinds");
    HV_CHECK(!micrometre_text_error_text(value.error()).empty(), "a refusal has a sentence");
    return 0;
  }
  HV_CHECK(*value >= 1 && *value <= kMaxDimensionUm, "an accepted value lies within the range");
  const auto back = parse_mm_to_um(format_um_as_mm(*value));
  HV_CHECK(back.has_value() && *back == *value, "an accepted value reads back from its text");
  return 0;
}
