// Feeds arbitrary bytes to the canonical boundary reader. Beyond not crashing, two properties
// must hold: a text the free reader accepts writes to a text that reads back to the same record,
// and a text the canonical reader accepts is exactly what the canonical writer writes for it.
// Accepted sections are also sampled and measured.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "curves/resolved.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::curves;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto boundary = deserialize_boundary(text)) {
    const auto written = write_boundary(*boundary);
    HV_CHECK(written.has_value(), "boundary writer");
    const auto again = deserialize_boundary(*written);
    HV_CHECK(again.has_value() && *again == *boundary, "boundary text round trip");
  }

  const auto parsed = parse_boundary_json(text);
  if (!parsed) return 0;
  const auto canonical = boundary_json(parsed->boundary);
  HV_CHECK(canonical.has_value() && *canonical == text, "canonical boundary text");
  (void)sample_section_points(parsed->section);
  (void)measure_section(parsed->section);
  return 0;
}
