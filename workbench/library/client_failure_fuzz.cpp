// Standard error bytes and an exit status (the first five bytes: signalled, then the value) of a
// failed client run: the message holds at most 400 characters and no control character, and
// the failure is Offline exactly when the message names one of the network failures.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/check.hpp"
#include "platform/unicode.hpp"
#include "workbench/library/parts_client_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::library;
  hv::platform::ExitStatus status{false, 1};
  if (size >= 5) {
    status.signalled = (data[0] & 1) != 0;
    std::int32_t value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    status.value = value;
    data += 5;
    size -= 5;
  }
  const std::string_view errors(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> site =
      (size % 2 == 0) ? std::optional<std::string>("https://parts.test:8443/x") : std::nullopt;
  const PartsClientError failure = classify_client_failure(errors, status, site);
  const std::string* message = nullptr;
  if (const auto* offline = std::get_if<PartsClientError::Offline>(&failure)) {
    HV_CHECK(offline->site == (site ? "https://parts.test:8443" : "the site"),
             "Offline names the site's origin");
    message = &offline->message;
  } else {
    const auto* failed = std::get_if<PartsClientError::Failed>(&failure);
    HV_CHECK(failed != nullptr, "a failed run is Failed or Offline");
    message = &failed->message;
  }
  HV_CHECK(hv::platform::is_valid_utf8(*message), "the message is UTF-8");
  std::size_t characters = 0;
  for (std::size_t i = 0; i < message->size();) {
    const auto d = hv::platform::decode_utf8_at(*message, i);
    HV_CHECK(!(d.code_point <= 0x1F || (d.code_point >= 0x7F && d.code_point <= 0x9F)),
             "the message holds no control character");
    ++characters;
    i += d.length;
  }
  HV_CHECK(characters <= kMaxClientMessage, "the message holds at most 400 characters");
  bool names_network = false;
  for (const std::string_view text : kNetworkFailureTexts) {
    names_network = names_network || message->find(text) != std::string::npos;
  }
  HV_CHECK(names_network == std::holds_alternative<PartsClientError::Offline>(failure),
           "Offline exactly when a network failure is named");
  return 0;
}
