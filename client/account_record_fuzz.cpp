// Bytes as an account compute-access record: parse_compute_access_record must refuse them with
// a text or accept them, and an accepted record written again must read back equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/account_store.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto record = hv::client::parse_compute_access_record(bytes);
  if (!record) {
    HV_CHECK(!record.error().empty(), "every refusal of an account record has its text");
    return 0;
  }
  const std::string written = hv::client::write_compute_access_record(*record);
  const auto again = hv::client::parse_compute_access_record(written);
  HV_CHECK(again.has_value() && *again == *record, "an accepted record written again reads equal");
  HV_CHECK(hv::client::write_compute_access_record(*again) == written,
           "a written record is written again byte for byte");
  return 0;
}
