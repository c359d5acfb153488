// Feeds arbitrary bytes to the four whole-file readers of the project records (the current and
// the legacy "project.json", the model file and the packet file) and checks what an accepted
// file must satisfy: its record written compact reads back equal and writes the same bytes again,
// and written pretty reads back equal too.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/records/model.hpp"
#include "project/records/packet.hpp"
#include "project/records/project_file.hpp"

namespace {

template <class T>
void check_round_trip(const std::expected<T, hv::platform::JsonError>& read) {
  using namespace hv::platform;
  if (!read) return;
  const std::string compact = write_json_compact(*read);
  const auto again = read_json<T>(compact);
  HV_CHECK(again.has_value() && *again == *read, "a written record reads back equal");
  HV_CHECK(write_json_compact(*again) == compact, "a record writes the same bytes again");
  const auto pretty = read_json<T>(write_json_pretty(*read));
  HV_CHECK(pretty.has_value() && *pretty == *read, "a pretty record reads back equal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::records;
  const std::span<const std::uint8_t> bytes(data, size);
  check_round_trip(parse_current_envelope(bytes));
  check_round_trip(parse_legacy_envelope(bytes));
  check_round_trip(parse_model_file(bytes));
  check_round_trip(deserialize_packet(bytes));
  return 0;
}
