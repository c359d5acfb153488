// Bytes as a worker reply. The one-pass reading and the held reading must give the same reply
// or the same refusal with the same position; a reply that reads must write back to a text that
// reads as the same reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compute/jobs/job.hpp"
#include "compute/jobs/testing/reply_testing.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto one_pass = hv::jobs::read_reply(text);
  const auto held = hv::jobs::read_reply_held(text);
  HV_CHECK(one_pass.has_value() == held.has_value(), "both readings agree on reading");
  if (!one_pass) {
    HV_CHECK(one_pass.error() == held.error(), "both readings refuse alike");
    return 0;
  }
  HV_CHECK(*one_pass == *held, "both readings give the same reply");
  if (!hv::jobs::internal::writes_back(*one_pass)) return 0;
  const std::string written = hv::jobs::write_reply(*one_pass);
  const auto back = hv::jobs::read_reply(written);
  HV_CHECK(back.has_value() && *back == *one_pass, "a written reply reads back the same");
  return 0;
}
