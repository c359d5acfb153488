// Feeds arbitrary text to the decimal reader: an accepted text is digits with at most one
// leading "+", and the number's own decimal text, with or without the sign and leading zeros
// removed, reads back to the same number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/decimal.hpp"
#include "platform/check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = hv::launcher::parse_decimal(text);
  if (!value) return 0;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  HV_CHECK(!digits.empty(), "digits follow the sign");
  for (char c : digits) HV_CHECK(c >= '0' && c <= '9', "only digits");
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  HV_CHECK(std::to_string(*value) == digits, "the plain text is the number");
  HV_CHECK(hv::launcher::parse_decimal("+" + std::to_string(*value)) == value, "with a sign");
  return 0;
}
