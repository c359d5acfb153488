// Bytes as what a worker answers. The first byte chooses the reading: even, a job's reply; odd,
// a capabilities document probed as "w1". A reply that reads must write back to a text that
// reads as the same reply; an accepted document yields a record that names "w1" on cpu.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/capabilities.hpp"
#include "client/reply_reader.hpp"
#include "compute/jobs/testing/reply_testing.hpp"
#include "platform/check.hpp"

namespace {

void reply(std::string_view text) {
  const auto read = hv::client::read_reply(text);
  if (!read) {
    HV_CHECK(read.error().kind == hv::client::WorkerErrorKind::invalid_message,
             "a refused reply is an invalid message");
    return;
  }
  if (!hv::jobs::internal::writes_back(*read)) return;
  const auto back = hv::client::read_reply(hv::jobs::write_reply(*read));
  HV_CHECK(back.has_value() && *back == *read, "a written reply reads back the same");
}

void capabilities(std::string_view text) {
  const auto document = hv::client::read_capabilities(text);
  if (!document) return;
  const auto accepted = hv::client::accept_capabilities(*document, "w1");
  if (!accepted) {
    HV_CHECK(accepted.error().kind == hv::client::WorkerErrorKind::protocol,
             "acceptance refuses with a protocol error only");
    return;
  }
  HV_CHECK(accepted->target.worker == "w1" && accepted->target.backend == hv::jobs::Backend::cpu,
           "an accepted probe names the worker asked, on cpu");
  HV_CHECK(accepted->curve_prism <= 5 || accepted->curve_prism == hv::client::kCurvePrismServed,
           "a curve prism verdict is a test number or served");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    reply(text);
  } else {
    capabilities(text);
  }
  return 0;
}
