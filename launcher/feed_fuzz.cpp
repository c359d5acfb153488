// Feeds arbitrary bytes to the feed reader and to the signature check. A feed that parses must
// satisfy its own rules, and only the one signed feed below may verify against its signature.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/feed.hpp"
#include "platform/check.hpp"

namespace {

// A feed signed once with a throwaway key whose private half was not kept.
constexpr std::string_view kFeed =
    R"({"build":2026121705,"platform":"linux-x64","workbench":"ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb","worker":"3e23e8160039594a33894f6564e1b1348bbd7a0088d42c4acb73eeaed59c009d"})";
constexpr std::string_view kKey =
    "7de01d79d2eb06626f089e5714aa6ae44ffebbfa7d92b96787d5ac6eed434584\n";

std::string signature() {
  constexpr std::string_view hex =
      "9e9817869ac302f1091ce52e063399581634ba9f64ae5ab60e90c67e4f5533716bbb0e7b8ddc9976d81b3a12f18"
      "b28198f93a47c029e6cd70b6793a2a504610c";
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::launcher;
  static const std::string sig = signature();
  static const bool signed_feed_verifies = verify_feed(kFeed, sig, kKey).has_value();
  HV_CHECK(signed_feed_verifies, "the signed feed verifies");

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto feed = parse_feed(bytes)) {
    HV_CHECK(!bytes.empty() && bytes.find('{') != std::string_view::npos, "a feed is an object");
  }
  const bool verified = verify_feed(bytes, sig, kKey).has_value();
  HV_CHECK(verified == (bytes == kFeed), "only the signed feed verifies");
  // The input as its own signature and key text: any outcome, no crash.
  if (size >= 64) (void)verify_feed(bytes.substr(64), bytes.substr(0, 64), bytes.substr(0, 64));
  return 0;
}
