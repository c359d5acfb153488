// Feeds arbitrary bytes to the fixture reader. A text it accepts must write back to canonical
// text that reads as the same fixture and region and is a fixed point of the writer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "curves/fixture.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::curves;
  const auto read = read_fixture(std::span<const std::uint8_t>(data, size));
  if (!read) return 0;
  const auto text = write_fixture(read->fixture);
  HV_CHECK(text.has_value(), "a fixture that was read can be written");
  const auto again = read_fixture(*text);
  HV_CHECK(again.has_value(), "written text reads back");
  HV_CHECK(again->region == read->region, "written text reads as the same region");
  const auto twice = write_fixture(again->fixture);
  HV_CHECK(twice.has_value() && *twice == *text, "canonical text is a fixed point");
  return 0;
}
