// Bytes as a worker reply. The one-pass reading and the held reading must give the same reply
// or the same refusal with the same position; a reply that reads must write back to a text that
// reads as the same reply.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "compute/job.hpp"
#include "platform/check.hpp"

namespace {

// A preview output whose 32-bit floats overflowed to infinity is written with null.
bool finite(const hv::compute::Reply& reply) {
  const auto* output = std::get_if<hv::compute::Output>(&reply.outcome);
  if (output == nullptr) return true;
  const auto* preview = std::get_if<13>(output);
  if (preview == nullptr) return true;
  for (const auto& p : preview->points_mm) {
    for (const float v : p) {
      if (!std::isfinite(v)) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto one_pass = hv::compute::read_reply(text);
  const auto held = hv::compute::read_reply_held(text);
  HV_CHECK(one_pass.has_value() == held.has_value(), "both readings agree on reading");
  if (!one_pass) {
    HV_CHECK(one_pass.error() == held.error(), "both readings refuse alike");
    return 0;
  }
  HV_CHECK(*one_pass == *held, "both readings give the same reply");
  if (!finite(*one_pass)) return 0;
  const std::string written = hv::compute::write_reply(*one_pass);
  const auto back = hv::compute::read_reply(written);
  HV_CHECK(back.has_value() && *back == *one_pass, "a written reply reads back the same");
  return 0;
}
