// Reads arbitrary bytes as "project.json" through the store's twin file layer: every outcome is
// a verified state or one project error. A state that loads must save and load again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/check.hpp"
#include "platform/json_record.hpp"
#include "project/records/digest.hpp"
#include "project/records/journal.hpp"
#include "project/workflow/store.hpp"
#include "project/workflow/testing/store_testing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::records;
  using namespace hv::workflow;
  hv::workflow::internal::TwinFiles twin;
  twin.served = std::string(reinterpret_cast<const char*>(data), size);
  ProjectStore store("/nonexistent-fuzz-folder", twin);
  const auto state = store.read_state();
  if (!state) {
    (void)state.error().message();
    return 0;
  }
  HV_CHECK(verify_state(*state).has_value(), "a loaded state verifies");
  State again = *state;
  again.from_legacy = false;
  twin.served = hv::platform::write_json_compact(Envelope{state_digest(again), again});
  const auto reread = store.read_state();
  HV_CHECK(reread.has_value() && *reread == again, "a loaded state saves and loads unchanged");
  return 0;
}
