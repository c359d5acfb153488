// Bytes as a tagged operation or output payload of the solid operations, read from the held
// content of its "kind" object as the operation or output hands it over. Every payload that
// reads must be written by its own writer to a text that reads as the same record and writes
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "compute/solids/testing/payload_testing.hpp"
#include "platform/check.hpp"
#include "platform/json_record.hpp"

namespace {

template <class Carrier>
const auto& base(const Carrier& c) {
  return static_cast<const typename Carrier::variant&>(c);
}

template <class Carrier>
void round_trip(std::span<const std::uint8_t> bytes) {
  auto read = hv::platform::read_json<Carrier>(bytes);
  if (!read) return;
  const std::string written = hv::solids::internal::write_payload(*read);
  auto back = hv::platform::read_json<Carrier>(written);
  HV_CHECK(back.has_value(), "a written payload reads back");
  HV_CHECK(base(*back) == base(*read), "a written payload reads back the same");
  HV_CHECK(hv::solids::internal::write_payload(*back) == written,
           "a payload read back writes the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  round_trip<hv::solids::internal::TestOperation>(bytes);
  round_trip<hv::solids::internal::TestOutput>(bytes);
  return 0;
}
