// Any bytes are a query: the results are distinct ids 0 to 45 whose scores never decrease.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "platform/check.hpp"
#include "workbench/shell/command_search.hpp"

// Searches with one fuzzer input and stops at the first broken rule through HV_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The view carries its own length, so zero bytes inside the input are part of the query.
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  const auto results = hv::shell::search_command_results(query);
  std::set<hv::shell::CommandId> seen;
  // Starting at zero also rules out a negative first score.
  int last = 0;
  for (const auto& result : results) {
    HV_CHECK(result.id < hv::shell::kCommandCount, "a result is a command id");
    HV_CHECK(seen.insert(result.id).second, "a command is found once");
    HV_CHECK(result.score >= last && result.score <= 4, "scores never decrease");
    last = result.score;
  }
  HV_CHECK(hv::shell::search_commands(query).size() == results.size(), "the ids match the results");
  return 0;
}
