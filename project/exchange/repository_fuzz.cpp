// Feeds arbitrary bytes to the readers of Git's output: batch records, object ids and the
// unbundle line. An accepted record's content must have the size its header declares, sit right
// after the header and be followed by a line feed, and the rest must shrink by exactly the header,
// the content and the two line feeds; a refused one leaves the rest as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "platform/check.hpp"
#include "project/exchange/repository.hpp"

namespace {

// The size field of a header with its "+" and leading zeros dropped.
std::string_view size_digits(std::string_view header) {
  std::string_view digits = header.substr(header.rfind(' ') + 1);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

bool is_hex_id(std::string_view text) {
  if (text.size() != 40) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv::exchange;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto id = parse_object_id(bytes)) {
    HV_CHECK(is_hex_id(id->text()), "an id is 40 hexadecimal digits");
    HV_CHECK(bytes.find(id->text()) != std::string_view::npos, "an id is kept as it was given");
  }
  if (const auto id = parse_unbundle_line(bytes)) {
    HV_CHECK(bytes.ends_with(" refs/heads/main\n"), "the line names the branch");
    HV_CHECK(bytes.find(id->text()) != std::string_view::npos, "the id comes from the line");
  }

  // The first byte picks the expected type; the rest is a batch answer read to its first refusal.
  if (bytes.empty()) return 0;
  const std::string_view types[] = {"blob", "commit", "tree"};
  const std::string_view type = types[static_cast<unsigned char>(bytes[0]) % 3];
  std::string_view rest = bytes.substr(1);
  for (;;) {
    const std::string_view before = rest;
    const auto content = take_batch_object(rest, type);
    if (!content) {
      HV_CHECK(rest.data() == before.data() && rest.size() == before.size(),
               "a refusal leaves the rest unchanged");
      break;
    }
    const std::string_view header = before.substr(0, before.find('\n'));
    HV_CHECK(size_digits(header) == fmt::format("{}", content->size()),
             "the content has its declared size");
    HV_CHECK(content->data() == before.data() + header.size() + 1,
             "the content follows the header's line feed");
    HV_CHECK(before[header.size() + 1 + content->size()] == '\n',
             "a line feed follows the content");
    HV_CHECK(before.size() - rest.size() == header.size() + content->size() + 2,
             "the rest shrank by the header, the content and two line feeds");
    HV_CHECK(rest.data() == before.data() + (before.size() - rest.size()), "the rest is a suffix");
  }
  return 0;
}
