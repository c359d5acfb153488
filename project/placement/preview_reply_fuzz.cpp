// Feeds arbitrary bytes as the reply of one fixed batch (a block, a plate and a pin) to
// `accept_preview_reply`, on a table freshly issued for each input; the input's first byte,
// when it is 0, is replaced by the batch's own reply with the rest of the input overwriting
// its start, so that inputs reach the checks past the length and the issue id. No input may
// abort, only the batch's own reply is accepted, and the table never exceeds its reservation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/check.hpp"
#include "platform/random.hpp"
#include "project/placement/preview_surfaces.hpp"
#include "project/placement/testing/preview_testing.hpp"

namespace {

using namespace hv::records;
using namespace hv::placement;

const Placement& fixed_placement() {
  static const Placement placement =
      hv::placement::internal::place_parts({{"B", Shape::Block{1000, 2000, 3000}},
                                            {"L", Shape::Plate{10000, 10000, 2000, 6500}},
                                            {"P", Shape::Pin{6000, 20000}}});
  return placement;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SurfaceTable table;
  hv::platform::ScriptedRandom random(std::vector<std::uint8_t>(16, 0x42));
  const auto batches = issue_preview_batch(table, fixed_placement(), random);
  HV_CHECK(batches.has_value() && batches->size() == 1, "the fixed placement issues one batch");
  const PreviewBatch& batch = (*batches)[0];
  const auto own = build_preview_reply(batch);
  HV_CHECK(own.has_value(), "the fixed batch builds its reply");
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> reply(input.begin(), input.end());
  if (!input.empty() && input[0] == 0) {
    reply = *own;
    std::copy_n(input.begin() + 1, std::min(size - 1, reply.size()), reply.begin());
  }
  const bool genuine = *own == reply;
  const auto accepted = accept_preview_reply(table, batch, reply);
  HV_CHECK(accepted.has_value() == genuine, "only the batch's own reply is accepted");
  if (accepted) HV_CHECK(*accepted == 3, "the reply stores the three surfaces");
  HV_CHECK(surface_table_bytes(table) <= kSurfaceTableLimit, "the reservation holds");
  const auto again = accept_preview_reply(table, batch, reply);
  HV_CHECK(!again.has_value(), "a consumed batch is refused");
  HV_CHECK(surface_table_bytes(table) <= kSurfaceTableLimit, "the reservation holds");
  return 0;
}
