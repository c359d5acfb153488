// Bytes as a search reply of the parts client: a refusal is UnexpectedOutput; an accepted
// catalogue holds checked records with distinct keys, each read again from its own line.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/library/part_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = read_catalog_reply(text);
  if (!records) {
    HV_CHECK(std::holds_alternative<PartsClientError::UnexpectedOutput>(records.error()),
             "a refused reply is unexpected output");
    return 0;
  }
  std::set<PartKey> keys;
  std::size_t next = 0;
  for (const std::string_view line : reply_lines(text)) {
    if (line.empty()) continue;
    HV_CHECK(next < records->size(), "every non-empty line gives a record");
    const PartRecord& record = (*records)[next++];
    HV_CHECK(check_part_record(record).has_value(), "every record passes the checks");
    HV_CHECK(keys.insert(record_key(record)).second, "the keys are distinct");
    const auto again = parse_part_record(line);
    HV_CHECK(again.has_value() && *again == record, "a line reads the same record again");
  }
  HV_CHECK(next == records->size(), "every record comes from a line");
  return 0;
}
